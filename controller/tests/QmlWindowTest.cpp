// The main window as the program loads it: the maps reach the QML, the menu
// is drawn in the window and its entries reach the controller, the intro
// switch shows and stores the intro, the intro's pictures speak the window's
// language, the manual opens (at the film-curve chapter from that page),
// values on the light pages are drawn readable, and the manage page's
// switches leave the tiles' pictures free.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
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
#include <QUrl>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "OstrelQt.h"
#include "UrlCatcher.h"
#include "mainQuick.h"
#include "ox_Application.h"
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

    // The visible items below root with one of those object names, nearest first.
    static QList<QQuickItem*> shownItems(QQuickItem* root, const QStringList& names)
    {
        QList<QQuickItem*> found;
        QList<QQuickItem*> todo = root->childItems();
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeFirst();
            todo += item->childItems();
            if (item->isVisible() && names.contains(item->objectName()))
                found << item;
        }
        return found;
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
            if (!named || !item->isVisible() || item->property("text").toString().isEmpty())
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
    EXPECT_TRUE(QTest::qWaitFor([list]() { return list->property("count").toInt() >= 2; }, 20000));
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
    ASSERT_TRUE(QTest::qWaitFor([button]() { return button->isVisible(); }, 20000));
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
        QStringList control;
    } cases[] = {
        { "de", { QStringLiteral("07-Signal-Colours_de.jpg"), QStringLiteral("08-Quality-Statistics.jpg"),
                  QStringLiteral("09-Compare-Profiles_de.jpg") } },
        { "en", { QStringLiteral("07-Signal-Colours.jpg"), QStringLiteral("08-Quality-Statistics.jpg"),
                  QStringLiteral("09-Compare-Profiles.jpg") } },
        { "fr", { QStringLiteral("07-Signal-Colours.jpg"), QStringLiteral("08-Quality-Statistics.jpg"),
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
        emit controller->setShowIntroMessage(true);
        ASSERT_TRUE(shown("intro"));
        click(qobject_cast<QQuickItem*>(find("introStartTour")));
        ASSERT_TRUE(shown("introPage"));
        EXPECT_EQ(pictures(), select);
        click(qobject_cast<QQuickItem*>(find("introNext")));
        EXPECT_EQ(window->property("mainTitle").toString(), QStringLiteral("  Control"));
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
    for (int i = 0; i < 2000 && list->property("count").toInt() < 2; ++i)
        QTest::qWait(10);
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

// Grey texts on the light pages: the front page's job card and the names
// under its dots, the manage page's tiles (the current job's tile darker) and
// its sort switch, a name typed into the duplicate dialog, the models on the
// targets overview, the output switch of the save dialog (the part not chosen
// dimmer), the set field's hint and the tabs on the expert page (those not
// chosen dimmer), the notes closing the job and parameter lists, and the
// profile name's prefix and output tag on the grid page: each drawn with a
// contrast of at least 4.5:1 to what lies behind it.
TEST_F(QmlWindow, ValuesOnTheLightPagesAreReadable)
{
    QObject* list = find("jobsList");
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 200 && list->property("count").toInt() < 2; ++i)
        QTest::qWait(10);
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
        { "job list", "Script.goJobsSlide()", "noMoreText" },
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
        for (int i = 0; i < 1000 && texts.isEmpty(); ++i) {
            QTest::qWait(10);
            texts = shownTexts(QLatin1String(c.texts));
        }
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

// On the manage page each tile's on/off switch leaves its picture free, and
// the picture, the switch and the texts below stay within the tile.
TEST_F(QmlWindow, TileSwitchLeavesThePictureFree)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    eval(QStringLiteral("Script.goManageJobs()"));
    QList<QQuickItem*> switches;
    for (int i = 0; i < 1000 && switches.size() < 3; ++i) {
        QTest::qWait(10);
        switches = shownItems(window->contentItem(), { QStringLiteral("jobEnabledToggle") });
    }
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

} // namespace
