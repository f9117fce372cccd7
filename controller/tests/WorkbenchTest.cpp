// The workbench item on a data folder made by the tests: shots loaded through
// the controller's drop and the command line, the orientation search on
// turned charts, the cached corners, the action strings, the quality texts,
// the Capture One TIFF codes and binding and unbinding jobs.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "Config.h"
#include "CppImageWidget.h"
#include "OstrelQt.h"
#include "PatchGridIF.h"
#include "WorkbenchTestSupport.h"
#include "ox_Application.h"
#include "ox_ImagePatchGridWidget.h"
#include "ox_ShownNumber.h"
#include "ox_Job.h"
#include "ox_JobListIF.h"
#include "ox_Statistics.h"
#include "ox_targetInfo.h"
#include "patchif.h"
#include "targetif.h"

namespace {

using wbtest::kBottomRight;
using wbtest::kTopLeft;

// Fixture for tests that drive the real controller singleton. A test writes its job files first,
// then calls start(), which brings the controller up and makes the item, then makeCurrent() to
// select a job, and only then drops shots and waits for them with wbtest::waitForShot. The
// singleton and the default locale outlive a single test, so SetUp and TearDown put both back
// around each one.
class Workbench : public ::testing::Test
{
protected:
    // The folder is reset before the chart template is written, so the template lands in the
    // folder this test goes on to use. The job files follow in the test body.
    void SetUp() override
    {
        // The texts are read as in a window whose chosen language is English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        wbtest::resetDataFolder();
        wbtest::writeColorCheckerTemplate();
    }
    void TearDown() override
    {
        // The item goes before the controller does, so in the ordinary teardown it never outlives
        // the jobs it is bound to. ResultOfAJobThatIsGoneIsDropped tries the opposite order on
        // purpose.
        item.reset();
        wbtest::shutdownController();
        QLocale::setDefault(localeBefore);
    }

    // Start-up with the jobs written so far and the workbench item of the QML.
    void start()
    {
        // The controller comes first because the item is made against a running one. The null
        // check below keeps an existing item if a test calls start() a second time.
        wbtest::initController();
        if (!item)
            item.reset(new CppImageWidget);
    }

    // The job made current as the pages do it.
    void makeCurrent(const QString& name, const QString& origin = QStringLiteral("tileView"))
    {
        // The refresh runs only when the controller accepted the job, so a refused name leaves the
        // shown state as it was. The origin text stands for the page that made the choice.
        if (OstrelSingleton.setCurrentJob(name, origin, false))
            OstrelSingleton.refreshCurrentJob4UI();
    }

    QString shotPath(const QString& name) const { return wbtest::root() + QStringLiteral("/shots/") + name; }

    // The quick-profile score of the orientation the search chose, from its log line; -1 without one.
    static double chosenScore(int* angle)
    {
        // Reads the score back from the log text. A line "chart orientation: 270 degrees,
        // quick-profile mean delta E 3.2" sets *angle to 270 and returns 3.2. A negative score
        // does not match the pattern, so it gives -1 just as a missing line does. In both cases
        // *angle is left alone, which is why callers preset it to -1.
        const QString line = wbtest::findDebugMessage(QStringLiteral("chart orientation:"));
        const QRegularExpression pattern(QStringLiteral("chart orientation: (-?\\d+) degrees, quick-profile mean "
                                                        "delta E ([0-9.]+)"));
        const QRegularExpressionMatch m = pattern.match(line);
        if (!m.hasMatch())
            return -1.0;
        *angle = m.captured(1).toInt();
        return m.captured(2).toDouble();
    }

    std::unique_ptr<CppImageWidget> item;
    // Default-constructed, so it holds the default locale of the moment the fixture is built. That
    // is before SetUp switches to English, and TearDown relies on it.
    const QLocale localeBefore;
};

// Records the angles of the orientation search and answers with scripted scores.
class ScriptedWorkbench : public CppImageWidget
{
public:
    // Scores are handed out in the order of the measuring calls, not by angle: { 14, 3 } answers
    // 14 to the first call and 3 to the second. A call beyond the end of the list gets -1, the
    // value for a failed measurement.
    QVector<float> scores;
    // Its size is also the index into scores, so a test that sets new scores has to clear this
    // list as well or the answers start in the wrong place.
    QVector<int> tried;
    QVector<int> placed;

    // The pointer tells two uses apart. With a score pointer the call is a measurement and its
    // angle goes to tried; with null it only places the grid and its angle goes to placed. The
    // base class is not called, so no picture is needed.
    void updateMaskToImage(float* score) override
    {
        if (!score) {
            placed << view()->rotationAngle();
            return;
        }
        tried << view()->rotationAngle();
        *score = scores.value(tried.size() - 1, -1.0f);
    }
};

TEST_F(Workbench, CommandLineShotLandsOnTheNamedJobWithItsGrid)
{
    wbtest::writeJob(QStringLiteral("Archive"), { QStringLiteral("ColorChecker") });
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    // The space in the file name checks that the path travels as one argument and comes out
    // unchanged in chartImageFilePath further down.
    const QString shot = shotPath(QStringLiteral("studio chart.dng"));
    wbtest::writeColorCheckerShot(shot, 1.5);
    // Set before start(), so the arguments are in place when the controller comes up.
    wbtest::setArguments({ QStringLiteral("-jobName"), QStringLiteral("Studio"), QStringLiteral("-chartImage"), shot });
    start();

    // The front page selects its first job; the command line follows 100 ms later.
    EXPECT_TRUE(OstrelSingleton.setCurrentEnabledJobByIndex(0, QStringLiteral("FrontPage"), false));
    // The job picked by index must not win over -jobName. Whatever this selects, the job pointer,
    // the currentJob map and the item all have to name Studio once the shot has arrived.
    OstrelSingleton.refreshCurrentJob4UI();
    ASSERT_TRUE(wbtest::waitForShot(item.get()));

    ASSERT_NE(OstrelSingleton.currentJobPtr(), nullptr);
    EXPECT_EQ(OstrelSingleton.currentJobPtr()->humanReadableJobName(), QStringLiteral("Studio"));
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("name")).toString(), QStringLiteral("Studio"));
    EXPECT_EQ(item->jobByName(), QStringLiteral("Studio"));
    EXPECT_EQ(OstrelSingleton.currentJobPtr()->chartImageFilePath(-1), shot);
    // Preset to a value the search cannot choose, so a missing log line fails the comparison with
    // 0 below. The check for a score of at least 0 catches the same case through the -1 that
    // chosenScore returns.
    int angle = -1;
    const double score = chosenScore(&angle);
    EXPECT_GE(score, 0.0);
    EXPECT_LT(score, 10.0);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(item->shotRotations().value(shot, -1), 0);
    EXPECT_TRUE(item->getIsLastShot());

    // The grid sits on the chart (its corners inside the shot, in order) and its file is written.
    PatchGridIF* grid = OstrelSingleton.currentJobPtr()->patchGrid();
    // The chart is tilted by 1.5 degrees, so the corners are held to bounds rather than exact
    // positions. The last bound, more than 600 pixels from left to right, also rejects a collapsed
    // grid and a mirrored one, whose difference would be negative.
    const QPoint tl = grid->pos(kTopLeft);
    const QPoint br = grid->pos(kBottomRight);
    EXPECT_GT(tl.x(), 100);
    EXPECT_GT(tl.y(), 100);
    EXPECT_LT(br.x(), 1400);
    EXPECT_LT(br.y(), 900);
    EXPECT_GT(br.x() - tl.x(), 600);
    QString gridFile;
    Config::makeRestoreName(shot, gridFile);
    // Fatal, because with an empty name the size check below would say nothing about the grid
    // file. QFileInfo reports size 0 for a file that does not exist, so the next line covers both
    // a missing and an empty file.
    ASSERT_FALSE(gridFile.isEmpty());
    EXPECT_TRUE(QFileInfo(gridFile).size() > 0) << gridFile.toStdString();
}

TEST_F(Workbench, OrientationSearchTurnsTurnedChartsUpright)
{
    struct Case {
        const char* name;
        double turn;
        int angle;
        // Classes whose corners the search looked for (the half-turn classes share theirs).
        QList<int> classes;
    };
    // The view's angle completes the chart's turn to a full circle: 90.5 + 270 and 180.5 + 180
    // both give 360.5, and the remaining half degree is left as tilt. The upright chart passes at
    // 0, so only class 0 is searched. The others also need 90, while 180 and 270 reuse the corners
    // of 0 and 90.
    const Case cases[] = {
        { "upright", 0.5, 0, { 0 } },
        { "turned a quarter clockwise", 90.5, 270, { 0, 90 } },
        { "upside down", 180.5, 180, { 0, 90 } },
    };
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    start();
    makeCurrent(QStringLiteral("Studio"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shot = shotPath(QStringLiteral("%1.dng").arg(QLatin1String(c.name)));
        wbtest::writeColorCheckerShot(shot, c.turn);
        // Takes the messages of the earlier cases away, so that chosenScore reads the line of this
        // drop and not the one before.
        wbtest::takeDebugMessages();
        OstrelSingleton.resetRuntime(false, true);
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
        int angle = -1;
        const double score = chosenScore(&angle);
        EXPECT_GE(score, 0.0);
        EXPECT_LT(score, 10.0);
        EXPECT_EQ(angle, c.angle);
        EXPECT_EQ(item->shotRotations().value(shot, -1), c.angle);
        EXPECT_EQ(item->view()->rotationAngle(), c.angle);
        EXPECT_EQ(item->cornerPolygons().keys(), c.classes);
        // The job has a single target and is shared by all cases; clearing its shots lets the next
        // drop start from an empty target.
        OstrelSingleton.currentJobPtr()->m_targets.at(0)->clearShots();
    }
}

TEST_F(Workbench, TurningAFoundChartTurnsItsGridWithIt)
{
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    const QString shot = shotPath(QStringLiteral("upright.dng"));
    wbtest::writeColorCheckerShot(shot, 0.0);
    start();
    makeCurrent(QStringLiteral("Studio"));

    // The grid's corners in shot pixels.
    const auto corners = [this](PatchGridIF* grid) {
        // Grid positions are in the coordinates of the turned view. Mapping them back through the
        // inverse transform gives shot pixels, which do not depend on the rotation, so corners
        // taken before and after a turn can be compared directly.
        const QTransform toShot = item->view()->transformRaw(false).inverted();
        QVector<QPoint> out;
        for (int i : wbtest::kCorners)
            out << toShot.map(grid->pos(i));
        return out;
    };

    struct Case {
        const char* action;
        int clicks;
        int angle;
    };
    // Angles are counted clockwise and kept within 0 to 270: one counter-clockwise click from 0
    // gives 270, three give 90. Each case starts from a fresh drop, so the clicks of one case do
    // not add to those of the next.
    const Case cases[] = {
        { "rotateCW", 1, 90 },   { "rotateCW", 2, 180 },  { "rotateCW", 3, 270 },
        { "rotateCCW", 1, 270 }, { "rotateCCW", 2, 180 }, { "rotateCCW", 3, 90 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " x" + std::to_string(c.clicks));
        OstrelSingleton.resetRuntime(false, true);
        wbtest::takeDebugMessages();
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
        // The expected angles count from 0, and the cells and corners saved next serve as the
        // reference. A shot that did not start upright, or whose chart was not found, would make
        // the comparison after the turn meaningless.
        ASSERT_EQ(item->view()->rotationAngle(), 0);
        ASSERT_FALSE(item->getIsChartNotFound());
        ox_Job* job = OstrelSingleton.currentJobPtr();
        PatchGridIF* grid = job->patchGrid();
        const QVector<wbtest::GridCell> upright = wbtest::gridCells(job);
        const QVector<QPoint> uprightCorners = corners(grid);
        int found = -1;
        const double uprightFit = chosenScore(&found);
        ASSERT_EQ(found, 0);
        ASSERT_LT(uprightFit, CppImageWidget::c_orientationScoreLimit);
        // The chart has 4 rows of 6 patches. Checking the number here keeps two empty cell lists
        // from passing as equal later on.
        ASSERT_EQ(upright.size(), 24);

        for (int i = 0; i < c.clicks; ++i)
            item->setAction(QLatin1String(c.action));
        EXPECT_EQ(item->view()->rotationAngle(), c.angle);
        EXPECT_EQ(item->shotRotations().value(shot), c.angle);
        // The grid stays on the chart, each corner on its own patch, and the
        // quick profile of the turned shot fits as the upright one did.
        const QVector<QPoint> turnedCorners = corners(grid);
        // Two pixels of slack, since grid positions are whole pixels and mapping a QPoint rounds
        // again. The index pairs the same corner before and after, so a grid that covers the chart
        // but starts from another corner fails.
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(turnedCorners[i].x(), uprightCorners[i].x(), 2) << "corner " << i;
            EXPECT_NEAR(turnedCorners[i].y(), uprightCorners[i].y(), 2) << "corner " << i;
        }
        // uprightFit was parsed from the log line and carries only the decimals printed there,
        // hence a tolerance and not equality.
        EXPECT_NEAR(item->view()->quickProfileBestDeltaE(), uprightFit, 0.01);
        // Every cell keeps its patch: the same reference and the same camera values.
        const QVector<wbtest::GridCell> turned = wbtest::gridCells(job);
        ASSERT_EQ(turned.size(), upright.size());
        wbtest::expectSameCells(turned, upright);
        // Nothing was looked for again.
        EXPECT_EQ(item->cornerPolygons().keys(), QList<int>{ 0 });
        job->m_targets.at(0)->clearShots();
    }
}

TEST_F(Workbench, OrientationSearchTakesTheFirstAngleBelowTheLimit)
{
    struct Case {
        const char* name;
        QVector<float> scores;
        QVector<int> tried;
        int chosen;
    };
    // The search tries 0, 90, 180 and 270 in turn and stops at the first measured score below the
    // limit. A -1 is numerically below it too, but counts as not measured and the search goes on.
    // If no angle passes, the answer is 0 and not the best of the bad ones: with 14, 12, -1 and 11
    // the lowest real score is at 270, yet 0 is chosen.
    const Case cases[] = {
        { "upright at once", { 3.0f }, { 0 }, 0 },
        { "nothing below 10", { 14.0f, 12.0f, -1.0f, 11.0f }, { 0, 90, 180, 270 }, 0 },
        { "found at 90", { 14.0f, 3.0f }, { 0, 90 }, 90 },
        { "nothing measured", { -1.0f, -1.0f, -1.0f, -1.0f }, { 0, 90, 180, 270 }, 0 },
        { "found last", { 20.0f, 30.0f, 40.0f, 9.5f }, { 0, 90, 180, 270 }, 270 },
    };
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    wbtest::initController();
    // Takes the place of the fixture's item, which is why this test calls initController() and not
    // start(). As a local made after the controller, it is destroyed at the end of the test body,
    // before TearDown shuts the controller down.
    ScriptedWorkbench scripted;
    makeCurrent(QStringLiteral("Studio"));
    // The override of updateMaskToImage reads the angle from the view, so without one the search
    // below would dereference null.
    ASSERT_NE(scripted.view(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted.scores = c.scores;
        scripted.tried.clear();
        scripted.placed.clear();
        scripted.addShot(QStringLiteral("/nowhere/%1.dng").arg(QLatin1String(c.name)));
        // The path names no picture, so the successful load is reported by hand. The search runs
        // within this call, and its records can be read on the next line without waiting.
        scripted.catchImageLoaded(true, QString());
        EXPECT_EQ(scripted.tried, c.tried);
        // Exactly one placing call is allowed, and at the chosen angle: the angles that were
        // merely tried must not place the grid as well.
        EXPECT_EQ(scripted.placed, QVector<int>{ c.chosen });
        EXPECT_EQ(scripted.view()->rotationAngle(), c.chosen);
        EXPECT_EQ(scripted.shotRotations().value(scripted.getShot(), -1), c.chosen);
    }
}

// A turn that places the grid anew tells by the new grid's measurement whether
// a chart lies under it: a failed measurement (-1) is no chart.
TEST_F(Workbench, TurnTellsWhetherTheGridPlacedAnewFitsTheChart)
{
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    wbtest::initController();
    ScriptedWorkbench scripted;
    makeCurrent(QStringLiteral("Studio"));
    // All four angles fail, which leaves the shot marked as having no chart. That is the state the
    // turns below start from.
    scripted.scores = { -1.0f, -1.0f, -1.0f, -1.0f };
    scripted.addShot(QStringLiteral("/nowhere/grey wall.dng"));
    scripted.catchImageLoaded(true, QString());
    ASSERT_TRUE(scripted.getIsChartNotFound());
    struct Case {
        const char* name;
        float score;
        bool notFound;
    };
    // The cases build on each other: the same shot is turned a further quarter each time, so the
    // mark has to change in both directions, from not found to found and back. The -1 cases matter
    // most, since a bare comparison with the upper limit would take -1 for an excellent fit.
    const Case cases[] = {
        { "nothing measured", -1.0f, true },
        { "a grid on the chart", 3.0f, false },
        { "a grid off the chart", 14.0f, true },
        { "nothing measured after a fit", 3.0f, false },
        { "nothing measured again", -1.0f, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One score for the one measurement a turn makes. With tried cleared, the index is back at
        // 0 and the turn gets exactly this value.
        scripted.scores = { c.score };
        scripted.tried.clear();
        scripted.setAction(QStringLiteral("rotateCW"));
        ASSERT_EQ(scripted.tried.size(), 1);
        EXPECT_EQ(scripted.getIsChartNotFound(), c.notFound);
    }
}

TEST_F(Workbench, ActionStringsRunTheirCommandOnly)
{
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    const QString shot = shotPath(QStringLiteral("upright.dng"));
    wbtest::writeColorCheckerShot(shot, 0.0);
    start();
    makeCurrent(QStringLiteral("Studio"));
    OstrelSingleton.dropShot(shot);
    ASSERT_TRUE(wbtest::waitForShot(item.get()));
    ox_ImagePatchGridWidget* view = item->view();
    item->setWidth(800);
    item->setHeight(600);

    struct Case {
        const char* action;
        int rotation;
        int zoom; // +1 larger, -1 smaller, 0 same
        bool maskExtended;
    };
    // The rotation column is the running state, not the step: 90, back to 0, on to 270, back to 0.
    // Names are matched exactly, so "Zoomin" and "zoomin " with its trailing space do nothing to
    // the view, although they are still stored as the action and logged.
    const Case cases[] = {
        { "zoomIn", 0, 1, false },       { "zoomOut", 0, -1, false },    { "rotateCW", 90, 0, false },
        { "rotateCCW", 0, 0, false },    { "rotateCCW", 270, 0, false }, { "rotateCW", 0, 0, false },
        { "toggleGrid", 0, 0, false },   { "enablePickerW", 0, 0, false }, { "enablePickerRGB", 0, 0, false },
        { "Zoomin", 0, 0, false },       { "zoomin ", 0, 0, false },     { "", 0, 0, false },
        { "toggleMaskExtended", 0, 0, true }, { "toggleMaskExtended", 0, 0, false },
    };
    QSignalSpy maskChanged(item.get(), &CppImageWidget::signalIsMaskExtendedChanged);
    int maskSignals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Read anew for each case, so larger, smaller or same is meant against the case before and
        // not against the first view. Unchanged zoom is compared exactly, because an action that
        // does not zoom has no reason to recompute it.
        const double zoom = view->scaleFactor();
        wbtest::takeDebugMessages();
        item->setAction(QLatin1String(c.action));
        EXPECT_EQ(item->getAction(), QLatin1String(c.action));
        EXPECT_FALSE(wbtest::findDebugMessage(QStringLiteral("Called setAction:")).isEmpty());
        EXPECT_EQ(view->rotationAngle(), c.rotation);
        if (c.zoom > 0)
            EXPECT_GT(view->scaleFactor(), zoom);
        else if (c.zoom < 0)
            EXPECT_LT(view->scaleFactor(), zoom);
        else
            EXPECT_EQ(view->scaleFactor(), zoom);
        EXPECT_EQ(item->getIsMaskExtended(), c.maskExtended);
        EXPECT_EQ(view->isMaskExtended(), c.maskExtended);
        if (QLatin1String(c.action) == QLatin1String("toggleMaskExtended"))
            ++maskSignals;
        // The spy runs through all cases, so it is compared with a running count. This shows both
        // that each toggle signals once and that the other actions do not signal at all.
        EXPECT_EQ(maskChanged.size(), maskSignals);
    }
    EXPECT_EQ(item->shotRotations().value(shot), 0);
}

TEST_F(Workbench, QualityTextsFollowTheStatistics)
{
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    start();
    // Without a job: the plain label.
    QSignalSpy changed(item.get(), &CppImageWidget::signalDeltaEChanged);
    // The first three numbers are the 10 %, median and 90 % values. The last flag decides whether
    // a Metamorfoze line is shown at all, and the flag before it whether that line says Passed or
    // Failed.
    item->catchStatistics(0.84, 1.56, 3.21, true, false);
    // The two bytes are the UTF-8 form of the Greek capital delta. The literal is split before the
    // E because a hex escape takes every hex digit that follows, and E is one.
    EXPECT_EQ(item->getDeltaLabel(), QString::fromUtf8("\xce\x94" "E:"));
    EXPECT_EQ(item->getDeltaEValue(), QString());
    EXPECT_EQ(changed.size(), 1);

    makeCurrent(QStringLiteral("Studio"));
    const QString heading = QString::fromUtf8("10%/median/90% \xce\x94" "E:");
    const QString optimisation = QString::fromUtf8("\xce\x94" "E 2000");
    // The text rounds to one decimal, so 0.84, 1.56 and 3.21 show as 0.8, 1.6 and 3.2.
    // medianDeltaE() below must still return the full 1.56.
    item->catchStatistics(0.84, 1.56, 3.21, true, false);
    EXPECT_EQ(item->getDeltaEStatistics(),
              heading + QStringLiteral(" 0.8 / 1.6 / 3.2\n(") + optimisation + QStringLiteral(")"));
    EXPECT_EQ(item->getDeltaLabel(), optimisation + QStringLiteral(":"));
    EXPECT_DOUBLE_EQ(item->medianDeltaE(), 1.56);
    EXPECT_TRUE(item->deltaEIsGood());
    item->catchStatistics(0.84, 1.56, 3.21, false, true);
    EXPECT_TRUE(item->getDeltaEStatistics().endsWith(QStringLiteral("\nMetamorfoze Quality Criteria Failed")));
    item->catchStatistics(0.84, 1.56, 3.21, true, true);
    EXPECT_TRUE(item->getDeltaEStatistics().endsWith(QStringLiteral("\nMetamorfoze Quality Criteria Passed")));
    item->catchStatistics(2.0, 5.01, 9.0, true, false);
    EXPECT_FALSE(item->deltaEIsGood());
    EXPECT_EQ(item->getDeltaEValue(), QString());

    // The slider moves the shown value along the current statistics.
    item->qaSliderChanged(0.0);
    EXPECT_EQ(item->getDeltaEValue(), QString());
    EXPECT_DOUBLE_EQ(item->getQaSliderValue(), 0.0);
}

// The slider's figure and the patches it colours are compared as shown, with one decimal.
TEST(QualitySlider, ColoursThePatchesItsFigureNames)
{
    // This test does not use the fixture, so it sets the locale itself. The figures are compared
    // as text, and a locale with a decimal comma would write them differently.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Small delta E values: most of them show as 0.1.
    const double table[] = { 0.02, 0.04, 0.06, 0.06, 0.07, 0.07, 0.07, 0.08, 0.08, 0.09, 0.09, 0.09,
                             0.11, 0.13, 0.16, 0.18, 0.22, 0.26, 0.31, 0.38, 0.44, 0.52, 0.61, 0.97 };
    ox_Statistics set;
    for (double d : table)
        set.add(d, 1);
    struct Case {
        double slider;
        const char* figure;
        int coloured;
    };
    // Two values show as 0.0 (0.02 and 0.04), and the next twelve, up to 0.13, show as 0.1. That
    // gives 14 patches at 0.1 and also at the middle, where the median lies between 0.09 and 0.11.
    // At 0.9 the figure is 0.5, which takes in everything up to 0.52, so 22; at 1.0 all 24 are
    // coloured.
    const Case cases[] = { { 0.0, "0.0", 2 }, { 0.1, "0.1", 14 }, { 0.5, "0.1", 14 },
                           { 0.9, "0.5", 22 }, { 1.0, "1.0", 24 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        QString figure;
        const double limit = CppImageWidget::sliderColourLimit(set.quantile(c.slider), c.slider, &figure);
        EXPECT_EQ(figure, QLatin1String(c.figure));
        int coloured = 0;
        for (double d : table) {
            // The expected answer is worked out separately from the code under test by rounding
            // the patch the way the text does. Comparing raw values would go wrong here: 0.13 is
            // above the figure 0.1, yet it shows as 0.1 and has to be coloured.
            const bool shownUpTo = QString::number(d, 'f', 1).toDouble() <= figure.toDouble();
            const bool isColoured = ox_ImagePatchGridWidget::shownDeltaE(d) <= limit;
            // Between the ends, a patch is coloured exactly when its shown value is up to the figure.
            if (c.slider > 0.0 && c.slider < 1.0) {
                EXPECT_EQ(isColoured, shownUpTo) << d;
            }
            coloured += isColoured ? 1 : 0;
        }
        EXPECT_EQ(coloured, c.coloured);
    }
}

TEST_F(Workbench, CaptureOneCodesSetTheirTexts)
{
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    start();
    makeCurrent(QStringLiteral("Studio"));
    struct Case {
        int code;
        // Null stands for a code that must change nothing: the earlier text stays and no signal is
        // sent. For the others this is only the start of the message, which may go on after it.
        const char* text;
    };
    // A title line, then a body that says what is wrong.
    const Case cases[] = {
        { 1, "Could not read the Capture One TIFF!\nThe file cannot be read as a TIFF image" },
        // The refusal says what the TIFF lacks and which converter settings give it.
        { 2, "File is not a Capture One TIFF!\nThe TIFF carries no film curve (transfer function): develop the "
             "shot in Capture One with ICC Profile \"Embed camera profile\" and Curve \"Linear Response\"." },
        // A TIFF without camera tags names none.
        { 3, "File is from wrong camera!\nThe TIFF's camera data name another camera than the chart shot's" },
        { 4, "File has wrong aspect ratio!\nThe TIFF's width and height do not match the chart shot's." },
        { 5, nullptr },
        { -1, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Made inside the loop so that each code is counted from zero.
        QSignalSpy changed(item.get(), &CppImageWidget::signalErrorExtractFilmCurveChanged);
        const QString before = item->getErrorExtractFilmCurve();
        item->catchC1TifLoaded(c.code);
        if (c.text) {
            EXPECT_TRUE(item->getErrorExtractFilmCurve().startsWith(QLatin1String(c.text)))
                << qPrintable(item->getErrorExtractFilmCurve());
            EXPECT_EQ(changed.size(), 1);
        } else {
            EXPECT_EQ(item->getErrorExtractFilmCurve(), before);
            EXPECT_EQ(changed.size(), 0);
        }
    }
}

TEST_F(Workbench, BindingJobsByName)
{
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    wbtest::writeJob(QStringLiteral("Archive"), { QStringLiteral("ColorChecker") });
    start();
    item->setJobByName(QStringLiteral("Studio"));
    ASSERT_EQ(item->jobByName(), QStringLiteral("Studio"));
    // A QPointer turns null when its object is destroyed. The isNull() check after the switch to
    // Archive therefore proves that the old view was deleted and not merely replaced.
    QPointer<ox_ImagePatchGridWidget> first = item->view();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->job(), item->job());

    // The same name keeps the view; another name makes a fresh one and the old one goes.
    item->setJobByName(QStringLiteral("Studio"));
    EXPECT_EQ(item->view(), first.data());
    item->setJobByName(QStringLiteral("Archive"));
    EXPECT_EQ(item->jobByName(), QStringLiteral("Archive"));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(item->view()->job(), item->job());

    // A name no job has leaves the job bound (and the view).
    ox_JobIF* archive = item->job();
    // An unknown name and an empty one are different requests. This one is ignored and Archive
    // stays bound, while the empty name below really unbinds.
    item->setJobByName(QStringLiteral("Nobody"));
    EXPECT_EQ(item->job(), archive);

    // Unbinding clears the job of the item and of its view, and the old job's results no longer arrive.
    item->setJobByName(QString());
    EXPECT_EQ(item->job(), nullptr);
    // The item keeps a view even without a job; it is the view's job that is cleared. Code that
    // uses view() after unbinding has to expect a null job in it.
    EXPECT_EQ(item->view()->job(), nullptr);
    QSignalSpy lastShot(item.get(), &CppImageWidget::signalIsLastShotChanged);
    // The job is only unbound and still exists in the job list, so it can go on sending signals.
    // The item must have disconnected from it, or these would reach its slots.
    emit archive->chartImageLoaded(true, QString());
    emit archive->chartC1TifLoaded(0);
    EXPECT_EQ(lastShot.size(), 0);
}

TEST_F(Workbench, ResultOfAJobThatIsGoneIsDropped)
{
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    start();
    // Made directly and never entered in the job list, so the item cannot have been bound to it at
    // any point.
    std::unique_ptr<ox_Job> stray(new ox_Job(ox_Application::filmCurvesDirPath(), ox_Application::tempDirPath()));
    makeCurrent(QStringLiteral("Studio"));
    QSignalSpy lastShot(item.get(), &CppImageWidget::signalIsLastShotChanged);
    // A job that is not the bound one reports a load: not this run's.
    QObject::connect(stray.get(), &ox_JobIF::chartImageLoaded, item.get(), &CppImageWidget::catchImageLoaded);
    emit stray->chartImageLoaded(true, QString());
    EXPECT_EQ(lastShot.size(), 0);
    // The bound job itself is gone (the job list was rebuilt).
    wbtest::shutdownController();
    EXPECT_EQ(item->job(), nullptr);
    item->catchImageLoaded(true, QString());
    EXPECT_EQ(lastShot.size(), 0);
}

TEST_F(Workbench, ShotUrlsReachTheJobAsPaths)
{
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    start();
    makeCurrent(QStringLiteral("Studio"));
    const QString path = wbtest::root() + QStringLiteral("/missing shots/a shot.dng");
    item->addShot(QUrl::fromLocalFile(path).toString());
    EXPECT_EQ(item->job()->chartImageFilePath(-1), path);
    item->addShot(path);
    EXPECT_EQ(item->job()->chartImageFilePath(-1), path);
    // The URL and the plain path name the same file, but both are kept: adding a shot does not
    // filter out duplicates.
    EXPECT_EQ(item->shots().size(), 2);
    EXPECT_EQ(item->getShot(), path);
}

TEST_F(Workbench, DeltaCheckBoxesSignalEveryWrite)
{
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    start();
    makeCurrent(QStringLiteral("Studio"));
    QSignalSpy green(item.get(), &CppImageWidget::signalGreenDeltaChecked);
    QSignalSpy yellow(item.get(), &CppImageWidget::signalYellowDeltaChecked);
    QSignalSpy red(item.get(), &CppImageWidget::signalRedDeltaChecked);
    item->setGreenDeltaChecked(true);
    item->setYellowDeltaChecked(false);
    item->setRedDeltaChecked(false);
    // Writes the value that is already set. The count of 2 below shows that the setter signals
    // without comparing the new value with the old one.
    item->setRedDeltaChecked(false);
    EXPECT_EQ(green.size(), 1);
    EXPECT_EQ(yellow.size(), 1);
    EXPECT_EQ(red.size(), 2);
    EXPECT_TRUE(item->isGreenDeltaChecked());
    EXPECT_FALSE(item->isYellowDeltaChecked());
    EXPECT_FALSE(wbtest::findDebugMessage(QStringLiteral("red delta toggled to:")).isEmpty());
}

} // namespace

namespace {

// Drops the same chart shot on every target of the current job, one after the other.
void dropOnEveryTarget(CppImageWidget* item, const QString& shot)
{
    ox_Job* job = OstrelSingleton.currentJobPtr();
    for (int t = 0; t < job->m_targets.size(); ++t) {
        SCOPED_TRACE(t);
        // After each loaded shot the controller moves on to the next target by itself, and the
        // loop depends on that. The assertions here leave only this helper, so the caller has to
        // ask HasFatalFailure() before it goes on.
        ASSERT_EQ(job->currentTarget(), t);
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item));
    }
}

TEST_F(Workbench, ProfileStatisticsPerCameraIlluminant)
{
    struct Case {
        const char* job;
        bool dual;
        QStringList targets;
        int sets;
        int entries;
    };
    // Targets under one illuminant share a set, so three charts give one set of 3 x 24 = 72
    // patches. The dual job names one chart but gets two entries, one for each illuminant, and so
    // two sets of 24.
    const Case cases[] = {
        { "AsShot", false, { "ColorChecker", "ColorChecker", "ColorChecker" }, 1, 3 },
        { "Dual", true, { "ColorChecker" }, 2, 2 },
    };
    for (const Case& c : cases)
        wbtest::writeJob(QLatin1String(c.job), c.targets, c.dual);
    const QString shot = shotPath(QStringLiteral("chart.dng"));
    wbtest::writeColorCheckerShot(shot, 0.0);
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        makeCurrent(QLatin1String(c.job));
        ox_Job* job = OstrelSingleton.currentJobPtr();
        ASSERT_EQ(job->m_targets.size(), c.entries);
        dropOnEveryTarget(item.get(), shot);
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_TRUE(item->getIsLastShot());
        EXPECT_EQ(job->currentTarget(), 0);

        // The quick profile of the last shot serves as the profile under test.
        const QByteArray bytes = item->view()->quickProfileBytes();
        ASSERT_FALSE(bytes.isEmpty());
        const QString profile = wbtest::root() + QStringLiteral("/quick.icc");
        ASSERT_TRUE(wbtest::writeFile(profile, bytes));
        QSignalSpy texts(item.get(), &CppImageWidget::signalDeltaEChanged);
        item->setImageProfile(profile);
        // Fatal, because the dual case reads the sets by index further down.
        ASSERT_EQ(item->statisticsSets().size(), c.sets);
        for (const ox_Statistics* s : item->statisticsSets()) {
            ASSERT_NE(s, nullptr);
            // Every target of the set gave its 24 patches.
            EXPECT_EQ(s->count(), 24 * c.entries / c.sets);
        }
        EXPECT_EQ(item->currentStatistics(), item->statisticsSets().first());
        EXPECT_GE(texts.size(), 1);
        EXPECT_TRUE(item->getDeltaEStatistics().startsWith(QString::fromUtf8("10%/median/90% \xce\x94" "E: ")));
        EXPECT_LT(item->medianDeltaE(), 10.0);
        // Building the statistics runs over all targets; the current one must be the same
        // afterwards as before.
        EXPECT_EQ(job->currentTarget(), 0);

        if (c.dual) {
            // The shot path is the same for both entries of the dual job, so only the illuminant
            // can tell them apart: A picks the second set and D65 the first.
            item->selectShot(shot, kvlr_ColorimetryIF::eIllum_A);
            EXPECT_EQ(item->currentStatistics(), item->statisticsSets().at(1));
            item->selectShot(shot, kvlr_ColorimetryIF::eIllum_D65);
            EXPECT_EQ(item->currentStatistics(), item->statisticsSets().at(0));
        }
        // With the slider at its ends, the value shown is the smallest and the largest delta E.
        item->qaSliderChanged(0.0);
        EXPECT_EQ(item->getDeltaEValue(), ox_shownNumber(item->currentStatistics()->minimum(), 1));
        item->qaSliderChanged(1.0);
        EXPECT_EQ(item->getDeltaEValue(), ox_shownNumber(item->currentStatistics()->maximum(), 1));

        // An empty name clears the image profile and still rebuilds the statistics over all targets.
        item->setImageProfile(QString());
        EXPECT_EQ(item->view()->imageProfile(), nullptr);
        // The singleton carries its state from one job to the next, so it is reset before the
        // second job is made current.
        OstrelSingleton.resetRuntime(false, true);
    }
}

} // namespace

namespace {

TEST_F(Workbench, LastShotWithoutReferenceDataRaisesTheAlert)
{
    struct Case {
        const char* name;
        bool embedded;
        bool file;
        bool alert;
    };
    const Case cases[] = {
        { "reference text in the job", true, true, false },
        // A target selected from a template: its reference file is the reference.
        { "reference file only", false, true, false },
        { "no reference at all", false, false, true },
    };
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    const QString shot = shotPath(QStringLiteral("chart.dng"));
    wbtest::writeColorCheckerShot(shot, 0.0);
    start();
    makeCurrent(QStringLiteral("Studio"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OstrelSingleton.resetRuntime(false, true);
        // Emptied before every drop, so that a title left by an earlier case cannot be taken for
        // an alert of this one.
        OstrelSingleton.currentJob.insert(QStringLiteral("alertCriticalTitle"), QString());
        ox_targetInfo* entry = OstrelSingleton.currentJobPtr()->m_targets.at(0);
        // The reference is removed from the loaded job in memory, after the reset and before the
        // drop; the job file on disk stays complete. Either source alone is enough, so the alert
        // is due only when both are gone.
        if (!c.embedded)
            entry->referenceData.clear();
        if (!c.file)
            entry->referenceFilePath.clear();
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
        EXPECT_TRUE(item->getIsLastShot());
        const QString title = OstrelSingleton.currentJob.value(QStringLiteral("alertCriticalTitle")).toString();
        EXPECT_EQ(title, c.alert ? QStringLiteral("Error") : QString());
        if (c.alert) {
            EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("alertCriticalMessage")).toString(),
                      QStringLiteral("No Reference Data in job!"));
        }
    }
}

// Ends the test program when the window's thread has not come back in time:
// a hang fails this test instead of stalling the whole suite.
class Watchdog
{
public:
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate form copes with spurious wake-ups, and also with a stop that was set
            // before this thread began to wait: the condition is checked first and the wait ends
            // at once. It returns false only if the time ran out with m_stop still unset.
            if (!m_stopped.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stop; })) {
                std::fprintf(stderr, "FAILED: the window did not answer within %d s\n", seconds);
                // Ends the process without running destructors or exit handlers. The window's
                // thread is stuck at this point, so an orderly shutdown that needs it could hang
                // as well.
                std::_Exit(1);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            // The inner block releases the mutex before the notification, so the woken thread can
            // take it straight away.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_one();
        // Needed before the members go, since the thread still uses them; destroying a std::thread
        // that is still joinable would also terminate the program.
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    // Has to stay the last member. Members are initialised in the order of declaration, and the
    // thread starts running at once, so the mutex, the condition variable and the flag must
    // already exist.
    std::thread m_thread;
};

// A job whose chart says more (or fewer, or negative) rows and columns than it
// has patches: a shot dropped on it loads, the window stays responsive and says
// which chart of which job cannot be used, and the grid has no cells.
TEST_F(Workbench, ShotOnAChartWithADamagedLayoutSaysSoAndDoesNotHang)
{
    struct Case {
        const char* name;
        const char* rows;
        const char* columns;
    };
    // Both layouts defeat a simple check of the product. 50000 x 50000 is 2,500,000,000, more than
    // a 32-bit signed integer holds, and -4 x -6 is 24, exactly the number of patches the chart
    // has.
    const Case cases[] = {
        { "50000 x 50000", "50000", "50000" },
        { "negative", "-4", "-6" },
    };
    const QString shot = shotPath(QStringLiteral("chart.dng"));
    wbtest::writeColorCheckerShot(shot, 0.0);
    for (const Case& c : cases)
        wbtest::writeJob(QLatin1String(c.name), { QStringLiteral("ColorChecker") });
    // The job files are written intact and then changed as text, all before start() loads them. If
    // a pattern were not found, replace() would change nothing, and the missing warning further
    // down would give it away.
    for (const Case& c : cases) {
        const QString path = ox_Application::jobsDirPath() + QLatin1Char('/') + QLatin1String(c.name) +
                             QStringLiteral(".xml");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        text.replace("<rows>4</rows>", QByteArray("<rows>") + c.rows + "</rows>");
        text.replace("<columns>6</columns>", QByteArray("<columns>") + c.columns + "</columns>");
        ASSERT_TRUE(wbtest::writeFile(path, text));
    }
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeCurrent(QLatin1String(c.name));
        ASSERT_NE(OstrelSingleton.currentJobPtr(), nullptr);
        OstrelSingleton.currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
        // Lives for one pass of the loop, so each case gets its own 150 seconds. It is made before
        // the drop because the hang it guards against could already happen inside dropShot.
        Watchdog watchdog(150);
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
        EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("alertWarningTitle")).toString(),
                  QStringLiteral("Error loading Job"));
        const QString message = OstrelSingleton.currentJob.value(QStringLiteral("alertWarningMessage")).toString();
        EXPECT_TRUE(message.startsWith(QStringLiteral("The chart \"ColorChecker\" of the job \"") +
                                       QLatin1String(c.name) + QStringLiteral("\" cannot be used")))
            << message.toStdString();
        EXPECT_EQ(OstrelSingleton.currentJobPtr()->patchGrid()->rows(), 0u);
        EXPECT_EQ(OstrelSingleton.currentJobPtr()->target()->columns(), 0);
    }
}

TEST_F(Workbench, ShotsThatDoNotLoadSayWhy)
{
    struct Case {
        const char* name;
        const char* file;
        // Bytes of the file: a rendered shot cut to this many, or the text; null: no file.
        int cutTo;
        const char* text;
        // Part of the message that gives the reason. Null marks the one case that must load; it
        // stands last and shows that the refusals before it leave the controller usable.
        const char* why;
        // "fifo": a named pipe; "sparse": a file one byte over 4 GB that takes no room on disk;
        // another text: a link to that file; null: neither.
        const char* special;
    };
    const Case cases[] = {
        { "zero bytes", "empty.dng", 0, "", "is empty", nullptr },
        { "text named .dng", "notes.dng", -1, "shot list, not a raw file\n", "cannot be read as a camera raw shot",
          nullptr },
        { "cut short", "cut.dng", 200000, nullptr, "cannot be read as a camera raw shot", nullptr },
        { "gone", "gone.NEF", -1, nullptr, "cannot be found", nullptr },
        { "a FIFO named like a shot", "x.dng", -1, nullptr, "is not a regular file", "fifo" },
        { "a link to a device", "zero.dng", -1, nullptr, "is not a regular file", "/dev/zero" },
        { "over the size bound", "huge.dng", -1, nullptr, "is far too large for a shot", "sparse" },
        { "a whole shot dropped next loads", "whole.dng", -1, nullptr, nullptr, nullptr },
    };
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    start();
    makeCurrent(QStringLiteral("Studio"));
    QSignalSpy refused(&OstrelSingleton, &OstrelQt::shotRefused);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = shotPath(QLatin1String(c.file));
        const bool fifo = c.special && QLatin1String(c.special) == QLatin1String("fifo");
        if (fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (c.special && QLatin1String(c.special) == QLatin1String("sparse")) {
            QFile sparse(path);
            ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
            // The cast comes before the shift because 4 << 30 does not fit a 32-bit int. The
            // result is 4,294,967,296 bytes plus one, and only the length is set, nothing is
            // written.
            ASSERT_TRUE(sparse.resize((qint64(4) << 30) + 1));
        } else if (c.special) {
            // QFile::link makes a symbolic link, so the refusal has to look at what the link
            // points to and not at the link itself.
            ASSERT_TRUE(QFile::link(QLatin1String(c.special), path));
        } else if (c.text) {
            ASSERT_TRUE(wbtest::writeFile(path, QByteArray(c.text)));
        } else if (c.cutTo > 0 || !c.why) {
            // Reached by the shot to be cut and by the one that must load. The "gone" case matches
            // no branch, so no file is made for it.
            wbtest::writeColorCheckerShot(path, 0.0);
            if (c.cutTo > 0) {
                ASSERT_TRUE(QFile::resize(path, c.cutTo));
            }
        }
        refused.clear();
        OstrelSingleton.dropShot(path);
        if (!c.why) {
            ASSERT_TRUE(wbtest::waitForShot(item.get()));
            EXPECT_EQ(refused.count(), 0);
            continue;
        }
        // The refusal may already have come during dropShot, and QSignalSpy::wait() only returns
        // true for a new signal, so the count is looked at first. The pipe gets the shorter time
        // because there a long silence most likely means a blocked reader.
        const bool said = refused.count() > 0 || refused.wait(fifo ? 20000 : 60000);
        if (!said && fifo) {
            // A reader waiting in open() ends when a writer comes and goes.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            // Gives the freed reader time to finish before the test leaves. The result is not put
            // into said, so the assertion below still fails the case.
            refused.wait(60000);
        }
        ASSERT_TRUE(said);
        // One drop gives one message; a second signal for the same shot would fail here. Its first
        // argument is the title, its second the text.
        ASSERT_EQ(refused.count(), 1);
        EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("Shot Not Loaded"));
        const QString message = refused.at(0).at(1).toString();
        EXPECT_TRUE(message.contains(QLatin1String(c.file))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.why))) << message.toStdString();
        EXPECT_FALSE(wbtest::findDebugMessage(QStringLiteral("SHOT REFUSED: Shot Not Loaded")).isEmpty());
        // Dropped next, another file is loaded, not this one again.
        EXPECT_TRUE(OstrelSingleton.currentJobPtr()->m_targets.at(0)->shots.isEmpty());
    }
}

TEST_F(Workbench, ShotShownWholeIsFittedAgainWhenTheViewGrows)
{
    struct Case {
        const char* name;
        bool zoomedByUser;
        bool fittedAgain;
    };
    const Case cases[] = {
        { "shown whole", false, true },
        { "zoomed in by the user", true, false },
    };
    wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
    const QString shot = shotPath(QStringLiteral("chart.dng"));
    // The shot has the same 3:2 shape as both item sizes used below, so growing from 600 x 400 to
    // 1800 x 1200 leaves room for a scale three times as large.
    wbtest::writeColorCheckerShot(shot, 0.0, 3000, 2000);
    start();
    makeCurrent(QStringLiteral("Studio"));
    OstrelSingleton.dropShot(shot);
    ASSERT_TRUE(wbtest::waitForShot(item.get()));
    QImage canvas(2000, 1400, QImage::Format_ARGB32_Premultiplied);
    // There is no window here to ask for repaints, so painting is started by hand. Each change of
    // size or zoom is followed by a draw before the scale is read. The canvas is larger than the
    // largest item size.
    const auto draw = [&]() {
        QPainter painter(&canvas);
        item->paint(&painter);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item->setSize(QSizeF(600, 400));
        // Brings the view back to showing the whole shot, so the second case does not inherit the
        // enlarged state of the first.
        item->view()->setStartupMode();
        draw();
        if (c.zoomedByUser) {
            item->view()->setIncZoom();
            draw();
        }
        const double before = item->view()->scaleFactor();
        item->setSize(QSizeF(1800, 1200));
        draw();
        if (c.fittedAgain) {
            EXPECT_GT(item->view()->scaleFactor(), before);
        } else {
            // Exact equality, since a zoom chosen by the user must survive the new size untouched
            // and not be worked out again.
            EXPECT_EQ(item->view()->scaleFactor(), before);
        }
    }
}

} // namespace
