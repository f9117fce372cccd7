/*
 * Asks a web service for the newest version of a product and turns the reply into one result code.
 * The constructor reads the address and proxy from the preferences, VersionRequest posts the
 * request and starts a timer, and versionRequestFinished checks the reply and stores the answer. A
 * time-out takes the same path, since aborting the reply finishes it. Results go through report,
 * which lets out one signal in the life of the object, so a further request needs a new object.
 */
#include "KorSOAPRequest.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>

#include "PlatformFileNames.h"
#include "ProxyPassword.h"

// Build setting (see app/kvlrFramework/CMakeLists.txt).
#ifndef OSTREL_UPDATE_NAMESPACE
#define OSTREL_UPDATE_NAMESPACE "https://webservice.korvelmark.com/ProductData"
#endif

namespace {

const char kServiceNamespace[] = OSTREL_UPDATE_NAMESPACE;
const char kFrameworkScope[] = "kvlrFramework";
const char kServiceUrlKey[] = "updateServiceUrl";
const char kSocks5[] = "SOCKS5";
// An answer is a few hundred bytes; a larger one is not read.
const qint64 kMaxAnswerBytes = 64 * 1024;

QString xmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

// An absent element keeps the old value, while one that is present but empty gives an empty text.
QString firstText(const QDomDocument& doc, const char* tag, const QString& unchanged)
{
    const QDomNodeList list = doc.elementsByTagName(QLatin1String(tag));
    return list.isEmpty() ? unchanged : list.at(0).toElement().text();
}

} // namespace

KorSOAPRequest::KorSOAPRequest() : proxy(QNetworkProxy::DefaultProxy)
{
    QSettings prefs(QSettings::UserScope,
                    styleReader.findStyleElement(QStringLiteral("vendor")) + QLatin1Char('.') +
                        styleReader.findStyleElement(QStringLiteral("prefdomain")),
                    QLatin1String(kFrameworkScope));
    // Strict parsing makes a malformed address invalid, and VersionRequest then refuses it just as
    // it does an empty one.
    serviceUrl = QUrl(prefs.value(QLatin1String(kServiceUrlKey)).toString(), QUrl::StrictMode);

    useProxy = prefs.value(QStringLiteral("puseproxy"), false).toBool();
    if (!useProxy)
        return;
    const QString host = prefs.value(QStringLiteral("phost")).toString();
    if (!host.isEmpty())
        proxy.setHostName(host);
    const QString port = prefs.value(QStringLiteral("pport")).toString();
    // Text that is no number or lies above 65535, such as "70000", becomes port 0.
    if (!port.isEmpty())
        proxy.setPort(port.toUShort());
    if (prefs.value(QStringLiteral("plogin")).toBool()) {
        const QString user = prefs.value(QStringLiteral("puser")).toString();
        if (!user.isEmpty())
            proxy.setUser(user);
        const QString password = ProxyPassword::load(&prefs);
        if (!password.isEmpty())
            proxy.setPassword(password);
    }
    // A type other than SOCKS5, a missing one included, means an HTTP proxy.
    proxy.setType(prefs.value(QStringLiteral("ptype")).toString() == QLatin1String(kSocks5)
                      ? QNetworkProxy::Socks5Proxy
                      : QNetworkProxy::HttpProxy);
}

KorSOAPRequest::~KorSOAPRequest() = default;

bool KorSOAPRequest::isAllowedServiceUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    // Names are not looked up: a host name other than localhost is no numeric address and gives a
    // null QHostAddress, which is not loopback.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QByteArray KorSOAPRequest::requestBody(const QString& key, const QString& proId)
{
    // The namespace here has to agree with the SOAPAction header, so both are built from
    // kServiceNamespace.
    const QString body =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                       "<soap:Body>\n"
                       "<GetProductData xmlns=\"") +
        xmlEscaped(QLatin1String(kServiceNamespace)) + QStringLiteral("\">\n<key>") + xmlEscaped(key) +
        QStringLiteral("</key>\n<proId>") + xmlEscaped(proId) +
        QStringLiteral("</proId>\n</GetProductData>\n</soap:Body>\n</soap:Envelope>\n");
    return body.toUtf8();
}

void KorSOAPRequest::VersionRequest(const QString& key, const QString& proId)
{
    if (!isAllowedServiceUrl(serviceUrl)) {
        // Reported from the event loop, as a network result would be.
        QTimer::singleShot(0, this, [this]() { report(kNoService); });
        return;
    }

    networkManager = new QNetworkAccessManager(this);
    connect(networkManager, &QNetworkAccessManager::finished, this, &KorSOAPRequest::versionRequestFinished);
    if (useProxy)
        networkManager->setProxy(proxy);

    QNetworkRequest request(serviceUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml; charset=utf-8"));
    request.setRawHeader("SOAPAction", QByteArray(kServiceNamespace) + "/GetProductData");
    // The reply finishes through the event loop, so currentReply and the timer are in place before
    // versionRequestFinished runs.
    currentReply = networkManager->post(request, requestBody(key, proId));

    timeoutTimer = new QTimer(this);
    timeoutTimer->setSingleShot(true);
    connect(timeoutTimer, &QTimer::timeout, this, &KorSOAPRequest::requestTimedOut);
    timeoutTimer->start(timeoutMilliseconds);
}

void KorSOAPRequest::requestTimedOut()
{
    // abort emits the finished signal before it returns, so versionRequestFinished has already
    // cleared currentReply and reported kTimedOut when this function ends.
    if (currentReply)
        currentReply->abort();
}

void KorSOAPRequest::versionRequestFinished(QNetworkReply* reply)
{
    // Timer and reply may be inside their own signal here: released later.
    reply->deleteLater();
    if (reply != currentReply)
        return;
    currentReply = nullptr;
    if (timeoutTimer) {
        timeoutTimer->stop();
        timeoutTimer->deleteLater();
        timeoutTimer = nullptr;
    }

    // An aborted reply has an error as well, so it is told apart before the general test below.
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        report(kTimedOut);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        report(kNetworkError);
        return;
    }
    // Asking for one byte more than the limit shows whether the answer is too long: 65,537 bytes
    // read means it is, while 65,536 still passes.
    const QByteArray body = reply->read(kMaxAnswerBytes + 1);
    if (body.size() > kMaxAnswerBytes) {
        report(kBadAnswer);
        return;
    }
    // The elements built before a parse error count; a body that is not XML has none.
    QDomDocument doc;
    doc.setContent(body, false);
    if (doc.elementsByTagName(QStringLiteral("GetProductDataResult")).isEmpty()) {
        report(kBadAnswer);
        return;
    }
    // The values wait in locals until the file name has been checked, so a bad answer leaves all
    // three members as they were.
    const QString date = firstText(doc, "ProDate", proDate);
    const QString fileName = firstText(doc, "ProFilename", proFilename);
    QString version = firstText(doc, "ProVersion", proVersion);
    const int blank = version.indexOf(QLatin1Char(' '));
    // "8.2.1 beta" has its blank at 5 and becomes "8.2.1"; a blank at 0 is left alone, as cutting
    // there would empty the version.
    if (blank > 0)
        version.truncate(blank);
    // The file name becomes part of a download address: a plain name only.
    if (!fileName.isEmpty() && !platform::isValidFileName(fileName)) {
        report(kBadAnswer);
        return;
    }
    proDate = date;
    proFilename = fileName;
    proVersion = version;
    report(kAnswered);
}

void KorSOAPRequest::report(int code)
{
    if (reported)
        return;
    reported = true;
    emit finishedVersionRequest(code);
}
