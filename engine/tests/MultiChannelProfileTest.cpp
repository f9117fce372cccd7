/*
 * Fits a six-channel camera profile to synthetic data and checks that applying the resulting
 * vector reproduces the errors the fit reported. The chart helper turns measured XYZ into two
 * device triples, so the fit has a known, nearly linear relation to find. Progress and abort
 * callbacks are plain functions and talk to the tests through file-level state. The remaining
 * tests cover vectors that do not suit their flags, refused arguments, a busy engine, an abort,
 * and filling the input arrays from two CGATS text files.
 */
#include "MultiChannelProfile.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "DeltaE.h"
#include "EngineLock.h"
#include "FitTestData.h"
#include "SetsTestUtil.h"

namespace {

// A six-channel camera on the ColorChecker: the first triple is linear
// camera RGB, the second a mix of it; both 0..255.
struct SixChannelChart {
    int n = 0;
    // Parallel arrays with three values per patch: patch i starts at index 3 * i. The control
    // codes use the same layout with three characters per patch.
    std::vector<double> first, second, xyz;
    std::vector<char> control;
    std::vector<bool> excluded;

    // Values are appended, so call this once per object. It returns false when the chart or one of
    // its XYZ entries cannot be read.
    bool Load()
    {
        std::unique_ptr<CollectData> chart = fittest::ReadColorChecker();
        if (!chart)
            return false;
        n = chart->mCount;
        double inv[3][3];
        // The known matrix goes from camera to XYZ; its inverse gives the camera signal that would
        // have produced each measured XYZ.
        fittest::Invert3(fittest::kCameraToXYZ, inv);
        for (int i = 0; i < n; ++i) {
            XYZCol c;
            if (chart->mXYZ_Entry(i, &c) != 0)
                return false;
            const double v[3] = {c.X / 100.0, c.Y / 100.0, c.Z / 100.0};
            double lin[3];
            for (int k = 0; k < 3; ++k)
                lin[k] = inv[k][0] * v[0] + inv[k][1] * v[1] + inv[k][2] * v[2];
            for (int k = 0; k < 3; ++k) {
                first.push_back(255.0 * lin[k]);
                xyz.push_back(100.0 * v[k]);
            }
            // Each second-triple channel mixes two linear channels with weights that sum to 0.8,
            // so a signal of 1 in all channels gives 204.
            second.push_back(255.0 * (0.6 * lin[1] + 0.2 * lin[2]));
            second.push_back(255.0 * (0.5 * lin[2] + 0.3 * lin[0]));
            second.push_back(255.0 * (0.7 * lin[0] + 0.1 * lin[1]));
            control.insert(control.end(), {'N', 0, 0});
        }
        return true;
    }
};

// The profile is one C-style block and is released with free, not delete.
struct ProfileFree {
    void operator()(MultiChannelCameraProfile* p) const { std::free(p); }
};

struct ProgressLog {
    int calls = 0;
    int last = -1;
    void* userData = nullptr;
};
// The callback is a plain function pointer and cannot carry a capture, so it finds its log here. A
// null pointer makes it do nothing.
ProgressLog* sLog = nullptr;
bool sAbort = false;

void LogProgress(void* userData, int done, int /*total*/)
{
    if (!sLog)
        return;
    ++sLog->calls;
    sLog->last = done;
    sLog->userData = userData;
}

// Polled during the fit; a nonzero answer stops it.
int AbortWhenAsked()
{
    return sAbort ? 1 : 0;
}

} // namespace

TEST(MultiChannelProfile, FitsSixChannelsAndAppliesTheVector)
{
    SixChannelChart chart;
    ASSERT_TRUE(chart.Load()) << "needs " << fittest::kColorCheckerPath << " (argyll-ref)";
    // Patch 3 is left out; patch 0 is a black control patch.
    std::unique_ptr<bool[]> exclude(new bool[chart.n]());
    // A bool array is used because vector<bool> packs its elements and cannot supply a bool
    // pointer.
    exclude[3] = true;
    chart.control[0] = 'B';
    chart.control[1] = 'K';
    // The start value 99 differs from the -1 that marks an excluded patch, so an entry left
    // unwritten can be told apart.
    std::vector<double> perPatch(chart.n, 99.0);
    double maxDE = -1, meanDE = -1, controlDE = -1, blackDE = -1;
    ProgressLog log;
    sLog = &log;
    sAbort = false;
    int userData = 7;
    MultiChannelCameraProfile* raw = nullptr;
    ASSERT_EQ(CreateInputProfile(&raw, chart.n, exclude.get(), chart.control.data(), chart.first.data(),
                                 chart.second.data(), chart.xyz.data(), perPatch.data(), &maxDE, &meanDE,
                                 &controlDE, &blackDE, &userData, LogProgress, AbortWhenAsked),
              0);
    sLog = nullptr;
    // After success the caller owns the profile, so it is wrapped before any further assertion can
    // leave the test.
    std::unique_ptr<MultiChannelCameraProfile, ProfileFree> profile(raw);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->channels, 6);
    EXPECT_EQ(profile->flags, 0x200a1u);
    // 17 values in total; the next test uses the same flags with 16 to force a mismatch.
    EXPECT_EQ(profile->valueCount, 6 + 3 + 6 + 1 + 1);
    EXPECT_LT(meanDE, 1.0);
    EXPECT_LT(maxDE, 3.0);
    EXPECT_EQ(controlDE, 0.0); // no "LC" patches
    EXPECT_GE(blackDE, 0.0);
    EXPECT_EQ(perPatch[3], -1.0);
    double largest = 0.0;
    for (int i = 0; i < chart.n; ++i)
        if (i != 3) {
            EXPECT_GE(perPatch[i], 0.0);
            largest = std::max(largest, perPatch[i]);
        }
    // The reported maximum must equal the largest entry of the per-patch list without the excluded
    // patch.
    EXPECT_NEAR(largest, maxDE, 1e-4);
    EXPECT_GT(log.calls, 0);
    EXPECT_EQ(log.last, 100);
    EXPECT_EQ(log.userData, &userData);
    EXPECT_EQ(CreateInputProfileAbortProc(), 0); // slots cleared

    // The vector reproduces the patches.
    std::unique_ptr<MultiChannelColorMatch> match(
        MultiChannelColorMatch::Create(profile->values, profile->valueCount, 6, profile->flags));
    ASSERT_TRUE(match);
    // These patches avoid the excluded one, index 3, and the control patch, index 0.
    for (int i : {1, 10, 18}) {
        SCOPED_TRACE(i);
        double a[3], b[3], out[3] = {-1, -1, -1};
        for (int k = 0; k < 3; ++k) {
            // The fit takes device values of 0 to 255, but matching takes 0 to 1. Its output is on
            // the 0 to 1 scale as well, hence the factor 100 below.
            a[k] = chart.first[3 * i + k] / 255.0;
            b[k] = chart.second[3 * i + k] / 255.0;
        }
        match->DoMatch(a, b, out);
        XYZCol fitted = {float(100.0 * out[0]), float(100.0 * out[1]), float(100.0 * out[2])};
        XYZCol ref = {float(chart.xyz[3 * i]), float(chart.xyz[3 * i + 1]), float(chart.xyz[3 * i + 2])};
        LABCol lf, lr;
        XYZ2Lab(&fitted, &lf);
        XYZ2Lab(&ref, &lr);
        EXPECT_NEAR(lf.L, lr.L, 3.0);
        // Ties the two halves together: the error recomputed from the applied vector must agree
        // with the one the fit stored for this patch.
        EXPECT_NEAR(perPatch[i], DeltaE2000(lf, lr, nullptr, false), 0.05);
    }
}

TEST(MultiChannelProfile, MatchWithoutAModelLeavesTheOutputAlone)
{
    double vector[kPowMatMaxValues] = {};
    vector[0] = 1.0;
    struct Case {
        const char* name;
        int valueCount, channels;
        unsigned flags;
    };
    const Case cases[] = {
        {"three channels", 17, 3, 0x200a1},
        {"vector shorter than the flags ask", 16, 6, 0x200a1},
        {"every group needs 67 values", 66, 6, 0x1ffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MultiChannelColorMatch> match(
            MultiChannelColorMatch::Create(vector, c.valueCount, c.channels, c.flags));
        // Creation still returns an object when the vector does not suit the flags; the mismatch
        // shows only in DoMatch, which then writes nothing.
        ASSERT_TRUE(match);
        double a[3] = {0.5, 0.5, 0.5}, b[3] = {0.5, 0.5, 0.5}, out[3] = {-7, -7, -7};
        match->DoMatch(a, b, out);
        EXPECT_EQ(out[0], -7.0);
        EXPECT_EQ(out[2], -7.0);
    }
    // Matrix only: out = first row times the inputs.
    std::unique_ptr<MultiChannelColorMatch> match(MultiChannelColorMatch::Create(vector, 18, 6, 0x1));
    double a[3] = {0.5, 0.25, 0.0}, b[3] = {0, 0, 0}, out[3] = {-7, -7, -7};
    match->DoMatch(a, b, out);
    // Only the first coefficient is 1, so the first output is 1 * 0.5 and the others are 0.
    EXPECT_NEAR(out[0], 0.5, 1e-6);
    EXPECT_NEAR(out[1], 0.0, 1e-6);
}

TEST(MultiChannelProfile, RefusalsAbortAndBusyEngine)
{
    SixChannelChart chart;
    ASSERT_TRUE(chart.Load()) << "needs " << fittest::kColorCheckerPath << " (argyll-ref)";
    MultiChannelCameraProfile* profile = nullptr;
    double* a = chart.first.data();
    double* b = chart.second.data();
    double* x = chart.xyz.data();
    EXPECT_EQ(CreateInputProfile(&profile, 0, nullptr, nullptr, a, b, x, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
              -32761);
    EXPECT_EQ(CreateInputProfile(&profile, chart.n, nullptr, nullptr, a, nullptr, x, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr),
              -32761);
    {
        // Holds the engine lock on this same thread, so a call that waited for it would never
        // return; it has to report busy at once. The block releases the lock before the abort case
        // needs the engine.
        std::lock_guard<std::mutex> run(EngineMutex());
        EXPECT_EQ(CreateInputProfile(&profile, chart.n, nullptr, nullptr, a, b, x, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr),
                  kEngineBusy);
    }
    sAbort = true;
    EXPECT_EQ(CreateInputProfile(&profile, chart.n, nullptr, nullptr, a, b, x, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, AbortWhenAsked),
              -1);
    sAbort = false;
    // None of the refused or aborted calls may have stored a profile.
    EXPECT_EQ(profile, nullptr);
    EXPECT_EQ(CreateInputProfileAbortProc(), 0);
}

TEST(MultiChannelProfile, FillTestDataFromTwoFiles)
{
    SetsTempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::string pix = "CGATS.17\nKEYWORD\t\"CONTROL\"\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tCONTROL\tRGB_R\tRGB_G\tRGB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    std::string cie = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tXYZ_X\tXYZ_Y\tXYZ_Z\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    // Row i holds R = i, G = 2 * i, B = 5 and X = i + 1. Index 2 gets a three-letter code and
    // index 5 an all-zero XYZ.
    for (int i = 0; i < 24; ++i) {
        const std::string id = std::to_string(i + 1);
        pix += id + (i == 2 ? "\tLCX\t" : "\tN\t") + std::to_string(i) + "\t" + std::to_string(2 * i) + "\t5\n";
        cie += id + (i == 5 ? "\t0\t0\t0\n" : "\t" + std::to_string(i + 1) + "\t20\t30\n");
    }
    dir.write("test.pix", pix + "END_DATA\n");
    dir.write("test.cie", cie + "END_DATA\n");

    // Six more slots than the files have rows; the unused ones must come back excluded.
    const int n = 30;
    std::unique_ptr<bool[]> exclude(new bool[n]());
    std::vector<char> codes(3 * n, 'x');
    std::vector<double> device(3 * n, -1.0), xyz(3 * n, -1.0);
    // Ten slots cannot hold the 24 rows.
    EXPECT_EQ(FillTestData(10, exclude.get(), codes.data(), device.data(), xyz.data(), dir.path().c_str()), -3);
    ASSERT_EQ(FillTestData(n, exclude.get(), codes.data(), device.data(), xyz.data(), dir.path().c_str()), 0);
    // Row 4 has G = 2 * 4 = 8 and X = 4 + 1 = 5, so device and XYZ values are taken from matching
    // rows.
    EXPECT_EQ(device[3 * 4 + 1], 8.0);
    EXPECT_EQ(xyz[3 * 4], 5.0);
    EXPECT_FALSE(exclude[4]);
    EXPECT_TRUE(exclude[5]); // XYZ 0, 0, 0
    for (int i = 24; i < n; ++i)
        EXPECT_TRUE(exclude[i]);
    // A three-letter code fills its field and leaves no terminator, so the length must be given.
    EXPECT_EQ(std::string(&codes[3 * 2], 3), "LCX");
    EXPECT_EQ(codes[3 * 4], 'N');
    // Shorter codes are padded with zeros, replacing the 'x' put there beforehand.
    EXPECT_EQ(codes[3 * 4 + 1], '\0');
    EXPECT_EQ(codes[3 * 25], '\0');

    EXPECT_EQ(FillTestData(n, nullptr, codes.data(), device.data(), xyz.data(), dir.path().c_str()), -1);
    dir.write("test.cie", "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tXYZ_X\tXYZ_Y\tXYZ_Z\nEND_DATA_FORMAT\n"
                          "BEGIN_DATA\nEND_DATA\n");
    const int empty = FillTestData(n, exclude.get(), codes.data(), device.data(), xyz.data(), dir.path().c_str());
    // Either code is accepted for a file with a header but no rows.
    EXPECT_TRUE(empty == -2 || empty == -1) << empty;
    std::remove(dir.file("test.cie").c_str());
    EXPECT_EQ(FillTestData(n, exclude.get(), codes.data(), device.data(), xyz.data(), dir.path().c_str()), -1);
}
