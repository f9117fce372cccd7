// Pages of the profiling road loaded from the program's resources with a
// recording stand-in controller: the progress page's bars and CANCEL, the
// target and shot selector (the shots list counts from 1, the controller from
// 0), the grid bottom bar's NEXT / START PROFILING, its overwrite question and
// BACK, the set bar's list, the film-curve drop filter, the patch card's
// verdict dots and the quality bar's compare list.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTextLayout>
#include <QFont>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QJSValue>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "QmlPagesTestController.h"

namespace {

// Googletest runs SetUp of a global environment once before the first test and TearDown after the
// last, so one application object serves the whole run. Windows, fonts and event handling in Qt
// Quick need a QGuiApplication to exist first, and creating it here instead of during static
// initialisation means main has already begun.
class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these are static; plain locals would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "controller_qml_pages_tests";
        static char* argv[] = {name, nullptr};
        app_.reset(new QGuiApplication(argc, argv));
    }
    // Destroys the application while main is still running. Googletest owns the environment object
    // itself, so kApplication must not be deleted by hand.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// The targets UI XML of n targets, the one at current marked; shotsCount each.
QString targetsXml(int n, int current, int shotsCount = 1)
{
    // Indexes count from 0 here. targetsXml(3, 1, 2) writes Chart 0, Chart 1 and Chart 2 with two
    // shots each and marks Chart 1; a current outside 0 to n-1 marks no target.
    QString xml = QStringLiteral("<targets>\n");
    for (int i = 0; i < n; ++i) {
        xml += i == current ? QStringLiteral("<target current='true'>") : QStringLiteral("<target>");
        // arg() replaces every occurrence of the lowest-numbered marker, so the first call fills
        // both %1 places with i and the second fills %2 with shotsCount. Swapping the two calls
        // would swap the values.
        xml += QStringLiteral("<index>%1</index><name>Chart %1</name><targetIcon></targetIcon><shotsCount>%2</shotsCount>"
                              "</target>\n")
                   .arg(i)
                   .arg(shotsCount);
    }
    return xml + QStringLiteral("</targets>\n");
}

// The shots UI XML: indexes from 1 as the job writes them.
QString shotsXml(int n, int current)
{
    // The parameter current counts from 0 although the written index counts from 1: shotsXml(2, 0)
    // writes shots 1 and 2 and marks shot 1.
    QString xml = QStringLiteral("<shots>\n");
    for (int k = 0; k < n; ++k) {
        xml += k == current ? QStringLiteral("<shot current='true'>") : QStringLiteral("<shot>");
        xml += QStringLiteral("<index>%1</index><path>/shots/%1.dng</path><targetIcon></targetIcon></shot>\n").arg(k + 1);
    }
    return xml + QStringLiteral("</shots>\n");
}

// Googletest builds a new fixture for each test, so no test sees another's maps, engine or
// recorded calls. A test steers a page by inserting values into the property maps, which notify
// the bindings that read them, and judges it by the items' properties and by the calls the
// controller recorded.
class QmlPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The keys run u0, u5, u10 up to u1200, each holding its own number, so a size read as
        // props.u75 is 75 and page geometry comes out unscaled. FT_6 to FT_80 follow the same
        // scheme in steps of 1.
        for (int u = 0; u <= 1200; u += 5)
            props.insert(QStringLiteral("u%1").arg(u), u);
        for (int f = 6; f <= 80; ++f)
            props.insert(QStringLiteral("FT_%1").arg(f), f);
        font.insert(QStringLiteral("name"), QStringLiteral("Roboto"));
        currentJob.insert(QStringLiteral("name"), QStringLiteral("Studio"));
        currentJob.insert(QStringLiteral("progressValue"), 0);
        currentJob.insert(QStringLiteral("C1TifProgress"), 0);
        // Empty text stands for no targets and no shots yet; the selector test inserts real XML
        // after its page has loaded.
        currentJob.insert(QStringLiteral("targets"), QString());
        currentJob.insert(QStringLiteral("currentTargetShots"), QString());
        // Prefix and name together make the full name the tests expect in recorded calls: "Cam-"
        // and "Studio" give "Cam-Studio". Changing either value here changes those expectations
        // too.
        currentJob.insert(QStringLiteral("profileNamePrefix"), QStringLiteral("Cam-"));
        currentJob.insert(QStringLiteral("profileName"), QStringLiteral("Studio"));
        currentJob.insert(QStringLiteral("profileNameTag"), QStringLiteral("DCP"));
        currentJob.insert(QStringLiteral("isC1InsteadOfDCP"), false);
        for (const char* key : {"alertWarningTitle", "alertWarningMessage", "alertCriticalTitle", "alertCriticalMessage",
                                "alertInformationTitle", "alertInformationMessage"})
            currentJob.insert(QLatin1String(key), QString());

        // The context must be complete before the first load, because pages look these names up as
        // they are created. setContextProperty takes no ownership of the objects; they are members
        // of the fixture and have to outlive the engine.
        engine.reset(new QQmlEngine);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("OstrelQt"), &controller);
        context->setContextProperty(QStringLiteral("props"), &props);
        context->setContextProperty(QStringLiteral("currentJob"), &currentJob);
        context->setContextProperty(QStringLiteral("qaPatchInfo"), &patchInfo);
        context->setContextProperty(QStringLiteral("qaColorPicker"), &colorPicker);
        context->setContextProperty(QStringLiteral("allSets"), &allSets);
        context->setContextProperty(QStringLiteral("allProfiles"), &allProfiles);
        for (const char* id : {"robotoBold", "robotoMedium", "robotoLight", "robotoRegular"})
            context->setContextProperty(QLatin1String(id), &font);
        // The window stays hidden at first. Property checks work without it being shown, but a
        // test that sends mouse or key events has to show it and wait until it is exposed.
        window.reset(new QQuickWindow);
        window->resize(1200, 800);
    }

    void TearDown() override
    {
        // Order matters: the items go first, while the window they are placed in and the engine
        // that runs their bindings still exist; the window goes next and the engine last. The
        // controller and maps are members, so they are still there throughout.
        items.clear();
        window.reset();
        engine.reset();
    }

    // A component of the resources (or QML text) put into the window.
    QQuickItem* load(const QString& url, const QByteArray& text = QByteArray())
    {
        QQmlComponent component(engine.get());
        if (text.isEmpty())
            component.loadUrl(QUrl(url));
        else
            component.setData(text, QUrl(url));
        // create() returns null when the QML has errors. The EXPECT below then prints them but
        // does not end the test, so a caller has to check the returned item before using it.
        QObject* object = component.create();
        EXPECT_NE(object, nullptr) << qPrintable(component.errorString());
        QQuickItem* item = qobject_cast<QQuickItem*>(object);
        // A root object that is not a visual item cannot be placed in the window, so it is deleted
        // here; delete on null, after a failed create, does nothing.
        if (!item) {
            delete object;
            return nullptr;
        }
        // setParentItem sets only the visual parent, which does not own the item. Ownership goes
        // to items, so the raw pointer returned is valid until items.clear() or TearDown.
        item->setParentItem(window->contentItem());
        items.emplace_back(item);
        return item;
    }

    // Searches depth first through the visual children and returns the first match, or null.
    // Visual children include the rows a list view creates, which need not be QObject children of
    // the page. The root itself is not compared, it must not be null, and hidden items are found
    // as well.
    static QQuickItem* child(QQuickItem* root, const QString& name)
    {
        for (QQuickItem* i : root->childItems()) {
            if (i->objectName() == name)
                return i;
            if (QQuickItem* found = child(i, name))
                return found;
        }
        return nullptr;
    }

    // The grid page's bottom bar on a stand-in grid page (pageText), bound to
    // it and to a stand-in target selector of that many targets, that one
    // selected; a null bar when it does not load.
    struct GridBar
    {
        // The page and the selector are filled in even when the bar fails to load; bar is set
        // last, once it is wired up, so a non-null bar means the whole set is ready.
        QQuickItem* page = nullptr;
        QQuickItem* selector = nullptr;
        QQuickItem* bar = nullptr;
    };
    GridBar loadGridBottomBar(const QByteArray& pageText, int targets, int selected)
    {
        // The selector counts from 0 and does not limit itself: with targetCount 2 and target 1
        // selected, 1 + 1 >= 2 makes it the last, yet selectNextTarget would still go on to 2. It
        // is up to the bar to ask first, and a bar that did not would show up as a wrong
        // currentSelectedTarget.
        static const QByteArray selectorText =
            "import QtQuick 2.3\n"
            "Item {\n"
            "  property int currentSelectedTarget: 0\n property int targetCount: 1\n"
            "  function isFirstTargetSelected() { return currentSelectedTarget === 0 }\n"
            "  function isLastTargetSelected() { return currentSelectedTarget + 1 >= targetCount }\n"
            "  function selectNextTarget() { currentSelectedTarget++ }\n"
            "  function selectPreviousTarget() { currentSelectedTarget-- }\n"
            "}\n";
        GridBar grid;
        grid.page = load(QStringLiteral("file:///qml-pages-test/GridPage.qml"), pageText);
        grid.selector = load(QStringLiteral("file:///qml-pages-test/Selector.qml"), selectorText);
        QQuickItem* bar = load(QStringLiteral("qrc:/qml/profile/GridBottomBar.qml"));
        if (!bar)
            return grid;
        grid.page->setSize(QSizeF(1200, 725));
        // The bar moves from the window's content item into the page, so a search from the page
        // also reaches what belongs to the bar, such as the saveProfileAlert question. The owner
        // remains items.
        bar->setParentItem(grid.page);
        bar->setSize(QSizeF(1200, 75));
        // The selector gets its final count and selection before the bar is bound to it, so the
        // bar's first look at it already sees the state under test.
        grid.selector->setProperty("targetCount", targets);
        grid.selector->setProperty("currentSelectedTarget", selected);
        bar->setProperty("gridPage", QVariant::fromValue<QObject*>(grid.page));
        bar->setProperty("targetsSelector", QVariant::fromValue<QObject*>(grid.selector));
        grid.bar = bar;
        return grid;
    }

    // The item's centre is mapped to scene coordinates, which are the window's own, and the press
    // and release go through the window like a user's click. The window must be exposed and the
    // item laid out. The ASSERT leaves only this helper, so the calling test goes on after a null
    // item.
    void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // XmlListModel reads its text on a thread of its own.
    // Generous: the list models are filled on a thread, which a busy machine delays.
    static bool waitFor(const std::function<bool()>& ready) { return QTest::qWaitFor(ready, 20000); }

    // Functions written in QML take and return QVariant, hence the argument types. An invalid
    // argument means none is passed. If the function does not exist, or returns nothing, the
    // result is an invalid QVariant, which reads as false or as an empty string.
    static QVariant call(QObject* object, const char* function, const QVariant& argument = QVariant())
    {
        QVariant result;
        if (argument.isValid())
            QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, argument));
        else
            QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result));
        return result;
    }

    // The controller and maps are declared before the engine and the window, so they are destroyed
    // after them; the engine's context holds bare pointers to them. Keep that order when adding a
    // member that pages refer to.
    QmlPagesTestController controller;
    QQmlPropertyMap props;
    QQmlPropertyMap font;
    QQmlPropertyMap currentJob;
    QQmlPropertyMap patchInfo;
    QQmlPropertyMap colorPicker;
    QQmlPropertyMap allSets;
    QQmlPropertyMap allProfiles;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::vector<std::unique_ptr<QQuickItem>> items;
};

// Runs one page through rising progress values without reloading it, so each row also shows that
// the bars, the text and the button follow a change. The last part clicks CANCEL and looks for the
// action it leaves on the client.
TEST_F(QmlPages, ProgressPageFillsThreeBarsAndOffersCancelBelow99)
{
    QQuickItem* page = load(QStringLiteral("qrc:/qml/profile/ProfilingProgress.qml"));
    ASSERT_NE(page, nullptr);
    // Stands in for the object the page reports to. The action key is inserted up front so that
    // the page has a property to write, and the click at the end is judged by its value.
    QQmlPropertyMap client;
    client.insert(QStringLiteral("action"), QString());
    page->setProperty("clientTarget", QVariant::fromValue<QObject*>(&client));
    page->setSize(QSizeF(1200, 725));

    struct Row
    {
        QVariant progress;
        double bars[3];
        const char* text;
        bool cancel;
    };
    // The expected bars fit 3 * (progress - 33 * b) for bar b, held between 0 and 100. At 50, bar
    // 0 gives 150 and is full, bar 1 gives 3 * 17 = 51 and bar 2 is below zero, so empty. At 100
    // the last bar gives 102, which std::min below limits to 100. Progress is given as a number in
    // the first row and as text in the others.
    const Row rows[] = {
        {0, {0, 0, 0}, "0% complete", true},
        {QStringLiteral("12.5"), {37.5, 0, 0}, "12.5% complete", true},
        {QStringLiteral("50"), {100, 51, 0}, "50% complete", true},
        {QStringLiteral("70"), {100, 100, 12}, "70% complete", true},
        {QStringLiteral("99"), {100, 100, 99}, "99% complete", false},
        {QStringLiteral("100"), {100, 100, 102}, "100% complete", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        currentJob.insert(QStringLiteral("progressValue"), row.progress);
        for (int b = 0; b < 3; ++b) {
            QQuickItem* track = child(page, QStringLiteral("progressBar%1").arg(b));
            ASSERT_NE(track, nullptr);
            // The filled part is the first visual child of its track, and value(0) gives null
            // rather than going out of range if the track is empty.
            QQuickItem* bar = track->childItems().value(0);
            ASSERT_NE(bar, nullptr);
            EXPECT_NEAR(bar->property("progressValue").toDouble(), std::min(100.0, row.bars[b]), 1e-9) << "bar " << b;
            // A full bar is green, any other white.
            EXPECT_EQ(bar->property("progressColor").value<QColor>(),
                      row.bars[b] >= 100 ? QColor(QStringLiteral("#497B3F")) : QColor(Qt::white))
                << "bar " << b;
        }
        EXPECT_EQ(child(page, QStringLiteral("progressText"))->property("text").toString(), QLatin1String(row.text));
        // isVisible is false when the item or a visual ancestor is hidden; it does not depend on
        // the window being shown. The table puts the change at 99, where CANCEL is already gone.
        EXPECT_EQ(child(page, QStringLiteral("cancelProfilingButton"))->isVisible(), row.cancel);
    }

    // The last row left progress at 100, where CANCEL is hidden, so a value below 99 brings the
    // button back before it is clicked.
    currentJob.insert(QStringLiteral("progressValue"), QStringLiteral("40"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    click(child(page, QStringLiteral("cancelProfilingButton")));
    EXPECT_EQ(client.value(QStringLiteral("action")).toString(), QStringLiteral("cancelProfiling"));
}

TEST_F(QmlPages, SelectorFollowsTheCurrentTargetAndLoadsShotsCountedFromZero)
{
    QQuickItem* selector = load(QStringLiteral("qrc:/qml/profile/TargetsAndShotsSelector.qml"));
    ASSERT_NE(selector, nullptr);
    selector->setSize(QSizeF(1000, 75));
    // Target 1 of three is current and has two shots. The selector parses this text off the main
    // thread, so the test has to wait for targetCount before reading anything else.
    currentJob.insert(QStringLiteral("targets"), targetsXml(3, 1, 2));
    currentJob.insert(QStringLiteral("currentTargetShots"), shotsXml(2, 0));
    ASSERT_TRUE(waitFor([&]() { return selector->property("targetCount").toInt() == 3; }));

    // The mark follows the target the controller made current.
    EXPECT_EQ(selector->property("currentSelectedTarget").toInt(), 1);
    EXPECT_FALSE(call(selector, "isFirstTargetSelected").toBool());
    EXPECT_FALSE(call(selector, "isLastTargetSelected").toBool());
    // Going on from target 1 selects 2, the last, and tells the controller; another step forward
    // must stay there and send nothing. The checks count on takeCalls emptying the record each
    // time.
    call(selector, "selectNextTarget");
    EXPECT_EQ(controller.takeCalls(), QStringList(QStringLiteral("selectTarget4Profiling:2")));
    EXPECT_TRUE(call(selector, "isLastTargetSelected").toBool());
    call(selector, "selectNextTarget");
    EXPECT_TRUE(controller.takeCalls().isEmpty());
    // Three steps back from target 2 give only two calls, for 1 and 0. The third finds the first
    // target selected and must not ask for -1.
    call(selector, "selectPreviousTarget");
    call(selector, "selectPreviousTarget");
    call(selector, "selectPreviousTarget");
    EXPECT_EQ(controller.takeCalls(),
              (QStringList{QStringLiteral("selectTarget4Profiling:1"), QStringLiteral("selectTarget4Profiling:0")}));
    EXPECT_TRUE(call(selector, "isFirstTargetSelected").toBool());

    // The shot count of the current target opens its shots; the second shot
    // (index 2 in the shots list) is shot 1 for the controller.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QQuickItem* badge = nullptr;
    // The list creates its rows in its own time, so each poll searches again from the selector and
    // accepts the first badge only once it is visible. Target 0 is selected by now. The lambda
    // writes badge by reference for the click that follows.
    ASSERT_TRUE(waitFor([&]() {
        QQuickItem* list = child(selector, QStringLiteral("targetList"));
        QQuickItem* first = list ? child(list, QStringLiteral("shotsBadge")) : nullptr;
        badge = first && first->isVisible() ? first : nullptr;
        return badge != nullptr;
    }));
    click(badge);
    EXPECT_FALSE(selector->property("showTargets").toBool());
    QQuickItem* shots = child(selector, QStringLiteral("shotList"));
    ASSERT_NE(shots, nullptr);
    ASSERT_TRUE(waitFor([&]() { return shots->property("count").toInt() == 2; }));
    // Skips one cell 116 wide and goes half a cell, 58, into the next, which gives x 174 inside
    // the list; 37 is about half of the selector's height of 75. A change of the cell width in the
    // page has to be followed here.
    const QPointF second = shots->mapToScene(QPointF(116 + 58, 37));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, second.toPoint());
    EXPECT_EQ(controller.takeCalls(), QStringList(QStringLiteral("loadShot4Profiling:1")));
    // Choosing a shot also closes the shots list and brings the targets back.
    EXPECT_TRUE(selector->property("showTargets").toBool());
}

TEST_F(QmlPages, GridBottomBarStartsAfterTheLastTargetAndTheExpertStep)
{
    // The page only counts what the bar asks of it, so a row can tell a started run from an expert
    // step. The empty zoom functions give the bar's zoom buttons something to call.
    const QByteArray stubs = "import QtQuick 2.3\n"
                             "Item {\n"
                             "  property int starts: 0\n property int expertSteps: 0\n property int backs: 0\n"
                             "  property int zooms: 0\n"
                             "  property QtObject clientTarget: QtObject { function zoomIn() {} function zoomOut() {} }\n"
                             "  function startProfiling() { starts++ }\n"
                             "  function showExpertStep() { expertSteps++ }\n"
                             "  function back() { backs++ }\n"
                             "}\n";
    struct Row
    {
        const char* name;
        int targets;
        int selected;
        bool expert;
        bool exists;
        const char* label;
        // After one click: the selected target, expert steps, runs started, the overwrite question.
        int selectedAfter;
        int expertSteps;
        int starts;
        bool asked;
    };
    // The label says NEXT as long as another target or the expert step lies ahead. With two
    // targets and the first selected, the click moves the selection to 1 and starts nothing; with
    // the second selected, the same click starts one run. In the last row the name exists already,
    // so the question appears and starts stays at 0.
    const Row rows[] = {
        {"one target", 1, 0, false, false, "START PROFILING", 0, 0, 1, false},
        {"one target, expert step", 1, 0, true, false, "NEXT", 0, 1, 0, false},
        {"first of two", 2, 0, false, false, "NEXT", 1, 0, 0, false},
        {"last of two", 2, 1, false, false, "START PROFILING", 1, 0, 1, false},
        {"name taken", 1, 0, false, true, "START PROFILING", 0, 0, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GridBar grid = loadGridBottomBar(stubs, row.targets, row.selected);
        QQuickItem* page = grid.page;
        QQuickItem* selector = grid.selector;
        QQuickItem* bar = grid.bar;
        ASSERT_NE(bar, nullptr);
        bar->setProperty("expertEnabled", row.expert);
        // Has to be set before startClicked, since the answer decides whether the run starts or
        // the overwrite question opens.
        controller.profileExists = row.exists;

        QQuickItem* start = child(bar, QStringLiteral("startProfilingButton"));
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->property("label").toString(), QLatin1String(row.label));
        // Calls the bar's function directly, so the window can stay hidden for the rows that need
        // no mouse.
        call(bar, "startClicked");
        EXPECT_EQ(selector->property("currentSelectedTarget").toInt(), row.selectedAfter);
        EXPECT_EQ(page->property("expertSteps").toInt(), row.expertSteps);
        EXPECT_EQ(page->property("starts").toInt(), row.starts);
        QQuickItem* alert = child(page, QStringLiteral("saveProfileAlert"));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->isVisible(), row.asked);
        if (row.asked) {
            // RENAME keeps the page and the name; OVERWRITE starts.
            EXPECT_TRUE(controller.takeCalls().contains(QStringLiteral("doesProfileExist:Cam-Studio")));
            QQuickItem* field = child(bar, QStringLiteral("profileNameField"));
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            click(child(alert, QStringLiteral("alertCancel")));
            EXPECT_FALSE(alert->isVisible());
            EXPECT_EQ(page->property("starts").toInt(), 0);
            EXPECT_EQ(field->property("text").toString(), QStringLiteral("Studio"));
            // The refusal only closed the question, so a second attempt has to ask again;
            // confirming it now brings starts from 0 to exactly 1.
            call(bar, "startClicked");
            click(child(alert, QStringLiteral("alertOK")));
            EXPECT_EQ(page->property("starts").toInt(), 1);
            window->hide();
        }
        // Each row loads its own page, selector and bar. Clearing them, and the calls recorded so
        // far, keeps the next row's counters and record its own; the pointers of this row are dead
        // from here on.
        items.clear();
        controller.takeCalls();
    }
}

// BACK selects the previous target in grid placement, and leaves the expert
// step (back to the grid) whichever target is selected.
TEST_F(QmlPages, GridBottomBarBackLeavesTheExpertStepOnAnyTarget)
{
    // The bar recognises the expert step by the page's settingsShown, which each row sets before
    // the click. The backs counter tells leaving through the page from stepping back in the
    // selector.
    const QByteArray stubs = "import QtQuick 2.3\n"
                             "Item {\n"
                             "  property int backs: 0\n property bool settingsShown: false\n"
                             "  property QtObject clientTarget: QtObject { function zoomIn() {} function zoomOut() {} }\n"
                             "  function back() { backs++ }\n"
                             "}\n";
    struct Row
    {
        const char* name;
        int targets;
        int selected;
        bool expertStep;
        int selectedAfter;
        int backs;
    };
    // In grid placement BACK on target 1 selects 0 and leaves backs at 0, while on target 0 there
    // is nothing before it and the page goes back once. In the expert step the page goes back once
    // and the selection stays, even at target 1 of two.
    const Row rows[] = {
        {"first target", 2, 0, false, 0, 1},
        {"second target", 2, 1, false, 0, 0},
        {"expert step after the last of two", 2, 1, true, 1, 1},
        {"expert step of one target", 1, 0, true, 0, 1},
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GridBar grid = loadGridBottomBar(stubs, row.targets, row.selected);
        QQuickItem* page = grid.page;
        QQuickItem* selector = grid.selector;
        QQuickItem* bar = grid.bar;
        ASSERT_NE(bar, nullptr);
        page->setProperty("settingsShown", row.expertStep);

        click(child(bar, QStringLiteral("gridBackButton")));
        EXPECT_EQ(selector->property("currentSelectedTarget").toInt(), row.selectedAfter);
        EXPECT_EQ(page->property("backs").toInt(), row.backs);
        items.clear();
        controller.takeCalls();
    }
}

// The set bar lists the sets the controller publishes, also those added
// while the page is open (a duplicated set).
TEST_F(QmlPages, SetBarListFollowsThePublishedSets)
{
    // The published list is one string with the names separated by "|". It is inserted before the
    // bar loads, and later inserts under the same key reach the combo through its binding.
    allSets.insert(QStringLiteral("list"), QStringLiteral("Studio"));
    QQuickItem* bar = load(QStringLiteral("qrc:/qml/misc/ExpertModeBar.qml"));
    ASSERT_NE(bar, nullptr);
    bar->setSize(QSizeF(1200, 75));
    QMetaObject::invokeMethod(bar, "init", Q_ARG(QVariant, QStringLiteral("Studio")));
    QQuickItem* combo = child(bar, QStringLiteral("setsCombo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->property("dynamicDataProvider").toString(), QStringLiteral("Studio"));

    // The second list no longer holds "Studio", the set the bar was opened with; the combo must
    // still take the new list as it is.
    for (const QString& list : {QStringLiteral("Studio|Studio Copy"), QStringLiteral("Studio Copy")}) {
        SCOPED_TRACE(qPrintable(list));
        allSets.insert(QStringLiteral("list"), list);
        EXPECT_EQ(combo->property("dynamicDataProvider").toString(), list);
    }
}

TEST_F(QmlPages, ProfileNameFieldRefusesFileNameCharactersAndReportsEdits)
{
    QQuickItem* bar = load(QStringLiteral("qrc:/qml/profile/GridBottomBar.qml"));
    ASSERT_NE(bar, nullptr);
    bar->setSize(QSizeF(1200, 75));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QQuickItem* field = child(bar, QStringLiteral("profileNameField"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(controller.takeCalls().isEmpty()) << "the name the controller gave is not sent back";
    click(field);
    field->forceActiveFocus();
    // The click puts the cursor wherever the centre of the field falls, so End moves it behind
    // "Studio" before typing.
    QTest::keyClick(window.get(), Qt::Key_End);
    for (char c : std::string(" A/B\\C:D*E?F\"G<H>I|J"))
        QTest::keyClick(window.get(), c);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Studio ABCDEFGHIJ"));
    const QStringList calls = controller.takeCalls();
    ASSERT_FALSE(calls.isEmpty());
    // The whole name goes with its prefix and the prefix's length.
    EXPECT_EQ(calls.last(), QStringLiteral("setProfileName:Cam-Studio ABCDEFGHIJ,4"));
}

TEST_F(QmlPages, FilmCurveDropTakesOnlyTheFirstTiffFile)
{
    QQuickItem* drop = load(QStringLiteral("qrc:/qml/profile/FilmCurveExtractionDrop.qml"));
    ASSERT_NE(drop, nullptr);
    struct Row
    {
        const char* name;
        QStringList urls;
        const char* taken;
    };
    // Only the first URL is judged: a raw file followed by a TIFF gives nothing rather than the
    // second file. The suffix is compared without regard to case, and a bare path or a remote
    // address is refused even with a TIFF suffix.
    const Row rows[] = {
        {"two TIFFs", {QStringLiteral("file:///c1/a.tif"), QStringLiteral("file:///c1/b.tif")}, "file:///c1/a.tif"},
        {"upper-case suffix", {QStringLiteral("file:///c1/A.TIFF")}, "file:///c1/A.TIFF"},
        {"a raw file first", {QStringLiteral("file:///c1/a.dng"), QStringLiteral("file:///c1/b.tif")}, ""},
        {"a JPEG", {QStringLiteral("file:///c1/a.jpg")}, ""},
        {"no file URL", {QStringLiteral("/c1/a.tif")}, ""},
        {"remote", {QStringLiteral("https://example.org/a.tif")}, ""},
        {"nothing", {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A QVariant holding an empty list is still valid, so the "nothing" row does pass its
        // empty list to the function instead of calling it without an argument.
        EXPECT_EQ(call(drop, "acceptedUrl", QVariant(row.urls)).toString(), QLatin1String(row.taken));
    }
}

TEST_F(QmlPages, PatchCardDotsJudgeGreyAndColourPatches)
{
    QQuickItem* card = load(QStringLiteral("qrc:/qml/profile/QAPatchInfo.qml"));
    ASSERT_NE(card, nullptr);
    struct Row
    {
        const char* name;
        bool grey;
        double delL, delC, delE;
        const char* dot;
    };
    // Default limits: grey L 2, C 2, dE 3; colour dE 5 and 10.
    const Row defaults[] = {
        {"grey within", true, -2.0, 2.0, 3.0, "#90ee90"},
        {"grey lightness off", true, 2.1, 0.0, 1.0, "#ff0000"},
        {"grey chroma off", true, 0.0, -2.5, 1.0, "#ff0000"},
        {"grey delta E off", true, 0.0, 0.0, 3.2, "#ff0000"},
        {"colour good", false, 9.0, 9.0, 4.9, "#90ee90"},
        {"colour fair", false, 0.0, 0.0, 5.0, "#ffff00"},
        {"colour poor", false, 0.0, 0.0, 10.0, "#ff0000"},
    };
    // The rows sit on the limits. Grey passes with exactly -2.0, 2.0 and 3.0, so those limits are
    // inclusive and the sign of L and C does not count. For colour the limits are exclusive: 4.9
    // is green, 5.0 already yellow and 10.0 red, and the 9.0 for L and C has no influence.
    for (const Row& row : defaults) {
        SCOPED_TRACE(row.name);
        patchInfo.insert(QStringLiteral("isGrey"), row.grey);
        // The card gets its figures as text with one decimal, so the table has to use values that
        // one decimal can hold; 2.04 would arrive as 2.0 and pass.
        patchInfo.insert(QStringLiteral("delL"), QString::number(row.delL, 'f', 1));
        patchInfo.insert(QStringLiteral("delC"), QString::number(row.delC, 'f', 1));
        patchInfo.insert(QStringLiteral("delE"), QString::number(row.delE, 'f', 1));
        // Going through QColor makes the comparison independent of how the card writes a colour: a
        // name such as "yellow" and "#ffff00" both give "#ffff00".
        EXPECT_EQ(QColor(call(card, "deltaEDot").toString()).name(), QLatin1String(row.dot));
    }
    // The preferences' limits replace the defaults.
    patchInfo.insert(QStringLiteral("limE1"), 1.0);
    patchInfo.insert(QStringLiteral("limE2"), 2.0);
    patchInfo.insert(QStringLiteral("isGrey"), false);
    // 1.5 lies between the new limits 1.0 and 2.0 and so is yellow; under the default limit of 5
    // it would have been green.
    patchInfo.insert(QStringLiteral("delE"), QStringLiteral("1.5"));
    EXPECT_EQ(QColor(call(card, "deltaEDot").toString()).name(), QStringLiteral("#ffff00"));
    {
        // A German window reads "2,5": judged as 2.5, not as no value.
        const struct Restore {
            // A default-constructed QLocale is the default locale of that moment, so this
            // remembers it, and the destructor puts it back when the block is left, also through a
            // failed ASSERT. Without it the German notation would carry over into later tests.
            QLocale before;
            ~Restore() { QLocale::setDefault(before); }
        } restore{};
        QLocale::setDefault(QLocale(QLocale::German));
        // Read as 2.5 this is above the second limit of 2.0 and therefore red.
        patchInfo.insert(QStringLiteral("delE"), QStringLiteral("2,5"));
        EXPECT_EQ(QColor(call(card, "deltaEDot").toString()).name(), QStringLiteral("#ff0000"));
    }

    // Shown below a point in the upper half, above one in the lower half.
    QQuickItem* shot = load(QStringLiteral("file:///qml-pages-test/Shot.qml"), "import QtQuick 2.3\nItem { width: 800; height: 600 }\n");
    card->setProperty("clientTarget", QVariant::fromValue<QObject*>(shot));
    patchInfo.insert(QStringLiteral("x"), 400);
    patchInfo.insert(QStringLiteral("y"), 100);
    EXPECT_DOUBLE_EQ(card->y(), 110);
    patchInfo.insert(QStringLiteral("y"), 500);
    EXPECT_DOUBLE_EQ(card->y(), 500 - 10 - card->height());
    EXPECT_DOUBLE_EQ(card->x(), 400 - card->width() / 2);
}

// The half stops of the exposure list are written as the window's language
// writes numbers; the values stored stay in C notation.
TEST_F(QmlPages, ExposureOffsetsInTheWindowsNotation)
{
    const struct Restore {
        QLocale before;
        ~Restore() { QLocale::setDefault(before); }
    } restore{};
    const struct {
        QLocale::Language language;
        const char* labels;
    } rows[] = { { QLocale::German, "None |0,5|1|1,5|2" }, { QLocale::English, "None |0.5|1|1.5|2" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(QLocale::languageToString(row.language).toStdString());
        // The language has to be set before the load below, because the labels are made while the
        // script is evaluated.
        QLocale::setDefault(QLocale(row.language));
        // A fresh engine reads the lists in this language.
        items.clear();
        engine->clearComponentCache();
        // The language number in the address gives each round a document of its own, so the second
        // text is not taken for the first one.
        QQuickItem* lists = load(QStringLiteral("file:///qml-pages-test/Exposure%1.qml").arg(int(row.language)),
                                 "import QtQuick 2.3\nimport \"qrc:/qml/script.js\" as Script\n"
                                 "Item {\n"
                                 "  property string labels: Script.cbexposureOffset.rows.map(function (r) { return r.label }).join(\"|\")\n"
                                 "  property string values: Script.cbexposureOffset.rows.map(function (r) { return r.value }).join(\"|\")\n"
                                 "}\n");
        ASSERT_NE(lists, nullptr);
        EXPECT_EQ(lists->property("labels").toString(), QLatin1String(row.labels));
        // The values are the same in both languages, with a point, while the labels change; the
        // label "None " ends in a blank that its value does not have.
        EXPECT_EQ(lists->property("values").toString(), QStringLiteral("None|0.5|1|1.5|2"));
    }
}

TEST_F(QmlPages, EmptyRowOfTheCustomIlluminantListIsNoChoice)
{
    struct Row
    {
        const char* name;
        const char* illuminants;
        const char* chosen;
    };
    // An empty list from the controller still fills one row, which is why both cases expect a
    // count of 1 below. A null chosen means that clicking that row must report nothing.
    const Row rows[] = {
        {"empty folder: one empty row", "", nullptr},
        {"one illuminant", "Museum LED", "Museum LED"},
    };
    // The outer item plays the combo box: the list calls its selectionChanged, which collects the
    // values. concat makes a new array, so chosen is assigned anew instead of being altered in
    // place. fill() loads the rows through the same script function the pages can use and then
    // opens the list.
    QQuickItem* combo = load(QStringLiteral("qrc:/qml/misc/PopupListTest.qml"), QByteArray(R"(
import QtQuick 2.3
import "qrc:/qml/misc"
import "qrc:/qml/script.js" as Script
Item {
    width: 600
    height: 400
    property var chosen: []
    function selectionChanged(value, label) { chosen = chosen.concat([value]) }
    function fill() {
        Script.initStaticListModel({ model: list.model, listName: "cbilluminants_custom" })
        list.open()
    }
    PopupListView { id: list; objectName: "popupList"; x: 100; y: 50; width: 300; combo: parent }
}
)"));
    ASSERT_NE(combo, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QQuickItem* list = child(combo, QStringLiteral("popupList"));
    ASSERT_NE(list, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        controller.customIlluminants = QLatin1String(row.illuminants);
        combo->setProperty("chosen", QVariantList());
        call(combo, "fill");
        ASSERT_EQ(list->property("count").toInt(), 1);
        // The rows of the last fill go, the new ones are drawn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The spy is created before update() is called, so the frame it asks for cannot pass
        // unnoticed. The click must wait for that frame, since only then are the new rows laid out
        // where the mouse will hit them.
        QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
        window->update();
        ASSERT_TRUE(drawn.wait(20000));
        const QPointF firstRow = list->mapToScene(QPointF(list->width() / 2, list->property("itemHeight").toReal() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, firstRow.toPoint());
        // A QML var holding a JavaScript array can reach C++ as a QJSValue, so it is unwrapped
        // first and then turned into a list.
        const QVariantList chosen = combo->property("chosen").value<QJSValue>().toVariant().toList();
        EXPECT_EQ(chosen, row.chosen ? QVariantList{QLatin1String(row.chosen)} : QVariantList());
        // Nothing chosen: the list stays open for another choice.
        EXPECT_EQ(list->property("isOpen").toBool(), row.chosen == nullptr);
        // The empty row leaves the list open, so it is closed here and the next row starts from
        // the same state.
        call(list, "close");
    }
}

TEST_F(QmlPages, AlertWrapsLongNamesAndPathsInsideItsDialog)
{
    QQuickItem* alert = load(QStringLiteral("qrc:/qml/misc/AlertGeneric.qml"));
    ASSERT_NE(alert, nullptr);
    alert->setSize(QSizeF(1200, 800));
    // The 300 equal letters offer no place to break a line, so a wrap at word boundaries alone
    // would run out of the dialog.
    const QString path = QStringLiteral("/home/studio/") + QString(300, QLatin1Char('x')) + QStringLiteral(".xml");
    struct Row
    {
        const char* name;
        QString title;
        QString message;
    };
    // A path breaks after a slash, not inside a name or its extension.
    const QString jobPath = QStringLiteral("Written to /home/studio/.local/share/icc/OstrelRAW/"
                                           "OstrelTestCam1-Museum-Repro-Job.icc");
    const Row rows[] = {
        {"a path without blanks", QStringLiteral("Cannot Save Job"), QStringLiteral("Cannot write ") + path},
        {"a name without blanks as the title", QString(120, QLatin1Char('N')), QStringLiteral("Please check the name.")},
        {"a job file's path", QStringLiteral("Cannot Save Job"), jobPath},
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        alert->setProperty("titleText", row.title);
        alert->setProperty("messageText", row.message);
        alert->setVisible(true);
        // contentWidth is the width the text really takes. If it is greater than the item's own
        // width, the text is drawn beyond its box; the 1 allows for rounding.
        for (const char* name : {"alertTitle", "alertMessage"}) {
            QQuickItem* text = child(alert, QLatin1String(name));
            ASSERT_NE(text, nullptr) << name;
            // Drawn inside its own width, so within the dialog.
            EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 1) << name;
        }
        // The item does not tell where its lines break, so for this message the layout is repeated
        // with the same text, font and width and the resulting lines are examined.
        if (row.message == jobPath) {
            // The lines as the dialog lays them out: no name is cut.
            QQuickItem* text = child(alert, QStringLiteral("alertMessage"));
            QFont font = text->property("font").value<QFont>();
            // The font property holds the size asked for, while fontInfo holds the size really
            // used after any fitting to the box. The copy has to use the second, or its lines
            // would break elsewhere.
            font.setPixelSize(text->property("fontInfo").value<QVariantMap>().value(QStringLiteral("pixelSize")).toInt());
            QTextLayout layout(text->property("text").toString(), font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            QStringList lines;
            // createLine returns an invalid line once the text is used up, which ends the loop.
            // The width must be set before textLength is read, because only then is it known how
            // much text fits on the line.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(text->width());
                // Zero-width spaces allow a break without being seen; they are removed so that the
                // search below compares only what a reader sees.
                lines << layout.text().mid(line.textStart(), line.textLength()).remove(QChar(0x200b));
            }
            layout.endLayout();
            // The path must really have been broken, otherwise finding "Job.icc" on one line would
            // prove nothing. A break after a hyphen in the file name is accepted; one inside
            // "Job.icc" is not.
            ASSERT_GT(lines.size(), 1);
            bool whole = false;
            for (const QString& line : lines)
                whole = whole || line.contains(QStringLiteral("Job.icc"));
            EXPECT_TRUE(whole) << qPrintable(lines.join(QStringLiteral(" | ")));
        }
    }
}

// A warning at the end of a run says the whole of a long message, readable,
// with no mark drawn over it; a success keeps its mark.
TEST_F(QmlPages, RunAlertShowsTheWholeMessage)
{
    QQuickItem* alert = load(QStringLiteral("qrc:/qml/misc/AlertJobCompleted.qml"));
    ASSERT_NE(alert, nullptr);
    alert->setSize(QSizeF(1200, 800));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QString poor = QStringLiteral(
        "The profile 'Ostrel TestCam 1 Walk DCP.dcp' was written, but it is poor: its colours miss the chart's by a "
        "mean delta E of 43.2, above the red threshold of 10.0 in the preferences. Check that the grid sits on the "
        "chart, that the light was even and the exposure right, and that the reference file belongs to this chart.");
    alert->setProperty("titleText", QStringLiteral("Poor profile"));
    alert->setProperty("messageText", poor);
    alert->setProperty("showSuccess", false);
    alert->setVisible(true);
    QQuickItem* message = child(alert, QStringLiteral("alertMessage"));
    QQuickItem* mark = child(alert, QStringLiteral("alertMark"));
    ASSERT_NE(message, nullptr);
    ASSERT_NE(mark, nullptr);
    // truncated is true when the text was cut to fit, so this is the check that the whole message
    // is shown.
    EXPECT_FALSE(message->property("truncated").toBool());
    EXPECT_FALSE(mark->isVisible());
    // The German text, longer still, is set no smaller than 15 px: the picture gives it room.
    const QString german = QString::fromUtf8(
        "Das Profil 'Ostrel TestCam 1 Walk DCP.dcp' wurde geschrieben, ist aber schwach: Seine Farben weichen von "
        "denen der Farbtafel im Mittel um \xce\x94" "E 43,2 ab, mehr als 5,0 in den Einstellungen (\xe2\x80\x9e"
        "Mittleres \xe2\x88\x86" "E gesamt: rot ab\xe2\x80\x9c). Pr\xc3\xbc" "fen Sie, ob das Raster auf den "
        "Feldern der Farbtafel liegt und die Referenz zur Farbtafel geh\xc3\xb6rt, und starten Sie die Profilierung "
        "erneut.");
    // The literal above is split after some escapes because a hex escape takes in all hex digits
    // that follow: the E after the delta and the f in "Prüfen" would otherwise be read as part of
    // the character code.
    alert->setProperty("messageText", german);
    QCoreApplication::processEvents();
    EXPECT_FALSE(message->property("truncated").toBool());
    // The real size after fitting counts here; a text that fits only because it shrank below 15
    // would pass the truncation check but not this one.
    EXPECT_GE(message->property("fontInfo").value<QVariantMap>().value(QStringLiteral("pixelSize")).toInt(), 15);
    // Within the white part of the dialog, clear of the button row.
    EXPECT_LE(message->property("contentHeight").toReal(), message->height() + 1);
    QQuickItem* ok = child(alert, QStringLiteral("alertCompletedOK"));
    ASSERT_NE(ok, nullptr);
    // Both points are in scene coordinates, so this is the gap between the lower edge of the
    // message box and the upper edge of the OK button, at least 10.
    EXPECT_GE(ok->mapToScene(QPointF()).y() - message->mapToScene(QPointF(0, message->height())).y(), 10.0);
    // The picture that gave the message room is drawn smaller, not cut.
    QQuickItem* picture = nullptr;
    // The picture is recognised by the file name of its source. Items without a source property
    // give an empty address and do not match.
    for (QQuickItem* item : alert->findChildren<QQuickItem*>())
        if (item->property("source").toUrl().fileName() == QLatin1String("cute.png"))
            picture = item;
    ASSERT_NE(picture, nullptr);
    // A height below 140 shows that the picture did give way for this text; without that, the two
    // checks of its painted size would not test the shrunken state.
    ASSERT_LT(picture->height(), 140.0);
    EXPECT_LE(picture->property("paintedHeight").toReal(), picture->height() + 0.5);
    EXPECT_LE(picture->property("paintedWidth").toReal(), picture->width() + 0.5);
    alert->setProperty("showSuccess", true);
    EXPECT_TRUE(mark->isVisible());
}

TEST_F(QmlPages, LongJobNameStaysOnItsCard)
{
    QQuickItem* card = load(QStringLiteral("qrc:/qml/job/JobInfoView.qml"));
    ASSERT_NE(card, nullptr);
    card->setSize(QSizeF(1200, 550));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QQuickItem* name = child(card, QStringLiteral("jobCardName"));
    ASSERT_NE(name, nullptr);
    struct Row
    {
        const char* name;
        QString jobName;
        bool shortened;
    };
    // The second name replaces 12 blanks by "Museum Archive " and so has 180 characters with
    // places to break; the third is 150 letters without any. Both must be shortened, the short one
    // must not be.
    const Row rows[] = {
        {"short", QStringLiteral("Studio Daylight"), false},
        {"long words", QString(12, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("Museum Archive ")), true},
        {"one long word", QString(150, QLatin1Char('W')), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        card->setProperty("jobName", row.jobName);
        // The name has to stay in its box in both directions, since wrapping alone could keep the
        // width and still run out below.
        EXPECT_LE(name->property("contentWidth").toReal(), name->width() + 1);
        EXPECT_LE(name->property("contentHeight").toReal(), name->height() + 1);
        EXPECT_EQ(name->property("truncated").toBool(), row.shortened);
    }
}

TEST_F(QmlPages, ExpertTabOfAnOutputChoosesItForTheSaveDialog)
{
    struct Row
    {
        const char* name;
        bool processMode;
        bool c1Before;
        const char* tab;
        bool c1After;
    };
    // Only the tab of one particular output changes the choice, and only with processMode off. The
    // rows start from the opposite value where a change is expected, so a tab that did nothing
    // would fail; the last two check that the earlier value survives.
    const Row rows[] = {
        {"Capture One tab on the job's expert page", false, false, "expertTab_C1", true},
        {"camera tab on the job's expert page", false, true, "expertTab_CAMERA", false},
        {"all-profiles tab keeps the output", false, true, "expertTab_ALL", true},
        {"Capture One tab on the profiling page keeps the output", true, false, "expertTab_C1", false},
    };
    for (const char* key : {"expertAllAllLocked", "expertCameraAllLocked", "expertC1AllLocked", "expertIccAllLocked",
                            "expertRemoveAllTab"})
        currentJob.insert(QLatin1String(key), false);
    currentJob.insert(QStringLiteral("profileNameTag"), QString());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before the page is loaded, so both toggles start from the state the row describes.
        currentJob.insert(QStringLiteral("isC1InsteadOfDCP"), row.c1Before);
        // The tabs and the save dialog's toggle are not connected to each other in this page. They
        // meet only in the shared currentJob, so a toggle that follows the tab shows the choice
        // went through the job.
        QQuickItem* page = load(QStringLiteral("qrc:/qml/misc/ExpertPageTest.qml"), QByteArray(R"(
import QtQuick 2.3
import "qrc:/qml/misc"
Item {
    width: 1200
    height: 300
    property alias processMode: tabs.processMode
    ExpertModeToggle { id: tabs; objectName: "tabs" }
    DcpC1Toggle { objectName: "saveDialogToggle"; y: 100 }
}
)"));
        ASSERT_NE(page, nullptr);
        page->setProperty("processMode", row.processMode);
        QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
        window->update();
        ASSERT_TRUE(drawn.wait(20000));
        click(child(page, QLatin1String(row.tab)));
        // The state is the tab's name without its prefix of ten characters: "expertTab_C1" gives
        // "C1".
        EXPECT_EQ(child(page, QStringLiteral("tabs"))->property("state").toString(),
                  QString::fromLatin1(row.tab).mid(int(std::strlen("expertTab_"))));
        EXPECT_EQ(currentJob.value(QStringLiteral("isC1InsteadOfDCP")).toBool(), row.c1After);
        EXPECT_EQ(child(page, QStringLiteral("saveDialogToggle"))->property("isC1").toBool(), row.c1After);
        items.clear();
    }
}

// The quality bar gives the compare box the room its caption would take
// beside it: a long name of the camera shows whole beside the profile name,
// and no block of the bar runs under the next one, even beside a profile
// name long enough to be shortened itself.
TEST_F(QmlPages, CompareBoxShowsALongNameWhole)
{
    const QString longName = QStringLiteral("Ostrel TestCam 1 Doppelte Studiobeleuchtung");
    // The list holds both names separated by "|". The long name is also the one chosen for
    // comparison, so it has to fit into the closed box.
    allProfiles.insert(QStringLiteral("list"), QStringLiteral("Ostrel TestCam 1 Demo|") + longName);
    currentJob.insert(QStringLiteral("compareProfileName"), longName);
    currentJob.insert(QStringLiteral("profileNamePrefix"), QStringLiteral("Ostrel TestCam 1 "));
    QQuickItem* bar = load(QStringLiteral("qrc:/qml/profile/QaBottomBar.qml"));
    ASSERT_NE(bar, nullptr);
    bar->setSize(QSizeF(1200, 75));
    bar->setY(725);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QQuickItem* combo = child(bar, QStringLiteral("compareCombo"));
    ASSERT_NE(combo, nullptr);
    QQuickItem* label = child(combo, QStringLiteral("comboSelectionLabel"));
    QQuickItem* check = child(bar, QStringLiteral("compareCheckbox"));
    QQuickItem* name = child(bar, QStringLiteral("qaProfileName"));
    QQuickItem* finder = child(bar, QStringLiteral("showInFinderButton"));
    QQuickItem* quit = child(bar, QStringLiteral("qaQuitButton"));
    ASSERT_TRUE(label && check && name && finder && quit);
    // Turns an item's own rectangle into scene coordinates, so that blocks with different parents
    // can be compared with one another.
    const auto box = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };

    // compareWhole false only leaves out the check for a cut compare name; the rules against
    // overlapping blocks hold in both cases.
    const struct {
        const char* profileName;
        bool compareWhole;
    } cases[] = { { "Demo", true }, { "Doppelte Studiobeleuchtung Tageslicht mit Polfilter", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profileName);
        currentJob.insert(QStringLiteral("profileName"), QString::fromUtf8(c.profileName));
        // The rows are laid out anew before a frame is drawn; the first frame
        // may have been begun before the change.
        QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
        // An idle window draws nothing, so each poll asks for another frame until two have been
        // swapped since the name changed.
        ASSERT_TRUE(QTest::qWaitFor([&]() {
            window->update();
            return drawn.count() >= 2;
        }, 20000));
        // The text property keeps the whole name even when it is drawn shortened, so truncated is
        // needed besides to know what is visible.
        EXPECT_EQ(label->property("text").toString(), longName);
        if (c.compareWhole) {
            EXPECT_FALSE(label->property("truncated").toBool());
        }
        const QRectF barBox = box(bar);
        const QRectF comboBox = box(combo);
        EXPECT_TRUE(barBox.contains(comboBox));
        EXPECT_TRUE(barBox.contains(box(check)));
        // The compare box must end before the show-in-finder button starts, and the profile name
        // before the quit button. Touching edges are allowed.
        EXPECT_LE(comboBox.right(), box(finder).left());
        EXPECT_LE(box(name).right(), box(quit).left());
    }
}

// The compare list of the quality bar opens as wide as its box, a long name
// shortened inside it, and a click on that name chooses it.
TEST_F(QmlPages, CompareListIsAsWideAsItsBox)
{
    const QString longName = QStringLiteral("Ostrel TestCam 1 Studio Daylight Copy Stand Repro with Polariser Filter 2");
    allProfiles.insert(QStringLiteral("list"),
                       QStringLiteral("Ostrel TestCam 1 Walk ICC|") + longName + QStringLiteral("|Ostrel TestCam 1 Museum"));
    currentJob.insert(QStringLiteral("compareProfileName"), QStringLiteral("Ostrel TestCam 1 Walk ICC"));
    QQuickItem* bar = load(QStringLiteral("qrc:/qml/profile/QaBottomBar.qml"));
    ASSERT_NE(bar, nullptr);
    bar->setSize(QSizeF(1200, 75));
    bar->setY(725);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    QQuickItem* combo = child(bar, QStringLiteral("compareCombo"));
    ASSERT_NE(combo, nullptr);
    QQuickItem* selection = combo->property("selectionArea").value<QQuickItem*>();
    ASSERT_NE(selection, nullptr);
    click(selection);
    // Searched from the window's content item, because an open list may be placed outside the bar
    // that it belongs to.
    QQuickItem* list = child(window->contentItem(), QStringLiteral("comboList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());

    // The box is measured from the selection area's left edge with the combo's comboWidth, and the
    // open list may differ from it by half a pixel at either side.
    const QRectF box = selection->mapRectToScene(QRectF(0, 0, combo->property("comboWidth").toReal(), selection->height()));
    const QRectF shown = list->mapRectToScene(list->boundingRect());
    EXPECT_GE(shown.left(), box.left() - 0.5);
    EXPECT_LE(shown.right(), box.right() + 0.5);
    EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(shown));

    QQuickItem* label = nullptr;
    QList<QQuickItem*> todo = list->childItems();
    // Goes through the list level by level until an item shows the long name. Items without a text
    // property read as an empty string and are passed over.
    while (!todo.isEmpty() && !label) {
        QQuickItem* item = todo.takeFirst();
        todo += item->childItems();
        if (item->property("text").toString() == longName)
            label = item;
    }
    ASSERT_NE(label, nullptr);
    // The name is too long for the list on purpose: it has to be shortened, and its label must lie
    // fully inside the list.
    EXPECT_TRUE(label->property("truncated").toBool());
    EXPECT_TRUE(shown.contains(label->mapRectToScene(QRectF(0, 0, label->width(), label->height()))));
    // Drops the calls made while the page loaded and the list opened, so the comparison below sees
    // only what the click caused.
    controller.takeCalls();
    click(label);
    // The controller must get the full name although the row shows a shortened one, and exactly
    // one call is allowed.
    EXPECT_EQ(controller.takeCalls(), QStringList(QStringLiteral("selectedProfileCompareChanged:") + longName));
    EXPECT_FALSE(list->isVisible());
}

} // namespace
