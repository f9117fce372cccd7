// The update request against a loopback HTTP server: result codes, the
// answer's values, the time-out, the request's form, what is never sent,
// and the proxy taken from the framework preferences.
#include <memory>

#include <QCoreApplication>
#include <QDomDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "FrameworkTestSupport.h"
#include "KorSOAPRequest.h"

namespace {

const char kNamespace[] = "https://webservice.korvelmark.com/ProductData";

class UpdateRequest : public fwtest::FrameworkFolders
{
protected:
    void SetUp() override
    {
        // The base class comes first: writeStyle() needs the resources folder and the preference
        // domain it creates.
        FrameworkFolders::SetUp();
        writeStyle();
        ProxyPasswordStore::setInstance(&keyring);
    }
    void TearDown() override
    {
        // The store points at a member of this fixture, so it is detached before the fixture is
        // destroyed.
        ProxyPasswordStore::setInstance(nullptr);
        FrameworkFolders::TearDown();
    }

    // The framework-scope preferences the request reads.
    void setPrefs(const std::vector<std::pair<const char*, QVariant>>& values)
    {
        // Values add up over several calls in one test: a key that is not named again keeps what
        // an earlier call stored.
        QSettings prefs(QSettings::UserScope, QStringLiteral("Korvelmark.") + prefDomain(), QStringLiteral("kvlrFramework"));
        for (const auto& v : values)
            prefs.setValue(QLatin1String(v.first), v.second);
        // Written out at once, so that a request created next finds the values whichever QSettings
        // object it reads them through.
        prefs.sync();
    }

    // Sends one request and waits for its result code (-1: none).
    int run(KorSOAPRequest& request, int timeoutMs = 5000)
    {
        // wait() counts only signals that arrive after it starts. A result emitted from inside
        // VersionRequest() would therefore end as -1, so this also requires the request to report
        // through the event loop.
        QSignalSpy spy(&request, &KorSOAPRequest::finishedVersionRequest);
        // The key holds all five characters that are special in XML, so each run exercises the
        // escaping.
        request.VersionRequest(QStringLiteral("key<&>\"'"), QStringLiteral("ostrel&5"));
        if (!spy.wait(timeoutMs) || spy.count() != 1)
            return -1;
        const int code = spy.at(0).at(0).toInt();
        // Exactly once.
        EXPECT_FALSE(spy.wait(100));
        return code;
    }

    fwtest::StandInKeyring keyring;
    // Built with the fixture, after the global environment has created the QApplication. Each test
    // gets its own port, response queue and request list.
    fwtest::LoopbackServer server;
};

// Runs a table of answers through one server. An accepted answer gives 0, a 200 reply with an
// unusable body gives 2, and an HTTP error status gives 9. For the codes other than 0 all three
// values must stay empty, even where the body held a well-formed version.
TEST_F(UpdateRequest, ResultCodesAndAnswers)
{
    struct Case
    {
        const char* name;
        int status;
        QByteArray body;
        int code;
        const char* version;
        const char* fileName;
        const char* date;
    };
    // Used twice below: with status 200 it must give 2, with status 500 it must give 9, so the
    // status is judged before the body.
    const QByteArray fault =
        "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode></soap:Fault></soap:Body></soap:Envelope>";
    // The version is cut at the first blank after some text: "5.3.0 build 12" becomes "5.3.0", but
    // " 5.3.0 b" is kept whole. The "too large" body is a valid answer followed by 71680 blanks,
    // so it is the size and not the content that has it refused. The "&#10;" turns into a line
    // feed only once the XML is parsed, so the file name has to be checked after parsing.
    const Case cases[] = {
        { "answer", 200, fwtest::soapAnswer("5.3.0 build 12", "OstrelRAW-5.3.0.tar.gz"), 0, "5.3.0",
          "OstrelRAW-5.3.0.tar.gz", "2024-05-01" },
        { "no version", 200, fwtest::soapAnswer(nullptr, "f.zip"), 0, "", "f.zip", "2024-05-01" },
        { "leading blank kept", 200, fwtest::soapAnswer(" 5.3.0 b", "f.zip"), 0, " 5.3.0 b", "f.zip", "2024-05-01" },
        { "not XML", 200, "Service temporarily unavailable", 2, "", "", "" },
        { "SOAP fault", 200, fault, 2, "", "", "" },
        { "prefixed result does not count", 200, "<a><x:GetProductDataResult xmlns:x=\"u\"/></a>", 2, "", "", "" },
        { "hostile file name", 200, fwtest::soapAnswer("9.0.0", "../../.bashrc"), 2, "", "", "" },
        { "file name with a folder", 200, fwtest::soapAnswer("9.0.0", "sub/file.zip"), 2, "", "", "" },
        { "file name with a control character", 200, fwtest::soapAnswer("9.0.0", "a&#10;b.zip"), 2, "", "", "" },
        { "too large", 200, fwtest::soapAnswer("9.0.0", "f.zip") + QByteArray(70 * 1024, ' '), 2, "", "", "" },
        { "server error", 500, fault, 9, "", "", "" },
        { "not found", 404, "missing", 9, "", "", "" },
    };
    setPrefs({ { "updateServiceUrl", server.url() } });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must use up exactly one response; a leftover would answer the next case and
        // shift all later results.
        server.addResponse(c.status, c.body);
        KorSOAPRequest request;
        EXPECT_EQ(run(request), c.code);
        EXPECT_EQ(request.proVersion, QLatin1String(c.version));
        EXPECT_EQ(request.proFilename, QLatin1String(c.fileName));
        EXPECT_EQ(request.proDate, QLatin1String(c.date));
        // Replies, managers' replies and timers are released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(request.findChildren<QNetworkReply*>().isEmpty());
        EXPECT_TRUE(request.findChildren<QTimer*>().isEmpty());
    }
    // One request per case also shows that the error statuses 404 and 500 are not retried.
    EXPECT_EQ(server.requests().size(), static_cast<int>(sizeof cases / sizeof cases[0]));
}

// Compares the request byte for byte, then parses it again to show that the escaping loses
// nothing.
TEST_F(UpdateRequest, RequestFormWithEscapedValues)
{
    setPrefs({ { "updateServiceUrl", server.url(QStringLiteral("/ws/product.asmx")) } });
    server.addResponse(200, fwtest::soapAnswer("5.2.2", "f.zip"));
    KorSOAPRequest request;
    ASSERT_EQ(run(request), 0);
    // Fatal on failure, because at(0) below must not be reached with an empty list.
    ASSERT_EQ(server.requests().size(), 1);
    const fwtest::LoopbackServer::Request& sent = server.requests().at(0);
    EXPECT_EQ(sent.requestLine, QByteArray("POST /ws/product.asmx HTTP/1.1"));
    // The server stores header names in lower case, so the lookups have to use lower case too.
    EXPECT_EQ(sent.headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
    EXPECT_EQ(sent.headers.value("soapaction"), QByteArray(kNamespace) + "/GetProductData");

    // The characters <, &, > and the double quote become entities, while the apostrophe stays as
    // it is; that is valid in element text.
    const QByteArray expected =
        QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                   "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                   "<soap:Body>\n<GetProductData xmlns=\"") +
        kNamespace + "\">\n<key>key&lt;&amp;&gt;&quot;'</key>\n<proId>ostrel&amp;5</proId>\n"
                     "</GetProductData>\n</soap:Body>\n</soap:Envelope>\n";
    EXPECT_EQ(sent.body, expected);
    // The values read back unchanged from the XML.
    QDomDocument doc;
    // The second argument turns on namespace processing.
    ASSERT_TRUE(doc.setContent(sent.body, true));
    EXPECT_EQ(doc.elementsByTagName(QStringLiteral("key")).at(0).toElement().text(), QStringLiteral("key<&>\"'"));
    EXPECT_EQ(doc.elementsByTagName(QStringLiteral("proId")).at(0).toElement().text(), QStringLiteral("ostrel&5"));
}

TEST_F(UpdateRequest, TimeOutAbortsOnceAndReleasesTheReply)
{
    setPrefs({ { "updateServiceUrl", server.url() } });
    server.addResponse(0, QByteArray()); // reads the request, never answers
    KorSOAPRequest request;
    // Far below the 5000 ms wait, so the signal seen there comes from the request's own time-out.
    request.setTimeout(200);
    QSignalSpy spy(&request, &KorSOAPRequest::finishedVersionRequest);
    request.VersionRequest(QStringLiteral("k"), QStringLiteral("p"));
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toInt(), KorSOAPRequest::kTimedOut);
    // Waits for twice the time-out. Aborting a QNetworkReply makes it emit finished() as well, and
    // that must not lead to a second report.
    EXPECT_FALSE(spy.wait(400));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(server.requests().size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(request.findChildren<QNetworkReply*>().isEmpty());
    EXPECT_TRUE(request.findChildren<QTimer*>().isEmpty());
}

TEST_F(UpdateRequest, DestroyedWhileWaiting)
{
    setPrefs({ { "updateServiceUrl", server.url() } });
    server.addResponse(0, QByteArray());
    // Held by pointer so that the test can destroy it while the reply is still pending.
    auto request = std::make_unique<KorSOAPRequest>();
    QSignalSpy spy(request.get(), &KorSOAPRequest::finishedVersionRequest);
    request->VersionRequest(QStringLiteral("k"), QStringLiteral("p"));
    // Once the server has recorded the request, it is really under way; destroying it earlier
    // would test less.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return server.requests().size() == 1; }, 5000));
    // Its reply and timer go with it; nothing reports afterwards.
    request.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Gives a late signal the chance to arrive before the count is checked. The spy stays readable
    // after its sender is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

// Each unusable address must end in kNoService without any traffic. Since run() waits for a
// signal, this refusal also has to come through the event loop.
TEST_F(UpdateRequest, NothingIsSentWithoutAUsableAddress)
{
    // The loopback server stands as the proxy: anything sent would reach it.
    setPrefs({ { "puseproxy", true }, { "phost", QStringLiteral("127.0.0.1") }, { "pport", QString::number(server.port()) } });
    struct Case { const char* name; QVariant url; };
    const Case cases[] = {
        { "not set", QVariant() },
        { "empty", QString() },
        { "plain http to another host", QStringLiteral("http://update.example.com/service") },
        { "ftp", QStringLiteral("ftp://127.0.0.1/service") },
        { "not a URL", QStringLiteral("http://exa mple.com/") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces only the address; the proxy settings stored above stay in force for each case.
        setPrefs({ { "updateServiceUrl", c.url } });
        KorSOAPRequest request;
        EXPECT_EQ(run(request), KorSOAPRequest::kNoService);
    }
    // Checked once after the loop, so it covers all the cases together.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateRequest, AllowedServiceAddresses)
{
    struct Case { const char* url; bool allowed; };
    const Case cases[] = {
        { "https://update.example.com/ws", true },
        { "HTTPS://update.example.com/ws", true },
        { "http://127.0.0.1:8080/ws", true },
        { "http://127.3.4.5/ws", true },
        { "http://[::1]:8080/ws", true },
        { "http://localhost/ws", true },
        { "http://update.example.com/ws", false },
        { "http://localhost.example.com/ws", false },
        { "http://10.0.0.1/ws", false },
        { "https:///ws", false },
        { "file:///etc/passwd", false },
        { "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(KorSOAPRequest::isAllowedServiceUrl(QUrl(QLatin1String(c.url), QUrl::StrictMode)), c.allowed);
    }
}

TEST_F(UpdateRequest, ProxyFromThePreferences)
{
    const QString service = QStringLiteral("Korvelmark.") + prefDomain() + QStringLiteral("/kvlrFramework");
    // The same "service|key" form that StandInKeyring builds, so the request finds the password
    // through read().
    keyring.entries.insert(service + QStringLiteral("|ppassword"), QStringLiteral("s3cret"));
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, QVariant>> prefs;
        bool used;
        QNetworkProxy::ProxyType type;
        quint16 port;
        const char* user;
        const char* password;
    };
    // The order matters, because each row adds to the preferences of the rows before it. The host
    // comes from "off", and "login" still has port 1080 and the type "socks5" from the row above.
    // The type is matched by exact case, so "socks5" falls back to HTTP. The port "x1" is not a
    // number and gives 0. With plogin false the stored user "u" is not used.
    const std::vector<Case> cases = {
        { "off", { { "puseproxy", false }, { "phost", "proxy.example" } }, false, QNetworkProxy::DefaultProxy, 0, "", "" },
        { "http", { { "puseproxy", true }, { "pport", "40000" }, { "ptype", "HTTP" }, { "plogin", false }, { "puser", "u" } },
          true, QNetworkProxy::HttpProxy, 40000, "", "" },
        { "socks5", { { "pport", "x1" }, { "ptype", "SOCKS5" } }, true, QNetworkProxy::Socks5Proxy, 0, "", "" },
        { "socks5 in lower case", { { "pport", "1080" }, { "ptype", "socks5" } }, true, QNetworkProxy::HttpProxy, 1080, "", "" },
        { "login", { { "plogin", true }, { "puser", "alice" } }, true, QNetworkProxy::HttpProxy, 1080, "alice", "s3cret" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPrefs(c.prefs);
        // Created after setPrefs() and asked without a VersionRequest() call, so the proxy must be
        // known before anything is sent.
        KorSOAPRequest request;
        EXPECT_EQ(request.proxyInUse(), c.used);
        // Without a proxy the remaining columns are only fillers.
        if (!c.used)
            continue;
        EXPECT_EQ(request.proxySettings().hostName(), QStringLiteral("proxy.example"));
        EXPECT_EQ(request.proxySettings().type(), c.type);
        EXPECT_EQ(request.proxySettings().port(), c.port);
        EXPECT_EQ(request.proxySettings().user(), QLatin1String(c.user));
        EXPECT_EQ(request.proxySettings().password(), QLatin1String(c.password));
    }
}

TEST_F(UpdateRequest, RequestGoesThroughTheProxyWithItsLogin)
{
    // A password of an earlier version, still in the settings file.
    setPrefs({ { "updateServiceUrl", QStringLiteral("http://127.0.0.1:9/service") },
               { "puseproxy", true },
               { "phost", QStringLiteral("127.0.0.1") },
               { "pport", QString::number(server.port()) },
               { "ptype", QStringLiteral("HTTP") },
               { "plogin", true },
               { "puser", QStringLiteral("alice") },
               { "ppassword", ProxyPassword::scramble(QStringLiteral("s3cret")) } });
    // The 407 makes Qt ask for the login and send the request again, so two responses are queued
    // for one VersionRequest().
    server.addResponse(407, "login", "Proxy-Authenticate: Basic realm=\"proxy\"\r\n");
    server.addResponse(200, fwtest::soapAnswer("5.2.3", "f.zip"));
    KorSOAPRequest request;
    // Still a single result: run() returns -1 if the refused first round were reported as well.
    ASSERT_EQ(run(request), 0);
    EXPECT_EQ(request.proVersion, QStringLiteral("5.2.3"));
    ASSERT_EQ(server.requests().size(), 2);
    // A proxied http request carries the whole address in its request line. The target port 9
    // differs from the server's, so this arrives here only by way of the proxy.
    EXPECT_EQ(server.requests().at(1).requestLine, QByteArray("POST http://127.0.0.1:9/service HTTP/1.1"));
    // Basic login is the base64 form of "user:password".
    EXPECT_EQ(server.requests().at(1).headers.value("proxy-authorization"),
              "Basic " + QByteArray("alice:s3cret").toBase64());
    // The password moved from the settings file into the keyring.
    const QString service = QStringLiteral("Korvelmark.") + prefDomain() + QStringLiteral("/kvlrFramework");
    EXPECT_EQ(keyring.entries.value(service + QStringLiteral("|ppassword")), QStringLiteral("s3cret"));
    // Opened by path, so contains() looks at this one file and not at the fallback files a
    // scope-based QSettings also searches.
    QSettings file(prefsFile(QStringLiteral("kvlrFramework")), QSettings::IniFormat);
    EXPECT_FALSE(file.contains(QStringLiteral("ppassword")));
}

} // namespace
