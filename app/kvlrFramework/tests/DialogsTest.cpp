// About and support dialogs, the splash, the entry functions and panels,
// the help panel and the four translators.
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "AboutDialog.h"
#include "FrameworkTestSupport.h"
#include "SupportDialog.h"
#include "kvlrFolders.h"
#include "kvlrFramework.h"
#include "libkvlrFramework.h"

namespace {

// Collects the addresses handed to the desktop's URL opener.
class Opener : public QObject
{
    Q_OBJECT
public:
    // setUrlHandler() finds the slot by its name, so open() has to remain a slot taking a QUrl.
    // While this object lives, addresses with the given schemes come here and start no desktop
    // program.
    explicit Opener(const QStringList& schemes) : m_schemes(schemes)
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~Opener() override
    {
        // The handlers are registered for the whole process and would otherwise refer to a
        // destroyed object.
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }

private:
    QStringList m_schemes;
};

QString labelText(QWidget* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    // The placeholder turns a missing label into a readable comparison failure instead of a null
    // access.
    return label ? label->text() : QStringLiteral("<no label>");
}

bool writePng(const QString& path, QColor color)
{
    // QImage::save() does not create folders, so the folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    return image.save(path, "PNG");
}

// Adds nothing to the fixture; its name groups the tests below.
class Panels : public fwtest::FrameworkFolders
{
};

// Fills the dialog directly, without a framework, so the expected texts depend on the arguments
// alone.
TEST_F(Panels, AboutDialogTexts)
{
    struct Case
    {
        const char* name;
        const char* build;
        const char* profiler;
        const char* copyright;
        const char* versionLine;
    };
    // The expected lines show what empty texts do: without a profiler version its line is dropped
    // but the line break before it stays, and without a build number the word "build" stays with
    // its blank.
    const Case cases[] = {
        { "full", "1234", "2.0.0", "Line one<br>Line two", "Version: 5.2.2, build 1234\nProfiler version: 2.0.0" },
        { "no profiler version", "1234", "", "c", "Version: 5.2.2, build 1234\n" },
        { "no build", "", "2.0.0", "c", "Version: 5.2.2, build \nProfiler version: 2.0.0" },
    };
    for (const Case& c : cases) {
        // Adds the name of the case to the failure messages, which would otherwise not tell the
        // rounds of the loop apart.
        SCOPED_TRACE(c.name);
        AboutDialog dialog(nullptr, resources() + QStringLiteral("/about.png"));
        dialog.setParameters(QStringLiteral("Korvelmark"), QStringLiteral("OstrelRAW"), QStringLiteral("5.2.2"),
                             QLatin1String(c.build), QLatin1String(c.profiler), QLatin1String(c.copyright));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(dialog.size(), QSize(280, 200));
        // Equal limits are what keeps the user from resizing the window.
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
        EXPECT_EQ(labelText(&dialog, "label_2"), QStringLiteral("Korvelmark OstrelRAW"));
        EXPECT_EQ(labelText(&dialog, "label_3"), QLatin1String(c.versionLine));
        EXPECT_EQ(labelText(&dialog, "label_4"), QLatin1String(c.copyright));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("label_4"))->textFormat(), Qt::RichText);
        // No background picture: the grey of the style sheet.
        EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("back"))->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_TRUE(dialog.styleSheet().contains(QStringLiteral("rgb(220, 220, 220)")));
    }
    // The pictures are written only now because the loop above checks the dialog without them. A
    // second dialog is needed, as the first ones were built before the files existed.
    ASSERT_TRUE(writePng(resources() + QStringLiteral("/libkvlrFramework/background.png"), Qt::white));
    ASSERT_TRUE(writePng(resources() + QStringLiteral("/about.png"), Qt::red));
    AboutDialog pictures(nullptr, resources() + QStringLiteral("/about.png"));
    EXPECT_FALSE(pictures.findChild<QLabel*>(QStringLiteral("back"))->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(pictures.findChild<QLabel*>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(pictures.windowIcon().isNull());
}

// The About box has a title bar whose only button closes it and no button of
// its own; Escape closes it too.
TEST_F(Panels, AboutBoxClosesFromItsTitleBarOrWithEscape)
{
    // The framework reads the style document once, in its constructor, so the file has to be there
    // before kvlr_init().
    writeStyle({ { QStringLiteral("version"), QStringLiteral("5.2.2") } });
    // An earlier test may have left a singleton with other texts, and kvlr_init() would keep it.
    kvlrFramework::resetForTesting();
    kvlr_init();
    Qt::WindowFlags flags;
    // Stays -1 when the watch never sees a dialog, so the check for 0 buttons cannot pass by
    // accident.
    int buttons = -1;
    bool closedByEscape = false;
    // kvlr_aboutPanel() blocks until its dialog is closed, so the dialog is examined from this
    // callback. The findings are copied to variables outside because the dialog no longer exists
    // when the call returns.
    fwtest::ModalWatch watch([&](QWidget* modal) {
        flags = modal->windowFlags();
        buttons = modal->findChildren<QAbstractButton*>().size();
        QTest::keyClick(modal, Qt::Key_Escape);
        // Taken before the close() below, which would hide the dialog in any case and cover up an
        // Escape key without effect.
        closedByEscape = !modal->isVisible();
        // Ends the modal loop even when Escape did not, so a failure shows as a failed check and
        // not as a hanging test.
        modal->close();
    });
    kvlr_aboutPanel("2.0.0");
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    // One test for three flags: the result is zero only when none of them is set.
    EXPECT_FALSE(flags
                 & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(buttons, 0);
    EXPECT_TRUE(closedByEscape);
}

TEST_F(Panels, SupportDialogTextAndMailLink)
{
    // The phone number is empty, and the label text expected below accordingly has no line for it.
    writeStyle({ { QStringLiteral("version"), QStringLiteral("5.2.2") },
                 { QStringLiteral("build"), QStringLiteral("77") },
                 { QStringLiteral("suppemail"), QStringLiteral("support@korvelmark.com") },
                 { QStringLiteral("suppphone"), QString() } });
    // A framework of its own, not the singleton, which is enough because setValues() receives it
    // as an argument.
    kvlrFramework framework;
    // The ampersand and the angle brackets show whether the text is escaped for the HTML label and
    // left as it is in the mail.
    framework.profilerVersion = QStringLiteral("2.0 & <beta>");
    SupportDialog dialog(nullptr);
    dialog.setValues(&framework);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Support"));
    EXPECT_EQ(dialog.size(), QSize(400, 300));

    const QString system = SupportDialog::getSystemVersion();
    EXPECT_TRUE(system.startsWith(QSysInfo::prettyProductName() + QLatin1Char(' ')));
    EXPECT_FALSE(system.endsWith(QLatin1Char(' '))); // uname gives the machine
    const QString arch = SupportDialog::getAppArch();
    EXPECT_EQ(arch, QSysInfo::buildCpuArchitecture());

    // The mail body is plain text, so the profiler version appears in it unescaped; the label
    // below needs the same text as HTML.
    const QString body = QStringLiteral("\n\nProduct: Korvelmark OstrelRAW\nVersion: 5.2.2, build 77 ") + arch +
                         QStringLiteral("\nProfiler version: 2.0 & <beta>\nOS Version: ") + system;
    const QString link = SupportDialog::mailLink(QStringLiteral("support@korvelmark.com"),
                                                 QStringLiteral("Support-Request Korvelmark OstrelRAW 5.2.2"), body);
    // The finished link is escaped once more for its place in the HTML attribute, since an
    // ampersand joins its subject and body.
    const QString text =
        QStringLiteral("For Support-Requests please contact Korvelmark<br><br>by E-Mail: <a href=\"") +
        link.toHtmlEscaped() +
        QStringLiteral("\">support@korvelmark.com</a><br><br>providing the following information:"
                       "<br>Product: Korvelmark OstrelRAW<br>Version: 5.2.2, build 77 ") +
        arch + QStringLiteral("<br>Profiler version: 2.0 &amp; &lt;beta&gt;<br>OS Version: ") + system.toHtmlEscaped();
    EXPECT_EQ(labelText(&dialog, "label"), text);

    // The link is a valid address whose subject and body read back whole.
    const QUrl url(link, QUrl::StrictMode);
    // Strict mode rejects characters that should have been percent-encoded, where the default mode
    // would repair them without a word.
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("support@korvelmark.com"));
    EXPECT_FALSE(link.contains(QLatin1Char(' ')));
    EXPECT_FALSE(link.contains(QLatin1Char('\n')));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Support-Request Korvelmark OstrelRAW 5.2.2"));
    // Full decoding brings back blanks and line breaks, so the comparison covers the body to its
    // last character.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body);

    // Has to be registered before the click, or the desktop's mail program would open.
    Opener opener({ QStringLiteral("mailto") });
    // Calls the slot directly instead of clicking into the label, whose link position depends on
    // fonts.
    dialog.linkClicked(link);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.at(0), url);
}

TEST_F(Panels, SplashClosesItselfAndImageLookup)
{
    // The QPointer becomes null when the splash deletes itself, which is how the test sees the end
    // of it. A null picture is enough here.
    QPointer<SplashScreen> splash = new SplashScreen(QPixmap(), 50);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    // 5000 ms is only the upper limit: the wait ends as soon as the splash is gone, normally soon
    // after its 50 ms.
    EXPECT_TRUE(QTest::qWaitFor([&splash]() { return splash.isNull(); }, 5000));

    // Resources first, then pics_oem, then the Images path used as it is.
    struct Case { const char* name; QStringList present; const char* expected; };
    // In the first case no picture exists and a path is returned all the same. Loading it gives a
    // null pixmap, which makes the splash panel draw its own picture.
    const Case cases[] = {
        { "none", {}, "/Images/splash.png" },
        { "pics_oem only", { QStringLiteral("/pics_oem/splash.png") }, "/pics_oem/splash.png" },
        { "resources and Images", { QStringLiteral("/splash.png"), QStringLiteral("/Images/splash.png") }, "/splash.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the folder so that pictures of the case before cannot answer this lookup.
        QDir(resources()).removeRecursively();
        for (const QString& file : c.present)
            ASSERT_TRUE(writePng(resources() + file, Qt::blue));
        EXPECT_EQ(kvlrFolders::imagePath(QStringLiteral("splash.png")), resources() + QLatin1String(c.expected));
    }
}

TEST_F(Panels, SplashTimeCountsFromTheShownSplash)
{
    // Showing a splash runs events for a while; a time that ran out there
    // would close and delete the splash inside its own show().
    for (int milliseconds : { 0, 1 }) {
        SCOPED_TRACE(milliseconds);
        QPointer<SplashScreen> splash = new SplashScreen(QPixmap(), milliseconds);
        // The splash must outlive its constructor even with a time of 0, as the timer can fire
        // only once events are processed again.
        ASSERT_FALSE(splash.isNull());
        EXPECT_TRUE(splash->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&splash]() { return splash.isNull(); }, 5000));
    }
}

TEST_F(Panels, SplashPanelShowsTheSplashForFourSeconds)
{
    writeStyle();
    kvlrFramework::resetForTesting();
    kvlr_init();
    fc_splashPanel();
    // The panel function returns no pointer, so the splash is looked up among the top-level
    // windows.
    SplashScreen* splash = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SplashScreen*>(widget))
            splash = s;
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    // The timer can be found this way because the splash is its parent.
    auto* timer = splash->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isSingleShot());
    // Reads the interval instead of waiting for it, which keeps the test short.
    EXPECT_EQ(timer->interval(), 4000);
    EXPECT_TRUE(timer->isActive());
    // "checkUpdate" is not on: no update dialog stays behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The dialog deletes itself through a deferred delete, which was carried out just above;
    // without that step it could still be listed here.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_STRNE(widget->metaObject()->className(), "UpdateDialog");
    // Watches the deletion, since the plain pointer would keep its value after the splash is gone.
    QPointer<SplashScreen> watched = splash;
    // Does what the timer would do after four seconds.
    splash->finishSplash();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(Panels, AboutAndSupportPanelsTakeTheirVersionText)
{
    // "libversion" is left out on purpose of the cases below: with it an empty version text would
    // be replaced before it is shown.
    writeStyle({ { QStringLiteral("version"), QStringLiteral("5.2.2") },
                 { QStringLiteral("build"), QStringLiteral("9") },
                 { QStringLiteral("copyright"), QStringLiteral("(c) Korvelmark") } });
    kvlrFramework::resetForTesting();
    kvlr_init();
    struct Case
    {
        const char* name;
        void (*panel)(const char*);
        const char* version;
        const char* label;
        const char* expected;
    };
    // A null version counts as an empty text. The about box then ends after the line break, while
    // the support box shows "N/A".
    const Case cases[] = {
        { "about", fc_aboutPanel, "2.0.0", "label_3", "Version: 5.2.2, build 9\nProfiler version: 2.0.0" },
        { "about without version", fc_aboutPanel, nullptr, "label_3", "Version: 5.2.2, build 9\n" },
        { "support without version", fc_supportPanel, nullptr, "label", "Profiler version: N/A<br>" },
        { "support", fc_supportPanel, "2.0.0", "label", "Profiler version: 2.0.0<br>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        // The panel call below returns only after its dialog is closed, so this callback reads the
        // label and closes the dialog. The label's name depends on the case because the two
        // dialogs use different ones.
        fwtest::ModalWatch watch1([&](QWidget* modal) {
            shown = labelText(modal, c.label);
            modal->close();
        });
        c.panel(c.version);
        EXPECT_TRUE(shown.contains(QLatin1String(c.expected))) << shown.toStdString();
    }
    // With "libversion" in the style document, an empty version text takes it.
    SetUp();
    writeStyle({ { QStringLiteral("libversion"), QStringLiteral("3.1") } });
    // The running framework keeps the document it has loaded, so a new one is needed to see
    // "libversion".
    kvlrFramework::resetForTesting();
    kvlr_init();
    QString shown;
    fwtest::ModalWatch watch2([&](QWidget* modal) {
        shown = labelText(modal, "label_3");
        modal->close();
    });
    kvlr_aboutPanel("");
    // Only the end is compared, as the line before it depends on the other settings.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Profiler version: 3.1"))) << shown.toStdString();
}

TEST_F(Panels, EntryFunctions)
{
    writeStyle({ { QStringLiteral("version"), QStringLiteral("5.2.2") } });
    // A second file of the same shape, placed in the resources folder, where a bare file name is
    // looked up.
    ASSERT_TRUE(fwtest::writeFile(resources() + QStringLiteral("/extra.xml"),
                          fwtest::styleXml({ { QStringLiteral("tag"), QStringLiteral("extra value") } })));
    kvlrFramework::resetForTesting();
    ASSERT_TRUE(kvlr_init());
    kvlrFramework* first = kvlrFramework::instance();
    // A second call keeps the framework: no second renaming, no second translators.
    fwtest::clearMessages();
    ASSERT_TRUE(kvlr_init());
    EXPECT_EQ(kvlrFramework::instance(), first);
    // The constructor logs this message whenever it chooses a language, so its absence shows that
    // no second framework was built.
    EXPECT_TRUE(fwtest::messages().filter(QStringLiteral("Setting language")).isEmpty());

    // The calls below mix both sets of names, since both have to reach the same singleton.
    EXPECT_STREQ(fc_findStyleElement("version"), "5.2.2");
    // A null tag becomes an empty one, which matches no element.
    EXPECT_STREQ(kvlr_findStyleElement(nullptr), "");
    EXPECT_STREQ(fc_findCustomElement("extra.xml", "tag"), "extra value");
    EXPECT_STREQ(kvlr_findCustomElement("tag", "extra.xml"), ""); // a file named like the tag
    // The contents folder is the parent of the executable's folder; absolutePath() resolves the
    // "..", as the returned path does not contain it.
    EXPECT_EQ(QString::fromUtf8(fc_getAppContentPath()), QDir(executableDir() + QStringLiteral("/..")).absolutePath());
    EXPECT_EQ(QString::fromUtf8(kvlr_getPrefsPath()), fwtest::rootPath() + QStringLiteral("/config"));

    // A key that was never stored reads as an empty text.
    EXPECT_STREQ(fc_getPrefsValue("checkUpdate", false), "");
    fc_setPrefsValue("checkUpdate", "1", false);
    kvlr_setPrefsValue("phost", "proxy.example", true);
    // Written through one set of functions and read through the other.
    EXPECT_STREQ(kvlr_getPrefsValue("checkUpdate", false), "1");
    EXPECT_STREQ(fc_getPrefsValue("phost", true), "proxy.example");
    // The same key in the other scope stays empty, so the two stores do not mix.
    EXPECT_STREQ(fc_getPrefsValue("phost", false), "");
    // A null value overwrites the "1" with an empty text.
    kvlr_setPrefsValue("checkUpdate", nullptr, false);
    EXPECT_STREQ(kvlr_getPrefsValue("checkUpdate", false), "");

    // The facade can be ended and made again.
    fc_release();
    // The facade object is gone, yet the call makes a new one and the setting is still found,
    // because the framework singleton was not touched.
    EXPECT_STREQ(fc_findStyleElement("product"), "OstrelRAW");
    EXPECT_TRUE(fc_initsys());
    EXPECT_STREQ(fc_findStyleElement("product"), "OstrelRAW");
}

TEST_F(Panels, HelpOpensTheManual)
{
    // The name contains a folder and blanks, so the lookup has to join it to the resources folder
    // unchanged.
    writeStyle({ { QStringLiteral("manual"), QStringLiteral("PDF Manuals/EN - Korvelmark OstrelRAW.pdf") } });
    kvlrFramework::resetForTesting();
    kvlr_init();
    // Catches file addresses, so no PDF viewer starts during the test.
    Opener opener({ QStringLiteral("file") });
    struct Case { const char* name; const char* file; const char* opened; };
    // The files add up from case to case. In the last one both manuals exist, and the one named by
    // the translated word is expected because it is looked for first.
    const Case cases[] = {
        { "none", nullptr, nullptr },
        { "named in the style document", "/PDF Manuals/EN - Korvelmark OstrelRAW.pdf",
          "/PDF Manuals/EN - Korvelmark OstrelRAW.pdf" },
        { "named by the translated word", "/manual Korvelmark OstrelRAW.pdf", "/manual Korvelmark OstrelRAW.pdf" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied in each round, so the count below covers one call only.
        opener.opened.clear();
        if (c.file) {
            ASSERT_TRUE(fwtest::writeFile(resources() + QLatin1String(c.file), "%PDF-1.4\n"));
        }
        fc_helpPanel();
        if (!c.opened) {
            EXPECT_TRUE(opener.opened.isEmpty());
            continue;
        }
        ASSERT_EQ(opener.opened.size(), 1);
        // Compared as URLs, which makes the encoding of the blanks in the name irrelevant.
        EXPECT_EQ(opener.opened.at(0), QUrl::fromLocalFile(resources() + QLatin1String(c.opened)));
    }
}

TEST_F(Panels, FourTranslatorsInOrder)
{
    // Language "de"; the product translator has only its "_en" file.
    const char* const files[] = { "/libkvlrFramework/kvlrFramework_de.qm", "/libkvlrFramework/kvlrFramework_en.qm",
                                  "/qt_de.qm", "/OstrelRAW_en.qm", "/custom_de.qm" };
    for (const char* file : files) {
        const QString name = QFileInfo(QLatin1String(file)).fileName();
        QDir().mkpath(QFileInfo(resources() + QLatin1String(file)).absolutePath());
        // QFile::copy() neither creates folders nor overwrites a file, so the folder is made first
        // and the target must not exist yet.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KVLR_TEST_QM_DIR "/") + name, resources() + QLatin1String(file)))
            << file;
    }
    // The style document decides the language only while none is stored and none was set for the
    // application.
    writeStyle({ { QStringLiteral("language"), QStringLiteral("de") } });
    // Constructing the framework installs the translators, so the files have to be in place by
    // now.
    kvlrFramework framework;
    EXPECT_EQ(framework.language, QStringLiteral("de"));
    // "c" comes from the English product file because there is no German one, while the other
    // translators stay German. "e" comes back as it is, which translate() does when no translator
    // has an answer.
    const struct { const char* source; const char* text; } cases[] = {
        { "a", "framework de" }, { "b", "qt de" }, { "c", "product en" }, { "d", "custom de" }, { "e", "e" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(QCoreApplication::translate("TranslatorProbe", c.source), QLatin1String(c.text));
    }
}

} // namespace

#include "DialogsTest.moc"
