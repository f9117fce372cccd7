// The profiling-thread manager: the thread's events as signals, the clean-up
// of a run's work files, start, abort and refusals while a run is going.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include "ColorSync_Utils.h"
#include "Config.h"
#include "JobTestSupport.h"
#include "MyThread.h"
#include "MyThreadEvents.h"
#include "PlatformPaths.h"
#include "ProfileTestSupport.h"
#include "ox_Application.h"
#include "ox_ProfilingThreadMgr.h"

namespace {

std::atomic<int> gCalls{0};
std::atomic<bool> gRelease{false};

// Reports 37 of 100, then waits (10 s at most) for the test or an abort.
int heldEngine(const char*, const char*, const char*, bool, bool, bool, bool, bool, bool, bool, int, const char*,
               const csSpectrum*, MAKE_PROFILE_PREFS*, const transferFunction*, void (*progress)(int, int),
               int (*mustAbort)(), TARGET_DEFINITIONS*, EXPERT_SETTINGS*, const char*, const char*, const char*,
               const char*)
{
    ++gCalls;
    progress(37, 100);
    for (int i = 0; i < 10000 && !gRelease; ++i) {
        if (mustAbort())
            return -1;
        QThread::msleep(1);
    }
    return 0;
}

// When the user cancels at the engine's last moment.
enum CancelMoment { kCancelBeforeWrite, kCancelAfterWrite, kCancelWhileAnotherWrites, kNoCancel };
std::atomic<int> gCancelMoment{kCancelBeforeWrite};

// Cancelled by the user at the engine's last moment: before or after it put
// its profile in place (a complete file renamed over the old one), or while
// another program puts a file of its own at the profile's path.
int cancelledEngine(const char*, const char*, const char* profile, bool, bool, bool, bool, bool, bool, bool, int,
                    const char*, const csSpectrum*, MAKE_PROFILE_PREFS*, const transferFunction*, void (*)(int, int),
                    int (*mustAbort)(), TARGET_DEFINITIONS*, EXPERT_SETTINGS*, const char*, const char*, const char*,
                    const char*)
{
    ++gCalls;
    const QString path = QFile::decodeName(profile);
    if (gCancelMoment != kCancelAfterWrite && gCancelMoment != kNoCancel) {
        if (gCancelMoment == kCancelWhileAnotherWrites && !jobtest::writeFile(path, "foreign"))
            return 1001;
        MyThread::sActiveThread->abort();
        return mustAbort() ? -1 : 0;
    }
    const QString written = path + QStringLiteral(".part");
    if (!jobtest::writeFile(written, "new") || std::rename(QFile::encodeName(written).constData(), profile) != 0)
        return 1001;
    if (gCancelMoment != kNoCancel)
        MyThread::sActiveThread->abort();
    return 0;
}

class ProfilingThreadMgr : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance()->setPaths(QDir::tempPath(), ox_Application::templatesDirPath(), QStringLiteral("(c)"));
        work = platform::privateProcessFolderPath();
        ASSERT_FALSE(work.isEmpty());
        manager = ox_ProfilingThreadMgr::instance();
        manager->setMakeProfileFunction(heldEngine);
        gCalls = 0;
        gRelease = false;
    }
    void TearDown() override { manager->setMakeProfileFunction(&makeProfile); }

    void touch(const QString& name) { ASSERT_TRUE(jobtest::writeFile(work + name, "x")); }
    bool inWork(const QString& name) const { return QFile::exists(work + name); }
    // Posts an event as the thread does and lets the manager handle it.
    void deliver(QEvent* event)
    {
        QCoreApplication::postEvent(manager, event);
        QCoreApplication::sendPostedEvents(manager);
    }
    bool fill(const QString& profile, int pos = 0)
    {
        const QByteArray ref = QFile::encodeName(work + QStringLiteral("Run.cie"));
        const QByteArray meas = QFile::encodeName(work + QStringLiteral("Run.pix"));
        return manager->threadSetProfileParams(pos, ref.constData(), meas.constData(),
                                               QFile::encodeName(profile).constData(), false, false, false, false,
                                               false, false, false, 2, "Cam", nullptr, nullptr, nullptr, nullptr,
                                               nullptr, QFile::encodeName(work).constData(), "(c)", "", "");
    }

    QString work;
    ox_ProfilingThreadMgr* manager = nullptr;
};

TEST_F(ProfilingThreadMgr, OneInstanceForTheProcess)
{
    EXPECT_EQ(ox_ProfilingThreadMgrIF::instance(), manager);
    EXPECT_EQ(ox_ProfilingThreadMgr::instance(), manager);
    EXPECT_EQ(manager->thread(), QCoreApplication::instance()->thread());
    EXPECT_FALSE(manager->threadIsRunning());
}

TEST_F(ProfilingThreadMgr, EventsBecomeSignals)
{
    QSignalSpy progress(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationProgress);
    QSignalSpy done(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationDone);
    QSignalSpy error(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationError);
    QSignalSpy aborted(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationAborted);
    jobtest::takeDebugMessages();

    deliver(new MyProgressEvent(370));
    deliver(new MyProgressEvent(1000));
    ASSERT_EQ(progress.count(), 2);
    EXPECT_DOUBLE_EQ(progress.at(0).at(0).toDouble(), 0.37);
    EXPECT_DOUBLE_EQ(progress.at(1).at(0).toDouble(), 1.0);

    deliver(new MyTextEvent(QStringLiteral("/out/Studio.icc")));
    deliver(new MyAbortEvent);
    EXPECT_EQ(aborted.count(), 1);
    deliver(new QEvent(QEvent::Type(1004)));
    EXPECT_EQ(jobtest::takeDebugMessages(), QStringList(QStringLiteral("unknown custom event.\n")));
    EXPECT_EQ(done.count() + error.count(), 0);
}

TEST_F(ProfilingThreadMgr, EndOfARunCleansTheWorkFolder)
{
    // Success: the profile's work files and "CamData.CIE" go, others stay.
    for (const char* name : {"Studio.pix", "Studio.cie", "Studio_out.cie", "CamData.CIE", "Other.pix", "Studio.rst"})
        touch(QLatin1String(name));
    QSignalSpy done(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationDone);
    QSignalSpy error(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationError);
    const QString profile = jobtest::root() + QStringLiteral("/data/icc/Studio.icc");
    deliver(new MyDoneEvent(0, profile));
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toString(), profile);
    for (const char* name : {"Studio.pix", "Studio.cie", "Studio_out.cie", "CamData.CIE"})
        EXPECT_FALSE(inWork(QLatin1String(name))) << name;
    EXPECT_TRUE(inWork(QStringLiteral("Other.pix")));
    EXPECT_TRUE(inWork(QStringLiteral("Studio.rst")));

    // A failure without a path: "CamData.CIE" goes, never the bare ".pix" or ".cie".
    for (const char* name : {"CamData.CIE", ".pix", ".cie"})
        touch(QLatin1String(name));
    deliver(new MyDoneEvent(5, QString()));
    ASSERT_EQ(error.count(), 1);
    EXPECT_EQ(error.at(0).at(0).toInt(), 5);
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(inWork(QStringLiteral("CamData.CIE")));
    EXPECT_TRUE(inWork(QStringLiteral(".pix")));
    EXPECT_TRUE(inWork(QStringLiteral(".cie")));
    QFile::remove(work + QStringLiteral(".pix"));
    QFile::remove(work + QStringLiteral(".cie"));
    QFile::remove(work + QStringLiteral("Other.pix"));
    QFile::remove(work + QStringLiteral("Studio.rst"));
}

TEST_F(ProfilingThreadMgr, CleanupNames)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* base; // the work files' name
    };
    const Case cases[] = {
        {"folder and .icc", "/out/Studio.icc", "Studio"},
        {"upper-case extension", "/out/Studio.ICC", "Studio"},
        {"DCP", "/out/Cam 1.dcp", "Cam 1"},
        {"ICM without folder", "Print.icm", "Print"},
        {"one extension at most", "/out/A.icc.icc", "A.icc"},
        {"other extension kept", "/out/B.txt", "B.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = QLatin1String(c.base);
        for (const QString& suffix : {QStringLiteral(".pix"), QStringLiteral(".cie"), QStringLiteral("_out.cie")})
            touch(base + suffix);
        manager->cleanup(QLatin1String(c.path));
        for (const QString& suffix : {QStringLiteral(".pix"), QStringLiteral(".cie"), QStringLiteral("_out.cie")})
            EXPECT_FALSE(inWork(base + suffix)) << qPrintable(base + suffix);
    }
    manager->cleanup(QStringLiteral("/out/Missing.icc")); // nothing there: no complaint
}

TEST_F(ProfilingThreadMgr, StartAbortAndRefusalsWhileRunning)
{
    manager->threadAbort(); // idle: nothing happens
    EXPECT_FALSE(manager->threadIsRunning());

    const QString profile = jobtest::root() + QStringLiteral("/Held.icc");
    ASSERT_TRUE(manager->threadSetNumberOfJobs(1));
    EXPECT_FALSE(manager->threadSetProfileParams(1, "r", "m", "p", false, false, false, false, false, false, false, 0,
                                                 "Cam", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr));
    ASSERT_TRUE(fill(profile));
    touch(QStringLiteral("Run.cie"));
    touch(QStringLiteral("Run.pix"));
    QSignalSpy progress(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationProgress);
    ASSERT_TRUE(manager->threadStart());
    EXPECT_TRUE(manager->threadIsRunning());
    EXPECT_FALSE(manager->threadStart());
    EXPECT_FALSE(manager->threadSetNumberOfJobs(1));
    EXPECT_FALSE(fill(jobtest::root() + QStringLiteral("/Other.icc")));
    ASSERT_TRUE(progress.wait(10000));
    EXPECT_DOUBLE_EQ(progress.at(0).at(0).toDouble(), 0.37);
    manager->threadAbort();
    const profiletest::RunResult r = profiletest::waitForRun(20000);
    EXPECT_EQ(r.end, profiletest::kAborted);
    EXPECT_FALSE(manager->threadIsRunning());
    EXPECT_EQ(gCalls, 1);
    // An aborted run leaves no input files.
    EXPECT_FALSE(inWork(QStringLiteral("Run.cie")));
    EXPECT_FALSE(inWork(QStringLiteral("Run.pix")));

    // The next run is not aborted by the old request.
    ASSERT_TRUE(manager->threadSetNumberOfJobs(1));
    ASSERT_TRUE(fill(profile));
    gRelease = true;
    ASSERT_TRUE(manager->threadStart());
    EXPECT_EQ(profiletest::waitForRun(20000).end, profiletest::kDone);
}

TEST_F(ProfilingThreadMgr, CancelAtTheEndKeepsOneProfile)
{
    struct Case
    {
        const char* name;
        bool oldProfile;
        CancelMoment moment;
        profiletest::RunEnd end;
        const char* left; // the profile's content afterwards, null: no file
    };
    const Case cases[] = {
        {"replacing, cancel before the write", true, kCancelBeforeWrite, profiletest::kAborted, "old"},
        {"replacing, cancel after the write", true, kCancelAfterWrite, profiletest::kDone, "new"},
        {"new, cancel before the write", false, kCancelBeforeWrite, profiletest::kAborted, nullptr},
        {"new, cancel after the write", false, kCancelAfterWrite, profiletest::kDone, "new"},
        // Not this run's file: no success, and the other program's file stays.
        {"replacing, another program writes", true, kCancelWhileAnotherWrites, profiletest::kAborted, "foreign"},
        {"new, another program writes", false, kCancelWhileAnotherWrites, profiletest::kAborted, "foreign"},
    };
    manager->setMakeProfileFunction(cancelledEngine);
    const QString profile = jobtest::root() + QStringLiteral("/Late Cancel.icc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(profile);
        if (c.oldProfile) {
            ASSERT_TRUE(jobtest::writeFile(profile, "old"));
        }
        gCancelMoment = c.moment;
        touch(QStringLiteral("Run.cie"));
        touch(QStringLiteral("Run.pix"));
        ASSERT_TRUE(manager->threadSetNumberOfJobs(1));
        ASSERT_TRUE(fill(profile));
        ASSERT_TRUE(manager->threadStart());
        const profiletest::RunResult r = profiletest::waitForRun(20000);
        EXPECT_EQ(r.end, c.end);
        if (c.end == profiletest::kDone) {
            EXPECT_EQ(r.path, profile);
        }
        if (c.left)
            EXPECT_EQ(jobtest::readFile(profile), QByteArray(c.left));
        else
            EXPECT_FALSE(QFile::exists(profile));
        // Either way the run's input files are gone.
        EXPECT_FALSE(inWork(QStringLiteral("Run.cie")));
        EXPECT_FALSE(inWork(QStringLiteral("Run.pix")));
    }
    QFile::remove(profile);
}

// The same entries started again: a run cancelled before its engine wrote
// anything is aborted, whatever the run before it wrote, and that profile stays.
TEST_F(ProfilingThreadMgr, RunStartedAgainOwnsOnlyWhatItWrote)
{
    manager->setMakeProfileFunction(cancelledEngine);
    const QString profile = jobtest::root() + QStringLiteral("/Again.icc");
    QFile::remove(profile);
    touch(QStringLiteral("Run.cie"));
    touch(QStringLiteral("Run.pix"));
    ASSERT_TRUE(manager->threadSetNumberOfJobs(1));
    ASSERT_TRUE(fill(profile));
    gCancelMoment = kCancelAfterWrite;
    ASSERT_TRUE(manager->threadStart());
    ASSERT_EQ(profiletest::waitForRun(20000).end, profiletest::kDone);
    ASSERT_EQ(jobtest::readFile(profile), QByteArray("new"));

    gCancelMoment = kCancelBeforeWrite;
    ASSERT_TRUE(manager->threadStart());
    EXPECT_EQ(profiletest::waitForRun(20000).end, profiletest::kAborted);
    EXPECT_EQ(jobtest::readFile(profile), QByteArray("new"));
    QFile::remove(profile);

    // Two profiles made, then the same two started again and cancelled after
    // the first: the second, never made this time, is not taken as written.
    const QString second = jobtest::root() + QStringLiteral("/Again 2.icc");
    QFile::remove(second);
    ASSERT_TRUE(manager->threadSetNumberOfJobs(2));
    ASSERT_TRUE(fill(profile, 0));
    ASSERT_TRUE(fill(second, 1));
    gCancelMoment = kNoCancel;
    ASSERT_TRUE(manager->threadStart());
    ASSERT_EQ(profiletest::waitForRun(20000).end, profiletest::kDone);
    gCancelMoment = kCancelAfterWrite;
    gCalls = 0;
    ASSERT_TRUE(manager->threadStart());
    EXPECT_EQ(profiletest::waitForRun(20000).end, profiletest::kAborted);
    EXPECT_EQ(gCalls, 1);
    QFile::remove(profile);
    QFile::remove(second);
}

// Two profiles, cancelled right after the first was put in place: the second
// is never made. A first profile that replaced an older one stays (the older
// one is gone); a new one goes; the second keeps what it was.
TEST_F(ProfilingThreadMgr, CancelAfterTheFirstOfTwoProfilesKeepsEveryOldOne)
{
    struct Case
    {
        const char* name;
        bool oldProfiles;
        const char* firstLeft; // null: no file
        const char* secondLeft;
    };
    const Case cases[] = {
        {"both replacing", true, "new", "old 2"},
        {"both new", false, nullptr, nullptr},
    };
    manager->setMakeProfileFunction(cancelledEngine);
    const QString first = jobtest::root() + QStringLiteral("/Two D65.dcp");
    const QString second = jobtest::root() + QStringLiteral("/Two StdA.dcp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(first);
        QFile::remove(second);
        if (c.oldProfiles) {
            ASSERT_TRUE(jobtest::writeFile(first, "old 1"));
            ASSERT_TRUE(jobtest::writeFile(second, "old 2"));
        }
        gCancelMoment = kCancelAfterWrite;
        gCalls = 0;
        touch(QStringLiteral("Run.cie"));
        touch(QStringLiteral("Run.pix"));
        ASSERT_TRUE(manager->threadSetNumberOfJobs(2));
        ASSERT_TRUE(fill(first, 0));
        ASSERT_TRUE(fill(second, 1));
        ASSERT_TRUE(manager->threadStart());
        EXPECT_EQ(profiletest::waitForRun(20000).end, profiletest::kAborted);
        EXPECT_EQ(gCalls, 1);
        if (c.firstLeft)
            EXPECT_EQ(jobtest::readFile(first), QByteArray(c.firstLeft));
        else
            EXPECT_FALSE(QFile::exists(first));
        if (c.secondLeft)
            EXPECT_EQ(jobtest::readFile(second), QByteArray(c.secondLeft));
        else
            EXPECT_FALSE(QFile::exists(second));
    }
    QFile::remove(first);
    QFile::remove(second);
}

TEST_F(ProfilingThreadMgr, RunningUntilItsEndIsHandled)
{
    // The thread may have finished while its end event waits in the queue: the
    // run still owns its files and new parameters are refused until then.
    gRelease = true;
    ASSERT_TRUE(manager->threadSetNumberOfJobs(1));
    ASSERT_TRUE(fill(jobtest::root() + QStringLiteral("/Quick.icc")));
    ASSERT_TRUE(manager->threadStart());
    for (int i = 0; i < 10000 && gCalls == 0; ++i)
        QThread::msleep(1);
    QThread::msleep(50);
    EXPECT_TRUE(manager->threadIsRunning());
    EXPECT_FALSE(manager->threadSetNumberOfJobs(1));
    EXPECT_EQ(profiletest::waitForRun(20000).end, profiletest::kDone);
    EXPECT_FALSE(manager->threadIsRunning());
    EXPECT_TRUE(manager->threadSetNumberOfJobs(1));
}

} // namespace
