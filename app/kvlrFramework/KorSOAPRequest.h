#ifndef KORSOAPREQUEST_H
#define KORSOAPREQUEST_H

#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

#include "XMLController.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The client of the product web service: one SOAP 1.1 call "GetProductData"
// asks for the newest version of a product. The service's address is the
// framework preference "updateServiceUrl" (empty: nothing is sent); only
// https is used, plain http only to a loopback address. The proxy comes from
// the framework preferences as they stand at construction. GUI thread only.
class KorSOAPRequest : public QObject
{
    Q_OBJECT

public:
    // Result codes of finishedVersionRequest.
    static constexpr int kAnswered = 0;      // the members hold the answer
    static constexpr int kBadAnswer = 2;     // no GetProductDataResult, or an unusable one
    static constexpr int kTimedOut = 8;      // aborted by the time-out (or cancelled)
    static constexpr int kNetworkError = 9;  // any other network or HTTP error
    static constexpr int kNoService = 10;    // no usable service address: nothing sent

    static constexpr int kTimeoutMilliseconds = 15000;

    KorSOAPRequest();
    ~KorSOAPRequest() override;

    // Posts the request with the access key and the product identifier; the
    // result arrives later, exactly once, through finishedVersionRequest.
    void VersionRequest(const QString& key, const QString& proId);

    // Tests: the time-out of the next request.
    void setTimeout(int milliseconds) { timeoutMilliseconds = milliseconds; }

    // The proxy read at construction; used only when proxyInUse().
    const QNetworkProxy& proxySettings() const { return proxy; }
    bool proxyInUse() const { return useProxy; }

    // https, or http to a loopback address; a host is required.
    static bool isAllowedServiceUrl(const QUrl& url);
    // The request body, with key and proId XML-escaped.
    static QByteArray requestBody(const QString& key, const QString& proId);

    // The answer: latest version (cut before its first blank), release date,
    // download file name (a plain file name).
    QString proVersion;
    QString proDate;
    QString proFilename;

signals:
    void finishedVersionRequest(int code);

public slots:
    void versionRequestFinished(QNetworkReply* reply);
    void requestTimedOut();

private:
    void report(int code);

    QNetworkAccessManager* networkManager = nullptr;
    QNetworkReply* currentReply = nullptr;
    bool useProxy = false;
    QNetworkProxy proxy;
    XMLController styleReader;
    QTimer* timeoutTimer = nullptr;
    QUrl serviceUrl;
    int timeoutMilliseconds = kTimeoutMilliseconds;
    bool reported = false;
};

#endif // KORSOAPREQUEST_H
