// The profiling thread with stand-in engines (events, copies, abort,
// refusals) and with the real engine on a ColorChecker.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "ColorSync_Utils.h"
#include "EngineRunTestSupport.h"
#include "JobsTestSupport.h"
#include "MyThread.h"
#include "PlatformFolders.h"
#include "RunRecords.h"
#include "TransferFunction.h"
#include "csSpectrum.h"

using jobstest::TestHome;

namespace {

// One event flattened for comparison. Type 1000 is progress, 1001 the done event with code and
// path, 1002 an abort and 1003 a text; value stays 0 where the event carries no number.
struct Received {
    int type;
    int value; // progress, or the done code
    QString text;
};

// Records the events; quits the wait at the final one.
class Receiver : public QObject {
public:
    std::vector<Received> events;
    QEventLoop* loop = nullptr;
    std::function<void()> onText;

    bool event(QEvent* e) override
    {
        // The two final types, 1001 and 1002, leave the switch by break and reach the quit below.
        // Types 1000 and 1003 return early, so the waiting loop goes on until the run has ended.
        switch (int(e->type())) {
        case 1000:
            events.push_back({1000, static_cast<MyProgressEvent*>(e)->value(), QString()});
            return true;
        case 1001:
            events.push_back(
                {1001, static_cast<MyDoneEvent*>(e)->code(), static_cast<MyDoneEvent*>(e)->path()});
            break;
        case 1002:
            events.push_back({1002, 0, QString()});
            break;
        case 1003:
            events.push_back({1003, 0, static_cast<MyTextEvent*>(e)->text()});
            // The hook runs on the receiver's thread during delivery, which lets a test call the
            // thread object while the engine is still busy.
            if (onText)
                onText();
            return true;
        default:
            return QObject::event(e);
        }
        if (loop)
            loop->quit();
        return true;
    }

    std::vector<int> types() const
    {
        std::vector<int> t;
        for (const Received& r : events)
            t.push_back(r.type);
        return t;
    }
    std::vector<int> progress() const
    {
        std::vector<int> v;
        for (const Received& r : events)
            if (r.type == 1000)
                v.push_back(r.value);
        return v;
    }
};

// What the stand-in engines saw.
struct EngineCall {
    // Strings and numbers are copied out during the call, because the engine's pointers need not
    // stay valid after it. Missing arguments get markers that real test values don't use: "<null>"
    // for strings, 99 for the curve numbers and -1 for the structures.
    std::string reference, measurement, profile, camera, work, copyright, imageInfo, jobData;
    bool options[7];
    int formula;
    unsigned curveCount, entries;
    std::vector<unsigned short> curveValues; // first entry of each curve
    unsigned spectrumCount;
    float spectrumFirst;
    int prefsKind;
    int chartCount;
    int expertObserver;
};
// Written by the engine on the worker thread and read by the tests without a lock. That holds only
// because runAndWait() joins the thread before a test looks at them.
std::vector<EngineCall> gCalls;
std::vector<int> gResults; // result per call; 0 when exhausted
int gPolls = 0;

// Keeps a null pointer distinguishable from an empty string in the expectations.
std::string str(const char* s) { return s ? std::string(s) : std::string("<null>"); }

void record(const char* ref, const char* meas, const char* profile, bool o1, bool o2, bool o3, bool o4, bool o5,
            bool o6, bool o7, int formula, const char* camera, const csSpectrum* spectrum, MAKE_PROFILE_PREFS* prefs,
            const transferFunction* transfer, TARGET_DEFINITIONS* targets, EXPERT_SETTINGS* expert, const char* work,
            const char* copyright, const char* imageInfo, const char* jobData)
{
    EngineCall c;
    c.reference = str(ref), c.measurement = str(meas), c.profile = str(profile), c.camera = str(camera);
    c.work = str(work), c.copyright = str(copyright), c.imageInfo = str(imageInfo), c.jobData = str(jobData);
    const bool o[7] = {o1, o2, o3, o4, o5, o6, o7};
    std::memcpy(c.options, o, sizeof o);
    c.formula = formula;
    // 99 marks a null transfer pointer, so an empty table with 0 curves can be told from none at
    // all.
    c.curveCount = transfer ? transfer->curveCount : 99;
    c.entries = transfer ? transfer->entries : 99;
    // Takes the entry at index entries - 1, so 255 for a table of 256. With a curve count of 0 the
    // loop adds nothing.
    if (transfer && transfer->curves)
        for (unsigned j = 0; j < transfer->curveCount; ++j)
            c.curveValues.push_back(transfer->curves[j][transfer->entries - 1]);
    c.spectrumCount = spectrum ? spectrum->num_ : 0;
    c.spectrumFirst = spectrum && spectrum->num_ ? spectrum->values_[0] : -1.0f;
    c.prefsKind = prefs ? prefs->kind : -1;
    c.chartCount = targets ? targets->chartCount : -1;
    c.expertObserver = expert ? expert->observer : -1;
    gCalls.push_back(c);
}

int nextResult()
{
    // An exhausted list means success. A test therefore lists only the results up to its last
    // failure, and a later run without new results succeeds.
    if (gResults.empty())
        return 0;
    const int r = gResults.front();
    gResults.erase(gResults.begin());
    return r;
}

// Reports progress 0, 7, 29, 57 and 100 of 100, then the next result.
int progressEngine(const char* ref, const char* meas, const char* profile, bool o1, bool o2, bool o3, bool o4,
                   bool o5, bool o6, bool o7, int formula, const char* camera, const csSpectrum* spectrum,
                   MAKE_PROFILE_PREFS* prefs, const transferFunction* transfer, void (*progress)(int, int),
                   int (*)(), TARGET_DEFINITIONS* targets, EXPERT_SETTINGS* expert, const char* work,
                   const char* copyright, const char* imageInfo, const char* jobData)
{
    record(ref, meas, profile, o1, o2, o3, o4, o5, o6, o7, formula, camera, spectrum, prefs, transfer, targets, expert,
           work, copyright, imageInfo, jobData);
    for (int done : {0, 7, 29, 57, 100})
        progress(done, 100);
    return nextResult();
}

// Polls the abort function until it asks to stop (10 s at most).
int pollingEngine(const char* ref, const char* meas, const char* profile, bool o1, bool o2, bool o3, bool o4,
                  bool o5, bool o6, bool o7, int formula, const char* camera, const csSpectrum* spectrum,
                  MAKE_PROFILE_PREFS* prefs, const transferFunction* transfer, void (*progress)(int, int),
                  int (*mustAbort)(), TARGET_DEFINITIONS* targets, EXPERT_SETTINGS* expert, const char* work,
                  const char* copyright, const char* imageInfo, const char* jobData)
{
    record(ref, meas, profile, o1, o2, o3, o4, o5, o6, o7, formula, camera, spectrum, prefs, transfer, targets, expert,
           work, copyright, imageInfo, jobData);
    // The deadline keeps a lost abort request from hanging the test. The engine then returns 0,
    // which leads to a done event where the test expects an abort.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        ++gPolls;
        // The remainder keeps the reported share between 0 and 99 of 100, however often the loop
        // turns.
        progress(gPolls % 100, 100);
        // The negative code must not reach the receiver as a failure: after an abort request the
        // test expects event 1002, not 1001 with -7.
        if (mustAbort())
            return -7;
        std::this_thread::yield();
    }
    return 0;
}

// Writes its profile, and is asked to stop after it returned.
int lateAbortEngine(const char* ref, const char* meas, const char* profile, bool o1, bool o2, bool o3, bool o4,
                    bool o5, bool o6, bool o7, int formula, const char* camera, const csSpectrum* spectrum,
                    MAKE_PROFILE_PREFS* prefs, const transferFunction* transfer, void (*)(int, int), int (*)(),
                    TARGET_DEFINITIONS* targets, EXPERT_SETTINGS* expert, const char* work, const char* copyright,
                    const char* imageInfo, const char* jobData)
{
    record(ref, meas, profile, o1, o2, o3, o4, o5, o6, o7, formula, camera, spectrum, prefs, transfer, targets, expert,
           work, copyright, imageInfo, jobData);
    // Runs on the worker thread and finds its own thread object through the static pointer. The
    // engine polls nothing afterwards and returns 0, so only a check made after the engine call
    // can notice the request.
    MyThread::sActiveThread->abort();
    return 0;
}

// Member order matters: the thread is given the receiver's address, so the receiver is declared
// first and destroyed after the thread. The application is declared before both and goes last.
class ProfilingThread : public ::testing::Test {
protected:
    // Static, because QCoreApplication holds a reference to argc and needs argv as long as it
    // lives.
    static int argc;
    static char arg0[];
    static char* argv[];
    std::unique_ptr<QCoreApplication> app;
    Receiver receiver;
    MyThread thread{&receiver};

    void SetUp() override
    {
        app.reset(new QCoreApplication(argc, argv));
        // The records are globals and survive from test to test, so each test starts by emptying
        // them. The progress engine is the default; tests that need another one replace it before
        // starting.
        gCalls.clear();
        gResults.clear();
        gPolls = 0;
        thread.setMakeProfileFunction(progressEngine);
    }
    void TearDown() override
    {
        // A failed assertion can leave a test with the thread still running. Asking it to stop
        // first keeps the wait from lasting until the polling engine's deadline.
        thread.abort();
        thread.wait();
    }

    bool fill(int pos, const char* profile, const char* camera = "Cam")
    {
        return thread.setProfileParams(pos, "ref.cie", "meas.pix", profile, false, false, false, false, false, false,
                                       false, 0, camera, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
    }

    // Starts the thread and waits (30 s at most) for its final event.
    void runAndWait()
    {
        // The receiver learns of the loop before the thread starts, so even a very quick final
        // event finds a loop to quit. The timer bounds the wait when no final event comes.
        QEventLoop loop;
        receiver.loop = &loop;
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        thread.start();
        loop.exec();
        // The loop is a local object; a pointer left behind would dangle in the next event after
        // this function returns.
        receiver.loop = nullptr;
        // The final event can be handled while the thread is still winding down. Joining it here
        // makes the global records readable and allows another start.
        ASSERT_TRUE(thread.wait(30000));
        // Delivers what was still queued when the loop quit, so a surplus final event would be
        // counted by finals() instead of going unnoticed.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(MyThread::sActiveThread, nullptr);
    }

    int finals() const
    {
        int n = 0;
        // Each comparison yields 0 or 1, so the sum counts done and abort events together. A
        // correct run gives exactly 1.
        for (int t : receiver.types())
            n += t == 1001 || t == 1002;
        return n;
    }
};
int ProfilingThread::argc = 1;
char ProfilingThread::arg0[] = "jobs_thread_tests";
char* ProfilingThread::argv[] = {ProfilingThread::arg0, nullptr};

TEST_F(ProfilingThread, SuccessAfterProgress)
{
    ASSERT_TRUE(thread.setNumberOfJobs(1));
    ASSERT_TRUE(fill(0, "/out/Cam.icc"));
    runAndWait();
    // The text event announces the entry before its engine runs, then come the five progress
    // reports and one done event.
    EXPECT_EQ(receiver.types(), (std::vector<int>{1003, 1000, 1000, 1000, 1000, 1000, 1001}));
    EXPECT_EQ(receiver.events.front().text, QStringLiteral("/out/Cam.icc"));
    // The engine reports 0, 7, 29, 57 and 100 of 100. In double arithmetic 0.29 * 100 lies just
    // below 29, so cutting it to 28 gives 280 rather than 290; 57 gives 560 in the same way.
    EXPECT_EQ(receiver.progress(), (std::vector<int>{0, 70, 280, 560, 1000}));
    EXPECT_EQ(receiver.events.back().value, 0);
    EXPECT_EQ(receiver.events.back().text, QStringLiteral("/out/Cam.icc"));
    EXPECT_EQ(gCalls.size(), 1u);

    // The entries stay: a second start runs them again.
    receiver.events.clear();
    runAndWait();
    EXPECT_EQ(receiver.types().back(), 1001);
    EXPECT_EQ(gCalls.size(), 2u);
}

TEST_F(ProfilingThread, FailureCodeStopsTheEntries)
{
    ASSERT_TRUE(thread.setNumberOfJobs(2));
    ASSERT_TRUE(fill(0, "/out/A.icc"));
    ASSERT_TRUE(fill(1, "/out/B.icc"));
    // Only entry 0 has a prepared result. Its failure must end the run, so the engine is called
    // once although two entries are filled.
    gResults = {-5};
    runAndWait();
    EXPECT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(receiver.types(), (std::vector<int>{1003, 1000, 1000, 1000, 1000, 1000, 1001}));
    EXPECT_EQ(receiver.events.back().value, -5);
    EXPECT_TRUE(receiver.events.back().text.isEmpty());

    // Both succeed: the path is entry 0's.
    receiver.events.clear();
    gCalls.clear();
    // The list of results is used up by now, so both engine calls return 0. Two entries still
    // share a single done event.
    runAndWait();
    EXPECT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(finals(), 1);
    EXPECT_EQ(receiver.events.back().value, 0);
    EXPECT_EQ(receiver.events.back().text, QStringLiteral("/out/A.icc"));
}

TEST_F(ProfilingThread, NothingToRunIsAFailure)
{
    struct Case {
        const char* name;
        int entries;
    };
    // A count of 0 and two entries that were never filled must look the same from outside: one
    // done event with the nothing-run code, no text event and no engine call.
    for (const Case& c : {Case{"no entries", 0}, Case{"no filled entry", 2}}) {
        SCOPED_TRACE(c.name);
        receiver.events.clear();
        ASSERT_TRUE(thread.setNumberOfJobs(c.entries));
        runAndWait();
        EXPECT_EQ(receiver.types(), std::vector<int>{1001});
        EXPECT_EQ(receiver.events.back().value, kMyThreadNothingRun);
        EXPECT_TRUE(receiver.events.back().text.isEmpty());
    }
    EXPECT_TRUE(gCalls.empty());

    // An unfilled entry is skipped without events; a filled one runs.
    receiver.events.clear();
    // Setting the count again leaves entry 0 unfilled, and entry 1 is then the only one that runs.
    ASSERT_TRUE(thread.setNumberOfJobs(2));
    ASSERT_TRUE(fill(1, "/out/B.icc"));
    runAndWait();
    EXPECT_EQ(receiver.types().front(), 1003);
    EXPECT_EQ(receiver.events.front().text, QStringLiteral("/out/B.icc"));
    EXPECT_EQ(receiver.events.back().value, 0);
    EXPECT_TRUE(receiver.events.back().text.isEmpty()); // entry 0 has no path
}

TEST_F(ProfilingThread, AbortWhileTheEnginePolls)
{
    thread.setMakeProfileFunction(pollingEngine);
    ASSERT_TRUE(thread.setNumberOfJobs(1));
    ASSERT_TRUE(fill(0, "/out/Cam.icc"));
    bool refusedWhileRunning = false;
    // The text event comes while the polling engine waits for the abort, so the setters are tried
    // during a live run. The abort must come last; asked for earlier, the run could end before the
    // refusals are checked.
    receiver.onText = [&] {
        refusedWhileRunning = !thread.setNumberOfJobs(1) && !fill(0, "/out/Other.icc");
        thread.abort();
    };
    runAndWait();
    EXPECT_TRUE(refusedWhileRunning);
    EXPECT_EQ(receiver.types().front(), 1003);
    EXPECT_EQ(receiver.types().back(), 1002);
    EXPECT_EQ(finals(), 1);
    EXPECT_GT(gPolls, 0);
    // The polling engine reports many different shares, so the range and the step of ten are
    // checked instead of a fixed list.
    for (int v : receiver.progress()) {
        EXPECT_EQ(v % 10, 0);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1000);
    }
    // The running entry was untouched; the abort does not outlive the run.
    receiver.onText = nullptr;
    // The hook refers to a local variable and would abort the second run as well, so it is dropped
    // first. That run must still announce Cam.icc, which shows that the refused fill with
    // Other.icc changed nothing.
    receiver.events.clear();
    thread.setMakeProfileFunction(progressEngine);
    runAndWait();
    EXPECT_EQ(receiver.events.front().text, QStringLiteral("/out/Cam.icc"));
    EXPECT_EQ(receiver.types().back(), 1001);
}

TEST_F(ProfilingThread, AbortAfterTheEngineReturnedStillAborts)
{
    thread.setMakeProfileFunction(lateAbortEngine);
    ASSERT_TRUE(thread.setNumberOfJobs(1));
    ASSERT_TRUE(fill(0, "/out/Cam.icc"));
    runAndWait();
    // This engine reports no progress, so the abort directly follows the text event. The result 0
    // must not produce a done event.
    EXPECT_EQ(receiver.types(), (std::vector<int>{1003, 1002}));
}

TEST_F(ProfilingThread, AbortBeforeTheStartIsKept)
{
    ASSERT_TRUE(thread.setNumberOfJobs(1));
    ASSERT_TRUE(fill(0, "/out/Cam.icc"));
    // A request made before the start survives it: the run ends with the abort event alone,
    // without announcing an entry or calling the engine. The run also uses the request up, so
    // mustabort() is false afterwards.
    thread.abort();
    EXPECT_TRUE(thread.mustabort());
    runAndWait();
    EXPECT_EQ(receiver.types(), std::vector<int>{1002});
    EXPECT_TRUE(gCalls.empty());
    EXPECT_FALSE(thread.mustabort());

    // Preparing a new run drops a stale request.
    receiver.events.clear();
    thread.abort();
    // Setting the count clears the pending request, unlike start(), so this run completes
    // normally.
    ASSERT_TRUE(thread.setNumberOfJobs(1));
    ASSERT_TRUE(fill(0, "/out/Cam.icc"));
    runAndWait();
    EXPECT_EQ(receiver.types().back(), 1001);
}

TEST_F(ProfilingThread, SettersRefuseBadCalls)
{
    EXPECT_FALSE(fill(0, "/out/Cam.icc")); // no entries
    EXPECT_FALSE(thread.setNumberOfJobs(-1));
    ASSERT_TRUE(thread.setNumberOfJobs(1));
    ASSERT_TRUE(fill(0, "/out/Good.icc"));
    struct Case {
        const char* name;
        int pos;
        const char *ref, *meas, *profile, *camera;
    };
    // Each row has exactly one bad value, so a wrongly accepted call points at the check that let
    // it through. With one entry the only valid position is 0, which makes 1 the first position
    // past the end.
    const Case cases[] = {
        {"pos equals the count", 1, "r", "m", "p", "c"}, {"negative pos", -1, "r", "m", "p", "c"},
        {"null reference", 0, nullptr, "m", "p", "c"},   {"null measurement", 0, "r", nullptr, "p", "c"},
        {"null profile", 0, "r", "m", nullptr, "c"},     {"null camera", 0, "r", "m", "p", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(thread.setProfileParams(c.pos, c.ref, c.meas, c.profile, true, true, true, true, true, true, true,
                                             3, c.camera, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr));
    }
    EXPECT_TRUE(fill(0, "/out/Empty camera.icc", "")); // an empty camera name is allowed
    // Replaces the values with the empty camera name, so the single run below sees this entry with
    // its options off.
    ASSERT_TRUE(fill(0, "/out/Good.icc"));
    runAndWait();
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].profile, "/out/Good.icc");
    EXPECT_FALSE(gCalls[0].options[0]);
}

TEST_F(ProfilingThread, EntriesAreOwnCopies)
{
    // Every string differs from the others, so two arguments swapped on the way to the engine
    // would show up in the record.
    std::string ref = "/w/ref.cie", meas = "/w/meas.pix", profile = "/out/Cam.icc", camera = "Canon EOS";
    std::string work = "/w", copyright = "(c) A", info = "info", job = "job";
    const float samples[3] = {0.5f, 0.6f, 0.7f};
    csSpectrum spectrum(samples, 3, 400, 10);
    MAKE_PROFILE_PREFS prefs;
    std::memset(&prefs, 0, sizeof prefs);
    prefs.kind = 3;
    TARGET_DEFINITIONS targets;
    std::memset(&targets, 0, sizeof targets);
    targets.chartCount = 2;
    std::vector<uint16_t> curve(256);
    // 257 spreads the byte range over 16 bits: index 0 gives 0 and index 255 gives 255 * 257 =
    // 65535.
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = uint16_t(i * 257);
    TransferFunction tf(256, curve.data(), curve.data(), curve.data());
    EXPECT_EQ(tf.count(), 3);
    EXPECT_EQ(tf.size(), 256);
    EXPECT_EQ(tf.transferFunction(2)[255], 65535);

    EXPERT_SETTINGS expert;
    std::memset(&expert, 0, sizeof expert);
    expert.observer = 1;

    ASSERT_TRUE(thread.setNumberOfJobs(1));
    ASSERT_TRUE(thread.setProfileParams(0, ref.c_str(), meas.c_str(), profile.c_str(), true, false, true, false, true,
                                        false, true, 3, camera.c_str(), &spectrum, &prefs, &tf, &targets, &expert,
                                        work.c_str(), copyright.c_str(), info.c_str(), job.c_str()));
    // The caller's values change or go away before the run.
    for (std::string* s : {&ref, &meas, &profile, &camera, &work, &copyright, &info, &job})
        std::fill(s->begin(), s->end(), 'x');
    // The originals get values that differ from those passed in. An entry that had kept a pointer
    // instead of a copy would hand 9.0, 0 or the x-filled strings to the engine.
    spectrum.values_[0] = 9.0f;
    prefs.kind = 0;
    targets.chartCount = 0;
    expert.observer = 0;
    tf.clear();
    runAndWait();

    ASSERT_EQ(gCalls.size(), 1u);
    const EngineCall& c = gCalls[0];
    EXPECT_EQ(c.reference, "/w/ref.cie");
    EXPECT_EQ(c.measurement, "/w/meas.pix");
    EXPECT_EQ(c.profile, "/out/Cam.icc");
    EXPECT_EQ(c.camera, "Canon EOS");
    EXPECT_EQ(c.work, "/w");
    EXPECT_EQ(c.copyright, "(c) A");
    EXPECT_EQ(c.imageInfo, "info");
    EXPECT_EQ(c.jobData, "job");
    // The flags alternate, so exchanging two neighbouring ones changes the record.
    const bool options[7] = {true, false, true, false, true, false, true};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(c.options[i], options[i]) << i;
    EXPECT_EQ(c.formula, 3);
    EXPECT_EQ(c.spectrumCount, 3u);
    EXPECT_FLOAT_EQ(c.spectrumFirst, 0.5f);
    EXPECT_EQ(c.prefsKind, 3);
    EXPECT_EQ(c.chartCount, 2);
    EXPECT_EQ(c.expertObserver, 1);
    EXPECT_EQ(c.curveCount, 3u);
    EXPECT_EQ(c.entries, 256u);
    // These are the last entries of the three curves, still present although the caller's object
    // was cleared before the run.
    EXPECT_EQ(c.curveValues, (std::vector<unsigned short>{65535, 65535, 65535}));
}

TEST_F(ProfilingThread, OptionalArgumentsMayBeMissing)
{
    const uint16_t none[1] = {0};
    // A transfer object without curves, as opposed to a null pointer. The engine must see 0 curves
    // with 0 entries, not the marker 99, while null strings must arrive as null and not as empty
    // text.
    TransferFunction empty(0, none, nullptr, nullptr);
    ASSERT_TRUE(thread.setNumberOfJobs(1));
    ASSERT_TRUE(thread.setProfileParams(0, "r", "m", "p", false, false, false, false, false, false, false, -1, "",
                                        nullptr, nullptr, &empty, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr));
    runAndWait();
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].curveCount, 0u);
    EXPECT_EQ(gCalls[0].entries, 0u);
    EXPECT_TRUE(gCalls[0].curveValues.empty());
    EXPECT_EQ(gCalls[0].formula, -1);
    EXPECT_EQ(gCalls[0].spectrumCount, 0u);
    EXPECT_EQ(gCalls[0].prefsKind, -1);
    EXPECT_EQ(gCalls[0].chartCount, -1);
    EXPECT_EQ(gCalls[0].work, "<null>");
    EXPECT_EQ(gCalls[0].copyright, "<null>");
}

TEST_F(ProfilingThread, PathsUseTheFileSystemEncoding)
{
    const QString name = QStringLiteral("/out/Pr\u00FCfung \u00E9t\u00E9/Cam.icc");
    // The path goes in as bytes in the file name encoding and must come back decoded in both
    // events. Comparing with the decoded bytes, not with the original text, keeps the test valid
    // where the locale can't encode these letters.
    const QByteArray encoded = QFile::encodeName(name);
    ASSERT_TRUE(thread.setNumberOfJobs(1));
    ASSERT_TRUE(fill(0, encoded.constData()));
    runAndWait();
    EXPECT_EQ(receiver.events.front().text, QFile::decodeName(encoded));
    EXPECT_EQ(receiver.events.back().text, QFile::decodeName(encoded));
}

TEST_F(ProfilingThread, ProgressInThousandthsInStepsOfTen)
{
    struct Case {
        int done, total;
        int posted; // -1: nothing posted
    };
    // Covers the rounding and the limits: 1 of 1000 falls to 0, 999 of 1000 falls to 990, 150 of
    // 100 is held at 1000 and -5 at 0. A total of zero or less posts nothing, which also avoids a
    // division by zero.
    const Case cases[] = {{0, 100, 0},     {1, 1000, 0},   {10, 1000, 10},  {100, 100, 1000}, {29, 100, 280},
                          {57, 100, 560},  {7, 100, 70},   {37, 100, 370},  {999, 1000, 990}, {5, 0, -1},
                          {5, -3, -1},     {150, 100, 1000}, {-5, 100, 0}};
    // The callbacks carry no object and find their thread through this static pointer. No run is
    // active here, so the test sets it by hand and must clear it again.
    MyThread::sActiveThread = &thread;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total));
        receiver.events.clear();
        myThreadProgressCallback(c.done, c.total);
        // The callback only posts its event; this delivers it without an event loop.
        QCoreApplication::sendPostedEvents();
        if (c.posted < 0) {
            EXPECT_TRUE(receiver.events.empty());
        } else {
            ASSERT_EQ(receiver.events.size(), 1u);
            EXPECT_EQ(receiver.events[0].value, c.posted);
        }
    }
    EXPECT_EQ(myThreadMustAbortCallback(), 0);
    thread.abort();
    EXPECT_EQ(myThreadMustAbortCallback(), 1);
    MyThread::sActiveThread = nullptr;
    EXPECT_EQ(myThreadMustAbortCallback(), 0);
    receiver.events.clear();
    myThreadProgressCallback(50, 100);
    // progress() takes percent, so 37 becomes 370. It must be the only event, which shows that the
    // callback before it posted nothing without an active thread.
    thread.progress(37);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(receiver.events.size(), 1u);
    EXPECT_EQ(receiver.events[0].value, 370);
}

TEST_F(ProfilingThread, RealEngineWritesAnIccProfile)
{
    // Has to come first: it sets the environment variables that decide where the private work
    // folder is made.
    TestHome home;
    std::string work;
    ASSERT_TRUE(platform::preparePrivateWorkFolder(&work));
    // Drops a trailing slash so that the joined names below contain a single one.
    if (!work.empty() && work.back() == '/')
        work.pop_back();
    const std::vector<enginerun::Patch> patches = enginerun::ColorChecker();
    ASSERT_EQ(patches.size(), 24u) << "argyll-ref's ColorChecker.cie is missing";
    const std::string ref = work + "/Cam.cie", meas = work + "/Cam.pix";
    enginerun::WriteReference(ref, patches);
    enginerun::WriteMeasurement(meas, patches);
    const std::string profile = (home.root + QStringLiteral("/Cam.icc")).toStdString();
    // Zeroed as a whole, so the real engine gets no indeterminate values in this structure.
    TARGET_DEFINITIONS targets;
    std::memset(&targets, 0, sizeof targets);

    thread.setMakeProfileFunction(&makeProfile);
    ASSERT_TRUE(thread.setNumberOfJobs(1));
    ASSERT_TRUE(thread.setProfileParams(0, ref.c_str(), meas.c_str(), profile.c_str(), false, false, false, false,
                                        false, false, false, 0, "Test Cam", nullptr, nullptr, nullptr, &targets,
                                        nullptr, work.c_str(), "Test copyright", "image info", "job data"));
    runAndWait();
    // Stops here on an empty list, since the front() and back() calls below need at least one
    // event.
    ASSERT_FALSE(receiver.events.empty());
    EXPECT_EQ(receiver.types().front(), 1003);
    EXPECT_EQ(finals(), 1);
    ASSERT_EQ(receiver.types().back(), 1001);
    EXPECT_EQ(receiver.events.back().value, 0);
    EXPECT_EQ(receiver.events.back().text.toStdString(), profile);
    const std::vector<int> progress = receiver.progress();
    EXPECT_FALSE(progress.empty());
    for (int v : progress) {
        EXPECT_EQ(v % 10, 0);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1000);
    }
    // Little CMS reads the finished file back, so the result is judged independently of the
    // engine's return code: it must open as an input profile for RGB data.
    cmsHPROFILE h = cmsOpenProfileFromFile(profile.c_str(), "r");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(h), cmsSigInputClass);
    EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);
    cmsCloseProfile(h);
}

} // namespace
