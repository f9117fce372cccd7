// Profile preparation with stand-in engines: what the run is given, the
// result codes, a second prepare while a run is going, the illuminant
// spectrum and transfer function, names and folders, and the work files
// after failed and aborted runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "ColorSync_Utils.h"
#include "Config.h"
#include "JobTestSupport.h"
#include "PlatformFolders.h"
#include "PlatformPaths.h"
#include "ProfileTestSupport.h"
#include "RunRecords.h"
#include "csSpectrum.h"
#include "kvlr_ColorProfileDCPIF.h"
#include "kvlr_Spline1.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_ProfilingThreadMgr.h"
#include "ox_targetInfo.h"

using ChartPatch = enginerun::Patch;

namespace {

// What a stand-in engine was given.
struct Seen
{
    // Copies of the engine's char pointers, so a test can read them after the run; a null pointer
    // is kept as "<null>" and so differs from an empty string.
    std::string reference, measurement, profile, camera, work, copyright, imageInfo, jobData;
    std::string referenceText, measurementText; // the input files at the call
    // The engine's seven bool arguments in parameter order: options[0] is o1, options[6] is o7.
    bool options[7] = {};
    // Starts at a value prepare() below does not pass (it passes 2), so a formula that was not
    // recorded shows up in a comparison.
    int formula = -99;
    // The three has... flags tell a null pointer from a struct that was passed; the copy next to
    // each is filled in only when its flag is true.
    bool hasSpectrum = false;
    csSpectrum spectrum;
    // One vector per curve, each with the transfer function's number of entries. Empty when the
    // run got no transfer function or one without curves.
    std::vector<std::vector<unsigned short>> curves;
    bool hasDefinitions = false;
    TARGET_DEFINITIONS definitions;
    bool hasExpert = false;
    EXPERT_SETTINGS expert;
};
// One entry per call of recordingEngine, in call order. The engine appends from the run's thread
// without a lock, so tests look at it once waitForRun() has returned or when no run was started.
std::vector<Seen> gSeen;
// What recordingEngine returns when it is not aborted. 0 ends the run as kDone; another value such
// as 5 ends it as kError with that code.
int gResult = 0;
// While true, recordingEngine stays in its wait loop, which keeps a run going for as long as a
// test needs. Set it before prepare(), or the engine may already have passed the loop.
std::atomic<bool> gHold{false};
// Set once the engine has recorded its arguments and read its input files. It stays true after the
// run, so a test that holds a second run has to clear it first or its wait ends at once.
std::atomic<bool> gEntered{false};
// Written over the profile path before returning, when not empty.
QByteArray gProfileBytes;
// Places the abort request at the last possible moment: after the profile is written and before
// the engine returns.
bool gAbortAfterReturn = false;

// Building a std::string from a null pointer is undefined, hence the marker text.
std::string text(const char* s) { return s ? s : "<null>"; }

// The path holds bytes in the platform's file name encoding, so it goes through decodeName(). A
// null path gives an empty text.
std::string fileText(const char* path)
{
    return path ? jobtest::readFile(QFile::decodeName(path)).toStdString() : std::string();
}

// Stands in for the profiling engine: it copies its arguments into gSeen, reports progress once,
// waits while gHold is set, then writes gProfileBytes to the profile path and returns gResult. An
// abort during the wait returns -1 before anything is written. The g variables steer it and
// SetUp() resets them.
int recordingEngine(const char* ref, const char* meas, const char* profile, bool o1, bool o2, bool o3, bool o4,
                    bool o5, bool o6, bool o7, int formula, const char* camera, const csSpectrum* spectrum,
                    MAKE_PROFILE_PREFS*, const transferFunction* transfer, void (*progress)(int, int),
                    int (*mustAbort)(), TARGET_DEFINITIONS* definitions, EXPERT_SETTINGS* expert, const char* work,
                    const char* copyright, const char* imageInfo, const char* jobData)
{
    Seen s;
    s.reference = text(ref), s.measurement = text(meas), s.profile = text(profile), s.camera = text(camera);
    s.work = text(work), s.copyright = text(copyright), s.imageInfo = text(imageInfo), s.jobData = text(jobData);
    // Read during the call, because the input files are removed when the run ends and a test could
    // not read them afterwards.
    s.referenceText = fileText(ref);
    s.measurementText = fileText(meas);
    // The size copied is that of this array, so it must have the same seven elements as
    // Seen::options.
    const bool o[7] = {o1, o2, o3, o4, o5, o6, o7};
    std::memcpy(s.options, o, sizeof o);
    s.formula = formula;
    if (spectrum) {
        s.hasSpectrum = true;
        // A copy of the spectrum, since the pointer belongs to the caller.
        s.spectrum = *spectrum;
    }
    // Each curve is copied from its first value up to transfer->entries values, so a 256-entry
    // curve gives a vector of size 256.
    if (transfer && transfer->curves) {
        for (unsigned c = 0; c < transfer->curveCount; ++c)
            s.curves.emplace_back(transfer->curves[c], transfer->curves[c] + transfer->entries);
    }
    if (definitions) {
        s.hasDefinitions = true;
        s.definitions = *definitions;
    }
    if (expert) {
        s.hasExpert = true;
        s.expert = *expert;
    }
    // Stored before gEntered is set, so a test that has seen gEntered knows the input files were
    // read completely.
    gSeen.push_back(s);
    // Arrives in the test as 50 / 100 = 0.5, the single progress value the first test expects.
    progress(50, 100);
    gEntered = true;
    while (gHold) {
        // Leaves before the profile path is touched, which is why an older profile of the same
        // name survives an abort.
        if (mustAbort())
            return -1;
        QThread::msleep(1);
    }
    if (!gProfileBytes.isEmpty())
        jobtest::writeFile(QFile::decodeName(profile), gProfileBytes);
    // The request comes too late to be seen by mustAbort() in the loop above, so the engine still
    // returns gResult.
    if (gAbortAfterReturn)
        ox_ProfilingThreadMgr::instance()->threadAbort();
    return gResult;
}

// A copy of the test program started by TwoCopiesProfileAtOnce: the shared
// runtime folder of the first program, and which copy it is.
const char kSharedRuntimeVariable[] = "OSTREL_TEST_SHARED_RUNTIME";
// Holds 1 or 2. When it is unset the integer read from it is 0, and OneOfTwoCopies then returns
// without doing anything.
const char kCopyVariable[] = "OSTREL_TEST_COPY";
// The starting program searches for this text in the copy's output, where the test framework's own
// lines stand as well.
const char kCopyReady[] = "copy ready";
// Unlike the other results used here, so a run that fails with 77 points to input or engine files
// that were missing or changed.
const int kMixedUp = 77;

// The engine of one copy: notes its input files and writes its own
// "CamData.CIE", says it is ready and waits for a line on its input, then
// finds whether everything it was given is still its own.
int copyEngine(const char* ref, const char* meas, const char*, bool, bool, bool, bool, bool, bool, bool, int,
               const char*, const csSpectrum*, MAKE_PROFILE_PREFS*, const transferFunction*, void (*)(int, int),
               int (*)(), TARGET_DEFINITIONS*, EXPERT_SETTINGS*, const char* work, const char*, const char*,
               const char*)
{
    // Both contents stay in memory, to be compared with the files again after the wait.
    const QByteArray reference = jobtest::readFile(QFile::decodeName(ref));
    const QByteArray measurement = jobtest::readFile(QFile::decodeName(meas));
    // The file name is the same in both copies. If they were handed the same folder, the second
    // copy would overwrite the first one's file.
    const QString camData = QDir(QFile::decodeName(work)).filePath(QStringLiteral("CamData.CIE"));
    // The process number differs between two running copies, so the file's content tells which of
    // them wrote it.
    const QByteArray mine = QByteArray::number(qint64(QCoreApplication::applicationPid()));
    // Ends before the ready line is printed, so the starting program does not go on as if this
    // copy were waiting.
    if (reference.isEmpty() || measurement.isEmpty() || !jobtest::writeFile(camData, mine))
        return kMixedUp;
    std::printf("%s\n", kCopyReady);
    // Standard output is a pipe here and therefore buffered in blocks; without the flush the line
    // could stay in the buffer while both programs wait for each other.
    std::fflush(stdout);
    std::string line;
    // Blocks until the starting program sends its line, or closes the input. What the line says
    // does not matter.
    std::getline(std::cin, line);
    // By now the other copy has been in its engine too, or has even finished and cleaned up, so
    // another process touching these files would show here.
    const bool own = jobtest::readFile(QFile::decodeName(ref)) == reference &&
                     jobtest::readFile(QFile::decodeName(meas)) == measurement && jobtest::readFile(camData) == mine;
    return own ? 0 : kMixedUp;
}

std::vector<ChartPatch> colorChecker()
{
    return enginerun::ColorChecker();
}

// The 13-point film curve: x 16-bit levels, y 8-bit levels.
kvlr_Spline1 filmCurve()
{
    // Levels paired by index with kY. The sixth pair, 8596 and 85, becomes the point 8596 / 65535
    // = 0.131 and 85 / 255 = 0.333.
    static const int kX[13] = {0, 303, 910, 2323, 4356, 8596, 16469, 26879, 34810, 46816, 56775, 62478, 65535};
    static const int kY[13] = {0, 5, 15, 35, 55, 85, 125, 165, 190, 220, 240, 250, 255};
    kvlr_Spline1 curve;
    for (int i = 0; i < 13; ++i)
        curve.addPoint(kX[i] / 65535.0, kY[i] / 255.0);
    curve.init(true);
    return curve;
}

// Gives each test a fresh job named Studio and puts recordingEngine in the place of the real
// engine. The manager and the g variables are shared by the whole program, so SetUp() resets them
// and TearDown() puts the real engine back. The members are public because the case tables hold
// functions that take a JobPrepare& and call its helpers, which protected access through the base
// type would not allow.
class JobPrepare : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The accented letter makes the encoding visible: the engine is expected to get it as one
        // byte.
        Config::instance()->setPaths(QDir::tempPath(), ox_Application::templatesDirPath(), QStringLiteral("(c) T\u00e9st"));
        work = platform::privateProcessFolderPath();
        // A fatal failure in SetUp() keeps the test body from running, so no test builds file
        // names on an empty folder.
        ASSERT_FALSE(work.isEmpty());
        manager = ox_ProfilingThreadMgr::instance();
        manager->setMakeProfileFunction(recordingEngine);
        gSeen.clear();
        gResult = 0;
        gHold = false;
        gEntered = false;
        gProfileBytes.clear();
        gAbortAfterReturn = false;
        folder = jobtest::freshFolder(QStringLiteral("prepare"));
        job.reset(new ox_Job(folder + QStringLiteral("/Film Curves"), QDir::tempPath()));
        // The run's files follow from this name: Studio.icc for the profile, Studio.cie and
        // Studio.pix for the input in the work folder.
        job->setProfileName(QStringLiteral("Studio"));
        // All words at zero ask for the 2 degree observer and no second illuminant; a test then
        // sets just the words it is about.
        std::memset(&expert, 0, sizeof expert);
    }
    // The order matters. The hold is released first so that a waiting engine can return, then the
    // run is waited for, and the engine function is replaced once nothing should be calling it.
    void TearDown() override
    {
        gHold = false;
        if (manager->threadIsRunning())
            profiletest::waitForRun(30000);
        manager->setMakeProfileFunction(&makeProfile);
    }

    // Appends a ColorChecker target named name; measured unless told otherwise.
    void addTarget(const QString& name, bool measured = true, bool zeros = false)
    {
        // The chart has 4 rows of 6 patches, 24 in all, which the first test finds again in the
        // target definitions. The vendor's accented letter checks the encoding there.
        ox_targetInfo* info = profiletest::chartTarget(name, QStringLiteral("Ostrel \u00c9tudes"), patches, 4, 6);
        // The target is appended, so the list's size before that is the new target's index.
        const int index = job->m_targets.size();
        job->m_targets.setTargetInfo(info);
        job->selectTarget(index);
        // In a helper, ASSERT_TRUE returns from the helper alone: the calling test goes on with
        // the failure recorded.
        ASSERT_TRUE(job->updateTarget());
        if (measured) {
            std::vector<ChartPatch> values = patches;
            // Keeps the number of patches and sets each channel to 0, which prepare() reports as
            // bad data and not as a missing measurement.
            if (zeros) {
                for (ChartPatch& p : values)
                    p.rgb[0] = p.rgb[1] = p.rgb[2] = 0.0;
            }
            profiletest::measureDirectly(*job, values);
        }
    }

    // The only chart's second shot, as two illuminants have it: a copy with the clone mark.
    void addSecondShot()
    {
        // The steps below rely on there being exactly one target: its copy then has index 1.
        ASSERT_EQ(job->m_targets.size(), 1);
        job->m_targets.cloneTargets(true);
        ASSERT_EQ(job->m_targets.size(), 2);
        job->selectTarget(1);
        ASSERT_TRUE(job->updateTarget());
        // The copy gets measurements of its own, because prepare() refuses a later target without
        // values.
        profiletest::measureDirectly(*job, patches);
    }

    // Calls the job's prepare() with the arguments the tests do not vary filled in. By default
    // there is no illuminant file and no film curve; the run then gets no spectrum, and its
    // curves, if there are any, come from the chart image.
    int prepare(QString* fileName = nullptr, bool xyz = false, csContext::Illuminant illuminant = csContext::IllumCustom,
                const QString& illuminantFile = QString(), const kvlr_Spline1* curve = nullptr)
    {
        QString name;
        const int code = job->prepare(name, xyz, 2, illuminant, illuminantFile, &expert, false, nullptr, curve, 1.0,
                                      0.0, 0);
        // Handed out whatever the result code is, since the file name is expected even from a
        // refused prepare().
        if (fileName)
            *fileName = name;
        return code;
    }

    // The folder path in work ends with a slash, so the name is simply appended.
    bool inWork(const QString& name) const { return QFile::exists(work + name); }

    const std::vector<ChartPatch> patches = colorChecker();
    QString work;
    QString folder;
    ox_ProfilingThreadMgr* manager = nullptr;
    std::unique_ptr<ox_Job> job;
    // Zeroed in SetUp(). Tests that loop over cases set the words they use in each round, as the
    // struct outlives the job of a round.
    EXPERT_SETTINGS expert;
};

TEST_F(JobPrepare, HandsOneRunOfAllTargetsToTheProfilingRun)
{
    // Stops here when the reference data could not be read; the counts of 24 and 48 below would
    // fail for that reason alone.
    ASSERT_EQ(patches.size(), 24u) << "argyll-ref's ColorChecker.cie is missing";
    addTarget(QStringLiteral("First"));
    addSecondShot();
    // Set on the second target alone while the first becomes the current one, so the flags the
    // engine sees cannot come from the current target.
    job->m_targets.at(1)->isnegative = true;
    job->m_targets.at(1)->istransmissive = true;
    job->selectTarget(0);
    // Values other than the zeros of SetUp(), so settings that were not passed on would be
    // noticed. 0.5 is exact in a float, which allows the plain comparison further down.
    expert.observer = 1;
    expert.cameraIlluminant = 1;
    expert.exposureOffset = 0.5f;

    QString fileName;
    // The camera illuminant set above asks for two illuminants, which is accepted because the two
    // targets are shots of one chart.
    ASSERT_EQ(prepare(&fileName, true, csContext::IllumD65), ox_JobIF::ePrepareStarted);
    EXPECT_EQ(fileName, QStringLiteral("Studio.icc"));
    // Writing the input files covers both targets, yet the one that was selected before has to be
    // selected afterwards.
    EXPECT_EQ(job->currentTarget(), 0);
    const profiletest::RunResult r = profiletest::waitForRun();
    ASSERT_EQ(r.end, profiletest::kDone);
    // The base path ends with a separator, so the file name follows directly.
    const QString profile = QDir::toNativeSeparators(job->profileBasePath()) + QStringLiteral("Studio.icc");
    EXPECT_EQ(r.path, profile);
    EXPECT_EQ(r.progress, std::vector<double>{0.5});

    ASSERT_EQ(gSeen.size(), 1u);
    const Seen& s = gSeen[0];
    EXPECT_EQ(s.reference, (work + QStringLiteral("Studio.cie")).toStdString());
    EXPECT_EQ(s.measurement, (work + QStringLiteral("Studio.pix")).toStdString());
    EXPECT_EQ(s.profile, profile.toStdString());
    // Transmissive and negative from the last target, XYZ, no DCP.
    const bool options[7] = {true, true, false, false, true, false, false};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(s.options[i], options[i]) << "option " << i + 1;
    EXPECT_EQ(s.formula, 2);
    EXPECT_EQ(s.camera, job->cameraUniqueName().toStdString());
    // The engine is given the folder without the final slash that work has.
    EXPECT_EQ(s.work + '/', work.toStdString());
    // In Latin-1 the accented letter is the single byte E9; UTF-8 would give two bytes.
    EXPECT_EQ(s.copyright, std::string("(c) T\xe9st"));
    EXPECT_EQ(s.imageInfo, job->imageInfoXml().toStdString());
    EXPECT_EQ(s.jobData, job->jobDataXml(true).toStdString());

    // Both charts, the second starting after the first's 24 patches.
    ASSERT_TRUE(s.hasDefinitions);
    const TARGET_DEFINITIONS& d = s.definitions;
    EXPECT_EQ(d.chartCount, 2);
    // Patch positions count from 0 through all charts: the first chart has 0 to 23, the second
    // begins at 24. The entry after the last chart stays 0.
    EXPECT_EQ(d.firstPatch[0], 0);
    EXPECT_EQ(d.firstPatch[1], 24);
    EXPECT_EQ(d.firstPatch[2], 0);
    EXPECT_STREQ(d.chartVendor[1], "Ostrel \xc9tudes");
    EXPECT_STREQ(d.chartName[0], "First");
    // The second shot is a copy of the first target and keeps its name.
    EXPECT_STREQ(d.chartName[1], "First");
    EXPECT_EQ(d.chartPatches[1], 24);
    EXPECT_EQ(d.chartPages[1], 1);
    EXPECT_EQ(d.chartRows[1], 4);
    EXPECT_EQ(d.chartColumns[1], 6);
    EXPECT_EQ(d.chartCount, 2);
    for (int v : d.reserved)
        EXPECT_EQ(v, 0);

    // The expert settings unchanged; the D65 spectrum of the colorimetric context.
    ASSERT_TRUE(s.hasExpert);
    EXPECT_EQ(s.expert.observer, 1);
    EXPECT_EQ(s.expert.cameraIlluminant, 1);
    EXPECT_EQ(s.expert.exposureOffset, 0.5f);
    ASSERT_TRUE(s.hasSpectrum);
    EXPECT_EQ(s.spectrum.lStart_, 380u);
    EXPECT_EQ(s.spectrum.lInc_, 10u);
    // 380 to 730 nm in steps of 10 nm: (730 - 380) / 10 + 1 = 36 samples.
    EXPECT_EQ(s.spectrum.num_, 36u);
    EXPECT_NEAR(s.spectrum.value(560), 100.0f, 0.5f); // D65 is 100 at 560 nm
    // A flat spectrum could also be 100 at 560 nm; the rise from 400 to 460 nm rules that out.
    EXPECT_LT(s.spectrum.value(400), s.spectrum.value(460));
    ASSERT_NE(job->illuminantSpectrum(), nullptr);
    EXPECT_EQ(job->illuminantSpectrum()->num_, s.spectrum.num_);
    EXPECT_TRUE(s.curves.empty()); // no film curve, no curves in the (empty) image

    // The input files: 48 sets each; references are not spectral, so 2 degree and D50.
    EXPECT_NE(s.referenceText.find("NUMBER_OF_SETS\t    48"), std::string::npos) << s.referenceText.substr(0, 400);
    // The count is right-aligned in six characters: four blanks before 48 here, two before 1560 in
    // the test with 65 targets.
    EXPECT_NE(s.measurementText.find("NUMBER_OF_SETS\t    48"), std::string::npos);
    EXPECT_NE(s.referenceText.find("OBSERVER\t\"2\""), std::string::npos);
    // Sample numbers start at 0 and run on over both charts, so the last of the 48 sets is number
    // 47.
    EXPECT_NE(s.referenceText.find("\n47\t"), std::string::npos);
    // One data block in each, closed after the last chart.
    for (const std::string* text : {&s.referenceText, &s.measurementText}) {
        const std::string end = "\nEND_DATA\n";
        ASSERT_GE(text->size(), end.size());
        EXPECT_EQ(text->compare(text->size() - end.size(), end.size(), end), 0) << text->substr(text->size() > 200 ? text->size() - 200 : 0);
        // The first place where the closing line is found is also the end of the text, so it
        // occurs just once.
        EXPECT_EQ(text->find(end), text->size() - end.size());
    }
    // Gone after the successful run.
    EXPECT_FALSE(inWork(QStringLiteral("Studio.cie")));
    EXPECT_FALSE(inWork(QStringLiteral("Studio.pix")));
}

// Two illuminants come from one chart shot twice: any other run is refused
// before anything is written, and never reaches the engine.
TEST_F(JobPrepare, TwoIlluminantsOnlyFromOneChartsTwoShots)
{
    const struct {
        const char* name;
        // Builds the targets of the case on the fresh job. The fixture comes in as an argument, so
        // these functions need no captures.
        std::function<void(JobPrepare&)> setUp;
        int cameraIlluminant;
        int code;
    } cases[] = {
        {"one chart, two shots", [](JobPrepare& t) { t.addTarget(QStringLiteral("A")); t.addSecondShot(); }, 1,
         ox_JobIF::ePrepareStarted},
        {"one chart, one shot", [](JobPrepare& t) { t.addTarget(QStringLiteral("A")); }, 1,
         ox_JobIF::ePrepareNotOneChart},
        {"two charts", [](JobPrepare& t) { t.addTarget(QStringLiteral("A")); t.addTarget(QStringLiteral("B")); },
         1, ox_JobIF::ePrepareNotOneChart},
        {"one chart chosen twice, two shots each",
         [](JobPrepare& t) {
             t.addTarget(QStringLiteral("A"));
             // Set before cloneTargets() runs, so the copying works on a chart that counts twice.
             // The run is refused even though the targets all stem from one chart.
             t.job->m_targets.at(0)->targetMultiplicity = 2;
             t.job->m_targets.cloneTargets(true);
         },
         1, ox_JobIF::ePrepareNotOneChart},
        {"two charts as shot", [](JobPrepare& t) { t.addTarget(QStringLiteral("A")); t.addTarget(QStringLiteral("B")); },
         0, ox_JobIF::ePrepareStarted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new job drops the targets of the case before; the setup functions append and would
        // otherwise add to them.
        job.reset(new ox_Job(folder, QDir::tempPath()));
        job->setProfileName(QStringLiteral("Lights"));
        gSeen.clear();
        c.setUp(*this);
        // Set in each round, because the settings belong to the fixture and not to the job.
        expert.cameraIlluminant = c.cameraIlluminant;
        EXPECT_EQ(prepare(), c.code);
        if (c.code == ox_JobIF::ePrepareStarted) {
            EXPECT_EQ(profiletest::waitForRun().end, profiletest::kDone);
            EXPECT_EQ(gSeen.size(), 1u);
        } else {
            // A refusal has to come before the input files are written and before the run starts,
            // so neither may have left a trace.
            EXPECT_FALSE(manager->threadIsRunning());
            EXPECT_TRUE(gSeen.empty());
            EXPECT_FALSE(inWork(QStringLiteral("Lights.cie")));
            EXPECT_FALSE(inWork(QStringLiteral("Lights.pix")));
        }
    }
}

TEST_F(JobPrepare, TargetsBeyondTheSixtyFourthAreWrittenWithoutAnEntry)
{
    // 65 charts of 24 patches give 65 * 24 = 1560 sets in the files, one chart more than the
    // definitions have entries for.
    for (int i = 0; i < 65; ++i)
        addTarget(QStringLiteral("T%1").arg(i));
    // Texts longer than an entry's 255 characters are cut.
    job->m_targets.at(0)->targetVendor = QString(300, QLatin1Char('v'));
    ASSERT_EQ(prepare(), ox_JobIF::ePrepareStarted);
    // The last target added, index 64, stays selected although it gets no entry.
    EXPECT_EQ(job->currentTarget(), 64);
    ASSERT_EQ(profiletest::waitForRun().end, profiletest::kDone);
    ASSERT_EQ(gSeen.size(), 1u);
    const TARGET_DEFINITIONS& d = gSeen[0].definitions;
    EXPECT_EQ(d.chartCount, 64);
    // The last entry belongs to chart T63 and begins at patch 63 * 24 = 1512.
    EXPECT_EQ(d.firstPatch[63], 63 * 24);
    EXPECT_STREQ(d.chartName[63], "T63");
    EXPECT_EQ(std::string(d.chartVendor[0]), std::string(255, 'v'));
    EXPECT_NE(gSeen[0].measurementText.find("NUMBER_OF_SETS\t  1560"), std::string::npos);
    // Number 1559 is the last patch of T64, so the chart without an entry still has its values in
    // the file.
    EXPECT_NE(gSeen[0].measurementText.find("\n1559\t"), std::string::npos);
}

TEST_F(JobPrepare, SpectralReferencesTakeTheObserverAndIlluminant)
{
    // 24 flat reflectances from 5 % to 90 %, 380 to 730 nm by 10 nm.
    QString spectral = QStringLiteral("IS12642\nORIGINATOR\t\"tests\"\nNUMBER_OF_FIELDS\t37\nBEGIN_DATA_FORMAT\nSAMPLE_ID");
    // Writes 36 wavelength columns, which together with SAMPLE_ID make the 37 fields announced in
    // the header.
    for (int nm = 380; nm <= 730; nm += 10)
        spectral += QStringLiteral("\tR_%1").arg(nm);
    spectral += QStringLiteral("\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t24\nBEGIN_DATA\n");
    for (int i = 0; i < 24; ++i) {
        spectral += QStringLiteral("P%1").arg(i + 1);
        // The same value at all wavelengths of a patch: 0.0500 for the first, 0.0870 for the
        // second and 0.9000 for the last.
        for (int nm = 380; nm <= 730; nm += 10)
            spectral += QLatin1Char('\t') + QString::number(0.05 + 0.85 * i / 23.0, 'f', 4);
        spectral += QLatin1Char('\n');
    }
    spectral += QStringLiteral("END_DATA\n");

    struct Case
    {
        const char* name;
        bool spectral;
        // Goes into the expert settings: 1 asks for the 10 degree observer, 0 for the 2 degree
        // one.
        int observerWord;
        const char* observer;
        const char* illuminant;
    };
    // The third case asks for 10 degree and D65 as well, but Lab references were already computed
    // for one observer and illuminant, so the file keeps 2 degree and D50.
    const Case cases[] = {
        {"spectral, 10 degree", true, 1, "OBSERVER\t\"10\"", "ILLUMINANT\t\"CIE_D65\""},
        {"spectral, 2 degree", true, 0, "OBSERVER\t\"2\"", "ILLUMINANT\t\"CIE_D65\""},
        {"Lab, 10 degree asked", false, 1, "OBSERVER\t\"2\"", "ILLUMINANT\t\"CIE_D50\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job.reset(new ox_Job(folder, QDir::tempPath()));
        job->setProfileName(QStringLiteral("Spectral"));
        ox_targetInfo* info = profiletest::chartTarget(QStringLiteral("S"), QStringLiteral("V"), patches, 4, 6);
        // The text is exchanged before the target joins the job, so updateTarget() below works
        // with the spectral reference.
        if (c.spectral)
            info->referenceData = spectral;
        job->m_targets.setTargetInfo(info);
        ASSERT_TRUE(job->updateTarget());
        profiletest::measureDirectly(*job, patches);
        expert.observer = c.observerWord;
        gSeen.clear();
        ASSERT_EQ(prepare(nullptr, false, csContext::IllumD65), ox_JobIF::ePrepareStarted);
        ASSERT_EQ(profiletest::waitForRun().end, profiletest::kDone);
        ASSERT_EQ(gSeen.size(), 1u);
        const std::string& ref = gSeen[0].referenceText;
        EXPECT_NE(ref.find(c.observer), std::string::npos) << ref.substr(0, 300);
        EXPECT_NE(ref.find(c.illuminant), std::string::npos) << ref.substr(0, 300);
        // The run's spectrum is the ICC illuminant's either way.
        EXPECT_TRUE(gSeen[0].hasSpectrum);
    }
}

TEST_F(JobPrepare, ResultCodes)
{
    struct Case
    {
        const char* name;
        // Brings about the condition of the case. Some of these change the environment or the
        // user's folders, which the loop puts back right after prepare().
        std::function<void(JobPrepare&)> setUp;
        int code;
    };
    const QString badRuntime = jobtest::root() + QStringLiteral("/badrun");
    // Kept so that the case with the unusable work folder can be undone.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The user's ICC folder (the destination here) moved aside while a file takes its place.
    const QString icc = platform::userIccFolderPath();
    const QString iccAside = jobtest::root() + QStringLiteral("/icc-aside");
    // Runs after each case and does nothing when the folder was not moved. The file has to go
    // first, because rename() does not replace an existing entry. cleanPath() takes off the final
    // slash, with which the path could not name a file.
    const auto restoreIcc = [&] {
        if (QFileInfo(QDir::cleanPath(icc)).isFile())
            QFile::remove(QDir::cleanPath(icc));
        if (QFileInfo::exists(iccAside))
            QDir().rename(iccAside, icc);
    };
    const Case cases[] = {
        {"measured target", [](JobPrepare& t) { t.addTarget(QStringLiteral("A")); }, ox_JobIF::ePrepareStarted},
        {"target not measured", [](JobPrepare& t) { t.addTarget(QStringLiteral("A"), false); },
         ox_JobIF::ePrepareWriteFailed},
        // Only the first chart writes the file headers; a later chart without values is bad data.
        {"second target not measured",
         [](JobPrepare& t) {
             t.addTarget(QStringLiteral("A"));
             t.addTarget(QStringLiteral("B"), false);
         },
         ox_JobIF::ePrepareBadData},
        {"work folder cannot be made",
         [&](JobPrepare& t) {
             t.addTarget(QStringLiteral("A"));
             // The work folder's place is taken by a file.
             QDir().mkpath(badRuntime);
             // A folder cannot be created where a file of that name already stands, so the work
             // folder cannot be made.
             jobtest::writeFile(badRuntime + QStringLiteral("/tmpostrel"), "file");
             qputenv("XDG_RUNTIME_DIR", QFile::encodeName(badRuntime));
             Config::instance()->setPaths(QDir::tempPath(), ox_Application::templatesDirPath(), QString());
         },
         ox_JobIF::ePrepareWriteFailed},
        {"all patches zero", [](JobPrepare& t) { t.addTarget(QStringLiteral("A"), true, true); },
         ox_JobIF::ePrepareBadData},
        {"no targets", [](JobPrepare&) {}, ox_JobIF::ePrepareNoPatches},
        {"destination cannot be made",
         [&](JobPrepare& t) {
             t.addTarget(QStringLiteral("A"));
             // Moved rather than deleted, so its contents return with restoreIcc(). When there is
             // no such folder, the file simply takes the free place.
             if (QFileInfo::exists(icc))
                 QDir().rename(icc, iccAside);
             jobtest::writeFile(QDir::cleanPath(icc), "file");
         },
         ox_JobIF::ePrepareNoDestination},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job.reset(new ox_Job(folder, QDir::tempPath()));
        job->setProfileName(QStringLiteral("Codes"));
        gSeen.clear();
        c.setUp(*this);
        // Neither a started nor a refused prepare() may change the selection, which the check
        // after the call compares.
        const int current = job->currentTarget();
        QString fileName;
        EXPECT_EQ(prepare(&fileName), c.code);
        // The file name is filled in for each result, the refusals included.
        EXPECT_EQ(fileName, QStringLiteral("Codes.icc"));
        EXPECT_EQ(job->currentTarget(), current);
        // Put back before the results are judged, so the checks and the next case work with the
        // usual folders. The variable comes first and setPaths() after it, as in the case that
        // changed them.
        qputenv("XDG_RUNTIME_DIR", runtime);
        Config::instance()->setPaths(QDir::tempPath(), ox_Application::templatesDirPath(), QString());
        restoreIcc();
        if (c.code == ox_JobIF::ePrepareStarted) {
            EXPECT_EQ(profiletest::waitForRun().end, profiletest::kDone);
            EXPECT_EQ(gSeen.size(), 1u);
        } else {
            EXPECT_FALSE(manager->threadIsRunning());
            EXPECT_TRUE(gSeen.empty());
        }
        // Never bare input files in the current folder.
        EXPECT_FALSE(QFile::exists(QStringLiteral("Codes.cie")));
        // A relative name, so this looks in the current folder, where the files would land if the
        // work folder's path came out empty.
        EXPECT_FALSE(QFile::exists(QStringLiteral("Codes.pix")));
        // Clears away input files left in the work folder, so one case cannot influence the next.
        QFile::remove(work + QStringLiteral("Codes.cie"));
        QFile::remove(work + QStringLiteral("Codes.pix"));
    }
}

TEST_F(JobPrepare, NamesThatCannotBeFileNamesAreRefused)
{
    // A target with good values, so the name or the extension is the sole ground for a refusal.
    addTarget(QStringLiteral("A"));
    struct Case
    {
        const char* name;
        QString profile, extension;
    };
    const Case cases[] = {
        {"empty name", QString(), QStringLiteral("icc")},
        {"separator", QStringLiteral("../Studio"), QStringLiteral("icc")},
        {"backslash", QStringLiteral("a\\b"), QStringLiteral("icc")},
        {"dot dot", QStringLiteral(".."), QStringLiteral("icc")},
        {"control character", QStringLiteral("Stu\ndio"), QStringLiteral("icc")},
        {"empty extension", QStringLiteral("Studio"), QString()},
        {"extension with separator", QStringLiteral("Studio"), QStringLiteral("icc/x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job->setProfileName(c.profile);
        job->setProfileExtension(c.extension);
        QString fileName;
        EXPECT_EQ(prepare(&fileName), ox_JobIF::ePrepareBadName);
        // The text comes back as it was put together: an empty name gives ".icc", an empty
        // extension "Studio.".
        EXPECT_EQ(fileName, c.profile + QLatin1Char('.') + c.extension);
        EXPECT_FALSE(manager->threadIsRunning());
    }
    EXPECT_TRUE(gSeen.empty());
    EXPECT_TRUE(profiletest::runFilesInWorkFolder().isEmpty()) << qPrintable(profiletest::runFilesInWorkFolder().join(' '));
}

TEST_F(JobPrepare, BusyWhileARunIsGoing)
{
    addTarget(QStringLiteral("A"));
    // Set before prepare(), so the run is certain to be still going when the later calls come.
    gHold = true;
    ASSERT_EQ(prepare(), ox_JobIF::ePrepareStarted);
    // Waits up to about ten seconds in steps of a millisecond; the assertion below tells a timeout
    // from an engine that has started.
    for (int i = 0; i < 10000 && !gEntered; ++i)
        QThread::msleep(1);
    ASSERT_TRUE(gEntered);
    // The measurement file as the running engine has it, to be compared after the refused calls.
    const QByteArray pix = jobtest::readFile(work + QStringLiteral("Studio.pix"));
    ASSERT_FALSE(pix.isEmpty());

    // Another profile, or the same one with other values: nothing is written.
    job->setProfileName(QStringLiteral("Other"));
    // As many patches as the chart has, with values unlike the first ones, so that writing
    // Studio.pix again would change its bytes.
    profiletest::measureDirectly(*job, std::vector<ChartPatch>(24, ChartPatch{"x", {50, 0, 0}, {1, 2, 3}}));
    EXPECT_EQ(prepare(), ox_JobIF::ePrepareBusy);
    job->setProfileName(QStringLiteral("Studio"));
    // With the same name the input files would be the very ones the engine is using, so the
    // refusal must come before they are written.
    EXPECT_EQ(prepare(), ox_JobIF::ePrepareBusy);
    EXPECT_FALSE(inWork(QStringLiteral("Other.pix")));
    EXPECT_EQ(jobtest::readFile(work + QStringLiteral("Studio.pix")), pix);

    gHold = false;
    EXPECT_EQ(profiletest::waitForRun().end, profiletest::kDone);
    // The refused calls are dropped, not queued: the engine ran once.
    EXPECT_EQ(gSeen.size(), 1u);
}

TEST_F(JobPrepare, IlluminantSpectrumAndTransferFunction)
{
    addTarget(QStringLiteral("A"));
    // An illuminant file of 380 to 730 nm by 10 nm, and one starting at 0 nm.
    const auto illuminantFile = [&](const QString& name, int start) {
        // Each sample is its wavelength divided by 10, so the file from 380 nm begins with 38 and
        // ends with 73. The loops include the last wavelength, which gives 36 samples.
        QByteArray t = "IS12642\nORIGINATOR \"t\"\nBEGIN_DATA_FORMAT\n";
        for (int w = start; w <= start + 350; w += 10)
            t += "SPECTRAL_" + QByteArray::number(w) + " ";
        t += "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
        for (int w = start; w <= start + 350; w += 10)
            t += QByteArray::number(w / 10) + " ";
        t += "\nEND_DATA\n";
        const QString path = folder + QLatin1Char('/') + name;
        jobtest::writeFile(path, t);
        return path;
    };
    const QString lamp = illuminantFile(QStringLiteral("Lamp.cie"), 380);
    // Has the same number of samples as the lamp file, so what sets it apart is where it starts.
    // It yields no spectrum.
    const QString fromZero = illuminantFile(QStringLiteral("Zero.cie"), 0);
    const kvlr_Spline1 curve = filmCurve();
    const kvlr_Spline1 emptyCurve;

    struct Case
    {
        const char* name;
        csContext::Illuminant illuminant;
        QString file;
        const kvlr_Spline1* curve;
        unsigned samples; // 0: no spectrum
        // A negative value means that the first sample is not compared.
        float first;      // first sample
        size_t curves;
    };
    // An illuminant file that is missing or cannot be used does not stop the run; it starts
    // without a spectrum. A film curve without points counts as none, just like a null pointer.
    const Case cases[] = {
        {"ICC illuminant A", csContext::IllumA, lamp, nullptr, 36, -1.0f, 0},
        {"illuminant file", csContext::IllumCustom, lamp, nullptr, 36, 38.0f, 0},
        {"missing file", csContext::IllumCustom, folder + QStringLiteral("/none.cie"), nullptr, 0, 0.0f, 0},
        {"file from 0 nm", csContext::IllumCustom, fromZero, nullptr, 0, 0.0f, 0},
        {"none", csContext::IllumCustom, QString(), &emptyCurve, 0, 0.0f, 0},
        {"film curve", csContext::IllumCustom, QString(), &curve, 0, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSeen.clear();
        ASSERT_EQ(prepare(nullptr, false, c.illuminant, c.file, c.curve), ox_JobIF::ePrepareStarted);
        ASSERT_EQ(profiletest::waitForRun().end, profiletest::kDone);
        ASSERT_EQ(gSeen.size(), 1u);
        const Seen& s = gSeen[0];
        EXPECT_EQ(s.hasSpectrum, c.samples > 0);
        // The same job serves all the cases, so a spectrum from an earlier round has to be gone
        // when the next one finds none.
        EXPECT_EQ(job->illuminantSpectrum() != nullptr, c.samples > 0);
        if (c.samples > 0) {
            EXPECT_EQ(s.spectrum.num_, c.samples);
            EXPECT_EQ(s.spectrum.lStart_, 380u);
            if (c.first >= 0.0f) {
                EXPECT_FLOAT_EQ(s.spectrum.values_[0], c.first);
            }
        }
        ASSERT_EQ(s.curves.size(), c.curves);
        if (c.curves == 1) {
            // The inverse film curve: 256 entries from 0 to 65535, rising; an
            // 8-bit level of 128 lies between the curve's levels 16469 and 26879.
            const std::vector<unsigned short>& t = s.curves[0];
            // Fatal when it fails, because the checks below index the table up to entry 255.
            ASSERT_EQ(t.size(), 256u);
            EXPECT_EQ(t.front(), 0);
            EXPECT_EQ(t.back(), 65535);
            for (size_t i = 1; i < t.size(); ++i)
                EXPECT_GE(t[i], t[i - 1]) << i;
            // Level 128 lies 3/40 of the way from 125 to 165; a straight line gives 16469 + 10410
            // * 3 / 40, about 17250. The wide bounds leave room for the shape of the spline.
            EXPECT_GT(t[128], 15000);
            EXPECT_LT(t[128], 28000);
        }
    }

    // Without a film curve the run takes the chart image's curves.
    const QString shot = folder + QStringLiteral("/curves.tif");
    // The shot is written with transfer curves of its own, one per channel, as the count of 3
    // below confirms.
    ASSERT_TRUE(profiletest::writeChartTiff(shot, patches, profiletest::ShotLayout(), true));
    ASSERT_TRUE(profiletest::loadChartShot(*job, shot));
    ASSERT_EQ(job->transferFunction().count(), 3);
    profiletest::measureDirectly(*job, patches);
    gSeen.clear();
    ASSERT_EQ(prepare(), ox_JobIF::ePrepareStarted);
    ASSERT_EQ(profiletest::waitForRun().end, profiletest::kDone);
    ASSERT_EQ(gSeen.size(), 1u);
    ASSERT_EQ(gSeen[0].curves.size(), 3u);
    EXPECT_EQ(gSeen[0].curves[0].size(), size_t(job->transferFunction().size()));
    // The film curve takes the place of the image's curves and is not added to them, so one curve
    // arrives instead of three. gSeen is not cleared in between, which makes this run its second
    // entry.
    ASSERT_EQ(prepare(nullptr, false, csContext::IllumCustom, QString(), &curve), ox_JobIF::ePrepareStarted);
    ASSERT_EQ(profiletest::waitForRun().end, profiletest::kDone);
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[1].curves.size(), 1u);
}

TEST_F(JobPrepare, NamesAndFolders)
{
    struct NameCase
    {
        const char* name;
        int index;
        bool numbered;
        const char* expected;
    };
    // The index counts from 0 and the number in the name from 1, so index 4 gives "_5". An empty
    // name is passed through here; it is prepare() that refuses it.
    const NameCase names[] = {
        {"Studio", 0, false, "Studio.icc"},
        {"Studio", 0, true, "Studio_1.icc"},
        {"Studio", 4, true, "Studio_5.icc"},
        {"", 0, false, ".icc"},
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.expected);
        // Starts as true so that the check below shows the call writing false to it.
        bool flag = true;
        EXPECT_EQ(ox_JobIF::prepareProfileName(QLatin1String(c.name), QStringLiteral("icc"), c.index, c.numbered,
                                               flag),
                  QLatin1String(c.expected));
        EXPECT_FALSE(flag);
    }

    struct InputCase
    {
        const char* profile;
        const char* base; // null: refused
    };
    // The folder part is dropped, and .icc, .icm and .dcp are taken out wherever they stand, not
    // just at the end. Upper-case endings stay. When nothing is left of the name, it is refused.
    const InputCase inputs[] = {
        {"Studio.icc", "Studio"},       {"/some/folder/Studio.dcp", "Studio"}, {"My.icc.Studio.icm", "My.Studio"},
        {"Studio.ICC", "Studio.ICC"},   {"Studio", "Studio"},                  {".icc", nullptr},
        {".icc.dcp", nullptr},
    };
    for (const InputCase& c : inputs) {
        SCOPED_TRACE(c.profile);
        // Filled beforehand, so a refusal has to empty both names and cannot just leave them
        // alone.
        QString ref = QStringLiteral("x"), pix = QStringLiteral("x");
        EXPECT_EQ(ox_Job::makeRefAndPixNames(QLatin1String(c.profile), ref, pix), c.base != nullptr);
        if (c.base) {
            EXPECT_EQ(ref, work + QLatin1String(c.base) + QStringLiteral(".cie"));
            EXPECT_EQ(pix, work + QLatin1String(c.base) + QStringLiteral(".pix"));
        } else {
            EXPECT_TRUE(ref.isEmpty());
            EXPECT_TRUE(pix.isEmpty());
        }
    }

    // An ICC job's profiles go to the camera-profile folder when it exists,
    // else to the user's ICC folder.
    const QString camera = platform::cameraIccProfileFolderPath();
    // Removed first, so that the fallback to the user's ICC folder is what gets checked. The
    // folder is looked for on each call: the answer changes as soon as it is created.
    QDir(camera).removeRecursively();
    EXPECT_EQ(job->profileBasePath(), platform::userIccFolderPath());
    ASSERT_TRUE(QDir().mkpath(camera));
    EXPECT_EQ(job->profileBasePath(), camera);
    EXPECT_FALSE(job->doesProfileExist(QStringLiteral("Studio")));
    ASSERT_TRUE(jobtest::writeFile(camera + QStringLiteral("Studio.icc"), "icc"));
    ASSERT_TRUE(jobtest::writeFile(camera + QStringLiteral("Only.dcp"), "dcp"));
    EXPECT_TRUE(job->doesProfileExist(QStringLiteral("Studio")));
    // A file of that name exists, but with the ending of the other kind of profile; the job looks
    // for its own extension.
    EXPECT_FALSE(job->doesProfileExist(QStringLiteral("Only")));
    EXPECT_FALSE(job->doesProfileExist(QStringLiteral("../Camera Profiles/Studio")));
    EXPECT_FALSE(job->doesProfileExist(QString()));
    // Taken away again, because the other tests' destination depends on whether this folder
    // exists.
    QDir(camera).removeRecursively();
}

TEST_F(JobPrepare, FailedAndAbortedRunsLeaveNoWorkFiles)
{
    addTarget(QStringLiteral("A"));
    const QString profile = job->profileBasePath() + QStringLiteral("Studio.icc");
    // Starts without a profile left over from an earlier test.
    QFile::remove(profile);

    // A failed run: its input files go.
    gResult = 5;
    ASSERT_EQ(prepare(), ox_JobIF::ePrepareStarted);
    profiletest::RunResult r = profiletest::waitForRun();
    EXPECT_EQ(r.end, profiletest::kError);
    // The engine's own result code reaches the test unchanged.
    EXPECT_EQ(r.code, 5);
    EXPECT_TRUE(profiletest::runFilesInWorkFolder().isEmpty()) << qPrintable(profiletest::runFilesInWorkFolder().join(' '));

    // Cancelled after the engine wrote the profile: too late, the run is done
    // and its profile stays.
    gResult = 0;
    gProfileBytes = "new profile";
    gAbortAfterReturn = true;
    ASSERT_EQ(prepare(), ox_JobIF::ePrepareStarted);
    EXPECT_EQ(profiletest::waitForRun().end, profiletest::kDone);
    // The bytes are the engine's, so the late abort did not remove the finished profile.
    EXPECT_EQ(jobtest::readFile(profile), QByteArray("new profile"));
    EXPECT_TRUE(profiletest::runFilesInWorkFolder().isEmpty());

    // Aborted before writing: an older profile of the same name stays.
    ASSERT_TRUE(jobtest::writeFile(profile, "old profile"));
    gAbortAfterReturn = false;
    gProfileBytes.clear();
    gHold = true;
    // Still true from the two runs before; without the reset the wait below would end before this
    // engine has started.
    gEntered = false;
    ASSERT_EQ(prepare(), ox_JobIF::ePrepareStarted);
    for (int i = 0; i < 10000 && !gEntered; ++i)
        QThread::msleep(1);
    // Sent once the engine is in its wait loop, so it is mustAbort() that ends the run, with -1
    // and without a profile.
    manager->threadAbort();
    EXPECT_EQ(profiletest::waitForRun().end, profiletest::kAborted);
    EXPECT_EQ(jobtest::readFile(profile), QByteArray("old profile"));
    EXPECT_TRUE(profiletest::runFilesInWorkFolder().isEmpty());
    QFile::remove(profile);
}

// Two copies of the program profile at once with the same work folder and
// profile name: each run keeps its own input and engine files, and each
// copy's folder goes when it ends.
TEST_F(JobPrepare, TwoCopiesProfileAtOnce)
{
    QProcess copies[2];
    QByteArray output[2];
    qint64 pids[2] = {0, 0};
    // Collects the output until the ready line is in it, since it may arrive in pieces. Gives
    // false when nothing comes for 120 seconds or the copy has ended.
    const auto waitUntilReady = [&](int i) {
        while (!output[i].contains(kCopyReady)) {
            if (!copies[i].waitForReadyRead(120000))
                return false;
            output[i] += copies[i].readAllStandardOutput();
        }
        return true;
    };
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Passed under a name of its own; the copy puts it into XDG_RUNTIME_DIR itself once its
        // fixture is set up.
        environment.insert(QLatin1String(kSharedRuntimeVariable), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        environment.insert(QLatin1String(kCopyVariable), QString::number(i + 1));
        copies[i].setProcessEnvironment(environment);
        // Error output arrives together with the normal output, so the failure messages below show
        // both.
        copies[i].setProcessChannelMode(QProcess::MergedChannels);
        copies[i].start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=JobPrepare.OneOfTwoCopies")});
        ASSERT_TRUE(copies[i].waitForStarted(120000));
        // Noted while the copy runs, because processId() is 0 once the process has ended.
        pids[i] = copies[i].processId();
        // The second copy prepares while the first is in its engine.
        ASSERT_TRUE(waitUntilReady(i)) << output[i].constData();
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i + 1);
        // The first copy finishes and cleans up while the second is still in its engine, so a
        // clean-up that reached too far would make the second copy fail.
        copies[i].write("go\n");
        ASSERT_TRUE(copies[i].waitForFinished(120000));
        output[i] += copies[i].readAllStandardOutput();
        EXPECT_EQ(copies[i].exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copies[i].exitCode(), 0) << output[i].constData();
        // A skipped test also exits with 0, so the exit code alone does not prove that the copy
        // did its run.
        EXPECT_FALSE(output[i].contains("SKIPPED")) << output[i].constData();
    }
    const QString shared = QFile::decodeName(QByteArray::fromStdString(platform::workFolderPath()));
    // Each copy's own folder carries its process number in its name, so this looks for exactly the
    // two that were started.
    for (qint64 pid : pids)
        EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/run-%1").arg(pid))) << pid;
    // Looks for input and engine files placed directly in the shared folder, outside the copies'
    // own ones.
    EXPECT_TRUE(QDir(shared).entryList({QStringLiteral("*.cie"), QStringLiteral("*.pix"), QStringLiteral("*.CIE")},
                                       QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// One copy of TwoCopiesProfileAtOnce: a run of its own values in the shared work folder.
TEST_F(JobPrepare, OneOfTwoCopies)
{
    const QByteArray runtime = qgetenv(kSharedRuntimeVariable);
    // An unset variable reads as 0, which the check below takes as not being a copy.
    const int copy = qEnvironmentVariableIntValue(kCopyVariable);
    // Only a copy started by TwoCopiesProfileAtOnce has work here; run on its own it has none.
    if (runtime.isEmpty() || copy < 1)
        return;
    // SetUp() has already run with this process's own folder, so work still names that one; the
    // check at the end asks for the current work folder instead.
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1), 0);
    Config::instance()->setPaths(QDir::tempPath(), ox_Application::templatesDirPath(), QStringLiteral("(c)"));
    // TearDown() puts the real engine back, as it does for recordingEngine.
    manager->setMakeProfileFunction(copyEngine);
    // Values of its own, so that the two copies' input files differ.
    addTarget(QStringLiteral("A"), false);
    std::vector<ChartPatch> values = patches;
    for (ChartPatch& p : values)
        for (double& channel : p.rgb)
            channel = channel * (0.5 + 0.2 * copy);
    profiletest::measureDirectly(*job, values);
    ASSERT_EQ(prepare(), ox_JobIF::ePrepareStarted);
    // Longer than usual, because the engine of the first copy waits until the second has started
    // and reached its own engine.
    const profiletest::RunResult r = profiletest::waitForRun(120000);
    EXPECT_EQ(r.end, profiletest::kDone) << "error code " << r.code;
    EXPECT_TRUE(profiletest::runFilesInWorkFolder().isEmpty()) << qPrintable(profiletest::runFilesInWorkFolder().join(' '));
}

} // namespace
