#ifndef SUPPORTDIALOG_H
#define SUPPORTDIALOG_H

#include <QDialog>
#include <QString>

#include "ui_SupportDialog.h"

class kvlrFramework;

// How to reach the vendor's support, with what a request should state. The
// e-mail address links to a prepared message (subject and body filled in).
// The caller owns the dialog and runs it modally.
class SupportDialog : public QDialog, private Ui_SupportDialog
{
    Q_OBJECT

public:
    explicit SupportDialog(QWidget* parent);
    ~SupportDialog() override;

    // Fills the text from the framework's style document and profilerVersion;
    // the framework must outlive the dialog.
    void setValues(kvlrFramework* framework);

    // The operating system's name and version and the machine.
    static QString getSystemVersion();
    // The processor architecture the program was built for.
    static QString getAppArch();
    // The mailto link with the subject and body percent-encoded.
    static QString mailLink(const QString& address, const QString& subject, const QString& body);

public slots:
    void linkClicked(const QString& link);

private:
    kvlrFramework* framework = nullptr;
};

#endif // SUPPORTDIALOG_H
