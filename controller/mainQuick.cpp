#include "mainQuick.h"

#include <cstdio>
#include <ctime>

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QUrl>
#include <qqml.h>

#include "CppChartPictureProvider.h"
#include "OstrelQt.h"
#include "OstrelQtItems.h"
#include "PlatformFolders.h"
#include "PlatformPaths.h"
#include "kvlr_ColorProfileIF.h"
#include "libkvlrFramework.h"
#include "ox_Application.h"
#include "ox_Settings.h"

namespace {

const char kMainQml[] = "qrc:/qml/main.qml";
// Diagnostics: with this variable set to 1 the program writes the time from
// its start to its first drawn frame to standard error and quits.
const char kStartupProbeVariable[] = "OSTREL_STARTUP_PROBE";
// Temporary profile files younger than this (seconds) may be another running
// copy's write in progress; they are left for a later start.
const time_t kLeftoverMinimumAge = 60;
// QSaveFile's temporary names carry no pid: one older than a day is no save at work.
const time_t kSaveLeftoverMinimumAge = 24 * 60 * 60;
} // namespace

void publishController(QQmlContext* context, const QString& qmlTestScript)
{
    context->setContextProperty(QStringLiteral("OstrelQt"), &OstrelSingleton);
    context->setContextProperty(QStringLiteral("props"), &OstrelSingleton.props);
    context->setContextProperty(QStringLiteral("allJobs"), &OstrelSingleton.allJobs);
    context->setContextProperty(QStringLiteral("allEnabledJobs"), &OstrelSingleton.allEnabledJobs);
    context->setContextProperty(QStringLiteral("allTargets"), &OstrelSingleton.allTargets);
    context->setContextProperty(QStringLiteral("allSets"), &OstrelSingleton.allSets);
    context->setContextProperty(QStringLiteral("allProfiles"), &OstrelSingleton.allProfiles);
    context->setContextProperty(QStringLiteral("currentJob"), &OstrelSingleton.currentJob);
    context->setContextProperty(QStringLiteral("qaPatchInfo"), &OstrelSingleton.qaPatchInfo);
    context->setContextProperty(QStringLiteral("qaColorPicker"), &OstrelSingleton.qaColorPicker);
    context->setContextProperty(QStringLiteral("qmlTestScript"),
                                qmlTestScript.isEmpty() ? QString() : QUrl::fromLocalFile(qmlTestScript).toString());
}

namespace {

// Quits after the first frame of the main window, reporting the time since start.
void probeFirstFrame(QQmlApplicationEngine& engine, const QElapsedTimer& sinceStart)
{
    QQuickWindow* window = engine.rootObjects().isEmpty()
                               ? nullptr
                               : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&sinceStart]() {
            std::fprintf(stderr, "first frame after %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

// Without OpenGL the scene graph would abort the program: draw in software then.
void chooseSceneGraphBackend()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return;
    QOpenGLContext context;
    if (!context.create())
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

} // namespace

void registerQmlTypes()
{
    qmlRegisterType<CppImageWidget>("CppImage", 1, 0, "CppImageWidget");
    qmlRegisterType<CppZoomedArea>("CppZoomedArea", 1, 0, "CppZoomedArea");
}

int mainQuick(int argc, char** argv, const QString& qmlTestScript)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // What runs that crashed left behind: their work folders and temporary profile files.
    platform::removeLeftovers(std::time(nullptr) - kLeftoverMinimumAge);
    platform::removeStaleSaveFiles(std::time(nullptr) - kSaveLeftoverMinimumAge);
    // The pages' console.log lines are trace too: QT_LOGGING_RULES turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("qml.debug=false\njs.debug=false"));

    kvlr_ColorProfileIF::setOpenModeReadOnly(true);
    ox_Application app(argc, argv);
    if (argc == 1)
        fc_splashPanel();
    else
        kvlr_init();
    registerQmlTypes();
    OstrelSingleton.init(argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString());
    QObject::connect(&app, SIGNAL(setShowIntroMessage(bool)), &OstrelSingleton, SLOT(showIntroMenuActivated(bool)));

    int result = 1;
    {
        chooseSceneGraphBackend();
        QQmlApplicationEngine engine;
        engine.addImageProvider(QStringLiteral("targets"), new CppTargetIconProvider);
        engine.addImageProvider(QStringLiteral("chartpictures"), new CppChartPictureProvider);
        publishController(engine.rootContext(), qmlTestScript);
        engine.load(QUrl(QString::fromLatin1(kMainQml)));

        if (engine.rootObjects().isEmpty()) {
            // A program without its window would run on unseen. The engine
            // has logged the QML errors.
            std::fprintf(stderr, "%s: the user interface %s could not be loaded\n",
                         qPrintable(ox_Application::productName()), kMainQml);
        } else {
            if (qgetenv(kStartupProbeVariable) == "1")
                probeFirstFrame(engine, sinceStart);
            emit app.setShowIntroMessage(ox_Settings::instance()->showIntro());
            result = app.exec();
        }
    }
    OstrelSingleton.shutdown();
    return result;
}
