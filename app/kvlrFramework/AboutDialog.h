#ifndef ABOUTDIALOG_H
#define ABOUTDIALOG_H

#include <QDialog>
#include <QString>

#include "ui_AboutDialog.h"

// The fixed-size box naming the product: icon, vendor and product, version
// and build, the profiler version and the copyright text (rich text). The
// caller owns it and runs it modally.
class AboutDialog : public QDialog, private Ui_AboutDialog
{
    Q_OBJECT

public:
    // iconPath: the product icon, shown at 64 x 64 and as the window icon.
    AboutDialog(QWidget* parent, const QString& iconPath);
    ~AboutDialog() override;

    void setParameters(const QString& vendor, const QString& product, const QString& version, const QString& build,
                       const QString& profilerVersion, const QString& copyright);
};

#endif // ABOUTDIALOG_H
