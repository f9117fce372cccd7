#ifndef UPDATEDIALOG_H
#define UPDATEDIALOG_H

#include <QDialog>
#include <QPointer>
#include <QString>

#include "ui_UpdateDialog.h"

class QSettings;
class QTimer;
class QUrl;
class KorSOAPRequest;
class kvlrFramework;

// The update check's window: sends a request (KorSOAPRequest), shows a
// running progress bar, then the answer: a newer version with its download
// link, up to date, or why the check failed. It switches the check at
// start-up ("checkUpdate") and the proxy, after which it asks again.
// The download base ("updateDownloadBaseUrl") and the access key
// ("updateAccessKey") are framework preferences. GUI thread only.
class UpdateDialog : public QDialog, public Ui_UpdateDialog
{
    Q_OBJECT

public:
    // framework: not owned; null leaves the preferences alone.
    UpdateDialog(QWidget* parent, kvlrFramework* framework);
    ~UpdateDialog() override;

    // Manual: sends the request and runs the dialog modally until closed.
    // Silent: sends only when "checkUpdate" is on; stays hidden unless a
    // newer version is reported and "checkUpdate" is "1".
    void setParameters(const QString& vendor, const QString& product, const QString& installedVersion,
                       const QString& vendorId, const QString& productId, bool manual);
    // The dialog deletes itself once hidden with no request left running.
    void setDeleteWhenDone(bool on) { deleteWhenDone = on; }

    // Compares dot-separated version numbers by value (5.10.0 > 5.9.0); an
    // empty latest version is never newer.
    static bool isNewerVersion(const QString& installed, const QString& latest);
    // base + "/files/" + fileName for an https base and a plain file name, else "".
    static QString downloadLink(const QString& base, const QString& fileName);
    // An https link to a plain file name in the "files" folder of the base.
    static bool isDownloadLink(const QUrl& link, const QString& base);

public slots:
    void processTimer();
    void updateLabel(int code);
    void linkClicked(const QString& link);
    void autoCheckClicked();
    void proxyClicked();

private:
    void sendRequest();
    void releaseIfDone();

    QTimer* progressTimer = nullptr;
    int progressValue = 0;
    QPointer<KorSOAPRequest> request;
    kvlrFramework* framework = nullptr;
    QString vendor;
    QString product;
    QString installedVersion;
    QString productId;
    bool manualCheck = false;
    QSettings* frameworkPrefs = nullptr;
    int runningRequests = 0;
    // Nested event loops (modal runs, keyring waits) running with this
    // dialog on the stack; it is not released while one runs.
    int nestedWaits = 0;
    bool deleteWhenDone = false;
};

#endif // UPDATEDIALOG_H
