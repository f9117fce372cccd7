// The main window as the program loads it: the maps reach the QML, the menu
// is drawn in the window and its entries reach the controller, and the intro
// switch shows and stores the intro.
#include <memory>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "OstrelQt.h"
#include "mainQuick.h"
#include "ox_Application.h"
#include "ox_Settings.h"

namespace {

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
    for (int i = 0; i < 200 && list->property("count").toInt() < 2; ++i)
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

} // namespace
