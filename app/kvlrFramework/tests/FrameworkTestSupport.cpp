/*
 * Gives the framework tests a private home folder, canned network answers and an in-memory
 * keyring, so that a run does not depend on the user's own settings. The environment is redirected
 * during static initialisation, and googletest then creates the one QApplication before the first
 * test. For each test the fixture makes its own folders and preference domain, into which a style
 * document can be written. The loopback server pairs complete requests with queued responses in
 * order. It and the modal watch work from the event loop, so a test has to keep that loop running.
 */
#include "FrameworkTestSupport.h"

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include "MessageLog.h"
#include "kvlrFolders.h"

namespace fwtest {

namespace {

QTemporaryDir& tempRoot()
{
    // Created on the first call, so the static initialiser below can already use it; the folder is
    // removed at process exit.
    static QTemporaryDir dir;
    return dir;
}

// Before any Qt object: the settings keep the folder they first see.
struct Environment
{
    Environment()
    {
        const QByteArray base = tempRoot().path().toLocal8Bit();
        setenv("HOME", base.constData(), 1);
        setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
        setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
        // The request must reach the loopback server directly.
        unsetenv("http_proxy");
        unsetenv("https_proxy");
        unsetenv("HTTP_PROXY");
        unsetenv("HTTPS_PROXY");
        unsetenv("no_proxy");
        testsupport::keepQtMessages(testsupport::KeptMessages::All);
    }
};
// A namespace-scope object, so its constructor runs before main() and therefore before SetUp()
// creates the QApplication.
const Environment kEnvironment;

class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QApplication keeps a reference to argc and the argv pointers, so they must outlive it.
        static int argc = 1;
        static char name[] = "kvlrFramework_tests";
        static char* argv[] = { name, nullptr };
        app_.reset(new QApplication(argc, argv));
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

QString rootPath() { return tempRoot().path(); }

QStringList messages() { return testsupport::keptMessages(); }

void clearMessages() { testsupport::clearKeptMessages(); }

QByteArray styleXml(const std::vector<std::pair<QString, QString>>& settings, const QString& root)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + root + QStringLiteral(">\n");
    // Names and values go in unescaped, so they must already be valid XML text. The two-argument
    // arg() replaces in one pass, which leaves a "%1" inside a value alone.
    for (const auto& s : settings)
        text += QStringLiteral("  <%1>%2</%1>\n").arg(s.first, s.second);
    text += QStringLiteral("</") + root + QStringLiteral(">\n");
    return text.toUtf8();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void FrameworkFolders::SetUp()
{
    ASSERT_TRUE(m_root.isValid());
    ASSERT_TRUE(QDir().mkpath(resources()));
    ASSERT_TRUE(QDir().mkpath(executableDir()));
    kvlrFolders::setFoldersForTesting(executableDir(), resources());
    // Id128 gives 32 hex digits without braces or hyphens. HOME is shared by the whole process, so
    // this name is what separates one test's settings files from another's.
    m_prefDomain = QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128);
    clearMessages();
}

void FrameworkFolders::TearDown() { kvlrFolders::setFoldersForTesting(QString(), QString()); }

void FrameworkFolders::writeStyle(const std::vector<std::pair<QString, QString>>& extra)
{
    std::vector<std::pair<QString, QString>> settings = {
        { QStringLiteral("product"), QStringLiteral("OstrelRAW") },
        { QStringLiteral("vendor"), QStringLiteral("Korvelmark") },
        { QStringLiteral("prefdomain"), m_prefDomain },
    };
    // Extras are appended, not merged: an extra "vendor" becomes a second element after the
    // default one.
    settings.insert(settings.end(), extra.begin(), extra.end());
    ASSERT_TRUE(writeFile(resources() + QStringLiteral("/style.xml"), styleXml(settings)));
}

QString FrameworkFolders::prefsFile(const QString& application) const
{
    return QSettings(QSettings::UserScope, QStringLiteral("Korvelmark.") + m_prefDomain, application).fileName();
}

ProxyPasswordStore::Result StandInKeyring::read(const QString& service, const QString& key, QString* password)
{
    if (!available)
        return NoKeyring;
    // On NotFound and NoKeyring *password is left untouched.
    const auto it = entries.constFind(service + QLatin1Char('|') + key);
    if (it == entries.constEnd())
        return NotFound;
    *password = it.value();
    return Stored;
}

ProxyPasswordStore::Result StandInKeyring::write(const QString& service, const QString& key, const QString& password)
{
    if (!available)
        return NoKeyring;
    entries.insert(service + QLatin1Char('|') + key, password);
    return Stored;
}

ProxyPasswordStore::Result StandInKeyring::remove(const QString& service, const QString& key)
{
    if (!available)
        return NoKeyring;
    return entries.remove(service + QLatin1Char('|') + key) > 0 ? Stored : NotFound;
}

LoopbackServer::LoopbackServer() : m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port; port() and url() are usable as soon as the
    // constructor returns.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackServer::onConnection);
}

LoopbackServer::~LoopbackServer() = default;

quint16 LoopbackServer::port() const { return m_server->serverPort(); }

QString LoopbackServer::url(const QString& path) const
{
    // The path is substituted last, so percent sequences in it are not taken for place markers.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LoopbackServer::addResponse(int status, const QByteArray& body, const QByteArray& extraHeaders,
                                 const QByteArray& contentType)
{
    m_responses.append({ status, body, extraHeaders, contentType });
}

void LoopbackServer::onConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // The sockets are never deleted on disconnect, which keeps the raw pointers in m_buffers
        // and m_held valid.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
    }
}

void LoopbackServer::onReadyRead(QTcpSocket* socket)
{
    // A request may arrive in several pieces, so the unfinished part waits here, per connection,
    // for the next readyRead.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        request.requestLine = lines.value(0).trimmed();
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length", "0").toInt();
        // Nothing is consumed until the body is complete. With headerEnd 100 and length 50, 154
        // bytes are needed; until then the headers are parsed again on each arrival.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);

        // The request is already recorded, so requests() also counts those that get no answer. The
        // connection stays open, and the client sees silence rather than an error.
        if (m_responses.isEmpty())
            return;
        const Response response = m_responses.takeFirst();
        if (response.status == 0)
            return;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        answer += "Content-Type: " + response.contentType + "\r\n";
        answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        // Each extra header must bring its own CRLF, because the blank line that ends the headers
        // follows directly.
        answer += response.extraHeaders;
        answer += "\r\n";
        answer += response.body;
        if (m_holding)
            m_held.append({ socket, answer });
        else
            socket->write(answer);
    }
}

void LoopbackServer::releaseAnswers()
{
    m_holding = false;
    // The sockets are children of the server and live as long as it does.
    for (const auto& held : m_held)
        held.first->write(held.second);
    m_held.clear();
}

QByteArray soapAnswer(const char* version, const char* fileName, const char* date)
{
    // Arguments are inserted raw, so a caller can pass entities such as "&#10;". An empty string
    // gives an empty element, while null leaves it out.
    QByteArray result;
    if (date)
        result += QByteArray("<ProDate>") + date + "</ProDate>";
    if (fileName)
        result += QByteArray("<ProFilename>") + fileName + "</ProFilename>";
    if (version)
        result += QByteArray("<ProVersion>") + version + "</ProVersion>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soap:Body><GetProductDataResponse xmlns=\"https://webservice.korvelmark.com/ProductData\">"
           "<GetProductDataResult>" +
           result + "</GetProductDataResult></GetProductDataResponse></soap:Body></soap:Envelope>";
}

ModalWatch::ModalWatch(std::function<void(QWidget*)> action) : m_timer(new QTimer)
{
    QTimer* timer = m_timer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the action, which may itself run an event loop in which the timer would
        // fire again.
        timer->stop();
        action(modal);
    });
    timer->start(10);
}

ModalWatch::~ModalWatch() { delete m_timer; }

} // namespace fwtest
