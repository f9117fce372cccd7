// Whole runs of the engine: makeProfile into ICC profiles and DCPs, checked
// with LittleCMS, ArgyllCMS and exiftool; the run records; the profile check.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <cctype>
#include <thread>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include "BoundedProbe.h"
#include "CgatsReader.h"
#include "CheckICC_ScanProfile.h"
#include "CollectData.h"
#include "ColorSync_Utils.h"
#include "CreateScanProfile.h"
#include "CreateScanProfileRun.h"
#include "DNG_CameraProfile.h"
#include "EngineLock.h"
#include "EngineRunTestSupport.h"
#include "PlatformFolders.h"
#include "QuickProfile.h"
#include "csSpectrum.h"

using namespace enginerun;

namespace {

// Runs the engine from reference and measurement files to a finished profile and compares the
// result with independent tools, then calls the record, path and profile-check helpers directly.
// The fixture gives each test a temporary home and a private work folder; a test writes its two
// input files there, runs makeProfile, mostly through Make, and looks at the return code, the
// files left behind and the report captured from stderr. The callbacks are plain functions that
// can report only through file-level variables, so a test sets these before its run. Environment
// variables must be set before the work folder is prepared.
class EngineRun : public ::testing::Test {
protected:
    std::string root, work;

    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/enginerun-run-XXXXXX";
        root = mkdtemp(tmpl);
        setenv("HOME", root.c_str(), 1);
        // The XDG variables take precedence over HOME for software that follows that convention,
        // so they too must point below root; otherwise a run could reach the real user folders.
        for (const char* v : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            setenv(v, (root + "/" + v).c_str(), 1);
        const std::string runtime = root + "/runtime";
        // The XDG convention asks for a runtime folder that only its owner can enter, hence mode
        // 0700.
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // A fatal failure here makes gtest skip the test body, while TearDown still runs and
        // removes root.
        ASSERT_TRUE(platform::preparePrivateWorkFolder(&work));
        // The tests build paths as work + "/name", so a trailing slash is dropped to keep the
        // separator single.
        if (!work.empty() && work.back() == '/')
            work.pop_back();
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    // Fixes the arguments that most tests don't vary. A null targets is replaced by a zeroed
    // structure, so the engine gets a valid pointer in either case; the other optional pointers
    // are passed on as they are. The return value is the engine's own code.
    int Make(const std::string& ref, const std::string& meas, const std::string& profile, bool dcp,
             EXPERT_SETTINGS* expert = nullptr, MakeProfileAbortProc abort = nullptr,
             TARGET_DEFINITIONS* targets = nullptr, const char* camera = "Test Cam",
             const csSpectrum* illuminant = nullptr)
    {
        TARGET_DEFINITIONS none;
        std::memset(&none, 0, sizeof none);
        // The order of the flags matters: the fifth one after the three paths selects the XYZ
        // connection space and is false here, so these runs use Lab unless dcp, the sixth, is set.
        return makeProfile(ref.c_str(), meas.c_str(), profile.c_str(), false, false, false, false, false, dcp, false,
                           0, camera, illuminant, nullptr, nullptr, nullptr, abort, targets ? targets : &none,
                           expert, work.c_str(), "Test copyright", "image info", "job data");
    }
};

// dE column of the report rows.
std::vector<double> ReportRows(const std::string& err)
{
    // Collects one dE per report row and silently skips every other line, so callers compare the
    // size of the result with the number of patches to notice a row that did not parse.
    std::vector<double> out;
    std::istringstream s(err);
    std::string line;
    while (std::getline(s, line)) {
        // Report rows: blanks, the index and a tab.
        size_t i = 0;
        while (i < line.size() && line[i] == ' ')
            ++i;
        // The count of leading blanks, which is also where the index starts. A row needs at least
        // two blanks, one digit or more and then a tab: "  12" and a tab passes, " 12" does not.
        const size_t digits = i;
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
            ++i;
        if (digits < 2 || i == digits || i >= line.size() || line[i] != '\t')
            continue;
        // The numbers follow the control text (which may be empty).
        const size_t control = line.find('\t', i + 1);
        // The search began just after the tab behind the index, so an empty control text gives two
        // adjacent tabs and still works. Without a second tab there are no numbers to read.
        if (control == std::string::npos)
            continue;
        std::istringstream f(line.substr(control));
        // All ten numbers must parse, because one failed extraction leaves the stream in a failed
        // state and the row is dropped. The dE is the seventh, v[6].
        double v[10];
        for (double& x : v)
            f >> x;
        if (f)
            out.push_back(v[6]);
    }
    return out;
}

// Reads the grid size straight from the tag's bytes. In the lut8 and lut16 tag types byte 8 holds
// the input channels, byte 9 the output channels and byte 10 the grid points. Returns -1 when the
// profile doesn't open or the tag is absent or too short.
int GridPointsOfA2B0(const std::string& path)
{
    cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!h)
        return -1;
    // With a null buffer cmsReadRawTag only returns the tag's size, so the first call sizes the
    // vector and the second fills it. A missing tag gives size 0 and an empty vector.
    std::vector<uint8_t> raw(cmsReadRawTag(h, cmsSigAToB0Tag, nullptr, 0));
    cmsReadRawTag(h, cmsSigAToB0Tag, raw.data(), cmsUInt32Number(raw.size()));
    cmsCloseProfile(h);
    return raw.size() > 10 ? raw[10] : -1;
}

// Shows that a run really asked the callback; the return code alone can't, since -1 also stands
// for an unreadable file.
int gAbortCalls = 0;
// Any run given this callback is told to stop the first time it asks.
int AbortAtOnce()
{
    ++gAbortCalls;
    return 1;
}

} // namespace

TEST_F(EngineRun, FullIccRunAgreesWithLittleCmsAndArgyll)
{
    const std::vector<Patch> patches = ColorChecker();
    // Later checks use the literal 24 and index patches up to 23, so a chart of another size has
    // to end the test here.
    ASSERT_EQ(patches.size(), 24u);
    const std::string ref = work + "/run.cie", meas = work + "/run.pix", profile = root + "/out/Cam.icc";
    mkdir((root + "/out").c_str(), 0755);
    WriteReference(ref, patches);
    WriteMeasurement(meas, patches);

    // The engine prints its report to stderr. The capture is closed before the first assertion, so
    // that a failed run can show the text.
    testing::internal::CaptureStderr();
    const int result = Make(ref, meas, profile, false);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 0) << err.substr(0, 2000);

    // The profile: version 2.0, a camera profile, readable by LittleCMS and iccdump.
    cmsHPROFILE h = cmsOpenProfileFromFile(profile.c_str(), "r");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cmsGetEncodedICCversion(h), 0x02000000u);
    EXPECT_EQ(cmsGetDeviceClass(h), cmsSigInputClass);
    int st = -1;
    // Only the exit status counts: iccdump has to parse the whole profile without complaint, and
    // its output is thrown away.
    Shell("iccdump -v1 '" + profile + "' >/dev/null 2>&1", &st);
    EXPECT_EQ(st, 0);

    // The report rows on stderr, one per patch; profcheck's average agrees.
    EXPECT_NE(err.find("DeltaE Report"), std::string::npos);
    EXPECT_NE(err.find("Profile Cam.icc, connection space = Lab"), std::string::npos);
    const std::vector<double> dE = ReportRows(err);
    ASSERT_EQ(dE.size(), 24u);
    // The size was asserted to be 24, so the division by it is sound, and the mean weighs each
    // patch equally.
    double mean = 0, peak = 0;
    for (double v : dE) {
        mean += v / dE.size();
        peak = std::max(peak, v);
    }
    EXPECT_LT(mean, 3.0);
    // profcheck reads ArgyllCMS's own .ti3 format, so the same patches are written a third time.
    // Its figures therefore come from the same chart as the engine's.
    const std::string ti3 = root + "/run.ti3";
    WriteTi3(ti3, patches);
    const std::string pc = Shell("profcheck '" + ti3 + "' '" + profile + "' 2>&1");
    // Finds the summary line and reads the number behind each label. The average is searched from
    // this position onwards, so an earlier "avg. = " in the output can't be taken by mistake.
    const size_t at = pc.find("errors: max. = ");
    ASSERT_NE(at, std::string::npos) << pc;
    // "errors: max. = m, avg. = a"
    const double pcPeak = testnum::parse(pc.c_str() + at + std::strlen("errors: max. = "));
    const size_t avgAt = pc.find("avg. = ", at);
    ASSERT_NE(avgAt, std::string::npos) << pc;
    const double pcAvg = testnum::parse(pc.c_str() + avgAt + std::strlen("avg. = "));
    // The report rows carry two decimals.
    EXPECT_NEAR(pcAvg, mean, 0.01) << pc;
    // Rounding to two decimals shifts a value by at most 0.005, so 0.01 leaves room for that and
    // little else.
    EXPECT_NEAR(pcPeak, peak, 0.01) << pc;

    // "_out.cie": one line per patch, each within dE76 1.0 of LittleCMS.
    const std::string out = work + "/run_out.cie";
    // The pointer is handed over by address, so whatever it points to after the call is the object
    // that is read and deleted below.
    CollectData* cmp = new CollectData();
    ASSERT_EQ(CollectTheData(out.c_str(), &cmp), 0);
    ASSERT_EQ(cmp->mCount, 24);
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    // Absolute colorimetric intent keeps the white of the chart in the result. With a relative
    // intent the Lab values would be scaled to the media white and could not be compared with the
    // file.
    cmsHTRANSFORM t = cmsCreateTransform(h, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    for (int i = 0; i < 24; ++i) {
        uint16_t rgb[3];
        // Scales 0 to 255 onto the 16-bit range: 255 * 257 = 65535 and 128 * 257 = 32896. The cast
        // drops any fraction.
        for (int k = 0; k < 3; ++k)
            rgb[k] = uint16_t(float(patches[i].rgb[k]) * 257.0);
        cmsCIELab l;
        cmsDoTransform(t, rgb, &l, 1);
        const LABCol& got = cmp->mEntries[i].Lab;
        const double d = std::sqrt((l.L - got.L) * (l.L - got.L) + (l.a - got.a) * (l.a - got.a) +
                                   (l.b - got.b) * (l.b - got.b));
        EXPECT_LT(d, 1.0) << patches[i].id;
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(h);
    delete cmp;
    const std::string text = ReadText(out);
    // The newlines on both sides keep BEGIN_DATA_FORMAT and END_DATA_FORMAT from matching. If the
    // start is missing, the second search begins at 0 instead of npos, and the assertions below
    // report the failure.
    const size_t begin = text.find("\nBEGIN_DATA\n"), end = text.find("\nEND_DATA\n", begin == std::string::npos ? 0 : begin);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // "\nBEGIN_DATA\n" has 12 characters, so counting starts at the first row. The end is moved
    // one further to include the newline that closes the last row; 24 rows then give 24 newlines.
    EXPECT_EQ(std::count(text.begin() + long(begin) + 12, text.begin() + long(end) + 1, '\n'), 24);

    // "CamData.CIE" with its DESCRIPTOR line.
    const std::string cam = ReadText(work + "/CamData.CIE");
    EXPECT_NE(cam.find("DESCRIPTOR\t\"UniqueCameraModel='Test Cam'\""), std::string::npos);
}

namespace {

// During a run the quick profile, called from another thread, finds the
// engine busy.
int gQuickDuringRun = 1;
// Lets only the first progress call of a run start the attempt; later calls return at once.
int gProgressCalls = 0;
// Runs inside the engine's progress callback. Joining the thread keeps the run inside the callback
// until the attempt is over, so the engine is certainly still in use. A quick profile that waited
// for the engine instead of returning would hang here.
void QuickDuringRun(int, int)
{
    if (gProgressCalls++ > 0)
        return;
    std::thread t([] {
        double device[3] = {128, 128, 128}, xyz[3] = {20, 20, 20};
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        float mean, max;
        char copyright[] = "c";
        gQuickDuringRun = CreateInputProfile(&buffer, &size, "Q", copyright, 1, nullptr, nullptr, device, xyz,
                                             nullptr, true, &mean, &max, nullptr, nullptr, nullptr);
        // The buffer started as null, so this is harmless when nothing was allocated and prevents
        // a leak if the call did succeed.
        std::free(buffer);
    });
    t.join();
}

} // namespace

TEST_F(EngineRun, BareNameInCameraFolderAndEngineLock)
{
    const std::vector<Patch> patches = ColorChecker();
    const std::string ref = work + "/bare.cie", meas = work + "/bare.pix";
    WriteReference(ref, patches);
    WriteMeasurement(meas, patches);
    TARGET_DEFINITIONS none;
    std::memset(&none, 0, sizeof none);
    // Both globals outlive a single test, so they are set afresh; a leftover count above 0 would
    // stop the callback from trying at all.
    gProgressCalls = 0;
    gQuickDuringRun = 1;
    testing::internal::CaptureStderr();
    const int result = makeProfile(ref.c_str(), meas.c_str(), "Bare.icc", false, false, false, false, true, false,
                                   false, 0, "Cam", nullptr, nullptr, nullptr, QuickDuringRun, nullptr, &none, nullptr,
                                   work.c_str(), nullptr, nullptr, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 0) << err.substr(0, 1000);
    EXPECT_EQ(gQuickDuringRun, kEngineBusy);
    // The folder name is expected to end in a separator, since the file name is appended to it
    // directly.
    const std::string folder = platform::cameraIccProfileFolder();
    ASSERT_FALSE(folder.empty());
    cmsHPROFILE h = cmsOpenProfileFromFile((folder + "Bare.icc").c_str(), "r");
    ASSERT_NE(h, nullptr);
    // The XYZ connection space gives a version 4.3 profile and its report.
    EXPECT_EQ(cmsGetEncodedICCversion(h), 0x04300000u);
    cmsCloseProfile(h);
    EXPECT_NE(err.find("Profile Bare.icc, connection space = XYZ"), std::string::npos);
    EXPECT_EQ(ReportRows(err).size(), 24u);
    EXPECT_TRUE(FileExists(work + "/bare_out.cie"));
}

// Method 3: at least 140 patches take the polynomial path (template lut of
// 33 points), fewer the matrix path (32 points).
struct PolyCase {
    int patches;
    // The value expected in byte 10 of the A2B0 tag, which reveals the path the engine took.
    int gridPoints;
};

// Joins the fixture's folders and Make with gtest's parameter access, so each case runs in a
// temporary home of its own.
class EngineRunPoly : public EngineRun, public ::testing::WithParamInterface<PolyCase> {
};

TEST_P(EngineRunPoly, PathByPatchCount)
{
    const PolyCase c = GetParam();
    const std::vector<Patch> patches = Synthetic(c.patches);
    const std::string ref = work + "/p.cie", meas = work + "/p.pix";
    const std::string profile = root + "/Poly" + std::to_string(c.patches) + ".icc";
    WriteReference(ref, patches);
    WriteMeasurement(meas, patches);
    // The third member is the method, here 3; the rest stays at zero.
    EXPERT_SETTINGS expert = {0, 0, 3, 0, 0, 0.0f, 0};
    testing::internal::CaptureStderr();
    const int result = Make(ref, meas, profile, false, &expert);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 0) << err.substr(0, 1000);
    EXPECT_EQ(GridPointsOfA2B0(profile), c.gridPoints);
    EXPECT_EQ(ReportRows(err).size(), size_t(c.patches));
}

// The two cases sit directly on either side of the limit, so moving it by one patch in either
// direction fails a case. The lambda names them Patches140 and Patches139, as gtest wants unique
// names without punctuation.
INSTANTIATE_TEST_SUITE_P(Counts, EngineRunPoly, ::testing::Values(PolyCase{140, 33}, PolyCase{139, 32}),
                         [](const ::testing::TestParamInfo<PolyCase>& info) {
                             return "Patches" + std::to_string(info.param.patches);
                         });

TEST_F(EngineRun, RefusalsAndAbort)
{
    const std::vector<Patch> patches = ColorChecker();
    const std::string ref = work + "/a.cie", meas = work + "/a.pix", profile = root + "/Abort.icc";
    WriteReference(ref, patches);
    WriteMeasurement(meas, patches);

    // Work folder: null or a shared folder is refused.
    TARGET_DEFINITIONS none;
    std::memset(&none, 0, sizeof none);
    // The cast gives the null entry the same type as the strings; a bare nullptr would leave the
    // list without a common type and it would not compile.
    for (const char* folder : {static_cast<const char*>(nullptr), "/tmp", ""}) {
        EXPECT_EQ(makeProfile(ref.c_str(), meas.c_str(), profile.c_str(), false, false, false, false, false, false,
                              false, 0, "Cam", nullptr, nullptr, nullptr, nullptr, nullptr, &none, nullptr, folder,
                              nullptr, nullptr, nullptr),
                  kEngineBadWorkFolder);
    }
    // A DCP needs a camera name.
    EXPECT_EQ(Make(ref, meas, root + "/x.dcp", true, nullptr, nullptr, nullptr, ""), kDCPNoCameraName);
    // A missing file.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Make(work + "/missing.cie", meas, profile, false), -1);
    // Ends the capture and drops the text. gtest allows only one stderr capture at a time, so it
    // has to be closed before the next one starts.
    testing::internal::GetCapturedStderr();

    // Abort during the matrix fit: -1 and no profile, no comparison file.
    gAbortCalls = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Make(ref, meas, profile, false, nullptr, AbortAtOnce), -1);
    testing::internal::GetCapturedStderr();
    // The missing file above gave -1 as well, so this count is what ties the result to the abort.
    EXPECT_GT(gAbortCalls, 0);
    EXPECT_FALSE(FileExists(profile));
    EXPECT_FALSE(FileExists(work + "/a_out.cie"));

    // Abort in the polynomial path's exponent search: -32747, no profile.
    const std::vector<Patch> many = Synthetic(140);
    // Overwrites the two files with 140 patches, the smallest number that takes the polynomial
    // path with method 3. The 24 patches used before would run the matrix fit again and return its
    // code.
    WriteReference(ref, many);
    WriteMeasurement(meas, many);
    EXPERT_SETTINGS poly = {0, 0, 3, 0, 0, 0.0f, 0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(Make(ref, meas, profile, false, &poly, AbortAtOnce), -32747);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(FileExists(profile));
}

// A pipe where the run reads its reference or its measurement is refused as
// an unreadable file at once; nothing waits for a writer.
TEST_F(EngineRun, PipesInPlaceOfTheInputFilesAreRefusedAtOnce)
{
    const std::vector<Patch> patches = ColorChecker();
    const std::string ref = work + "/a.cie", meas = work + "/a.pix", profile = root + "/Pipe.icc";
    const std::string refPipe = work + "/pipe.cie", measPipe = work + "/pipe.pix";
    WriteReference(ref, patches);
    WriteMeasurement(meas, patches);
    // Opening a pipe for reading normally blocks until somebody opens it for writing, and nobody
    // does here. A run that simply opened its input would never come back.
    ASSERT_EQ(mkfifo(refPipe.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(measPipe.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string ref, meas;
    };
    // Each case swaps one input for a pipe and keeps the other one valid, so a refusal can only
    // come from the pipe.
    const Case cases[] = {
        {"reference", refPipe, meas},
        {"measurement", ref, measPipe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run's code, negated, as the child's exit code; -1 when it waited.
        const int code = testsupport::exitCodeWithin(
            [&] {
                // Keeps the engine's messages out of the test output. This happens in the child,
                // so the stderr of the test process stays open.
                std::fclose(stderr);
                return -Make(c.ref, c.meas, profile, false);
            },
            60);
        // Make returns -1 for an unreadable file. Exit codes hold only 0 to 255, so it is negated
        // and arrives as 1, which differs from the helper's own -1 for a run that waited.
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(FileExists(profile));
    }
}

TEST_F(EngineRun, DcpRunOneAndTwoIlluminants)
{
    const std::vector<Patch> patches = ColorChecker();
    const std::string ref = work + "/d.cie", meas = work + "/d.pix";
    WriteReference(ref, patches);
    WriteMeasurement(meas, patches);
    const std::string dcp = root + "/Studio.dcp";
    testing::internal::CaptureStderr();
    const int result = Make(ref, meas, dcp, true, nullptr, nullptr, nullptr, "NIKON CORPORATION NIKON D850");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 0) << err.substr(0, 1000);
    // Returns the bare value of one tag: -s3 leaves out the tag name and -n gives numbers instead
    // of words. The final newline is removed so that values compare exactly, and an absent tag
    // yields an empty string.
    auto exif = [](const std::string& file, const std::string& tag) {
        std::string v = Shell("exiftool -m -s3 -n -" + tag + " '" + file + "' 2>/dev/null");
        while (!v.empty() && v.back() == '\n')
            v.pop_back();
        return v;
    };
    // The camera was passed as "NIKON CORPORATION NIKON D850", so the longer maker name must have
    // been dropped. The profile name below comes from the file name Studio.dcp.
    EXPECT_EQ(exif(dcp, "UniqueCameraModel"), "NIKON D850");
    EXPECT_EQ(exif(dcp, "ProfileName"), "Studio");
    EXPECT_EQ(exif(dcp, "CalibrationIlluminant1"), "17");
    EXPECT_FALSE(exif(dcp, "ColorMatrix1").empty());
    EXPECT_FALSE(Shell("exiftool -m -b -ProfileToneCurve '" + dcp + "'").empty());
    EXPECT_FALSE(FileExists(work + "/d_out.cie"));
    // A single shot must give a single matrix; an empty string means the tag isn't there.
    EXPECT_TRUE(exif(dcp, "ColorMatrix2").empty());

    // Two shots of one spectral chart (D65 first, then A): two matrices.
    const int m = 24;
    std::ofstream r(work + "/two.cie"), q(work + "/two.pix");
    r << "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID";
    // Writes 36 band names, since (730 - 380) / 10 + 1 = 36. The rows below loop over the same
    // wavelengths, and the two loops must stay alike or values and columns no longer match.
    for (int w = 380; w <= 730; w += 10)
        r << " R_" << w;
    r << "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    q << "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    for (int shot = 0; shot < 2; ++shot)
        for (int i = 0; i < m; ++i) {
            // Smooth reflectances: a base and a bump whose centre walks the range.
            const double centre = 400.0 + 320.0 * i / (m - 1), base = 5.0 + 80.0 * (i % 6 == 0) + 2.0 * (i % 5);
            double rgb[3] = {0, 0, 0}, norm[3] = {0, 0, 0};
            // Numbering continues across the shots, so the second one starts at P24 and no name
            // occurs twice.
            r << "P" << shot * m + i;
            for (int w = 380; w <= 730; w += 10) {
                // Limits the sum to a possible reflectance: patch 0 would reach 85 + 60 = 145
                // percent at 400 nm.
                const double refl = std::min(95.0, base + 60.0 * std::exp(-(w - centre) * (w - centre) / 3000.0));
                r << " " << refl;
                // A crude camera: three bands, light flat (D65) or rising (A).
                const double light = shot == 0 ? 1.0 : (w - 300.0) / 300.0;
                // The bands overlap on purpose of the arithmetic: green shares 570 to 590 nm with
                // red and 480 to 490 nm with blue, so the channels aren't independent.
                const double band[3] = {w >= 570 ? 1.0 : 0.0, (w >= 480 && w < 600) ? 1.0 : 0.0, w < 500 ? 1.0 : 0.0};
                for (int k = 0; k < 3; ++k) {
                    rgb[k] += band[k] * light * refl / 100.0;
                    norm[k] += band[k] * light;
                }
            }
            r << "\n";
            q << "P" << shot * m + i;
            // Dividing by norm, the response to a perfect white under the same light, balances
            // each shot, so white would be 255 in both. An even 50 percent reflectance gives 255 *
            // 0.5^(1/2.2), about 186.
            for (int k = 0; k < 3; ++k)
                q << " " << 255.0 * std::pow(rgb[k] / norm[k], 1 / 2.2);
            q << "\n";
        }
    r << "END_DATA\n";
    q << "END_DATA\n";
    // Both streams must be closed before the run, or rows still sitting in their buffers would be
    // missing from the files.
    r.close();
    q.close();
    TARGET_DEFINITIONS targets;
    std::memset(&targets, 0, sizeof targets);
    // The second shot starts at patch 24; the start of the first is the 0 left by memset.
    targets.chartCount = 2;
    targets.firstPatch[1] = m;
    EXPERT_SETTINGS expert = {1, 0, 0, 0, 0, 0.0f, 0};
    const std::string two = root + "/Two.dcp";
    testing::internal::CaptureStderr();
    const int twoResult = Make(work + "/two.cie", work + "/two.pix", two, true, &expert, nullptr, &targets, "Cam");
    const std::string twoErr = testing::internal::GetCapturedStderr();
    ASSERT_EQ(twoResult, 0) << twoErr.substr(0, 1000);
    // The EXIF light source codes are 17 for standard light A and 21 for D65. The D65 shot stands
    // first in the files, so the engine has to put A in the first slot regardless of the order.
    EXPECT_EQ(exif(two, "CalibrationIlluminant1"), "17");
    EXPECT_EQ(exif(two, "CalibrationIlluminant2"), "21");
    EXPECT_FALSE(exif(two, "ColorMatrix2").empty());
    // Equal matrices would mean that both slots were filled from the same shot.
    EXPECT_NE(exif(two, "ColorMatrix1"), exif(two, "ColorMatrix2"));

    // Files that do not hold exactly two shots are refused.
    targets.firstPatch[1] = m + 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Make(work + "/two.cie", work + "/two.pix", root + "/Bad.dcp", true, &expert, nullptr, &targets, "Cam"),
              kResultCountMismatch);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(FileExists(root + "/Bad.dcp"));
}

TEST(EngineRunRecords, FillFromArguments)
{
    // The same records serve all calls in this test, so each call has to overwrite what the one
    // before left behind.
    MakeProfileRecords r;
    const std::string longText(300, 'c');
    // Each row pairs arguments with expected fields. A formula of -1 becomes 2 while other values
    // pass through; dcp forces the XYZ space even when xyz is false; a text of 300 characters is
    // cut to 255.
    struct Case {
        const char* name;
        const char* copyright;
        bool xyz, dcp;
        int formula;
        size_t copyrightLength;
        uint32_t space;
        int expectFormula;
    } cases[] = {
        {"null copyright", nullptr, false, false, -1, 0, kSpaceLab, 2},
        {"long copyright", longText.c_str(), true, false, 3, 255, kSpaceXYZ, 3},
        {"dcp alone", "c", false, true, 0, 1, kSpaceXYZ, 0},
        {"both", "c", true, true, 1, 1, kSpaceXYZ, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillMakeProfileRecords(&r, "r.cie", "m.pix", "p.icc", true, false, true, false, c.xyz, c.dcp, false,
                               c.formula, "Cam", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "/w",
                               c.copyright, nullptr, nullptr);
        if (c.copyright)
            EXPECT_EQ(std::strlen(r.copyright), c.copyrightLength);
        else
            EXPECT_GT(std::strlen(r.copyright), 0u);
        EXPECT_EQ(r.creationFlags.connectionSpace, c.space);
        EXPECT_EQ(r.creationFlags.deltaEFormula, c.expectFormula);
        EXPECT_EQ(r.request.creator, FourCharCode('k', 'v', 'l', 'r'));
        EXPECT_STREQ(r.request.measurementPath, "m.pix");
        EXPECT_STREQ(r.request.referencePath, "r.cie");
        EXPECT_EQ(r.creationFlags.transparency, 1);
        EXPECT_EQ(r.dataFlags.maintainOriginalGray, 1);
        EXPECT_EQ(r.dataFlags.polyQuality, 5);
        EXPECT_EQ(r.progress.total, 100);
    }

    // Preferences: enable 0 changes nothing; kind 7 only the overlaid options.
    MAKE_PROFILE_PREFS prefs;
    std::memset(&prefs, 0, sizeof prefs);
    prefs.kind = 0;
    prefs.iterateOnGamma = 0;
    FillMakeProfileRecords(&r, "r", "m", "p", false, false, false, false, false, false, false, 0, "", nullptr,
                           &prefs, nullptr, nullptr, nullptr, nullptr, nullptr, "/w", "c", nullptr, nullptr);
    // prefs holds zeros for both fields, so the 5 and the 1 show that it was not applied.
    EXPECT_EQ(r.dataFlags.polyQuality, 5);
    EXPECT_EQ(r.dataFlags.iterateOnGamma, 1);
    prefs.enable = 1;
    prefs.kind = 7;
    prefs.useWhiteValue = 1;
    prefs.whiteValue = 51;
    FillMakeProfileRecords(&r, "r", "m", "p", false, false, false, false, false, false, false, 0, "", nullptr,
                           &prefs, nullptr, nullptr, nullptr, nullptr, nullptr, "/w", "c", nullptr, nullptr);
    // For kind 7 the zero polyQuality in prefs is passed over, while iterateOnGamma is taken from
    // it.
    EXPECT_EQ(r.dataFlags.polyQuality, 5);
    EXPECT_EQ(r.dataFlags.iterateOnGamma, 0);
    // The white value is given on the 0 to 255 scale and stored as a fraction: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(r.dataFlags.targetWhiteRGB[1], 0.2f);
    EXPECT_EQ(r.dataFlags.useTargetWhiteRGB, 1);
    prefs.kind = 3;
    prefs.polyQuality = 4;
    FillMakeProfileRecords(&r, "r", "m", "p", false, false, false, false, false, false, false, 0, "", nullptr,
                           &prefs, nullptr, nullptr, nullptr, nullptr, nullptr, "/w", "c", nullptr, nullptr);
    // With kind 3 the quality does come from the preferences, unlike with kind 7 above.
    EXPECT_EQ(r.dataFlags.polyQuality, 4);

    // Expert settings copied one to one.
    EXPERT_SETTINGS expert = {1, 1, 7, 3, 4, 0.5f, 1};
    FillMakeProfileRecords(&r, "r", "m", "p", false, false, false, false, false, false, false, 0, "", nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, &expert, "/w", "c", nullptr, nullptr);
    EXPECT_EQ(r.creationFlags.method, 7);
    EXPECT_EQ(r.creationFlags.cameraIlluminant, 1);
    EXPECT_FLOAT_EQ(r.creationFlags.exposureOffset, 0.5f);
    EXPECT_EQ(r.creationFlags.neutralWhite, 1);
}

TEST(EngineRunRecords, IlluminantSpectrumStrides)
{
    // Up to 120 samples are copied as they are; longer spectra are thinned. 121 samples at 1 nm
    // become 25 at 5 nm, ending at 380 + 24 * 5 = 500. For 1201 samples a step of 10 would still
    // give 121, and 20 is expected, leaving 61.
    struct Case {
        unsigned count, start, inc;
        int samples, step, end;
    } cases[] = {
        {81, 380, 5, 81, 5, 780},
        {120, 380, 1, 120, 1, 499},
        {121, 380, 1, 25, 5, 500},
        {401, 380, 1, 81, 5, 780},
        {1201, 300, 1, 61, 20, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<float> v(c.count);
        // Each value equals its own index, so a copied value tells which source sample it was
        // taken from.
        for (unsigned i = 0; i < c.count; ++i)
            v[i] = float(i);
        csSpectrum s(v.data(), c.count, c.start, c.inc);
        SPECTRUM out;
        CopyIlluminantSpectrum(&s, &out);
        EXPECT_EQ(out.start, int(c.start));
        EXPECT_EQ(out.step, c.step);
        EXPECT_EQ(out.end, c.end);
        EXPECT_EQ((out.end - out.start) / out.step + 1, c.samples);
        // Checks that thinning picks samples and doesn't average them. For 401 samples the last
        // one kept has index 80 * (5 / 1) = 400, so its value must be 400.
        EXPECT_DOUBLE_EQ(out.values[c.samples - 1], double(std::min<unsigned>((c.samples - 1) * (c.step / c.inc),
                                                                             c.count - 1)));
    }
    SPECTRUM out;
    // A null pointer and a spectrum without samples must both yield a start of 0 and not fail.
    CopyIlluminantSpectrum(nullptr, &out);
    EXPECT_EQ(out.start, 0);
    csSpectrum empty;
    CopyIlluminantSpectrum(&empty, &out);
    EXPECT_EQ(out.start, 0);
}

TEST(EngineRunRecords, ComparisonPaths)
{
    // Only a dot inside the last path component starts an extension, and only the last such dot.
    // The dot in the folder a.b doesn't count, and a leading dot as in .hidden belongs to the
    // name.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/w/ref.cie", "/w/ref_out.cie"},
        {"ref.cie", "ref_out.cie"},
        {"/w/a.b/ref", "/w/a.b/ref_out.cie"},
        {"/w/ref", "/w/ref_out.cie"},
        {"/w/.hidden", "/w/.hidden_out.cie"},
        {"/w/x.y.cie", "/w/x.y_out.cie"},
    };
    for (const Case& c : cases) {
        std::string p;
        ASSERT_TRUE(ComparisonPath(c.in, &p)) << c.in;
        EXPECT_EQ(p, c.out);
    }
    std::string p;
    // No path can be built from an empty string or from a folder without a file name, and a name
    // of 5000 characters is refused instead of being cut.
    EXPECT_FALSE(ComparisonPath("", &p));
    EXPECT_FALSE(ComparisonPath("/w/", &p));
    EXPECT_FALSE(ComparisonPath(std::string(5000, 'a').c_str(), &p));
}

TEST(EngineRunCheck, IgnoredGreyAndBadReference)
{
    // A profile whose device values are sRGB: the check against sRGB's own
    // Lab gives differences near 0 and counts only the patches that count.
    char tmpl[] = "/tmp/enginerun-check-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string path = dir + "/srgb.icc";
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsSaveProfileToFile(srgb, path.c_str());
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);

    CollectData meas, ref;
    meas.mAllocate(4);
    ref.mAllocate(4);
    // Declares that the entries hold Lab; the check relies on this declaration, as the last part
    // of the test shows.
    ref.mDeviceSpace = kSpaceLab;
    // Covers an ordinary patch, an ignored one and two that tell grey from its lookalike: "GB1"
    // counts as grey, while "BG" has the same letters in another order and doesn't.
    const char* controls[4] = {"N", "I", "GB1", "BG"};
    const float dev[4][3] = {{255, 255, 255}, {10, 200, 30}, {128, 128, 128}, {200, 100, 50}};
    for (int i = 0; i < 4; ++i) {
        std::strcpy(meas.mEntries[i].control, controls[i]);
        // A dE is never negative, so a -5 that survives proves that the check left the field
        // alone.
        meas.mEntries[i].dE = -5.0f;
        uint16_t rgb[3];
        for (int k = 0; k < 3; ++k) {
            meas.mEntries[i].device[k] = dev[i][k];
            rgb[k] = uint16_t(dev[i][k] * 257.0f);
        }
        cmsCIELab l;
        cmsDoTransform(t, rgb, &l, 1);
        // The reference is the profile's own answer for the same device values, so apart from
        // rounding each difference is 0 until one is changed on purpose.
        ref.mEntries[i].Lab = LABCol{float(l.L), float(l.a), float(l.b)};
    }
    ref.mEntries[3].Lab.L += 2.0f;  // one patch off by dE 2
    DeltaE_Report report = {-5, -5, -5, -5, -5, -5, -5};
    testing::internal::CaptureStderr();
    ASSERT_EQ(CheckICC_ScanProfile(path.c_str(), &meas, &ref, 0, &report, nullptr), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // The patch marked "I" gets no row, which leaves three of four.
    EXPECT_EQ(ReportRows(err).size(), 3u);
    EXPECT_FLOAT_EQ(meas.mEntries[1].dE, -5.0f);  // ignored: untouched
    EXPECT_NEAR(report.maxDE, 2.0, 0.05);
    // The differences 0, 0 and 2 are averaged over the three counted patches, giving 0.67;
    // including the ignored one would give 0.5.
    EXPECT_NEAR(report.meanDE, 2.0 / 3.0, 0.05);
    EXPECT_NEAR(report.greyMeanDE, 0.0, 0.05);  // only "GB1" is grey
    EXPECT_GT(report.stdDevDE, 0.5f);

    // The memory forms: one set holding device values and Lab, and one patch.
    std::vector<uint8_t> bytes = {};
    {
        std::ifstream f(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    CollectData both;
    both.mAllocate(4);
    both.mDeviceSpace = kSpaceRGB;
    both.mColorSpace = kSpaceLab;
    for (int i = 0; i < 4; ++i) {
        // Copies the whole entry, control code included, so the same patch is ignored again. The
        // Lab value then has to be replaced by the reference's.
        both.mEntries[i] = meas.mEntries[i];
        both.mEntries[i].Lab = ref.mEntries[i].Lab;
    }
    DeltaE_Report memReport = {-5, -5, -5, -5, -5, -5, -5};
    testing::internal::CaptureStderr();
    ASSERT_EQ(CheckICC_ScanProfile(bytes.data(), bytes.size(), &both, 0, &memReport, nullptr), 0);
    G_COLOR out;
    G_COLOR in = both.mEntries[3];
    // An arbitrary number that must turn up in the output patch, showing that its identity is
    // carried over.
    in.sampleID = 7;
    ASSERT_EQ(CheckICC_ScanProfile(bytes.data(), bytes.size(), &in, &out, 0, nullptr), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_NEAR(memReport.meanDE, report.meanDE, 1e-4);
    EXPECT_NEAR(memReport.maxDE, report.maxDE, 1e-4);
    EXPECT_NEAR(out.dE, 2.0, 0.05);
    // The output holds the Lab value found through the profile, not the reference. That reference
    // was raised by 2 in L, so the result lies 2 below it.
    EXPECT_NEAR(out.Lab.L, in.Lab.L - 2.0f, 0.05);
    EXPECT_EQ(out.sampleID, 7);

    // A reference without colorimetry.
    ref.mDeviceSpace = kSpaceRGB;
    ref.mColorSpace = kSpaceNone;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CheckICC_ScanProfile(path.c_str(), &meas, &ref, 0, &report, nullptr), kResultNoColorimetry);
    // A missing profile: the platform's code.
    EXPECT_NE(CheckICC_ScanProfile((dir + "/none.icc").c_str(), &meas, &ref, 0, &report, nullptr), 0);
    testing::internal::GetCapturedStderr();
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    std::system(("rm -rf '" + dir + "'").c_str());
}
