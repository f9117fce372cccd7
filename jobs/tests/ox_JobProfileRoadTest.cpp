// The road of one profile without a window and with the real engine: a job
// with a ColorChecker target, a generated shot measured on its known corners,
// prepared and profiled on the profiling thread, the profile checked with
// LittleCMS, iccdump and exiftool; busy, engine mutex and abort during a run.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include "ColorSync_Utils.h"
#include "Config.h"
#include "EngineLock.h"
#include "JobTestSupport.h"
#include "PlatformPaths.h"
#include "ProfileTestSupport.h"
#include "QuickProfile.h"
#include "RunRecords.h"
#include "TestTools.h"
#include "kvlr_ColorProfileDCPIF.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_ProfilingThreadMgr.h"
#include "ox_targetInfo.h"
#include "patchif.h"

using ChartPatch = enginerun::Patch;

namespace {

// The real engine, held inside its first progress report (engine mutex
// taken) until the test lets it go.
std::atomic<bool> gHeld{false};
// Set by the test, or by TearDown when a test stopped early. The profiling thread polls it while
// it is held.
std::atomic<bool> gRelease{false};
// The caller's own progress function, kept here because the callback has no argument to carry it.
// It has to be set before the engine starts, as holdingProgress calls it without a null check.
void (*gProgress)(int, int) = nullptr;

// Runs on the profiling thread, inside makeProfile. The first report raises gHeld, which the test
// polls, and then sleeps; once gHeld is set, later reports pass straight through.
void holdingProgress(int done, int total)
{
    if (!gHeld) {
        gHeld = true;
        // At most 30000 sleeps of 1 ms, so at least 30 s: a test that never sets gRelease delays
        // the run but cannot hang it for good.
        for (int i = 0; i < 30000 && !gRelease; ++i)
            QThread::msleep(1);
    }
    gProgress(done, total);
}

// Has the signature setMakeProfileFunction expects and hands every argument on unchanged except
// the progress function, so the run is a real one that merely pauses. mustAbort goes through as
// well, which lets an abort requested during the hold reach the engine.
int holdingEngine(const char* ref, const char* meas, const char* profile, bool o1, bool o2, bool o3, bool o4,
                  bool o5, bool o6, bool o7, int formula, const char* camera, const csSpectrum* spectrum,
                  MAKE_PROFILE_PREFS* prefs, const transferFunction* transfer, void (*progress)(int, int),
                  int (*mustAbort)(), TARGET_DEFINITIONS* definitions, EXPERT_SETTINGS* expert, const char* work,
                  const char* copyright, const char* imageInfo, const char* jobData)
{
    gProgress = progress;
    return makeProfile(ref, meas, profile, o1, o2, o3, o4, o5, o6, o7, formula, camera, spectrum, prefs, transfer,
                       holdingProgress, mustAbort, definitions, expert, work, copyright, imageInfo, jobData);
}

// Runs a command line tool and returns its trimmed output, so a single value can be compared
// without its line end. The checks are EXPECT because the ASSERT macros need a function that
// returns void; after a failure the caller still gets whatever was printed.
QString tool(const QString& program, const QStringList& arguments)
{
    QByteArray output;
    EXPECT_TRUE(toolAvailable(program)) << qPrintable(program) << " is missing";
    EXPECT_TRUE(runTool(program, arguments, &output)) << output.constData();
    return QString::fromUtf8(output).trimmed();
}

// Gives each test a new job and a new folder, while the thread manager and the two hold flags are
// shared by the whole process. SetUp and TearDown therefore both put the shared state back,
// whatever the previous test did with it.
class ProfileRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance()->setPaths(QDir::tempPath(), ox_Application::templatesDirPath(),
                                     QStringLiteral("Ostrel tests"));
        ASSERT_FALSE(platform::privateWorkFolderPath().isEmpty());
        manager = ox_ProfilingThreadMgr::instance();
        manager->setMakeProfileFunction(&makeProfile);
        folder = jobtest::freshFolder(QStringLiteral("road"));
        patches = profiletest::colorCheckerShot();
        ASSERT_EQ(patches.size(), 24u) << "argyll-ref's ColorChecker.cie is missing";
        job.reset(new ox_Job(folder + QStringLiteral("/Film Curves"), QDir::tempPath()));
        job->setHumandReadableJobName(QStringLiteral("Road"));
        job->m_targets.setTargetInfo(jobtest::colorCheckerTarget(QStringLiteral("ColorChecker 24")));
        ASSERT_TRUE(job->updateTarget());
        // prepare() passes the address of these settings on, so they start as all zeros and not as
        // whatever the memory held.
        std::memset(&expert, 0, sizeof expert);
        gHeld = false;
        gRelease = false;
    }
    void TearDown() override
    {
        // The release comes first: a test that failed during the hold leaves the engine asleep,
        // and waiting for the run before letting it go would last until the hold's own limit. The
        // engine function is put back only after the run has ended.
        gRelease = true;
        if (manager->threadIsRunning())
            profiletest::waitForRun();
        manager->setMakeProfileFunction(&makeProfile);
    }

    // The shot loaded for the target and measured on its known corners.
    void shootAndMeasure(bool raw)
    {
        // The raw flag picks the kind of profile: a DNG makes isRawImages() true and leads to a
        // DCP, a TIFF leads to an ICC profile. Only the DNG writer fills the error text.
        const QString shot = folder + (raw ? QStringLiteral("/chart.dng") : QStringLiteral("/chart.tif"));
        std::string error;
        ASSERT_TRUE(raw ? profiletest::writeChartDng(shot, patches, layout, &error)
                        : profiletest::writeChartTiff(shot, patches, layout))
            << error;
        ASSERT_TRUE(profiletest::loadChartShot(*job, shot));
        // Uses the same layout the shot was written with, so the grid falls on the drawn patches.
        // A different layout would sample the wrong places and spoil the colour comparison.
        profiletest::measureWithGrid(*job, layout);
    }

    // Starts a run and returns the job's result code; after ePrepareStarted the work goes on in
    // the profiling thread and waitForRun() has to follow. The two tone arguments come from the
    // job itself, and the file name it fills in is not used.
    int prepare(bool xyz)
    {
        QString fileName;
        return job->prepare(fileName, xyz, 2, csContext::IllumCustom, QString(), &expert, false, job->gammaLut(),
                            job->gammaCurve(), 1.0, 0.0, 0);
    }

    ox_ProfilingThreadMgr* manager = nullptr;
    QString folder;
    std::vector<ChartPatch> patches;
    // Held by pointer so that a test can swap in a job read from a file.
    std::unique_ptr<ox_Job> job;
    // A member and not a local of prepare(), so its address stays valid while the run goes on
    // after prepare() has returned.
    EXPERT_SETTINGS expert;
    profiletest::ShotLayout layout;
};

// Runs the whole road twice, with Lab and with XYZ as connection space. Each profile is checked
// for its header, then for its colours, and finally for what the run left behind.
TEST_F(ProfileRoad, IccProfileFromAGeneratedShot)
{
    shootAndMeasure(false);
    EXPECT_FALSE(job->isRawImages());
    EXPECT_EQ(job->profileExtension(), QStringLiteral("icc"));
    // Version 2.0 with Lab, 4.3 with XYZ; iccdump (ArgyllCMS) reads version 2 only.
    struct Case
    {
        const char* name;
        bool xyz;
        double version;
        cmsColorSpaceSignature pcs;
        const char* dumpPcs; // null: not dumped
    };
    const Case cases[] = {
        {"Lab", false, 2.0, cmsSigLabData, "Lab"},
        {"XYZ", true, 4.3, cmsSigXYZData, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job->setProfileName(QStringLiteral("Road Studio ") + QLatin1String(c.name));
        const QString expected = job->profileBasePath() + job->profileName() + QStringLiteral(".icc");
        // A profile left by an earlier run would satisfy the isFile() check below even if this run
        // wrote nothing.
        QFile::remove(expected);

        ASSERT_EQ(prepare(c.xyz), ox_JobIF::ePrepareStarted);
        const profiletest::RunResult r = profiletest::waitForRun();
        ASSERT_EQ(r.end, profiletest::kDone) << "engine code " << r.code;
        EXPECT_EQ(r.path, expected);
        ASSERT_TRUE(QFileInfo(expected).isFile());

        // Progress in thousandths, steps of ten.
        ASSERT_FALSE(r.progress.empty());
        for (double v : r.progress) {
            // A value of 0.37 gives 370, rounds to 37 tens and matches. A value of 0.375 gives
            // 375, rounds to 380 and fails by 5.
            const double perMille = v * 1000.0;
            EXPECT_NEAR(perMille, std::round(perMille / 10.0) * 10.0, 1e-9) << v;
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 1.0);
        }

        // An input profile as LittleCMS and iccdump read it.
        const QByteArray path = QFile::encodeName(expected);
        cmsHPROFILE profile = cmsOpenProfileFromFile(path.constData(), "r");
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigInputClass);
        EXPECT_EQ(cmsGetColorSpace(profile), cmsSigRgbData);
        EXPECT_EQ(cmsGetPCS(profile), c.pcs);
        EXPECT_NEAR(cmsGetProfileVersion(profile), c.version, 1e-6);
        if (c.dumpPcs) {
            const QString dump = tool(QStringLiteral("iccdump"), {QStringLiteral("-v"), QStringLiteral("3"), expected});
            // iccdump names the class 'scnr' "Input".
            EXPECT_TRUE(dump.contains(QRegularExpression(QStringLiteral("Device Class *= *Input"))))
                << qPrintable(dump.left(1500));
            EXPECT_TRUE(dump.contains(QRegularExpression(QStringLiteral("Version *= *2\\.0\\.0"))))
                << qPrintable(dump.left(1500));
            EXPECT_TRUE(dump.contains(QRegularExpression(QStringLiteral("Conn\\. Space *= *") +
                                                         QLatin1String(c.dumpPcs))))
                << qPrintable(dump.left(1500));
        }

        // The measured camera values through the profile against the reference.
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        // Absolute colorimetric keeps the chart's white as measured. A relative intent would map
        // it to the white of the connection space and shift the patches away from their reference
        // Lab values.
        cmsHTRANSFORM t =
            cmsCreateTransform(profile, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
        ASSERT_NE(t, nullptr);
        double sum = 0.0, peak = 0.0;
        for (size_t i = 0; i < patches.size(); ++i) {
            // The single index counts patches in the same order as the generated shot, which is
            // what pairs measurement i with reference i.
            const PatchIF* p = job->target()->patch(unsigned(i));
            ASSERT_NE(p, nullptr);
            uint16_t rgb[3];
            for (int k = 0; k < 3; ++k)
                rgb[k] = uint16_t(std::lround(p->sampledColor(k)));
            cmsCIELab got;
            cmsDoTransform(t, rgb, &got, 1);
            const cmsCIELab want = {patches[i].lab[0], patches[i].lab[1], patches[i].lab[2]};
            const double d = cmsCIE2000DeltaE(&want, &got, 1.0, 1.0, 1.0);
            sum += d;
            peak = std::max(peak, d);
        }
        cmsDeleteTransform(t);
        cmsCloseProfile(lab);
        cmsCloseProfile(profile);
        // With 24 patches a mean below 1.5 means a sum below 36. The separate peak limit catches
        // one bad patch that such a mean would hide.
        const double mean = sum / double(patches.size());
        EXPECT_LT(mean, 1.5) << "peak " << peak;
        EXPECT_LT(peak, 3.5);
        // The case name is part of the key, because a second value under the same key would
        // replace the first in the test report.
        RecordProperty(std::string("MeanDeltaE2000") + c.name, QString::number(mean, 'f', 3).toStdString());

        // None of the run's files stay in the work folder.
        EXPECT_TRUE(profiletest::runFilesInWorkFolder().isEmpty())
            << qPrintable(profiletest::runFilesInWorkFolder().join(QLatin1Char(' ')));
        QFile::remove(expected);
    }
}

TEST_F(ProfileRoad, DcpFromAGeneratedRawShot)
{
    shootAndMeasure(true);
    ASSERT_TRUE(job->isRawImages());
    EXPECT_EQ(job->profileExtension(), QStringLiteral("dcp"));
    job->setProfileName(QStringLiteral("Road Raw"));
    const QString expected = kvlr_ColorProfileDCPIF::dcpProfileBasePath() + QStringLiteral("Road Raw.dcp");
    EXPECT_EQ(job->profileBasePath(), kvlr_ColorProfileDCPIF::dcpProfileBasePath());
    const QString camera = job->cameraUniqueName();
    // An empty name would make the exiftool comparison below pass on a profile without the tag, as
    // a missing tag also prints nothing.
    ASSERT_FALSE(camera.isEmpty());

    ASSERT_EQ(prepare(true), ox_JobIF::ePrepareStarted);
    const profiletest::RunResult r = profiletest::waitForRun();
    ASSERT_EQ(r.end, profiletest::kDone) << "engine code " << r.code;
    EXPECT_EQ(r.path, expected);
    EXPECT_TRUE(job->doesProfileExist(QStringLiteral("Road Raw")));

    // Reads one tag of the finished profile. With -s3 the bare value is printed without its name,
    // and with -n numbers stay numbers, so the illuminant comes out as 17 and not as words.
    const auto exif = [&](const char* tag) {
        return tool(QStringLiteral("exiftool"),
                    {QStringLiteral("-m"), QStringLiteral("-s3"), QStringLiteral("-n"), QLatin1String("-") + tag,
                     expected});
    };
    EXPECT_EQ(exif("UniqueCameraModel"), camera);
    EXPECT_EQ(exif("ProfileName"), QStringLiteral("Road Raw"));
    // Lab references without spectra: the engine's standard light A.
    EXPECT_EQ(exif("CalibrationIlluminant1"), QStringLiteral("17"));
    EXPECT_FALSE(exif("ColorMatrix1").isEmpty());
    EXPECT_TRUE(profiletest::runFilesInWorkFolder().isEmpty())
        << qPrintable(profiletest::runFilesInWorkFolder().join(QLatin1Char(' ')));
    QFile::remove(expected);
}

// A DCP carries the job's file without its pictures: a job whose file is
// too large for that is refused before anything is written or run; the
// same job with less in it is profiled.
TEST_F(ProfileRoad, JobTooLargeForTheDcpIsRefusedBeforeTheRun)
{
    const QString path = folder + QStringLiteral("/Large.xml");
    job->setJobID(QStringLiteral("large"));
    // The export supplies valid XML with empty creator and company elements. The replacements
    // below match exactly that empty form; if the export wrote them differently, the file would
    // stay small and the refusal would not happen.
    const QString plain = job->makeExportXMLString();
    // One copy adds about 2 MB and two add about 4 MB, so the limit under test lies between these
    // sizes.
    const QString notes(2000000, QLatin1Char('n'));
    const auto withNotes = [&](int count) {
        QString text = plain;
        text.replace(QStringLiteral("<InfoCreator></InfoCreator>"), QStringLiteral("<InfoCreator>%1</InfoCreator>").arg(notes));
        if (count > 1)
            text.replace(QStringLiteral("<InfoCompany></InfoCompany>"),
                         QStringLiteral("<InfoCompany>%1</InfoCompany>").arg(notes));
        return text.toUtf8();
    };
    ASSERT_TRUE(jobtest::writeFile(path, withNotes(2)));
    job.reset(new ox_Job(folder + QStringLiteral("/Film Curves"), QDir::tempPath()));
    job->readFromXML(path);
    // Shows that the file was really read: the job was just created anew, so this ID can come only
    // from the XML.
    ASSERT_EQ(job->jobID(), QStringLiteral("large"));
    ASSERT_TRUE(job->updateTarget());
    shootAndMeasure(true);
    ASSERT_TRUE(job->isRawImages());
    job->setProfileName(QStringLiteral("Road Large"));
    const QString profile = kvlr_ColorProfileDCPIF::dcpProfileBasePath() + QStringLiteral("Road Large.dcp");

    EXPECT_EQ(prepare(true), ox_JobIF::ePrepareJobTooLarge);
    EXPECT_FALSE(manager->threadIsRunning());
    EXPECT_TRUE(profiletest::runFilesInWorkFolder().isEmpty())
        << qPrintable(profiletest::runFilesInWorkFolder().join(QLatin1Char(' ')));
    EXPECT_FALSE(QFileInfo::exists(profile));

    // Half of it fits.
    ASSERT_TRUE(jobtest::writeFile(path, withNotes(1)));
    ASSERT_EQ(prepare(true), ox_JobIF::ePrepareStarted);
    const profiletest::RunResult r = profiletest::waitForRun();
    ASSERT_EQ(r.end, profiletest::kDone) << "engine code " << r.code;
    EXPECT_TRUE(QFileInfo::exists(profile));
    QFile::remove(profile);
}

TEST_F(ProfileRoad, DuringARunPrepareIsBusyAndTheQuickProfileWaits)
{
    shootAndMeasure(false);
    job->setProfileName(QStringLiteral("Road Busy"));
    const QString profile = job->profileBasePath() + QStringLiteral("Road Busy.icc");
    // An old profile of this name would make the check after the abort fail, since that one
    // expects no file.
    QFile::remove(profile);
    manager->setMakeProfileFunction(holdingEngine);

    ASSERT_EQ(prepare(false), ox_JobIF::ePrepareStarted);
    for (int i = 0; i < 30000 && !gHeld; ++i)
        QThread::msleep(1);
    ASSERT_TRUE(gHeld);
    EXPECT_TRUE(manager->threadIsRunning());
    EXPECT_EQ(prepare(false), ox_JobIF::ePrepareBusy);

    // The quick profile of the shot view skips while the full run holds the engine.
    std::vector<double> device, xyz;
    for (const ChartPatch& p : patches) {
        const cmsCIELab l = {p.lab[0], p.lab[1], p.lab[2]};
        cmsCIEXYZ x;
        cmsLab2XYZ(cmsD50_XYZ(), &x, &l);
        // The quick profile takes flat arrays with three numbers per patch. The XYZ values are
        // scaled so that white has Y = 100: Lab (100, 0, 0) gives Y = 1.0 from LittleCMS and 100
        // here.
        device.insert(device.end(), p.rgb, p.rgb + 3);
        xyz.insert(xyz.end(), {100.0 * x.X, 100.0 * x.Y, 100.0 * x.Z});
    }
    char copyright[] = "quick";
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(CreateInputProfile(&buffer, &size, "Quick", copyright, int(patches.size()), nullptr, nullptr,
                                 device.data(), xyz.data(), nullptr, true, nullptr, nullptr, nullptr, nullptr, nullptr),
              kEngineBusy);
    EXPECT_EQ(buffer, nullptr);

    // Aborted in the middle: the aborted signal, no work files, no profile.
    manager->threadAbort();
    gRelease = true;
    const profiletest::RunResult r = profiletest::waitForRun();
    EXPECT_EQ(r.end, profiletest::kAborted);
    EXPECT_FALSE(manager->threadIsRunning());
    EXPECT_FALSE(QFile::exists(profile));
    EXPECT_TRUE(profiletest::runFilesInWorkFolder().isEmpty())
        << qPrintable(profiletest::runFilesInWorkFolder().join(QLatin1Char(' ')));

    // Once the run has ended the quick profile runs again.
    ASSERT_EQ(CreateInputProfile(&buffer, &size, "Quick", copyright, int(patches.size()), nullptr, nullptr,
                                 device.data(), xyz.data(), nullptr, true, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    // An ICC header alone takes 128 bytes, so a larger size means there is something after it. The
    // buffer belongs to the caller and is released with free().
    EXPECT_GT(size, 128u);
    std::free(buffer);
}

} // namespace
