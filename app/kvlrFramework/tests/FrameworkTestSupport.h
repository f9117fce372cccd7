#ifndef FRAMEWORKTESTSUPPORT_H
#define FRAMEWORKTESTSUPPORT_H

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ProxyPassword.h"

class QTcpServer;
class QTimer;
class QTcpSocket;
class QWidget;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace fwtest {

// The folder every test process works in (HOME and the XDG folders point
// into it); set before any Qt object exists.
QString rootPath();
// Debug messages since the last clear.
QStringList messages();
void clearMessages();

// A style document (or fallback file) with the settings as direct children
// of the root, in the given order.
QByteArray styleXml(const std::vector<std::pair<QString, QString>>& settings,
                    const QString& root = QStringLiteral("applicationstyle"));
bool writeFile(const QString& path, const QByteArray& bytes);

// A fresh executable and resources folder for the framework, and a
// preference organisation of its own (prefdomain) so that tests never share
// settings files.
class FrameworkFolders : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString resources() const { return m_root.path() + QStringLiteral("/resources"); }
    QString executableDir() const { return m_root.path() + QStringLiteral("/bin"); }
    // A unique preference domain for this test.
    QString prefDomain() const { return m_prefDomain; }
    // Writes style.xml into the resources folder with vendor "Korvelmark",
    // product "OstrelRAW", this test's prefdomain and the extra settings.
    void writeStyle(const std::vector<std::pair<QString, QString>>& extra = {});
    // The settings file of a scope: organisation "Korvelmark." + prefdomain.
    QString prefsFile(const QString& application) const;

private:
    QTemporaryDir m_root;
    QString m_prefDomain;
};

// A keyring that keeps passwords in memory; unavailable when told so.
class StandInKeyring : public ProxyPasswordStore
{
public:
    Result read(const QString& service, const QString& key, QString* password) override;
    Result write(const QString& service, const QString& key, const QString& password) override;
    Result remove(const QString& service, const QString& key) override;

    bool available = true;
    QHash<QString, QString> entries; // service + "|" + key
};

// A loopback HTTP server answering each request with the next canned
// response (or none, to let the client time out).
class LoopbackServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray requestLine;
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    LoopbackServer();
    ~LoopbackServer() override;

    quint16 port() const;
    QString url(const QString& path = QStringLiteral("/service")) const;
    // status 0: read the request, answer nothing.
    void addResponse(int status, const QByteArray& body,
                     const QByteArray& extraHeaders = QByteArray(),
                     const QByteArray& contentType = QByteArrayLiteral("text/xml; charset=utf-8"));
    const QList<Request>& requests() const { return m_requests; }
    // While held, answers wait until releaseAnswers() sends them and stops holding.
    void holdAnswers() { m_holding = true; }
    void releaseAnswers();

private:
    void onConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer* m_server;
    struct Response
    {
        int status;
        QByteArray body;
        QByteArray extraHeaders;
        QByteArray contentType;
    };
    QList<Response> m_responses;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    bool m_holding = false;
    QList<QPair<QTcpSocket*, QByteArray>> m_held;
};

// The SOAP answer of the update service with the given elements (null: left out).
QByteArray soapAnswer(const char* version, const char* fileName, const char* date = "2024-05-01");

// Runs action once on the next modal widget shown (polling the event loop)
// while the watch lives.
class ModalWatch
{
public:
    explicit ModalWatch(std::function<void(QWidget*)> action);
    ~ModalWatch();
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

private:
    QTimer* m_timer;
};

} // namespace fwtest

#endif // FRAMEWORKTESTSUPPORT_H
