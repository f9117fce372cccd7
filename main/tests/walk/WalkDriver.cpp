// The road of one profile walked through the program's window, for
// walk_test.sh under Xvfb. Linked into a copy of the program: once the event
// loop runs it renders a chart shot, drops it on the named job's card, waits
// for the grid, clicks NEXT / START PROFILING, answers the save dialogs,
// follows the progress page to the success alert, hovers a patch on the
// quality page, writes the PDF report through its file dialog (named in the
// home folder without ".pdf"; the report of an earlier walk there is replaced
// after the question) and quits with QUIT. Screenshots of the screen
// (ImageMagick import) are taken on the way.
//
// Environment:
//   OSTREL_WALK_JOB         display name of the job (required)
//   OSTREL_WALK_OUT         folder for the shot and screenshots (required)
//   OSTREL_WALK_SHOT_SIZE   shot size as WIDTHxHEIGHT (3000x2000)
//   OSTREL_WALK_FILM_CURVE  camera name: a linear film curve is written for it first
//   OSTREL_WALK_FILM_CURVE_PAGES 1: the shot is dropped once before that film curve
//                           is written: the film-curve-missing page, its OK, the
//                           extraction page and its BACK to the front page
//   OSTREL_WALK_SIDE_TRIPS  1: also opens the job's target selection from its tile
//                           on the manage page and the targets overview from there,
//                           builds a job with NEW while the window is resized, and
//                           first asks for the report in a folder that cannot take it
//   OSTREL_WALK_FRONT_AFTER 1: ends on the front page (START) and chooses a job by
//                           its navigation dot, in place of QUIT
//   OSTREL_WALK_SAVE_AS     RENAME:<new name> or OVERWRITE: a temporary expert
//                           change first, then that answer to "job exists" at START
//   OSTREL_WALK_MODE        jobs: instead of a profile, the job manager is walked:
//                           its toolbar entry, NEW, a target, SAVE JOB (a refused
//                           name first), the new job on the front page, a refused
//                           duplicate, a duplicate under a new name and BACK; after
//                           the save and after the duplicate the manage page, left
//                           alone, uses less than 1 % of a core
//   OSTREL_WALK_TURNS       rotate buttons clicked on the grid page before START
//                           ("rotateCWButton rotateCCWButton ..."); after each the
//                           turned shot must lie whole and centred in the view
//   OSTREL_WALK_AGAIN       1: after the first quality page, the slider clicked near its
//                           left end, BACK and START PROFILING once more (the profile
//                           replaced); each run's quality page opens with the slider
//                           at the middle and the median shown
//   OSTREL_WALK_NO_CHART    1: the shot is an even grey without a chart; the walk
//                           expects the not-found notice and the poor-profile
//                           alert, then closes the window on the grid page
//   OSTREL_WALK_NO_ENGLISH  words joined by "|" that no text drawn on the expert
//                           step, in quality control, in the report dialog and in
//                           the About box (opened from the Help menu after the
//                           report) may hold: the walk of a German window
//
// Pages are told by their object names and state, not by their titles, so
// that the walk runs in any language of the window.
//
// Lines on standard output: "WALK: ..." progress, "WALK PAGE <screenshot>: <title>",
// "WALK PROFILE <path>",
// "WALK REPORT <path>", "WALK TIME drop to quality control: <n> ms",
// "WALK TURNED <angle>", "WALK POOR PROFILE <message>", "WALK IDLE <page>: <ticks> of <ticks>", and
// "WALK OK" or "WALK FAILED: <reason>" (exit code 3).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <unistd.h>

#include <lcms2.h>

#include "ChartShot.h"
#include "CppImageWidget.h"
#include "OstrelQt.h"
#include "kvlr_ColorCurve.h"
#include "ox_Application.h"
#include "ox_ImagePatchGridWidget.h"
#include "ox_ShownNumber.h"
#include "ox_Statistics.h"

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
const int kPageTimeoutMs = 120000;
// A page at rest: the quietest of up to five spans of 10 s uses less than 1 % of a core.
const int kIdleSpanMs = 10000;
const int kIdleSpans = 5;
const int kIdlePercent = 1;
// Loading, chart search and a profile run under the sanitizers.
const int kWorkTimeoutMs = 300000;

// CPU time (user and system) used by this process, in clock ticks.
long cpuTicks()
{
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the program name, which may hold blanks: state is field 3, utime 14, stime 15.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return -1;
    const QStringList fields = QString::fromStdString(stat.substr(end + 2)).split(QLatin1Char(' '));
    return fields.size() > 12 ? fields.at(11).toLong() + fields.at(12).toLong() : -1;
}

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
    // A click at that point of the window's scene.
    void clickAt(const QPointF& scenePoint);
    void clickWidget(QWidget* target);
    void click(const QString& name);
    void clickVisibleChild(QQuickItem* root, const QString& name);
    // Replaces the text of the focused field as typed keys.
    void typeText(const QString& text);
    // The visible item of that name below root, else null.
    QQuickItem* visibleChild(QQuickItem* root, const QString& name) const;
    QString mapText(const char* key) const;
    bool jobFileExists(const QString& name) const;
    QVariant eval(const QString& expression);
    QString title();
    // The workbench page in quality control (qa) or in grid placement, expert step hidden.
    bool onWorkbench(bool qa) const;
    // The texts drawn now: the window's visible text items and every visible
    // widget's title, label, button and list entry.
    QStringList drawnTexts() const;
    // Fails when a drawn text holds one of the words of OSTREL_WALK_NO_ENGLISH.
    void checkNoEnglish(const QString& where);
    // The About box from the Help menu, its texts checked, closed with Escape.
    void buildAboutBox();
    void screenshot(const QString& name);
    bool hoverPatch();
    QList<QQuickItem*> shownItems(const QString& name) const;
    QString enabledJobName(int index) const;
    QString readOnlyReportFolder();
    QFileDialog* reportDialogAtHome();
    void answerReportDialog(const QString& path);

    void buildSteps();
    void buildTargetPages();
    void buildFilmCurvePages();
    void buildNewJobWhileResizing();
    void buildUnwritableReport();
    void buildFrontPageAfterProfile();
    void buildRunAgain();
    void checkSlider(const QString& run);
    void buildJobsSteps();
    // The page left alone: its CPU use and drawn frames over spans of 10 s,
    // the quietest below 1 % of a core (else the walk fails).
    void buildIdleCheck(const QString& page);
    void measureIdle(const QString& page, int span, long quietest);
    // The pointer over the manage page's tile of that job and its duplicate button clicked.
    void buildDuplicateClick(const QString& jobName);
    // Types a name into the visible name dialog and clicks its button.
    void enterName(const QString& dialog, const QString& name, const QString& button);
    void renderShot();
    void writeFilmCurve();
    void dropShot();
    // The job card may not be made yet on a loaded machine: tried every 200 ms
    // for as long as a page may take.
    void dropFile(const QString& path, int triesLeft = kPageTimeoutMs / 200);
    void checkProfile();

    QString m_job;
    QString m_out;
    QString m_shot;
    QSize m_shotSize{3000, 2000};
    QString m_filmCurveCamera;
    bool m_sideTrips = false;
    bool m_filmCurvePages = false;
    bool m_frontAfter = false;
    QSize m_windowSize;
    QString m_chosenJob;
    QStringList m_turns;
    bool m_noChart = false;
    bool m_again = false;
    QString m_report;
    bool m_replaceReport = false;
    QString m_mode;
    // "RENAME" or "OVERWRITE"; empty: the job is used as it is.
    QString m_saveAs;
    QString m_renameTo;
    bool m_renameTyped = false;
    // The dialog last answered: not answered again while it is still shown.
    QString m_answered;
    QString m_referenceFolder;
    QStringList m_englishWords;

    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_stepClock;
    QElapsedTimer m_dropClock;
    // Screenshot and settle time since the drop, left out of the walk time.
    qint64 m_pausedMs = 0;
    qint64 m_settleUntil = 0;
    // Frames the window has put on the screen; counted on its render thread,
    // which may draw on after the walk is gone.
    std::shared_ptr<std::atomic<int>> m_framesSwapped = std::make_shared<std::atomic<int>>(0);
    int m_framesBeforeSettle = 0;
    QPointer<QQuickWindow> m_countedWindow;
    qint64 m_lastActionMs = 0;
    qint64 m_tripStart = 0;
    qint64 m_pausedAtTrip = 0;
    bool m_failed = false;
    int m_shotCount = 0;
    int m_turnFrom = 0;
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
    m_filmCurvePages = !m_filmCurveCamera.isEmpty()
                       && qEnvironmentVariable("OSTREL_WALK_FILM_CURVE_PAGES") == QLatin1String("1");
    m_frontAfter = qEnvironmentVariable("OSTREL_WALK_FRONT_AFTER") == QLatin1String("1");
    m_mode = qEnvironmentVariable("OSTREL_WALK_MODE");
    const QString saveAs = qEnvironmentVariable("OSTREL_WALK_SAVE_AS");
    m_saveAs = saveAs.section(QLatin1Char(':'), 0, 0);
    m_renameTo = saveAs.section(QLatin1Char(':'), 1);
    m_turns = qEnvironmentVariable("OSTREL_WALK_TURNS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    m_noChart = qEnvironmentVariable("OSTREL_WALK_NO_CHART") == QLatin1String("1");
    m_englishWords = qEnvironmentVariable("OSTREL_WALK_NO_ENGLISH").split(QLatin1Char('|'), Qt::SkipEmptyParts);
    m_again = qEnvironmentVariable("OSTREL_WALK_AGAIN") == QLatin1String("1");
    m_timer.setInterval(kPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, qApp, [this]() { poll(); });
}

void Walk::start()
{
    if (m_mode == QLatin1String("jobs") && !m_out.isEmpty()) {
        QDir().mkpath(m_out);
        buildJobsSteps();
        m_stepClock.start();
        m_timer.start();
        return;
    }
    if (m_job.isEmpty() || m_out.isEmpty()) {
        fail(QStringLiteral("OSTREL_WALK_JOB and OSTREL_WALK_OUT are needed"));
        return;
    }
    QDir().mkpath(m_out);
    // A shot of its own per job: a stored grid of an earlier walk is not taken.
    m_shot = QDir(m_out).filePath(m_job + QStringLiteral(" ColorChecker.dng"));
    m_report = QDir::home().filePath(QStringLiteral("report.pdf"));
    m_replaceReport = QFileInfo::exists(m_report);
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
// The pause lasts until a frame asked for after the page's change is on the
// screen, so that a busy machine does not leave the last page in the picture.
void Walk::settleAndShoot(const QString& name, int settleMs)
{
    wait(QStringLiteral("drawing before ") + name, [this, settleMs]() {
        QQuickWindow* w = window();
        if (!w)
            return false;
        if (m_countedWindow != w) {
            m_countedWindow = w;
            std::shared_ptr<std::atomic<int>> frames = m_framesSwapped;
            QObject::connect(w, &QQuickWindow::frameSwapped, w, [frames]() { ++*frames; }, Qt::DirectConnection);
        }
        if (m_settleUntil == 0) {
            m_settleUntil = m_stepClock.elapsed() + settleMs;
            m_framesBeforeSettle = *m_framesSwapped;
        }
        // Two frames: the first may have been taken from the page before.
        if (*m_framesSwapped < m_framesBeforeSettle + 2) {
            w->update();
            return false;
        }
        if (m_stepClock.elapsed() < m_settleUntil)
            return false;
        m_settleUntil = 0;
        return true;
    });
    then(QStringLiteral("screenshot ") + name, [this, name]() {
        say(QStringLiteral("WALK PAGE %1: %2").arg(name, title()));
        screenshot(name);
    });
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
    clickAt(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
}

void Walk::clickAt(const QPointF& scenePoint)
{
    // Posted, so that a modal dialog opened by the click does not stop the walk's timer.
    QPointer<QQuickWindow> w = window();
    const QPoint p = scenePoint.toPoint();
    QTimer::singleShot(0, qApp, [w, p]() {
        if (w)
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
    });
}

void Walk::clickWidget(QWidget* target)
{
    if (!target || !target->isVisible()) {
        fail(QStringLiteral("no visible button to click"));
        return;
    }
    // Posted, as in clickItem.
    QPointer<QWidget> w = target;
    QTimer::singleShot(0, qApp, [w]() {
        if (w)
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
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

QQuickItem* Walk::visibleChild(QQuickItem* root, const QString& name) const
{
    if (root)
        for (QQuickItem* i : itemsBelow(root))
            if (i->objectName() == name && i->isVisible())
                return i;
    return nullptr;
}

void Walk::typeText(const QString& text)
{
    QPointer<QQuickWindow> w = window();
    QTimer::singleShot(0, qApp, [w, text]() {
        if (!w)
            return;
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(w, c.toLatin1());
    });
}

QString Walk::mapText(const char* key) const
{
    return OstrelSingleton.currentJob.value(QLatin1String(key)).toString();
}

bool Walk::jobFileExists(const QString& name) const
{
    return QFileInfo(ox_Application::jobsDirPath() + QLatin1Char('/') + name + QStringLiteral(".xml")).isFile();
}

void Walk::enterName(const QString& dialog, const QString& name, const QString& button)
{
    then(QStringLiteral("click the name field of ") + dialog,
         [this, dialog]() { clickItem(visibleChild(item(dialog), QStringLiteral("nameInput"))); });
    then(QStringLiteral("type ") + name, [this, name]() { typeText(name); });
    // The keys arrive through the window's event queue.
    wait(QStringLiteral("the name typed"), [this, dialog, name]() {
        QQuickItem* field = visibleChild(item(dialog), QStringLiteral("nameInput"));
        return field && field->property("text").toString() == name;
    });
    settleAndShoot(dialog + QStringLiteral("-") + QString(name).replace(QLatin1Char(' '), QLatin1Char('-')), 200);
    then(QStringLiteral("click ") + button, [this, dialog, button]() {
        clickItem(visibleChild(item(dialog), button));
    });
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

bool Walk::onWorkbench(bool qa) const
{
    QQuickItem* page = item(QStringLiteral("gridPlacement"));
    return shown(QStringLiteral("profilingPage")) && page && page->isVisible()
           && page->property("qamode").toBool() == qa && !page->property("settingsShown").toBool();
}

QStringList Walk::drawnTexts() const
{
    QStringList texts;
    if (QQuickWindow* w = window()) {
        for (QQuickItem* i : itemsBelow(w->contentItem())) {
            if (!i->isVisible() || i->opacity() <= 0.0)
                continue;
            const QVariant text = i->property("text");
            if (text.isValid())
                texts << text.toString();
        }
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (QWidget* widget : widgets) {
            if (!widget->isVisible())
                continue;
            if (widget->isWindow())
                texts << widget->windowTitle();
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                texts << label->text();
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                texts << button->text();
            } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                for (int k = 0; k < combo->count(); ++k)
                    texts << combo->itemText(k);
            }
        }
    }
    return texts;
}

void Walk::checkNoEnglish(const QString& where)
{
    if (m_englishWords.isEmpty())
        return;
    const QStringList texts = drawnTexts();
    for (const QString& text : texts) {
        for (const QString& word : m_englishWords) {
            if (text.contains(word)) {
                fail(QStringLiteral("the English \"%1\" is drawn on %2: \"%3\"").arg(word, where, text));
                return;
            }
        }
    }
    say(QStringLiteral("WALK: no English word among the %1 texts drawn on %2").arg(texts.size()).arg(where));
}

void Walk::buildAboutBox()
{
    then(QStringLiteral("Help: About"), [this]() {
        QObject* entry = window() ? window()->findChild<QObject*>(QStringLiteral("aboutMenuItem")) : nullptr;
        if (!entry) {
            fail(QStringLiteral("no About entry in the Help menu"));
            return;
        }
        // Posted: the box runs its own event loop.
        QPointer<QObject> e = entry;
        QTimer::singleShot(0, qApp, [e]() {
            if (e)
                QMetaObject::invokeMethod(e, "trigger");
        });
    });
    wait(QStringLiteral("About box"), []() {
        QWidget* box = QApplication::activeModalWidget();
        return box && box->isVisible() && box->objectName() == QLatin1String("AboutDialog");
    });
    settleAndShoot(QStringLiteral("about"));
    then(QStringLiteral("About texts"), [this]() {
        checkNoEnglish(QStringLiteral("the About box"));
        QPointer<QWidget> box = QApplication::activeModalWidget();
        QTimer::singleShot(0, qApp, [box]() {
            if (box)
                QTest::keyClick(box, Qt::Key_Escape);
        });
    });
    wait(QStringLiteral("About box closed"), []() { return !QApplication::activeModalWidget(); });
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

QList<QQuickItem*> Walk::shownItems(const QString& name) const
{
    QList<QQuickItem*> found;
    if (QQuickWindow* w = window())
        for (QQuickItem* i : itemsBelow(w->contentItem()))
            if (i->objectName() == name && i->isVisible())
                found.append(i);
    return found;
}

// The display name at that place of the controller's list of enabled jobs.
QString Walk::enabledJobName(int index) const
{
    QXmlStreamReader xml(OstrelSingleton.allEnabledJobs.value(QStringLiteral("xml")).toString());
    int at = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("jobName")) {
            const QString name = xml.readElementText();
            if (at++ == index)
                return name;
        }
    }
    return QString();
}

// A folder the report cannot be written into: read-only, or, for a user whom
// the mode does not stop (root), a plain file standing in its place.
QString Walk::readOnlyReportFolder()
{
    const QString folder = QDir(m_out).filePath(QStringLiteral("read-only folder"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
        QDir().rmdir(folder);
        QFile blocker(folder);
        if (!blocker.open(QIODevice::WriteOnly) || blocker.write("not a folder\n") <= 0)
            fail(QStringLiteral("cannot write ") + folder);
        say(QStringLiteral("WALK: the folder's mode does not stop this user; a file stands in its place"));
    }
    return folder;
}

// The open report dialog, which starts at home (the walk's home has no desktop
// folder, and its folder name has a dot); null after a failure.
QFileDialog* Walk::reportDialogAtHome()
{
    QFileDialog* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        fail(QStringLiteral("the report dialog is gone"));
        return nullptr;
    }
    const QString home = QDir(QDir::homePath()).canonicalPath();
    if (QDir(dialog->directory()).canonicalPath() != home) {
        fail(QStringLiteral("the report dialog starts in ") + dialog->directory().absolutePath()
             + QStringLiteral(", not in ") + home);
        return nullptr;
    }
    return dialog;
}

// Types the path (without the extension the dialog adds) into the open report
// dialog and accepts it.
void Walk::answerReportDialog(const QString& path)
{
    QFileDialog* dialog = reportDialogAtHome();
    if (!dialog)
        return;
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        fail(QStringLiteral("the report dialog has no name field"));
        return;
    }
    name->setText(path);
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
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
    // A wall, no chart.
    if (m_noChart)
        makeEvenGrey(&scene);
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
    if (!m_filmCurveCamera.isEmpty() && !m_filmCurvePages)
        then(QStringLiteral("film curve for ") + m_filmCurveCamera, [this]() { writeFilmCurve(); });
    then(QStringLiteral("render the shot"), [this]() { renderShot(); });
    wait(QStringLiteral("front page"), [this]() { return window() && window()->isExposed() && shown(QStringLiteral("frontPage")); });
    settleAndShoot(QStringLiteral("front-page"));
    then(QStringLiteral("front page texts"), [this]() { checkNoEnglish(QStringLiteral("the front page")); });

    if (m_sideTrips)
        buildTargetPages();
    if (m_filmCurvePages)
        buildFilmCurvePages();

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
    if (m_sideTrips)
        buildNewJobWhileResizing();
    then(QStringLiteral("drop the shot on ") + m_job, [this]() { dropShot(); });
    settleAndShoot(QStringLiteral("loading"));
    wait(QStringLiteral("grid placed"),
         [this]() {
             CppImageWidget* wb = OstrelSingleton.imageWidget();
             if (shown(QStringLiteral("filmCurveMissing")))
                 fail(QStringLiteral("the film curve is missing"));
             return wb && onWorkbench(false) && !wb->cornerPolygons().isEmpty();
         },
         kWorkTimeoutMs);
    then(QStringLiteral("grid found"), [this]() {
        say(QStringLiteral("WALK: grid placed, quick profile %1 %2").arg(OstrelSingleton.imageWidget()->getDeltaLabel(),
                                                                           OstrelSingleton.imageWidget()->getDeltaEValue()));
    });
    settleAndShoot(QStringLiteral("place-the-grid"));
    then(QStringLiteral("grid page texts"), [this]() { checkNoEnglish(QStringLiteral("the grid page")); });
    if (!m_saveAs.isEmpty()) {
        // Set-up: a temporary change of an expert setting, as the expert step
        // makes it; the job then differs from its file.
        then(QStringLiteral("a temporary expert change"), [this]() {
            eval(QStringLiteral("OstrelQt.expertParamChanged(\"observer\", \"10-Degree\", true)"));
            if (!OstrelSingleton.isJobModified(m_job))
                fail(QStringLiteral("the temporary change leaves the job as stored"));
        });
    }

    if (m_noChart) {
        wait(QStringLiteral("not-found notice"), [this]() { return shown(QStringLiteral("chartNotFoundNotice")); });
        then(QStringLiteral("notice shown"), [this]() {
            QQuickItem* text = item(QStringLiteral("chartNotFoundText"));
            say(QStringLiteral("WALK NOTICE ") + (text ? text->property("text").toString() : QString())
                    .replace(QLatin1Char('\n'), QLatin1Char(' ')));
        });
    } else {
        then(QStringLiteral("no notice over a found chart"), [this]() {
            if (shown(QStringLiteral("chartNotFoundNotice")))
                fail(QStringLiteral("the not-found notice shows over a found chart"));
        });
    }
    for (int i = 0; i < m_turns.size(); ++i) {
        const QString button = m_turns.at(i);
        then(QStringLiteral("click ") + button, [this, button]() {
            m_turnFrom = OstrelSingleton.imageWidget()->view()->rotationAngle();
            click(button);
        });
        wait(QStringLiteral("shot turned by ") + button, [this]() {
            return OstrelSingleton.imageWidget()->view()->rotationAngle() != m_turnFrom;
        });
        then(QStringLiteral("turned"), [this]() {
            say(QStringLiteral("WALK TURNED %1").arg(OstrelSingleton.imageWidget()->view()->rotationAngle()));
        });
        settleAndShoot(QStringLiteral("turned-%1").arg(i + 1));
        // The turned shot is fitted into the view and centred, as a loaded one.
        then(QStringLiteral("turned shot fits"), [this]() {
            CppImageWidget* wb = OstrelSingleton.imageWidget();
            const QSize shown = wb->view()->scaledImageSize();
            const QPointF at = wb->view()->visiblePos(QPoint(0, 0));
            const QRectF image(at, QSizeF(shown));
            const QRectF view(0, 0, wb->width(), wb->height());
            const QPointF offCentre = image.center() - view.center();
            if (shown.isEmpty() || !view.contains(image) || std::abs(offCentre.x()) > 1 || std::abs(offCentre.y()) > 1)
                fail(QStringLiteral("the turned shot lies at %1,%2 %3x%4 in the view of %5x%6")
                         .arg(at.x())
                         .arg(at.y())
                         .arg(shown.width())
                         .arg(shown.height())
                         .arg(wb->width())
                         .arg(wb->height()));
        });
    }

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
             if (!m_answered.isEmpty() && shown(m_answered))
                 return false;
             m_answered.clear();
             QQuickItem* start = item(QStringLiteral("startProfilingButton"));
             if (shown(QStringLiteral("alertJobExists"))) {
                 m_answered = QStringLiteral("alertJobExists");
                 screenshot(QStringLiteral("save-job"));
                 const bool rename = m_saveAs == QLatin1String("RENAME");
                 say(QStringLiteral("WALK: the job exists: ") + (rename ? QStringLiteral("RENAME") : QStringLiteral("OVERWRITE")));
                 clickVisibleChild(item(QStringLiteral("alertJobExists")),
                                   rename ? QStringLiteral("alertCancel") : QStringLiteral("alertOK"));
             } else if (shown(QStringLiteral("alertRenameSaveJob"))) {
                 // Click the field, type the new name, then SAVE: one per turn.
                 QQuickItem* dialog = item(QStringLiteral("alertRenameSaveJob"));
                 QQuickItem* field = visibleChild(dialog, QStringLiteral("nameInput"));
                 if (field && field->property("text").toString() == m_renameTo) {
                     m_answered = QStringLiteral("alertRenameSaveJob");
                     screenshot(QStringLiteral("rename-job"));
                     say(QStringLiteral("WALK: SAVE as ") + m_renameTo);
                     clickItem(visibleChild(dialog, QStringLiteral("alertSaveJobSave")));
                 } else if (field && field->hasActiveFocus()) {
                     // The keys arrive through the event queue: typed once, then awaited.
                     if (!m_renameTyped)
                         typeText(m_renameTo);
                     m_renameTyped = true;
                 } else {
                     clickItem(field);
                 }
             } else if (shown(QStringLiteral("saveProfileAlert"))) {
                 m_answered = QStringLiteral("saveProfileAlert");
                 screenshot(QStringLiteral("save-profile-exists"));
                 say(QStringLiteral("WALK: the profile exists: OVERWRITE"));
                 clickVisibleChild(item(QStringLiteral("saveProfileAlert")), QStringLiteral("alertOK"));
             } else if (shown(QStringLiteral("profilingJobSettings")) && start && start->isVisible()) {
                 screenshot(QStringLiteral("save-profile"));
                 checkNoEnglish(QStringLiteral("the expert step"));
                 say(QStringLiteral("WALK: expert step, then ") + start->property("label").toString());
                 clickItem(start);
             }
             return false;
         },
         kWorkTimeoutMs);
    settleAndShoot(QStringLiteral("progress"), 150);
    if (m_noChart) {
        wait(QStringLiteral("poor-profile alert"),
             [this]() {
                 if (shown(QStringLiteral("progressInformationAlert")))
                     fail(QStringLiteral("a profile without a chart ended in ") + mapText("alertInformationTitle"));
                 return shown(QStringLiteral("progressWarningAlert"));
             },
             kWorkTimeoutMs);
        then(QStringLiteral("poor profile"), [this]() {
            say(QStringLiteral("WALK POOR PROFILE %1: %2")
                    .arg(mapText("alertWarningTitle"), mapText("alertWarningMessage")));
        });
        settleAndShoot(QStringLiteral("poor-profile"));
        then(QStringLiteral("OK"), [this]() { clickItem(childOfType(item(QStringLiteral("progressWarningAlert")), "AlertButton")); });
        wait(QStringLiteral("back on the grid page"), [this]() {
            return onWorkbench(false);
        });
        then(QStringLiteral("profile file"), [this]() { checkProfile(); });
        settleAndShoot(QStringLiteral("grid-again"));
        then(QStringLiteral("close the window"), [this]() {
            say(QStringLiteral("WALK OK"));
            // As the window's close button does.
            QPointer<QQuickWindow> w = window();
            QTimer::singleShot(0, qApp, [w]() {
                if (w)
                    w->close();
            });
        });
        return;
    }
    wait(QStringLiteral("outcome of the run"),
         [this]() {
             if (shown(QStringLiteral("progressWarningAlert")) || shown(QStringLiteral("progressCriticalAlert")))
                 fail(QStringLiteral("the run failed: ") +
                      mapText("alertCriticalTitle") + mapText("alertWarningTitle") + QStringLiteral(" / ") +
                      mapText("alertCriticalMessage") + mapText("alertWarningMessage"));
             return shown(QStringLiteral("progressInformationAlert"));
         },
         kWorkTimeoutMs);
    settleAndShoot(QStringLiteral("success"));
    then(QStringLiteral("OK"), [this]() { clickItem(childOfType(item(QStringLiteral("progressInformationAlert")), "AlertButton")); });
    wait(QStringLiteral("quality control"), [this]() {
        CppImageWidget* wb = OstrelSingleton.imageWidget();
        return onWorkbench(true) && wb && !wb->getDeltaEValue().isEmpty();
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
        if (!m_saveAs.isEmpty()) {
            // The job saved at START is the job of the run, bound to the workbench.
            const QString expected = m_saveAs == QLatin1String("RENAME") ? m_renameTo : m_job;
            const QString bound = OstrelSingleton.imageWidget()->jobByName();
            if (mapText("name") != expected || bound != expected || !jobFileExists(expected) || !jobFileExists(m_job)) {
                fail(QStringLiteral("after %1 the current job is \"%2\", the workbench's \"%3\", job files of \"%4\": %5, "
                                    "of \"%6\": %7")
                         .arg(m_saveAs, mapText("name"), bound, expected)
                         .arg(jobFileExists(expected))
                         .arg(m_job)
                         .arg(jobFileExists(m_job)));
                return;
            }
            say(QStringLiteral("WALK: quality control of the job \"%1\" after %2").arg(expected, m_saveAs));
        }
        checkNoEnglish(QStringLiteral("quality control"));
        QQuickItem* valueText = item(QStringLiteral("qaDeltaEValue"));
        say(QStringLiteral("WALK MEAN DELTA E %1 (patch card; bar value \"%2\")")
                .arg(OstrelSingleton.qaPatchInfo.value(QStringLiteral("avgDE")).toString(),
                     valueText ? valueText->property("text").toString() : QString()));
    });
    settleAndShoot(QStringLiteral("quality-control"));
    then(QStringLiteral("slider of the first run"), [this]() { checkSlider(QStringLiteral("first")); });
    if (m_again)
        buildRunAgain();

    if (m_sideTrips)
        buildUnwritableReport();
    then(QStringLiteral("REPORT"), [this]() { click(QStringLiteral("reportButton")); });
    wait(QStringLiteral("report dialog"), []() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; });
    settleAndShoot(QStringLiteral("report-dialog"));
    then(QStringLiteral("report file name"), [this]() {
        QFileDialog* dialog = reportDialogAtHome();
        if (!dialog)
            return;
        checkNoEnglish(QStringLiteral("the report dialog"));
        // The report of an earlier walk is asked about; its bytes tell it from the new one.
        if (m_replaceReport) {
            QFile old(m_report);
            if (!old.open(QIODevice::WriteOnly | QIODevice::Truncate) || old.write("earlier report") <= 0) {
                fail(QStringLiteral("cannot mark the earlier report ") + m_report);
                return;
            }
        }
        // Typed as a user would: the whole path, in the home folder whose name
        // has a dot, without the extension.
        QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QDialogButtonBox* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        if (!name || !save) {
            fail(QStringLiteral("the report dialog has no name field or no Save button"));
            return;
        }
        name->setText(m_report.left(m_report.size() - QStringLiteral(".pdf").size()));
        clickWidget(save);
    });
    if (m_replaceReport) {
        wait(QStringLiteral("replace question"),
             []() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; });
        settleAndShoot(QStringLiteral("report-replace"));
        then(QStringLiteral("replace the earlier report"), [this]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                fail(QStringLiteral("no question before replacing ") + m_report);
                return;
            }
            say(QStringLiteral("WALK: asked \"%1\"").arg(box->text().replace(QLatin1Char('\n'), QLatin1Char(' '))));
            clickWidget(box->button(QMessageBox::Yes));
        });
    }
    wait(QStringLiteral("report written"), [this]() {
        QFile pdf(m_report);
        return !QApplication::activeModalWidget() && pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-";
    });
    then(QStringLiteral("report"), [this]() { say(QStringLiteral("WALK REPORT ") + m_report); });
    then(QStringLiteral("profile file"), [this]() { checkProfile(); });
    settleAndShoot(QStringLiteral("after-report"));
    // Without a file manager the desktop shows no report: the window names its path instead.
    then(QStringLiteral("close the note of the report's path"), [this]() {
        QQuickItem* note = item(QStringLiteral("alertNotOpened"));
        if (note && note->isVisible())
            click(QStringLiteral("alertNotOpenedOK"));
    });
    if (!m_englishWords.isEmpty())
        buildAboutBox();
    if (m_frontAfter) {
        buildFrontPageAfterProfile();
        return;
    }
    then(QStringLiteral("QUIT"), [this]() {
        say(QStringLiteral("WALK OK"));
        click(QStringLiteral("qaQuitButton"));
    });
}

// The quality page opens as after every run: the slider's knob at the middle,
// the workbench's quantile 0.5 and the bar's value the median.
void Walk::checkSlider(const QString& run)
{
    CppImageWidget* wb = OstrelSingleton.imageWidget();
    QQuickItem* slider = item(QStringLiteral("qaSlider"));
    const ox_Statistics* statistics = wb ? wb->currentStatistics() : nullptr;
    if (!wb || !slider || !statistics) {
        fail(QStringLiteral("no quality slider or statistics after the %1 run").arg(run));
        return;
    }
    const QString median = ox_shownNumber(statistics->median(), 1);
    say(QStringLiteral("WALK SLIDER %1 run: knob %2, quantile %3, value %4 (median %5)")
            .arg(run)
            .arg(slider->property("percentage").toDouble())
            .arg(wb->getQaSliderValue())
            .arg(wb->getDeltaEValue(), median));
    if (slider->property("percentage").toDouble() != 0.5 || wb->getQaSliderValue() != 0.5
        || wb->getDeltaEValue() != median)
        fail(QStringLiteral("the quality page of the %1 run opens with the slider elsewhere than at the middle").arg(run));
}

// BACK from the quality page and START PROFILING again: the expert step, the
// question about the existing profile (OVERWRITE), the progress page, SUCCESS.
void Walk::buildRunAgain()
{
    then(QStringLiteral("slider near its left end"), [this]() {
        QQuickItem* slider = item(QStringLiteral("qaSlider"));
        clickAt(slider->mapToScene(QPointF(slider->width() * 0.15, slider->height() / 2)));
    });
    wait(QStringLiteral("slider moved"), []() { return OstrelSingleton.imageWidget()->getQaSliderValue() < 0.5; });
    settleAndShoot(QStringLiteral("slider-moved"));
    then(QStringLiteral("BACK"), [this]() { click(QStringLiteral("qaBackButton")); });
    wait(QStringLiteral("grid page or expert step"), [this]() {
        QQuickItem* start = item(QStringLiteral("startProfilingButton"));
        return !onWorkbench(true) && start && start->isVisible();
    });
    then(QStringLiteral("start again"), [this]() {
        m_lastActionMs = 0;
        m_answered.clear();
        click(QStringLiteral("startProfilingButton"));
    });
    wait(QStringLiteral("progress page again"),
         [this]() {
             if (shown(QStringLiteral("profilingProgress")))
                 return true;
             const qint64 now = m_stepClock.elapsed();
             if (now - m_lastActionMs < 600)
                 return false;
             m_lastActionMs = now;
             QQuickItem* start = item(QStringLiteral("startProfilingButton"));
             if (shown(QStringLiteral("saveProfileAlert")))
                 clickVisibleChild(item(QStringLiteral("saveProfileAlert")), QStringLiteral("alertOK"));
             else if (start && start->isVisible())
                 clickItem(start);
             return false;
         },
         kWorkTimeoutMs);
    wait(QStringLiteral("outcome of the second run"), [this]() { return shown(QStringLiteral("progressInformationAlert")); },
         kWorkTimeoutMs);
    then(QStringLiteral("OK"), [this]() { clickItem(childOfType(item(QStringLiteral("progressInformationAlert")), "AlertButton")); });
    wait(QStringLiteral("quality control again"), [this]() {
        CppImageWidget* wb = OstrelSingleton.imageWidget();
        return onWorkbench(true) && wb && !wb->getDeltaEValue().isEmpty();
    });
    settleAndShoot(QStringLiteral("quality-control-again"));
    then(QStringLiteral("slider of the second run"), [this]() { checkSlider(QStringLiteral("second")); });
}

// The job's targets as a user opens them: the edit button of its tile on the
// manage page leads to its target selection, whose target summary leads to
// the targets overview; CLOSE, BACK and BACK lead to the front page again.
void Walk::buildTargetPages()
{
    then(QStringLiteral("MANAGE JOBS"), [this]() { click(QStringLiteral("manageJobsButton")); });
    wait(QStringLiteral("the tile of ") + m_job, [this]() {
        if (!shown(QStringLiteral("manageJobs")))
            return false;
        const QRectF area(QPointF(0, 0), QSizeF(window()->size()));
        for (QQuickItem* cell : itemsBelow(item(QStringLiteral("manageGrid")))) {
            if (cell->objectName() != QLatin1String("jobTileCell") || cell->property("jobName").toString() != m_job)
                continue;
            const QPointF p = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 3));
            if (!area.contains(p))
                return false;
            QTest::mouseMove(window(), p.toPoint());
            return true;
        }
        return false;
    });
    wait(QStringLiteral("its toolbar"), [this]() { return shown(QStringLiteral("tile_edit")); });
    then(QStringLiteral("edit"), [this]() { click(QStringLiteral("tile_edit")); });
    wait(QStringLiteral("target list of ") + m_job, [this]() {
        QQuickItem* list = item(QStringLiteral("targetList"));
        return shown(QStringLiteral("selectTargets")) && !shown(QStringLiteral("manageJobs")) && list
               && list->property("count").toInt() > 0 && mapText("name") == m_job;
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
    then(QStringLiteral("the target summary"), [this]() { click(QStringLiteral("targetSummaryIcon")); });
    wait(QStringLiteral("overview"), [this]() {
        QQuickItem* tiles = item(QStringLiteral("targetTiles"));
        return shown(QStringLiteral("targetsOverview")) && !shown(QStringLiteral("selectTargets")) && tiles
               && tiles->property("count").toInt() > 0;
    });
    settleAndShoot(QStringLiteral("targets-overview"));
    then(QStringLiteral("CLOSE"), [this]() { click(QStringLiteral("closeOverviewButton")); });
    wait(QStringLiteral("target selection again"),
         [this]() { return shown(QStringLiteral("selectTargets")) && !shown(QStringLiteral("targetsOverview")); });
    then(QStringLiteral("BACK to the manage page"), [this]() { click(QStringLiteral("targetsBackButton")); });
    wait(QStringLiteral("manage page again"), [this]() { return shown(QStringLiteral("manageJobs")); });
    then(QStringLiteral("BACK to the front page"), [this]() { click(QStringLiteral("manageBackButton")); });
    wait(QStringLiteral("front page again"), [this]() { return shown(QStringLiteral("frontPage")); });
}

// A Capture One job whose camera has no film curve yet: the dropped shot
// leads to the film-curve-missing page, whose OK leads to the extraction
// page; its BACK returns to the front page. The film curve is then written
// as an extraction leaves it.
void Walk::buildFilmCurvePages()
{
    then(QStringLiteral("drop the shot on %1 without a film curve").arg(m_job), [this]() { dropFile(m_shot); });
    wait(QStringLiteral("film curve missing"),
         [this]() { return shown(QStringLiteral("filmCurveMissing")) && shown(QStringLiteral("filmCurveMissingOK")); },
         kWorkTimeoutMs);
    settleAndShoot(QStringLiteral("film-curve-missing"));
    then(QStringLiteral("OK"), [this]() { click(QStringLiteral("filmCurveMissingOK")); });
    wait(QStringLiteral("extraction page"), [this]() {
        return shown(QStringLiteral("filmCurveExtraction")) && !shown(QStringLiteral("filmCurveMissing"));
    });
    settleAndShoot(QStringLiteral("film-curve-extraction"));
    then(QStringLiteral("extraction page texts"), [this]() { checkNoEnglish(QStringLiteral("the extraction page")); });
    then(QStringLiteral("BACK"), [this]() { click(QStringLiteral("filmCurveBackButton")); });
    wait(QStringLiteral("front page again"), [this]() {
        return shown(QStringLiteral("frontPage")) && !shown(QStringLiteral("filmCurveExtraction"));
    });
    then(QStringLiteral("film curve for ") + m_filmCurveCamera, [this]() { writeFilmCurve(); });
}

// A job built with NEW stays the job edited while the window is resized
// (the front page's carousel behind it must not choose its own job).
void Walk::buildNewJobWhileResizing()
{
    then(QStringLiteral("MANAGE JOBS"), [this]() { click(QStringLiteral("manageJobsButton")); });
    wait(QStringLiteral("manage page"), [this]() { return shown(QStringLiteral("manageJobs")); });
    then(QStringLiteral("NEW"), [this]() { click(QStringLiteral("newJobButton")); });
    wait(QStringLiteral("targets of the new job"), [this]() {
        QQuickItem* list = item(QStringLiteral("targetList"));
        return shown(QStringLiteral("selectTargets")) && list && list->property("count").toInt() > 0
               && mapText("name") == QLatin1String("New Job");
    });
    then(QStringLiteral("point at the first target"), [this]() {
        QQuickItem* panel = item(QStringLiteral("selectionPanel"));
        QQuickItem* row = panel ? panel->parentItem() : nullptr;
        if (!row) {
            fail(QStringLiteral("no target row"));
            return;
        }
        QTest::mouseMove(window(), row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    });
    wait(QStringLiteral("its selection panel"), [this]() { return shownItems(QStringLiteral("selectionPanel")).size() == 1; });
    then(QStringLiteral("SELECT"), [this]() { clickItem(shownItems(QStringLiteral("selectionPanel")).constFirst()); });
    wait(QStringLiteral("one target in the new job"),
         []() { return OstrelSingleton.currentJob.value(QStringLiteral("targetCount")).toInt() == 1; });
    then(QStringLiteral("resize the window"), [this]() {
        m_windowSize = window()->size();
        window()->resize(m_windowSize + QSize(160, 80));
    });
    wait(QStringLiteral("window resized"), [this]() {
        return window()->width() == m_windowSize.width() + 160 && m_stepClock.elapsed() > 1000;
    });
    then(QStringLiteral("the new job kept"), [this]() {
        const QString name = mapText("name");
        const int count = OstrelSingleton.currentJob.value(QStringLiteral("targetCount")).toInt();
        say(QStringLiteral("WALK: after the resize the job is \"%1\" with %2 target(s)").arg(name).arg(count));
        if (name != QLatin1String("New Job") || count != 1 || !shown(QStringLiteral("selectTargets")))
            fail(QStringLiteral("the resize changed the job edited to \"%1\" with %2 target(s)").arg(name).arg(count));
    });
    settleAndShoot(QStringLiteral("resized-while-editing"));
    then(QStringLiteral("SAVE JOB"), [this]() { click(QStringLiteral("targetsSaveButton")); });
    wait(QStringLiteral("save dialog"), [this]() { return shown(QStringLiteral("selectTargetsSaveAlert")); });
    settleAndShoot(QStringLiteral("save-new-job"));
    then(QStringLiteral("the proposed name, then CANCEL"), [this]() {
        QQuickItem* alert = item(QStringLiteral("selectTargetsSaveAlert"));
        const QString proposed = alert->property("nameText").toString();
        if (proposed != QLatin1String("New Job")) {
            fail(QStringLiteral("SAVE JOB proposes \"%1\" for the new job").arg(proposed));
            return;
        }
        clickItem(childOfType(alert, "AlertButton"));
    });
    wait(QStringLiteral("save dialog closed"), [this]() { return !shown(QStringLiteral("selectTargetsSaveAlert")); });
    then(QStringLiteral("BACK"), [this]() { click(QStringLiteral("targetsBackButton")); });
    wait(QStringLiteral("manage page again"), [this]() { return shown(QStringLiteral("manageJobs")); });
    then(QStringLiteral("window size again"), [this]() { window()->resize(m_windowSize); });
    // The bottom bar is laid out anew for the size before its BACK is clicked.
    wait(QStringLiteral("laid out for the size"), [this]() {
        QQuickItem* back = item(QStringLiteral("manageBackButton"));
        const QRectF area(QPointF(0, 0), QSizeF(window()->size()));
        return window()->size() == m_windowSize && m_stepClock.elapsed() > 1000 && back && back->isVisible()
               && area.contains(back->mapRectToScene(back->boundingRect()));
    });
    then(QStringLiteral("BACK to the front page"), [this]() { click(QStringLiteral("manageBackButton")); });
    wait(QStringLiteral("front page again"),
         [this]() { return shown(QStringLiteral("frontPage")) && window()->size() == m_windowSize; });
}

// A report asked for in a folder that cannot take it is refused with a
// message, and its OK leaves the user in quality control to try again.
void Walk::buildUnwritableReport()
{
    then(QStringLiteral("REPORT into a read-only folder"), [this]() { click(QStringLiteral("reportButton")); });
    wait(QStringLiteral("report dialog"), []() { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; });
    then(QStringLiteral("report file name in the read-only folder"),
         [this]() { answerReportDialog(readOnlyReportFolder() + QStringLiteral("/report")); });
    wait(QStringLiteral("the report refused"),
         [this]() {
             return !QApplication::activeModalWidget()
                    && (shown(QStringLiteral("gridWarningAlert")) || shown(QStringLiteral("gridCriticalAlert")));
         },
         kWorkTimeoutMs);
    settleAndShoot(QStringLiteral("report-not-written"));
    then(QStringLiteral("OK"), [this]() {
        const bool warning = shown(QStringLiteral("gridWarningAlert"));
        const QString kind = warning ? QStringLiteral("Warning") : QStringLiteral("Critical");
        say(QStringLiteral("WALK: %1 \"%2\": %3")
                .arg(kind, OstrelSingleton.currentJob.value(QStringLiteral("alert%1Title").arg(kind)).toString(),
                     OstrelSingleton.currentJob.value(QStringLiteral("alert%1Message").arg(kind)).toString()));
        clickItem(childOfType(item(warning ? QStringLiteral("gridWarningAlert") : QStringLiteral("gridCriticalAlert")),
                              "AlertButton"));
    });
    wait(QStringLiteral("still in quality control"), [this]() {
        if (m_stepClock.elapsed() < 1000)
            return false;
        CppImageWidget* wb = OstrelSingleton.imageWidget();
        if (!onWorkbench(true) || !wb || wb->getDeltaEValue().isEmpty())
            fail(QStringLiteral("OK on the refused report left quality control"));
        else if (shown(QStringLiteral("gridWarningAlert")) || shown(QStringLiteral("gridCriticalAlert")))
            fail(QStringLiteral("the alert stays after OK"));
        return true;
    });
}

// After a profile the job used stands first in the automatic order; the
// navigation dots name the jobs in that order, and a dot makes its job current.
void Walk::buildFrontPageAfterProfile()
{
    then(QStringLiteral("START"), [this]() { click(QStringLiteral("qaStartButton")); });
    wait(QStringLiteral("front page after the profile"),
         [this]() { return shown(QStringLiteral("frontPage")) && m_stepClock.elapsed() > 1000; });
    then(QStringLiteral("dots and names"), [this]() {
        const QList<QQuickItem*> dots = shownItems(QStringLiteral("navigationItem"));
        if (dots.size() < 2) {
            fail(QStringLiteral("%1 navigation dot(s)").arg(dots.size()));
            return;
        }
        if (enabledJobName(0) != m_job) {
            fail(QStringLiteral("the job just used is not first but \"%1\"").arg(enabledJobName(0)));
            return;
        }
        QStringList names;
        for (QQuickItem* dot : dots) {
            const QString name = dot->property("jobName").toString();
            const int index = dot->property("jobIndex").toInt();
            names << name;
            if (name != enabledJobName(index)) {
                fail(QStringLiteral("the dot of place %1 says \"%2\", the job there is \"%3\"")
                         .arg(index)
                         .arg(name, enabledJobName(index)));
                return;
            }
        }
        say(QStringLiteral("WALK: dots ") + names.join(QStringLiteral(", ")));
        m_chosenJob = names.constLast();
    });
    settleAndShoot(QStringLiteral("front-after-profile"));
    then(QStringLiteral("the last dot"), [this]() {
        for (QQuickItem* dot : shownItems(QStringLiteral("navigationItem")))
            if (dot->property("jobName").toString() == m_chosenJob)
                clickVisibleChild(dot, QStringLiteral("navigationDot"));
    });
    wait(QStringLiteral("its job current"), [this]() {
        if (m_stepClock.elapsed() < 1500)
            return false;
        const QString current = mapText("name");
        QQuickItem* carousel = item(QStringLiteral("jobsCarousel"));
        QQuickItem* card = carousel ? carousel->property("currentItem").value<QQuickItem*>() : nullptr;
        const QString shownCard = card ? card->property("jobName").toString() : QString();
        say(QStringLiteral("WALK: the dot of \"%1\" made \"%2\" current, the card shows \"%3\"")
                .arg(m_chosenJob, current, shownCard));
        if (current != m_chosenJob || shownCard != m_chosenJob)
            fail(QStringLiteral("the dot of \"%1\" chose another job").arg(m_chosenJob));
        return true;
    });
    settleAndShoot(QStringLiteral("dot-chosen"));
    then(QStringLiteral("quit"), []() {
        say(QStringLiteral("WALK OK"));
        QCoreApplication::quit();
    });
}

// The job manager walked by clicking: its entry in the toolbar, NEW, a
// target, SAVE JOB under a refused and then a new name, the new job on the
// front page, a duplicate onto an existing name and BACK.
void Walk::buildIdleCheck(const QString& page)
{
    settleAndShoot(page);
    then(page + QStringLiteral(" left alone"), [this, page]() {
        // No polling while the page rests.
        m_timer.stop();
        if (QQuickWindow* w = window())
            QTest::mouseMove(w, QPoint(w->width() / 2, 10));
        measureIdle(page, 1, -1);
    });
}

void Walk::measureIdle(const QString& page, int span, long quietest)
{
    const long before = cpuTicks();
    const int framesBefore = *m_framesSwapped;
    QTimer::singleShot(kIdleSpanMs, qApp, [this, page, span, quietest, before, framesBefore]() {
        const long used = cpuTicks() - before;
        const long limit = long(kIdleSpanMs / 1000) * sysconf(_SC_CLK_TCK) * kIdlePercent / 100;
        say(QStringLiteral("WALK: %1 at rest: %2 ticks, %3 frames in %4 s")
                .arg(page)
                .arg(used)
                .arg(*m_framesSwapped - framesBefore)
                .arg(kIdleSpanMs / 1000));
        const long best = quietest < 0 ? used : std::min(quietest, used);
        if (best >= limit && span < kIdleSpans) {
            measureIdle(page, span + 1, best);
            return;
        }
        say(QStringLiteral("WALK IDLE %1: %2 ticks of %3").arg(page).arg(best).arg(long(kIdleSpanMs / 1000) * sysconf(_SC_CLK_TCK)));
        if (best < 0 || best >= limit) {
            fail(QStringLiteral("the %1 left alone keeps %2 ticks of CPU in %3 s").arg(page).arg(best).arg(kIdleSpanMs / 1000));
            return;
        }
        m_stepClock.restart();
        m_timer.start();
    });
}

void Walk::buildDuplicateClick(const QString& jobName)
{
    wait(QStringLiteral("the tile of ") + jobName, [this, jobName]() {
        if (!shown(QStringLiteral("manageJobs")))
            return false;
        for (QQuickItem* cell : itemsBelow(item(QStringLiteral("manageGrid"))))
            if (cell->objectName() == QLatin1String("jobTileCell") && cell->property("jobName").toString() == jobName) {
                QTest::mouseMove(window(), cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 3)).toPoint());
                return true;
            }
        return false;
    });
    wait(QStringLiteral("tile toolbar"), [this]() { return shown(QStringLiteral("tile_duplicate")); });
    then(QStringLiteral("duplicate"), [this]() { click(QStringLiteral("tile_duplicate")); });
    wait(QStringLiteral("duplicate dialog"), [this]() { return shown(QStringLiteral("duplicateJobAlert")); });
}

void Walk::buildJobsSteps()
{
    const QString newJob = QStringLiteral("Walk New Job");
    wait(QStringLiteral("front page"), [this]() {
        return window() && window()->isExposed() && shown(QStringLiteral("frontPage")) && !mapText("name").isEmpty();
    });
    settleAndShoot(QStringLiteral("front-page"));
    then(QStringLiteral("MANAGE JOBS"), [this]() { click(QStringLiteral("manageJobsButton")); });
    wait(QStringLiteral("manage page"), [this]() {
        QQuickItem* grid = item(QStringLiteral("manageGrid"));
        return shown(QStringLiteral("manageJobs")) && title() == QLatin1String("Manage your Jobs") && grid
               && grid->property("count").toInt() > 0;
    });
    settleAndShoot(QStringLiteral("manage"));

    then(QStringLiteral("NEW"), [this]() { click(QStringLiteral("newJobButton")); });
    wait(QStringLiteral("target selection"), [this]() {
        QQuickItem* list = item(QStringLiteral("targetList"));
        return shown(QStringLiteral("selectTargets")) && list && list->property("count").toInt() > 0
               && title() == QLatin1String("New Job - Select your Target");
    });
    then(QStringLiteral("point at the first target"), [this]() {
        QQuickItem* panel = item(QStringLiteral("selectionPanel"));
        if (!panel) {
            fail(QStringLiteral("no target to select"));
            return;
        }
        QTest::mouseMove(window(), panel->mapToScene(QPointF(panel->width() / 2, panel->height() / 3)).toPoint());
    });
    wait(QStringLiteral("SELECT shown"), [this]() { return shown(QStringLiteral("selectionPanel")); });
    then(QStringLiteral("SELECT"), [this]() {
        QQuickItem* panel = item(QStringLiteral("selectionPanel"));
        clickAt(panel->mapToScene(QPointF(panel->width() / 2, panel->height() / 3)));
    });
    wait(QStringLiteral("a target in the job"), [this]() {
        QQuickItem* save = item(QStringLiteral("targetsSaveButton"));
        return OstrelSingleton.currentJob.value(QStringLiteral("targetCount")).toInt() > 0 && save
               && !save->property("disabled").toBool();
    });
    settleAndShoot(QStringLiteral("target-selected"));

    // A name with "." is refused where the user is: the message on the page,
    // the page, its title and the job's name stay.
    then(QStringLiteral("SAVE JOB"), [this]() { click(QStringLiteral("targetsSaveButton")); });
    wait(QStringLiteral("save dialog"), [this]() { return shown(QStringLiteral("selectTargetsSaveAlert")); });
    enterName(QStringLiteral("selectTargetsSaveAlert"), QStringLiteral("Walk.Job"), QStringLiteral("alertSaveJobStart"));
    wait(QStringLiteral("the refusal"), [this]() {
        if (m_stepClock.elapsed() < 1000)
            return false;
        if (!shown(QStringLiteral("windowWarningAlert")))
            fail(QStringLiteral("no message in the window for a refused job name (pages shown: front %1, targets %2)")
                     .arg(shown(QStringLiteral("frontPage")))
                     .arg(shown(QStringLiteral("selectTargets"))));
        return true;
    });
    then(QStringLiteral("the target page stays"), [this]() {
        if (!shown(QStringLiteral("selectTargets")) || title() != QLatin1String("New Job - Select your Target")
            || mapText("name") != QLatin1String("New Job") || jobFileExists(QStringLiteral("Walk.Job")))
            fail(QStringLiteral("after the refusal: targets page %1, title \"%2\", job name \"%3\"")
                     .arg(shown(QStringLiteral("selectTargets")))
                     .arg(title(), mapText("name")));
        say(QStringLiteral("WALK: refused: ") + mapText("alertWarningMessage"));
    });
    settleAndShoot(QStringLiteral("refused-job-name"));
    then(QStringLiteral("OK"), [this]() { clickItem(childOfType(item(QStringLiteral("windowWarningAlert")), "AlertButton")); });
    wait(QStringLiteral("message gone"), [this]() { return !shown(QStringLiteral("windowWarningAlert")) && shown(QStringLiteral("selectTargets")); });

    then(QStringLiteral("SAVE JOB again"), [this]() { click(QStringLiteral("targetsSaveButton")); });
    wait(QStringLiteral("save dialog again"), [this]() { return shown(QStringLiteral("selectTargetsSaveAlert")); });
    enterName(QStringLiteral("selectTargetsSaveAlert"), newJob, QStringLiteral("alertSaveJobStart"));
    wait(QStringLiteral("the new job on the front page"), [this, newJob]() {
        QQuickItem* carousel = item(QStringLiteral("jobsCarousel"));
        QObject* card = carousel ? carousel->property("currentItem").value<QObject*>() : nullptr;
        return shown(QStringLiteral("frontPage")) && mapText("name") == newJob && card
               && card->property("jobName").toString() == newJob && jobFileExists(newJob);
    });
    settleAndShoot(QStringLiteral("new-job-on-front-page"));

    // After the save the manage page at rest draws nothing.
    then(QStringLiteral("MANAGE JOBS again"), [this]() { click(QStringLiteral("manageJobsButton")); });
    wait(QStringLiteral("manage page after the save"), [this]() { return shown(QStringLiteral("manageJobs")); });
    buildIdleCheck(QStringLiteral("manage-after-save"));

    // A duplicate onto the name of an existing job is refused on the manage page.
    buildDuplicateClick(newJob);
    enterName(QStringLiteral("duplicateJobAlert"), m_job, QStringLiteral("AlertDuplicateJobSave"));
    wait(QStringLiteral("the duplicate refused"), [this]() {
        if (m_stepClock.elapsed() < 1000)
            return false;
        if (!shown(QStringLiteral("windowWarningAlert")) || !shown(QStringLiteral("manageJobs")))
            fail(QStringLiteral("a duplicate onto an existing name: message %1, manage page %2")
                     .arg(shown(QStringLiteral("windowWarningAlert")))
                     .arg(shown(QStringLiteral("manageJobs"))));
        say(QStringLiteral("WALK: refused: ") + mapText("alertWarningMessage"));
        return true;
    });
    settleAndShoot(QStringLiteral("refused-duplicate"));
    then(QStringLiteral("OK"), [this]() { clickItem(childOfType(item(QStringLiteral("windowWarningAlert")), "AlertButton")); });
    wait(QStringLiteral("message gone"), [this]() { return !shown(QStringLiteral("windowWarningAlert")) && shown(QStringLiteral("manageJobs")); });
    // The refused name stays in the dialog, to be mended; here it is left with CANCEL.
    then(QStringLiteral("the refused name kept"), [this]() {
        QQuickItem* field = visibleChild(item(QStringLiteral("duplicateJobAlert")), QStringLiteral("nameInput"));
        if (!shown(QStringLiteral("duplicateJobAlert")) || !field || field->property("text").toString() != m_job)
            fail(QStringLiteral("the duplicate dialog did not keep the refused name"));
    });
    then(QStringLiteral("CANCEL"), [this]() {
        clickItem(visibleChild(item(QStringLiteral("duplicateJobAlert")), QStringLiteral("AlertDuplicateJobCancel")));
    });
    wait(QStringLiteral("duplicate dialog closed"), [this]() { return !shown(QStringLiteral("duplicateJobAlert")); });

    // A duplicate under a new name; the manage page at rest afterwards draws nothing.
    const QString copy = QStringLiteral("Walk Copy");
    buildDuplicateClick(newJob);
    enterName(QStringLiteral("duplicateJobAlert"), copy, QStringLiteral("AlertDuplicateJobSave"));
    wait(QStringLiteral("the copy on the manage page"), [this, copy]() {
        return shown(QStringLiteral("manageJobs")) && !shown(QStringLiteral("windowWarningAlert")) && jobFileExists(copy);
    });
    // Its tile, named, on the grid.
    wait(QStringLiteral("the copy's tile"), [this, copy]() {
        for (QQuickItem* cell : itemsBelow(item(QStringLiteral("manageGrid"))))
            if (cell->isVisible() && cell->objectName() == QLatin1String("jobTileCell")
                && cell->property("jobName").toString() == copy)
                return true;
        return false;
    });
    buildIdleCheck(QStringLiteral("manage-after-duplicate"));

    then(QStringLiteral("BACK"), [this]() { click(QStringLiteral("manageBackButton")); });
    wait(QStringLiteral("front page after BACK"), [this]() {
        return shown(QStringLiteral("frontPage")) && title() == QLatin1String("Select your Job");
    });
    // The front page's cards are the enabled jobs, the copy among them.
    wait(QStringLiteral("the copy among the cards"), [this, copy]() {
        QQuickItem* carousel = item(QStringLiteral("jobsCarousel"));
        int enabled = 0;
        bool listed = false;
        while (!enabledJobName(enabled).isEmpty())
            listed = listed || enabledJobName(enabled++) == copy;
        return carousel && listed && carousel->property("count").toInt() == enabled;
    });
    settleAndShoot(QStringLiteral("back-to-front-page"));
    then(QStringLiteral("end"), []() {
        say(QStringLiteral("WALK OK"));
        QCoreApplication::quit();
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
