// The grid page in the program's window, driven as a user: corners of the
// patch grid dragged with the mouse, the turn buttons clicked, the no-chart
// notice and the result alerts of a run as drawn. Shots are loaded through the
// controller's drop (set-up); the window is then used only through the mouse.
#include <cmath>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTransform>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "CppImageWidget.h"
#include "HungMount.h"
#include "OstrelQt.h"
#include "PatchGridIF.h"
#include "PlatformPaths.h"
#include "WorkbenchTestSupport.h"
#include "kvlr_ColorProfileDCPIF.h"
#include "mainQuick.h"
#include "ox_Application.h"
#include "ox_ImagePatchGridWidget.h"
#include "ox_Job.h"
#include "ox_ProfilingThreadMgrIF.h"
#include "ox_Settings.h"
#include "ox_targetInfo.h"

namespace {

using wbtest::kCorners;
// A turn of the chart at which the chart finder does not find it.
const double kMissedTurn = 30.0;

class GridPageWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wbtest::resetDataFolder();
        QDir(kvlr_ColorProfileDCPIF::dcpProfileBasePath()).removeRecursively();
        QDir(platform::userIccFolderPath()).removeRecursively();
        wbtest::writeColorCheckerTemplate();
        for (const QString& name : m_moreCharts)
            wbtest::writeColorCheckerTemplate(name);
        wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") }, m_dualIlluminant);
        wbtest::initController();
        registerQmlTypes();
        engine.reset(new QQmlApplicationEngine);
        publishController(engine->rootContext(), QString());
        engine->load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        item = OstrelSingleton.imageWidget();
        ASSERT_NE(item, nullptr);
        if (OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("tileView"), false))
            OstrelSingleton.refreshCurrentJob4UI();
        ASSERT_NE(OstrelSingleton.currentJobPtr(), nullptr);
    }
    void TearDown() override
    {
        engine.reset();
        wbtest::shutdownController();
    }

    QString shotPath(const QString& name) const { return wbtest::root() + QStringLiteral("/shots/") + name; }

    // The shot dropped (set-up) and loaded; the window shows the grid page.
    void load(const QString& shot)
    {
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item));
        ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("gridPlacement"); }, 20000));
        // The shot is fitted to the view at its first paint: a frame drawn with it.
        QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
        item->update();
        ASSERT_TRUE(drawn.wait(20000));
    }

    // A fresh shot of that name loaded in place of the job's shots: the chart
    // turned by turn degrees, or (NAN) an even grey without a chart.
    void loadAnew(const char* name, double turn)
    {
        OstrelSingleton.resetRuntime(false, true);
        OstrelSingleton.currentJobPtr()->m_targets.at(0)->clearShots();
        const QString shot = shotPath(QLatin1String(name) + QStringLiteral(".dng"));
        if (std::isnan(turn))
            wbtest::writeGreyShot(shot);
        else
            wbtest::writeColorCheckerShot(shot, turn);
        load(shot);
    }

    // The shown item of that name, else the first of that name.
    QQuickItem* find(const char* name) const
    {
        const QList<QQuickItem*> all = window->findChildren<QQuickItem*>(QLatin1String(name));
        for (QQuickItem* i : all)
            if (i->isVisible())
                return i;
        return all.isEmpty() ? nullptr : all.first();
    }
    bool shown(const char* name) const
    {
        QQuickItem* i = find(name);
        return i && i->isVisible();
    }
    // The item of that name once it shows, waited for; null when it does not.
    QQuickItem* shownWithin(const char* name, int milliseconds)
    {
        return QTest::qWaitFor([&]() { return shown(name); }, milliseconds) ? find(name) : nullptr;
    }

    void click(const char* name)
    {
        QQuickItem* i = find(name);
        ASSERT_NE(i, nullptr) << name;
        ASSERT_TRUE(i->isVisible()) << name;
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    }

    // START clicked on the grid page, once more when its button reads
    // START PROFILING after the expert step.
    void startThroughTheExpertStep()
    {
        click("startProfilingButton");
        ASSERT_TRUE(QTest::qWaitFor([this]() {
            QQuickItem* start = find("startProfilingButton");
            return start && start->property("label").toString() == QStringLiteral("START PROFILING");
        }, 20000));
        click("startProfilingButton");
    }

    // The window's menu entry of that name chosen with the mouse: its menu's
    // title clicked in the menu bar, then the entry in the menu that opens.
    void chooseMenuEntry(const char* name)
    {
        QObject* entry = window->findChild<QObject*>(QLatin1String(name));
        ASSERT_NE(entry, nullptr) << name;
        QObject* menu = entry->property("__parentMenu").value<QObject*>();
        ASSERT_NE(menu, nullptr) << name;
        QQuickItem* title = menu->property("__visualItem").value<QQuickItem*>();
        ASSERT_TRUE(title && title->isVisible()) << "no menu title in the window for " << name;
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint());
        ASSERT_TRUE(QTest::qWaitFor([menu]() { return menu->property("__popupVisible").toBool(); }, 20000)) << name;
        // The menu's rows are made by its content: the one standing for the entry.
        QQuickItem* row = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&]() {
            QQuickItem* content = menu->property("__contentItem").value<QQuickItem*>();
            QList<QQuickItem*> items{ content };
            while (!items.isEmpty() && !row) {
                QQuickItem* i = items.takeFirst();
                if (!i || !i->isVisible())
                    continue;
                if (i->property("__menuItem").value<QObject*>() == entry && i->window() && i->window()->isExposed())
                    row = i;
                items += i->childItems();
            }
            return row != nullptr;
        }, 5000)) << name;
        QTest::mouseClick(row->window(), Qt::LeftButton, Qt::NoModifier,
                          row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        ASSERT_TRUE(QTest::qWaitFor([menu]() { return !menu->property("__popupVisible").toBool(); }, 20000)) << name;
    }

    // The visible items of that name, delegates of lists among them (found through the item tree).
    QList<QQuickItem*> visibleNamed(const char* name) const
    {
        QList<QQuickItem*> found;
        QList<QQuickItem*> todo{ window->contentItem() };
        while (!todo.isEmpty()) {
            QQuickItem* i = todo.takeFirst();
            if (!i->isVisible())
                continue;
            if (i->objectName() == QLatin1String(name))
                found << i;
            todo += i->childItems();
        }
        return found;
    }

    // A click at the point of the item given in parts of its size.
    void clickAt(QQuickItem* i, qreal across = 0.5, qreal down = 0.5)
    {
        ASSERT_NE(i, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          i->mapToScene(QPointF(i->width() * across, i->height() * down)).toPoint());
    }

    // The file named in the open file dialog, as typed by the user.
    void chooseInFileDialog(const QString& path)
    {
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&dialog]() { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; },
            10000));
        QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([]() { return QApplication::activeModalWidget() == nullptr; }, 30000));
    }

    PatchGridIF* grid() const { return OstrelSingleton.currentJobPtr()->patchGrid(); }
    // A grid control point in shot pixels.
    QPointF gridPoint(int index) const
    {
        return item->view()->transformRaw(false).inverted().map(QPointF(grid()->pos(index)));
    }
    // A point of the shot (pixels) where the window shows it.
    QPoint onScreen(QPointF shotPixel) const
    {
        const QPoint rotated = item->view()->transformRaw(false).map(shotPixel).toPoint();
        return item->mapToScene(item->view()->visiblePos(rotated)).toPoint();
    }

    // A corner of the grid dragged with the mouse to a point of the shot (pixels).
    void dragCorner(int index, QPointF shotPixel)
    {
        const QPoint from = onScreen(gridPoint(index));
        const QPoint to = onScreen(shotPixel);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
        // No two presses make a double click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    }

    // The shown window saved as a picture when OSTREL_TEST_SCREENSHOTS names a folder.
    void screenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("OSTREL_TEST_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QSharedPointer<QQuickItemGrabResult> grab = window->contentItem()->grabToImage();
        ASSERT_TRUE(grab);
        QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
        ASSERT_TRUE(ready.wait(5000));
        QDir().mkpath(folder);
        grab->image().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // The current job's grid cells.
    QVector<wbtest::GridCell> cells() const { return wbtest::gridCells(OstrelSingleton.currentJobPtr()); }

    // The shown drop zone of the job's card, else null (cards are made by
    // their list: found through the item tree).
    QQuickItem* dropZone(const QString& job) const
    {
        QList<QQuickItem*> items{ window->contentItem() };
        while (!items.isEmpty()) {
            QQuickItem* i = items.takeFirst();
            if (!i->isVisible())
                continue;
            if (QLatin1String(i->metaObject()->className()).startsWith(QLatin1String("JobDropZone")) &&
                i->property("jobName").toString() == job)
                return i;
            items += i->childItems();
        }
        return nullptr;
    }

    // The job of the window's set-up makes one profile from a daylight and a tungsten shot.
    bool m_dualIlluminant = false;
    // Further chart templates offered beside the ColorChecker.
    QStringList m_moreCharts;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
    CppImageWidget* item = nullptr;
};

class DualIlluminantWindow : public GridPageWindow
{
protected:
    DualIlluminantWindow() { m_dualIlluminant = true; }
};

// A job for daylight and tungsten takes its two shots one after the other on
// its card, as the window's own file route takes them: after the first the
// card offers its drop zone for the second, after the second the grid page shows.
TEST_F(DualIlluminantWindow, TakesBothShotsOnTheJobsCard)
{
    const double daylight[3] = { 0.95047, 1.0, 1.08883 };
    const double tungsten[3] = { 1.09850, 1.0, 0.35585 };
    const QString shots[2] = { shotPath(QStringLiteral("daylight.dng")), shotPath(QStringLiteral("tungsten.dng")) };
    wbtest::writeColorCheckerShotUnder(shots[0], daylight, 0.0);
    wbtest::writeColorCheckerShotUnder(shots[1], tungsten, 0.0);
    // From the welcome page of a first start to the jobs.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("skipIntro"); }, 20000));
    click("skipIntro");
    // The job list is read asynchronously (slowly on a loaded machine).
    ASSERT_TRUE(QTest::qWaitFor([this]() { return dropZone(QStringLiteral("Studio")) != nullptr; }, 60000));
    screenshot(QStringLiteral("dual-before-first-shot"));
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        QQuickItem* zone = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&]() { return (zone = dropZone(QStringLiteral("Studio"))) != nullptr; }, 20000))
            << "no place to drop shot " << s + 1;
        QSignalSpy last(item, &CppImageWidget::signalIsLastShotChanged);
        QMetaObject::invokeMethod(zone, "takeShot", Q_ARG(QVariant, QUrl::fromLocalFile(shots[s]).toString()));
        ASSERT_TRUE(last.wait(120000));
        QTest::qWait(300);
        screenshot(QStringLiteral("dual-after-shot-%1").arg(s + 1));
        EXPECT_EQ(item->getIsLastShot(), s == 1);
        if (s == 0) {
            // The card counts the one shot still to come.
            QQuickItem* next = dropZone(QStringLiteral("Studio"));
            ASSERT_NE(next, nullptr) << "no place to drop the second shot";
            ASSERT_NE(next->parentItem(), nullptr);
            EXPECT_EQ(next->parentItem()->property("remaining").toInt(), 1);
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("gridPlacement"); }, 20000));
    EXPECT_EQ(item->shots().size(), 2);
}

// A grid whose corner the user dragged off the chart does not fit it any more:
// the turn buttons do not carry it along as if it did, but place it anew for
// the turned shot and say when no chart fits there; a full turn brings back
// the grid found on the chart, every cell on its own patch.
TEST_F(GridPageWindow, GridDraggedOffTheChartIsPlacedAnewWhenTheShotTurns)
{
    const QString shot = shotPath(QStringLiteral("upright.dng"));
    wbtest::writeColorCheckerShot(shot, 0.0);
    load(shot);
    ASSERT_FALSE(shown("chartNotFoundNotice"));
    const QVector<wbtest::GridCell> upright = cells();
    ASSERT_EQ(upright.size(), 24);
    const QPointF found = gridPoint(kCorners[1]);

    // The top-right corner pulled down onto the chart's bottom row.
    const QPointF off(found.x() - 40, gridPoint(kCorners[2]).y() - 10);
    dragCorner(kCorners[1], off);
    ASSERT_LT(std::hypot(gridPoint(kCorners[1]).x() - off.x(), gridPoint(kCorners[1]).y() - off.y()), 4.0);
    screenshot(QStringLiteral("grid-corner-dragged-off"));

    struct Step {
        int angle;
        bool notice;
    };
    const Step steps[] = { { 90, true }, { 180, true }, { 270, true }, { 0, false } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.angle);
        click("rotateCWButton");
        ASSERT_EQ(item->view()->rotationAngle(), step.angle);
        // The dragged corner did not travel with the shot.
        EXPECT_GT(std::hypot(gridPoint(kCorners[1]).x() - off.x(), gridPoint(kCorners[1]).y() - off.y()), 100.0);
        EXPECT_TRUE(QTest::qWaitFor([&]() { return shown("chartNotFoundNotice") == step.notice; }, 20000));
        if (step.angle == 180)
            screenshot(QStringLiteral("grid-placed-anew-upside-down"));
    }
    // Upright again: the grid found on the chart, each cell holding its own patch.
    EXPECT_LT(std::hypot(gridPoint(kCorners[1]).x() - found.x(), gridPoint(kCorners[1]).y() - found.y()), 4.0);
    const QVector<wbtest::GridCell> turned = cells();
    ASSERT_EQ(turned.size(), upright.size());
    wbtest::expectSameCells(turned, upright);
}

// The notice over a shot whose chart was not found goes when the user has
// placed the grid on the chart by hand, and stays while the grid lies
// elsewhere (here off the picture).
TEST_F(GridPageWindow, NoChartNoticeGoesOnlyWhenTheGridIsPlacedOnTheChart)
{
    // Where the grid's corners lie on a found chart of the same size.
    const QString upright = shotPath(QStringLiteral("upright.dng"));
    wbtest::writeColorCheckerShot(upright, 0.0);
    load(upright);
    ASSERT_FALSE(shown("chartNotFoundNotice"));
    QPointF corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = gridPoint(kCorners[i]);

    struct Case {
        const char* name;
        double turn;  // of the chart; NAN: a shot without a chart
        bool onChart; // the corners onto the chart's corner patches, else left of the picture
    };
    const Case cases[] = {
        { "chart the search misses, grid dragged onto it", kMissedTurn, true },
        { "no chart, grid dragged off the picture", NAN, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(loadAnew(c.name, c.turn));
        ASSERT_TRUE(shown("chartNotFoundNotice"));
        const QString tag = c.onChart ? QStringLiteral("missed") : QStringLiteral("grey");
        screenshot(QStringLiteral("no-chart-notice-") + tag);

        // Onto the chart: turned about the shot's centre as the chart is.
        const double a = (std::isnan(c.turn) ? 0.0 : c.turn) * M_PI / 180.0;
        const QPointF centre(750.0, 500.0);
        for (int i = 0; i < 4; ++i) {
            const QPointF d = corners[i] - centre;
            const QPointF target = c.onChart ? centre + QPointF(d.x() * std::cos(a) - d.y() * std::sin(a),
                                                                d.x() * std::sin(a) + d.y() * std::cos(a))
                                             : QPointF(i == 0 || i == 3 ? -300.0 : -100.0, i < 2 ? 200.0 : 800.0);
            dragCorner(kCorners[i], target);
        }
        screenshot(QStringLiteral("grid-placed-by-hand-") + tag);
        EXPECT_EQ(shown("chartNotFoundNotice"), !c.onChart);
        EXPECT_EQ(item->getIsChartNotFound(), !c.onChart);
    }
}

// While the grid of a shot without a chart lies where the search left it,
// every cell is paired with its own reference, in the chart's order.
TEST_F(GridPageWindow, GridOfAShotWithoutAChartKeepsTheChartsOrder)
{
    // The reference file's Lab values by name.
    QFile file(QStringLiteral("/usr/share/color/argyll/ref/ColorChecker.cie"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QVector<double>> reference;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() == 4 && QRegularExpression(QStringLiteral("^[A-D]0[1-6]$")).match(QString::fromLatin1(f[0])).hasMatch())
            reference.insert(QString::fromLatin1(f[0]), { f[1].toDouble(), f[2].toDouble(), f[3].toDouble() });
    }
    ASSERT_EQ(reference.size(), 24);

    struct Case {
        const char* name;
        double turn; // of the chart; NAN: a shot without a chart
    };
    const Case cases[] = { { "grey wall", NAN }, { "chart the search misses", kMissedTurn } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(loadAnew(c.name, c.turn));
        ASSERT_TRUE(shown("chartNotFoundNotice"));
        for (const wbtest::GridCell& cell : cells()) {
            SCOPED_TRACE(cell.name.toStdString());
            ASSERT_TRUE(reference.contains(cell.name));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(cell.lab[k], reference.value(cell.name)[k], 0.02);
        }
    }
}

// The end of an ICC run for Capture One on the progress page: the alert says
// what was made, for which converter and where it was written; OK leads to
// quality control.
TEST_F(GridPageWindow, EndOfAnIccRunSaysWhatWasMadeAndWhere)
{
    const QString shot = shotPath(QStringLiteral("studio.dng"));
    wbtest::writeColorCheckerShot(shot, 0.5);
    load(shot);
    ox_Job* job = OstrelSingleton.currentJobPtr();
    job->setC1InsteadOfDCP(true);
    // The quick profile of the shot stands in for the written one; made for the
    // camera's own values, it misses a Capture One job's by far: the thresholds let it pass.
    const QString profile = wbtest::root() + QStringLiteral("/profiles/Studio C1.icc");
    ASSERT_TRUE(wbtest::writeFile(profile, item->view()->quickProfileBytes()));
    ox_Settings::instance()->setOverallDeltaEThreshold(1000.0);
    ox_Settings::instance()->setNeutralDeltaEThreshold(1000.0);
    QQuickItem* page = find("gridPlacement");
    ASSERT_NE(page, nullptr);
    QQmlExpression go(QQmlEngine::contextForObject(window), window,
                      QStringLiteral("Script.goProfilingProgress(profilingPage.clientTarget)"));
    go.evaluate();
    ASSERT_FALSE(go.hasError()) << qPrintable(go.error().toString());
    emit ox_ProfilingThreadMgrIF::instance()->signalProfileCreationDone(profile);
    QQuickItem* alert = find("progressInformationAlert");
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([alert]() { return alert->isVisible(); }, 20000))
        << qPrintable(OstrelSingleton.currentJob.value(QStringLiteral("alertWarningMessage")).toString())
        << qPrintable(OstrelSingleton.currentJob.value(QStringLiteral("alertInformationMessage")).toString());
    EXPECT_EQ(alert->property("titleText").toString(), QStringLiteral("SUCCESS!"));
    EXPECT_EQ(alert->property("messageText").toString(),
              QStringLiteral("Your ICC camera profile for Capture One is ready.\nWritten to ") + profile);
    QTest::qWait(100);
    screenshot(QStringLiteral("icc-run-success"));
    // The whole message is drawn, and the success mark clear of it.
    QQuickItem* message = nullptr;
    QQuickItem* mark = nullptr;
    for (QQuickItem* i : alert->findChildren<QQuickItem*>()) {
        if (i->objectName() == QLatin1String("alertMessage"))
            message = i;
        else if (i->objectName() == QLatin1String("alertMark"))
            mark = i;
    }
    ASSERT_NE(message, nullptr);
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(message->property("truncated").toBool());
    EXPECT_TRUE(mark->isVisible());
    const QRectF text = message->mapRectToScene(
        QRectF(0, 0, message->width(), message->property("contentHeight").toReal()));
    EXPECT_FALSE(mark->mapRectToScene(mark->boundingRect()).intersects(text));
    click("alertCompletedOK");
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([this]() { return shown("gridPlacement"); }, 20000));
}

// A profile of that name that is a link: the user is asked as for any
// profile of that name, and on OVERWRITE the window says that the link was
// not replaced, naming it; the file it points to is untouched.
TEST_F(GridPageWindow, ProfileNameThatIsALinkIsNotReplaced)
{
    const QString shot = shotPath(QStringLiteral("studio.dng"));
    wbtest::writeColorCheckerShot(shot, 0.5);
    load(shot);
    ox_Job* job = OstrelSingleton.currentJobPtr();
    const QString profile = job->profileBasePath() + job->profileName() + QStringLiteral(".dcp");
    const QString kept = wbtest::root() + QStringLiteral("/kept profiles/mine.dcp");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).absolutePath()));
    ASSERT_TRUE(QDir().mkpath(job->profileBasePath()));
    ASSERT_TRUE(wbtest::writeFile(kept, "mine"));
    ASSERT_TRUE(QFile::link(kept, profile));

    startThroughTheExpertStep();
    QQuickItem* question = find("saveProfileAlert");
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([question]() { return question->isVisible(); }, 20000));
    QQuickItem* overwrite = nullptr;
    for (QQuickItem* i : question->findChildren<QQuickItem*>(QStringLiteral("alertOK")))
        overwrite = i;
    ASSERT_NE(overwrite, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      overwrite->mapToScene(QPointF(overwrite->width() / 2, overwrite->height() / 2)).toPoint());

    QQuickItem* alert = shownWithin("progressCriticalAlert", 20000);
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(ox_ProfilingThreadMgrIF::instance()->threadIsRunning());
    EXPECT_EQ(alert->property("titleText").toString(), QStringLiteral("Profile not written"));
    const QString message = alert->property("messageText").toString();
    EXPECT_TRUE(message.contains(profile)) << qPrintable(message);
    EXPECT_TRUE(message.contains(QStringLiteral("link"))) << qPrintable(message);
    QTest::qWait(100);
    screenshot(QStringLiteral("profile-link-refused"));
    for (QQuickItem* i : alert->findChildren<QQuickItem*>(QStringLiteral("alertMessage")))
        EXPECT_FALSE(i->property("truncated").toBool());
    EXPECT_TRUE(QFileInfo(profile).isSymLink());
    QFile mine(kept);
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
    click("alertCompletedOK");
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([this]() { return shown("gridPlacement"); }, 20000));
}

// The shot's file written anew after the shot was opened, of the same size
// and with its time kept: START PROFILING makes no profile from the picture
// read before, and the window says why and what to do, naming the shot.
TEST_F(GridPageWindow, ShotChangedSinceItWasOpenedIsNotProfiled)
{
    const QString shot = shotPath(QStringLiteral("studio.dng"));
    wbtest::writeColorCheckerShot(shot, 0.5);
    load(shot);
    const QByteArray name = QFile::encodeName(shot);
    struct stat opened;
    ASSERT_EQ(::stat(name.constData(), &opened), 0);
    const QString other = wbtest::root() + QStringLiteral("/elsewhere/studio.dng");
    wbtest::writeColorCheckerShot(other, 2.5);
    QFile turned(other);
    ASSERT_TRUE(turned.open(QIODevice::ReadOnly));
    ASSERT_TRUE(wbtest::writeFile(shot, turned.readAll()));
    const struct timespec times[2] = { opened.st_atim, opened.st_mtim };
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    ox_Job* job = OstrelSingleton.currentJobPtr();
    const QString profile = job->profileBasePath() + job->profileName() + QStringLiteral(".dcp");

    startThroughTheExpertStep();
    QQuickItem* alert = shownWithin("progressCriticalAlert", 20000);
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(ox_ProfilingThreadMgrIF::instance()->threadIsRunning());
    EXPECT_EQ(alert->property("titleText").toString(), QStringLiteral("Shot changed"));
    const QString message = alert->property("messageText").toString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"%1\"").arg(shot))) << qPrintable(message);
    EXPECT_TRUE(message.contains(QStringLiteral("Open the shot again"))) << qPrintable(message);
    screenshot(QStringLiteral("shot-changed-refused"));
    for (QQuickItem* i : alert->findChildren<QQuickItem*>(QStringLiteral("alertMessage")))
        EXPECT_FALSE(i->property("truncated").toBool());
    EXPECT_FALSE(QFileInfo::exists(profile)) << qPrintable(profile);
    click("alertCompletedOK");
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([this]() { return shown("gridPlacement"); }, 20000));
}

// Help > Show Intro ticked and unticked on the grid page: the intro shows over
// it and goes, and the page is back as it was, its shot still loaded.
TEST_F(GridPageWindow, IntroShownOverTheGridPageGoesBackToIt)
{
    // The intro was switched off at an earlier start: the menu switches it on.
    ox_Settings::instance()->setShowIntro(false);
    const QString shot = shotPath(QStringLiteral("upright.dng"));
    wbtest::writeColorCheckerShot(shot, 0.0);
    load(shot);
    const QString title = window->property("mainTitle").toString();
    const QStringList shots = OstrelSingleton.currentJobPtr()->m_targets.at(0)->shots;
    ASSERT_FALSE(shots.isEmpty());
    chooseMenuEntry("showIntroMenuItem");
    ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("intro"); }, 20000));
    EXPECT_FALSE(shown("gridPlacement"));
    chooseMenuEntry("showIntroMenuItem");
    EXPECT_TRUE(QTest::qWaitFor([this]() { return !shown("intro"); }, 20000));
    EXPECT_FALSE(shown("frontPage"));
    EXPECT_TRUE(shown("gridPlacement"));
    EXPECT_TRUE(shown("rotateCWButton"));
    EXPECT_EQ(window->property("mainTitle").toString(), title);
    ASSERT_NE(OstrelSingleton.currentJobPtr(), nullptr);
    EXPECT_EQ(OstrelSingleton.currentJobPtr()->m_targets.at(0)->shots, shots);
    EXPECT_EQ(item->shots().size(), 1);
    screenshot(QStringLiteral("grid-after-intro"));
}

// Quit chosen in the window's menu while the job's shot hangs in a read (a
// network folder whose server went away): the window and the jobs go within
// a bound, long before the read would end.
TEST_F(GridPageWindow, QuitWhileTheShotHangsInAReadEndsTheProgram)
{
    testsupport::HungMount mount((wbtest::root() + QStringLiteral("/hung")).toStdString(), "chart.dng", 1 << 20);
    if (!mount.ok())
        GTEST_SKIP() << "no FUSE mount here (needs root and /dev/fuse)";
    if (shown("skipIntro"))
        click("skipIntro");
    OstrelSingleton.dropShot(QString::fromStdString(mount.filePath()));
    ASSERT_TRUE(mount.waitForRead(60000));
    QSignalSpy quitting(engine.get(), &QQmlEngine::quit);
    chooseMenuEntry("quitMenuItem");
    ASSERT_EQ(quitting.count(), 1);
    QElapsedTimer timer;
    timer.start();
    // What the program does once its event loop has ended.
    engine.reset();
    wbtest::shutdownController();
    EXPECT_LT(timer.elapsed(), 60000);
}

class TargetPageWindow : public GridPageWindow
{
protected:
    TargetPageWindow()
    {
        for (int i = 1; i <= 6; ++i)
            m_moreCharts << QStringLiteral("Chart %1").arg(i);
    }
};

// A reference file chosen for a chart far down the target list: the list
// stays where it was, the chart and its new reference in view.
TEST_F(TargetPageWindow, ChartWhoseReferenceChangedStaysInView)
{
    const QString other = ox_Application::templatesDirPath() + QStringLiteral("/References/Other CC.cie");
    ASSERT_TRUE(QFile::copy(ox_Application::templatesDirPath() + QStringLiteral("/References/ColorChecker.cie"), other));
    if (shown("skipIntro"))
        click("skipIntro");
    click("manageJobsButton");
    ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("manageJobs"); }, 20000));
    QQuickItem* cell = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        for (QQuickItem* c : visibleNamed("jobTileCell"))
            if (c->property("jobName").toString() == QLatin1String("Studio"))
                cell = c;
        return cell != nullptr;
    }, 60000));
    QTest::mouseMove(window, cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 3)).toPoint());
    QQuickItem* edit = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&]() { return (edit = visibleNamed("tile_edit").value(0)) != nullptr; }, 20000));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      edit->mapToScene(QPointF(edit->width() / 2, edit->height() / 2)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("selectTargets"); }, 20000));

    // The wheel turned over the list down to its end.
    QQuickItem* list = find("targetList");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return list->property("count").toInt() == 7; }, 60000));
    const QPointF middle = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    for (int i = 0; i < 40 && !list->property("atYEnd").toBool(); ++i) {
        QWheelEvent wheel(middle, middle, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(window, &wheel);
        QTest::qWait(20);
    }
    ASSERT_TRUE(QTest::qWaitFor([&]() { return list->property("atYEnd").toBool(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !list->property("moving").toBool(); }, 20000));
    const QRectF listArea = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    // The lowest reference button shown: the last chart's.
    QQuickItem* button = nullptr;
    for (QQuickItem* b : visibleNamed("referenceButton")) {
        const QRectF r = b->mapRectToScene(QRectF(0, 0, b->width(), b->height()));
        if (listArea.contains(r) && (!button || r.top() > button->mapToScene(QPointF(0, 0)).y()))
            button = b;
    }
    ASSERT_NE(button, nullptr);
    QQuickItem* element = button;
    while (element && element->property("referenceFolder").isNull())
        element = element->parentItem();
    ASSERT_NE(element, nullptr);
    const QString chart = element->property("name").toString();
    // The list runs by name: the ColorChecker comes last.
    ASSERT_EQ(chart, QStringLiteral("ColorChecker"));
    screenshot(QStringLiteral("targets-before-reference"));

    clickAt(button);
    ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(other));

    // The chart with its new reference, where the user left it.
    QTest::qWait(500);
    screenshot(QStringLiteral("targets-after-reference-early"));
    QQuickItem* shownChart = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        shownChart = nullptr;
        for (QQuickItem* label : visibleNamed("referenceName")) {
            if (label->property("text").toString() != QStringLiteral("Other CC.cie"))
                continue;
            const QRectF r = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
            if (listArea.contains(r))
                shownChart = label;
        }
        return shownChart != nullptr;
    }, 10000)) << "the chart whose reference changed is out of view";
    QTest::qWait(200);
    screenshot(QStringLiteral("targets-after-reference"));
    EXPECT_TRUE(list->property("atYEnd").toBool());
}

// A job for D65 and Std. Illuminant A made in the window of one chart chosen
// twice, with a spectral reference: its save is refused in the window, in
// words, and no job is written.
TEST_F(GridPageWindow, DualIlluminantJobOfAChartChosenTwiceIsRefusedAtItsSave)
{
    // The chart's 24 patches as reflectance spectra, 380 to 730 nm in 10 nm steps.
    QByteArray spectra = "CGATS.17\nNUMBER_OF_FIELDS 37\nBEGIN_DATA_FORMAT\nSAMPLE_ID";
    for (int nm = 380; nm <= 730; nm += 10)
        spectra += " SPECTRAL_" + QByteArray::number(nm);
    spectra += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 24\nBEGIN_DATA\n";
    for (int p = 0; p < 24; ++p) {
        spectra += QByteArray(1, char('A' + p / 6)) + QByteArray::number(p % 6 + 1).rightJustified(2, '0');
        for (int nm = 380; nm <= 730; nm += 10)
            spectra += ' ' + QByteArray::number(5.0 + 3.5 * p + (nm - 380) * (p % 3) / 50.0, 'f', 3);
        spectra += '\n';
    }
    spectra += "END_DATA\n";
    const QString reference = wbtest::root() + QStringLiteral("/references/Spectral CC.cie");
    ASSERT_TRUE(wbtest::writeFile(reference, spectra));
    const QString jobFile = ox_Application::jobsDirPath() + QStringLiteral("/Lights.xml");

    if (shown("skipIntro"))
        click("skipIntro");
    click("manageJobsButton");
    ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("manageJobs"); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("newJobButton"); }, 60000));
    click("newJobButton");
    ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("selectTargets"); }, 20000));
    QQuickItem* list = find("targetList");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return list->property("count").toInt() == 1; }, 60000));

    // The chart: its panel shows under the pointer; SELECT, then its adding half and CONTINUE.
    QQuickItem* panel = nullptr;
    const auto panelShown = [&]() { return (panel = visibleNamed("selectionPanel").value(0)) != nullptr; };
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        QTest::mouseMove(window, list->mapToScene(QPointF(list->width() * 0.8, 100)).toPoint());
        return panelShown();
    }, 20000));
    clickAt(panel);
    const auto charts = []() {
        const ox_Job* j = OstrelSingleton.job();
        return j ? j->m_targets.chartCount() : -1;
    };
    ASSERT_TRUE(QTest::qWaitFor([&]() { return charts() == 1; }, 20000));
    // A new job is the controller's default job until it is saved.
    ox_Job* job = OstrelSingleton.job();
    ASSERT_TRUE(QTest::qWaitFor(panelShown, 20000));
    clickAt(panel, 0.75);
    ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("multiTargetAlert"); }, 20000));
    click("multiTargetContinue");
    ASSERT_TRUE(QTest::qWaitFor([&]() { return charts() == 2; }, 20000));
    ASSERT_EQ(OstrelSingleton.job(), job);

    // Its reference: the spectral one, chosen in the file dialog.
    ASSERT_TRUE(QTest::qWaitFor(panelShown, 20000));
    QQuickItem* button = panel->findChild<QQuickItem*>(QStringLiteral("referenceButton"));
    ASSERT_NE(button, nullptr);
    clickAt(button);
    ASSERT_NO_FATAL_FAILURE(chooseInFileDialog(reference));
    ASSERT_TRUE(QTest::qWaitFor([this]() {
        const QQuickItem* name = visibleNamed("referenceName").value(0);
        return name && name->property("text").toString() == QLatin1String("Spectral CC.cie");
    }, 30000));
    ASSERT_TRUE(job->isReferenceSpectral());

    // Temperature on the expert page, then SAVE under a new name.
    click("expertModeButton");
    QQuickItem* temperature = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        return (temperature = visibleNamed("expertCombo_cameraIlluminant").value(0)) != nullptr;
    }, 60000));
    clickAt(temperature->findChild<QQuickItem*>(QStringLiteral("comboSelectionLabel")));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        QQuickItem* rows = temperature->findChild<QQuickItem*>(QStringLiteral("comboList"));
        if (!rows || !rows->isVisible())
            return false;
        QList<QQuickItem*> todo = rows->childItems();
        while (!todo.isEmpty() && !row) {
            QQuickItem* i = todo.takeFirst();
            if (i->isVisible() && i->property("text").toString() == QLatin1String("D65 + Std. Illuminant A"))
                row = i;
            todo += i->childItems();
        }
        return row != nullptr;
    }, 5000));
    clickAt(row);
    ASSERT_TRUE(QTest::qWaitFor([job]() { return job->expertSettings()->illuminantCameraVal() == 1; }, 20000));
    click("expertSaveButton");
    ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("jobSettingsSaveAlert"); }, 20000));
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    for (const char c : { 'L', 'i', 'g', 'h', 't', 's' })
        QTest::keyClick(window, c);
    click("alertSaveJobSave");

    // Refused where the user is, in words; nothing written.
    QQuickItem* alert = find("alertGeneric");
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([alert]() { return alert->isVisible(); }, 20000));
    EXPECT_EQ(alert->property("titleText").toString(), QStringLiteral("Cannot Save Job"));
    EXPECT_EQ(alert->property("messageText").toString(),
              QStringLiteral("Temperature 'D65 + Std. Illuminant A' requires a single chart"));
    QTest::qWait(100);
    screenshot(QStringLiteral("dual-several-charts-refused"));
    EXPECT_FALSE(QFileInfo::exists(jobFile));
    click("alertGenericOK");
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(shown("jobSettings"));
    EXPECT_FALSE(QFileInfo::exists(jobFile));
}

} // namespace
