// The matrix camera-profile pipeline end to end: ColorChecker reference values,
// synthetic camera RGB, profiles checked with LittleCMS and ArgyllCMS.
#include "CreateScanProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <lcms2.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CollectData.h"
#include "ICC_CameraProfile.h"
#include "FitTestData.h"
#include "TestNumbers.h"

namespace {

// Owns a fresh directory for one test and deletes it with its contents at the end. The path is
// empty when the directory could not be made, which SetUp checks before a test uses it.
struct TempDir {
    std::string path;
    TempDir()
    {
        // A writable array rather than a pointer to a literal, because mkdtemp replaces the X
        // characters in place.
        char tmpl[] = "/tmp/ostrel-pipeline-XXXXXX";
        const char* p = mkdtemp(tmpl);
        path = p ? p : "";
    }
    ~TempDir()
    {
        // The overload with an error code keeps remove_all from throwing out of the destructor; a
        // failed removal is ignored.
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

// LittleCMS profile handles are plain void pointers, so a unique_ptr to void with this deleter
// closes them on each way out of a test, including a failed ASSERT. The deleter does not run for a
// null handle.
struct ProfileDeleter {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using ProfilePtr = std::unique_ptr<void, ProfileDeleter>;

// Measurement (camera RGB) and reference (ColorChecker) sets of one run.
struct RunSets {
    // Raw pointers, because CreateScanPowProfile takes over both sets and releases them, on
    // failure too. A test must not touch them after that call. Both stay null if either set could
    // not be made.
    CollectData* measurement = nullptr;
    CollectData* reference = nullptr;
};

// Inverse of the model's bias shaper with parameter kCameraBias: camera values
// of linear light, as a raw camera with a mild tone curve gives them.
const double kCameraBias = 0.35;

double BiasCurve(double t, double k)
{
    return t / ((1.0 / k - 2.0) * (1.0 - t) + 1.0);
}

// The ColorChecker with camera RGB from its XYZ through the ROMM matrix of
// the fit tests and the inverse bias shaper.
std::unique_ptr<CollectData> CameraSet()
{
    std::unique_ptr<CollectData> set = fittest::MergedColorChecker();
    if (!set)
        return nullptr;
    double inv[3][3];
    fittest::Invert3(fittest::kCameraToXYZ, inv);
    for (int i = 0; i < set->mCount; ++i) {
        XYZCol xyz;
        if (set->mXYZ_Entry(i, &xyz) != 0)
            return nullptr;
        // Brings XYZ from the scale with white at Y = 100 to the one with Y = 1, so that the
        // linear camera values below come out within 0 to 1.
        const double v[3] = {xyz.X / 100.0, xyz.Y / 100.0, xyz.Z / 100.0};
        for (int c = 0; c < 3; ++c) {
            // Negative light is cut to 0 here and light above 1 on the next line, which keeps the
            // curve's argument in its range. The parameter 1 - 0.35 = 0.65 gives the inverse
            // shaper: linear 0.35 becomes 0.35 / 0.7 = 0.5 and is stored as 127.5 on the device
            // scale of 0 to 255.
            const double lin = std::max(0.0, inv[c][0] * v[0] + inv[c][1] * v[1] + inv[c][2] * v[2]);
            set->mEntries[i].device[c] = float(255.0 * BiasCurve(std::min(lin, 1.0), 1.0 - kCameraBias));
        }
    }
    return set;
}

// Builds new sets for each run, since a run uses them up. The fixture keeps its own copies for the
// comparison afterwards.
RunSets MakeSets()
{
    RunSets s;
    std::unique_ptr<CollectData> reference = fittest::ReadColorChecker();
    std::unique_ptr<CollectData> merged = CameraSet();
    if (!reference || !merged)
        return s;
    // Ownership is given up only once both sets exist; on the early return above, the unique_ptrs
    // still free whichever one was made.
    s.reference = reference.release();
    s.measurement = merged.release();
    return s;
}

PROF_CREATION_FLAGS CreationFlags(uint32_t pcs, const char* tempFolder)
{
    PROF_CREATION_FLAGS cf;
    // Clears the fields not set below, so the optional features they control, such as the transfer
    // curves, stay off unless a test turns them on.
    std::memset(&cf, 0, sizeof(cf));
    cf.creator = FourCharCode('k', 'v', 'l', 'r');
    // Static, because the returned structure holds only a pointer to the text and outlives this
    // function.
    static char copyright[] = "Copyright test";
    cf.copyright = copyright;
    cf.connectionSpace = pcs;
    cf.method = 0;
    cf.deltaEFormula = 0;
    // Holds double and single quotes, a control character and a newline, so that the chart file
    // shows whether the name was cleaned; "Test Camera X" is what should be left.
    cf.cameraName = "Test \"Cam\"\x01\nera 'X'";
    // Only the pointer is kept, so the caller's string must stay alive and unchanged until the
    // profile has been made.
    cf.tempFolder = tempFolder;
    return cf;
}

DATA_FLAGS PlainDataFlags()
{
    DATA_FLAGS df;
    std::memset(&df, 0, sizeof(df));
    df.iterateOnGammaBasic = 1;
    return df;
}

// Lab of the 24 camera values through the profile (relative colorimetric).
bool ProfileLab(cmsHPROFILE profile, const CollectData& camera, std::vector<cmsCIELab>* out)
{
    ProfilePtr lab(cmsCreateLab4Profile(nullptr));
    // Without cmsFLAGS_NOOPTIMIZE LittleCMS may replace the profile's stages by a resampled table,
    // and the test would then measure that approximation as well.
    cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    if (!t)
        return false;
    for (int i = 0; i < camera.mCount; ++i) {
        // LittleCMS takes floating-point RGB as 0 to 1, while the sets store 0 to 255.
        const double rgb[3] = {camera.mEntries[i].device[0] / 255.0, camera.mEntries[i].device[1] / 255.0,
                               camera.mEntries[i].device[2] / 255.0};
        cmsCIELab l;
        cmsDoTransform(t, rgb, &l, 1);
        // Results are appended in patch order and the callers index them like the reference set,
        // so the vector passed in must be empty.
        out->push_back(l);
    }
    cmsDeleteTransform(t);
    return true;
}

// Grid points per input of the A2B0 tag, read from its bytes.
int A2B0GridPoints(cmsHPROFILE profile)
{
    // A call without a buffer returns the tag's size, or 0 if there is no such tag. The check for
    // 32 bytes below covers the fixed offsets read from either type.
    const cmsUInt32Number size = cmsReadRawTag(profile, cmsSigAToB0Tag, nullptr, 0);
    std::vector<unsigned char> tag(size);
    if (size < 32 || cmsReadRawTag(profile, cmsSigAToB0Tag, tag.data(), size) != size)
        return -1;
    // In a lut16 tag, byte 8 is the number of inputs, byte 9 the number of outputs and byte 10 the
    // grid points, the same for each input.
    if (std::memcmp(tag.data(), "mft2", 4) == 0)
        return tag[10];
    // An mAB tag stores the big-endian offset of its CLUT at bytes 24 to 27, and the CLUT begins
    // with one grid count per input. The first count is returned, after checking that the offset
    // lies inside the tag.
    if (std::memcmp(tag.data(), "mAB ", 4) == 0) {
        const uint32_t clut = (uint32_t(tag[24]) << 24) | (uint32_t(tag[25]) << 16) | (uint32_t(tag[26]) << 8) | tag[27];
        return clut < size ? tag[clut] : -1;
    }
    return -1;
}

// A file that cannot be opened gives an empty string, so a search in the result fails in the test
// that asked for it.
std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A .ti3 of the camera values (0..100) with the reference Lab.
void WriteTi3(const std::string& path, const CollectData& camera, const CollectData& reference)
{
    std::ofstream f(path);
    f << "CTI3\n\nDESCRIPTOR \"test\"\nORIGINATOR \"test\"\nDEVICE_CLASS \"INPUT\"\nCOLOR_REP \"RGB_LAB\"\n\n"
      << "NUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\n"
      << "NUMBER_OF_SETS " << camera.mCount << "\nBEGIN_DATA\n";
    f.setf(std::ios::fixed);
    f.precision(5);
    // Patches are paired by index, so both sets must be in the same order. Dividing by 2.55 turns
    // 0 to 255 into the percentages of the .ti3 format: 127.5 becomes 50.
    for (int i = 0; i < camera.mCount; ++i) {
        LABCol lab = reference.mEntries[i].Lab;
        const float* d = camera.mEntries[i].device;
        f << (i + 1) << " " << d[0] / 2.55 << " " << d[1] / 2.55 << " " << d[2] / 2.55 << " " << lab.L << " "
          << lab.a << " " << lab.b << "\n";
    }
    f << "END_DATA\n";
}

// Runs a command without a shell; its standard output.
std::string RunTool(const std::vector<std::string>& args, int* status)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return "";
    pid_t pid = fork();
    if (pid == 0) {
        // Once standard output is a copy of the write end, both original descriptors can be
        // closed; the copy stays open across the exec.
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the argument list by this null pointer. The other entries point
        // into the strings of args, which live until the exec.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if the exec failed. _exit skips the exit handlers and stream buffers copied
        // from the test process, and 127 is the shell's code for a command not found, so a missing
        // tool fails the status check.
        _exit(127);
    }
    // The parent has to drop its write end, or the read loop below would never see the end of the
    // output.
    close(pipefd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof(buf))) > 0)
        out.append(buf, size_t(n));
    close(pipefd[0]);
    // Waiting comes after reading: a child that has filled the pipe blocks until somebody reads,
    // so waiting first could hang both processes.
    waitpid(pid, status, 0);
    return out;
}

// Gives each test its own directory and its own pair of sets to judge the finished profile by. The
// sets handed to the pipeline come from MakeSets instead, because the pipeline releases what it is
// given.
class PipelineTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<CollectData> reference = fittest::ReadColorChecker();
    std::unique_ptr<CollectData> camera = CameraSet();

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // directory and both sets without further checks.
        ASSERT_FALSE(dir.path.empty());
        ASSERT_TRUE(reference && camera) << fittest::kColorCheckerPath;
    }

    // Sends the camera values through the finished profile and holds each patch to a CIEDE2000
    // difference below 1 from its reference Lab. An ASSERT in here ends only this method, not the
    // test that called it.
    void ExpectMatchesReference(cmsHPROFILE profile)
    {
        std::vector<cmsCIELab> labs;
        ASSERT_TRUE(ProfileLab(profile, *camera, &labs));
        ASSERT_EQ(int(labs.size()), reference->mCount);
        for (int i = 0; i < reference->mCount; ++i) {
            SCOPED_TRACE(reference->mEntries[i].name);
            const LABCol& r = reference->mEntries[i].Lab;
            cmsCIELab ref = {r.L, r.a, r.b};
            EXPECT_LT(cmsCIE2000DeltaE(&ref, &labs[i], 1, 1, 1), 1.0);
        }
    }
};

TEST_F(PipelineTest, Version2LabProfileMatchesReferenceAndProfcheck)
{
    RunSets sets = MakeSets();
    ASSERT_TRUE(sets.measurement && sets.reference);
    PROF_STRUCTURE record;
    std::memset(&record, 0, sizeof(record));
    PROF_CREATION_FLAGS cf = CreationFlags(kSpaceLab, dir.path.c_str());
    DATA_FLAGS df = PlainDataFlags();
    // No colour difference is negative, so the start values of -5 let the check for meanDE >= 0
    // show that the report was filled in.
    DeltaE_Report report = {-5, -5, -5, -5, -5, -5, -5};
    // At 0.5 the bias curve is a straight line, so the fit starts away from the camera's 0.35 and
    // has to find it.
    float shaper[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const std::string path = dir.path + "/Camera.icc";
    short err = CreateScanPowProfile(sets.measurement, sets.reference, record, path.c_str(), shaper, &df, &cf,
                                     &report, nullptr, nullptr, nullptr);
    ASSERT_EQ(err, 0);
    // The camera is a matrix and curves: the fit is all but exact.
    EXPECT_GE(report.meanDE, 0.0f);
    EXPECT_LT(report.meanDE, 0.02f);
    EXPECT_GE(report.maxDE, report.meanDE);
    EXPECT_LT(report.maxDE, 0.05f);

    ProfilePtr profile(cmsOpenProfileFromFile(path.c_str(), "r"));
    ASSERT_TRUE(profile);
    EXPECT_NEAR(cmsGetProfileVersion(profile.get()), 2.0, 1e-6);
    EXPECT_EQ(cmsGetPCS(profile.get()), cmsSigLabData);
    EXPECT_EQ(cmsGetColorSpace(profile.get()), cmsSigRgbData);
    EXPECT_EQ(cmsGetDeviceClass(profile.get()), cmsSigInputClass);
    EXPECT_EQ(A2B0GridPoints(profile.get()), 32);
    char description[64] = {};
    cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", description, sizeof(description));
    // The description is the profile's file name without its extension, not the camera name from
    // the flags.
    EXPECT_STREQ(description, "Camera");
    ExpectMatchesReference(profile.get());

    // The chart file of the run, with the camera name made safe for its quotes.
    const std::string camData = ReadText(dir.path + "/" + kCamDataFileName);
    EXPECT_NE(camData.find("DESCRIPTOR\t\"UniqueCameraModel='Test Camera X'\""), std::string::npos) << camData;

    // ArgyllCMS reads the lookup table as the lut16 the pipeline made.
    int status = -1;
    const std::string dump = RunTool({"iccdump", "-v2", "-t", "A2B0", path}, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dump;
    for (const char* line : {"Lut16:", "Input Channels = 3", "Output Channels = 3", "CLUT resolution = 32",
                             "Input Table entries = 256", "Output Table entries = 256"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;

    // ArgyllCMS's own check of the profile (CIE76) agrees with LittleCMS's reading of it, and the
    // profile is no better than the fit it was made from.
    const std::string ti3 = dir.path + "/check.ti3";
    WriteTi3(ti3, *camera, *reference);
    // The option -I r selects relative colorimetric, the intent ProfileLab uses; otherwise the two
    // sets of differences could not be compared.
    const std::string out = RunTool({"profcheck", "-I", "r", ti3, path}, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    const size_t at = out.find("max. =");
    ASSERT_NE(at, std::string::npos) << out;
    // "max. = m, avg. = a"
    const float maxDE = float(testnum::parse(out.c_str() + at + 6));
    // The search starts at the maximum already found, so the average belongs to the same summary.
    // Both labels are 6 characters long, hence the step of 6 to the number.
    const size_t avgAt = out.find("avg. =", at);
    ASSERT_NE(avgAt, std::string::npos) << out;
    const float avgDE = float(testnum::parse(out.c_str() + avgAt + 6));
    std::vector<cmsCIELab> labs;
    ASSERT_TRUE(ProfileLab(profile.get(), *camera, &labs));
    double mean = 0.0, peak = 0.0;
    for (int i = 0; i < reference->mCount; ++i) {
        const LABCol& r = reference->mEntries[i].Lab;
        const cmsCIELab ref = {r.L, r.a, r.b};
        // Plain CIE76 this time, to match profcheck, where ExpectMatchesReference uses CIEDE2000.
        const double d = cmsDeltaE(&ref, &labs[size_t(i)]);
        mean += d / reference->mCount;
        peak = std::max(peak, d);
    }
    EXPECT_NEAR(avgDE, mean, 0.01) << out;
    EXPECT_NEAR(maxDE, peak, 0.01) << out;
    EXPECT_LE(report.meanDE, avgDE) << out;
}

TEST_F(PipelineTest, Version4XyzProfileIntoBuffer)
{
    RunSets sets = MakeSets();
    ASSERT_TRUE(sets.measurement && sets.reference);
    PROF_STRUCTURE record;
    std::memset(&record, 0, sizeof(record));
    PROF_CREATION_FLAGS cf = CreationFlags(kSpaceXYZ, dir.path.c_str());
    DATA_FLAGS df = PlainDataFlags();
    DeltaE_Report report = {};
    float shaper[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // Passing the addresses of the buffer and the size makes the call return the profile in
    // memory. The path is still given, but no file may appear there.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const std::string path = dir.path + "/Buffered.icc";
    short err = CreateScanPowProfile(sets.measurement, sets.reference, record, path.c_str(), shaper, &df, &cf,
                                     &report, nullptr, &buffer, &size);
    ASSERT_EQ(err, 0);
    // Takes over the malloc'ed buffer before the remaining assertions, so that a failing one
    // cannot leak it.
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(buffer, &std::free);
    ASSERT_TRUE(buffer);
    // An ICC header alone is 128 bytes, so a profile with any tags must be larger.
    ASSERT_GT(size, 128u);
    ASSERT_LE(size, kScanProfileBufferSize);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a buffered profile writes no file";

    ProfilePtr profile(cmsOpenProfileFromMem(buffer, cmsUInt32Number(size)));
    ASSERT_TRUE(profile);
    EXPECT_NEAR(cmsGetProfileVersion(profile.get()), 4.3, 1e-6);
    EXPECT_EQ(cmsGetPCS(profile.get()), cmsSigXYZData);
    EXPECT_EQ(A2B0GridPoints(profile.get()), 32);
    ExpectMatchesReference(profile.get());
}

// Failures end the call with their code, release both sets (the leak checker
// sees to that) and leave no profile behind.
TEST_F(PipelineTest, FailuresLeaveNoProfile)
{
    struct Case {
        const char* name;
        bool dropReference;
        bool abort;
        short expected;
    };
    // A lambda without captures converts to the plain function pointer PROGRESS holds. Its nonzero
    // return asks the pipeline to stop.
    static int (*const abortNow)() = [] { return 1; };
    const Case cases[] = {
        {"fewer measured than reference patches", true, false, -32767},
        {"aborted during the first fit", false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSets sets = MakeSets();
        ASSERT_TRUE(sets.measurement && sets.reference);
        // The entry is taken from the measured set, so the reference has one patch more than was
        // measured and the call has to end with -32767.
        if (c.dropReference)
            sets.measurement->mDeleteEntry(0);
        PROF_STRUCTURE record;
        std::memset(&record, 0, sizeof(record));
        PROF_CREATION_FLAGS cf = CreationFlags(kSpaceLab, dir.path.c_str());
        DATA_FLAGS df = PlainDataFlags();
        df.iterateOnGammaBasic = 0;
        PROGRESS progress = {nullptr, c.abort ? abortNow : nullptr, 0, 100, 100};
        float shaper[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        const std::string path = dir.path + "/Failed.icc";
        short err = CreateScanPowProfile(sets.measurement, sets.reference, record, path.c_str(), shaper, &df, &cf,
                                         nullptr, &progress, nullptr, nullptr);
        EXPECT_EQ(err, c.expected);
        EXPECT_FALSE(std::filesystem::exists(path));
        // A failed run must not leave a lookup table attached to the caller's record.
        EXPECT_EQ(record.a2b0.clutData, nullptr);
    }
}

// A global, because the progress callback is a plain function without a context argument. Each
// case clears it before its run.
std::vector<std::pair<int, int>> gProgress;

void RecordProgress(int done, int total)
{
    gProgress.emplace_back(done, total);
}

// Methods that force the Lab connection space, written after a single fit.
TEST_F(PipelineTest, MethodsChooseTheConnectionSpace)
{
    struct Case {
        const char* name;
        int method;
        uint32_t requested;
        // The space expected in the finished profile, as a LittleCMS signature; it differs from
        // the requested one where the method overrides the request.
        uint32_t pcs;
        bool gray;
    } cases[] = {
        {"method 7 asks for Lab", 7, kSpaceXYZ, cmsSigLabData, false},
        {"method 10 makes a grey lut", 10, kSpaceXYZ, cmsSigLabData, true},
        {"method 5 keeps XYZ", 5, kSpaceXYZ, cmsSigXYZData, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSets sets = MakeSets();
        ASSERT_TRUE(sets.measurement && sets.reference);
        PROF_STRUCTURE record;
        std::memset(&record, 0, sizeof(record));
        PROF_CREATION_FLAGS cf = CreationFlags(c.requested, dir.path.c_str());
        cf.method = c.method;
        DATA_FLAGS df = PlainDataFlags();
        df.iterateOnGammaBasic = 0;
        df.polyQuality = 1; // one fit only
        gProgress.clear();
        PROGRESS progress = {RecordProgress, nullptr, 0, 100, 100};
        // Starts the first three values at the camera's own bias of 0.35, since a single fit
        // without iteration gets no chance to search for it.
        float shaper[4] = {0.35f, 0.35f, 0.35f, 0.5f};
        const std::string path = dir.path + "/Method.icc";
        ASSERT_EQ(CreateScanPowProfile(sets.measurement, sets.reference, record, path.c_str(), shaper, &df, &cf,
                                       nullptr, &progress, nullptr, nullptr),
                  0);
        // With at least two entries, the first and last reports checked below are separate calls:
        // 0 of 100 at the start and 100 of 100 at the end.
        ASSERT_GE(gProgress.size(), 2u);
        EXPECT_EQ(gProgress.front(), std::make_pair(0, 100));
        EXPECT_EQ(gProgress.back(), std::make_pair(100, 100));
        ProfilePtr profile(cmsOpenProfileFromFile(path.c_str(), "r"));
        ASSERT_TRUE(profile);
        EXPECT_EQ(cmsGetPCS(profile.get()), c.pcs);
        // The ICC version follows the space actually written, not the one requested: 2.0 with Lab
        // and 4.3 with XYZ.
        EXPECT_NEAR(cmsGetProfileVersion(profile.get()), c.pcs == cmsSigLabData ? 2.0 : 4.3, 1e-6);
        std::vector<cmsCIELab> labs;
        ASSERT_TRUE(ProfileLab(profile.get(), *camera, &labs));
        // The largest distance from the neutral axis over the chart. The chart has strongly
        // coloured patches, so a colour profile must exceed 20 and a grey one must stay near 0.
        double chroma = 0.0;
        for (const cmsCIELab& l : labs)
            chroma = std::max(chroma, std::hypot(l.a, l.b));
        if (c.gray)
            EXPECT_LT(chroma, 0.1);
        else
            EXPECT_GT(chroma, 20.0);
    }
}

// Transfer curves run through the fit and into the profile: the profile
// takes the camera values before the curves, read between the entries of a
// 256-entry curve as well as from a 65536-entry one.
TEST_F(PipelineTest, TransferCurvesAreBuiltIntoTheProfile)
{
    for (const unsigned entries : {65536u, 256u}) {
        SCOPED_TRACE(entries);
        // Filled with a power curve of exponent 0.9 over the full 16-bit range, rounded by adding
        // 0.5. Dividing by entries - 1 puts the last entry at exactly 65535; in the 256-entry
        // curve, entry 128 is about 0.538 of full scale.
        std::vector<unsigned short> curve(entries);
        for (size_t i = 0; i < curve.size(); ++i)
            curve[i] = uint16_t(65535.0 * std::pow(double(i) / (entries - 1), 0.9) + 0.5);
        // The flags take an array of curve pointers, here with one element. Both this array and
        // the curve must outlive the call.
        unsigned short* curves[1] = {curve.data()};
        RunSets sets = MakeSets();
        ASSERT_TRUE(sets.measurement && sets.reference);
        PROF_STRUCTURE record;
        std::memset(&record, 0, sizeof(record));
        PROF_CREATION_FLAGS cf = CreationFlags(kSpaceXYZ, dir.path.c_str());
        cf.transfer = {1, entries, curves};
        DATA_FLAGS df = PlainDataFlags();
        DeltaE_Report report = {};
        float shaper[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        const std::string path = dir.path + "/Transfer.icc";
        // The captured text is fetched before the first assertion on the result, because an early
        // return in between would leave standard error redirected for the next tests.
        testing::internal::CaptureStderr();
        short err = CreateScanPowProfile(sets.measurement, sets.reference, record, path.c_str(), shaper, &df, &cf,
                                         &report, nullptr, nullptr, nullptr);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(err, 0);
        EXPECT_NE(log.find("Transfer Function from Capture One present"), std::string::npos);
        ProfilePtr profile(cmsOpenProfileFromFile(path.c_str(), "r"));
        ASSERT_TRUE(profile);
        EXPECT_EQ(cmsGetPCS(profile.get()), cmsSigLabData); // curves force the Lab lut
        ExpectMatchesReference(profile.get());
        std::vector<cmsCIELab> labs;
        ASSERT_TRUE(ProfileLab(profile.get(), *camera, &labs));
        double mean = 0.0;
        for (int i = 0; i < reference->mCount; ++i) {
            const LABCol& r = reference->mEntries[i].Lab;
            const cmsCIELab ref = {r.L, r.a, r.b};
            mean += cmsCIE2000DeltaE(&ref, &labs[size_t(i)], 1, 1, 1) / reference->mCount;
        }
        // Whole entries only would cost the fit up to one 8-bit step of every value.
        EXPECT_LT(mean, 0.15);
    }
}

// A DNG camera profile of method 1: the matrix alone and no tone curve.
TEST_F(PipelineTest, BasicDngProfile)
{
    RunSets sets = MakeSets();
    ASSERT_TRUE(sets.measurement && sets.reference);
    PROF_STRUCTURE record;
    std::memset(&record, 0, sizeof(record));
    PROF_CREATION_FLAGS cf = CreationFlags(kSpaceLab, dir.path.c_str());
    cf.makeDCP = 1;
    cf.method = 1;
    cf.cameraName = "Phase One IQ4";
    DATA_FLAGS df = PlainDataFlags();
    df.iterateOnGammaBasic = 0;
    df.mapInXYZ = 1; // cleared for a DNG profile
    DeltaE_Report report = {};
    float shaper[4] = {0.35f, 0.35f, 0.35f, 0.5f};
    const std::string path = dir.path + "/Studio.dcp";
    testing::internal::CaptureStderr();
    short err = CreateScanPowProfile(sets.measurement, sets.reference, record, path.c_str(), shaper, &df, &cf,
                                     &report, nullptr, nullptr, nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(err, 0) << log.substr(0, 1000);
    EXPECT_EQ(df.mapInXYZ, 0);
    int status = -1;
    // With -s3 exiftool prints the bare value and a newline, and -m lets it pass over minor
    // errors. An exact match therefore shows that the name was stored unchanged.
    const std::string model = RunTool({"exiftool", "-m", "-s3", "-UniqueCameraModel", path}, &status);
    EXPECT_EQ(model, "Phase One IQ4\n");
    const std::string curve = RunTool({"exiftool", "-m", "-s3", "-ProfileToneCurve", path}, &status);
    // exiftool prints nothing for a missing tag. The model name read above from the same file
    // shows that the empty answer does not come from a missing tool or an unreadable profile.
    EXPECT_EQ(curve, "");
}

TEST(CleanCameraName, DropsControlsAndQuotesAndBoundsLength)
{
    struct Case {
        const char* in;
        // The limit counts characters without the terminating null: a limit of 4 keeps "ABCD", and
        // 63 is the most that fits the 64-byte buffer below. Spaces stay, while quotes, control
        // characters and 0x7f are dropped without a replacement, and a null name gives an empty
        // string.
        int max;
        const char* out;
    } cases[] = {
        {"Canon EOS 5D", 63, "Canon EOS 5D"},
        {"a\"b'c\td\ne\x7f", 63, "abcde"},
        {"ABCDEFGHIJ", 4, "ABCD"},
        {nullptr, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in ? c.in : "(null)");
        char out[64];
        CleanCameraName(c.in, out, c.max);
        EXPECT_STREQ(out, c.out);
    }
}

} // namespace
