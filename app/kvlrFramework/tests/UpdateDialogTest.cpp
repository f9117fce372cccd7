// The update dialog: its form, version comparison, manual and silent checks
// against the loopback server, result texts, the download link, the
// automatic check and the proxy check box.
#include <functional>
#include <memory>

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QDesktopServices>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "FrameworkTestSupport.h"
#include "ProxyDialog.h"
#include "UpdateDialog.h"
#include "kvlrFramework.h"

namespace {

// The https base that SetUp stores as "updateDownloadBaseUrl". An expected download link is this
// text, then "/files/", then the percent-encoded file name.
const char kBase[] = "https://downloads.example.com";

// Collects the addresses handed to the desktop's URL opener.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // QDesktopServices calls the handler by its method name, so open() has to stay a slot that
    // takes a QUrl. Plain http is caught as well: a link that wrongly got through would then be
    // counted and not start a browser.
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~UrlCatcher() override
    {
        // The handlers are registered for the whole process, so they have to go before this object
        // does; a later openUrl() would otherwise be sent to a destroyed receiver.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Each test gets its own settings, keyring, loopback server and framework. The dialogs under test
// take the framework as their second argument, and the stored service address makes their checks
// end at the local server.
class Update : public fwtest::FrameworkFolders
{
protected:
    void SetUp() override
    {
        FrameworkFolders::SetUp();
        writeStyle({ { QStringLiteral("version"), QStringLiteral("5.2.2") } });
        ProxyPasswordStore::setInstance(&keyring);
        framework.reset(new kvlrFramework);
        setPrefs({ { "updateServiceUrl", server.url() }, { "updateDownloadBaseUrl", QLatin1String(kBase) },
                   { "updateAccessKey", QStringLiteral("ACCESS-KEY") } });
    }
    // Undoes SetUp in reverse: the framework goes while the keyring is still registered, then the
    // registration is cleared because the keyring is a member and ends with the fixture.
    void TearDown() override
    {
        framework.reset();
        ProxyPasswordStore::setInstance(nullptr);
        FrameworkFolders::TearDown();
    }

    // Writes straight to the settings store and bypasses the framework. Only the named keys
    // change, so a test can replace one value of SetUp and keep the others.
    void setPrefs(const std::vector<std::pair<const char*, QVariant>>& values)
    {
        QSettings prefs(QSettings::UserScope, QStringLiteral("Korvelmark.") + prefDomain(), QStringLiteral("kvlrFramework"));
        for (const auto& v : values)
            prefs.setValue(QLatin1String(v.first), v.second);
        // Writes the values out now, so that a different QSettings object can read them and they
        // do not wait for this one's destructor.
        prefs.sync();
    }

    // Waits until the dialog shows a result.
    static bool answered(UpdateDialog& dialog)
    {
        // isHidden() tells whether the label itself was hidden, whatever the state of its window,
        // so this also works for a silent check whose dialog is never on screen. qWaitFor() keeps
        // handling events meanwhile and gives false after 5 s.
        return QTest::qWaitFor([&dialog]() { return !dialog.label->isHidden(); }, 5000);
    }

    fwtest::StandInKeyring keyring;
    fwtest::LoopbackServer server;
    std::unique_ptr<kvlrFramework> framework;
};

TEST_F(Update, Form)
{
    UpdateDialog dialog(nullptr, framework.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Nach Updates suchen..."));
    EXPECT_EQ(dialog.size(), QSize(400, 200));
    // Equal limits mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.progressLabel->text(), QStringLiteral("Suche nach Updates..."));
    EXPECT_EQ(dialog.checkBox->text(), QStringLiteral("Automatisch nach Updates suchen"));
    EXPECT_EQ(dialog.checkBox_2->text(), QStringLiteral("Proxy Server Konfiguration"));
    EXPECT_EQ(dialog.okButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.label->font().pixelSize(), 12);
    EXPECT_TRUE(dialog.label->isHidden());
    EXPECT_TRUE(dialog.progressBar->isVisible());
    EXPECT_FALSE(dialog.checkBox->isChecked());
    EXPECT_FALSE(dialog.checkBox_2->isChecked());
    // The bar steps by 5 every 500 ms and wraps after 100.
    for (int i = 0; i < 20; ++i)
        dialog.processTimer();
    // The 20 calls add 20 x 5 = 100 without returning to the event loop, so the dialog's own timer
    // cannot add a step in between. The next call has to give 0, not 105.
    EXPECT_EQ(dialog.progressBar->value(), 100);
    dialog.processTimer();
    EXPECT_EQ(dialog.progressBar->value(), 0);
}

TEST_F(Update, NewerVersionByNumbers)
{
    struct Case { const char* installed; const char* latest; bool newer; };
    const Case cases[] = {
        { "5.2.2", "5.10.0", true },  { "5.9.0", "5.10.0", true },  { "5.10.0", "5.9.0", false },
        { "5.2.2", "5.2.2", false },  { "5.2.2", "5.2.3", true },   { "5.2.2", "", false },
        { "5.2", "5.2.0", false },    { "5.2.0", "5.2.0.1", true }, { "5.2.10", "5.2.9", false },
        { "9", "010", true },         { "5.2.2", "6", true },       { "5.2.2", "5.2.2b", true },
        { "5.2.2", "99999999999999999999999.0", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " -> " + c.latest);
        EXPECT_EQ(UpdateDialog::isNewerVersion(QLatin1String(c.installed), QLatin1String(c.latest)), c.newer);
    }
}

TEST_F(Update, ManualCheckShowsTheAnswer)
{
    struct Case
    {
        const char* name;
        int status;
        QByteArray body;
        QString text; // expected label text
    };
    // The space in the file name becomes %20 in the link, while the version appears unchanged both
    // in the text and in the link's caption.
    const QString newer =
        QStringLiteral("A newer version of Korvelmark OstrelRAW<br>is available:<br>Installed version: 5.2.2<br>"
                       "<b>Latest version: 5.10.0<br><a href=\"https://downloads.example.com/files/"
                       "OstrelRAW%205.10.0.tar.gz\">Download version 5.10.0 now&hellip;</a>");
    // The first three answers differ only in how they compare with 5.2.2. In the markup case the
    // label has to hold the entities again, so that its rich text shows the characters and does
    // not turn italic. "../x" is refused as an answer although 9.0 is newer: no version text is
    // shown, only the parse error.
    const Case cases[] = {
        { "newer", 200, fwtest::soapAnswer("5.10.0", "OstrelRAW 5.10.0.tar.gz"), newer },
        { "same", 200, fwtest::soapAnswer("5.2.2", "f.zip"), QStringLiteral("Korvelmark OstrelRAW is up-to-date.") },
        { "older", 200, fwtest::soapAnswer("5.1.9", "f.zip"), QStringLiteral("Korvelmark OstrelRAW is up-to-date.") },
        { "markup in the version is text", 200, fwtest::soapAnswer("9.0&lt;i&gt;x&lt;/i&gt;", "f.zip"),
          QStringLiteral("A newer version of Korvelmark OstrelRAW<br>is available:<br>Installed version: 5.2.2<br>"
                         "<b>Latest version: 9.0&lt;i&gt;x&lt;/i&gt;<br><a href=\"https://downloads.example.com/"
                         "files/f.zip\">Download version 9.0&lt;i&gt;x&lt;/i&gt; now&hellip;</a>") },
        { "hostile file name", 200, fwtest::soapAnswer("9.0", "../x"), QStringLiteral("rErrParse") },
        { "not XML", 200, "nothing", QStringLiteral("rErrParse") },
        { "server error", 500, "", QStringLiteral("rErrUnknown") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before the dialog starts, since the request goes out and is answered while
        // setParameters() is still running.
        server.addResponse(c.status, c.body);
        QString shown;
        bool wasVisible = false;
        // Has to exist before setParameters(): with true as the last argument that call runs the
        // dialog modally, and this callback is what reads the result and closes it.
        fwtest::ModalWatch watch1([&](QWidget* modal) {
            auto* dialog = qobject_cast<UpdateDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            wasVisible = dialog->isVisible();
            // Without an answer within 5 s the text stays empty, and the comparison after the
            // dialog fails.
            if (answered(*dialog))
                shown = dialog->label->text();
            dialog->close();
        });
        UpdateDialog dialog(nullptr, framework.get());
        dialog.setParameters(QStringLiteral("Korvelmark"), QStringLiteral("OstrelRAW"), QStringLiteral("5.2.2"),
                             QStringLiteral("korvelmark"), QStringLiteral("ostrel5"), true);
        EXPECT_TRUE(wasVisible);
        EXPECT_EQ(shown, c.text);
        // Closing the dialog does not mark its children as hidden, so this shows that the result
        // itself put the bar away.
        EXPECT_TRUE(dialog.progressBar->isHidden());
    }
    // Each check sent its request with the access key and the product id.
    ASSERT_EQ(server.requests().size(), 7);
    // The key is the one stored in SetUp, the id is the fifth argument of setParameters(). The two
    // elements have to be neighbours with one line feed between them.
    EXPECT_TRUE(server.requests().at(0).body.contains("<key>ACCESS-KEY</key>\n<proId>ostrel5</proId>"));
}

TEST_F(Update, ResultCodeTexts)
{
    struct Case { int code; const char* text; };
    // updateLabel() is called directly, so no server is involved. Code 3 stands for a code without
    // a text of its own and gets the same text as 9.
    const Case cases[] = { { 2, "rErrParse" }, { 8, "rTimeout" }, { 9, "rErrUnknown" }, { 10, "rErrNoService" },
                           { 3, "rErrUnknown" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        UpdateDialog dialog(nullptr, framework.get());
        dialog.updateLabel(c.code);
        EXPECT_EQ(dialog.label->text(), QLatin1String(c.text));
        EXPECT_FALSE(dialog.label->isHidden());
        EXPECT_TRUE(dialog.progressLabel->isHidden());
        // Setting the result does not bring the dialog up; whether it is shown is decided
        // elsewhere.
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(Update, SilentCheckFollowsCheckUpdate)
{
    struct Case
    {
        const char* name;
        const char* checkUpdate; // null: not stored
        const char* latest;
        bool sent;
        bool shown;
    };
    // Sending and showing are separate decisions. A missing value or "0" sends nothing. "1" sends
    // and shows the dialog only for a newer version. "2" sends too, but keeps even 9.0 to itself.
    const Case cases[] = {
        { "missing", nullptr, "9.0", false, false },
        { "off", "0", "9.0", false, false },
        { "on, newer", "1", "9.0", true, true },
        { "on, up to date", "1", "5.2.2", true, false },
        { "other text, newer", "2", "9.0", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null leaves the setting alone. The "missing" case has to stay first, because a value
        // stored by one case remains for those after it.
        if (c.checkUpdate)
            framework->kvlrSetPrefsValue(QStringLiteral("checkUpdate"), QLatin1String(c.checkUpdate), false);
        // The server's list grows over the whole loop, so each case counts from its own start.
        const int before = server.requests().size();
        // An answer is queued only where a request is expected; one left over would be served to
        // the following case.
        if (c.sent)
            server.addResponse(200, fwtest::soapAnswer(c.latest, "f.zip"));
        bool shown = false;
        // Runs only if a modal window appears; otherwise "shown" keeps its false, which is the
        // expected result for four of the five cases.
        fwtest::ModalWatch watch2([&shown](QWidget* modal) {
            shown = qobject_cast<UpdateDialog*>(modal) != nullptr;
            modal->close();
        });
        // The dialog deletes itself when done, so it has to come from the heap, and the QPointer
        // turns null at that moment.
        QPointer<UpdateDialog> dialog = new UpdateDialog(nullptr, framework.get());
        dialog->setDeleteWhenDone(true);
        dialog->setParameters(QStringLiteral("Korvelmark"), QStringLiteral("OstrelRAW"), QStringLiteral("5.2.2"),
                              QString(), QStringLiteral("ostrel5"), false);
        if (c.sent) {
            // The deletion comes last, so this one wait covers the answer, a possible modal
            // display closed by the watch, and the release.
            EXPECT_TRUE(QTest::qWaitFor([&]() { return dialog.isNull(); }, 5000));
        } else {
            // Nothing to wait for: released at once, nothing sent.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Null here means that the dialog had asked for its deletion by the time
            // setParameters() returned.
            EXPECT_TRUE(dialog.isNull());
        }
        EXPECT_EQ(server.requests().size() - before, c.sent ? 1 : 0);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(Update, DownloadLinkOnlyUnderTheBase)
{
    UrlCatcher catcher;
    struct Case { const char* link; bool opened; };
    // A link has to match the base in scheme and host, carry no user name or query, and name one
    // plain file directly below "/files/". The host "downloads.example.com.evil.example" begins
    // with the whole base text, so comparing prefixes without the following slash would let it
    // through. "%2F" is a slash in disguise and is refused like "..".
    const Case cases[] = {
        { "https://downloads.example.com/files/OstrelRAW%205.10.0.tar.gz", true },
        { "https://downloads.example.com/files/f.zip", true },
        { "http://downloads.example.com/files/f.zip", false },
        { "https://evil.example/files/f.zip", false },
        { "https://downloads.example.com.evil.example/files/f.zip", false },
        { "https://downloads.example.com/files/../secret", false },
        { "https://downloads.example.com/files/a%2Fb", false },
        { "https://downloads.example.com/other/f.zip", false },
        { "https://downloads.example.com/files/f.zip?x=1", false },
        { "https://user@downloads.example.com/files/f.zip", false },
        { "javascript:alert(1)", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // One catcher serves the whole loop, so the address of the case before has to go first.
        catcher.opened.clear();
        UpdateDialog dialog(nullptr, framework.get());
        dialog.show();
        dialog.linkClicked(QLatin1String(c.link));
        EXPECT_EQ(catcher.opened.size(), c.opened ? 1 : 0);
        if (c.opened) {
            // The address has to arrive unchanged, with its %20 neither decoded nor encoded a
            // second time.
            EXPECT_EQ(catcher.opened.value(0), QUrl(QLatin1String(c.link)));
        }
        EXPECT_FALSE(dialog.isVisible()); // closed in every case
    }
    // No link without an https base or with a file name that is not plain.
    EXPECT_EQ(UpdateDialog::downloadLink(QStringLiteral("http://downloads.example.com"), QStringLiteral("f.zip")), QString());
    EXPECT_EQ(UpdateDialog::downloadLink(QString(), QStringLiteral("f.zip")), QString());
    EXPECT_EQ(UpdateDialog::downloadLink(QLatin1String(kBase), QStringLiteral("..")), QString());
    // The slash at the end of the base is not doubled. The space becomes %20 and "#" becomes %23,
    // since a bare "#" would start the fragment and cut the file name short.
    EXPECT_EQ(UpdateDialog::downloadLink(QStringLiteral("https://downloads.example.com/base/"), QStringLiteral("a b#c.zip")),
              QStringLiteral("https://downloads.example.com/base/files/a%20b%23c.zip"));
}

TEST_F(Update, AutomaticCheckBoxAndNoLinkWithoutAnHttpsBase)
{
    framework->kvlrSetPrefsValue(QStringLiteral("checkUpdate"), QStringLiteral("1"), false);
    // Replaces the https base of SetUp. This and "checkUpdate" are stored before the dialog is
    // created, as the check box already shows the stored value when the constructor returns.
    setPrefs({ { "updateDownloadBaseUrl", QStringLiteral("http://downloads.example.com") } });
    UpdateDialog dialog(nullptr, framework.get());
    EXPECT_TRUE(dialog.checkBox->isChecked());
    // Written at once, the dialog staying open.
    QTest::mouseClick(dialog.checkBox, Qt::LeftButton);
    EXPECT_EQ(framework->kvlrGetPrefsValue(QStringLiteral("checkUpdate"), false), QStringLiteral("0"));
    // Back to "1", which the silent check below needs: with "0" it would send nothing.
    QTest::mouseClick(dialog.checkBox, Qt::LeftButton);
    EXPECT_EQ(framework->kvlrGetPrefsValue(QStringLiteral("checkUpdate"), false), QStringLiteral("1"));

    // A silent check with "checkUpdate" on; the plain-http base gives no link.
    server.addResponse(200, fwtest::soapAnswer("9.0", "f.zip"));
    QString shown;
    fwtest::ModalWatch watch3([&shown](QWidget* modal) {
        shown = static_cast<UpdateDialog*>(modal)->label->text();
        modal->close();
    });
    // A silent check returns before the answer has arrived, so the watch can fire only during the
    // wait that follows.
    dialog.setParameters(QStringLiteral("Korvelmark"), QStringLiteral("OstrelRAW"), QStringLiteral("5.2.2"), QString(),
                         QStringLiteral("ostrel5"), false);
    ASSERT_TRUE(QTest::qWaitFor([&shown]() { return !shown.isEmpty(); }, 5000));
    // The manual check's text up to the version line, with the link left out.
    EXPECT_EQ(shown, QStringLiteral("A newer version of Korvelmark OstrelRAW<br>is available:<br>"
                                    "Installed version: 5.2.2<br><b>Latest version: 9.0<br>"));
    // The two clicks on the check box sent no request; the only one is the silent check's.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(Update, ProxyCheckBox)
{
    // The loopback server plays the proxy as well: host and port point to it, so direct and
    // proxied requests land in the same list and differ in their request line.
    setPrefs({ { "phost", QStringLiteral("127.0.0.1") }, { "pport", QString::number(server.port()) } });
    struct Case
    {
        const char* name;
        bool tick;
        QDialogButtonBox::StandardButton button; // in the proxy dialog; NoButton: window closed
        bool proxyAfter;
        bool throughProxy;
    };
    // Only Cancel takes the tick back; closing the window keeps the proxy on, just as OK does.
    // Clearing the box opens no proxy dialog, so the button of that case is unused.
    const Case cases[] = {
        { "tick, cancel", true, QDialogButtonBox::Cancel, false, false },
        { "tick, ok", true, QDialogButtonBox::Ok, true, true },
        { "clear", false, QDialogButtonBox::NoButton, false, false },
        { "tick, window closed", true, QDialogButtonBox::NoButton, true, true },
    };
    // A silent check that never shows the dialog ("checkUpdate" not "1").
    framework->kvlrSetPrefsValue(QStringLiteral("checkUpdate"), QStringLiteral("2"), false);
    UpdateDialog dialog(nullptr, framework.get());
    server.addResponse(200, fwtest::soapAnswer("5.2.2", "f.zip"));
    dialog.setParameters(QStringLiteral("Korvelmark"), QStringLiteral("OstrelRAW"), QStringLiteral("5.2.2"), QString(),
                         QStringLiteral("ostrel5"), false);
    // The first check has to be finished before the loop, or its request and answer would be
    // counted in the first case.
    ASSERT_TRUE(answered(dialog));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = server.requests().size();
        server.addResponse(200, fwtest::soapAnswer("5.2.2", "f.zip"));
        bool proxyDialogShown = false;
        // Does not assert the type: "clear" expects no proxy dialog, and the flag is compared with
        // c.tick afterwards.
        fwtest::ModalWatch watch([&](QWidget* modal) {
            auto* proxy = qobject_cast<ProxyDialog*>(modal);
            proxyDialogShown = proxy != nullptr;
            if (!proxy)
                return;
            if (c.button == QDialogButtonBox::NoButton)
                proxy->close();
            else
                QTest::mouseClick(proxy->buttonBox->button(c.button), Qt::LeftButton);
        });
        // The previous result is still showing. Without hiding it, answered() would return at once
        // with the old answer.
        dialog.label->hide();
        // setChecked() emits no clicked signal, so the slot is called by hand on the next line.
        dialog.checkBox_2->setChecked(c.tick);
        dialog.proxyClicked();
        // Can be checked straight away, as proxyClicked() returns only after the proxy dialog has
        // closed.
        EXPECT_EQ(proxyDialogShown, c.tick);
        EXPECT_EQ(dialog.checkBox_2->isChecked(), c.proxyAfter);
        ASSERT_TRUE(answered(dialog));
        EXPECT_EQ(dialog.label->text(), QStringLiteral("Korvelmark OstrelRAW is up-to-date."));
        // Both ticking and clearing repeat the check, each with exactly one request.
        ASSERT_EQ(server.requests().size(), before + 1);
        // Through the proxy the request line names the whole address.
        EXPECT_EQ(server.requests().last().requestLine.startsWith("POST http://"), c.throughProxy);
    }
}

// A keyring that answers late: before answering it runs the test's step and
// waits in a nested event loop, as the desktop keyring does.
class LateKeyring : public fwtest::StandInKeyring
{
public:
    Result read(const QString& service, const QString& key, QString* password) override
    {
        if (whileWaiting) {
            // The step is copied and the member cleared before the call, so a second read, even
            // one made from inside the step, answers normally and does not run it again.
            const std::function<void()> step = whileWaiting;
            whileWaiting = nullptr;
            step();
        }
        return StandInKeyring::read(service, key, password);
    }

    std::function<void()> whileWaiting;
};

// The user closes the update dialog while the proxy dialog waits for the
// keyring, and the earlier request answers then: the dialog is released only
// once nothing of it is on the stack any more.
TEST_F(Update, ClosedWhileTheKeyringAnswersLate)
{
    LateKeyring late;
    ProxyPasswordStore::setInstance(&late);
    setPrefs({ { "phost", QStringLiteral("127.0.0.1") }, { "pport", QString::number(server.port()) } });
    // The first request stays unanswered until the step releases it, which puts the answer inside
    // the keyring's wait.
    server.holdAnswers();
    server.addResponse(200, fwtest::soapAnswer("5.2.2", "f.zip"));
    // The second answer is for the check that is repeated after the proxy dialog.
    server.addResponse(200, fwtest::soapAnswer("5.2.2", "f.zip"));

    QPointer<UpdateDialog> dialog;
    // Declared out here because the watch is created inside the step but has to live on after it,
    // until the proxy dialog appears.
    std::unique_ptr<fwtest::ModalWatch> proxyWatch;
    bool proxyShown = false;
    late.whileWaiting = [&]() {
        ASSERT_TRUE(dialog);
        // The close comes before the release, so the answer meets a dialog that the user has
        // already closed.
        dialog->close();
        server.releaseAnswers();
        // The keyring's wait goes on until the earlier answer has been handled.
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [&]() {
            // Ends the wait once the dialog is gone or its result is set. The quit goes through a
            // zero timer, which gives the loop another turn before it ends.
            if (!dialog || !dialog->label->isHidden())
                QTimer::singleShot(0, &wait, &QEventLoop::quit);
        });
        poll.start(5);
        // An upper limit, so that an answer that never comes fails the checks below and does not
        // hang the test.
        QTimer::singleShot(5000, &wait, &QEventLoop::quit);
        wait.exec();
        // The dialog's click handling is still on the call stack below this step, so a deletion
        // here would let it return into a destroyed object.
        ASSERT_TRUE(dialog) << "released inside the keyring's wait";
        EXPECT_EQ(dialog->label->text(), QStringLiteral("Korvelmark OstrelRAW is up-to-date."));
        // Created only now, with the update dialog closed, so that the modal window it meets is
        // the proxy dialog.
        proxyWatch.reset(new fwtest::ModalWatch([&](QWidget* modal) {
            auto* proxy = qobject_cast<ProxyDialog*>(modal);
            proxyShown = proxy != nullptr;
            if (proxy)
                QTest::mouseClick(proxy->buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        }));
    };
    fwtest::ModalWatch updateWatch([&](QWidget* modal) {
        dialog = qobject_cast<UpdateDialog*>(modal);
        ASSERT_TRUE(dialog);
        // The first request is with the service, its answer held back.
        ASSERT_TRUE(QTest::qWaitFor([this]() { return server.requests().size() == 1; }, 5000));
        // Starts the nested part: the click leads to the keyring read, which runs the step above
        // before it answers.
        dialog->checkBox_2->click();
    });
    // A manual check as the update panel starts it: the dialog goes when done.
    UpdateDialog* check = new UpdateDialog(nullptr, framework.get());
    check->setDeleteWhenDone(true);
    // Blocks until the modal dialog ends, so the proxy dialog has come and gone by the next line.
    check->setParameters(QStringLiteral("Korvelmark"), QStringLiteral("OstrelRAW"), QStringLiteral("5.2.2"), QString(),
                         QStringLiteral("ostrel5"), true);

    EXPECT_TRUE(proxyShown);
    ASSERT_TRUE(QTest::qWaitFor([&dialog]() { return dialog.isNull(); }, 5000));
    // The second request was sent after the proxy dialog, without a proxy.
    ASSERT_EQ(server.requests().size(), 2);
    // Cancel took the tick back, so the repeated request goes directly to the service.
    EXPECT_FALSE(server.requests().last().requestLine.startsWith("POST http://"));
    // The late keyring is a local object and must not stay registered after the test returns.
    ProxyPasswordStore::setInstance(&keyring);
}

} // namespace

#include "UpdateDialogTest.moc"
