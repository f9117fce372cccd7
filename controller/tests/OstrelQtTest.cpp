// The controller after init on a data folder made by the tests: its maps,
// the job list with its disabled list and stored orders, alerts, intro and
// menu actions, the manual and the help page, and the shutdown.
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include "ConfigIF.h"
#include "ControllerTestSupport.h"
#include "OstrelQt.h"
#include "UrlCatcher.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_JobListIF.h"
#include "ox_Settings.h"

namespace {

// The default path has no bundle part, so init leaves the working folder alone. Job files and
// settings a test needs must be written before this call, because init reads them.
std::unique_ptr<OstrelQt> initController(const QString& path = QStringLiteral("/usr/bin/OstrelRAW"))
{
    std::unique_ptr<OstrelQt> controller(new OstrelQt);
    controller->init(path);
    return controller;
}

// Reads the order from the job list itself, so that it can be checked apart from the order in the
// published XML.
QStringList listOrder(const OstrelQt& controller)
{
    QStringList names;
    for (int i = 0; i < controller.jobList()->size(); ++i)
        names << controller.jobList()->getJob(i)->humanReadableJobName();
    return names;
}

class Controller : public ::testing::Test
{
protected:
    // Tests that loop over cases which change stored data call this again inside the loop, since
    // SetUp runs just once per test.
    void SetUp() override { ctltest::resetDataFolder(); }
};

// The files are written in an order that differs from the expected one for sets and target
// templates, so the checks below show sorting and not the order of creation.
TEST_F(Controller, InitPublishesEveryMap)
{
    ctltest::writeJob(QStringLiteral("Alpha"));
    ctltest::writeJob(QStringLiteral("Beta"), true);
    ctltest::writeJob(QStringLiteral("Gamma & Sons"));
    ctltest::writeTargetTemplate(QStringLiteral("b.xml"), QStringLiteral("IT8"));
    ctltest::writeTargetTemplate(QStringLiteral("a.xml"), QStringLiteral("ColorChecker"));
    ctltest::writeSet(QStringLiteral("Studio.xml"));
    ctltest::writeSet(QStringLiteral("Daylight 1.5.xml"));
    auto c = initController();

    // Layout units: 13 font sizes, "test", 241 "u" and 241 "p" keys.
    EXPECT_EQ(c->props.keys().size(), 13 + 1 + 241 + 241);
    // The keys go from 0 to 1200 in steps of 5, which gives 1200 / 5 + 1 = 241 of each kind. So
    // u1205 lies past the end and u3 between two steps.
    EXPECT_EQ(c->props.value(QStringLiteral("u0")), QVariant(0.0));
    EXPECT_EQ(c->props.value(QStringLiteral("u1200")), QVariant(1200.0));
    EXPECT_EQ(c->props.value(QStringLiteral("p5")), QVariant(5));
    EXPECT_EQ(c->props.value(QStringLiteral("FT_14")), QVariant(14));
    EXPECT_EQ(c->props.value(QStringLiteral("test")), QVariant(false));
    EXPECT_FALSE(c->props.contains(QStringLiteral("u1205")));
    EXPECT_FALSE(c->props.contains(QStringLiteral("u3")));
    EXPECT_EQ(c->refWidth(), 1200);
    EXPECT_EQ(c->refHeight(), 800);
    // Results have a lower limit of 2: both 0 and 1 come back as 2, while 35 passes unchanged at
    // the reference size.
    EXPECT_EQ(c->applyRatio(1), 2);
    EXPECT_EQ(c->applyRatio(0), 2);
    EXPECT_EQ(c->applyRatio(35), 35);
    EXPECT_EQ(c->applyFontRatio(13), 13);

    // No job is current: the first keys only.
    EXPECT_EQ(c->currentJob.value(QStringLiteral("name")).toString(), QStringLiteral("unnamed"));
    EXPECT_EQ(c->currentJob.value(QStringLiteral("profileName")).toString(), QStringLiteral("unnamed"));
    EXPECT_EQ(c->currentJob.value(QStringLiteral("targetCount")), QVariant(0));
    EXPECT_EQ(c->currentJob.value(QStringLiteral("progressValue")), QVariant(0));
    EXPECT_EQ(c->currentJob.value(QStringLiteral("currentTarget")), QVariant(0));
    for (const char* key : { "targets", "currentTargetShots", "info", "expertSetName", "expert", "profileNameTag",
                             "previousTint", "currentTint", "previousTargetIcon", "currentTargetIcon",
                             "compareProfileName" }) {
        SCOPED_TRACE(key);
        // Asserted before the value is compared, so that a key that was never published is told
        // apart from one published as an empty string.
        ASSERT_TRUE(c->currentJob.contains(QLatin1String(key)));
        EXPECT_EQ(c->currentJob.value(QLatin1String(key)), QVariant(QString()));
    }
    EXPECT_FALSE(c->currentJob.contains(QStringLiteral("index")));
    EXPECT_FALSE(c->currentJob.contains(QStringLiteral("isC1InsteadOfDCP")));
    // The key is published by alertCritical, so its absence also tells that init raised no
    // critical alert.
    EXPECT_FALSE(c->currentJob.contains(QStringLiteral("alertCriticalTitle")));
    // Without a current job, job() falls back to the default job instead of returning null.
    EXPECT_EQ(c->job(), c->defaultJob());

    // Jobs: file order, the initially disabled one stored and left out of the enabled list.
    EXPECT_EQ(ox_Settings::instance()->disabledJobsList(), QStringLiteral("Beta"));
    const QString all = c->allJobs.value(QStringLiteral("xml")).toString();
    const QString enabled = c->allEnabledJobs.value(QStringLiteral("xml")).toString();
    EXPECT_TRUE(all.startsWith(QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<jobs>\n")));
    EXPECT_TRUE(all.endsWith(QStringLiteral("</jobs>\n")));
    // The names are expected back with a plain "&", while xmllint below rejects the text if the
    // ampersand was written unescaped.
    EXPECT_EQ(ctltest::jobNamesInXml(all),
              QStringList({ QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma & Sons") }));
    EXPECT_EQ(ctltest::jobNamesInXml(enabled), QStringList({ QStringLiteral("Alpha"), QStringLiteral("Gamma & Sons") }));
    QString lint;
    EXPECT_TRUE(ctltest::xmllintAccepts(all, &lint)) << qPrintable(lint);
    EXPECT_TRUE(ctltest::xmllintAccepts(enabled, &lint)) << qPrintable(lint);
    // The index is published once a job with the current name is found in the list, and no job
    // here is called "unnamed".
    EXPECT_FALSE(c->allJobs.contains(QStringLiteral("currentIndex")));

    // Sets by file name without its ".xml"; targets by file name.
    EXPECT_EQ(c->allSets.value(QStringLiteral("list")).toString(), QStringLiteral("Daylight 1.5|Studio"));
    const QString targets = c->allTargets.value(QStringLiteral("xml")).toString();
    EXPECT_TRUE(ctltest::xmllintAccepts(targets, &lint)) << qPrintable(lint);
    // ColorChecker is in a.xml and IT8 in b.xml, so a.xml comes first although it was written
    // second.
    EXPECT_LT(targets.indexOf(QStringLiteral("<name>ColorChecker</name>")), targets.indexOf(QStringLiteral("<name>IT8</name>")));
    EXPECT_EQ(targets.count(QStringLiteral("<target>\n")), 2);
    EXPECT_EQ(c->allTargets.value(QStringLiteral("firstSelectedIndex")), QVariant(0));
    EXPECT_EQ(c->allProfiles.value(QStringLiteral("list")), QVariant(QString()));

    // Tolerance limits from the settings, the loupe hidden.
    EXPECT_EQ(c->qaPatchInfo.value(QStringLiteral("limLG")), QVariant(2.5));
    EXPECT_EQ(c->qaPatchInfo.value(QStringLiteral("limCG")), QVariant(2.5));
    EXPECT_EQ(c->qaPatchInfo.value(QStringLiteral("limEG")), QVariant(3.5));
    EXPECT_EQ(c->qaPatchInfo.value(QStringLiteral("limE1")), QVariant(5.0));
    EXPECT_EQ(c->qaPatchInfo.value(QStringLiteral("limE2")), QVariant(10.0));
    EXPECT_EQ(c->qaColorPicker.value(QStringLiteral("visible")), QVariant(false));
    EXPECT_EQ(c->qaColorPicker.value(QStringLiteral("x")), QVariant(0));

    // The work-folder configuration carries the copyright text.
    EXPECT_EQ(ConfigIF::instance()->copyRightStr(), ox_Application::copyRightStr());
    // QDebug prints a QString in quotes and with control characters escaped, so the expected text
    // holds a backslash and an "n" in place of the line break.
    EXPECT_TRUE(ctltest::takeDebugMessages().contains(
        QStringLiteral("\"DATA FOLDER=") + ox_Application::jobsDirPath() + QStringLiteral("\\n\"")));
}

TEST_F(Controller, MissingFoldersGiveEmptyListsAndTheJobsFolder)
{
    auto c = initController();
    EXPECT_TRUE(QDir(ox_Application::jobsDirPath()).exists());
    EXPECT_EQ(c->jobList()->size(), 0);
    // The XML keeps its root element without any job, so a reader still gets a well-formed
    // document.
    EXPECT_EQ(c->allJobs.value(QStringLiteral("xml")).toString(),
              QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<jobs>\n</jobs>\n"));
    EXPECT_EQ(c->allSets.value(QStringLiteral("list")), QVariant(QString()));
    EXPECT_EQ(c->allTargets.value(QStringLiteral("xml")).toString(),
              QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<targets>\n</targets>\n"));
    // The list is stored even when it is empty. Its presence marks the first start as done; from
    // then on the stored list counts and not the flag in the job files.
    EXPECT_TRUE(ox_Settings::instance()->containsDisabledJobsList());
    EXPECT_EQ(ox_Settings::instance()->disabledJobsList(), QString());
}

TEST_F(Controller, StoredDisabledListWinsOverTheFilesAfterTheFirstStart)
{
    ctltest::writeJob(QStringLiteral("Alpha"));
    ctltest::writeJob(QStringLiteral("Beta"), true);
    ctltest::writeJob(QStringLiteral("Gamma"));
    // Only "Gamma" matches a job. The empty part and "Nobody" are passed over, and "alpha" does
    // not disable "Alpha" because names compare case-sensitively. Beta is enabled in spite of the
    // flag in its file, since a list is already stored.
    ox_Settings::instance()->setDisabledJobsList(QStringLiteral("Gamma||Nobody|alpha"));
    auto c = initController();
    EXPECT_EQ(ctltest::jobNamesInXml(c->allEnabledJobs.value(QStringLiteral("xml")).toString()),
              QStringList({ QStringLiteral("Alpha"), QStringLiteral("Beta") }));
    // Loading leaves the stored text as it was, with its unusable parts. Saving below writes it
    // anew from the jobs that are really disabled, which leaves "Gamma".
    EXPECT_EQ(ox_Settings::instance()->disabledJobsList(), QStringLiteral("Gamma||Nobody|alpha"));
    c->saveDisabledJobsList(false);
    EXPECT_EQ(ox_Settings::instance()->disabledJobsList(), QStringLiteral("Gamma"));
}

TEST_F(Controller, StoredOrdersAreFollowedAndRepaired)
{
    struct Case {
        const char* name;
        const char* autoList;  // null: not stored
        const char* fixedList; // null: not stored
        int sortingAuto;       // -1: not stored
        QStringList order;
        QString storedAuto, storedFixed; // after saveSortedJobsList
    };
    // Both lists are saved whichever one is active, so a list that was never stored is expected as
    // the plain name order.
    const QString abg = QStringLiteral("Alpha|Beta|Gamma");
    // Repair keeps the first place of each known name, drops the rest and appends missing jobs in
    // name order. "Beta|Xray|Alpha|Beta" loses Xray, which has no file, and the second Beta, then
    // gains Gamma: Beta, Alpha, Gamma. In the last case sorting is not automatic, so the fixed
    // list "Gamma|Alpha" is followed and Beta goes to the end.
    const std::vector<Case> cases = {
        { "nothing stored", nullptr, nullptr, -1, { "Alpha", "Beta", "Gamma" }, abg, abg },
        { "missing and doubled names", "Beta|Xray|Alpha|Beta", nullptr, -1, { "Beta", "Alpha", "Gamma" },
          QStringLiteral("Beta|Alpha|Gamma"), abg },
        { "empty parts", "||Gamma||", "", 1, { "Gamma", "Alpha", "Beta" }, QStringLiteral("Gamma|Alpha|Beta"), abg },
        { "names compare case-sensitively", "gamma|Beta", nullptr, 1, { "Beta", "Alpha", "Gamma" },
          QStringLiteral("Beta|Alpha|Gamma"), abg },
        { "the user's order", "Alpha|Beta|Gamma", "Gamma|Alpha", 0, { "Gamma", "Alpha", "Beta" }, abg,
          QStringLiteral("Gamma|Alpha|Beta") },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without this the lists stored by one case would still be there for the next, and "not
        // stored" could not be tested.
        ctltest::resetDataFolder();
        // Written out of name order, so that Alpha, Beta, Gamma can't come from the order of
        // creation.
        ctltest::writeJob(QStringLiteral("Beta"));
        ctltest::writeJob(QStringLiteral("Alpha"));
        ctltest::writeJob(QStringLiteral("Gamma"));
        ox_Settings* s = ox_Settings::instance();
        if (k.autoList)
            s->setAutoJobsList(QLatin1String(k.autoList));
        if (k.fixedList)
            s->setFixedJobsList(QLatin1String(k.fixedList));
        // With -1 nothing is stored, and the check below expects automatic sorting as the default.
        if (k.sortingAuto >= 0)
            s->setSortingJobsAuto(k.sortingAuto == 1);
        auto c = initController();
        EXPECT_EQ(c->isSortingJobsAuto(), k.sortingAuto != 0);
        EXPECT_EQ(listOrder(*c), k.order);
        EXPECT_EQ(ctltest::jobNamesInXml(c->allJobs.value(QStringLiteral("xml")).toString()), k.order);
        // Loading repairs the working copies but stores nothing.
        EXPECT_EQ(s->containsAutoJobsList(), k.autoList != nullptr);
        // The flag is clear after loading even when a list had to be repaired; saving sets it.
        EXPECT_FALSE(c->sortedListChanged);
        c->saveSortedJobsList();
        EXPECT_EQ(s->autoJobsList(), k.storedAuto);
        EXPECT_EQ(s->fixedJobsList(), k.storedFixed);
        EXPECT_TRUE(c->sortedListChanged);
        // Returns the order in use, whether that came from the automatic or the fixed list.
        EXPECT_EQ(c->buildDefaultSortList(), k.order);
    }
}

// The method repairs the list in place and returns true when it had to change something, not when
// the list was in order.
TEST_F(Controller, IntegrityCheckReportsChanges)
{
    ctltest::writeJob(QStringLiteral("Alpha"));
    ctltest::writeJob(QStringLiteral("Beta"));
    auto c = initController();
    struct Case {
        const char* name;
        QStringList list, repaired;
        bool changed;
    };
    // A different order alone is no change: "Beta, Alpha" is complete and stays as it is. In the
    // last case Omega is dropped and the missing Beta appended, so the size stays 2 but the result
    // is still true.
    const std::vector<Case> cases = {
        { "empty", {}, { "Alpha", "Beta" }, true },
        { "complete", { "Beta", "Alpha" }, { "Beta", "Alpha" }, false },
        { "doubled", { "Beta", "Beta", "Alpha" }, { "Beta", "Alpha" }, true },
        { "unknown", { "Alpha", "Omega" }, { "Alpha", "Beta" }, true },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The method writes to its argument, so each case works on a copy.
        QStringList list = k.list;
        EXPECT_EQ(c->checkSortedListIntegrity(list), k.changed);
        EXPECT_EQ(list, k.repaired);
    }
}

TEST_F(Controller, RefreshRepublishesAndFindsTheCurrentIndex)
{
    ctltest::writeJob(QStringLiteral("Alpha"));
    ctltest::writeJob(QStringLiteral("Beta"), true);
    ctltest::writeJob(QStringLiteral("Gamma"));
    // Alpha is missing here and gets appended, so the full order is Gamma, Beta, Alpha. That puts
    // Alpha at index 2 of all jobs, but at index 1 of the enabled ones, where the disabled Beta is
    // left out.
    ox_Settings::instance()->setAutoJobsList(QStringLiteral("Gamma|Beta"));
    auto c = initController();
    QSignalSpy indexChanged(c.get(), &OstrelQt::currentJobIndexChanged);
    // The current job is looked up by this name, so setting the key is enough; no job has to be
    // loaded for it.
    c->currentJob.insert(QStringLiteral("name"), QStringLiteral("Alpha"));
    c->loadAndApplySortedJobsList(true);
    EXPECT_EQ(indexChanged.count(), 1);
    EXPECT_EQ(c->allJobs.value(QStringLiteral("currentIndex")), QVariant(2));
    EXPECT_EQ(c->allEnabledJobs.value(QStringLiteral("currentIndex")), QVariant(1));

    // A name that is not in the list gives no signal and leaves the last index found, 2, in place.
    c->currentJob.insert(QStringLiteral("name"), QStringLiteral("Nobody"));
    c->refreshJobs4UI();
    EXPECT_EQ(indexChanged.count(), 1);
    EXPECT_EQ(c->allJobs.value(QStringLiteral("currentIndex")), QVariant(2));
}

TEST_F(Controller, BundlePathSetsTheWorkingFolder)
{
    const QString bundles = ctltest::root() + QStringLiteral("/Programs");
    // The folder has to exist, because QDir::setCurrent fails on a missing one.
    ASSERT_TRUE(QDir().mkpath(bundles + QStringLiteral("/OstrelRAW.app/Contents/MacOS")));
    // The working folder belongs to the whole process. It is put back after each case, so that the
    // next case and the later tests start from the same place.
    const QString before = QDir::currentPath();
    struct Case {
        const char* name;
        QString path;
        QString folder; // empty: unchanged
    };
    // For a bundle the path is cut twice: the part up to "Contents" is the contents path, and the
    // folder that holds the ".app" becomes the working folder. In the last case nothing stands
    // before "/Contents", so there is no bundle to go by and the folder stays.
    const std::vector<Case> cases = {
        { "bundle", bundles + QStringLiteral("/OstrelRAW.app/Contents/MacOS/OstrelRAW"), bundles },
        { "plain program", QStringLiteral("/usr/bin/OstrelRAW"), QString() },
        { "contents at the start", QStringLiteral("/Contents/MacOS/OstrelRAW"), QString() },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ctltest::resetDataFolder();
        auto c = initController(k.path);
        const QStringList log = ctltest::takeDebugMessages();
        if (k.folder.isEmpty()) {
            EXPECT_EQ(QDir::currentPath(), before);
            // Joined to one text because contains() on a list compares whole messages, while here
            // the word may not occur inside any of them.
            EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("changed")));
        } else {
            EXPECT_EQ(QDir::currentPath(), k.folder);
            EXPECT_TRUE(log.contains(QStringLiteral("changed contentsPath to: <") + bundles +
                                     QStringLiteral("/OstrelRAW.app/Contents>")));
            EXPECT_TRUE(log.contains(QStringLiteral("changed applicationPath to: <") + bundles + QLatin1Char('>')));
        }
        QDir::setCurrent(before);
    }
}

TEST_F(Controller, AlertsLogAndPublishTitleAndMessage)
{
    auto c = initController();
    struct Case {
        const char* name;
        // A pointer to the alert method lets the three kinds share one check; they differ in the
        // word that is logged and the prefix of the published keys.
        void (OstrelQt::*raise)(const QString&, const QString&);
        const char* word;
        const char* prefix;
    };
    const std::vector<Case> cases = {
        { "critical", &OstrelQt::alertCritical, "CRITICAL:", "alertCritical" },
        { "warning", &OstrelQt::alertWarning, "WARNING:", "alertWarning" },
        { "information", &OstrelQt::alertInformation, "INFORMATION:", "alertInformation" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Takes away what init or the case before has logged, since the comparison below expects
        // exactly one message.
        ctltest::takeDebugMessages();
        ((*c).*k.raise)(QStringLiteral("Error loading Job"), QStringLiteral("The file \"x\" is <broken>"));
        EXPECT_EQ(ctltest::takeDebugMessages(),
                  QStringList(QLatin1String(k.word) +
                              QStringLiteral(" \"Error loading Job\" : \"The file \\\"x\\\" is <broken>\"")));
        // The published text stays raw, with its quotes and angle brackets, while the log shows
        // the same text quoted and escaped. For alertWarning the keys are alertWarningTitle and
        // alertWarningMessage.
        EXPECT_EQ(c->currentJob.value(QLatin1String(k.prefix) + QStringLiteral("Title")).toString(),
                  QStringLiteral("Error loading Job"));
        EXPECT_EQ(c->currentJob.value(QLatin1String(k.prefix) + QStringLiteral("Message")).toString(),
                  QStringLiteral("The file \"x\" is <broken>"));
    }
    // Empty texts are published too and replace the title left by the warning case; the old one
    // must not stay.
    c->alertWarning(QString(), QString());
    EXPECT_EQ(c->currentJob.value(QStringLiteral("alertWarningTitle")), QVariant(QString()));
}

TEST_F(Controller, IntroSwitchFromTheMenusAndTheQml)
{
    auto c = initController();
    // takeFirst removes each signal once it is checked, so every later count starts from zero
    // again.
    QSignalSpy shown(c.get(), &OstrelQt::setShowIntroMessage);
    ox_Settings::instance()->setShowIntro(true);

    // The QML menu asks for the opposite of the stored value and stores nothing.
    c->menuAction_switchIntro();
    // The stored value is true, so the signal asks for false, while isIntroEnabled still gives
    // true. The value changes only when setEnabledIntro is called.
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.takeFirst().at(0).toBool(), false);
    EXPECT_TRUE(c->isIntroEnabled());
    // The QML handler stores it.
    c->setEnabledIntro(false);
    EXPECT_FALSE(ox_Settings::instance()->showIntro());
    c->menuAction_switchIntro();
    EXPECT_EQ(shown.takeFirst().at(0).toBool(), true);

    // The native menu's entry stores its state first, then the controller forwards it.
    auto* app = qobject_cast<ox_Application*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QObject::connect(app, SIGNAL(setShowIntroMessage(bool)), c.get(), SLOT(showIntroMenuActivated(bool)));
    QAction* entry = nullptr;
    // The menu bar is reached as a top-level widget and the entry by its visible text, so renaming
    // the entry breaks this search.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->findChildren<QAction*>()) {
                if (a->text() == QStringLiteral("Show Intro"))
                    entry = a;
            }
        }
    }
    ASSERT_NE(entry, nullptr);
    // Called by anything but an action, the entry's slot does nothing.
    app->catchActionSwitchIntro();
    EXPECT_EQ(shown.count(), 0);
    // Starts as true, so the check below passes only if the handler really ran and read false.
    bool storedWhenSignalled = true;
    QObject::connect(c.get(), &OstrelQt::setShowIntroMessage, c.get(),
                     [&](bool) { storedWhenSignalled = ox_Settings::instance()->showIntro(); });
    // A checkable action flips its state when triggered, so it has to be checked first for the
    // trigger to deliver false. setChecked alone does not emit triggered, and so the count below
    // is 1.
    entry->setChecked(true);
    entry->trigger(); // unchecks
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.takeFirst().at(0).toBool(), false);
    EXPECT_FALSE(storedWhenSignalled);
    EXPECT_FALSE(ox_Settings::instance()->showIntro());
    // The application object outlives this test, so its connection to the controller is taken down
    // here.
    QObject::disconnect(app, nullptr, c.get(), nullptr);
}

TEST_F(Controller, EditionConstantsAndVersions)
{
    // init is not called: these values must be available on a freshly constructed controller.
    OstrelQt c;
    EXPECT_TRUE(c.isVersionOstrelRaw());
    EXPECT_TRUE(c.isQMLMenuEnabled());
    // The argument is the number of version parts. 0 still gives one part, and anything above 3
    // gives the full "5.2.2".
    const std::vector<std::pair<int, QString>> versions = { { 0, "5" }, { 1, "5" }, { 2, "5.2" }, { 3, "5.2.2" },
                                                            { 7, "5.2.2" } };
    for (const auto& v : versions) {
        EXPECT_EQ(c.versionStr(v.first), v.second);
        EXPECT_EQ(ox_Application::versionStr(v.first), v.second);
    }
    c.storePreviousMainTitle(QStringLiteral("Jobs"));
    EXPECT_EQ(c.getPreviousMainTitle(), QStringLiteral("Jobs"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("OstrelRAW"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Korvelmark"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("5.2.2"));
}

TEST_F(Controller, ManualInTheLanguageElseEnglish)
{
    OstrelQt c;
    ctltest::UrlCatcher catcher;
    // Sends file URLs to the catcher, so that no PDF viewer opens and the requested URLs can be
    // compared.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QDir manuals(ox_Application::pdfManualsDirPath());
    const auto manual = [&](const char* code) {
        return manuals.filePath(QStringLiteral("%1 - Korvelmark OstrelRAW.pdf").arg(QLatin1String(code)));
    };
    struct Case {
        const char* name;
        bool folder;
        std::vector<const char*> files;
        const char* opened; // null: nothing
    };
    // With both files present the language wins, with EN alone English is the fallback. A manual
    // in some other language, here DE, is not opened in place of either.
    const std::vector<Case> cases = {
        { "no folder", false, {}, nullptr },
        { "language present", true, { "FR", "EN" }, "FR" },
        { "English only", true, { "EN" }, "EN" },
        { "neither", true, { "DE" }, nullptr },
    };
    // The setting is lower case while the file names begin with "FR", so the code has to be turned
    // to upper case on the way.
    ox_Settings::instance()->setLanguage(QStringLiteral("fr"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The EN file of the third case would otherwise still be found in the "neither" case,
        // which expects nothing to open.
        QDir(manuals.path()).removeRecursively();
        if (k.folder) {
            ASSERT_TRUE(QDir().mkpath(manuals.path()));
        }
        for (const char* code : k.files) {
            ASSERT_TRUE(ctltest::writeFile(manual(code), "%PDF-1.4\n"));
        }
        catcher.urls.clear();
        c.openPDFManual();
        const QList<QUrl> expected =
            k.opened ? QList<QUrl>({ QUrl::fromLocalFile(manual(k.opened)) }) : QList<QUrl>();
        // Comparing the whole list also catches a second URL, for example English opened after the
        // French manual.
        EXPECT_EQ(catcher.urls, expected);
    }
    QDir(manuals.path()).removeRecursively();
    // URL handlers are registered for the whole process, so this one is removed before the catcher
    // goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST_F(Controller, FilmCurveHelpInTheManualElseOverHttps)
{
    OstrelQt c;
    ctltest::UrlCatcher catcher;
    // Both schemes are caught because the help may go either way: to the local manual while it
    // exists, and to the web page otherwise.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QDir manuals(ox_Application::pdfManualsDirPath());
    const QString english = manuals.filePath(QStringLiteral("EN - Korvelmark OstrelRAW.pdf"));
    const QString pages = manuals.filePath(QStringLiteral("EN - Korvelmark OstrelRAW.pages"));
    ASSERT_TRUE(ctltest::writeFile(english, "%PDF-1.4\n"));
    // The pages beside the manual: the film-curve chapter's page goes in the fragment.
    const struct {
        const char* name;
        const char* pages; // null: no file
        const char* fragment; // null: none
    } records[] = {
        { "no record", nullptr, nullptr },
        { "chapter page", "intro 2\nfilm-curves 9\n", "page=9" },
        { "other headings only", "intro 2\n", nullptr },
        { "no page", "film-curves 0\n", nullptr },
        { "not a number", "film-curves nine\n", nullptr },
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.name);
        // A record left by the case before would supply a page where the case expects none.
        QFile::remove(pages);
        if (r.pages) {
            ASSERT_TRUE(ctltest::writeFile(pages, r.pages));
        }
        catcher.urls.clear();
        c.helpFilmCurveExtraction();
        // The manual opens in each case; only the fragment depends on the record. "film-curves 9"
        // gives "page=9", while a page of 0, a word instead of a number or a missing heading gives
        // a URL without fragment.
        QUrl expected = QUrl::fromLocalFile(english);
        if (r.fragment)
            expected.setFragment(QLatin1String(r.fragment));
        EXPECT_EQ(catcher.urls, QList<QUrl>({ expected }));
    }
    QDir(manuals.path()).removeRecursively();
    // With the folder gone there is no manual left, so the next call has to use the web page. The
    // list is emptied so that the size check counts just that call.
    catcher.urls.clear();

    c.helpFilmCurveExtraction();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first().scheme(), QStringLiteral("https"));
    // Only the scheme and the end of the path are fixed here, so the rest of the address may
    // change without breaking the test.
    EXPECT_TRUE(catcher.urls.first().path().endsWith(QStringLiteral("/ostrel5-film-curve-help")));
}

TEST_F(Controller, ShutdownStopsRunningLoads)
{
    ctltest::writeJob(QStringLiteral("Alpha"));
    // A large picture keeps the load busy for a while.
    const QString shot = ctltest::root() + QStringLiteral("/big.png");
    // 6000 x 4000 pixels at 4 bytes each make 96,000,000 bytes to decode, however small the evenly
    // filled picture is as a file.
    QImage picture(6000, 4000, QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    ASSERT_TRUE(picture.save(shot, "PNG", 0));
    auto c = initController();
    ox_Job* job = c->jobList()->getJob(0);
    QSignalSpy loading(job, &ox_JobIF::chartImageLoading);
    job->setChartImageFilePath(shot);
    // The signal is expected before any events are processed, so the load has been started by the
    // time shutdown is called.
    ASSERT_EQ(loading.count(), 1);
    // Deletes the jobs while the load may still be running, so the pointer in job must not be used
    // from here on. The controller itself is destroyed at the end of the test, so its destructor
    // has to cope with an earlier shutdown.
    c->shutdown();
    EXPECT_EQ(c->jobList(), nullptr);
    EXPECT_EQ(c->defaultJob(), nullptr);
    // After shutdown job() returns null, as there is no default job left to fall back to.
    EXPECT_EQ(c->job(), nullptr);
    // Nothing is left to deliver to the deleted job.
    QCoreApplication::processEvents();
}

} // namespace

