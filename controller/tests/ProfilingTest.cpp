// Profiling from the workbench without a window: a run from the start action
// to the success alert with the new profile in the comparison list, a
// cancelled run, the result and prepare alerts, the progress texts, the run's
// settings from the job, profile names and the comparison switch, the report
// of the new profile and the reveal of written files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QHoverEvent>
#include <QPoint>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVector>

#include <gtest/gtest.h>

#include <lcms2.h>

#include "ChartShot.h"
#include "ColorSync_Utils.h"
#include "Config.h"
#include "CppImageWidget.h"
#include "FailingMount.h"
#include "QueuedFileEvents.h"
#include "FileSizeLimit.h"
#include "NoPermissionOverride.h"
#include "OstrelQt.h"
#include "PatchGridIF.h"
#include "PlatformFiles.h"
#include "PlatformPaths.h"
#include "TestNumbers.h"
#include "TestTools.h"
#include "UrlCatcher.h"
#include "WorkbenchTestSupport.h"
#include "csContext.h"
#include "csSpectrum.h"
#include "kvlr_ColorCurve.h"
#include "kvlr_ColorProfileDCPIF.h"
#include "ox_Application.h"
#include "ox_ImagePatchGridWidget.h"
#include "ox_Job.h"
#include "ox_ProfilingThreadMgr.h"
#include "ox_ProfilingThreadMgrIF.h"
#include "ox_Settings.h"
#include "ox_ShownNumber.h"
#include "ox_Statistics.h"
#include "ox_jobExpertSettings.h"
#include "ox_targetInfo.h"

namespace {

// No desktop session: a reveal falls back to opening the folder, which the
// tests catch through a URL handler (nothing is started).
struct NoSessionBus
{
    NoSessionBus() { setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ostrel-test-bus", 1); }
};
const NoSessionBus kNoSessionBus;

const int kRunTimeoutMs = 180000;
// Bytes a file may hold for a run whose input files fit and whose profile does not.
const rlim_t kProfileFolderFullLimit = 5000;

// The real engine, with something put at the profile's path by the test at
// the engine's first progress report, while it computes.
std::function<void()> sIntrusion;
void (*sForwardProgress)(int, int) = nullptr;

void intrudingProgress(int completed, int total)
{
    if (sIntrusion) {
        const std::function<void()> intrusion = std::move(sIntrusion);
        sIntrusion = nullptr;
        intrusion();
    }
    sForwardProgress(completed, total);
}

int intrudedMakeProfile(const char* reference, const char* measurement, const char* profile, bool o1, bool o2,
                        bool o3, bool o4, bool o5, bool o6, bool o7, int formula, const char* camera,
                        const csSpectrum* illuminant, MAKE_PROFILE_PREFS* prefs, const transferFunction* transfer,
                        void (*progress)(int, int), int (*abort)(), TARGET_DEFINITIONS* targets,
                        EXPERT_SETTINGS* expert, const char* work, const char* copyright, const char* imageInfo,
                        const char* jobData)
{
    sForwardProgress = progress;
    return makeProfile(reference, measurement, profile, o1, o2, o3, o4, o5, o6, o7, formula, camera, illuminant,
                       prefs, transfer, intrudingProgress, abort, targets, expert, work, copyright, imageInfo,
                       jobData);
}

// A disk made for one row in a child process of its own mount namespace:
// the folder as it is, a small tmpfs filled up but for the earlier file, a
// read-only view of the folder, or a folder whose disk fails (EIO) on every
// write or every sync, holding the file at the earlier path as it stands.
enum class Disk { Own, Full, ReadOnly, WriteFails, SyncFails };
// The child's result when the disk cannot be made (no right to mount).
const int kNoDisk = 77;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool makeDisk(Disk disk, const QString& folder, const QString& earlierPath, const QByteArray& earlier,
              std::unique_ptr<testsupport::FailingMount>* failing)
{
    if (disk == Disk::Own)
        return true;
    if (!testsupport::ownMountNamespace())
        return false;
    const QByteArray at = QFile::encodeName(folder);
    if (disk == Disk::WriteFails || disk == Disk::SyncFails) {
        const QByteArray bytes = QFileInfo(earlierPath).isFile() ? fileBytes(earlierPath) : earlier;
        *failing = std::make_unique<testsupport::FailingMount>(
            at.toStdString(), QFile::encodeName(QFileInfo(earlierPath).fileName()).toStdString(),
            bytes.toStdString(),
            disk == Disk::WriteFails ? testsupport::FailingMount::Fault::Write : testsupport::FailingMount::Fault::Sync);
        return (*failing)->ok();
    }
    if (disk == Disk::ReadOnly)
        return ::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k") != 0)
        return false;
    QFile earlierFile(earlierPath);
    if (!earlierPath.isEmpty() &&
        (!earlierFile.open(QIODevice::WriteOnly) || earlierFile.write(earlier) != earlier.size() ||
         !earlierFile.flush()))
        return false;
    earlierFile.close();
    const int filler = ::open((at + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (filler < 0)
        return false;
    static const char block[4096] = {};
    while (::write(filler, block, sizeof block) > 0) {
    }
    ::close(filler);
    return true;
}

QString alert(const char* kind, const char* part)
{
    return OstrelSingleton.currentJob.value(QStringLiteral("alert%1%2").arg(QLatin1String(kind), QLatin1String(part)))
        .toString();
}

void clearAlerts()
{
    for (const char* kind : { "Critical", "Warning", "Information" }) {
        OstrelSingleton.currentJob.insert(QStringLiteral("alert%1Title").arg(QLatin1String(kind)), QString());
        OstrelSingleton.currentJob.insert(QStringLiteral("alert%1Message").arg(QLatin1String(kind)), QString());
    }
}

QString tool(const QString& program, const QStringList& arguments)
{
    QByteArray output;
    EXPECT_TRUE(toolAvailable(program)) << qPrintable(program)
                                        << " is missing (Debian package poppler-utils; ./test.sh installs it)";
    EXPECT_TRUE(runTool(program, arguments, &output)) << output.constData();
    return QString::fromUtf8(output);
}

// An input-class ('scnr') RGB profile with that description, written by LittleCMS.
void writeInputProfile(const QString& path, const char* description)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    ASSERT_NE(profile, nullptr);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    EXPECT_TRUE(cmsWriteTag(profile, cmsSigProfileDescriptionTag, text));
    cmsMLUfree(text);
    EXPECT_TRUE(cmsSaveProfileToFile(profile, QFile::encodeName(path).constData()));
    cmsCloseProfile(profile);
}

// Answers the report's dialogs in turn as a user: types a name into the file
// dialog and presses Enter, cancels it, or clicks a button of the question.
// A dialog no step expects is closed and recorded.
class DialogUser : public QObject
{
public:
    enum Kind { Type, Cancel, Yes, No };
    struct Step
    {
        Kind kind;
        QString text;
    };

    explicit DialogUser(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &DialogUser::poll);
        m_timer.start();
    }

    QStringList questions;
    QStringList unexpected;
    int left() const { return m_steps.size(); }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* box = qobject_cast<QMessageBox*>(modal);
        const bool fits = !m_steps.isEmpty() && (m_steps.first().kind == Type || m_steps.first().kind == Cancel
                                                     ? dialog != nullptr
                                                     : box != nullptr);
        if (!fits) {
            unexpected << QString::fromLatin1(modal->metaObject()->className()) +
                              (box ? QStringLiteral(": ") + box->text() : QString());
            modal->close();
            return;
        }
        const Step step = m_steps.takeFirst();
        if (step.kind == Cancel) {
            dialog->reject();
        } else if (step.kind == Type) {
            QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) {
                unexpected << QStringLiteral("no name field");
                dialog->reject();
                return;
            }
            name->selectAll();
            QTest::keyClicks(name, step.text);
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            questions << box->text();
            QAbstractButton* button = box->button(step.kind == Yes ? QMessageBox::Yes : QMessageBox::No);
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        }
    }

    QList<Step> m_steps;
    QTimer m_timer;
};

class Profiling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wbtest::resetDataFolder();
        // Profiles of earlier tests would be listed for comparison.
        QDir(kvlr_ColorProfileDCPIF::dcpProfileBasePath()).removeRecursively();
        QDir(platform::userIccFolderPath()).removeRecursively();
        wbtest::writeColorCheckerTemplate();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ox_ProfilingThreadMgrIF* manager = ox_ProfilingThreadMgrIF::instance();
        if (manager->threadIsRunning()) {
            QSignalSpy aborted(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationAborted);
            manager->threadAbort();
            aborted.wait(kRunTimeoutMs);
        }
        item.reset();
        wbtest::shutdownController();
    }

    // Start-up with one job "Studio", made current, and the workbench item;
    // with dual the job "Dual" of that chart under "D65 + Std. Illuminant A".
    void start(const QString& chart = QStringLiteral("ColorChecker"), bool dual = false)
    {
        const QString name = dual ? QStringLiteral("Dual") : QStringLiteral("Studio");
        wbtest::writeJob(name, { chart }, dual);
        wbtest::initController();
        item.reset(new CppImageWidget);
        if (OstrelSingleton.setCurrentJob(name, QStringLiteral("tileView"), false))
            OstrelSingleton.refreshCurrentJob4UI();
        ASSERT_NE(OstrelSingleton.currentJobPtr(), nullptr);
        if (dual) {
            ASSERT_EQ(job()->m_targets.size(), 2);
        }
    }

    // The chart shot dropped and loaded with its grid placed.
    void dropShot()
    {
        const QString shot = wbtest::root() + QStringLiteral("/shots/studio.dng");
        wbtest::writeColorCheckerShot(shot, 0.5);
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
        ASSERT_TRUE(item->getIsLastShot());
    }

    // A run started from the workbench, waited for to its end with the alerts
    // cleared before; profile (when given): the path of the profile it made.
    void runProfiling(QString* profile = nullptr)
    {
        QSignalSpy done(ox_ProfilingThreadMgrIF::instance(), &ox_ProfilingThreadMgrIF::signalProfileCreationDone);
        clearAlerts();
        item->setAction(QStringLiteral("startProfiling"));
        ASSERT_TRUE(done.wait(kRunTimeoutMs));
        QCoreApplication::processEvents();
        if (profile)
            *profile = OstrelSingleton.createdProfilePath;
    }

    // A run started from the workbench, waited for to its failure.
    void runUntilError()
    {
        QSignalSpy failed(ox_ProfilingThreadMgrIF::instance(), &ox_ProfilingThreadMgrIF::signalProfileCreationError);
        item->setAction(QStringLiteral("startProfiling"));
        if (failed.wait(kRunTimeoutMs))
            QCoreApplication::processEvents();
    }

    // The shot dropped again in Capture One mode (ICC profiles, with a film
    // curve of the camera) or not (DCP): the kind of profile follows the mode
    // the shot was loaded in.
    void dropShotFor(bool captureOne)
    {
        if (captureOne && !job()->hasFilmCurve(job()->cameraName())) {
            kvlr_ColorCurve curve;
            curve.setType(QStringLiteral("n"));
            curve.setRanges(0.0, 1.0, 0.0, 1.0, 0);
            for (int i = 0; i <= 4; ++i)
                curve.addPoint(i / 4.0, std::pow(i / 4.0, 0.8), 0);
            ASSERT_TRUE(job()->writeFilmCurve(curve, QString()));
        }
        job()->setC1InsteadOfDCP(captureOne);
        dropShot();
    }

    ox_Job* job() const { return OstrelSingleton.currentJobPtr(); }
    QString fullProfileName() const
    {
        return OstrelSingleton.currentJob.value(QStringLiteral("profileNamePrefix")).toString() +
               OstrelSingleton.currentJob.value(QStringLiteral("profileName")).toString();
    }
    QStringList comparisonList() const
    {
        return OstrelSingleton.allProfiles.value(QStringLiteral("list")).toString().split(QLatin1Char('|'));
    }

    ctltest::UrlCatcher catcher;
    std::unique_ptr<CppImageWidget> item;
};

TEST_F(Profiling, RunFromStartToSuccessWithTheNewProfileInTheComparisonList)
{
    start();
    dropShot();
    ASSERT_TRUE(job()->isRawImages());
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("profileNameTag")).toString(), QStringLiteral("DCP"));
    const QString name = fullProfileName();
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(job()->profileName(), name);
    const QString expected = kvlr_ColorProfileDCPIF::dcpProfileBasePath() + name + QStringLiteral(".dcp");
    ASSERT_FALSE(QFileInfo::exists(expected));
    // The start button asks first; the answer keeps the name for the comparison list.
    EXPECT_FALSE(OstrelSingleton.doesProfileExist(name));
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("compareProfileName")).toString(), name);

    ox_ProfilingThreadMgrIF* manager = ox_ProfilingThreadMgrIF::instance();
    QSignalSpy done(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationDone);
    QSignalSpy progress(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationProgress);
    item->setAction(QStringLiteral("startProfiling"));
    EXPECT_EQ(alert("Critical", "Title"), QString());
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("progressValue")), QVariant(0));
    // The previous statistics are gone while the profile is made.
    EXPECT_EQ(item->currentStatistics(), nullptr);
    ASSERT_TRUE(done.wait(kRunTimeoutMs));
    QCoreApplication::processEvents();

    EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
    EXPECT_EQ(alert("Information", "Message"),
              QString::fromUtf8("Enjoy your Digital Camera Profile in Adobe\xc2\xae ACR and Lightroom\nWritten to ") +
                  expected);
    EXPECT_EQ(alert("Critical", "Title"), QString());
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_EQ(OstrelSingleton.createdProfilePath, expected);
    EXPECT_TRUE(comparisonList().contains(name)) << qPrintable(comparisonList().join(QLatin1Char('|')));
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("compareProfileName")).toString(), name);
    EXPECT_EQ(OstrelSingleton.compareProfilePath, expected);
    EXPECT_TRUE(item->shots().isEmpty());
    ASSERT_GT(progress.count(), 0);
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("progressValue")).toString(),
              CppImageWidget::progressText(progress.last().at(0).toDouble()));
    // The quality view of the new profile: statistics over the chart and a report record.
    ASSERT_NE(item->currentStatistics(), nullptr);
    EXPECT_FALSE(item->getDeltaEStatistics().isEmpty());
    EXPECT_EQ(item->view()->reportRecord().patches.size(), 24);
    EXPECT_TRUE(OstrelSingleton.doesProfileExist(name));

    // The comparison switch: on shows the chosen installed profile, a name
    // matching no entry leaves no path, off shows the created one again.
    OstrelSingleton.setCompareProfileActiveChecked(true);
    EXPECT_TRUE(OstrelSingleton.compareActive);
    // The hover card names the profile whose values it shows.
    EXPECT_EQ(OstrelSingleton.qaPatchInfo.value(QStringLiteral("comparedProfile")).toString(), name);
    OstrelSingleton.selectedProfileCompareChanged(QStringLiteral("no such profile"));
    EXPECT_TRUE(OstrelSingleton.compareProfilePath.isEmpty());
    OstrelSingleton.selectedProfileCompareChanged(name);
    EXPECT_EQ(OstrelSingleton.compareProfilePath, expected);
    OstrelSingleton.setCompareProfileActiveChecked(false);
    EXPECT_FALSE(OstrelSingleton.compareActive);
    EXPECT_EQ(OstrelSingleton.qaPatchInfo.value(QStringLiteral("comparedProfile")).toString(), QString());

    // The created profile revealed: without a file manager its folder opens.
    catcher.urls.clear();
    OstrelSingleton.showProfileInFinder(QStringLiteral("ignored"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(QDir(catcher.urls.first().toLocalFile()), QDir(kvlr_ColorProfileDCPIF::dcpProfileBasePath()));

    // The report of the new profile: one A4 page with the camera and every patch; shown after writing.
    const QString report = wbtest::root() + QStringLiteral("/reports/Studio #1.pdf");
    QDir().mkpath(QFileInfo(report).absolutePath());
    catcher.urls.clear();
    ASSERT_TRUE(item->writeReportTo(report));
    const QString info = tool(QStringLiteral("pdfinfo"), { report });
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << qPrintable(info);
    const QString text = tool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), report, QStringLiteral("-") });
    EXPECT_TRUE(text.contains(job()->cameraName())) << qPrintable(text);
    EXPECT_TRUE(text.contains(name)) << qPrintable(text);
    const QRegularExpression patchRow(QStringLiteral("^[ \\t]*\\d+[ \\t]+[A-D]\\d\\d[ \\t]"),
                                      QRegularExpression::MultilineOption);
    EXPECT_EQ(text.count(patchRow), 24) << qPrintable(text);
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls.at(0).toLocalFile(), QFileInfo(report).absolutePath());
    EXPECT_EQ(catcher.urls.at(1).toLocalFile(), report);

    // A report that cannot be written is reported and neither revealed nor opened.
    catcher.urls.clear();
    clearAlerts();
    const QString missing = wbtest::root() + QStringLiteral("/no such folder/report.pdf");
    EXPECT_FALSE(item->writeReportTo(missing));
    EXPECT_EQ(alert("Warning", "Title"), QStringLiteral("Report not written"));
    EXPECT_TRUE(alert("Warning", "Message").startsWith(QStringLiteral("Could not write the report '%1': ").arg(missing)))
        << qPrintable(alert("Warning", "Message"));
    EXPECT_TRUE(alert("Warning", "Message").endsWith(QStringLiteral(". Please choose another folder.")))
        << qPrintable(alert("Warning", "Message"));
    EXPECT_FALSE(QFileInfo::exists(missing));
    QCoreApplication::processEvents();
    EXPECT_TRUE(catcher.urls.isEmpty());
}

// The report's name as typed in the dialog, in folders with and without a dot:
// ".pdf" is added where the name does not end so, and an existing file is
// replaced only after the question.
TEST_F(Profiling, ReportNameGetsItsExtensionAndReplacingIsAsked)
{
    start();
    dropShot();
    const QString plain = wbtest::root() + QStringLiteral("/reports");
    const QString dotted = wbtest::root() + QStringLiteral("/ann.lee/reports.d");
    const QByteArray old = "old report";
    const QString question = QStringLiteral("report.pdf already exists.\nDo you want to replace it?");
    using S = DialogUser::Step;
    struct Case
    {
        const char* name;
        QString existing; // a file there before, with the old bytes
        QList<S> steps;
        QString written;  // the PDF written, or empty for none
        int questions;
    };
    const QList<Case> cases = {
        { "plain folder", {}, { S{ DialogUser::Type, plain + QStringLiteral("/report") } },
          plain + QStringLiteral("/report.pdf"), 0 },
        { "dotted folder", {}, { S{ DialogUser::Type, dotted + QStringLiteral("/report") } },
          dotted + QStringLiteral("/report.pdf"), 0 },
        { "extension typed", {}, { S{ DialogUser::Type, dotted + QStringLiteral("/Studio 2.PDF") } },
          dotted + QStringLiteral("/Studio 2.PDF"), 0 },
        { "dot in the name", {}, { S{ DialogUser::Type, dotted + QStringLiteral("/Canon Mk.II") } },
          dotted + QStringLiteral("/Canon Mk.II.pdf"), 0 },
        { "dotted folder, replaced", dotted + QStringLiteral("/report.pdf"),
          { S{ DialogUser::Type, dotted + QStringLiteral("/report") }, S{ DialogUser::Yes, {} } },
          dotted + QStringLiteral("/report.pdf"), 1 },
        { "dotted folder, not replaced", dotted + QStringLiteral("/report.pdf"),
          { S{ DialogUser::Type, dotted + QStringLiteral("/report") }, S{ DialogUser::No, {} },
            S{ DialogUser::Cancel, {} } },
          {}, 1 },
        { "plain folder, not replaced, another name", plain + QStringLiteral("/report.pdf"),
          { S{ DialogUser::Type, plain + QStringLiteral("/report") }, S{ DialogUser::No, {} },
            S{ DialogUser::Type, plain + QStringLiteral("/other") } },
          plain + QStringLiteral("/other.pdf"), 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(plain).removeRecursively();
        QDir(dotted).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(plain));
        ASSERT_TRUE(QDir().mkpath(dotted));
        if (!c.existing.isEmpty()) {
            ASSERT_TRUE(wbtest::writeFile(c.existing, old));
        }
        DialogUser user(c.steps);
        item->setAction(QStringLiteral("writeReport"));
        EXPECT_EQ(user.left(), 0);
        EXPECT_TRUE(user.unexpected.isEmpty()) << qPrintable(user.unexpected.join(QLatin1Char('|')));
        EXPECT_EQ(user.questions.size(), c.questions);
        for (const QString& asked : user.questions)
            EXPECT_EQ(asked, question);
        QStringList files = QDir(plain).entryList(QDir::Files) + QDir(dotted).entryList(QDir::Files);
        QStringList expected;
        if (!c.written.isEmpty()) {
            QFile pdf(c.written);
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
            EXPECT_TRUE(pdf.read(5) == "%PDF-");
            expected << QFileInfo(c.written).fileName();
        }
        if (!c.existing.isEmpty() && c.existing != c.written) {
            QFile kept(c.existing);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), old);
            expected << QFileInfo(c.existing).fileName();
        }
        files.sort();
        expected.sort();
        EXPECT_EQ(files, expected);
    }
}

// A "D65 + Std. Illuminant A" job whose second shot lies turned: each shot keeps
// its statistics set and its report rows when the profile is shown over both.
TEST_F(Profiling, TurnedShotsOfATwoIlluminantJobKeepTheirQualityData)
{
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("ColorChecker"), true));
    const QString upright = wbtest::root() + QStringLiteral("/shots/daylight.dng");
    const QString turned = wbtest::root() + QStringLiteral("/shots/tungsten.dng");
    wbtest::writeColorCheckerShot(upright, 0.5);
    wbtest::writeColorCheckerShot(turned, 90.5);
    for (const QString& shot : { upright, turned }) {
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
    }
    ASSERT_TRUE(item->getIsLastShot());
    EXPECT_EQ(item->shotRotations().value(upright, -1), 0);
    EXPECT_EQ(item->shotRotations().value(turned, -1), 270);

    // The quick profile of the last shot serves as the profile under test.
    const QByteArray bytes = item->view()->quickProfileBytes();
    ASSERT_FALSE(bytes.isEmpty());
    const QString profile = wbtest::root() + QStringLiteral("/quick.icc");
    ASSERT_TRUE(wbtest::writeFile(profile, bytes));
    item->setImageProfile(profile);
    ASSERT_EQ(item->statisticsSets().size(), 2);
    for (const ox_Statistics* set : item->statisticsSets()) {
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->count(), 24);
    }

    // Each shot chosen as the pages do it: its own set, its texts, 24 report rows.
    const QRegularExpression patchRow(QStringLiteral("^[ \\t]*\\d+[ \\t]+[A-D]\\d\\d[ \\t]"),
                                      QRegularExpression::MultilineOption);
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        QSignalSpy texts(item.get(), &CppImageWidget::signalDeltaEChanged);
        OstrelSingleton.selectTarget4Profiling(t);
        EXPECT_EQ(item->view()->rotationAngle(), t == 0 ? 0 : 270);
        ASSERT_EQ(item->currentStatistics(), item->statisticsSets().at(t));
        EXPECT_GE(texts.count(), 1);
        EXPECT_DOUBLE_EQ(item->medianDeltaE(), item->currentStatistics()->median());
        EXPECT_EQ(item->view()->reportRecord().patches.size(), 24);
        const QString report = wbtest::root() + QStringLiteral("/reports/shot %1.pdf").arg(t);
        QDir().mkpath(QFileInfo(report).absolutePath());
        ASSERT_TRUE(item->writeReportTo(report));
        const QString text = tool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), report, QStringLiteral("-") });
        EXPECT_EQ(text.count(patchRow), 24) << qPrintable(text);
    }
}

// The tags of a written DCP that a raw converter renders with, read from its
// bytes (little-endian "IIRC" header, one directory).
struct DcpTags {
    double colorMatrix[2][9] = {};
    bool hasColorMatrix[2] = { false, false };
    int illuminant[2] = { 0, 0 };
    std::vector<float> toneCurve; // x, y pairs
};

bool readDcpTags(const QString& path, DcpTags* tags)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray b = file.readAll();
    auto u16 = [&](qint64 at) { return at + 2 <= b.size() ? quint16(uchar(b[int(at)]) | uchar(b[int(at) + 1]) << 8) : 0; };
    auto u32 = [&](qint64 at) { return at + 4 <= b.size() ? quint32(u16(at)) | quint32(u16(at + 2)) << 16 : 0u; };
    if (b.size() < 14 || !b.startsWith("IIRC"))
        return false;
    const qint64 dir = u32(4);
    const int count = u16(dir);
    for (int i = 0; i < count; ++i) {
        const qint64 e = dir + 2 + 12 * i;
        const int tag = u16(e);
        const quint32 n = u32(e + 4);
        const qint64 at = n * (tag == 50940 ? 4 : 8) > 4 ? qint64(u32(e + 8)) : e + 8;
        if ((tag == 50721 || tag == 50722) && n == 9) {
            const int k = tag - 50721;
            for (int j = 0; j < 9; ++j)
                tags->colorMatrix[k][j] = double(qint32(u32(at + 8 * j))) / double(qint32(u32(at + 8 * j + 4)));
            tags->hasColorMatrix[k] = true;
        } else if (tag == 50778 || tag == 50779) {
            tags->illuminant[tag - 50778] = u16(e + 8);
        } else if (tag == 50940) {
            for (quint32 j = 0; j < n; ++j) {
                const quint32 bits = u32(at + 4 * j);
                float f;
                std::memcpy(&f, &bits, 4);
                tags->toneCurve.push_back(f);
            }
        }
    }
    return tags->hasColorMatrix[0];
}

// 3x3 row-major helpers of the plain rendering.
void apply3(const double* a, const double* v, double* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = a[3 * r] * v[0] + a[3 * r + 1] * v[1] + a[3 * r + 2] * v[2];
}

void invert3(const double* m, double* inv)
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    const double r[9] = { (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                          (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                          (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                          (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                          (m[0] * m[4] - m[1] * m[3]) / det };
    std::copy(r, r + 9, inv);
}

// Kelvin a DNG converter gives a calibration illuminant (A, D50, D55, D65, D75).
double calibrationKelvin(int code)
{
    switch (code) {
    case 17: return 2850.0;
    case 23: return 5000.0;
    case 20: return 5500.0;
    case 21: return 6500.0;
    case 22: return 7500.0;
    default: return 0.0;
    }
}

// Lab of camera values through a DCP as a raw converter renders them with the
// shot's As Shot neutral, written out plainly: with two calibrations the
// colour matrices (each scaled so that D50's largest camera value is 1) are
// blended in inverse temperature at the temperature of the neutral's white
// (LittleCMS), found by repeating until it settles; the inverse of the blend,
// Bradford from the neutral's white to D50 (LittleCMS), the neutral's
// luminance as the blend of the stored inverse matrices gives it; the tone
// curve in linear ProPhoto RGB on the largest and smallest channel.
void converterLab(const DcpTags& dcp, const double neutral[3], const double rgb[3], double lab[3])
{
    const bool two = dcp.hasColorMatrix[1];
    double scaled[2][9];
    for (int k = 0; k < (two ? 2 : 1); ++k) {
        const double d50[3] = { cmsD50_XYZ()->X, cmsD50_XYZ()->Y, cmsD50_XYZ()->Z };
        double camera[3];
        apply3(dcp.colorMatrix[k], d50, camera);
        const double biggest = std::max(camera[0], std::max(camera[1], camera[2]));
        for (int j = 0; j < 9; ++j)
            scaled[k][j] = dcp.colorMatrix[k][j] / biggest;
    }
    const double biggest = std::max(neutral[0], std::max(neutral[1], neutral[2]));
    const double n[3] = { neutral[0] / biggest, neutral[1] / biggest, neutral[2] / biggest };
    auto weightAt = [&](double kelvin) {
        const double t1 = calibrationKelvin(dcp.illuminant[0]), t2 = calibrationKelvin(dcp.illuminant[1]);
        const double lo = std::min(t1, t2), hi = std::max(t1, t2);
        const double f = kelvin <= lo ? 1.0 : kelvin >= hi ? 0.0 : (1 / kelvin - 1 / hi) / (1 / lo - 1 / hi);
        return t1 < t2 ? f : 1.0 - f; // share of calibration 1
    };
    double w = 1.0;
    double inv[9];
    invert3(scaled[0], inv);
    if (two) {
        cmsCIExyY xyY = { 0.3457, 0.3585, 1.0 };
        for (int pass = 0; pass < 100; ++pass) {
            double kelvin = 0.0;
            cmsTempFromWhitePoint(&kelvin, &xyY);
            w = weightAt(kelvin);
            double blended[9];
            for (int j = 0; j < 9; ++j)
                blended[j] = w * scaled[0][j] + (1 - w) * scaled[1][j];
            invert3(blended, inv);
            double xyz[3];
            apply3(inv, n, xyz);
            xyY.x = xyz[0] / (xyz[0] + xyz[1] + xyz[2]);
            xyY.y = xyz[1] / (xyz[0] + xyz[1] + xyz[2]);
        }
    }
    // The luminance of the neutral.
    double stored[9], i1[9], i2[9];
    invert3(dcp.colorMatrix[0], i1);
    if (two)
        invert3(dcp.colorMatrix[1], i2);
    for (int j = 0; j < 9; ++j)
        stored[j] = two ? w * i1[j] + (1 - w) * i2[j] : i1[j];
    double grey[3];
    apply3(stored, n, grey);
    double white[3], xyz[3];
    apply3(inv, n, white);
    apply3(inv, rgb, xyz);
    const cmsCIEXYZ source = { white[0] / white[1], 1.0, white[2] / white[1] };
    const cmsCIEXYZ value = { xyz[0] * grey[1] / white[1], xyz[1] * grey[1] / white[1], xyz[2] * grey[1] / white[1] };
    cmsCIEXYZ adapted;
    cmsAdaptToIlluminant(&adapted, &source, cmsD50_XYZ(), &value);
    double v[3] = { adapted.X, adapted.Y, adapted.Z };
    if (dcp.toneCurve.size() >= 4) {
        static const double toProPhoto[9] = { 1.3457530096, -0.25560312, -0.0510246682, -0.5444259963, 1.5080962194,
                                              0.0204718467, 0.0, 0.0, 1.2119675456 };
        static const double fromProPhoto[9] = { 0.7976749, 0.1351917, 0.0313534, 0.2880402, 0.7118741,
                                                0.0000857, 0.0, 0.0, 0.8252100 };
        auto curve = [&](double x) {
            const std::vector<float>& t = dcp.toneCurve;
            for (size_t i = 2; i + 1 < t.size(); i += 2)
                if (x <= t[i])
                    return t[i - 1] + (t[i + 1] - t[i - 1]) * (x - t[i - 2]) / (t[i] - t[i - 2]);
            return double(t.back());
        };
        double p[3];
        apply3(toProPhoto, v, p);
        for (double& c : p)
            c = std::min(1.0, std::max(0.0, c));
        const int hi = int(std::max_element(p, p + 3) - p);
        const int lo = int(std::min_element(p, p + 3) - p);
        double q[3] = { curve(p[0]), curve(p[1]), curve(p[2]) };
        if (hi != lo) {
            const int mid = 3 - hi - lo;
            q[mid] = q[lo] + (q[hi] - q[lo]) * (p[mid] - p[lo]) / (p[hi] - p[lo]);
        }
        apply3(fromProPhoto, q, v);
    }
    const cmsCIEXYZ out = { v[0], v[1], v[2] };
    cmsCIELab l;
    cmsXYZ2Lab(cmsD50_XYZ(), &l, &out);
    lab[0] = l.L;
    lab[1] = l.a;
    lab[2] = l.b;
}

// Mean delta E of the shown profile over every statistics set; -1 without any.
double profileMeanDeltaE(const CppImageWidget& item)
{
    ox_Statistics all;
    for (const ox_Statistics* set : item.statisticsSets())
        if (set)
            all.add(*set);
    return all.isEmpty() ? -1.0 : all.average();
}

// The nine control points of the current grid.
QVector<QPoint> gridPoints(ox_Job* job)
{
    QVector<QPoint> points;
    for (int p = 0; p < 9; ++p)
        points << job->patchGrid()->pos(p);
    return points;
}

TEST_F(Profiling, ShotTurnedOnTheGridPageGivesAsGoodAProfileAsUpright)
{
    start();
    struct Case {
        const char* action;
        int clicks;
    };
    const Case cases[] = {
        { "", 0 }, { "rotateCW", 1 }, { "rotateCW", 2 }, { "rotateCW", 3 },
        { "rotateCCW", 1 }, { "rotateCCW", 2 }, { "rotateCCW", 3 },
    };
    double upright = -1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " x" + std::to_string(c.clicks));
        OstrelSingleton.resetRuntime(false, true);
        dropShot();
        for (int i = 0; i < c.clicks; ++i)
            item->setAction(QLatin1String(c.action));
        ASSERT_NO_FATAL_FAILURE(runProfiling());
        EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
        const double mean = profileMeanDeltaE(*item);
        std::printf("profile of the shot turned by %d: mean delta E %.3f\n", item->view()->rotationAngle(), mean);
        if (c.clicks == 0) {
            upright = mean;
            ASSERT_GE(upright, 0.0);
            ASSERT_LT(upright, 1.0);
        } else {
            EXPECT_NEAR(mean, upright, 0.05);
        }
        // The patch card shows over a cell of the turned grid.
        ox_ImagePatchGridWidget* view = item->view();
        PatchGridIF* grid = job()->patchGrid();
        const QPointF centre = (view->visiblePos(grid->point(0, 0)) + view->visiblePos(grid->point(1, 1))) / 2.0;
        QSignalSpy card(view, &ox_ImagePatchGridWidget::patchInfo);
        QHoverEvent hover(QEvent::HoverMove, centre, centre);
        view->hoverMoveEvent(&hover);
        ASSERT_EQ(card.count(), 1);
        EXPECT_TRUE(card.first().at(0).toBool());
        job()->m_targets.at(0)->clearShots();
    }
}

// Shots of one name in two folders (one per light), the chart at another
// place in each: each run measures its own shot through its own grid.
TEST_F(Profiling, ShotsOfOneNameEachGetTheirOwnGrid)
{
    start();
    const QString daylight = wbtest::root() + QStringLiteral("/shots/D65/chart.dng");
    const QString tungsten = wbtest::root() + QStringLiteral("/shots/StdA/chart.dng");
    wbtest::writeColorCheckerShot(daylight, 0.5, 1500, 1000, 0.6);
    wbtest::writeColorCheckerShot(tungsten, 0.5, 1500, 1000, 0.35);
    QVector<QPoint> placed[2];
    for (int i = 0; i < 2; ++i) {
        const QString shot = i == 0 ? daylight : tungsten;
        SCOPED_TRACE(qPrintable(shot));
        OstrelSingleton.resetRuntime(false, true);
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
        ASSERT_NO_FATAL_FAILURE(runProfiling());
        const double mean = profileMeanDeltaE(*item);
        std::printf("profile of %s: mean delta E %.3f\n", qPrintable(shot), mean);
        EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
        EXPECT_GE(mean, 0.0);
        EXPECT_LT(mean, 1.0);
        placed[i] = gridPoints(job());
        job()->m_targets.at(0)->clearShots();
    }
    EXPECT_NE(placed[0], placed[1]);
    // Shown again, the first shot gets back the grid it was measured through.
    OstrelSingleton.resetRuntime(false, true);
    OstrelSingleton.dropShot(daylight);
    ASSERT_TRUE(wbtest::waitForShot(item.get()));
    EXPECT_EQ(gridPoints(job()), placed[0]);
}

// Another picture put in a shot's file after it was read, of the same byte
// size and, where a copy tool keeps it, with the time stamp of the first: a
// run started on the picture read before is refused in words and the profile
// made before stays; the picture opened again gets its chart found anew,
// never the grid placed on the picture before.
TEST_F(Profiling, GridBelongsToThePictureRead)
{
    start();
    const QString shot = wbtest::root() + QStringLiteral("/shots/chart.dng");
    const QString made = wbtest::root() + QStringLiteral("/elsewhere/chart.dng");
    const QByteArray shotName = QFile::encodeName(shot);
    struct Case {
        const char* name;
        double turn;
        double chartWidth;
        bool moved;     // renamed over the shot, else written into it
        bool timeKept;  // the first picture's access and modification times set on the file
        bool startedOn; // a run started before the shot is opened again
    };
    const Case cases[] = {
        { "another chart copied over before the start", 0.5, 0.35, false, false, true },
        { "another chart copied over between runs, time kept", 0.5, 0.35, false, true, false },
        { "another chart moved over before the start, time kept", 0.5, 0.35, true, true, true },
        { "the chart turned by 2 degrees, time kept", 2.5, 0.6, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wbtest::writeColorCheckerShot(shot, 0.5, 1500, 1000, 0.6);
        OstrelSingleton.resetRuntime(false, true);
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
        QString profile;
        ASSERT_NO_FATAL_FAILURE(runProfiling(&profile));
        ASSERT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
        const QByteArray firstProfile = fileBytes(profile);
        const QVector<QPoint> first = gridPoints(job());
        job()->m_targets.at(0)->clearShots();

        struct stat firstStat;
        ASSERT_EQ(::stat(shotName.constData(), &firstStat), 0);
        wbtest::writeColorCheckerShot(made, c.turn, 1500, 1000, c.chartWidth);
        const QByteArray picture = fileBytes(made);
        ASSERT_EQ(qint64(picture.size()), qint64(firstStat.st_size));
        if (c.moved)
            ASSERT_EQ(std::rename(QFile::encodeName(made).constData(), shotName.constData()), 0);
        else
            ASSERT_TRUE(wbtest::writeFile(shot, picture));
        if (c.timeKept) {
            const struct timespec times[2] = { firstStat.st_atim, firstStat.st_mtim };
            ASSERT_EQ(::utimensat(AT_FDCWD, shotName.constData(), times, 0), 0);
        }

        if (c.startedOn) {
            clearAlerts();
            item->setAction(QStringLiteral("startProfiling"));
            EXPECT_FALSE(ox_ProfilingThreadMgrIF::instance()->threadIsRunning());
            EXPECT_EQ(alert("Critical", "Title"), QStringLiteral("Shot changed"));
            EXPECT_TRUE(alert("Critical", "Message").contains(QStringLiteral("\"%1\"").arg(shot)))
                << qPrintable(alert("Critical", "Message"));
            EXPECT_EQ(alert("Information", "Title"), QString());
            EXPECT_EQ(fileBytes(profile), firstProfile);
        }

        OstrelSingleton.resetRuntime(false, true);
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
        EXPECT_NE(gridPoints(job()), first);
        ASSERT_NO_FATAL_FAILURE(runProfiling());
        const double mean = profileMeanDeltaE(*item);
        std::printf("%s: mean delta E %.3f\n", c.name, mean);
        EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
        EXPECT_GE(mean, 0.0);
        EXPECT_LT(mean, 1.0);
        job()->m_targets.at(0)->clearShots();
    }
}

TEST_F(Profiling, ShotWithoutAChartSaysSoAndEndsInThePoorProfileAlert)
{
    start();
    const QString shot = wbtest::root() + QStringLiteral("/shots/grey wall.dng");
    wbtest::writeGreyShot(shot);
    QSignalSpy notice(item.get(), &CppImageWidget::signalIsChartNotFoundChanged);
    OstrelSingleton.dropShot(shot);
    ASSERT_TRUE(wbtest::waitForShot(item.get()));
    EXPECT_TRUE(item->getIsChartNotFound());
    // An even grey: no chart at all, not one of other colours.
    EXPECT_FALSE(item->getPatchesUnlikeReference());
    EXPECT_EQ(notice.count(), 1);

    ox_ProfilingThreadMgrIF* manager = ox_ProfilingThreadMgrIF::instance();
    QString profile;
    ASSERT_NO_FATAL_FAILURE(runProfiling(&profile));
    const double mean = profileMeanDeltaE(*item);
    std::printf("profile of a shot without a chart: mean delta E %.3f\n", mean);
    EXPECT_GT(mean, ox_Settings::instance()->overallDeltaEThreshold());
    EXPECT_EQ(alert("Information", "Title"), QString());
    EXPECT_EQ(alert("Warning", "Title"), QStringLiteral("Poor profile"));
    const QString message = alert("Warning", "Message");
    EXPECT_TRUE(message.contains(QFileInfo(profile).fileName())) << qPrintable(message);
    EXPECT_TRUE(message.contains(QString::fromUtf8("mean \xce\x94" "E of %1").arg(ox_shownNumber(mean, 1))))
        << qPrintable(message);
    // The threshold is named by its label in the preferences.
    EXPECT_TRUE(message.contains(QString::fromUtf8("above %1 in the preferences (\"Overall \xe2\x88\x86" "E Average: "
                                                   "red starting from\")")
                                     .arg(ox_shownNumber(5.0, 1))))
        << qPrintable(message);
    // The profile the user asked for is written all the same.
    EXPECT_TRUE(QFileInfo(profile).isFile()) << qPrintable(profile);

    // The threshold is said as it was set, the mean with as many decimals as
    // show it above the threshold (at least the threshold's).
    const QChar point = QLocale().decimalPoint();
    // The hundredths just below the mean (a division that gives the decimal's own double).
    const double hundredths = double(std::lround(std::ceil(mean * 100.0)) - 1) / 100.0;
    const struct {
        double threshold;
        const char* shown;
    } thresholds[] = { { 0.05, "0.05" }, { 0.5, "0.5" }, { 1.125, "1.125" }, { hundredths, nullptr } };
    for (const auto& t : thresholds) {
        QString shown = t.shown ? QLatin1String(t.shown) : QString::fromStdString(testnum::fixed(hundredths, 2));
        if (shown.endsWith(QLatin1Char('0')))
            shown.chop(1);
        SCOPED_TRACE(qPrintable(shown));
        ASSERT_LT(t.threshold, mean);
        const int least = shown.size() - shown.indexOf(QLatin1Char('.')) - 1;
        int decimals = least;
        while (testnum::parse(testnum::fixed(mean, decimals).c_str()) <= t.threshold)
            ++decimals;
        ox_Settings::instance()->setOverallDeltaEThreshold(t.threshold);
        clearAlerts();
        emit ox_ProfilingThreadMgrIF::instance()->signalProfileCreationDone(profile);
        const QString said = alert("Warning", "Message");
        EXPECT_TRUE(said.contains(QString::fromUtf8("mean \xce\x94" "E of %1, above %2 in the preferences")
                                      .arg(QString::fromStdString(testnum::fixed(mean, decimals)).replace('.', point),
                                           QString(shown).replace('.', point))))
            << qPrintable(said);
    }
    ox_Settings::instance()->setOverallDeltaEThreshold(5.0);

    // The colour patches' red threshold does not judge the mean.
    ox_Settings::instance()->setColorDeltaEThresholdUpper(mean + 1.0);
    ox_Settings::instance()->setNeutralDeltaEThreshold(item->worstNeutral().deltaE + 1.0);
    clearAlerts();
    emit manager->signalProfileCreationDone(profile);
    EXPECT_EQ(alert("Warning", "Title"), QStringLiteral("Poor profile"));
    // The overall average's threshold does: above this mean and its worst
    // neutral patch the same profile is a success.
    ox_Settings::instance()->setOverallDeltaEThreshold(mean + 1.0);
    clearAlerts();
    emit manager->signalProfileCreationDone(profile);
    EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
    EXPECT_EQ(alert("Warning", "Title"), QString());
}

// A chart whose colours do not fit the reference (another chart's reference
// chosen): the notice says so, not that no chart was found.
TEST_F(Profiling, ChartOfOtherColoursThanItsReferenceIsSaidSo)
{
    start();
    const QString shot = wbtest::root() + QStringLiteral("/shots/other chart.dng");
    wbtest::writeShiftedColorCheckerShot(shot);
    OstrelSingleton.dropShot(shot);
    ASSERT_TRUE(wbtest::waitForShot(item.get()));
    EXPECT_TRUE(item->getIsChartNotFound());
    EXPECT_TRUE(item->getPatchesUnlikeReference());
    EXPECT_EQ(item->property("patchesUnlikeReference"), QVariant(true));
}

// A run whose shot shows the chart's white off its reference: the profile
// cannot keep both the white and the greys neutral, and the end of the run
// says which neutral patch misses by how much instead of "SUCCESS!".
TEST_F(Profiling, RunThatTintsANeutralPatchEndsInThePoorProfileAlert)
{
    start();
    const QString shot = wbtest::root() + QStringLiteral("/shots/pink white.dng");
    wbtest::writeColorCheckerShotWithPatchOff(shot, QStringLiteral("D01"), 0.0, 9.0, -3.0);
    // The mean passes here: the neutral patch alone decides.
    ox_Settings::instance()->setOverallDeltaEThreshold(10.0);
    OstrelSingleton.dropShot(shot);
    ASSERT_TRUE(wbtest::waitForShot(item.get()));
    ox_ProfilingThreadMgrIF* manager = ox_ProfilingThreadMgrIF::instance();
    QString profile;
    ASSERT_NO_FATAL_FAILURE(runProfiling(&profile));
    // The worst neutral patch of the report, and the mean over the chart.
    QString worst;
    double worstDeltaE = -1.0;
    for (const ox_ReportPatch& row : item->view()->reportRecord().patches)
        if (row.name.startsWith(QLatin1Char('D')) && row.deltaE > worstDeltaE) {
            worst = row.name;
            worstDeltaE = row.deltaE;
        }
    const double mean = profileMeanDeltaE(*item);
    std::printf("profile of a shot with a pink white: mean delta E %.3f, worst neutral %s %.3f\n", mean,
                qPrintable(worst), worstDeltaE);
    ASSERT_LE(mean, ox_Settings::instance()->overallDeltaEThreshold());
    ASSERT_GT(worstDeltaE, ox_Settings::instance()->neutralDeltaEThreshold());
    EXPECT_EQ(alert("Information", "Title"), QString());
    EXPECT_EQ(alert("Warning", "Title"), QStringLiteral("Poor profile"));
    const QString message = alert("Warning", "Message");
    EXPECT_TRUE(message.contains(profile)) << qPrintable(message);
    EXPECT_TRUE(message.contains(QString::fromUtf8("neutral patch %1 with a \xce\x94" "E of %2")
                                     .arg(worst, ox_shownNumber(worstDeltaE, 1))))
        << qPrintable(message);
    EXPECT_TRUE(message.contains(QString::fromUtf8("(\"\xe2\x88\x86" "E in Neutral Patches: red starting from\")")))
        << qPrintable(message);
    EXPECT_TRUE(QFileInfo(profile).isFile()) << qPrintable(profile);
    // A threshold of two decimals is said with them.
    ox_Settings::instance()->setNeutralDeltaEThreshold(0.25);
    clearAlerts();
    emit manager->signalProfileCreationDone(profile);
    const QChar point = QLocale().decimalPoint();
    EXPECT_TRUE(alert("Warning", "Message").contains(QStringLiteral(", above 0") + point + QStringLiteral("25 in the preferences")))
        << qPrintable(alert("Warning", "Message"));

    // The neutral threshold of the preferences decides: above that patch the same profile is a success.
    ox_Settings::instance()->setNeutralDeltaEThreshold(worstDeltaE + 0.5);
    clearAlerts();
    emit manager->signalProfileCreationDone(profile);
    EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
    EXPECT_EQ(alert("Warning", "Title"), QString());
}

// Each run is judged on its own, and greys only by the grey-balance patches: a
// good run after one that tinted a grey is a success, and so is a run whose
// only miss beyond the neutral threshold is a saturated colour.
TEST_F(Profiling, VerdictJudgesEachRunByItsOwnNeutralPatches)
{
    start();
    struct Case {
        const char* name;
        const char* patch; // the patch the camera sees off, by (dL, da, db)
        double dL, da, db;
        const char* title;
    };
    const Case cases[] = {
        { "pink white", "D01", 0.0, 9.0, -3.0, "Poor profile" },
        { "yellow seen darker", "C04", -10.0, 0.0, 0.0, "" },
    };
    const double neutralRed = ox_Settings::instance()->neutralDeltaEThreshold();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OstrelSingleton.resetRuntime(false, true);
        const QString shot = wbtest::root() + QStringLiteral("/shots/%1.dng").arg(QLatin1String(c.name));
        wbtest::writeColorCheckerShotWithPatchOff(shot, QLatin1String(c.patch), c.dL, c.da, c.db);
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
        ASSERT_NO_FATAL_FAILURE(runProfiling());
        double worstNeutral = 0.0;
        double worstColour = 0.0;
        for (const ox_ReportPatch& row : item->view()->reportRecord().patches)
            (row.neutral ? worstNeutral : worstColour) = std::max(row.neutral ? worstNeutral : worstColour, row.deltaE);
        std::printf("%s: worst neutral delta E %.2f, worst colour %.2f\n", c.name, worstNeutral, worstColour);
        if (*c.title) {
            ASSERT_GT(worstNeutral, neutralRed);
            EXPECT_EQ(alert("Warning", "Title"), QLatin1String(c.title));
        } else {
            // The case holds only when a colour misses beyond the neutral threshold and no grey does.
            ASSERT_GT(worstColour, neutralRed);
            ASSERT_LE(worstNeutral, neutralRed);
            EXPECT_EQ(alert("Warning", "Title"), QString()) << qPrintable(alert("Warning", "Message"));
            EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
        }
        job()->m_targets.at(0)->clearShots();
    }
}

// A camera profile is judged as a raw converter renders it: the shot's own
// white balance, the colour matrix adapted from that white to D50. Shots of a
// camera that no matrix models, under daylight and under tungsten, give good
// profiles; the figures of quality control agree with a plain rendering of the
// written profile; a grid one patch off still gives a poor one.
TEST_F(Profiling, CameraProfileIsJudgedAsARawConverterRendersIt)
{
    start();
    const double daylight[3] = { 0.95047, 1.0, 1.08883 };
    const double tungsten[3] = { 1.09850, 1.0, 0.35585 };
    const double hue = 0.09;
    struct Case {
        const char* name;
        const double* light;
        bool gridOff;
    };
    const Case cases[] = {
        { "daylight", daylight, false },
        { "tungsten", tungsten, false },
        { "tungsten, grid one patch off", tungsten, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OstrelSingleton.resetRuntime(false, true);
        const QString shot = wbtest::root() + QStringLiteral("/shots/%1.dng").arg(QLatin1String(c.name));
        double neutral[3];
        wbtest::writeColorCheckerShotUnder(shot, c.light, hue, neutral);
        OstrelSingleton.dropShot(shot);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
        if (c.gridOff) {
            PatchGridIF* grid = job()->patchGrid();
            const QPoint step = (grid->pos(wbtest::kTopRight) - grid->pos(wbtest::kTopLeft)) / 5;
            grid->setCorners(grid->pos(wbtest::kTopLeft) + step, grid->pos(wbtest::kTopRight) + step,
                             grid->pos(wbtest::kBottomLeft) + step, grid->pos(wbtest::kBottomRight) + step);
            item->view()->doMeasurement();
        }
        QString profile;
        ASSERT_NO_FATAL_FAILURE(runProfiling(&profile));
        ASSERT_TRUE(profile.endsWith(QStringLiteral(".dcp"))) << qPrintable(profile);
        const double mean = profileMeanDeltaE(*item);
        std::printf("%s: mean delta E %.2f, worst neutral %s %.2f\n", c.name, mean,
                    qPrintable(item->worstNeutral().name), item->worstNeutral().deltaE);
        if (c.gridOff) {
            EXPECT_EQ(alert("Warning", "Title"), QStringLiteral("Poor profile"));
            EXPECT_EQ(alert("Information", "Title"), QString());
        } else {
            EXPECT_EQ(alert("Warning", "Title"), QString()) << qPrintable(alert("Warning", "Message"));
            EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
            EXPECT_LT(mean, 2.0);
        }

        if (c.gridOff) {
            job()->m_targets.at(0)->clearShots();
            continue;
        }
        // Every row of the report is what the plain rendering gives.
        DcpTags dcp;
        ASSERT_TRUE(readDcpTags(profile, &dcp));
        EXPECT_FALSE(dcp.hasColorMatrix[1]);
        const QVector<ox_ReportPatch>& rows = item->view()->reportRecord().patches;
        ASSERT_EQ(rows.size(), 24);
        double worst = 0.0;
        for (const ox_ReportPatch& row : rows) {
            double lab[3];
            converterLab(dcp, neutral, row.deviceColor, lab);
            worst = std::max(worst, std::hypot(row.measuredLab[0] - lab[0],
                                               std::hypot(row.measuredLab[1] - lab[1], row.measuredLab[2] - lab[2])));
        }
        std::printf("%s: largest difference from the plain rendering %.3f\n", c.name, worst);
        EXPECT_LT(worst, 0.3);
        job()->m_targets.at(0)->clearShots();
    }
}

// Smooth reflectances of a 24-patch chart on 400..700 nm by 10 nm: 18
// colours, then six flat greys from the white down (the chart's last row).
std::vector<std::vector<float>> chartSpectra()
{
    struct Colour {
        double lo, hi, centre, width;
        bool bump; // else an edge from lo to hi, rising for a width above 0

    };
    const Colour colours[18] = {
        { 0.08, 0.45, 600, 25, false },  { 0.25, 0.70, 590, 30, false }, { 0.45, 0.10, 520, -30, false },
        { 0.06, 0.35, 540, 30, true },   { 0.40, 0.25, 540, 40, true },  { 0.10, 0.65, 500, 45, true },
        { 0.05, 0.85, 590, 15, false },  { 0.50, 0.05, 480, -20, false }, { 0.10, 0.75, 605, 12, false },
        { 0.25, 0.06, 500, 60, true },   { 0.08, 0.60, 530, 35, false }, { 0.06, 0.85, 560, 18, false },
        { 0.55, 0.04, 470, -15, false }, { 0.05, 0.45, 535, 30, true },  { 0.04, 0.75, 615, 10, false },
        { 0.05, 0.88, 530, 15, false },  { 0.60, 0.10, 540, 45, true },  { 0.15, 0.55, 490, 35, true },
    };
    const double greys[6] = { 0.90, 0.59, 0.36, 0.19, 0.09, 0.031 };
    std::vector<std::vector<float>> spectra;
    for (const Colour& c : colours) {
        std::vector<float> r;
        for (int nm = 400; nm <= 700; nm += 10) {
            double t;
            if (c.bump)
                t = std::exp(-std::pow((nm - c.centre) / c.width, 2.0));
            else
                t = 1.0 / (1.0 + std::exp(-(nm - c.centre) / c.width));
            r.push_back(float(c.lo + (c.hi - c.lo) * t));
        }
        spectra.push_back(r);
    }
    for (double g : greys)
        spectra.push_back(std::vector<float>(31, float(g)));
    return spectra;
}

// A two-illuminant DCP of a camera whose response is exactly a 3x3 matrix of
// the patches' colours under the light is judged as a raw converter renders
// each of its shots: the reference is each patch under that light adapted to
// D50 (Bradford), so both shots' figures are near 0 and every report row is
// what a plain rendering of the written profile gives.
TEST_F(Profiling, TwoIlluminantCameraProfileIsJudgedAsARawConverterRendersEachShot)
{
    // A chart template whose reference holds the spectra.
    const std::vector<std::vector<float>> spectra = chartSpectra();
    QString cgats = QStringLiteral("CGATS.17\nNUMBER_OF_FIELDS 32\nBEGIN_DATA_FORMAT\nSAMPLE_ID");
    for (int nm = 400; nm <= 700; nm += 10)
        cgats += QStringLiteral(" R_%1").arg(nm);
    cgats += QStringLiteral("\nEND_DATA_FORMAT\nNUMBER_OF_SETS 24\nBEGIN_DATA\n");
    for (size_t i = 0; i < spectra.size(); ++i) {
        cgats += QStringLiteral("%1%2").arg(QChar('A' + int(i / 6))).arg(i % 6 + 1, 2, 10, QLatin1Char('0'));
        for (float v : spectra[i])
            cgats += QLatin1Char(' ') + QString::number(double(v), 'f', 4);
        cgats += QLatin1Char('\n');
    }
    cgats += QStringLiteral("END_DATA\n");
    const QString templates = ox_Application::templatesDirPath();
    ASSERT_TRUE(wbtest::writeFile(templates + QStringLiteral("/References/Spectral.cie"), cgats.toLatin1()));
    QByteArray xml = fileBytes(templates + QStringLiteral("/Targets/ColorChecker.xml"));
    ASSERT_FALSE(xml.isEmpty());
    xml.replace("<name>ColorChecker</name>", "<name>Spectral</name>");
    xml.replace("ColorChecker.cie", "Spectral.cie");
    ASSERT_TRUE(wbtest::writeFile(templates + QStringLiteral("/Targets/Spectral.xml"), xml));
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("Spectral"), true));
    ASSERT_TRUE(job()->isReferenceSpectral());

    // The shots under D65 and under A: the camera sees each patch's XYZ under
    // the light through the test camera's matrix; no vignetting.
    struct Shot {
        const char* name;
        csContext::Illuminant light;
        double neutral[3];
    };
    Shot shots[2] = { { "D65", csContext::IllumD65, {} }, { "A", csContext::IllumA, {} } };
    for (Shot& shot : shots) {
        const csContext context(shot.light, csContext::Observer2Degree);
        const double white[3] = { context.whiteX_ / context.whiteY_, 1.0, context.whiteZ_ / context.whiteY_ };
        ChartShotScene scene;
        scene.width = 1500;
        scene.height = 1000;
        scene.chartWidth = 0.55;
        scene.vignetting = 0.0;
        scene.light = { white[0], white[1], white[2] };
        const cmsCIEXYZ source = { white[0], 1.0, white[2] };
        for (const std::vector<float>& r : spectra) {
            const csSpectrum spectrum(r.data(), unsigned(r.size()), 400, 10);
            float X, Y, Z;
            context.remission2xyz(spectrum, &X, &Y, &Z);
            // The scene takes D50 colours and adapts them to its light.
            const cmsCIEXYZ under = { X / context.whiteY_, Y / context.whiteY_, Z / context.whiteY_ };
            cmsCIEXYZ d50;
            ASSERT_TRUE(cmsAdaptToIlluminant(&d50, &source, cmsD50_XYZ(), &under));
            scene.xyz.push_back({ d50.X, d50.Y, d50.Z });
        }
        const DngFixture dng = chartShotDngSpec(scene);
        for (int k = 0; k < 3; ++k)
            shot.neutral[k] = dng.asShotNeutral[size_t(k)];
        const QString path = wbtest::root() + QStringLiteral("/shots/%1.dng").arg(QLatin1String(shot.name));
        std::string error;
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(writeChartShotDng(QFile::encodeName(path).toStdString(), scene, &error)) << error;
        OstrelSingleton.dropShot(path);
        ASSERT_TRUE(wbtest::waitForShot(item.get()));
    }
    QString profile;
    ASSERT_NO_FATAL_FAILURE(runProfiling(&profile));
    ASSERT_TRUE(profile.endsWith(QStringLiteral(".dcp"))) << qPrintable(profile);
    EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!")) << qPrintable(alert("Warning", "Message"));
    DcpTags dcp;
    ASSERT_TRUE(readDcpTags(profile, &dcp));
    ASSERT_TRUE(dcp.hasColorMatrix[1]);
    EXPECT_EQ(dcp.illuminant[0], 17);
    EXPECT_EQ(dcp.illuminant[1], 21);
    ASSERT_EQ(item->statisticsSets().size(), 2);

    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(shots[t].name);
        OstrelSingleton.selectTarget4Profiling(t);
        const ox_Statistics* set = item->currentStatistics();
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set, item->statisticsSets().at(t));
        const QVector<ox_ReportPatch>& rows = item->view()->reportRecord().patches;
        ASSERT_EQ(rows.size(), 24);
        double worst = 0.0;
        for (const ox_ReportPatch& row : rows) {
            double lab[3];
            converterLab(dcp, shots[t].neutral, row.deviceColor, lab);
            worst = std::max(worst, std::hypot(row.measuredLab[0] - lab[0],
                                               std::hypot(row.measuredLab[1] - lab[1], row.measuredLab[2] - lab[2])));
        }
        std::printf("%s: mean delta E %.3f, largest %.3f; largest difference from the plain rendering %.3f\n",
                    shots[t].name, set->average(), set->maximum(), worst);
        EXPECT_LT(set->average(), 0.3);
        EXPECT_LT(set->maximum(), 0.8);
        EXPECT_LT(worst, 0.1);
    }
}

// The profile just written reaches the quality view once: after the run its
// file is opened once, also when the comparison is switched off again to show
// it (a slow network folder costs one read, not one per showing).
TEST_F(Profiling, NewProfileIsReadOnceForTheQualityView)
{
    start();
    dropShot();
    const QString folder = kvlr_ColorProfileDCPIF::dcpProfileBasePath();
    const QString name = fullProfileName() + QStringLiteral(".dcp");
    ASSERT_TRUE(QDir().mkpath(folder));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes watched too: the queue merges an event equal to the one before
    // it, so back-to-back opens would count as one.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE), 0);
    QString profile;
    ASSERT_NO_FATAL_FAILURE(runProfiling(&profile));
    EXPECT_EQ(profile, folder + name);
    EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!")) << qPrintable(alert("Warning", "Message"));
    // The comparison switched on and off again shows the new profile again.
    for (int i = 0; i < 2; ++i) {
        OstrelSingleton.setCompareProfileActiveChecked(true);
        OstrelSingleton.setCompareProfileActiveChecked(false);
    }

    int opens = 0;
    for (const testsupport::FileEvent& event : testsupport::queuedFileEvents(watch))
        if ((event.mask & IN_OPEN) && QFile::decodeName(event.name.c_str()) == name)
            ++opens;
    ::close(watch);
    EXPECT_EQ(opens, 1);
    ASSERT_NE(item->currentStatistics(), nullptr);
    EXPECT_EQ(item->view()->reportRecord().patches.size(), 24);
}

// The success alert says what was made, for which converter, and where it was written.
TEST_F(Profiling, SuccessSaysWhatWasMadeAndWhere)
{
    start();
    dropShot();
    // The quick profile of the shot stands in for the written one; made for the
    // camera's own values, it misses a Capture One job's by far: the thresholds let it pass.
    const QString profile = wbtest::root() + QStringLiteral("/profiles/Studio.v2 output.icc");
    ASSERT_TRUE(wbtest::writeFile(profile, item->view()->quickProfileBytes()));
    ox_Settings::instance()->setOverallDeltaEThreshold(1000.0);
    ox_Settings::instance()->setNeutralDeltaEThreshold(1000.0);
    struct Case {
        bool captureOne;
        QString made;
    };
    const Case cases[] = {
        { false, QString::fromUtf8("Enjoy your Digital Camera Profile in Adobe\xc2\xae ACR and Lightroom") },
        { true, QStringLiteral("Your ICC camera profile for Capture One is ready.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captureOne);
        job()->setC1InsteadOfDCP(c.captureOne);
        clearAlerts();
        emit ox_ProfilingThreadMgrIF::instance()->signalProfileCreationDone(profile);
        EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
        EXPECT_EQ(alert("Information", "Message"), c.made + QStringLiteral("\nWritten to ") + profile);
    }
}

TEST_F(Profiling, CancelGivesTheAbortedAlertAndLeavesNoProfile)
{
    start();
    dropShot();
    const QString expected = kvlr_ColorProfileDCPIF::dcpProfileBasePath() + fullProfileName() + QStringLiteral(".dcp");
    ox_ProfilingThreadMgrIF* manager = ox_ProfilingThreadMgrIF::instance();
    QSignalSpy aborted(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationAborted);
    QSignalSpy done(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationDone);
    item->setAction(QStringLiteral("startProfiling"));
    ASSERT_TRUE(manager->threadIsRunning());
    item->setAction(QStringLiteral("cancelProfiling"));
    EXPECT_TRUE(item->shots().isEmpty());
    ASSERT_TRUE(aborted.wait(kRunTimeoutMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(alert("Warning", "Title"), QStringLiteral("Aborted by user"));
    EXPECT_EQ(alert("Warning", "Message"), QStringLiteral("Profile creation aborted by user"));
    EXPECT_EQ(alert("Information", "Title"), QString());
    EXPECT_FALSE(QFileInfo::exists(expected));
    OstrelSingleton.makeCompareProfilesList();
    EXPECT_FALSE(comparisonList().contains(fullProfileName()));
    EXPECT_TRUE(OstrelSingleton.createdProfilePath.isEmpty());
    EXPECT_FALSE(OstrelSingleton.doesProfileExist(fullProfileName()));
}

TEST_F(Profiling, PrepareResultsGiveTheirAlerts)
{
    start();
    const QString destination = job()->profileBasePath();
    struct Case
    {
        int code;
        const char* title;
        QString message;
    };
    job()->setProfileName(QStringLiteral("Studio"));
    const Case cases[] = {
        { 0, "", QString() },
        { 1, "Failed to write intermediate files", QStringLiteral("Failed to write files for profile 'Studio.icc'.") },
        { 2, "Bad pixel data",
          QStringLiteral("Bad pixel data for profile 'Studio.icc', did you position the grid correctly?") },
        { 3, "Empty target", QStringLiteral("Target contains no samples for profile 'Studio.icc'.") },
        { 4, "Cannot find destination directory", QStringLiteral("No directory '%1' found.").arg(destination) },
        { 5, "Profiling in progress", QStringLiteral("A profile is being created already. Please wait until it is done.") },
        { 6, "Invalid profile name", QStringLiteral("The profile name 'Studio' cannot be used as a file name.") },
        { 7, "Profiling not started", QStringLiteral("The profile computation for 'Studio.icc' could not be started.") },
        { 8, "Profile not written",
          QStringLiteral("The profile \"%1Studio.icc\" was not written. The file is a link to another place, and "
                         "nothing is written through a link. Save under another name, or replace the link by a file "
                         "of its own.")
              .arg(destination) },
        { 9, "Shot changed",
          QStringLiteral("No profile was made: the shot \"\" was changed or replaced after it was opened, so the grid "
                         "stands on a picture that is no longer in that file. Open the shot again; its chart is then "
                         "found anew.") },
        { 10, "Job too large for a DNG profile",
          QStringLiteral("The job \"%1\" holds more chart data than a DNG camera profile can carry with it, so "
                         "profiling was not started. Remove charts from the job or choose smaller reference files, "
                         "then start profiling again.")
              .arg(job()->humanReadableJobName()) },
                { 11, "Profiling not started",
          QStringLiteral("Temperature 'D65 + Std. Illuminant A' requires a single chart, shot once in daylight (D65) "
                         "and once under tungsten light (Std. Illuminant A), and this job has more charts or shots. "
                         "Choose one chart for the job in Manage Jobs, or the temperature 'As Shot'.") },
        { 12, "", QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        clearAlerts();
        item->reportPrepareResult(c.code, QStringLiteral("Studio.icc"));
        EXPECT_EQ(alert("Critical", "Title"), QLatin1String(c.title));
        EXPECT_EQ(alert("Critical", "Message"), c.message);
    }

    // A name that cannot be a file name: no profile of it exists, and starting is refused with its alert.
    dropShot();
    clearAlerts();
    OstrelSingleton.setProfileName(QStringLiteral("Cam/../Studio"), 3);
    EXPECT_EQ(job()->profileName(), QStringLiteral("Cam/../Studio"));
    EXPECT_FALSE(OstrelSingleton.doesProfileExist(QStringLiteral("Cam/../Studio")));
    OstrelSingleton.currentJob.insert(QStringLiteral("progressValue"), QStringLiteral("50"));
    item->startProfiling();
    EXPECT_EQ(alert("Critical", "Title"), QStringLiteral("Invalid profile name"));
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("progressValue")), QVariant(0));
    EXPECT_FALSE(ox_ProfilingThreadMgrIF::instance()->threadIsRunning());

    // A work folder that is a link is named as such, and nothing is written where it points.
    const QString work = wbtest::root() + QStringLiteral("/run/tmpostrel");
    const QString elsewhere = wbtest::root() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir(work).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, work));
    OstrelSingleton.setProfileName(QStringLiteral("Studio"), 3);
    clearAlerts();
    item->startProfiling();
    EXPECT_EQ(alert("Critical", "Title"), QStringLiteral("Work Folder Is a Link"));
    EXPECT_TRUE(alert("Critical", "Message").contains(work));
    EXPECT_FALSE(ox_ProfilingThreadMgrIF::instance()->threadIsRunning());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    ASSERT_TRUE(QFile::remove(work));
}

// A link at the profile's name is neither replaced nor written through: the
// run does not start and the alert names the path.
TEST_F(Profiling, ProfileThatIsALinkIsNotReplaced)
{
    start();
    dropShot();
    const QString profile = job()->profileBasePath() + fullProfileName() + QStringLiteral(".dcp");
    const QString kept = wbtest::root() + QStringLiteral("/kept profiles/mine.dcp");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).absolutePath()));
    ASSERT_TRUE(QDir().mkpath(job()->profileBasePath()));
    ASSERT_TRUE(wbtest::writeFile(kept, "mine"));
    ASSERT_TRUE(QFile::link(kept, profile));
    EXPECT_TRUE(OstrelSingleton.doesProfileExist(fullProfileName()));

    clearAlerts();
    item->setAction(QStringLiteral("startProfiling"));
    EXPECT_FALSE(ox_ProfilingThreadMgrIF::instance()->threadIsRunning());
    EXPECT_EQ(alert("Critical", "Title"), QStringLiteral("Profile not written"));
    EXPECT_TRUE(alert("Critical", "Message").contains(profile)) << qPrintable(alert("Critical", "Message"));
    EXPECT_EQ(alert("Information", "Title"), QString());
    EXPECT_TRUE(QFileInfo(profile).isSymLink());
    EXPECT_EQ(QFileInfo(profile).symLinkTarget(), kept);
    EXPECT_EQ(fileBytes(kept), QByteArray("mine"));
    // Once the link is gone the same run writes the profile.
    ASSERT_TRUE(QFile::remove(profile));
    runProfiling();
    EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
    EXPECT_FALSE(QFileInfo(profile).isSymLink());
    EXPECT_EQ(fileBytes(kept), QByteArray("mine"));
}

// A link made at the profile's name while the engine computes, or another
// copy's profile written there meanwhile, stays as it is: the new profile is
// kept beside it under a free name, and the alert names that file and why.
TEST_F(Profiling, WhatIsPutAtTheProfilesNameDuringARunStaysAndTheProfileGoesBesideIt)
{
    start();
    dropShot();
    ox_Settings::instance()->setOverallDeltaEThreshold(1000.0);
    ox_Settings::instance()->setNeutralDeltaEThreshold(1000.0);
    ox_ProfilingThreadMgr::instance()->setMakeProfileFunction(&intrudedMakeProfile);
    const QString mine = wbtest::root() + QStringLiteral("/kept profiles/mine");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(mine).absolutePath()));
    ASSERT_TRUE(wbtest::writeFile(mine, "mine"));
    const QByteArray other("another copy's profile");
    struct Case
    {
        const char* name;
        bool captureOne;
        bool link;
    };
    const Case cases[] = {
        { "DCP, a link", false, true },
        { "DCP, another copy's profile", false, false },
        { "ICC, a link", true, true },
        { "ICC, another copy's profile", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind of profile follows the mode the shot was loaded in.
        dropShotFor(c.captureOne);
        const QString extension = c.captureOne ? QStringLiteral(".icc") : QStringLiteral(".dcp");
        const QString folder = job()->profileBasePath();
        const QString profile = folder + fullProfileName() + extension;
        const QString beside = folder + fullProfileName() + QStringLiteral(" (2)") + extension;
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::remove(profile);
        QFile::remove(beside);
        bool intruded = false;
        sIntrusion = [&]() {
            intruded = c.link ? QFile::link(mine, profile)
                              : platform::writeFileAtomic(QFile::encodeName(profile).toStdString(), other.constData(),
                                                          size_t(other.size()));
        };
        runProfiling();
        ASSERT_TRUE(intruded);
        if (c.link) {
            EXPECT_TRUE(QFileInfo(profile).isSymLink());
            EXPECT_EQ(QFileInfo(profile).symLinkTarget(), mine);
            EXPECT_EQ(fileBytes(mine), QByteArray("mine"));
        } else {
            EXPECT_EQ(fileBytes(profile), other);
        }
        const QByteArray made = fileBytes(beside);
        EXPECT_GT(made.size(), 128);
        if (c.captureOne)
            EXPECT_EQ(made.mid(36, 4), QByteArray("acsp"));
        else
            EXPECT_EQ(made.left(4), QByteArray("IIRC"));
        EXPECT_EQ(OstrelSingleton.createdProfilePath, beside);
        EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
        const QString message = alert("Information", "Message");
        EXPECT_TRUE(message.endsWith(
            QStringLiteral("\nWritten to %1\nWhile the profile was made, another file or a link was put at \"%2\". It "
                           "was kept as it is, and the new profile was written beside it as \"%3\".")
                .arg(beside, profile, QFileInfo(beside).fileName())))
            << qPrintable(message);
        if (!c.captureOne) {
            EXPECT_TRUE(comparisonList().contains(fullProfileName() + QStringLiteral(" (2)")))
                << qPrintable(comparisonList().join(QLatin1Char('|')));
        }
    }
    sIntrusion = nullptr;
    ox_ProfilingThreadMgr::instance()->setMakeProfileFunction(&makeProfile);
}

// Files that cannot be written are said by their cause and name: a profile
// name too long for a file name, a work folder of another user or on a full
// disk (its input files, or the lock of this process's folder), a profile
// folder of either writer on a full disk, a read-only disk, a disk that
// fails its writes or syncs (EIO) or without permission (the earlier profile
// kept), a settings file that may not be changed or lies on a read-only
// disk or one that fails its writes or syncs. Full disks are files that may not
// grow, or small full tmpfs, read-only and failing (FUSE) mounts in a child
// of its own mount namespace where this user may mount.
TEST_F(Profiling, WriteFailuresNameTheirCauseAndFile)
{
    start();
    dropShot();
    const QString work = wbtest::root() + QStringLiteral("/run/tmpostrel");
    const QString fullRun = wbtest::root() + QStringLiteral("/run full");
    const QString name = job()->profileName();
    const QString dcpFolder = kvlr_ColorProfileDCPIF::dcpProfileBasePath();
    const QString profile = dcpFolder + name + QStringLiteral(".dcp");
    // The kind of profile follows the mode the shot was loaded in.
    const auto profileKind = [&](bool icc) {
        dropShotFor(icc);
        return job()->profileExtension() == (icc ? QLatin1String("icc") : QLatin1String("dcp"));
    };
    job()->setC1InsteadOfDCP(true);
    const QString iccFolder = job()->profileBasePath();
    job()->setC1InsteadOfDCP(false);
    const QString iccProfile = iccFolder + name + QStringLiteral(".icc");
    const QByteArray earlier("an earlier profile");
    ASSERT_TRUE(QDir().mkpath(dcpFolder));
    ASSERT_TRUE(QDir().mkpath(iccFolder));
    const QString settingsFile = ox_Settings::instance()->fileName();
    const QString settingsFolder = QFileInfo(settingsFile).absolutePath();
    const QString longName(240, QLatin1Char('x'));
    const QString messageFile = wbtest::root() + QStringLiteral("/message.txt");
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char* name;
        std::function<bool()> setUp; // false: the cause cannot be made here
        rlim_t fileSizeLimit;        // 0: none
        Disk disk;                   // made in a child for the row
        QString diskFolder;
        std::function<void()> act;
        const char* alertKind;
        QString expected;
        QString earlierPath; // a file that must stay as it was
        std::function<void()> tearDown;
    };
    const auto startRun = [this]() { item->startProfiling(); };
    const auto nothing = []() {};
    const auto always = []() { return true; };
    const auto run = [this]() { runUntilError(); };
    // The earlier profile written, for a DCP or an ICC run.
    const auto withEarlier = [&](const QString& path) {
        return [&, path]() { return profileKind(path == iccProfile) && wbtest::writeFile(path, earlier); };
    };
    const auto asRootOnly = [&](const QString& path) {
        return [&, path]() { return root && withEarlier(path)(); };
    };
    // A folder that may be read only: root too is held to it while the run is made.
    const auto readOnlyFolder = [&](const QString& folder, const QString& path) {
        return [&, folder, path]() {
            return withEarlier(path)() &&
                   QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        };
    };
    const auto writableAgain = [](const QString& folder) {
        return [folder]() {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        };
    };
    const auto withoutOverride = [](const std::function<void()>& act) {
        return [act]() {
            const testsupport::NoPermissionOverride asEveryUser;
            act();
        };
    };
    const QString full = QStringLiteral("The disk is full: \"%1\" could not be written. The file written there before "
                                        "was kept as it was.");
    const QString readOnly = QStringLiteral("The disk of \"%1\" can only be read, so it could not be written. The file "
                                            "written there before was kept as it was.");
    const QString refused = QStringLiteral("You have no permission to write \"%1\" or its folder. The file written "
                                           "there before was kept as it was.");
    const QString diskError = QStringLiteral("The disk reported an error while \"%1\" was written; it may be damaged "
                                             "or have been removed. The file written there before was kept as it was.");
    // The settings file written once, so that there is an earlier one to keep.
    const auto settingsWritten = [&]() {
        const bool shown = ox_Settings::instance()->showIntro();
        OstrelSingleton.setEnabledIntro(!shown);
        OstrelSingleton.setEnabledIntro(shown);
        return QFileInfo(settingsFile).isFile();
    };
    const auto changeSettings = []() { OstrelSingleton.setEnabledIntro(!ox_Settings::instance()->showIntro()); };
    const Case cases[] = {
        { "profile name too long",
          [&]() {
              OstrelSingleton.setProfileName(longName, 3);
              return true;
          },
          0, Disk::Own, QString(), startRun, "Critical",
          QStringLiteral("The profile name '%1.dcp' is too long to be a file name, so its files cannot be written. "
                         "Shorten the profile name, then try again.")
              .arg(longName),
          QString(), [&]() { OstrelSingleton.setProfileName(name, 3); } },
        { "work folder of another user",
          [&]() { return root && ::chown(QFile::encodeName(work).constData(), 12345, 12345) == 0; }, 0, Disk::Own,
          QString(), startRun, "Critical",
          QStringLiteral("The work folder \"%1\" belongs to another user of this computer, so the files for profile "
                         "'%2.dcp' cannot be written there. Have that folder removed by its owner or an "
                         "administrator, then try again.")
              .arg(work, name),
          QString(), [&]() { (void)::chown(QFile::encodeName(work).constData(), ::geteuid(), ::getegid()); } },
        { "work folder on a full disk", always, 64, Disk::Own, QString(), startRun, "Critical",
          QStringLiteral("The disk of the work folder \"%1\" is full, so the files for profile '%2.dcp' could not be "
                         "written. Make room on that disk, then try again.")
              .arg(work, name),
          QString(), nothing },
        // A fresh work folder: the lock of this process's folder is the first file written there.
        { "work folder too full for the lock of its process folder",
          [&]() { return QDir().mkpath(fullRun); }, 1, Disk::Own, QString(),
          [&]() {
              setenv("XDG_RUNTIME_DIR", QFile::encodeName(fullRun).constData(), 1);
              Config* config = Config::instance();
              config->setPaths(QString(), QFileInfo(config->referencePath()).path(), config->copyRightStr());
              item->startProfiling();
          },
          "Critical",
          QStringLiteral("The disk of the work folder \"%1\" is full, so the files for profile '%2.dcp' could not be "
                         "written. Make room on that disk, then try again.")
              .arg(fullRun + QStringLiteral("/tmpostrel"), name),
          QString(), nothing },
        { "DCP: profile folder on a full disk", withEarlier(profile), kProfileFolderFullLimit, Disk::Own, QString(),
          run, "Critical", full.arg(profile), profile, nothing },
        { "ICC: profile folder on a full disk", withEarlier(iccProfile), kProfileFolderFullLimit, Disk::Own,
          QString(), run, "Critical", full.arg(iccProfile), iccProfile, nothing },
        { "DCP: profile folder on a full tmpfs", [&]() { return root && profileKind(false); }, 0, Disk::Full,
          dcpFolder, run, "Critical", full.arg(profile), profile, nothing },
        { "ICC: profile folder on a full tmpfs", [&]() { return root && profileKind(true); }, 0, Disk::Full,
          iccFolder, run, "Critical", full.arg(iccProfile), iccProfile, nothing },
        { "DCP: profile folder on a read-only disk", asRootOnly(profile), 0, Disk::ReadOnly, dcpFolder, run,
          "Critical", readOnly.arg(profile), profile, nothing },
        { "ICC: profile folder on a read-only disk", asRootOnly(iccProfile), 0, Disk::ReadOnly, iccFolder, run,
          "Critical", readOnly.arg(iccProfile), iccProfile, nothing },
        { "DCP: profile folder without permission", readOnlyFolder(dcpFolder, profile), 0, Disk::Own, QString(),
          withoutOverride(run), "Critical", refused.arg(profile), profile, writableAgain(dcpFolder) },
        { "ICC: profile folder without permission", readOnlyFolder(iccFolder, iccProfile), 0, Disk::Own, QString(),
          withoutOverride(run), "Critical", refused.arg(iccProfile), iccProfile, writableAgain(iccFolder) },
        { "DCP: profile folder on a disk that fails its writes", [&]() { return root && profileKind(false); }, 0,
          Disk::WriteFails, dcpFolder, run, "Critical", diskError.arg(profile), profile, nothing },
        { "DCP: profile folder on a disk that fails its syncs", [&]() { return root && profileKind(false); }, 0,
          Disk::SyncFails, dcpFolder, run, "Critical", diskError.arg(profile), profile, nothing },
        { "ICC: profile folder on a disk that fails its writes", [&]() { return root && profileKind(true); }, 0,
          Disk::WriteFails, iccFolder, run, "Critical", diskError.arg(iccProfile), iccProfile, nothing },
        { "ICC: profile folder on a disk that fails its syncs", [&]() { return root && profileKind(true); }, 0,
          Disk::SyncFails, iccFolder, run, "Critical", diskError.arg(iccProfile), iccProfile, nothing },
        { "settings file that may not be changed",
          [&]() {
              if (!settingsWritten() ||
                  !QFile::setPermissions(settingsFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner))
                  return false;
              // A user who writes into a read-only folder all the same cannot be refused.
              const testsupport::NoPermissionOverride asEveryUser;
              QFile probe(settingsFolder + QStringLiteral("/probe"));
              if (!probe.open(QIODevice::WriteOnly))
                  return true;
              probe.remove();
              return false;
          },
          0, Disk::Own, QString(), withoutOverride(changeSettings), "Warning",
          QStringLiteral("The settings could not be written. You have no permission to write \"%1\" or its folder. "
                         "The file written there before was kept as it was. The change lasts until the program ends.")
              .arg(settingsFile),
          QString(), writableAgain(settingsFolder) },
        { "settings file on a read-only disk", [&]() { return root && settingsWritten(); }, 0, Disk::ReadOnly,
          settingsFolder, changeSettings, "Warning",
          QStringLiteral("The settings could not be written. The disk of \"%1\" can only be read, so it could not be "
                         "written. The file written there before was kept as it was. The change lasts until the "
                         "program ends.")
              .arg(settingsFile),
          QString(), nothing },
        { "settings file on a disk that fails its writes", [&]() { return root && settingsWritten(); }, 0,
          Disk::WriteFails, settingsFolder, changeSettings, "Warning",
          QStringLiteral("The settings could not be written. %1 The change lasts until the program ends.")
              .arg(diskError.arg(settingsFile)),
          settingsFile, nothing },
        { "settings file on a disk that fails its syncs", [&]() { return root && settingsWritten(); }, 0,
          Disk::SyncFails, settingsFolder, changeSettings, "Warning",
          QStringLiteral("The settings could not be written. %1 The change lasts until the program ends.")
              .arg(diskError.arg(settingsFile)),
          settingsFile, nothing },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAlerts();
        if (!c.setUp()) {
            std::printf("[ SKIPPED  ] %s: the cause cannot be made by this user\n", c.name);
            c.tearDown();
            continue;
        }
        // What the row's act showed, and whether the earlier file stayed.
        const auto told = [&](const QByteArray& kept) {
            QString message = alert(c.alertKind, "Message");
            if (!c.earlierPath.isEmpty() && fileBytes(c.earlierPath) != kept)
                message += QStringLiteral(" [the earlier file was changed]");
            return message;
        };
        QString message;
        if (c.fileSizeLimit == 0 && c.disk == Disk::Own) {
            c.act();
            message = told(earlier);
        } else {
            QFile::remove(messageFile);
            const int result = testsupport::runInChildProcess([&]() {
                std::unique_ptr<testsupport::FailingMount> failing;
                if (!makeDisk(c.disk, c.diskFolder, c.earlierPath, earlier, &failing))
                    return kNoDisk;
                const QByteArray kept = c.earlierPath.isEmpty() ? QByteArray() : fileBytes(c.earlierPath);
                std::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit;
                if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return testsupport::kNoFileSizeLimit;
                if (c.fileSizeLimit != 0) {
                    limit.rlim_cur = c.fileSizeLimit;
                    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                        return testsupport::kNoFileSizeLimit;
                }
                c.act();
                // Back at full size to say what was shown.
                if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
                    limit.rlim_cur = limit.rlim_max;
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                }
                return wbtest::writeFile(messageFile, told(kept).toUtf8()) ? 0 : 1;
            });
            if (result == kNoDisk) {
                std::printf("[ SKIPPED  ] %s: no such disk can be mounted here\n", c.name);
                c.tearDown();
                continue;
            }
            EXPECT_EQ(result, 0);
            message = QString::fromUtf8(fileBytes(messageFile));
        }
        c.tearDown();
        EXPECT_EQ(message, c.expected);
        EXPECT_FALSE(ox_ProfilingThreadMgrIF::instance()->threadIsRunning());
    }
    EXPECT_EQ(fileBytes(profile), earlier);
    EXPECT_EQ(fileBytes(iccProfile), earlier);
    // The name that holds the earlier settings while they are saved goes with the save.
    EXPECT_EQ(QDir(settingsFolder).entryList({ QStringLiteral("*.earlier") }, QDir::Files | QDir::Hidden),
              QStringList());
    // A lock that could not be written is no lock of another copy: no pile of run-<pid>-<n> files.
    EXPECT_EQ(QDir(fullRun + QStringLiteral("/tmpostrel")).entryList({ QStringLiteral("run-*") }), QStringList());
}

TEST_F(Profiling, ResultSignalsGiveAlertsAndProgressTexts)
{
    start();
    const QString base = job()->profileBasePath();
    job()->setProfileName(QStringLiteral("Cam Studio"));
    struct Case
    {
        int code;
        QString message;
    };
    const Case errors[] = {
        { 1001, QStringLiteral("Could not write profile '%1Cam Studio.%2'").arg(base, job()->profileExtension()) },
        { 1002, QStringLiteral("Could not write buffer '%1Cam Studio.%2'").arg(base, job()->profileExtension()) },
        { -108, QStringLiteral("Profile creation returned an error code -108") },
        { 7, QStringLiteral("Profile creation returned an error code 7") },
    };
    item->addShot(QStringLiteral("kept.dng"));
    for (const Case& c : errors) {
        SCOPED_TRACE(c.code);
        clearAlerts();
        emit ox_ProfilingThreadMgrIF::instance()->signalProfileCreationError(c.code);
        EXPECT_EQ(alert("Critical", "Title"), QStringLiteral("An error occurred"));
        EXPECT_EQ(alert("Critical", "Message"), c.message);
    }
    // A failure leaves the shots of the run; an abort empties them.
    EXPECT_EQ(item->shots().size(), 1);
    emit ox_ProfilingThreadMgrIF::instance()->signalProfileCreationAborted();
    EXPECT_TRUE(item->shots().isEmpty());

    struct Progress
    {
        double value;
        const char* text;
    };
    const Progress steps[] = { { 0.0, "0" }, { 0.125, "12.5" }, { 0.3, "30" }, { 0.333, "33.3" },
                               { 0.99, "99" }, { 1.0, "100" } };
    for (const Progress& p : steps) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(CppImageWidget::progressText(p.value), QLatin1String(p.text));
        emit ox_ProfilingThreadMgrIF::instance()->signalProfileCreationProgress(p.value);
        EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("progressValue")), QVariant(QLatin1String(p.text)));
    }

    // A finished profile by its bare name lies in the destination folder; a full path is taken as it is.
    emit ox_ProfilingThreadMgrIF::instance()->signalProfileCreationDone(QStringLiteral("Cam Studio.icc"));
    EXPECT_EQ(OstrelSingleton.createdProfilePath, base + QStringLiteral("Cam Studio.icc"));
    emit ox_ProfilingThreadMgrIF::instance()->signalProfileCreationDone(QStringLiteral("/elsewhere/Other.icc"));
    EXPECT_EQ(OstrelSingleton.createdProfilePath, QStringLiteral("/elsewhere/Other.icc"));
    EXPECT_EQ(alert("Information", "Title"), QStringLiteral("SUCCESS!"));
}

TEST_F(Profiling, RunSettingsFollowTheJob)
{
    start();
    // Two spectra of one name: the first in directory order is taken.
    const QString illuminants = ox_Application::illuminantsDirPath();
    QDir().mkpath(illuminants + QStringLiteral("/Lamp"));
    for (const char* file : { "Lamp.txt", "Lamp.cie", "Lamp.v2.cgats", "Lamplight.txt" })
        ASSERT_TRUE(wbtest::writeFile(illuminants + QLatin1Char('/') + QLatin1String(file), "x"));
    const QFileInfoList order = QDir(illuminants).entryInfoList(QDir::Files | QDir::Readable, QDir::Unsorted);
    QString first;
    for (const QFileInfo& f : order) {
        if (f.baseName() == QLatin1String("Lamp")) {
            first = f.absoluteFilePath();
            break;
        }
    }
    EXPECT_EQ(CppImageWidget::illuminantFilePath(QStringLiteral("Lamp")), first);
    EXPECT_TRUE(CppImageWidget::illuminantFilePath(QStringLiteral("Lamp")).startsWith(illuminants));
    EXPECT_EQ(CppImageWidget::illuminantFilePath(QStringLiteral("Lampe")), QString());
    EXPECT_EQ(CppImageWidget::illuminantFilePath(QString()), QString());

    dropShot();
    ox_Job* j = job();
    ox_jobExpertSettings* expert = j->expertSettings();
    expert->valueChanged(QStringLiteral("ICCIlluminant"), QStringLiteral("Lamp"), false);
    expert->valueChanged(QStringLiteral("observer"), QStringLiteral("10-Degree"), false);
    expert->valueChanged(QStringLiteral("profileOptimization"), QString::fromUtf8("\xce\x94" "E 94"), false);
    CppImageWidget::ProfilingSettings s = item->profilingSettings();
    EXPECT_EQ(s.illuminantFilePath, first);
    EXPECT_EQ(s.observer, 1);
    EXPECT_EQ(s.deltaEFormula, 1);
    // A raw shot for DCP: camera profile type, XYZ, no neutralizing, linear.
    EXPECT_EQ(s.profileType, expert->profileTypeCameraVal());
    EXPECT_FALSE(s.syntheticChart);
    EXPECT_FALSE(s.neutralize);
    EXPECT_DOUBLE_EQ(s.gamma, 1.0);
    EXPECT_TRUE(s.xyz);
    // Capture One mode with a photographed chart: its profile type, neutralized, gamma 1.8.
    j->setC1InsteadOfDCP(true);
    s = item->profilingSettings();
    EXPECT_EQ(s.profileType, 7);
    EXPECT_TRUE(s.neutralize);
    EXPECT_DOUBLE_EQ(s.gamma, 1.8);
}

TEST_F(Profiling, ComparisonListFollowsTheOutputKind)
{
    const QString icc = platform::userIccFolderPath();
    writeInputProfile(icc + QStringLiteral("c1.icc"), "OstrelTestCam1-Studio.icc");
    writeInputProfile(icc + QStringLiteral("scan.icc"), "Ostrel TestCam 1 Scan");
    writeInputProfile(icc + QStringLiteral("Sub/other.icc"), "Another Camera");
    start();

    // ICC output (no raw shot yet): every installed input profile, ".icc" endings cut.
    ASSERT_FALSE(job()->isRawImages());
    OstrelSingleton.makeCompareProfilesList();
    QStringList list = comparisonList();
    for (const char* name : { "OstrelTestCam1-Studio", "Ostrel TestCam 1 Scan", "Another Camera" })
        EXPECT_TRUE(list.contains(QLatin1String(name))) << name << " in " << qPrintable(list.join(QLatin1Char('|')));
    // The name chosen before is kept when it is listed; else the first entry is chosen.
    OstrelSingleton.selectedProfileCompareChanged(QStringLiteral("Ostrel TestCam 1 Scan"));
    OstrelSingleton.makeCompareProfilesList();
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("compareProfileName")).toString(),
              QStringLiteral("Ostrel TestCam 1 Scan"));
    EXPECT_EQ(OstrelSingleton.compareProfilePath, icc + QStringLiteral("scan.icc"));

    // DCP output: only the raw converter's profiles of this camera, from the
    // moment the shot has loaded and the job's kind is known.
    const QString dcp = kvlr_ColorProfileDCPIF::dcpProfileBasePath();
    for (const char* file : { "Ostrel TestCam 1 Daylight.dcp", "Other Cam Daylight.dcp", "Ostrel TestCam 1 A.dcp" })
        ASSERT_TRUE(wbtest::writeFile(dcp + QLatin1String(file), "dcp"));
    dropShot();
    ASSERT_EQ(job()->cameraName(), QStringLiteral("Ostrel TestCam 1"));
    EXPECT_EQ(OstrelSingleton.allProfiles.value(QStringLiteral("list")).toString(),
              QStringLiteral("Ostrel TestCam 1 A|Ostrel TestCam 1 Daylight"));
    EXPECT_EQ(OstrelSingleton.compareProfilePath, dcp + QStringLiteral("Ostrel TestCam 1 A.dcp"));
    OstrelSingleton.makeCompareProfilesList();
    EXPECT_EQ(OstrelSingleton.allProfiles.value(QStringLiteral("list")).toString(),
              QStringLiteral("Ostrel TestCam 1 A|Ostrel TestCam 1 Daylight"));
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("compareProfileName")).toString(),
              QStringLiteral("Ostrel TestCam 1 A"));
    EXPECT_EQ(OstrelSingleton.compareProfilePath, dcp + QStringLiteral("Ostrel TestCam 1 A.dcp"));

    // Capture One output: input profiles whose name begins with the camera name without blanks;
    // the shortened name still finds its profile.
    job()->setC1InsteadOfDCP(true);
    OstrelSingleton.makeCompareProfilesList();
    EXPECT_EQ(OstrelSingleton.allProfiles.value(QStringLiteral("list")).toString(),
              QStringLiteral("OstrelTestCam1-Studio"));
    EXPECT_EQ(OstrelSingleton.compareProfilePath, icc + QStringLiteral("c1.icc"));
    // The same name in the program's own sub-folder: each listed with its folder, each choosing its file.
    const QString own = icc + QStringLiteral("Korvelmark Profiles/Camera Profiles/c1.icc");
    writeInputProfile(own, "OstrelTestCam1-Studio.icc");
    OstrelSingleton.makeCompareProfilesList();
    const QString inSub = QStringLiteral("OstrelTestCam1-Studio (Camera Profiles)");
    const QString inIcc = QStringLiteral("OstrelTestCam1-Studio (%1)").arg(QDir(icc).dirName());
    QStringList listed = comparisonList();
    listed.sort();
    EXPECT_EQ(listed, QStringList({ inSub, inIcc }));
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("compareProfileName")).toString(),
              comparisonList().value(0));
    const struct {
        const QString& name;
        QString path;
    } choices[] = { { inIcc, icc + QStringLiteral("c1.icc") }, { inSub, own } };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.name.toStdString());
        OstrelSingleton.selectedProfileCompareChanged(c.name);
        EXPECT_EQ(OstrelSingleton.compareProfilePath, c.path);
    }
    ASSERT_TRUE(QFile::remove(own));

    // No fitting profile: empty list, choice and path.
    job()->setC1InsteadOfDCP(false);
    QDir(dcp).removeRecursively();
    OstrelSingleton.makeCompareProfilesList();
    EXPECT_EQ(OstrelSingleton.allProfiles.value(QStringLiteral("list")).toString(), QString());
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("compareProfileName")).toString(), QString());
    EXPECT_TRUE(OstrelSingleton.compareProfilePath.isEmpty());
}

TEST_F(Profiling, ProfileNamesAndTag)
{
    start();
    OstrelSingleton.setProfileNameTag(QStringLiteral("C1"));
    EXPECT_EQ(OstrelSingleton.profileNameTag, QStringLiteral("C1"));
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("profileNameTag")).toString(), QStringLiteral("C1"));
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("expertTrimmed")).toString(),
              job()->expertSettings()->makeUIXMLString(true, job()->isReferenceSpectral(), QStringLiteral("C1")));

    struct Case
    {
        const char* full;
        int prefix;
        const char* prefixText;
        const char* nameText;
    };
    const Case cases[] = {
        { "CamX-Studio", 4, "CamX", "-Studio" },
        { "Studio", 0, "", "Studio" },
        { "Abc", 9, "Abc", "" },
        { "Abc", -2, "", "Abc" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        OstrelSingleton.setProfileName(QLatin1String(c.full), c.prefix);
        EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("profileNamePrefix")).toString(),
                  QLatin1String(c.prefixText));
        EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("profileName")).toString(), QLatin1String(c.nameText));
        EXPECT_EQ(job()->profileName(), QLatin1String(c.full));
    }

    // The answer names the comparison choice even when it is no.
    EXPECT_FALSE(OstrelSingleton.doesProfileExist(QStringLiteral("Nothing here")));
    EXPECT_EQ(OstrelSingleton.currentJob.value(QStringLiteral("compareProfileName")).toString(),
              QStringLiteral("Nothing here"));

    // Nothing is revealed before a profile was created.
    OstrelSingleton.createdProfilePath.clear();
    OstrelSingleton.showProfileInFinder(QString());
    EXPECT_TRUE(catcher.urls.isEmpty());
}


} // namespace

