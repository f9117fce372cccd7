// The road of one profile walked through the program's window, for
// walk_test.sh under Xvfb. Linked into a copy of the program: once the event
// loop runs it renders a chart shot, drops it on the named job's card, waits
// for the grid, clicks NEXT / START PROFILING, answers the save dialogs,
// follows the progress page to the success alert, hovers a patch on the
// quality page, writes the PDF report through its file dialog and quits with
// QUIT. Screenshots of the screen (ImageMagick import) are taken on the way.
//
// Environment:
//   OSTREL_WALK_JOB         display name of the job (required)
//   OSTREL_WALK_OUT         folder for the shot, screenshots and report (required)
//   OSTREL_WALK_SHOT_SIZE   shot size as WIDTHxHEIGHT (3000x2000)
//   OSTREL_WALK_FILM_CURVE  camera name: a linear film curve is written for it first
//   OSTREL_WALK_SIDE_TRIPS  1: also shows the target and film-curve pages
//
// Lines on standard output: "WALK: ..." progress, "WALK PROFILE <path>",
// "WALK REPORT <path>", "WALK TIME drop to quality control: <n> ms", and
// "WALK OK" or "WALK FAILED: <reason>" (exit code 3).
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <lcms2.h>

#include "ChartShot.h"
#include "CppImageWidget.h"
#include "OstrelQt.h"
#include "kvlr_ColorCurve.h"
#include "ox_Application.h"

namespace {

// Every item below root in the visual tree (list delegates have no object parent).
void collectItems(QQuickItem* root, QList<QQuickItem*>& items)
{
    for (QQuickItem* child : root->childItems()) {
        items.append(child);
        collectItems(child, items);
    }
}

QList<QQuickItem*> itemsBelow(QQuickItem* root)
{
    QList<QQuickItem*> items;
    if (root)
        collectItems(root, items);
    return items;
}

const int kPollMs = 50;
// Time for a page to be drawn before its screenshot.
const int kSettleMs = 400;
const int kPageTimeoutMs = 20000;
// Loading, chart search and a profile run under the sanitizers.
const int kWorkTimeoutMs = 300000;

void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

struct Step
{
    QString what;
    // Null: ready at once.
    std::function<bool()> ready;
    std::function<void()> act;
    int timeoutMs;
};

class Walk
{
public:
    Walk();
    void start();

private:
    void poll();
    void fail(const QString& reason);
    void wait(const QString& what, std::function<bool()> ready, int timeoutMs = kPageTimeoutMs);
    void then(const QString& what, std::function<void()> act);
    void settleAndShoot(const QString& name, int settleMs = kSettleMs);

    QQuickWindow* window() const;
    // The visible item of that object name, else the first of that name, else null.
    QQuickItem* item(const QString& name) const;
    bool shown(const QString& name) const;
    QQuickItem* childOfType(QQuickItem* root, const char* typePrefix) const;
    void clickItem(QQuickItem* target);
    void click(const QString& name);
    void clickVisibleChild(QQuickItem* root, const QString& name);
    QVariant eval(const QString& expression);
    QString title();
    void screenshot(const QString& name);
    bool hoverPatch();

    void buildSteps();
    void renderShot();
    void writeFilmCurve();
    void dropShot();
    // The job card may not be made yet on a loaded machine: a few more tries.
    void dropFile(const QString& path, int triesLeft = 50);
    void checkProfile();

    QString m_job;
    QString m_out;
    QString m_shot;
    QSize m_shotSize{3000, 2000};
    QString m_filmCurveCamera;
    bool m_sideTrips = false;
    QString m_report;
    QString m_referenceFolder;

    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_stepClock;
    QElapsedTimer m_dropClock;
    // Screenshot and settle time since the drop, left out of the walk time.
    qint64 m_pausedMs = 0;
    qint64 m_settleUntil = 0;
    qint64 m_lastActionMs = 0;
    qint64 m_tripStart = 0;
    qint64 m_pausedAtTrip = 0;
    bool m_failed = false;
    int m_shotCount = 0;
};

Walk::Walk()
{
    m_job = qEnvironmentVariable("OSTREL_WALK_JOB");
    m_out = qEnvironmentVariable("OSTREL_WALK_OUT");
    const QStringList size = qEnvironmentVariable("OSTREL_WALK_SHOT_SIZE").split(QLatin1Char('x'));
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        m_shotSize = QSize(size[0].toInt(), size[1].toInt());
    m_filmCurveCamera = qEnvironmentVariable("OSTREL_WALK_FILM_CURVE");
    m_sideTrips = qEnvironmentVariable("OSTREL_WALK_SIDE_TRIPS") == QLatin1String("1");
    m_timer.setInterval(kPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, qApp, [this]() { poll(); });
}

void Walk::start()
{
    if (m_job.isEmpty() || m_out.isEmpty()) {
        fail(QStringLiteral("OSTREL_WALK_JOB and OSTREL_WALK_OUT are needed"));
        return;
    }
    QDir().mkpath(m_out);
    // A shot of its own per job: a stored grid of an earlier walk is not taken.
    m_shot = QDir(m_out).filePath(m_job + QStringLiteral(" ColorChecker.dng"));
    m_report = QDir(m_out).filePath(QStringLiteral("report.pdf"));
    buildSteps();
    m_stepClock.start();
    m_timer.start();
}

void Walk::fail(const QString& reason)
{
    if (m_failed)
        return;
    m_failed = true;
    m_timer.stop();
    QQuickWindow* w = window();
    say(QStringLiteral("WALK FAILED: %1 (window %2, exposed %3, title \"%4\")")
            .arg(reason, w ? QStringLiteral("found") : QStringLiteral("missing"))
            .arg(w && w->isExposed())
            .arg(title()));
    screenshot(QStringLiteral("failure"));
    QCoreApplication::exit(3);
}

void Walk::wait(const QString& what, std::function<bool()> ready, int timeoutMs)
{
    m_steps.push_back(Step{what, std::move(ready), nullptr, timeoutMs});
}

void Walk::then(const QString& what, std::function<void()> act)
{
    m_steps.push_back(Step{what, nullptr, std::move(act), kPageTimeoutMs});
}

// A pause for drawing, then the screenshot; both are left out of the walk time.
void Walk::settleAndShoot(const QString& name, int settleMs)
{
    wait(QStringLiteral("drawing before ") + name, [this, settleMs]() {
        if (m_settleUntil == 0)
            m_settleUntil = m_stepClock.elapsed() + settleMs;
        if (m_stepClock.elapsed() < m_settleUntil)
            return false;
        m_settleUntil = 0;
        return true;
    });
    then(QStringLiteral("screenshot ") + name, [this, name]() { screenshot(name); });
}

void Walk::poll()
{
    while (!m_failed && m_next < m_steps.size()) {
        Step& step = m_steps[m_next];
        if (step.ready) {
            if (!step.ready()) {
                if (m_stepClock.elapsed() > step.timeoutMs)
                    fail(QStringLiteral("timed out: ") + step.what);
                return;
            }
        }
        ++m_next;
        const qint64 waited = m_stepClock.elapsed();
        if (step.ready && step.what.startsWith(QLatin1String("drawing")) && m_dropClock.isValid())
            m_pausedMs += waited;
        m_stepClock.restart();
        if (step.act) {
            say(QStringLiteral("WALK: ") + step.what);
            step.act();
            // Actions may open a modal dialog: the next poll comes from the timer.
            return;
        }
    }
    if (!m_failed && m_next >= m_steps.size())
        m_timer.stop();
}

QQuickWindow* Walk::window() const
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (QQuickWindow* q = qobject_cast<QQuickWindow*>(w))
            if (q->objectName() == QLatin1String("mainWindow"))
                return q;
    }
    return nullptr;
}

QQuickItem* Walk::item(const QString& name) const
{
    QQuickWindow* w = window();
    if (!w)
        return nullptr;
    QQuickItem* first = nullptr;
    for (QQuickItem* i : itemsBelow(w->contentItem())) {
        if (i->objectName() != name)
            continue;
        if (i->isVisible())
            return i;
        if (!first)
            first = i;
    }
    return first;
}

bool Walk::shown(const QString& name) const
{
    QQuickItem* i = item(name);
    return i && i->isVisible();
}

QQuickItem* Walk::childOfType(QQuickItem* root, const char* typePrefix) const
{
    if (!root)
        return nullptr;
    for (QQuickItem* i : itemsBelow(root))
        if (QLatin1String(i->metaObject()->className()).startsWith(QLatin1String(typePrefix)) && i->isVisible())
            return i;
    return nullptr;
}

void Walk::clickItem(QQuickItem* target)
{
    if (!target || !target->isVisible()) {
        fail(QStringLiteral("nothing visible to click"));
        return;
    }
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    // Posted, so that a modal dialog opened by the click does not stop the walk's timer.
    QPointer<QQuickWindow> w = window();
    QTimer::singleShot(0, qApp, [w, centre]() {
        if (w)
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    });
}

void Walk::click(const QString& name)
{
    QQuickItem* target = item(name);
    if (!target || !target->isVisible()) {
        fail(QStringLiteral("no visible control ") + name);
        return;
    }
    clickItem(target);
}

void Walk::clickVisibleChild(QQuickItem* root, const QString& name)
{
    QQuickItem* target = nullptr;
    if (root)
        for (QQuickItem* i : itemsBelow(root))
            if (i->objectName() == name && i->isVisible())
                target = i;
    clickItem(target);
}

QVariant Walk::eval(const QString& expression)
{
    QQuickWindow* w = window();
    QQmlContext* context = w ? QQmlEngine::contextForObject(w) : nullptr;
    if (!context) {
        fail(QStringLiteral("no QML context"));
        return QVariant();
    }
    QQmlExpression e(context, w, expression);
    const QVariant result = e.evaluate();
    if (e.hasError())
        fail(QStringLiteral("script error: ") + e.error().toString());
    return result;
}

QString Walk::title()
{
    QQuickWindow* w = window();
    return w ? w->property("mainTitle").toString().trimmed() : QString();
}

void Walk::screenshot(const QString& name)
{
    QElapsedTimer clock;
    clock.start();
    const QString path = QDir(m_out).filePath(QStringLiteral("%1-%2.png").arg(++m_shotCount, 2, 10, QLatin1Char('0')).arg(name));
    const int code = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    if (code != 0 || !QFileInfo(path).isFile())
        say(QStringLiteral("WALK: screenshot %1 not taken (import ended with %2)").arg(path).arg(code));
    else
        say(QStringLiteral("WALK SCREENSHOT ") + path);
    if (m_dropClock.isValid())
        m_pausedMs += clock.elapsed();
}

// Moves the mouse over the shot until the patch card shows.
bool Walk::hoverPatch()
{
    QQuickWindow* w = window();
    QQuickItem* shot = item(QStringLiteral("clientTarget"));
    if (!w || !shot)
        return false;
    for (int row = 1; row < 16; ++row) {
        for (int column = 1; column < 24; ++column) {
            const QPointF p = shot->mapToScene(QPointF(shot->width() * column / 24, shot->height() * row / 16));
            // With Alt held the card adds the shot's average and maximum.
            QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, Qt::AltModifier, p.toPoint());
            if (OstrelSingleton.qaPatchInfo.value(QStringLiteral("visible")).toBool()
                && !OstrelSingleton.qaPatchInfo.value(QStringLiteral("avgDE")).toString().isEmpty())
                return true;
        }
    }
    return false;
}

void Walk::renderShot()
{
    ChartShotScene scene;
    scene.width = m_shotSize.width();
    scene.height = m_shotSize.height();
    scene.angle = 1.5;
    const QString reference = ox_Application::templatesDirPath() + QStringLiteral("/References/ColorChecker.cie");
    scene.xyz = readReferenceXyz(QFile::encodeName(reference).toStdString());
    if (scene.xyz.size() != 24) {
        fail(QStringLiteral("no ColorChecker reference at ") + reference);
        return;
    }
    std::string error;
    if (!writeChartShotDng(QFile::encodeName(m_shot).toStdString(), scene, &error))
        fail(QStringLiteral("cannot write the shot: ") + QString::fromStdString(error));
}

// A linear curve, so that a Capture One job needs no extraction first.
void Walk::writeFilmCurve()
{
    QString name = m_filmCurveCamera;
    name.remove(QLatin1Char(' '));
    const QString folder = ox_Application::filmCurvesDirPath();
    QDir().mkpath(folder);
    kvlr_ColorCurve curve;
    curve.setType(QStringLiteral("n"));
    curve.setRanges(0.0, 1.0, 0.0, 1.0, 0);
    curve.addPoint(0.0, 0.0, 0);
    curve.addPoint(0.5, 0.5, 0);
    curve.addPoint(1.0, 1.0, 0);
    if (!curve.save(QDir(folder).filePath(name + QStringLiteral(".xml"))))
        fail(QStringLiteral("cannot write the film curve of ") + m_filmCurveCamera);
}

// The drop zone of the job's card takes the shot as a drop would.
void Walk::dropShot()
{
    m_dropClock.start();
    m_pausedMs = 0;
    dropFile(m_shot);
}

void Walk::dropFile(const QString& path, int triesLeft)
{
    const QString url = QUrl::fromLocalFile(path).toString();
    QQuickWindow* w = window();
    QQuickItem* zone = nullptr;
    for (QQuickItem* i : itemsBelow(w->contentItem()))
        if (QLatin1String(i->metaObject()->className()).startsWith(QLatin1String("JobDropZone"))
            && i->property("jobName").toString() == m_job) {
            zone = i;
            break;
        }
    if (!zone && triesLeft > 0) {
        QTimer::singleShot(200, qApp, [this, path, triesLeft]() { dropFile(path, triesLeft - 1); });
        return;
    }
    if (!zone) {
        fail(QStringLiteral("no drop zone for the job ") + m_job);
        return;
    }
    QMetaObject::invokeMethod(zone, "takeShot", Q_ARG(QVariant, url));
}

void Walk::checkProfile()
{
    const QString path = OstrelSingleton.createdProfilePath;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        fail(QStringLiteral("no profile file at '") + path + QLatin1Char('\''));
        return;
    }
    say(QStringLiteral("WALK PROFILE ") + path);
    if (path.endsWith(QLatin1String(".icc"), Qt::CaseInsensitive) || path.endsWith(QLatin1String(".icm"))) {
        cmsHPROFILE profile = cmsOpenProfileFromFile(QFile::encodeName(path).constData(), "r");
        if (!profile) {
            fail(QStringLiteral("LittleCMS cannot open ") + path);
            return;
        }
        char description[256] = {0};
        cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", description, sizeof(description));
        say(QStringLiteral("WALK: LittleCMS opened the profile \"%1\" (version %2)")
                .arg(QString::fromLatin1(description))
                .arg(cmsGetProfileVersion(profile)));
        cmsCloseProfile(profile);
    }
}

void Walk::buildSteps()
{
    if (!m_filmCurveCamera.isEmpty())
        then(QStringLiteral("film curve for ") + m_filmCurveCamera, [this]() { writeFilmCurve(); });
    then(QStringLiteral("render the shot"), [this]() { renderShot(); });
    wait(QStringLiteral("front page"), [this]() { return window() && window()->isExposed() && shown(QStringLiteral("frontPage")); });
    settleAndShoot(QStringLiteral("front-page"));

    if (m_sideTrips) {
        then(QStringLiteral("target selection"), [this]() {
            eval(QStringLiteral("OstrelQt.setCurrentJob(\"%1\", \"walk\", false) ? OstrelQt.refreshCurrentJob4UI() : 0").arg(m_job));
            eval(QStringLiteral("Script.goSelectTargets()"));
        });
        wait(QStringLiteral("target list"), [this]() {
            QQuickItem* list = item(QStringLiteral("targetList"));
            return shown(QStringLiteral("selectTargets")) && list && list->property("count").toInt() > 0;
        });
        then(QStringLiteral("hover the first target"), [this]() {
            QQuickItem* panel = item(QStringLiteral("selectionPanel"));
            QQuickItem* row = panel ? panel->parentItem() : nullptr;
            // The row below the job's own target: its panel shows while hovered.
            if (row)
                QTest::mouseMove(window(), row->mapToScene(QPointF(row->width() / 2, row->height() * 1.5)).toPoint());
        });
        settleAndShoot(QStringLiteral("select-targets"));
        // A reference button opens its file dialog in the folder of its target's reference file.
        then(QStringLiteral("reference file dialog"), [this]() {
            for (QQuickItem* button : itemsBelow(window()->contentItem())) {
                if (button->objectName() != QLatin1String("referenceButton") || !button->isVisible())
                    continue;
                QQuickItem* element = button;
                const QLatin1String type("TargetElement");
                while (element && !QLatin1String(element->metaObject()->className()).startsWith(type))
                    element = element->parentItem();
                // "file:///" followed by the folder's absolute path.
                const QString folder = element ? element->property("referenceFolder").toString().mid(8) : QString();
                if (folder.isEmpty() || !QFileInfo(folder).isDir())
                    continue;
                m_referenceFolder = QDir(folder).canonicalPath();
                clickItem(button);
                return;
            }
            fail(QStringLiteral("no target with a reference folder"));
        });
        wait(QStringLiteral("reference dialog"),
             []() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; });
        settleAndShoot(QStringLiteral("reference-dialog"));
        then(QStringLiteral("reference dialog folder"), [this]() {
            QFileDialog* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                fail(QStringLiteral("the reference dialog is gone"));
                return;
            }
            const QString shown = QDir(dialog->directory()).canonicalPath();
            say(QStringLiteral("WALK: the reference dialog starts in ") + dialog->directory().absolutePath());
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            if (shown != m_referenceFolder)
                fail(QStringLiteral("the reference dialog starts in ") + dialog->directory().absolutePath()
                     + QStringLiteral(", not in ") + m_referenceFolder);
        });
        wait(QStringLiteral("reference dialog closed"), []() { return !QApplication::activeModalWidget(); });
        then(QStringLiteral("targets overview"), [this]() { eval(QStringLiteral("Script.goTargetOverview(currentJob.targetCount)")); });
        wait(QStringLiteral("overview"), [this]() { return shown(QStringLiteral("targetsOverview")); });
        settleAndShoot(QStringLiteral("targets-overview"));
        then(QStringLiteral("film curve missing"), [this]() { eval(QStringLiteral("Script.goFilmCurveMissing()")); });
        settleAndShoot(QStringLiteral("film-curve-missing"));
        then(QStringLiteral("film curve extraction"), [this]() { eval(QStringLiteral("Script.goFilmCurveExtraction()")); });
        settleAndShoot(QStringLiteral("film-curve-extraction"));
        then(QStringLiteral("back to the front page"), [this]() {
            QQuickItem* back = item(QStringLiteral("filmCurveBackButton"));
            clickItem(back);
        });
        wait(QStringLiteral("front page again"), [this]() { return shown(QStringLiteral("frontPage")); });
    }

    if (m_sideTrips) {
        // Files that are no shot, or do not load, are said in a message over
        // the front page; its OK leaves the page as it was, and the real shot
        // dropped next is the one loaded.
        struct BadFile {
            const char* name;
            QByteArray bytes;
            const char* why;
        };
        const BadFile badFiles[] = {
            { "not a raw shot.tif", QByteArray("II*\0", 4), "is no camera raw file" },
            { "empty shot.dng", QByteArray(), "is empty" },
            { "notes.dng", QByteArray("a shot list, no raw file\n"), "cannot be read as a camera raw shot" },
        };
        for (const BadFile& bad : badFiles) {
            const QString name = QLatin1String(bad.name);
            const QString why = QLatin1String(bad.why);
            const QByteArray bytes = bad.bytes;
            then(QStringLiteral("drop %1 on %2").arg(name, m_job), [this, name, bytes]() {
                const QString path = QDir(m_out).filePath(name);
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                    fail(QStringLiteral("cannot write ") + path);
                    return;
                }
                file.close();
                dropFile(path);
            });
            wait(QStringLiteral("the message on ") + name, [this, name, why]() {
                if (!shown(QStringLiteral("alertGeneric")))
                    return false;
                const QString message = item(QStringLiteral("alertGeneric"))->property("messageText").toString();
                if (!message.contains(name) || !message.contains(why))
                    fail(QStringLiteral("the message on %1 says \"%2\"").arg(name, message));
                if (!shown(QStringLiteral("frontPage")))
                    fail(QStringLiteral("a refused file left the front page"));
                return true;
            });
            QString shotName = QFileInfo(name).completeBaseName();
            settleAndShoot(QStringLiteral("refused-") + shotName.replace(QLatin1Char(' '), QLatin1Char('-')));
            then(QStringLiteral("OK"), [this]() { click(QStringLiteral("alertGenericOK")); });
            wait(QStringLiteral("the message closed"), [this]() {
                if (shown(QStringLiteral("alertGeneric")))
                    return false;
                for (QQuickItem* i : itemsBelow(window()->contentItem()))
                    if (QLatin1String(i->metaObject()->className()).startsWith(QLatin1String("JobDropViewOverlay"))
                        && i->property("jobName").toString() == m_job && i->property("loading").toBool())
                        return false;
                return shown(QStringLiteral("frontPage"));
            });
        }
    }
    then(QStringLiteral("drop the shot on ") + m_job, [this]() { dropShot(); });
    settleAndShoot(QStringLiteral("loading"));
    wait(QStringLiteral("grid placed"),
         [this]() {
             CppImageWidget* wb = OstrelSingleton.imageWidget();
             if (shown(QStringLiteral("filmCurveMissing")))
                 fail(QStringLiteral("the film curve is missing"));
             return wb && shown(QStringLiteral("profilingPage")) && title() == QLatin1String("Place the Grid")
                    && !wb->cornerPolygons().isEmpty();
         },
         kWorkTimeoutMs);
    then(QStringLiteral("grid found"), [this]() {
        say(QStringLiteral("WALK: grid placed, quick profile %1 %2").arg(OstrelSingleton.imageWidget()->getDeltaLabel(),
                                                                           OstrelSingleton.imageWidget()->getDeltaEValue()));
    });
    settleAndShoot(QStringLiteral("place-the-grid"));

    if (m_sideTrips) {
        // The loupe over the shot, then off again by a click on it; not part of the walk time.
        then(QStringLiteral("colour picker"), [this]() {
            m_tripStart = m_dropClock.elapsed();
            m_pausedAtTrip = m_pausedMs;
            click(QStringLiteral("pickerButton"));
        });
        wait(QStringLiteral("picker on"), []() { return OstrelSingleton.qaColorPicker.value(QStringLiteral("visible")).toBool(); });
        then(QStringLiteral("point at the chart"), [this]() {
            QQuickItem* shot = item(QStringLiteral("clientTarget"));
            QTest::mouseMove(window(), shot->mapToScene(QPointF(shot->width() * 0.42, shot->height() * 0.45)).toPoint());
        });
        settleAndShoot(QStringLiteral("color-picker"));
        then(QStringLiteral("picker off"), [this]() { clickItem(item(QStringLiteral("colorPicker"))); });
        wait(QStringLiteral("picker hidden"), [this]() {
            if (OstrelSingleton.qaColorPicker.value(QStringLiteral("visible")).toBool())
                return false;
            m_pausedMs = m_pausedAtTrip + m_dropClock.elapsed() - m_tripStart;
            return true;
        });
    }

    // NEXT leads through the expert step to START PROFILING; the save dialogs are answered.
    then(QStringLiteral("start"), [this]() {
        m_lastActionMs = 0;
        click(QStringLiteral("startProfilingButton"));
    });
    wait(QStringLiteral("progress page"),
         [this]() {
             if (shown(QStringLiteral("profilingProgress")))
                 return true;
             // One answer at a time, each after the page has reacted to the last.
             const qint64 now = m_stepClock.elapsed();
             if (now - m_lastActionMs < 600)
                 return false;
             m_lastActionMs = now;
             QQuickItem* start = item(QStringLiteral("startProfilingButton"));
             if (shown(QStringLiteral("alertJobExists"))) {
                 screenshot(QStringLiteral("save-job"));
                 say(QStringLiteral("WALK: the job exists: OVERWRITE"));
                 clickVisibleChild(item(QStringLiteral("alertJobExists")), QStringLiteral("alertOK"));
             } else if (shown(QStringLiteral("saveProfileAlert"))) {
                 screenshot(QStringLiteral("save-profile-exists"));
                 say(QStringLiteral("WALK: the profile exists: OVERWRITE"));
                 clickVisibleChild(item(QStringLiteral("saveProfileAlert")), QStringLiteral("alertOK"));
             } else if (shown(QStringLiteral("profilingJobSettings")) && start && start->isVisible()) {
                 screenshot(QStringLiteral("save-profile"));
                 say(QStringLiteral("WALK: expert step, then ") + start->property("label").toString());
                 clickItem(start);
             }
             return false;
         },
         kWorkTimeoutMs);
    settleAndShoot(QStringLiteral("progress"), 150);
    wait(QStringLiteral("outcome of the run"),
         [this]() {
             if (shown(QStringLiteral("progressWarningAlert")) || shown(QStringLiteral("progressCriticalAlert")))
                 fail(QStringLiteral("the run failed: ") +
                      OstrelSingleton.currentJob.value(QStringLiteral("alertCriticalTitle")).toString() +
                      OstrelSingleton.currentJob.value(QStringLiteral("alertWarningTitle")).toString() + QStringLiteral(" / ") +
                      OstrelSingleton.currentJob.value(QStringLiteral("alertCriticalMessage")).toString() +
                      OstrelSingleton.currentJob.value(QStringLiteral("alertWarningMessage")).toString());
             return shown(QStringLiteral("progressInformationAlert"));
         },
         kWorkTimeoutMs);
    settleAndShoot(QStringLiteral("success"));
    then(QStringLiteral("OK"), [this]() { clickItem(childOfType(item(QStringLiteral("progressInformationAlert")), "AlertButton")); });
    wait(QStringLiteral("quality control"), [this]() {
        CppImageWidget* wb = OstrelSingleton.imageWidget();
        return shown(QStringLiteral("profilingPage")) && title() == QLatin1String("Quality Control") && wb
               && !wb->getDeltaEValue().isEmpty();
    });
    then(QStringLiteral("quality control shown"), [this]() {
        const qint64 total = m_dropClock.elapsed();
        say(QStringLiteral("WALK TIME drop to quality control: %1 ms (%2 ms with screenshots and pauses; shot %3x%4)")
                .arg(total - m_pausedMs)
                .arg(total)
                .arg(m_shotSize.width())
                .arg(m_shotSize.height()));
        m_dropClock.invalidate();
        CppImageWidget* wb = OstrelSingleton.imageWidget();
        say(QStringLiteral("WALK: quality page shows %1 %2 (%3)")
                .arg(wb->getDeltaLabel(), wb->getDeltaEValue(), wb->getDeltaEStatistics()));
        if (!hoverPatch()) {
            fail(QStringLiteral("no patch card over the shot"));
            return;
        }
        QQuickItem* valueText = item(QStringLiteral("qaDeltaEValue"));
        say(QStringLiteral("WALK MEAN DELTA E %1 (patch card; bar value \"%2\")")
                .arg(OstrelSingleton.qaPatchInfo.value(QStringLiteral("avgDE")).toString(),
                     valueText ? valueText->property("text").toString() : QString()));
    });
    settleAndShoot(QStringLiteral("quality-control"));

    then(QStringLiteral("REPORT"), [this]() { click(QStringLiteral("reportButton")); });
    wait(QStringLiteral("report dialog"), []() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; });
    settleAndShoot(QStringLiteral("report-dialog"));
    then(QStringLiteral("report file name"), [this]() {
        QFileDialog* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            fail(QStringLiteral("the report dialog is gone"));
            return;
        }
        // The walk's home has no desktop folder: the dialog starts at home.
        const QString home = QDir(QDir::homePath()).canonicalPath();
        if (QDir(dialog->directory()).canonicalPath() != home) {
            fail(QStringLiteral("the report dialog starts in ") + dialog->directory().absolutePath()
                 + QStringLiteral(", not in ") + home);
            return;
        }
        QFile::remove(m_report);
        // Typed into the name field as a user would, without the extension
        // that the dialog adds.
        QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            fail(QStringLiteral("the report dialog has no name field"));
            return;
        }
        name->setText(m_report.left(m_report.size() - int(std::strlen(".pdf"))));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    wait(QStringLiteral("report written"), [this]() { return QFileInfo(m_report).size() > 0 && !QApplication::activeModalWidget(); });
    then(QStringLiteral("report"), [this]() { say(QStringLiteral("WALK REPORT ") + m_report); });
    then(QStringLiteral("profile file"), [this]() { checkProfile(); });
    settleAndShoot(QStringLiteral("after-report"));
    then(QStringLiteral("QUIT"), [this]() {
        say(QStringLiteral("WALK OK"));
        click(QStringLiteral("qaQuitButton"));
    });
}

void startWalk()
{
    // After the window has loaded: the first turn of the event loop.
    QTimer::singleShot(0, qApp, []() {
        Walk* walk = new Walk;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [walk]() { delete walk; });
        walk->start();
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startWalk)
