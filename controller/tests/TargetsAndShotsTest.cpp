// Targets and shots of the current job in the controller: selection with
// multiplicity, reference files, tints, custom illuminants, the drop filter,
// the target animation keys, Capture One TIFFs and the shot shown for
// profiling.
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include "CppImageWidget.h"
#include "OstrelQt.h"
#include "WorkbenchTestSupport.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_targetInfo.h"

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records the shots the controller shows instead of showing them.
class RecordingWorkbench : public CppImageWidget
{
public:
    QStringList paths;
    QList<int> illuminants;

    void selectShot(const QString& path, kvlr_ColorimetryIF::eIlluminant illuminant) override
    {
        paths << path;
        illuminants << int(illuminant);
        CppImageWidget::selectShot(path, illuminant);
    }
};

class TargetsAndShots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wbtest::resetDataFolder();
        wbtest::writeColorCheckerTemplate(QStringLiteral("ColorChecker"));
        wbtest::writeColorCheckerTemplate(QStringLiteral("Passport"));
        wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
        wbtest::writeJob(QStringLiteral("Dual"), { QStringLiteral("ColorChecker") }, true);
        wbtest::writeJob(QStringLiteral("Three"),
                         { QStringLiteral("ColorChecker"), QStringLiteral("ColorChecker"), QStringLiteral("ColorChecker") });
        wbtest::initController();
    }
    void TearDown() override
    {
        item.reset();
        wbtest::shutdownController();
    }

    void makeCurrent(const QString& name)
    {
        if (OstrelSingleton.setCurrentJob(name, QStringLiteral("tileView"), false))
            OstrelSingleton.refreshCurrentJob4UI();
    }
    QString key(const char* name) const { return OstrelSingleton.currentJob.value(QLatin1String(name)).toString(); }
    ox_Job* current() const { return OstrelSingleton.currentJobPtr(); }

    std::unique_ptr<RecordingWorkbench> item;
};

TEST_F(TargetsAndShots, SelectionFollowsTheMultiplicity)
{
    struct Step {
        bool select;
        const char* name;
        int passports;
        int targetCount;
    };
    struct Case {
        const char* job;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "Studio",
          { { true, "Passport", 1, 2 }, { true, "Passport", 2, 3 }, { false, "Passport", 1, 2 },
            { false, "Passport", 0, 1 }, { false, "Passport", 0, 1 }, { true, "Unknown", 0, 1 } } },
        // Two camera illuminants: a new target stands once until the next clone check; a second
        // instance doubles with its copies.
        { "Dual", { { true, "Passport", 1, 3 }, { true, "Passport", 4, 6 }, { false, "Passport", 2, 4 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        makeCurrent(QLatin1String(c.job));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::string(s.select ? "select " : "unselect ") + s.name);
            current()->selectTarget(current()->m_targets.size() - 1);
            if (s.select)
                OstrelSingleton.targetSelected(QLatin1String(s.name));
            else
                OstrelSingleton.targetUnselected(QLatin1String(s.name));
            EXPECT_EQ(OstrelSingleton.targetMultiplicity(QStringLiteral("Passport")), s.passports);
            EXPECT_EQ(current()->m_targets.size(), s.targetCount);
            EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("targetCount")).toInt(), s.targetCount);
            // Entry 0 is marked current whatever the job's current target is.
            EXPECT_TRUE(key("targets").startsWith(QStringLiteral("<targets>\n<target current='true'>\n    <name>ColorChecker")));
        }
    }
    // Unselecting a chart the job does not hold signals nothing; an unknown chart adds nothing but signals.
    makeCurrent(QStringLiteral("Studio"));
    QSignalSpy completed(&OstrelSingleton, &OstrelQt::targetSelectionCompleted);
    OstrelSingleton.targetUnselected(QStringLiteral("Passport"));
    EXPECT_EQ(completed.size(), 0);
    OstrelSingleton.targetSelected(QStringLiteral("Unknown"));
    EXPECT_EQ(completed.size(), 1);
}

TEST_F(TargetsAndShots, FirstSelectedIndexAndTheAvailableTargets)
{
    // Available targets in file order: ColorChecker, Passport.
    makeCurrent(QStringLiteral("Studio"));
    EXPECT_EQ(OstrelSingleton.allTargets.value(QStringLiteral("firstSelectedIndex")).toInt(), 0);
    OstrelSingleton.targetSelected(QStringLiteral("Passport"));
    OstrelSingleton.targetUnselected(QStringLiteral("ColorChecker"));
    EXPECT_EQ(OstrelSingleton.firstSelectedTargetIndex(), 1);
    OstrelSingleton.targetUnselected(QStringLiteral("Passport"));
    EXPECT_EQ(OstrelSingleton.firstSelectedTargetIndex(), 0);
    EXPECT_EQ(OstrelSingleton.findTargetObject(QStringLiteral("Passport")), OstrelSingleton.availableTargets()[1]);
    EXPECT_EQ(OstrelSingleton.findTargetObject(QStringLiteral("passport")), nullptr);
}

// Templates cut short, nested too deep or far too large are left out of the
// available targets, named for the start alert and kept as they are.
TEST_F(TargetsAndShots, DamagedTemplatesAreLeftOutAndNamed)
{
    wbtest::shutdownController();
    const QString targets = ox_Application::templatesDirPath() + QStringLiteral("/Targets/");
    QFile whole(targets + QStringLiteral("ColorChecker.xml"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray cut = whole.read(500);
    const QByteArray deep = "<target><name>Deep</name>" + QByteArray("<x>").repeated(30000) +
                            QByteArray("</x>").repeated(30000) + "</target>";
    ASSERT_TRUE(wbtest::writeFile(targets + QStringLiteral("Cut.xml"), cut));
    ASSERT_TRUE(wbtest::writeFile(targets + QStringLiteral("Deep.xml"), deep));
    {
        QFile huge(targets + QStringLiteral("Huge.xml"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.write("<target><name>Huge</name>") > 0);
        ASSERT_TRUE(huge.resize(qint64(32) << 20));
    }
    wbtest::initController();

    QStringList names;
    for (const ox_targetInfo* info : OstrelSingleton.availableTargets())
        names << info->name;
    EXPECT_EQ(names, (QStringList{ "ColorChecker", "Passport" }));
    EXPECT_EQ(OstrelSingleton.unreadableTemplateAndSetFiles(),
              QStringLiteral("Targets/Cut.xml, Targets/Deep.xml, Targets/Huge.xml"));
    EXPECT_EQ(fileBytes(targets + QStringLiteral("Cut.xml")), cut);
    EXPECT_EQ(fileBytes(targets + QStringLiteral("Deep.xml")), deep);
    EXPECT_EQ(QFileInfo(targets + QStringLiteral("Huge.xml")).size(), qint64(32) << 20);
}

TEST_F(TargetsAndShots, TintsOfTargetIcons)
{
    struct Case {
        const char* job;
        int index;
        const char* tint;
    };
    const Case cases[] = {
        { "Dual", 0, "blue" },       { "Dual", 1, "yellow" },      { "Dual", 2, "transparent" },
        { "Dual", -1, "transparent" }, { "Studio", 0, "transparent" }, { "Three", 1, "transparent" },
        { "Nobody", 0, "transparent" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.job) + " " + std::to_string(c.index));
        EXPECT_EQ(OstrelSingleton.getTargetTint(QLatin1String(c.job), c.index), QLatin1String(c.tint));
    }
}

TEST_F(TargetsAndShots, ReferenceFileChangesReachTargetsAndJob)
{
    makeCurrent(QStringLiteral("Three"));
    // The template's own reference is the chart's default one.
    EXPECT_TRUE(OstrelSingleton.allTargets.value(QStringLiteral("xml")).toString().contains(
        QStringLiteral("<referenceName>ColorChecker.cie</referenceName>")));
    EXPECT_TRUE(OstrelSingleton.allTargets.value(QStringLiteral("xml")).toString().contains(
        QStringLiteral("<defaultReference>true</defaultReference>")));
    const QString other = ox_Application::templatesDirPath() + QStringLiteral("/References/Other CC.cie");
    ASSERT_TRUE(QFile::copy(ox_Application::templatesDirPath() + QStringLiteral("/References/ColorChecker.cie"), other));
    OstrelSingleton.changeTargetReferenceFile(QStringLiteral("ColorChecker"), QUrl::fromLocalFile(other).toString());
    EXPECT_EQ(OstrelSingleton.findTargetObject(QStringLiteral("ColorChecker"))->referenceFilePath, other);
    for (const ox_targetInfo* entry : current()->m_targets)
        EXPECT_EQ(entry->referenceFilePath, other);
    EXPECT_TRUE(OstrelSingleton.allTargets.value(QStringLiteral("xml")).toString().contains(
        QStringLiteral("<referenceName>Other CC.cie</referenceName>")));
    // Another file chosen is no longer called the default one.
    EXPECT_TRUE(OstrelSingleton.allTargets.value(QStringLiteral("xml")).toString().contains(
        QStringLiteral("<defaultReference>false</defaultReference>")));
    EXPECT_FALSE(wbtest::findDebugMessage(QStringLiteral("Changed target is spectral=no")).isEmpty());
    // An unknown chart changes nothing.
    OstrelSingleton.changeTargetReferenceFile(QStringLiteral("Nothing"), QUrl::fromLocalFile(other).toString());

    // Another job's refresh points the available chart back at that job's reference.
    makeCurrent(QStringLiteral("Studio"));
    EXPECT_EQ(OstrelSingleton.findTargetObject(QStringLiteral("ColorChecker"))->referenceFilePath,
              ox_Application::templatesDirPath() + QStringLiteral("/References/ColorChecker.cie"));
    EXPECT_TRUE(QFile::exists(other));
}

// A chosen file that does not load as the chart's reference (its patch count
// included) changes nothing, for the chart and the job, and the window says why.
TEST_F(TargetsAndShots, FilesThatAreNoReferenceForTheChartAreRefused)
{
    makeCurrent(QStringLiteral("Studio"));
    const QString chosen = wbtest::root() + QStringLiteral("/chosen");
    const QString own = ox_Application::templatesDirPath() + QStringLiteral("/References/ColorChecker.cie");
    QString shorter = QString::fromLatin1(fileBytes(own));
    shorter.replace(QStringLiteral("NUMBER_OF_SETS 24"), QStringLiteral("NUMBER_OF_SETS 23"));
    shorter.replace(QRegularExpression(QStringLiteral("D06[^\n]*\n")), QString());
    ASSERT_TRUE(wbtest::writeFile(chosen + QStringLiteral("/notes.txt"), "shots of Tuesday\n"));
    ASSERT_TRUE(wbtest::writeFile(chosen + QStringLiteral("/23 patches.cie"), shorter.toLatin1()));
    ASSERT_TRUE(wbtest::writeFile(chosen + QStringLiteral("/Studio CC.cie"), fileBytes(own)));
    // Values that are no finite number: the quality page would show "nan".
    for (const char* value : { "nan", "-inf", "1e999" }) {
        QByteArray bad = fileBytes(own);
        bad.replace("A02 65.71", QByteArray("A02 ") + value);
        ASSERT_TRUE(bad.contains(value));
        ASSERT_TRUE(wbtest::writeFile(chosen + QStringLiteral("/Lab %1.cie").arg(QLatin1String(value)), bad));
    }
    struct Case {
        const char* name;
        QString url;
        QString shown;
    };
    const Case cases[] = {
        { "a folder", QUrl::fromLocalFile(chosen).toString(), QStringLiteral("chosen") },
        { "a text file", QUrl::fromLocalFile(chosen + QStringLiteral("/notes.txt")).toString(),
          QStringLiteral("notes.txt") },
        { "a missing file", QUrl::fromLocalFile(chosen + QStringLiteral("/gone.cie")).toString(),
          QStringLiteral("gone.cie") },
        { "a device", QUrl::fromLocalFile(QStringLiteral("/dev/zero")).toString(), QStringLiteral("zero") },
        { "the root folder", QStringLiteral("file:///"), QStringLiteral("/") },
        { "chart data of another patch count", QUrl::fromLocalFile(chosen + QStringLiteral("/23 patches.cie")).toString(),
          QStringLiteral("23 patches.cie") },
        { "a Lab value NaN", QUrl::fromLocalFile(chosen + QStringLiteral("/Lab nan.cie")).toString(),
          QStringLiteral("Lab nan.cie") },
        { "a Lab value -inf", QUrl::fromLocalFile(chosen + QStringLiteral("/Lab -inf.cie")).toString(),
          QStringLiteral("Lab -inf.cie") },
        { "a Lab value beyond double's range", QUrl::fromLocalFile(chosen + QStringLiteral("/Lab 1e999.cie")).toString(),
          QStringLiteral("Lab 1e999.cie") },
    };
    const ox_targetInfo* available = OstrelSingleton.findTargetObject(QStringLiteral("ColorChecker"));
    const ox_targetInfo* entry = current()->m_targets.getTargetInfo(QStringLiteral("ColorChecker"));
    ASSERT_NE(available, nullptr);
    ASSERT_NE(entry, nullptr);
    ASSERT_FALSE(entry->referenceData.isEmpty() && entry->readRefData().isEmpty());
    const QString availableBefore = available->makeExportXMLString(false) + available->referenceData;
    const QString entryBefore = entry->makeExportXMLString(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OstrelSingleton.currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
        OstrelSingleton.currentJob.insert(QStringLiteral("alertWarningMessage"), QString());
        OstrelSingleton.changeTargetReferenceFile(QStringLiteral("ColorChecker"), c.url);
        EXPECT_EQ(available->makeExportXMLString(false) + available->referenceData, availableBefore);
        EXPECT_EQ(entry->makeExportXMLString(true), entryBefore);
        EXPECT_EQ(key("alertWarningTitle"), QStringLiteral("Reference File"));
        EXPECT_TRUE(key("alertWarningMessage").startsWith(QLatin1Char('"') + c.shown +
                                                          QStringLiteral("\" is not a reference file for ColorChecker")))
            << key("alertWarningMessage").toStdString();
    }
    // Real chart data of the chart's patch count is taken, without a word.
    OstrelSingleton.currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
    const QString mine = chosen + QStringLiteral("/Studio CC.cie");
    OstrelSingleton.changeTargetReferenceFile(QStringLiteral("ColorChecker"), QUrl::fromLocalFile(mine).toString());
    EXPECT_EQ(key("alertWarningTitle"), QString());
    EXPECT_EQ(available->referenceFilePath, mine);
    EXPECT_EQ(entry->referenceFilePath, mine);
}

// A reference the user chose outside the templates folder: kept by the saved
// job, after a restart and when the job is made current, and handed to the chart.
TEST_F(TargetsAndShots, ReferenceOutsideTheTemplatesSurvivesSaveAndRestart)
{
    const QString folder = wbtest::root() + QStringLiteral("/my refs.d");
    const QString mine = folder + QStringLiteral("/Studio CC.cie");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(ox_Application::templatesDirPath() + QStringLiteral("/References/ColorChecker.cie"), mine));
    makeCurrent(QStringLiteral("Studio"));
    OstrelSingleton.changeTargetReferenceFile(QStringLiteral("ColorChecker"), QUrl::fromLocalFile(mine).toString());
    OstrelSingleton.saveCurrentJob(false);
    const QByteArray saved = fileBytes(ox_Application::jobsDirPath() + QStringLiteral("/Studio.xml"));
    EXPECT_TRUE(saved.contains("<ReferencePath>" + folder.toUtf8() + "</ReferencePath>")) << saved.constData();

    wbtest::shutdownController();
    wbtest::initController();
    makeCurrent(QStringLiteral("Studio"));
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->m_targets.getTargetInfo(QStringLiteral("ColorChecker"))->referenceFilePath, mine);
    EXPECT_EQ(OstrelSingleton.findTargetObject(QStringLiteral("ColorChecker"))->referenceFilePath, mine);
    EXPECT_TRUE(OstrelSingleton.allTargets.value(QStringLiteral("xml")).toString().contains(
        QStringLiteral("<referenceFolder>file:///") + folder + QStringLiteral("</referenceFolder>")));
    EXPECT_TRUE(current()->updateTarget());
}

// A job whose reference link is broken or names a file that is no reference:
// made current, it leaves the chart's own reference alone, loads its target
// from the reference data it holds (if any), and its saved file keeps the link
// and embeds nothing from the named file.
TEST_F(TargetsAndShots, UnusableReferenceLinksLeaveTheChartsReference)
{
    const QString keys = wbtest::root() + QStringLiteral("/keys");
    ASSERT_TRUE(wbtest::writeFile(keys + QStringLiteral("/id_ed25519"),
                                  "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmU=\n"
                                  "-----END OPENSSH PRIVATE KEY-----\n"));
    struct Case {
        const char* name;
        QString folder, file;
        bool keepsData;
    };
    const Case cases[] = {
        { "broken link", wbtest::root() + QStringLiteral("/gone"), QStringLiteral("ColorChecker.cie"), true },
        { "private key", keys, QStringLiteral("id_ed25519"), false },
    };
    const QString templateReference = ox_Application::templatesDirPath() + QStringLiteral("/References/ColorChecker.cie");
    const QByteArray templateData = fileBytes(templateReference);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wbtest::shutdownController();
        const QString path = ox_Application::jobsDirPath() + QStringLiteral("/Linked.xml");
        wbtest::writeJob(QStringLiteral("Linked"), { QStringLiteral("ColorChecker") });
        wbtest::writeJob(QStringLiteral("Pass"), { QStringLiteral("Passport") });
        QString text = QString::fromUtf8(fileBytes(path));
        text.replace(QStringLiteral("<ReferencePath>References</ReferencePath>"),
                     QStringLiteral("<ReferencePath>") + c.folder + QStringLiteral("</ReferencePath>"));
        text.replace(QStringLiteral("<ReferenceName>ColorChecker.cie</ReferenceName>"),
                     QStringLiteral("<ReferenceName>") + c.file + QStringLiteral("</ReferenceName>"));
        if (!c.keepsData)
            text.remove(QRegularExpression(QStringLiteral("<ReferenceData>.*</ReferenceData>"),
                                           QRegularExpression::DotMatchesEverythingOption));
        ASSERT_TRUE(wbtest::writeFile(path, text.toUtf8()));
        wbtest::initController();

        makeCurrent(QStringLiteral("Linked"));
        ASSERT_NE(current(), nullptr);
        const ox_targetInfo* chart = OstrelSingleton.findTargetObject(QStringLiteral("ColorChecker"));
        EXPECT_EQ(chart->referenceFilePath, templateReference);
        EXPECT_EQ(chart->readRefData().toUtf8(), templateData);
        EXPECT_EQ(current()->updateTarget(), c.keepsData);

        OstrelSingleton.saveCurrentJob(false);
        const QByteArray saved = fileBytes(path);
        EXPECT_TRUE(saved.contains("<ReferencePath>" + c.folder.toUtf8() + "</ReferencePath>"));
        EXPECT_EQ(saved.contains("<ReferenceData>"), c.keepsData);
        EXPECT_FALSE(saved.contains("PRIVATE KEY"));
        EXPECT_FALSE(saved.contains("b3BlbnNzaC1rZXkt"));

        // Another job that takes the chart afterwards gets its reference.
        makeCurrent(QStringLiteral("Pass"));
        OstrelSingleton.targetSelected(QStringLiteral("ColorChecker"));
        const ox_targetInfo* added = current()->m_targets.getTargetInfo(QStringLiteral("ColorChecker"));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->referenceFilePath, templateReference);
        EXPECT_EQ(added->readRefData().toUtf8(), templateData);
    }
}

TEST_F(TargetsAndShots, CustomIlluminantsByBaseName)
{
    const QString folder = ox_Application::illuminantsDirPath();
    for (const char* name : { "studio.flash.sp", "Beta.sp", "alpha", ".hidden.sp" })
        ASSERT_TRUE(wbtest::writeFile(folder + QLatin1Char('/') + QLatin1String(name), "CGATS.17\n"));
    QDir().mkpath(folder + QStringLiteral("/folder.sp"));
    EXPECT_EQ(OstrelSingleton.getCustomIlluminants(), QStringLiteral("alpha|Beta|studio"));
    QDir(folder).removeRecursively();
    EXPECT_EQ(OstrelSingleton.getCustomIlluminants(), QString());
}

TEST_F(TargetsAndShots, DropFilterTakesRawShotsOnly)
{
    struct Case {
        const char* path;
        bool taken;
    };
    const Case cases[] = {
        { "/shots/a.CR2", true },         { "/shots/a.nef", true },          { "/shots/a.dng", true },
        { "file:///shots/a%20b.DNG", true }, { "/shots/a.ARW", true },        { "/shots/a.tif.raf", true },
        { "/shots/noending", true },      { "/shots/a.TIF", false },         { "/shots/a.tiff", false },
        { "/shots/a.Jpeg", false },       { "/shots/a.jpg", false },         { "/shots/a.ICC", false },
        { "/shots/a.txt", false },        { "/shots/a.bmp", false },         { "/shots/a.PNG", false },
        { "/shots/a.dcp", false },        { "file:///shots/a.TiFf", false }, { "/shots/a.raw.jpeg", false },
    };
    // Without a workbench item the shots are only recorded.
    makeCurrent(QStringLiteral("Studio"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ox_targetInfo* entry = current()->m_targets.at(0);
        entry->clearShots();
        OstrelSingleton.dropShot(QLatin1String(c.path));
        EXPECT_EQ(entry->shots, c.taken ? QStringList{ QLatin1String(c.path) } : QStringList());
    }
}

TEST_F(TargetsAndShots, DropAppendsAndLoadsTheChosenShot)
{
    item.reset(new RecordingWorkbench);
    makeCurrent(QStringLiteral("Studio"));
    OstrelSingleton.dropShot(QStringLiteral("/shots/first.dng"));
    OstrelSingleton.dropShot(QStringLiteral("/shots/second.dng"));
    EXPECT_EQ(current()->m_targets.at(0)->shots,
              (QStringList{ QStringLiteral("/shots/first.dng"), QStringLiteral("/shots/second.dng") }));
    EXPECT_EQ(item->getShot(), QStringLiteral("/shots/second.dng"));
    EXPECT_EQ(current()->chartImageFilePath(-1), QStringLiteral("/shots/second.dng"));
    EXPECT_EQ(key("currentTargetShots").count(QStringLiteral("<index>")), 2);
    EXPECT_TRUE(key("currentTargetShots").contains(QStringLiteral("<shot current='true'>\n<index>2</index>")))
        << qPrintable(key("currentTargetShots"));
}

TEST_F(TargetsAndShots, AShotThatFailsToLoadLeavesItsTarget)
{
    const QString good = wbtest::root() + QStringLiteral("/shots/good shot.dng");
    wbtest::writeColorCheckerShot(good, 0.5);
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    struct Case {
        const char* name;
        QByteArray bytes;
        bool asUrl; // dropped as a file URL, as the pages give it
    };
    const Case cases[] = {
        { "not a raw file", QByteArray("just some text\n"), false },
        { "truncated raw", goodBytes.left(256), true },
        { "empty", QByteArray(), false },
    };
    item.reset(new RecordingWorkbench);
    makeCurrent(QStringLiteral("Studio"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OstrelSingleton.resetRuntime(false, true);
        const QString broken = wbtest::root() + QStringLiteral("/shots/broken %1.dng").arg(QLatin1String(c.name));
        ASSERT_TRUE(wbtest::writeFile(broken, c.bytes));
        QSignalSpy loading(current(), &ox_JobIF::chartImageLoading);
        OstrelSingleton.dropShot(c.asUrl ? QUrl::fromLocalFile(broken).toString() : broken);
        // The end of the load that started after the drop (an earlier one may still end first).
        const auto started = [&loading] {
            for (const QList<QVariant>& signal : loading)
                if (signal.at(0).toBool())
                    return true;
            return false;
        };
        while (!started() || loading.last().at(0).toBool())
            ASSERT_TRUE(loading.wait(60000));
        ASSERT_TRUE(current()->m_targets.at(0)->shots.isEmpty()) << qPrintable(current()->m_targets.at(0)->shots.join('|'));
        EXPECT_FALSE(key("currentTargetShots").contains(QStringLiteral("broken")));

        // The next shot chosen is the one loaded.
        OstrelSingleton.dropShot(good);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
        EXPECT_EQ(current()->m_targets.at(0)->shots, QStringList(good));
        EXPECT_EQ(current()->chartImageFilePath(-1), good);
        EXPECT_FALSE(current()->chartPixmap().isNull());
    }
}

TEST_F(TargetsAndShots, NextTargetDrivesTheAnimation)
{
    struct Case {
        const char* job;
        const char* previousTint;
        const char* currentTint;
    };
    const Case cases[] = { { "Three", "", "" }, { "Dual", "blue", "yellow" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        makeCurrent(QLatin1String(c.job));
        const int count = current()->m_targets.size();
        for (int t = 0; t + 1 < count; ++t) {
            QSignalSpy preLoaded(&OstrelSingleton, &OstrelQt::imagePreLoaded);
            QSignalSpy loaded(&OstrelSingleton, &OstrelQt::imageLoaded);
            EXPECT_TRUE(OstrelSingleton.selectNextTarget4Drop());
            EXPECT_EQ(current()->currentTarget(), t + 1);
            EXPECT_EQ(preLoaded.size(), 1);
            EXPECT_EQ(loaded.size(), 0);
            EXPECT_EQ(key("previousTargetIcon"), QStringLiteral("image://targets/%1.%2").arg(QLatin1String(c.job)).arg(t));
            EXPECT_EQ(key("currentTargetIcon"), QStringLiteral("image://targets/%1.%2").arg(QLatin1String(c.job)).arg(t + 1));
            EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("currentTarget")).toInt(), t + 1);
            if (t == 0) {
                EXPECT_EQ(key("previousTint"), QLatin1String(c.previousTint));
                EXPECT_EQ(key("currentTint"), QLatin1String(c.currentTint));
            }
            EXPECT_TRUE(loaded.wait(2000));
        }
        const QString icon = key("currentTargetIcon");
        QSignalSpy preLoaded(&OstrelSingleton, &OstrelQt::imagePreLoaded);
        EXPECT_FALSE(OstrelSingleton.selectNextTarget4Drop());
        EXPECT_EQ(preLoaded.size(), 0);
        EXPECT_EQ(key("currentTargetIcon"), icon);
    }
    // The reset of the animation on a two-illuminant job.
    OstrelSingleton.setTargets4UIAnimation(-1, 0);
    EXPECT_EQ(key("previousTint"), QStringLiteral("blue"));
    EXPECT_EQ(key("previousTargetIcon"), QString());
    EXPECT_EQ(key("currentTint"), QStringLiteral("blue"));
    EXPECT_EQ(key("currentTargetIcon"), QStringLiteral("image://targets/Dual.0"));
}

TEST_F(TargetsAndShots, ShotsForProfilingCountFromZeroAgainstTheXmlFromOne)
{
    item.reset(new RecordingWorkbench);
    struct Case {
        const char* job;
        int target;
        int illuminant;
    };
    // D50 (1) normally; with two camera illuminants D65 (3) for target 0 and Standard A (2) after it.
    const Case cases[] = { { "Studio", 0, 1 }, { "Dual", 0, 3 }, { "Dual", 1, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.job) + " " + std::to_string(c.target));
        makeCurrent(QLatin1String(c.job));
        ox_targetInfo* entry = current()->m_targets.at(c.target);
        entry->clearShots();
        entry->addShot(QStringLiteral("/shots/one.dng"));
        entry->addShot(QStringLiteral("/shots/two.dng"));
        item->paths.clear();
        item->illuminants.clear();

        OstrelSingleton.selectTarget4Profiling(c.target);
        EXPECT_EQ(current()->currentTarget(), c.target);
        // The shot whose XML index is 2 is shot 1 of the loader.
        OstrelSingleton.loadShot4Profiling(1);
        EXPECT_EQ(item->paths, (QStringList{ QStringLiteral("/shots/one.dng"), QStringLiteral("/shots/two.dng") }));
        EXPECT_EQ(item->illuminants, (QList<int>{ c.illuminant, c.illuminant }));
        EXPECT_TRUE(key("currentTargetShots").contains(QStringLiteral("<shot current='true'>\n<index>2</index>")));
        EXPECT_TRUE(key("targets").contains(QStringLiteral("<target current='true'>\n    <name>ColorChecker</name>\n    <index>%1</index>").arg(c.target)));
        // Outside the list: nothing shown.
        OstrelSingleton.loadShot4Profiling(2);
        OstrelSingleton.loadShot4Profiling(-1);
        EXPECT_EQ(item->paths.size(), 2);
    }
    // A target index outside the job leaves target 0 current and shows nothing.
    item->paths.clear();
    OstrelSingleton.selectTarget4Profiling(5);
    EXPECT_EQ(current()->currentTarget(), 0);
    EXPECT_TRUE(item->paths.isEmpty());
}

TEST_F(TargetsAndShots, CaptureOneTiffsComeAsFileUrls)
{
    item.reset(new RecordingWorkbench);
    makeCurrent(QStringLiteral("Studio"));
    const QString path = wbtest::root() + QStringLiteral("/c1/a shot.tif");
    OstrelSingleton.dropC1Tif(path);
    EXPECT_EQ(current()->chartC1TifFilePath(), QString());
    OstrelSingleton.dropC1Tif(QUrl::fromLocalFile(path).toString());
    EXPECT_EQ(current()->chartC1TifFilePath(), path);
}

} // namespace
