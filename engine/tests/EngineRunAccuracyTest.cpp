// Whole runs on a synthetic camera that a matrix and per-channel curves fit
// exactly: the version 2 Lab and version 4 XYZ profiles, read by LittleCMS,
// reproduce every chart patch, the white included. Runs as a raw converter's
// ICC profile is made, on that camera and on one that no matrix fits: the
// white stays the white and the greys stay grey, also with a transfer curve
// and with a second patch of the white's lightness, and in every profile kind
// neutrals brighter than the white stay neutral.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ColorSync_Utils.h"
#include "PlatformFolders.h"
#include "SyntheticCamera.h"

using namespace enginerun;
using namespace synthcam;

namespace {

// Mean and largest CIEDE2000 over a chart that the profiles must keep.
const double kMaxMeanDE = 0.05;
const double kMaxPatchDE = 0.5;

class RunFolder : public ::testing::Test {
protected:
    std::string root, work;

    void SetUp() override
    {
        char tmpl[] = "/tmp/enginerun-synth-XXXXXX";
        root = mkdtemp(tmpl);
        setenv("HOME", root.c_str(), 1);
        for (const char* v : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            setenv(v, (root + "/" + v).c_str(), 1);
        const std::string runtime = root + "/runtime";
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ASSERT_TRUE(platform::preparePrivateWorkFolder(&work));
        if (!work.empty() && work.back() == '/')
            work.pop_back();
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    // A profile of a white-balanced shot's patches with CONTROL codes as the
    // chart templates give them: the white, the greys (chroma below 4), the
    // rest. The run's error output when it fails, else empty.
    std::string MakeBalancedProfile(const std::vector<Patch>& patches, int method, bool xyz, const std::string& profile)
    {
        const std::string ref = work + "/chart.cie", meas = work + "/chart.pix";
        WriteReference(ref, patches);
        std::vector<std::string> controls;
        for (size_t i = 0; i < patches.size(); ++i)
            controls.push_back(i == WhiteOf(patches)                                   ? "GBW"
                               : std::hypot(patches[i].lab[1], patches[i].lab[2]) < 4.0 ? "GB"
                                                                                        : "N");
        WriteMeasurement(meas, patches, controls);
        TARGET_DEFINITIONS targets;
        std::memset(&targets, 0, sizeof targets);
        EXPERT_SETTINGS expert;
        std::memset(&expert, 0, sizeof expert);
        expert.method = method;
        testing::internal::CaptureStderr();
        const int result = makeProfile(ref.c_str(), meas.c_str(), profile.c_str(), false, false, false, false, xyz,
                                       false, false, 2, "Synthetic Cam", nullptr, nullptr, nullptr, nullptr, nullptr,
                                       &targets, &expert, work.c_str(), "Test copyright", nullptr, nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        return result == 0 ? std::string() : "result " + std::to_string(result) + ": " + err.substr(0, 2000);
    }
};

class SyntheticCameraRun : public RunFolder, public ::testing::WithParamInterface<int> {};

TEST_P(SyntheticCameraRun, ProfilesReproduceTheChart)
{
    const Chart& chart = kCharts[GetParam()];
    std::vector<Patch> patches = ReadChart(chart);
    ASSERT_GE(patches.size(), 24u) << "argyll-ref's " << chart.file << " is missing";
    ASSERT_TRUE(SeeChart(&patches));
    const std::string ref = work + "/chart.cie", meas = work + "/chart.pix";
    WriteReference(ref, patches);
    WriteMeasurement(meas, patches);

    for (bool xyz : {false, true}) {
        SCOPED_TRACE(xyz ? "version 4 XYZ" : "version 2 Lab");
        const std::string profile = root + (xyz ? "/Synth4.icc" : "/Synth2.icc");
        TARGET_DEFINITIONS targets;
        std::memset(&targets, 0, sizeof targets);
        testing::internal::CaptureStderr();
        const int result = makeProfile(ref.c_str(), meas.c_str(), profile.c_str(), false, false, false, false, xyz,
                                       false, false, 2, "Synthetic Cam", nullptr, nullptr, nullptr, nullptr, nullptr,
                                       &targets, nullptr, work.c_str(), "Test copyright", nullptr, nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(result, 0) << err.substr(0, 2000);

        cmsHPROFILE h = cmsOpenProfileFromFile(profile.c_str(), "r");
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(cmsGetEncodedICCversion(h), xyz ? 0x04300000u : 0x02000000u);
        EXPECT_EQ(cmsGetPCS(h), xyz ? cmsSigXYZData : cmsSigLabData);
        cmsCloseProfile(h);

        const Score s = ScoreProfile(profile, patches);
        EXPECT_LT(s.mean, kMaxMeanDE);
        EXPECT_LT(s.max, kMaxPatchDE) << "worst patch " << s.worst;
        EXPECT_GE(s.white, 0.0);
        EXPECT_LT(s.white, kMaxPatchDE) << "white " << patches[WhiteOf(patches)].id;
    }
}

// Patches of a white-balanced raw converter's shot: the chart white at 55 %
// of full scale, a profile type of the raw converter's ICC profiles.
const double kBalancedWhiteLevel = 0.55;
const int kConverterProfileType = 7;
// What a neutral ramp's interpolation may add to the white's cast.
const double kRampSlack = 0.05;

TEST_F(RunFolder, ConverterProfilesKeepTheWhiteAndTheGreysNeutral)
{
    struct Case {
        const char* name;
        Chart chart;
        double hue;     // strength of the hue term; 0: a matrix fits the camera
        double maxMean; // mean CIEDE2000 over the chart
    };
    // The hue camera's means: at most 15 % above those of fits that leave the white and the greys to the
    // mixed objective (2.26, 2.54 and 1.78).
    const Case cases[] = {
        {"ColorChecker 24, matrix camera", kCharts[0], 0.0, 0.1},
        {"ColorChecker 24, hue camera", kCharts[0], kHueTermStrength, 1.15 * 2.26},
        {"QPcard 202, hue camera", {"QPcard202", "QPcard_202.cie", false}, kHueTermStrength, 1.15 * 2.54},
        {"570-patch chart, matrix camera", kCharts[2], 0.0, 0.1},
        {"570-patch chart, hue camera", kCharts[2], kHueTermStrength, 1.15 * 1.78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Patch> patches = ReadChart(c.chart);
        ASSERT_GE(patches.size(), 24u) << "argyll-ref's " << c.chart.file << " is missing";
        ASSERT_TRUE(SeeChartBalanced(&patches, c.hue, kBalancedWhiteLevel));
        const std::string profile = root + "/Conv.icc";
        ASSERT_EQ(MakeBalancedProfile(patches, kConverterProfileType, false, profile), "");

        const Score s = ScoreProfile(profile, patches);
        std::printf("[ figures  ] %s: white %.2f, greys |da| %.2f |db| %.2f, mean %.2f, worst %.2f (%s) dE2000\n",
                    c.name, s.white, s.greyA, s.greyB, s.mean, s.max, s.worst.c_str());
        ASSERT_GE(s.mean, 0.0) << "LittleCMS cannot use the profile";
        EXPECT_LT(s.white, 0.5) << "white " << patches[WhiteOf(patches)].id;
        EXPECT_LE(s.greyA, 1.0);
        EXPECT_LE(s.greyB, 1.0);
        EXPECT_LT(s.mean, c.maxMean);
        // Neutrals brighter than the white stay the white.
        const Ramp r = NeutralRamp(profile, kBalancedWhiteLevel, INTENT_RELATIVE_COLORIMETRIC);
        EXPECT_LE(r.maxA, 1.0);
        EXPECT_LE(r.maxB, 1.0);
    }
}

// Every ICC profile kind, on the matrix and the hue camera: a neutral above
// the chart's white stays neutral up to the top of the range (no more cast
// than 1, or than the white's own where a profile keeps the chart white's
// tint) and never turns darker, read with either intent of a raw converter.
TEST_F(RunFolder, NeutralsAboveTheWhiteStayNeutral)
{
    struct Kind {
        const char* name;
        int method;
        bool xyz;
        int chart;
    };
    const Kind kinds[] = {
        {"raw converter, version 2 Lab", kConverterProfileType, false, 0},
        {"art repro, version 2 Lab", 0, false, 0},
        {"art repro, version 4 XYZ", 0, true, 0},
        {"scanner, polynomial", 3, false, 2},
        {"grayscale", 10, false, 0},
    };
    for (const Kind& k : kinds)
        for (double hue : {0.0, kHueTermStrength}) {
            SCOPED_TRACE(std::string(k.name) + (hue > 0.0 ? ", hue camera" : ", matrix camera"));
            std::vector<Patch> patches = ReadChart(kCharts[k.chart]);
            ASSERT_GE(patches.size(), 24u) << "argyll-ref's " << kCharts[k.chart].file << " is missing";
            ASSERT_TRUE(SeeChartBalanced(&patches, hue, kBalancedWhiteLevel));
            const std::string profile = root + "/Kind.icc";
            ASSERT_EQ(MakeBalancedProfile(patches, k.method, k.xyz, profile), "");
            for (int intent : {INTENT_RELATIVE_COLORIMETRIC, INTENT_ABSOLUTE_COLORIMETRIC}) {
                SCOPED_TRACE(intent == INTENT_RELATIVE_COLORIMETRIC ? "relative" : "absolute");
                const Ramp r = NeutralRamp(profile, kBalancedWhiteLevel, intent);
                std::printf("[ figures  ] %s, %s camera, %s: ramp |a*| %.2f |b*| %.2f (white %.2f %.2f), L* falls "
                            "%.3f, top L* %.2f\n",
                            k.name, hue > 0.0 ? "hue" : "matrix",
                            intent == INTENT_RELATIVE_COLORIMETRIC ? "relative" : "absolute", r.maxA, r.maxB, r.whiteA,
                            r.whiteB, r.fall, r.topL);
                ASSERT_GE(r.maxA, 0.0) << "LittleCMS cannot use the profile";
                EXPECT_LE(r.maxA, std::max(1.0, r.whiteA) + kRampSlack);
                EXPECT_LE(r.maxB, std::max(1.0, r.whiteB) + kRampSlack);
                EXPECT_LT(r.fall, 0.01);
            }
        }
}

// The white anchor of a raw converter's ICC profile where the white is harder
// to find: a run with a transfer curve (the fit sees the values after the
// curve, the profile the values before it), and a chart with a second patch
// of the white's L* whose camera values miss its reference. The anchor and the
// white normalisation take the same patch, the first of the greatest L*.
TEST_F(RunFolder, ConverterWhiteAnchorHoldsWithACurveAndTwoWhitesOfOneLightness)
{
    // A gamma 2.2 encoding undone by the run's transfer curve (256 entries).
    const double gamma = 2.2;
    std::vector<unsigned short> table(256);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = (unsigned short)std::lround(65535.0 * std::pow(double(i) / 255.0, gamma));
    unsigned short* curves[1] = {table.data()};
    const transferFunction curve = {1, 256, curves};
    struct Case {
        const char* name;
        const transferFunction* transfer;
        bool secondWhite;
    };
    const Case cases[] = {
        {"transfer curve", &curve, false},
        {"second patch of the white's L*", nullptr, true},
        {"both", &curve, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Patch> patches = ReadChart(kCharts[0]);
        ASSERT_EQ(patches.size(), 24u) << "argyll-ref's ColorChecker.cie is missing";
        ASSERT_TRUE(SeeChartBalanced(&patches, kHueTermStrength, kBalancedWhiteLevel));
        const size_t white = WhiteOf(patches);
        if (c.secondWhite) {
            // Of the white's L*, a little warmer, seen by the camera much pinker.
            Patch twin = patches[white];
            twin.id = "W2";
            twin.lab[1] += 4.0;
            twin.lab[2] -= 4.0;
            twin.rgb[0] *= 1.06;
            twin.rgb[2] *= 0.94;
            patches.push_back(twin);
        }
        ASSERT_EQ(WhiteOf(patches), white);
        std::vector<Patch> shot = patches;
        if (c.transfer)
            for (Patch& p : shot)
                for (double& v : p.rgb)
                    v = 255.0 * std::pow(v / 255.0, 1.0 / gamma);
        const std::string ref = work + "/chart.cie", meas = work + "/chart.pix", profile = root + "/Anchor.icc";
        WriteReference(ref, shot);
        std::vector<std::string> controls;
        for (size_t i = 0; i < shot.size(); ++i)
            controls.push_back(i == white                                           ? "GBW"
                               : std::hypot(shot[i].lab[1], shot[i].lab[2]) < 4.0 ? "GB"
                                                                                  : "N");
        WriteMeasurement(meas, shot, controls);
        TARGET_DEFINITIONS targets;
        std::memset(&targets, 0, sizeof targets);
        EXPERT_SETTINGS expert;
        std::memset(&expert, 0, sizeof expert);
        expert.method = kConverterProfileType;
        testing::internal::CaptureStderr();
        const int result = makeProfile(ref.c_str(), meas.c_str(), profile.c_str(), false, false, false, false, false,
                                       false, false, 2, "Synthetic Cam", nullptr, nullptr, c.transfer, nullptr,
                                       nullptr, &targets, &expert, work.c_str(), "Test copyright", nullptr, nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(result, 0) << err.substr(0, 2000);

        const Score s = ScoreProfile(profile, shot);
        std::printf("[ figures  ] %s: white %.2f, greys |da| %.2f |db| %.2f, mean %.2f dE2000\n", c.name, s.white,
                    s.greyA, s.greyB, s.mean);
        ASSERT_GE(s.mean, 0.0) << "LittleCMS cannot use the profile";
        EXPECT_LT(s.white, 0.5);
        // The curve's table rounds the darkest greys a little.
        EXPECT_LE(s.greyA, 1.5);
        EXPECT_LE(s.greyB, 1.5);
    }
}

std::string ChartName(const testing::TestParamInfo<int>& info)
{
    return kCharts[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Charts, SyntheticCameraRun, ::testing::Range(0, kChartCount), ChartName);

} // namespace
