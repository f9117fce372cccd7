/*
 * Asks for the latest version, shows the outcome and keeps the dialog alive across late answers
 * and nested event loops. setParameters() stores the product's data and calls sendRequest(); the
 * answer arrives by signal in updateLabel(), which compares the versions and sets the text. A
 * change of the proxy box sends another request, so several may be under way at once. The counters
 * runningRequests and nestedWaits hold back releaseIfDone(), which has to be called again after
 * either of them drops. A clicked link is opened only if it matches the download base in the
 * preferences.
 */
#include "UpdateDialog.h"

#include <QDesktopServices>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include "KorSOAPRequest.h"
#include "PlatformFileNames.h"
#include "ProxyDialog.h"
#include "kvlrFolders.h"
#include "kvlrLook.h"
#include "kvlrFramework.h"

namespace {

const char kFrameworkScope[] = "kvlrFramework";
const char kCheckUpdate[] = "checkUpdate";
const char kDownloadBaseKey[] = "updateDownloadBaseUrl";
const char kAccessKeyKey[] = "updateAccessKey";
const char kFilesFolder[] = "/files/";
const int kProgressMilliseconds = 500;
const int kProgressStep = 5;
const int kProgressMax = 100;
const int kFontSize = 12;

// A version part: its leading digits without leading zeros, and the rest.
struct VersionPart
{
    QString digits;
    QString rest;
};

// Splits "007b" into the digits "7" and the rest "b". An index past the end gives an empty part,
// and "0" also loses all its digits, so "5.9" and "5.9.0" compare as equal.
VersionPart versionPart(const QStringList& parts, int i)
{
    VersionPart part;
    if (i >= parts.size())
        return part;
    const QString& text = parts.at(i);
    int n = 0;
    // Compares with '0' to '9' because QChar::isDigit() would also accept the digits of other
    // scripts.
    while (n < text.size() && text.at(n).unicode() >= '0' && text.at(n).unicode() <= '9')
        ++n;
    int start = 0;
    while (start < n && text.at(start) == QLatin1Char('0'))
        ++start;
    part.digits = text.mid(start, n - start);
    part.rest = text.mid(n);
    return part;
}

// Compares two digit strings by value, whatever their length.
int compareNumbers(const QString& a, const QString& b)
{
    // Without leading zeros the longer number is the larger: "10" beats "9" by its length alone.
    // With equal lengths the character order is the order of the values, so no conversion can
    // overflow.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// Counts a stretch that may spin a nested event loop.
class NestedWait
{
public:
    // The destructor takes the count back however the block is left. A copy would take it back
    // twice, which is why copying is ruled out.
    explicit NestedWait(int& count) : m_count(count) { ++m_count; }
    ~NestedWait() { --m_count; }
    NestedWait(const NestedWait&) = delete;
    NestedWait& operator=(const NestedWait&) = delete;

private:
    int& m_count;
};

} // namespace

UpdateDialog::UpdateDialog(QWidget* parent, kvlrFramework* f)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), framework(f)
{
    setupUi(this);
    kvlrLook::useDesignSizes(this);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow, true);
    setWindowIcon(QIcon(kvlrFolders::imagePath(QStringLiteral("about.png"))));
    back->setPixmap(QPixmap(kvlrFolders::frameworkImagePath(QStringLiteral("background.png"))));
    label->hide();
    const QFont bigger = kvlrLook::designFont(label->font(), kFontSize);
    label->setFont(bigger);
    checkBox->setFont(bigger);
    checkBox_2->setFont(bigger);

    if (framework) {
        // Owned by the dialog through the parent. It stays null without a framework, so later uses
        // test it first.
        frameworkPrefs = new QSettings(QSettings::UserScope,
                                       framework->kvlrFindStyleElement(QStringLiteral("vendor")) + QLatin1Char('.') +
                                           framework->kvlrFindStyleElement(QStringLiteral("prefdomain")),
                                       QLatin1String(kFrameworkScope), this);
        checkBox->setChecked(framework->kvlrGetPrefsValue(QLatin1String(kCheckUpdate), false) == QLatin1String("1"));
        checkBox_2->setChecked(frameworkPrefs->value(QStringLiteral("puseproxy"), false).toBool());
    }

    connect(okButton, &QPushButton::clicked, this, &UpdateDialog::close);
    connect(label, &QLabel::linkActivated, this, &UpdateDialog::linkClicked);
    // clicked() is emitted for the user's action but not for setChecked(), so setting a box from
    // code neither writes a preference nor sends a request.
    connect(checkBox, &QCheckBox::clicked, this, &UpdateDialog::autoCheckClicked);
    connect(checkBox_2, &QCheckBox::clicked, this, &UpdateDialog::proxyClicked);
    progressTimer = new QTimer(this);
    connect(progressTimer, &QTimer::timeout, this, &UpdateDialog::processTimer);
    progressTimer->start(kProgressMilliseconds);
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::setParameters(const QString& vendorName, const QString& productName, const QString& installed,
                                 const QString& /*vendorId*/, const QString& productIdentifier, bool manual)
{
    // An empty or "0" setting ends a silent check before anything is sent. releaseIfDone() is
    // still called here, since no answer will come to trigger it.
    if (framework && !manual) {
        const QString check = framework->kvlrGetPrefsValue(QLatin1String(kCheckUpdate), false);
        if (check.isEmpty() || check == QLatin1String("0")) {
            releaseIfDone();
            return;
        }
    }
    vendor = vendorName;
    product = productName;
    installedVersion = installed;
    productId = productIdentifier;
    {
        // The request may wait for the keyring (proxy password).
        const NestedWait wait(nestedWaits);
        sendRequest();
        manualCheck = manual;
        // Blocks until the window is closed; an answer that comes meanwhile is handled by
        // updateLabel() inside this loop.
        if (manual)
            exec();
    }
    // Has to stand after the block: inside it the count would still be at least 1 and the dialog
    // would not be released.
    releaseIfDone();
}

void UpdateDialog::sendRequest()
{
    KorSOAPRequest* r = new KorSOAPRequest;
    r->setParent(this);
    connect(r, &KorSOAPRequest::finishedVersionRequest, this, &UpdateDialog::updateLabel);
    request = r;
    // Raised before VersionRequest(), because that call may wait in an event loop and an answer
    // arriving there must find its request counted.
    ++runningRequests;
    const QString key = frameworkPrefs ? frameworkPrefs->value(QLatin1String(kAccessKeyKey)).toString() : QString();
    r->VersionRequest(key, productId);
}

// Uses deleteLater() so that the slot calling this can return before the dialog goes. A visible
// window holds the release back as well.
void UpdateDialog::releaseIfDone()
{
    // Never under a nested loop: the dialog (and a proxy dialog, its child)
    // would go while their frames are still on the stack.
    if (deleteWhenDone && runningRequests == 0 && nestedWaits == 0 && !isVisible())
        deleteLater();
}

void UpdateDialog::updateLabel(int code)
{
    // The request that answers (an earlier one may answer after a newer was sent).
    KorSOAPRequest* answered = qobject_cast<KorSOAPRequest*>(sender());
    // sender() is null when this is called directly instead of by signal. No request is taken off
    // the count then, and the newest one supplies the data.
    if (answered)
        --runningRequests;
    else
        answered = request;

    progressTimer->stop();
    progressBar->hide();
    progressLabel->hide();
    label->show();

    bool showNow = false;
    switch (code) {
    case KorSOAPRequest::kAnswered: {
        label->setTextFormat(Qt::RichText);
        const QString latest = answered ? answered->proVersion : QString();
        // An empty latest version is not newer, so inside this branch answered cannot be null.
        if (isNewerVersion(installedVersion, latest)) {
            // Texts of the answer are shown as plain text.
            QString text = tr("A newer version of %1 %2<br>is available:<br>Installed version: %3<br>"
                              "<b>Latest version: %4<br>")
                               .arg(escaped(vendor), escaped(product), escaped(installedVersion), escaped(latest));
            const QString base =
                frameworkPrefs ? frameworkPrefs->value(QLatin1String(kDownloadBaseKey)).toString() : QString();
            const QString link = downloadLink(base, answered->proFilename);
            // An unusable base or file name gives an empty link; the new version is then reported
            // without one.
            if (!link.isEmpty())
                text += QStringLiteral("<a href=\"") + escaped(link) + QStringLiteral("\">") +
                        tr("Download version %1 now&hellip;").arg(escaped(latest)) + QStringLiteral("</a>");
            label->setText(text);
            // Reads the setting again, as it may have changed since the request was sent. A manual
            // check needs no second exec(), because setParameters() runs one.
            showNow = !manualCheck && framework &&
                      framework->kvlrGetPrefsValue(QLatin1String(kCheckUpdate), false) == QLatin1String("1");
        } else {
            label->setText(tr("%1 %2 is up-to-date.").arg(escaped(vendor), escaped(product)));
        }
        break;
    }
    case KorSOAPRequest::kBadAnswer:
        label->setText(tr("rErrParse"));
        break;
    case KorSOAPRequest::kTimedOut:
        label->setText(tr("rTimeout"));
        break;
    case KorSOAPRequest::kNoService:
        label->setText(tr("rErrNoService"));
        break;
    default:
        label->setText(tr("rErrUnknown"));
        break;
    }

    // Deleted later because the request is still emitting the signal that led here. The member is
    // cleared only if it points to this request, so a newer one stays known.
    if (answered && answered->parent() == this) {
        if (answered == request)
            request = nullptr;
        answered->deleteLater();
    }
    // Comes last, since exec() returns only when the window is closed and the text and the request
    // have to be settled before that.
    if (showNow) {
        const NestedWait wait(nestedWaits);
        exec();
    }
    releaseIfDone();
}

// Shows activity, not a share of work done: 5 more every half second, so the bar goes from 0 to
// 100 in 10 seconds, and the next step, 105, starts again at 0.
void UpdateDialog::processTimer()
{
    progressValue += kProgressStep;
    if (progressValue > kProgressMax)
        progressValue = 0;
    progressBar->setValue(progressValue);
}

void UpdateDialog::linkClicked(const QString& link)
{
    // The base is read anew for each click, so the link is checked against the present preference.
    // The window closes whether or not the link was opened.
    const QString base = frameworkPrefs ? frameworkPrefs->value(QLatin1String(kDownloadBaseKey)).toString() : QString();
    const QUrl url(link, QUrl::TolerantMode);
    if (isDownloadLink(url, base))
        QDesktopServices::openUrl(url);
    close();
}

void UpdateDialog::autoCheckClicked()
{
    // Switching off writes "0" instead of removing the value; setParameters() treats both as off.
    if (framework)
        framework->kvlrSetPrefsValue(QLatin1String(kCheckUpdate),
                                     checkBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), false);
}

void UpdateDialog::proxyClicked()
{
    {
        // The proxy dialog and the new request may wait for the keyring.
        const NestedWait wait(nestedWaits);
        if (frameworkPrefs) {
            // Stored before the proxy dialog opens, as that dialog works on the same settings.
            frameworkPrefs->setValue(QStringLiteral("puseproxy"), checkBox_2->isChecked());
            if (checkBox_2->isChecked()) {
                ProxyDialog dialog(this, frameworkPrefs);
                dialog.exec();
            }
            // Read back because the setting may have changed while the proxy dialog was open; the
            // box then shows what is stored.
            checkBox_2->setChecked(frameworkPrefs->value(QStringLiteral("puseproxy"), false).toBool());
        }
        // Sent whether the proxy was switched on or off, without waiting for an earlier request to
        // answer.
        sendRequest();
    }
    releaseIfDone();
}

bool UpdateDialog::isNewerVersion(const QString& installed, const QString& latest)
{
    if (latest.isEmpty())
        return false;
    const QStringList a = installed.split(QLatin1Char('.'));
    const QStringList b = latest.split(QLatin1Char('.'));
    // Runs to the end of the longer version and lets the first difference decide. From "5.9.0" to
    // "5.10.0" the first parts are equal, then 9 is less than 10, so the latest is newer. Text
    // after the digits counts only when the numbers agree: "5.9b" is newer than "5.9". Equal
    // versions give false.
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const VersionPart x = versionPart(a, i);
        const VersionPart y = versionPart(b, i);
        const int numbers = compareNumbers(x.digits, y.digits);
        if (numbers != 0)
            return numbers < 0;
        const int rest = QString::compare(x.rest, y.rest);
        if (rest != 0)
            return rest < 0;
    }
    return false;
}

QString UpdateDialog::downloadLink(const QString& base, const QString& fileName)
{
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || !platform::isValidFileName(fileName))
        return QString();
    QString path = url.path();
    // Drops trailing slashes so the join has exactly one: the path "/dl//" becomes "/dl" and then
    // "/dl/files/" with the name.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1String(kFilesFolder) + fileName);
    // A null string removes the query together with its "?". isDownloadLink() refuses links with a
    // query or fragment, so one left over from the base would make the dialog's own link fail
    // there.
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString(QUrl::FullyEncoded);
}

bool UpdateDialog::isDownloadLink(const QUrl& link, const QString& base)
{
    if (!link.isValid() || link.scheme() != QLatin1String("https") || link.hasQuery() || link.hasFragment()
        || !link.userInfo().isEmpty())
        return false;
    // Takes the last path segment as the file name, builds the link anew from the base and
    // compares the two. Host and folder must therefore match as well: "/dl/files/sub/a.zip" is
    // rebuilt as "/dl/files/a.zip", which differs.
    const QString path = link.path(QUrl::FullyDecoded);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString fileName = path.mid(slash + 1);
    return !downloadLink(base, fileName).isEmpty() && QUrl(downloadLink(base, fileName)) == link;
}
