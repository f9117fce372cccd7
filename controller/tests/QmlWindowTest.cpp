// The main window as the program loads it: the maps reach the QML, the menu
// is drawn in the window and its entries reach the controller, the intro
// switch shows and stores the intro, the intro's pictures speak the window's
// language, the manual opens (at the film-curve chapter from that page),
// values on the light pages are drawn readable, and the manage page's
// switches leave the tiles' pictures free.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "NoPermissionOverride.h"
#include "OstrelQt.h"
#include "UrlCatcher.h"
#include "mainQuick.h"
#include "ox_Application.h"
#include "ox_PreferencesDialog.h"
#include "ox_Settings.h"

namespace {

// WCAG 2 relative luminance of an sRGB colour.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The item's box in the window, cut by every clipping item above it.
QRect shownBox(QQuickItem* item)
{
    QRectF box = item->mapRectToScene(item->boundingRect());
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->clip())
            box &= p->mapRectToScene(p->boundingRect());
    return box.toAlignedRect();
}

// The contrast of a text as drawn: the colour that fills most of its box is
// its background, the pixel that stands out most from it is its text.
double drawnContrast(const QImage& shot, const QRect& box)
{
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(it.key(), background));
    return best;
}

using testsupport::NoPermissionOverride;

// While it lives, the desktop has no program to open files or addresses
// with: no launcher on the search path and no browser named.
class NoDesktopLauncher
{
public:
    NoDesktopLauncher()
        : m_path(qgetenv("PATH")), m_browser(qgetenv("BROWSER")), m_defaultBrowser(qgetenv("DEFAULT_BROWSER"))
    {
        qputenv("PATH", QFile::encodeName(ctltest::root() + QStringLiteral("/no-programs")));
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    }
    ~NoDesktopLauncher()
    {
        qputenv("PATH", m_path);
        restore("BROWSER", m_browser);
        restore("DEFAULT_BROWSER", m_defaultBrowser);
    }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray m_path;
    QByteArray m_browser;
    QByteArray m_defaultBrowser;
};

class QmlWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::resetDataFolder();
        ctltest::writeJob(QStringLiteral("Alpha"));
        ctltest::writeJob(QStringLiteral("Beta"), true);
        ctltest::writeJob(QStringLiteral("Gamma"));
        writeMoreFiles();
        ox_Settings::instance()->setShowIntro(false);
        controller.reset(new OstrelQt);
        controller->init(QStringLiteral("/usr/bin/OstrelRAW"));
        // The window shows the workbench item.
        registerQmlTypes();
        engine.reset(new QQmlApplicationEngine);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("OstrelQt"), controller.get());
        context->setContextProperty(QStringLiteral("props"), &controller->props);
        context->setContextProperty(QStringLiteral("allJobs"), &controller->allJobs);
        context->setContextProperty(QStringLiteral("allEnabledJobs"), &controller->allEnabledJobs);
        context->setContextProperty(QStringLiteral("allTargets"), &controller->allTargets);
        context->setContextProperty(QStringLiteral("allSets"), &controller->allSets);
        context->setContextProperty(QStringLiteral("allProfiles"), &controller->allProfiles);
        context->setContextProperty(QStringLiteral("currentJob"), &controller->currentJob);
        context->setContextProperty(QStringLiteral("qaPatchInfo"), &controller->qaPatchInfo);
        context->setContextProperty(QStringLiteral("qaColorPicker"), &controller->qaColorPicker);
        engine->load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        engine.reset();
        controller.reset();
    }

    // Further files of the data folder, written before start-up.
    virtual void writeMoreFiles() {}

    QObject* find(const char* name) const { return window->findChild<QObject*>(QLatin1String(name)); }

    // A click at the centre of the item, through the window.
    void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // The first visible item of that name.
    QQuickItem* visibleItem(const char* name) const
    {
        return shownItems(window->contentItem(), { QLatin1String(name) }).value(0);
    }

    // Waits until a visible item of that name exists (list models read their XML on threads of their own).
    QQuickItem* waitForItem(const char* name)
    {
        QQuickItem* found = nullptr;
        (void)QTest::qWaitFor([&]() { return (found = visibleItem(name)) != nullptr; }, 60000);
        return found;
    }

    // The pointer over the manage page's tile of that job, whose hover bar then shows.
    void pointAtTile(const QString& jobName)
    {
        QQuickItem* cell = nullptr;
        (void)QTest::qWaitFor([&]() {
            for (QQuickItem* c : shownItems(window->contentItem(), { QStringLiteral("jobTileCell") }))
                if (c->property("jobName").toString() == jobName)
                    cell = c;
            return cell != nullptr;
        }, 60000);
        ASSERT_NE(cell, nullptr) << qPrintable(jobName);
        QTest::mouseMove(window, cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 3)).toPoint());
        ASSERT_TRUE(QTest::qWaitFor([this]() { return visibleItem("tile_delete") != nullptr; }, 20000));
    }

    // MANAGE JOBS, the edit button of Alpha's tile, then EXPERT MODE.
    void openExpertPageOfAlpha()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        click(qobject_cast<QQuickItem*>(find("manageJobsButton")));
        ASSERT_TRUE(shown("manageJobs"));
        pointAtTile(QStringLiteral("Alpha"));
        click(visibleItem("tile_edit"));
        ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("selectTargets"); }, 20000));
        click(waitForItem("expertModeButton"));
    }

    // Types text over the focused field's text, as a user does.
    void typeOver(const QString& text)
    {
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    bool shown(const char* name) const
    {
        QObject* o = find(name);
        return o && o->property("visible").toBool();
    }

    // The window's content as drawn.
    QImage drawn()
    {
        QSharedPointer<QQuickItemGrabResult> grab = window->contentItem()->grabToImage();
        if (!grab)
            return QImage();
        QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
        if (!ready.wait(5000))
            return QImage();
        return grab->image().convertToFormat(QImage::Format_RGB32);
    }

    void eval(const QString& expression)
    {
        QQmlExpression e(QQmlEngine::contextForObject(window), window, expression);
        e.evaluate();
        ASSERT_FALSE(e.hasError()) << qPrintable(e.error().toString());
    }

    // The visible items below root that match, nearest first.
    static QList<QQuickItem*> shownItems(QQuickItem* root, const std::function<bool(QQuickItem*)>& matches)
    {
        QList<QQuickItem*> found;
        QList<QQuickItem*> todo = root->childItems();
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeFirst();
            todo += item->childItems();
            if (item->isVisible() && matches(item))
                found << item;
        }
        return found;
    }
    // The visible items below root with one of those object names, nearest first.
    static QList<QQuickItem*> shownItems(QQuickItem* root, const QStringList& names)
    {
        return shownItems(root, [&names](QQuickItem* item) { return names.contains(item->objectName()); });
    }

    // Visible texts with something to show, wholly inside the window, whose
    // object name or QML type is that name.
    QList<QQuickItem*> shownTexts(const QString& name) const
    {
        QList<QQuickItem*> found;
        QList<QQuickItem*> todo = window->contentItem()->childItems();
        const QRect area(QPoint(0, 0), window->size());
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeFirst();
            todo += item->childItems();
            const bool named = item->objectName() == name
                               || QLatin1String(item->metaObject()->className()).startsWith(name + QLatin1Char('_'));
            const bool drawsSomething =
                !item->property("text").toString().isEmpty() || !item->property("source").toUrl().isEmpty();
            if (!named || !item->isVisible() || !drawsSomething)
                continue;
            const QRect box = item->mapRectToScene(item->boundingRect()).toAlignedRect();
            const QRect shown = shownBox(item);
            if (area.contains(shown) && shown.width() >= box.width() - 1 && shown.height() >= box.height() - 1)
                found << item;
        }
        return found;
    }

    std::unique_ptr<OstrelQt> controller;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
};

TEST_F(QmlWindow, SizedByTheLayoutUnitsAndListingTheEnabledJobs)
{
    EXPECT_EQ(window->width(), 1200);
    EXPECT_EQ(window->height(), 800);
    EXPECT_EQ(window->title(), QStringLiteral("OstrelRAW"));
    QObject* list = find("jobsList");
    ASSERT_NE(list, nullptr);
    // The list model reads the XML asynchronously (slowly on a loaded machine).
    EXPECT_TRUE(QTest::qWaitFor([list]() { return list->property("count").toInt() >= 2; }, 60000));
    EXPECT_EQ(list->property("count").toInt(), 2);
}

TEST_F(QmlWindow, MenuEntriesInTheWindowReachTheController)
{
    QObject* quit = find("quitMenuItem");
    QObject* intro = find("showIntroMenuItem");
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(window->property("menuBar").value<QObject*>() != nullptr);

    // Show Intro: the controller asks for the opposite of the stored value,
    // the window shows the intro and stores the choice.
    QObject* introPage = find("intro");
    QObject* frontPage = find("frontPage");
    EXPECT_FALSE(introPage->property("visible").toBool());
    QMetaObject::invokeMethod(intro, "trigger");
    EXPECT_TRUE(introPage->property("visible").toBool());
    EXPECT_FALSE(frontPage->property("visible").toBool());
    EXPECT_TRUE(ox_Settings::instance()->showIntro());
    EXPECT_TRUE(intro->property("checked").toBool());

    // Start-up's message with the stored value leaves the intro again.
    emit controller->setShowIntroMessage(false);
    EXPECT_FALSE(introPage->property("visible").toBool());
    EXPECT_FALSE(ox_Settings::instance()->showIntro());

    // Manage Jobs... opens the job manager.
    QObject* manage = find("manageJobsMenuItem");
    ASSERT_NE(manage, nullptr);
    QMetaObject::invokeMethod(manage, "trigger");
    EXPECT_TRUE(shown("manageJobs"));
    EXPECT_FALSE(shown("frontPage"));
    EXPECT_EQ(window->property("mainTitle").toString(), QStringLiteral("  Manage your Jobs"));

    // Quit ends the event loop.
    QSignalSpy quitting(engine.get(), &QQmlEngine::quit);
    QMetaObject::invokeMethod(quit, "trigger");
    EXPECT_EQ(quitting.count(), 1);
}

TEST_F(QmlWindow, WithoutJobsTheFrontPageLeadsToTheJobManagerAndBack)
{
    controller->jobDisabled(QStringLiteral("Alpha"));
    controller->jobDisabled(QStringLiteral("Gamma"));
    auto* button = qobject_cast<QQuickItem*>(find("noJobsManageButton"));
    ASSERT_NE(button, nullptr);
    // The list model reads the XML asynchronously (slowly on a loaded machine).
    ASSERT_TRUE(QTest::qWaitFor([button]() { return button->isVisible(); }, 60000));
    click(button);
    EXPECT_TRUE(shown("manageJobs"));
    EXPECT_FALSE(shown("frontPage"));

    click(qobject_cast<QQuickItem*>(find("manageBackButton")));
    EXPECT_TRUE(shown("frontPage"));
    EXPECT_FALSE(shown("manageJobs"));
    EXPECT_EQ(window->property("mainTitle").toString(), QStringLiteral("  Select your Job"));
}

// The intro's OPEN PDF MANUAL button and the Help menu's entry open the manual
// of the chosen language, else the English one.
TEST_F(QmlWindow, ManualFromTheIntroButtonAndTheHelpMenu)
{
    ctltest::UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QDir manuals(ox_Application::pdfManualsDirPath());
    const auto manual = [&](const char* code) {
        return QUrl::fromLocalFile(manuals.filePath(QStringLiteral("%1 - Korvelmark OstrelRAW.pdf").arg(QLatin1String(code))));
    };
    ASSERT_TRUE(QDir().mkpath(manuals.path()));
    ASSERT_TRUE(ctltest::writeFile(manual("EN").toLocalFile(), "%PDF-1.4\n"));
    ASSERT_TRUE(ctltest::writeFile(manual("DE").toLocalFile(), "%PDF-1.4\n"));

    QMetaObject::invokeMethod(find("showIntroMenuItem"), "trigger");
    auto* button = qobject_cast<QQuickItem*>(find("openManualButton"));
    ASSERT_NE(button, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const struct {
        const char* language;
        const char* opened;
    } cases[] = { { "de", "DE" }, { "en", "EN" }, { "fr", "EN" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ox_Settings::instance()->setLanguage(QLatin1String(c.language));
        catcher.urls.clear();
        ASSERT_TRUE(button->isVisible());
        click(button);
        QMetaObject::invokeMethod(find("manualMenuItem"), "trigger");
        EXPECT_EQ(catcher.urls, QList<QUrl>({ manual(c.opened), manual(c.opened) }));
    }
    QDir(manuals.path()).removeRecursively();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// The intro's pictures with words in them are drawn in the window's language
// (the one chosen at start); a language without its own pictures gets the
// English ones, as do the pictures without words.
TEST_F(QmlWindow, IntroPicturesInTheWindowsLanguage)
{
    const auto pictures = [this]() {
        QList<QQuickItem*> found = shownItems(window->contentItem(), { QStringLiteral("introPicture") });
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
        });
        QStringList sources;
        for (QQuickItem* picture : found) {
            // 1: Image.Ready, the picture was read from the resources.
            EXPECT_EQ(picture->property("status").toInt(), 1) << picture->property("source").toString().toStdString();
            sources << picture->property("source").toUrl().fileName();
        }
        return sources;
    };
    const QStringList select = { QStringLiteral("01-DragDrop.jpg"), QStringLiteral("02-Place-Grid.jpg"),
                                 QStringLiteral("03-Tools_RAW.png") };
    const struct {
        const char* language;
        QStringList select;
        QStringList control;
    } cases[] = {
        // The loupe's percentages with a decimal comma.
        { "de",
          { QStringLiteral("01-DragDrop.jpg"), QStringLiteral("02-Place-Grid.jpg"),
            QStringLiteral("03-Tools_RAW_de.png") },
          { QStringLiteral("07-Signal-Colours_de.jpg"), QStringLiteral("08-Quality-Statistics.jpg"),
            QStringLiteral("09-Compare-Profiles_de.jpg") } },
        { "en", select,
          { QStringLiteral("07-Signal-Colours.jpg"), QStringLiteral("08-Quality-Statistics.jpg"),
            QStringLiteral("09-Compare-Profiles.jpg") } },
        { "fr", select,
          { QStringLiteral("07-Signal-Colours.jpg"), QStringLiteral("08-Quality-Statistics.jpg"),
            QStringLiteral("09-Compare-Profiles.jpg") } },
    };
    // The default locale goes back to the next tests however this one ends.
    const struct Restore {
        QLocale before;
        ~Restore() { QLocale::setDefault(before); }
    } restore{};
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // As start-up sets the chosen language and shows the intro.
        QLocale::setDefault(QLocale(QLatin1String(c.language)));
        // Shown over the grid page, the intro has its own title, not the page's.
        window->setProperty("mainTitle", QStringLiteral("  Place the Grid"));
        emit controller->setShowIntroMessage(true);
        ASSERT_TRUE(shown("intro"));
        EXPECT_EQ(window->property("mainTitle").toString(), QStringLiteral(" Introduction"));
        click(qobject_cast<QQuickItem*>(find("introStartTour")));
        ASSERT_TRUE(shown("introPage"));
        EXPECT_EQ(pictures(), c.select);
        EXPECT_EQ(window->property("mainTitle").toString(), QStringLiteral(" Introduction"));
        click(qobject_cast<QQuickItem*>(find("introNext")));
        EXPECT_EQ(window->property("mainTitle").toString(), QStringLiteral(" Introduction"));
        EXPECT_EQ(pictures(), c.control);
        // Start profiling leaves the intro.
        click(qobject_cast<QQuickItem*>(find("introNext")));
        ASSERT_TRUE(shown("frontPage"));
    }
}

// The film curve page's "?" opens the built manual of the chosen language
// (English when that language has none) at the page where its film-curve
// chapter begins; the Help menu still opens it at its start.
TEST_F(QmlWindow, FilmCurveHelpOpensTheManualAtItsChapter)
{
    ctltest::UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QDir manuals(ox_Application::pdfManualsDirPath());
    QDir(manuals.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(manuals.path()));
    const QDir built(QStringLiteral(OSTREL_BUILT_MANUALS));
    for (const char* code : { "EN", "DE" })
        for (const char* suffix : { "pdf", "pages" }) {
            const QString name =
                QStringLiteral("%1 - Korvelmark OstrelRAW.%2").arg(QLatin1String(code), QLatin1String(suffix));
            ASSERT_TRUE(QFile::copy(built.filePath(name), manuals.filePath(name))) << qPrintable(built.filePath(name));
        }
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    const struct {
        const char* language;
        const char* opened;
        const char* heading;
    } cases[] = { { "de", "DE", "8. Filmkurven für ICC-Profile" },
                  { "en", "EN", "8. Film curves for ICC profiles" },
                  { "fr", "EN", "8. Film curves for ICC profiles" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ox_Settings::instance()->setLanguage(QLatin1String(c.language));
        catcher.urls.clear();
        // The page as an ICC job without a film curve for its camera reaches it.
        eval(QStringLiteral("Script.goFilmCurveMissing()"));
        click(qobject_cast<QQuickItem*>(find("filmCurveMissingOK")));
        ASSERT_TRUE(shown("filmCurveExtraction"));
        click(qobject_cast<QQuickItem*>(find("filmCurveHelpButton")));
        QMetaObject::invokeMethod(find("manualMenuItem"), "trigger");
        ASSERT_EQ(catcher.urls.size(), 2);

        const QUrl manual = QUrl::fromLocalFile(
            manuals.filePath(QStringLiteral("%1 - Korvelmark OstrelRAW.pdf").arg(QLatin1String(c.opened))));
        const QUrl help = catcher.urls.at(0);
        EXPECT_EQ(help.adjusted(QUrl::RemoveFragment), manual);
        EXPECT_EQ(catcher.urls.at(1), manual);
        const QRegularExpressionMatch page =
            QRegularExpression(QStringLiteral("^page=([1-9][0-9]*)$")).match(help.fragment());
        ASSERT_TRUE(page.hasMatch()) << qPrintable(help.toString());
        // The chapter's heading opens that page.
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), { QStringLiteral("-f"), page.captured(1), QStringLiteral("-l"),
                                                    page.captured(1), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                    manual.toLocalFile(), QStringLiteral("-") });
        ASSERT_TRUE(reader.waitForFinished(30000));
        ASSERT_EQ(reader.exitCode(), 0);
        const QString text = QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
        EXPECT_EQ(text.section(QLatin1Char('\n'), 0, 0).simplified(), QString::fromUtf8(c.heading))
            << "page " << qPrintable(page.captured(1)) << ":\n" << text.left(300).toStdString();
    }
    QDir(manuals.path()).removeRecursively();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// A click on the film-curve page's drop area opens a file dialog that lists
// TIFFs named with either ending and nothing else.
TEST_F(QmlWindow, FilmCurveDialogListsTiffsOfEitherEnding)
{
    const QString folder = ctltest::root() + QStringLiteral("/Capture One out");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : { "chart.tif", "chart 2.tiff", "notes.txt" })
        ASSERT_TRUE(ctltest::writeFile(folder + QLatin1Char('/') + QLatin1String(name), QByteArrayLiteral("x")));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    eval(QStringLiteral("Script.goFilmCurveExtraction()"));
    click(qobject_cast<QQuickItem*>(find("filmCurveDropHint")));
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&dialog]() { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; },
        10000));
    // The user types the folder into the name field.
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, folder);
    QTest::keyClick(name, Qt::Key_Return);
    QListView* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    QStringList listed;
    (void)QTest::qWaitFor([&]() {
        listed.clear();
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row)
            if (!list->isRowHidden(row))
                listed << list->model()->index(row, 0, root).data().toString();
        listed.sort();
        return listed.size() >= 2;
    }, 30000);
    dialog->reject();
    EXPECT_EQ(listed.join(QStringLiteral(", ")).toStdString(), "chart 2.tiff, chart.tif");
}

// A job file that does not read as a job: a cut file and one of text.
class QmlWindowWithUnreadableJobs : public QmlWindow
{
protected:
    static QString jobPath(const char* name)
    {
        return ox_Application::jobsDirPath() + QLatin1Char('/') + QLatin1String(name);
    }
    static QByteArray cut() { return QByteArrayLiteral("<Job><Job_ID>Studio</Job_ID><Job_Human"); }
    void writeMoreFiles() override
    {
        ASSERT_TRUE(ctltest::writeFile(jobPath("Studio.xml"), cut()));
        ASSERT_TRUE(ctltest::writeFile(jobPath("notes.xml"), QByteArrayLiteral("shot list")));
    }
};

TEST_F(QmlWindowWithUnreadableJobs, AreNamedLeftOutAndNeverWritten)
{
    // Said in the window at start, with the file names; OK closes the message.
    QQuickItem* alert = qobject_cast<QQuickItem*>(find("alertGeneric"));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    const QString message = alert->property("messageText").toString();
    EXPECT_TRUE(message.contains(QStringLiteral("Studio.xml, notes.xml"))) << message.toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem* ok = qobject_cast<QQuickItem*>(find("alertGenericOK"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint());
    EXPECT_FALSE(alert->isVisible());

    // Only the jobs that read are listed.
    QObject* list = find("jobsList");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([list]() { return list->property("count").toInt() >= 2; }, 60000));
    QTest::qWait(50);
    EXPECT_EQ(list->property("count").toInt(), 2);
    EXPECT_EQ(ctltest::jobNamesInXml(controller->allJobs.value(QStringLiteral("xml")).toString()),
              (QStringList{ QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") }));

    // A new job saved under the unreadable file's name leaves the file as it is.
    ASSERT_TRUE(controller->setCurrentJob(QStringLiteral("New Job"), QStringLiteral("new job"), true));
    controller->currentJob.insert(QStringLiteral("name"), QStringLiteral("Studio"));
    controller->saveCurrentJob(false);
    QFile file(jobPath("Studio.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), cut());
    EXPECT_EQ(controller->currentJob.value(QStringLiteral("alertWarningTitle")).toString(), QStringLiteral("Save Job"));
}

// Grey texts on the light pages: the front page's job card, its browse hint
// and the names under its dots, the job list's browse hint, the selected
// target's panel, the manage page's tiles (the current job's tile darker) and
// its sort switch, a name typed into the duplicate dialog, the models on the
// targets overview, the output switch of the save dialog (the part not chosen
// dimmer), the set field's hint and the tabs on the expert page (those not
// chosen dimmer), the notes closing the job and parameter lists, and the
// profile name's prefix and output tag on the grid page, the help mark of the
// film-curve alert: each drawn with a
// contrast of at least 4.5:1 to what lies behind it.
TEST_F(QmlWindow, ValuesOnTheLightPagesAreReadable)
{
    // A template of the jobs' chart, listed as selected on the target page.
    ctltest::writeTargetTemplate(QStringLiteral("ColorChecker.xml"), QStringLiteral("ColorChecker"));
    controller->parseAvailableTargets();
    QObject* list = find("jobsList");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([list]() { return list->property("count").toInt() >= 2; }, 60000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    struct Case
    {
        const char* page;
        const char* setUp;
        const char* texts;
    };
    const Case cases[] = {
        { "front page", "Script.goFrontPage(false)", "LabelContent" },
        { "front page", "Script.goFrontPage(false)", "navigationName" },
        { "front page", "Script.goFrontPage(false)", "browseText" },
        { "job list", "Script.goJobsSlide()", "noMoreText" },
        { "job list", "Script.goJobsSlide()", "browseText" },
        { "target selection",
          "OstrelQt.setCurrentJob(\"Alpha\", \"edit\", false), OstrelQt.refreshCurrentJob4UI(), Script.goSelectTargets()",
          "selectionPanelText" },
        { "manage page", "Script.goManageJobs()", "summaryJobName" },
        { "manage page", "Script.goManageJobs()", "summaryModel" },
        { "manage page", "Script.goManageJobs()", "pillLabel" },
        { "manage page", "Script.goManageJobs()", "noMoreText" },
        { "duplicate dialog", "manageJobs.duplicateJob(\"Alpha\")", "nameInput" },
        { "targets overview",
          "OstrelQt.setCurrentJob(\"Alpha\", \"summary\", true), OstrelQt.refreshCurrentJob4UI(), "
          "Script.goTargetOverview(1)",
          "tileModel" },
        { "expert page", "Script.goSelectTargets(), selectTargets.expertClicked()", "setNameField" },
        { "expert page", "Script.goSelectTargets(), selectTargets.expertClicked()", "expertTabLabel" },
        { "expert page", "Script.goSelectTargets(), selectTargets.expertClicked()", "noMoreText" },
        { "save dialog", "selectTargets.saveJobClicked()", "pillLabel" },
        // The name after the prefix left empty: only the prefix lies in its box.
        { "grid page",
          "OstrelQt.setProfileName(\"Studio \", 7), OstrelQt.setProfileNameTag(\"DCP\"), Script.goProfiling(false)",
          "profileNamePrefix" },
        { "grid page", "Script.goProfiling(false)", "profileNameTag" },
        // The header of the card over a patch: Reference, the difference, Profile.
        { "quality control",
          "Script.goProfiling(true), OstrelQt.catchPatchInfo(true, 300, 100, false, Qt.rgba(0.8, 0.3, 0.2, 1), "
          "Qt.rgba(0.7, 0.3, 0.2, 1), 50, 40, 30, 50, 37, 49, 41, 29, 50, 36, 1, -1, 1, 0, 1, 1.5, 2.1, 4.2)",
          "patchInfoValue" },
        { "quality control", "Script.goProfiling(true)", "reportButtonLabel" },
        // The value stays empty without a measured shot; the label shares its colour.
        { "quality control",
          "Script.goProfiling(true), profilingPage.clientTarget.catchStatistics(1.2, 2.5, 4.1, true, false)",
          "qaDeltaLabel" },
        { "film curve page", "Script.goFilmCurveExtraction()", "filmCurveDropHint" },
        { "film curve page", "Script.goFilmCurveExtraction()", "filmCurveHelpMark" },
        { "film curve alert", "Script.goFilmCurveMissing()", "alertHelpMark" },
        { "welcome page", "Script.goIntroPage(0)", "introTagline" },
        { "welcome page", "Script.goIntroPage(0)", "roundButtonCaption" },
        { "welcome page", "Script.goIntroPage(0)", "skipIntro" },
        { "intro page", "Script.goIntroPage(1)", "roundButtonCaption" },
        { "intro page", "Script.goIntroPage(1)", "dontShowIntro" },
        // Last: it leaves no job enabled.
        { "front page without jobs",
          "OstrelQt.jobDisabled(\"Alpha\"), OstrelQt.jobDisabled(\"Gamma\"), Script.goFrontPage(false)",
          "noJobsText" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.texts);
        eval(QString::fromLatin1(c.setUp));
        const bool typed = QLatin1String(c.texts) == QLatin1String("nameInput");
        if (typed) {
            // A name typed over the proposed one.
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            for (const char key : std::string("Alpha Studio"))
                QTest::keyClick(window, key);
        }
        // List models read their XML on a thread of their own.
        QList<QQuickItem*> texts;
        (void)QTest::qWaitFor([&]() { return !(texts = shownTexts(QLatin1String(c.texts))).isEmpty(); }, 60000);
        ASSERT_FALSE(texts.isEmpty());
        if (typed) {
            ASSERT_EQ(texts.size(), 1);
            EXPECT_EQ(texts.first()->property("text").toString(), QStringLiteral("Alpha Studio"));
        }
        const QImage shot = drawn();
        ASSERT_FALSE(shot.isNull());
        for (QQuickItem* text : texts) {
            SCOPED_TRACE(text->property("text").toString().toStdString());
            EXPECT_GE(drawnContrast(shot, shownBox(text)), 4.5);
        }
    }
}

// On the job list the drop hints lie on the chart picture with room to its
// edges; a hint longer than the picture is wide (the German one) wraps.
TEST_F(QmlWindow, JobListHintsStayOnTheChartPicture)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    eval(QStringLiteral("Script.goJobsSlide()"));
    QList<QQuickItem*> pictures;
    (void)QTest::qWaitFor(
        [&]() {
            return !(pictures = shownItems(window->contentItem(), { QStringLiteral("listTargetPicture") })).isEmpty();
        },
        60000);
    ASSERT_FALSE(pictures.isEmpty());
    // The test's charts have no picture: one of a chart's proportions (5:3) stands in.
    QQuickItem* picture = pictures.first();
    picture->setProperty("source", QStringLiteral("qrc:/assets/shadow.png"));
    EXPECT_TRUE(QTest::qWaitFor([picture]() { return picture->property("paintedWidth").toReal() > 0; }, 30000));
    const QList<QQuickItem*> hints = shownItems(picture->parentItem(), { QStringLiteral("browseText") });
    ASSERT_EQ(hints.size(), 1);
    QQuickItem* hint = hints.first();
    const qreal paintedWidth = picture->property("paintedWidth").toReal();
    const qreal paintedHeight = picture->property("paintedHeight").toReal();
    ASSERT_GT(paintedHeight, 0.0);
    // The picture is fitted and centred in its item.
    const QRectF painted = picture->mapRectToScene(QRectF((picture->width() - paintedWidth) / 2,
                                                          (picture->height() - paintedHeight) / 2, paintedWidth,
                                                          paintedHeight));
    const qreal room = 8;
    const QRectF inside = painted.adjusted(room, room, -room, -room);
    for (const QString& text : { hint->property("text").toString(),
                                 QStringLiteral("oder klicken und Target-Aufnahme w\u00e4hlen") }) {
        SCOPED_TRACE(text.toStdString());
        hint->setProperty("text", text);
        QCoreApplication::processEvents();
        const QRectF box = hint->mapRectToScene(QRectF(0, 0, hint->width(), hint->property("contentHeight").toReal()));
        EXPECT_TRUE(inside.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
                                          << " in " << inside.x() << "," << inside.y() << " " << inside.width() << "x"
                                          << inside.height();
        EXPECT_LE(hint->property("contentWidth").toReal(), hint->width() + 1);
    }
}

// On the manage page each tile's on/off switch leaves its picture free, and
// the picture, the switch and the texts below stay within the tile.
TEST_F(QmlWindow, TileSwitchLeavesThePictureFree)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    eval(QStringLiteral("Script.goManageJobs()"));
    QList<QQuickItem*> switches;
    (void)QTest::qWaitFor(
        [&]() {
            return (switches = shownItems(window->contentItem(), { QStringLiteral("jobEnabledToggle") })).size() >= 3;
        },
        60000);
    ASSERT_EQ(switches.size(), 3);
    for (QQuickItem* toggle : switches) {
        QQuickItem* tile = toggle->parentItem();
        ASSERT_NE(tile, nullptr);
        SCOPED_TRACE(tile->property("jobName").toString().toStdString());
        const QRectF tileBox = tile->mapRectToScene(tile->boundingRect());
        const QRectF toggleBox = toggle->mapRectToScene(toggle->boundingRect());
        const QList<QQuickItem*> parts = shownItems(
            tile, { QStringLiteral("targetPicture"), QStringLiteral("summaryJobName"), QStringLiteral("summaryModel") });
        ASSERT_EQ(parts.size(), 3);
        EXPECT_TRUE(tileBox.contains(toggleBox));
        for (QQuickItem* part : parts) {
            SCOPED_TRACE(part->objectName().toStdString());
            const QRectF box = part->mapRectToScene(part->boundingRect());
            EXPECT_TRUE(tileBox.contains(box)) << box.y() << "+" << box.height() << " in " << tileBox.y() << "+" << tileBox.height();
            EXPECT_FALSE(box.intersects(toggleBox));
        }
    }
}

// On the manage page a name that cannot be a file name is refused with one
// message, a "/" as well as a "." (nothing is dropped from what was typed);
// a delete that the jobs folder refuses is said there too, and the job stays.
TEST_F(QmlWindow, RefusedNamesAndAFailedDeleteAreSaidOnTheManagePage)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    click(qobject_cast<QQuickItem*>(find("manageJobsButton")));
    ASSERT_TRUE(shown("manageJobs"));
    const QDir jobs(ox_Application::jobsDirPath());
    const QStringList files = jobs.entryList(QDir::Files, QDir::Name);
    pointAtTile(QStringLiteral("Alpha"));
    click(visibleItem("tile_duplicate"));
    ASSERT_TRUE(shown("duplicateJobAlert"));
    // A refused name keeps the dialog open with the name, to be mended.
    for (const char* name : { "Bad/Name", "Bad.Name", "Beta" }) {
        SCOPED_TRACE(name);
        typeOver(QLatin1String(name));
        click(visibleItem("AlertDuplicateJobSave"));
        QQuickItem* alert = waitForItem("windowWarningAlert");
        ASSERT_NE(alert, nullptr);
        const QString message = alert->property("messageText").toString();
        if (QLatin1String(name) == QLatin1String("Beta"))
            EXPECT_EQ(message, QStringLiteral("A job named \"Beta\" exists already."));
        else
            EXPECT_EQ(message, QStringLiteral("\"%1\" cannot be the name of a job: a name may not be empty, contain "
                                              "\".\", \"/\", \"\\\" or control characters.")
                                   .arg(QLatin1String(name)));
        click(visibleItem("alertCompletedOK"));
        EXPECT_FALSE(shown("windowWarningAlert"));
        EXPECT_TRUE(shown("duplicateJobAlert"));
        EXPECT_EQ(visibleItem("nameInput")->property("text").toString(), QLatin1String(name));
        EXPECT_EQ(jobs.entryList(QDir::Files, QDir::Name), files);
    }
    // The name mended: the copy's tile joins the others.
    typeOver(QStringLiteral("Alpha Two"));
    click(visibleItem("AlertDuplicateJobSave"));
    EXPECT_FALSE(shown("windowWarningAlert"));
    EXPECT_FALSE(shown("duplicateJobAlert"));
    pointAtTile(QStringLiteral("Alpha Two"));

    // The jobs folder refuses changes, for root as well.
    struct RestoreMode
    {
        QString folder;
        ~RestoreMode() { QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }
    } restore{ jobs.path() };
    ASSERT_TRUE(QFile::setPermissions(jobs.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const NoPermissionOverride asEveryUser;
    QFile probe(jobs.filePath(QStringLiteral("probe")));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        GTEST_SKIP() << "this user writes into a read-only folder";
    }
    pointAtTile(QStringLiteral("Gamma"));
    click(visibleItem("tile_delete"));
    ASSERT_TRUE(shown("deleteJobAlert"));
    click(visibleItem("alertDeleteJobConfirm"));
    QQuickItem* alert = waitForItem("windowWarningAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->property("titleText").toString(), QStringLiteral("Delete Job"));
    const QString message = alert->property("messageText").toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("The job file \"%1\" could not be removed: ").arg(jobs.filePath(QStringLiteral("Gamma.xml")))))
        << qPrintable(message);
    EXPECT_TRUE(message.endsWith(QStringLiteral(". The job stays."))) << qPrintable(message);
    EXPECT_TRUE(shown("manageJobs"));
    EXPECT_TRUE(QFileInfo::exists(jobs.filePath(QStringLiteral("Gamma.xml"))));
    EXPECT_TRUE(ctltest::jobNamesInXml(controller->allJobs.value(QStringLiteral("xml")).toString())
                    .contains(QStringLiteral("Gamma")));
}

// The manual from the intro and the Help menu, the film curve page's "?" and
// quality control's folder button: where the desktop has no program to open
// them, the window shows the file's full path, selected, to be copied.
TEST_F(QmlWindow, WhatTheDesktopCannotOpenIsShownByItsPath)
{
    const QDir manuals(ox_Application::pdfManualsDirPath());
    QDir(manuals.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(manuals.path()));
    const QString manual = manuals.filePath(QStringLiteral("EN - Korvelmark OstrelRAW.pdf"));
    ASSERT_TRUE(ctltest::writeFile(manual, "%PDF-1.4\n"));
    ox_Settings::instance()->setLanguage(QStringLiteral("en"));
    const QString profile = ctltest::root() + QStringLiteral("/profiles/Studio Cam.dcp");
    ASSERT_TRUE(ctltest::writeFile(profile, "profile"));
    controller->setCreatedProfile(profile);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    const NoDesktopLauncher noLauncher;
    auto* alert = qobject_cast<QQuickItem*>(find("alertNotOpened"));
    auto* path = qobject_cast<QQuickItem*>(find("notOpenedPath"));
    ASSERT_NE(alert, nullptr);
    ASSERT_NE(path, nullptr);
    const struct
    {
        const char* what;
        const char* page;
        const char* button;   // clicked, or
        const char* menuItem; // triggered
        QString shown;
    } cases[] = {
        { "OPEN PDF MANUAL", "Script.goIntroPage(0)", "openManualButton", nullptr, manual },
        { "Help menu", "Script.goFrontPage(false)", nullptr, "manualMenuItem", manual },
        { "film curve help", "Script.goFilmCurveExtraction()", "filmCurveHelpButton", nullptr, manual },
        { "profile folder", "Script.goProfiling(true)", "showInFinderButton", nullptr, profile },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        eval(QLatin1String(c.page));
        ASSERT_FALSE(alert->isVisible());
        if (c.button)
            click(visibleItem(c.button));
        else
            QMetaObject::invokeMethod(find(c.menuItem), "trigger");
        ASSERT_TRUE(QTest::qWaitFor([alert]() { return alert->isVisible(); }, 20000));
        EXPECT_EQ(path->property("text").toString(), c.shown);
        EXPECT_EQ(path->property("selectedText").toString(), c.shown);
        EXPECT_TRUE(path->property("readOnly").toBool());
        EXPECT_TRUE(path->property("selectByMouse").toBool());
        click(visibleItem("alertNotOpenedOK"));
        EXPECT_FALSE(alert->isVisible());
    }
    QDir(manuals.path()).removeRecursively();
}

// On quality control the patch card and the loupe are there only while the
// pointer is over the shot: they go when it jumps off the shot and when a
// dialog opens over the window; the loupe comes back with the pointer while
// the picker is on.
TEST_F(QmlWindow, PatchCardAndLoupeGoWithThePointer)
{
    window->show();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    eval(QStringLiteral("OstrelQt.setCurrentJob(\"Alpha\", \"test\", true), OstrelQt.refreshCurrentJob4UI(), "
                        "Script.goProfiling(true)"));
    QQuickItem* shot = visibleItem("clientTarget");
    QQuickItem* card = visibleItem("patchInfoCard");
    auto* loupe = qobject_cast<QQuickItem*>(find("colorPicker"));
    QQuickItem* zoom = visibleItem("zoomInButton");
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(loupe, nullptr);
    ASSERT_NE(zoom, nullptr);
    const QPointF onShotLocal(shot->width() / 2, shot->height() / 2);
    const QPoint onShot = shot->mapToScene(onShotLocal).toPoint();
    const QPoint offShot = zoom->mapToScene(QPointF(zoom->width() / 2, zoom->height() / 2)).toPoint();
    // The shot view's report of a patch under the pointer.
    const auto pointAtPatch = [&]() {
        QTest::mouseMove(window, onShot);
        controller->catchPatchInfo(true, int(onShotLocal.x()), int(onShotLocal.y()), false, QColor(200, 80, 50),
                                   QColor(190, 85, 50), 50, 40, 30, 50, 37, 49, 41, 29, 50, 36, 1, -1, 1, 0, 1, 1.5, 0,
                                   0);
        card = qobject_cast<QQuickItem*>(find("patchInfoCard"));
        return card && card->isVisible();
    };

    ASSERT_TRUE(pointAtPatch());
    QTest::mouseMove(window, offShot);
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(controller->qaPatchInfo.value(QStringLiteral("visible")).toBool());

    // On the grid page with the picker on (the workbench's picker button
    // reaches the program's controller, not this one): the loupe shows over the shot only.
    eval(QStringLiteral("Script.goProfiling(false)"));
    controller->toggleColorPicker(false);
    ASSERT_TRUE(controller->qaColorPicker.value(QStringLiteral("visible")).toBool());
    EXPECT_FALSE(loupe->isVisible());
    QTest::mouseMove(window, onShot);
    EXPECT_TRUE(loupe->isVisible());
    QTest::mouseMove(window, offShot);
    EXPECT_FALSE(loupe->isVisible());
    QTest::mouseMove(window, onShot);
    EXPECT_TRUE(loupe->isVisible());

    // Preferences open over the window: neither stays.
    const auto staysOverPreferences = [&](QQuickItem* item) {
        bool stays = true;
        QTimer::singleShot(0, window, [&]() {
            (void)QTest::qWaitFor([]() { return QApplication::activeModalWidget() != nullptr; }, 20000);
            stays = !QTest::qWaitFor([&]() { return !item->isVisible(); }, 20000);
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        QMetaObject::invokeMethod(find("preferencesMenuItem"), "trigger");
        return stays;
    };
    EXPECT_FALSE(staysOverPreferences(loupe));
    controller->toggleColorPicker(false);
    ASSERT_FALSE(controller->qaColorPicker.value(QStringLiteral("visible")).toBool());
    eval(QStringLiteral("Script.goProfiling(true)"));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(pointAtPatch());
    EXPECT_FALSE(staysOverPreferences(card));

    // The window's menu: the pointer goes from the shot to the menu's title
    // and clicks; while the menu is down, the pointer on it, the card stays away.
    // Escape closes the menu.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(pointAtPatch());
    const auto isTitle = [](QQuickItem* item) { return item->property("text").toString() == QLatin1String("OstrelRAW"); };
    QQuickItem* title = shownItems(window->contentItem(), isTitle).value(0);
    ASSERT_NE(title, nullptr);
    QTest::mouseMove(window, title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint());
    click(title);
    const auto menuDown = []() {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->isVisible() && w->type() == Qt::Popup)
                return w;
        return static_cast<QWindow*>(nullptr);
    };
    ASSERT_TRUE(QTest::qWaitFor([&]() { return menuDown() != nullptr; }, 60000));
    EXPECT_FALSE(card->isVisible());
    QWindow* menu = menuDown();
    QTest::mouseMove(menu, QPoint(menu->width() / 2, menu->height() - 2));
    QTest::qWait(200);
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(controller->qaPatchInfo.value(QStringLiteral("visible")).toBool());
    // The press alone: it closes the menu, and a release sent to the closed popup's window would reach a
    // window on its way out.
    QTest::keyPress(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return menuDown() == nullptr; }, 20000));
}

// More jobs than dots: after NEW is left by BACK, BACK, the job the front
// page shows is the current one, and its dot is on the strip and marked.
class QmlWindowWithFiveJobs : public QmlWindow
{
protected:
    void writeMoreFiles() override
    {
        for (const char* name : { "Delta", "Epsilon", "Zeta" })
            ctltest::writeJob(QLatin1String(name));
    }
};

TEST_F(QmlWindowWithFiveJobs, TheShownJobsDotIsMarkedAfterNewIsLeft)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem* carousel = visibleItem("jobsCarousel");
    ASSERT_NE(carousel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([carousel]() { return carousel->property("count").toInt() == 5; }, 60000));
    QTest::qWait(100);
    // The last job, by the strip's next arrow and its dot.
    click(waitForItem("navigationNext"));
    QQuickItem* last = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        for (QQuickItem* dot : shownItems(window->contentItem(), { QStringLiteral("navigationItem") }))
            if (dot->property("jobName").toString() == QLatin1String("Zeta"))
                last = dot;
        return last != nullptr;
    }, 20000));
    click(last->findChild<QQuickItem*>(QStringLiteral("navigationDot")));
    ASSERT_TRUE(QTest::qWaitFor([this]() { return controller->currentJob.value(QStringLiteral("name")).toString() == QLatin1String("Zeta"); }, 20000));

    click(qobject_cast<QQuickItem*>(find("manageJobsButton")));
    click(waitForItem("newJobButton"));
    ASSERT_TRUE(shown("selectTargets"));
    click(waitForItem("targetsBackButton"));
    ASSERT_TRUE(shown("manageJobs"));
    click(waitForItem("manageBackButton"));
    ASSERT_TRUE(shown("frontPage"));

    // The front page reads its jobs again: the strip settles once they are listed.
    QObject* card = nullptr;
    QStringList marked;
    (void)QTest::qWaitFor([&]() {
        card = carousel->property("currentItem").value<QObject*>();
        marked.clear();
        for (QQuickItem* dot : shownItems(window->contentItem(), { QStringLiteral("navigationItem") }))
            if (dot->property("selected").toBool())
                marked << dot->property("jobName").toString();
        return card && card->property("jobName").toString() == QLatin1String("Zeta")
               && marked == QStringList(QStringLiteral("Zeta"));
    }, 60000);
    ASSERT_NE(card, nullptr);
    const QString shownJob = card->property("jobName").toString();
    EXPECT_EQ(shownJob, QStringLiteral("Zeta"));
    EXPECT_EQ(controller->currentJob.value(QStringLiteral("name")).toString(), shownJob);
    EXPECT_EQ(marked, QStringList(shownJob));
}

// A job whose file turns into something that is no job file while it is
// edited (here a folder of its name): saving over it is refused, and BACK
// leaves its tile with its name and targets, marked unreadable; once the file
// is back, editing and BACK read it again.
TEST_F(QmlWindow, AJobWhoseFileTurnedUnreadableKeepsItsTile)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    click(qobject_cast<QQuickItem*>(find("manageJobsButton")));
    const QString path = ox_Application::jobsDirPath() + QStringLiteral("/Gamma.xml");
    const QByteArray text = [&]() {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(text.isEmpty());
    const auto tile = [this]() -> QQuickItem* {
        for (QQuickItem* c : shownItems(window->contentItem(), { QStringLiteral("jobTileCell") }))
            if (c->property("jobName").toString() == QLatin1String("Gamma"))
                return c;
        return nullptr;
    };
    const auto editAndBack = [&]() {
        pointAtTile(QStringLiteral("Gamma"));
        click(visibleItem("tile_edit"));
        ASSERT_TRUE(shown("selectTargets"));
        click(waitForItem("targetsBackButton"));
        ASSERT_TRUE(shown("manageJobs"));
        ASSERT_TRUE(QTest::qWaitFor([&]() { return tile() != nullptr; }, 60000));
    };

    pointAtTile(QStringLiteral("Gamma"));
    click(visibleItem("tile_edit"));
    ASSERT_TRUE(shown("selectTargets"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    click(waitForItem("targetsSaveButton"));
    click(waitForItem("alertSaveJobStart"));
    // "A job with the same name already exists": OVERWRITE, which cannot be done.
    click(waitForItem("alertOK"));
    QQuickItem* alert = waitForItem("windowWarningAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->property("messageText").toString().startsWith(QStringLiteral("The job file \"%1\" could not be written.").arg(path)))
        << qPrintable(alert->property("messageText").toString());
    click(visibleItem("alertCompletedOK"));
    click(waitForItem("targetsBackButton"));
    ASSERT_TRUE(shown("manageJobs"));
    // The list model reads its XML on a thread of its own.
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        return tile() && !shownItems(tile(), { QStringLiteral("tileUnreadable") }).isEmpty();
    }, 60000));
    EXPECT_EQ(shownItems(tile(), { QStringLiteral("summaryJobName") }).value(0)->property("text").toString(),
              QStringLiteral("Gamma"));
    EXPECT_TRUE(QFileInfo(path).isDir());

    // The file back in place: read again.
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(ctltest::writeFile(path, text));
    editAndBack();
    EXPECT_TRUE(QTest::qWaitFor([&]() {
        return tile() && shownItems(tile(), { QStringLiteral("tileUnreadable") }).isEmpty();
    }, 60000));
}

// Enough jobs for two pages of navigation dots, one of them with Capture One output.
class QmlWindowWithMoreJobs : public QmlWindow
{
protected:
    // The manage page, the job's tile hovered and its edit button clicked: the
    // target step of that job.
    void editJobOnTheManagePage(const char* job)
    {
        eval(QStringLiteral("Script.goManageJobs()"));
        const auto isTile = [job](QQuickItem* item) {
            return item->property("jobName").toString() == QLatin1String(job)
                   && QLatin1String(item->metaObject()->className()).startsWith(QLatin1String("JobTileView"));
        };
        QQuickItem* tile = nullptr;
        (void)QTest::qWaitFor([&]() { return (tile = shownItems(window->contentItem(), isTile).value(0)) != nullptr; },
                              60000);
        ASSERT_NE(tile, nullptr);
        QTest::mouseMove(window, centre(tile));
        QList<QQuickItem*> edit;
        (void)QTest::qWaitFor([&]() { return !(edit = shownItems(tile, { QStringLiteral("tile_edit") })).isEmpty(); },
                              20000);
        ASSERT_EQ(edit.size(), 1);
        click(edit.first());
        ASSERT_TRUE(QTest::qWaitFor([this]() { return shown("selectTargets"); }, 20000));
    }

    void writeMoreFiles() override
    {
        for (const char* name : { "Delta", "Epsilon", "Zeta", "Cone" })
            ctltest::writeJob(QLatin1String(name));
        const QString cone = ox_Application::jobsDirPath() + QStringLiteral("/Cone.xml");
        QFile file(cone);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        text.replace("</Job_ID>", "</Job_ID>\n\t<Job_IsC1InsteadOfDCP>true</Job_IsC1InsteadOfDCP>");
        ASSERT_TRUE(ctltest::writeFile(cone, text));
    }

    static QPoint centre(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
};

// With six jobs the strip shows four dots, then two: the arrows stay where
// they were, so a second click at the same place pages back.
TEST_F(QmlWindowWithMoreJobs, NavigationArrowsStayInPlaceWhileTheStripPages)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QList<QQuickItem*> arrows;
    (void)QTest::qWaitFor(
        [&]() {
            arrows = shownItems(window->contentItem(),
                                { QStringLiteral("navigationPrevious"), QStringLiteral("navigationNext") });
            return arrows.size() >= 2;
        },
        60000);
    ASSERT_EQ(arrows.size(), 2);
    QQuickItem* previous = arrows.at(0)->objectName() == QLatin1String("navigationPrevious") ? arrows.at(0) : arrows.at(1);
    QQuickItem* next = previous == arrows.at(0) ? arrows.at(1) : arrows.at(0);
    QQuickItem* strip = next->parentItem();
    ASSERT_TRUE(QTest::qWaitFor([strip]() { return strip->property("jobCount").toInt() == 6; }, 60000));
    const QPoint previousAt = centre(previous);
    const QPoint nextAt = centre(next);
    // Clicked once the strip is drawn.
    ASSERT_FALSE(drawn().isNull());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, nextAt);
        EXPECT_EQ(strip->property("firstVisible").toInt(), 4);
        EXPECT_EQ(strip->property("shownCount").toInt(), 2);
        EXPECT_EQ(centre(previous), previousAt);
        EXPECT_EQ(centre(next), nextAt);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, previousAt);
        EXPECT_EQ(strip->property("firstVisible").toInt(), 0);
        EXPECT_EQ(centre(previous), previousAt);
        EXPECT_EQ(centre(next), nextAt);
    }
}

// The edit button of a job's tile, then EXPERT MODE: the expert page opens on
// the tab of the job's output.
TEST_F(QmlWindowWithMoreJobs, ExpertPageOpensOnTheTabOfTheJobsKind)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const struct {
        const char* job;
        const char* tab;
    } cases[] = { { "Cone", "C1" }, { "Alpha", "CAMERA" }, { "Cone", "C1" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        ASSERT_NO_FATAL_FAILURE(editJobOnTheManagePage(c.job));
        const QList<QQuickItem*> expert = shownItems(window->contentItem(), { QStringLiteral("expertModeButton") });
        ASSERT_EQ(expert.size(), 1);
        click(expert.first());
        const QList<QQuickItem*> tabs = shownItems(window->contentItem(), { QStringLiteral("expertTabs") });
        ASSERT_EQ(tabs.size(), 1);
        EXPECT_EQ(tabs.first()->property("state").toString(), QLatin1String(c.tab));
        EXPECT_EQ(controller->currentJob.value(QStringLiteral("isC1InsteadOfDCP")).toBool(),
                  QLatin1String(c.tab) == QLatin1String("C1"));
    }
}

// The info tips of the expert page's settings at its left wrap their text and
// lie whole within the window, above the settings beside them. A tab shows its
// own settings only, also while they are still being read.
TEST_F(QmlWindowWithMoreJobs, ExpertInfoTipsShowWholeInTheWindow)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const struct {
        const char* job;
        const char* tab;
        QStringList settings;
        // The titles of the settings in the left column.
        QStringList left;
    } cases[] = {
        { "Cone", "C1", { "profileOptimization", "ICCIlluminant", "observer" }, { "Profile Optimization", "Observer" } },
        { "Alpha", "CAMERA",
          { "profileTypeCamera", "profileOptimization", "ICCIlluminant", "observer", "cameraIlluminant", "exposureOffset" },
          { "Profile Type", "Illuminant", "Temperature" } },
    };
    const QString cellPrefix = QStringLiteral("expertCell_");
    const auto isCell = [&](QQuickItem* i) { return i->objectName().startsWith(cellPrefix); };
    const auto setting = [&](QQuickItem* cell) { return cell->objectName().mid(cellPrefix.size()); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        ASSERT_NO_FATAL_FAILURE(editJobOnTheManagePage(c.job));
        ASSERT_TRUE(QTest::qWaitFor([this]() { return visibleItem("expertModeButton") != nullptr; }, 20000));
        click(visibleItem("expertModeButton"));
        ASSERT_TRUE(QTest::qWaitFor([this]() { return visibleItem("expertTabs") != nullptr; }, 20000));
        EXPECT_EQ(visibleItem("expertTabs")->property("state").toString(), QLatin1String(c.tab));
        // No setting of another tab, while the tab's list is read on a thread of its own.
        for (QQuickItem* cell : shownItems(window->contentItem(), isCell))
            EXPECT_TRUE(c.settings.contains(setting(cell))) << qPrintable(cell->objectName());
        const auto title = [](QQuickItem* icon) {
            QQuickItem* combo = icon->parentItem() ? icon->parentItem()->parentItem() : nullptr;
            return combo ? combo->property("infoTitle").toString() : QString();
        };
        // The tab's settings once read and laid out: the cells of the list
        // before go at the grid's next layout.
        QStringList settings = c.settings;
        settings.sort();
        QStringList cells;
        (void)QTest::qWaitFor([&]() {
            cells.clear();
            for (QQuickItem* cell : shownItems(window->contentItem(), isCell))
                cells << setting(cell);
            cells.sort();
            return cells == settings;
        }, 60000);
        ASSERT_EQ(cells, settings);
        const QList<QQuickItem*> icons = shownItems(window->contentItem(), [&](QQuickItem* item) {
            return item->objectName() == QLatin1String("comboInfoIcon") && c.left.contains(title(item));
        });
        ASSERT_EQ(icons.size(), c.left.size());
        const QRectF inside(0, 0, window->width(), window->height());
        const auto shownTip = [](QQuickItem* item) {
            return item->objectName() == QLatin1String("comboInfoTip")
                   && item->property("state").toString() == QLatin1String("ACTIVATED");
        };
        for (QQuickItem* icon : icons) {
            // In the left column.
            EXPECT_LT(icon->mapToScene(QPointF(0, 0)).x(), window->width() / 2.0) << qPrintable(title(icon));
            click(icon);
            QQuickItem* tip = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&]() { return (tip = shownItems(window->contentItem(), shownTip).value(0)) != nullptr; }, 60000))
                << qPrintable(title(icon));
            const QRectF box = tip->mapRectToScene(QRectF(0, 0, tip->width(), tip->height()));
            const QString tipTitle = tip->property("title").toString();
            EXPECT_TRUE(inside.contains(box)) << qPrintable(tipTitle) << " at " << box.x() << "," << box.y() << " "
                                              << box.width() << "x" << box.height();
            // Over everything else of the page.
            EXPECT_GT(tip->parentItem()->z(), 1000.0) << qPrintable(tipTitle);
            click(icon);
            EXPECT_NE(tip->property("state").toString(), QLatin1String("ACTIVATED"));
        }
    }
}

// The quality page's compare selector and its list take the room the bar
// leaves: names of one camera show whole; a name too long for it is cut at
// its end and shows whole in a tip while the pointer is over it.
TEST_F(QmlWindow, CompareProfileNamesShowWholeOrInATip)
{
    const QString demo = QStringLiteral("Ostrel TestCam 1 Demo");
    const QString studio = QStringLiteral("Ostrel TestCam 1 Studio Daylight");
    const QString longName = QStringLiteral("Ostrel TestCam 1 Studio Daylight Copy Stand Repro with Polariser Filter 2");
    controller->allProfiles.insert(QStringLiteral("list"), QStringList({ demo, studio, longName }).join(QLatin1Char('|')));
    controller->currentJob.insert(QStringLiteral("compareProfileName"), demo);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    eval(QStringLiteral("Script.goProfiling(true)"));
    const QList<QQuickItem*> combos = shownItems(window->contentItem(), { QStringLiteral("compareCombo") });
    ASSERT_EQ(combos.size(), 1);
    QQuickItem* combo = combos.first();
    const QList<QQuickItem*> labels = shownItems(combo, { QStringLiteral("comboSelectionLabel") });
    ASSERT_EQ(labels.size(), 1);
    QQuickItem* label = labels.first();
    QObject* selectionTip = combo->findChild<QObject*>(QStringLiteral("comboSelectionTip"));
    ASSERT_NE(selectionTip, nullptr);

    const struct {
        const QString& name;
        bool cut;
    } cases[] = { { demo, false }, { studio, false }, { longName, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        controller->currentJob.insert(QStringLiteral("compareProfileName"), c.name);
        QTest::mouseMove(window, QPoint(5, 5));
        QTest::qWait(20);
        EXPECT_EQ(label->property("text").toString(), c.name);
        EXPECT_EQ(label->property("truncated").toBool(), c.cut);
        EXPECT_EQ(label->property("elide").toInt(), int(Qt::ElideRight));
        QTest::mouseMove(window, label->mapToScene(QPointF(label->width() / 2, label->height() / 2)).toPoint());
        QTest::qWait(20);
        EXPECT_EQ(selectionTip->property("visible").toBool(), c.cut);
        if (c.cut) {
            EXPECT_EQ(selectionTip->property("message").toString(), c.name);
        }
    }

    // The list: the long name's row cut at its end, whole in a tip.
    click(label);
    QQuickItem* list = combo->findChild<QQuickItem*>(QStringLiteral("comboList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    // The list lies above its box, as wide as it.
    const QRectF box = label->parentItem()->mapRectToScene(
        QRectF(0, 0, combo->property("comboWidth").toReal(), label->parentItem()->height()));
    const QRectF shown = list->mapRectToScene(list->boundingRect());
    EXPECT_NEAR(shown.width(), box.width(), 1.0);
    EXPECT_LE(shown.bottom(), box.top() + 0.5);
    QObject* listTip = combo->findChild<QObject*>(QStringLiteral("comboListTip"));
    ASSERT_NE(listTip, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto isRow = [&c](QQuickItem* item) { return item->property("text").toString() == c.name; };
        QQuickItem* row = shownItems(list, isRow).value(0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->property("truncated").toBool(), c.cut);
        EXPECT_EQ(row->property("elide").toInt(), int(Qt::ElideRight));
        QTest::mouseMove(window, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QTest::qWait(20);
        EXPECT_EQ(listTip->property("visible").toBool(), c.cut);
        if (c.cut) {
            EXPECT_EQ(listTip->property("message").toString(), c.name);
        }
    }
}

// DUPLICATE proposes "<set> Copy"; when a set of that name exists it asks as
// saving does: RENAME goes back to the name and leaves the set as it was,
// OVERWRITE replaces it.
TEST_F(QmlWindow, DuplicateSetAsksBeforeReplacingASet)
{
    ASSERT_NO_FATAL_FAILURE(openExpertPageOfAlpha());

    const QDir sets(ox_Application::setsDirPath());
    const auto bytes = [&sets](const char* name) {
        QFile f(sets.filePath(QLatin1String(name) + QStringLiteral(".xml")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    click(waitForItem("saveSetButton"));
    ASSERT_TRUE(shown("saveSetAlert"));
    typeOver(QStringLiteral("Studio"));
    click(visibleItem("AlertSaveSetSave"));
    ASSERT_FALSE(bytes("Studio").isEmpty());

    click(visibleItem("duplicateSetButton"));
    ASSERT_TRUE(shown("duplicateSetAlert"));
    click(visibleItem("AlertDuplicateSetSave"));
    EXPECT_FALSE(shown("setExistsAlert"));
    ASSERT_EQ(bytes("Studio Copy"), bytes("Studio"));
    // The copy tuned since.
    QByteArray tuned = bytes("Studio Copy");
    tuned.replace("</Set>", "<!-- tuned --></Set>");
    ASSERT_TRUE(ctltest::writeFile(sets.filePath(QStringLiteral("Studio Copy.xml")), tuned));

    click(visibleItem("duplicateSetButton"));
    click(visibleItem("AlertDuplicateSetSave"));
    ASSERT_TRUE(shown("setExistsAlert"));
    EXPECT_EQ(find("setExistsAlert")->property("titleText").toString(), QStringLiteral("DUPLICATE SET"));
    EXPECT_EQ(bytes("Studio Copy"), tuned);
    click(visibleItem("alertCancel"));
    EXPECT_FALSE(shown("setExistsAlert"));
    ASSERT_TRUE(shown("duplicateSetAlert"));
    EXPECT_EQ(bytes("Studio Copy"), tuned);
    typeOver(QStringLiteral("Studio Two"));
    click(visibleItem("AlertDuplicateSetSave"));
    EXPECT_FALSE(shown("setExistsAlert"));
    EXPECT_EQ(bytes("Studio Two"), bytes("Studio"));
    EXPECT_EQ(bytes("Studio Copy"), tuned);

    click(visibleItem("duplicateSetButton"));
    click(visibleItem("AlertDuplicateSetSave"));
    ASSERT_TRUE(shown("setExistsAlert"));
    click(visibleItem("alertOK"));
    EXPECT_FALSE(shown("setExistsAlert"));
    EXPECT_EQ(bytes("Studio Copy"), bytes("Studio"));
}

// A set name that is refused keeps its dialog open with the typed name, to be
// mended, when saving a set as when duplicating one.
TEST_F(QmlWindow, RefusedSetNamesKeepTheirDialog)
{
    ASSERT_NO_FATAL_FAILURE(openExpertPageOfAlpha());
    click(waitForItem("saveSetButton"));
    ASSERT_TRUE(shown("saveSetAlert"));
    typeOver(QStringLiteral("Studio"));
    click(visibleItem("AlertSaveSetSave"));
    ASSERT_FALSE(shown("saveSetAlert"));

    const QDir sets(ox_Application::setsDirPath());
    const struct {
        const char* button;
        const char* dialog;
        const char* save;
    } cases[] = { { "saveSetButton", "saveSetAlert", "AlertSaveSetSave" },
                  { "duplicateSetButton", "duplicateSetAlert", "AlertDuplicateSetSave" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        const QStringList files = sets.entryList(QDir::Files, QDir::Name);
        click(visibleItem(c.button));
        ASSERT_TRUE(shown(c.dialog));
        typeOver(QStringLiteral("x.y"));
        click(visibleItem(c.save));
        QQuickItem* alert = waitForItem("windowWarningAlert");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->property("messageText").toString(),
                  QStringLiteral("\"x.y\" cannot be the name of a set: a name may not be empty, contain \".\", \"/\", "
                                 "\"\\\" or control characters."));
        click(visibleItem("alertCompletedOK"));
        EXPECT_FALSE(shown("windowWarningAlert"));
        ASSERT_TRUE(shown(c.dialog));
        EXPECT_EQ(visibleItem("nameInput")->property("text").toString(), QStringLiteral("x.y"));
        EXPECT_EQ(sets.entryList(QDir::Files, QDir::Name), files);
        // Mended, the name is taken and the dialog closes.
        typeOver(QStringLiteral("Studio %1").arg(QLatin1String(c.button)));
        click(visibleItem(c.save));
        EXPECT_FALSE(shown(c.dialog));
        EXPECT_TRUE(QFileInfo::exists(sets.filePath(QStringLiteral("Studio %1.xml").arg(QLatin1String(c.button)))));
    }
}

// The compare box shows the controller's choice from the list of this job:
// after the user switched the comparison on and chose a profile, a new job's
// list and choice (another kind of profile) are what the box shows.
TEST_F(QmlWindow, CompareBoxShowsTheChoiceOfTheCurrentList)
{
    const QString c1 = QStringLiteral("OstrelTestCam1-Studio");
    const QString c1Other = QStringLiteral("OstrelTestCam1-Repro");
    controller->allProfiles.insert(QStringLiteral("list"), QStringList({ c1, c1Other }).join(QLatin1Char('|')));
    controller->currentJob.insert(QStringLiteral("compareProfileName"), c1);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    eval(QStringLiteral("Script.goProfiling(true)"));
    QQuickItem* combo = visibleItem("compareCombo");
    ASSERT_NE(combo, nullptr);
    QQuickItem* label = shownItems(combo, { QStringLiteral("comboSelectionLabel") }).value(0);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), c1);

    // Switched on and off, and another profile chosen from the list.
    click(visibleItem("compareCheckbox"));
    click(visibleItem("compareCheckbox"));
    click(label);
    QQuickItem* list = combo->findChild<QQuickItem*>(QStringLiteral("comboList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    const auto isRow = [&c1Other](QQuickItem* item) { return item->property("text").toString() == c1Other; };
    QQuickItem* row = shownItems(list, isRow).value(0);
    ASSERT_NE(row, nullptr);
    click(row);
    EXPECT_EQ(controller->currentJob.value(QStringLiteral("compareProfileName")).toString(), c1Other);
    EXPECT_EQ(label->property("text").toString(), c1Other);

    // The next job makes DCPs: its list and its choice.
    const QString dcp = QStringLiteral("Ostrel TestCam 1 Daylight");
    controller->allProfiles.insert(QStringLiteral("list"), dcp);
    controller->currentJob.insert(QStringLiteral("compareProfileName"), dcp);
    EXPECT_EQ(label->property("text").toString(), dcp);
    controller->allProfiles.insert(QStringLiteral("list"), QString());
    controller->currentJob.insert(QStringLiteral("compareProfileName"), QString());
    EXPECT_EQ(label->property("text").toString(), QString());
}

} // namespace
