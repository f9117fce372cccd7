// Whole runs on a synthetic camera that a matrix and per-channel curves fit
// exactly: the version 2 Lab and version 4 XYZ profiles, read by LittleCMS,
// reproduce every chart patch, the white included.
#include <gtest/gtest.h>

#include <lcms2.h>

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

class SyntheticCameraRun : public ::testing::TestWithParam<int> {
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
};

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

std::string ChartName(const testing::TestParamInfo<int>& info)
{
    return kCharts[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Charts, SyntheticCameraRun, ::testing::Range(0, kChartCount), ChartName);

} // namespace
