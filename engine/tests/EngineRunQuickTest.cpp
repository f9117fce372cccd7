// The quick profile: profiles in memory from patch arrays.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

#include <unistd.h>

#include "EngineLock.h"
#include "EngineRunTestSupport.h"
#include "QuickProfile.h"

using namespace enginerun;

namespace {

// Builds camera profiles in memory from plain patch arrays and checks the returned bytes with
// LittleCMS. Arrays turns a chart into the flat layout the engine takes, three numbers per patch,
// with device values as the chart has them and XYZ relative to D50 with white at 100. Quick passes
// them on, and the helpers reopen the buffer to test its version and its accuracy. After a
// successful call the buffer belongs to the caller, who releases it with free.
struct Arrays {
    std::vector<double> device, xyz;
    std::vector<char> control;
    int n = 0;
    explicit Arrays(const std::vector<Patch>& patches)
    {
        n = int(patches.size());
        for (const Patch& p : patches) {
            cmsCIELab lab = {p.lab[0], p.lab[1], p.lab[2]};
            cmsCIEXYZ x;
            cmsLab2XYZ(cmsD50_XYZ(), &x, &lab);
            for (int k = 0; k < 3; ++k)
                device.push_back(p.rgb[k]);
            // LittleCMS computes XYZ with white at Y = 1, so the values are multiplied by 100.
            xyz.push_back(100.0 * x.X);
            xyz.push_back(100.0 * x.Y);
            xyz.push_back(100.0 * x.Z);
        }
    }
};

// Fills in the arguments that stay the same. poly chooses between the two pipelines; exclude holds
// one flag and control three characters per patch, and both may be null.
int Quick(Arrays& a, unsigned char** buffer, unsigned long* size, float* mean, float* max, bool poly = true,
          bool* exclude = nullptr, char* control = nullptr)
{
    char copyright[] = "quick test";
    return CreateInputProfile(buffer, size, "QuickProfile", copyright, a.n, exclude, control, a.device.data(),
                              a.xyz.data(), nullptr, poly, mean, max, nullptr, nullptr, nullptr);
}

void ExpectV43Profile(unsigned char* buffer, unsigned long size)
{
    // A fatal assertion leaves only this helper, not the calling test, which goes on with the
    // failure recorded.
    ASSERT_NE(buffer, nullptr);
    // An ICC header alone takes 128 bytes, so a usable profile must be longer.
    ASSERT_GT(size, 128u);
    cmsHPROFILE h = cmsOpenProfileFromMem(buffer, cmsUInt32Number(size));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(cmsGetEncodedICCversion(h), 0x04300000u);
    EXPECT_TRUE(cmsIsTag(h, cmsSigAToB0Tag));
    cmsCloseProfile(h);
}

// Mean and largest CIEDE2000 of the patches through the profile (LittleCMS,
// relative colorimetric) against their reference.
void ProfileDeltaE(unsigned char* buffer, unsigned long size, const Arrays& a, double* mean, double* max)
{
    *mean = *max = -1.0;
    cmsHPROFILE h = cmsOpenProfileFromMem(buffer, cmsUInt32Number(size));
    ASSERT_NE(h, nullptr);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(h, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(t, nullptr);
    *mean = *max = 0.0;
    for (int i = 0; i < a.n; ++i) {
        // LittleCMS expects RGB doubles from 0 to 1, while the chart runs to 255.
        const double device[3] = {a.device[3 * i] / 255.0, a.device[3 * i + 1] / 255.0, a.device[3 * i + 2] / 255.0};
        cmsCIELab out;
        cmsDoTransform(t, device, &out, 1);
        // Undoes the factor of 100 from Arrays, because cmsXYZ2Lab must get the colour on the same
        // scale as its white point.
        const cmsCIEXYZ xyz = {a.xyz[3 * i] / 100.0, a.xyz[3 * i + 1] / 100.0, a.xyz[3 * i + 2] / 100.0};
        cmsCIELab ref;
        cmsXYZ2Lab(cmsD50_XYZ(), &ref, &xyz);
        const double d = cmsCIE2000DeltaE(&ref, &out, 1, 1, 1);
        *mean += d / a.n;
        *max = std::max(*max, d);
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(h);
}

} // namespace

TEST(EngineRunQuick, TwentyFourPatches)
{
    Arrays a(ColorChecker());
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    float mean = -1.0f, max = -1.0f;
    ASSERT_EQ(Quick(a, &buffer, &size, &mean, &max), 0);
    ExpectV43Profile(buffer, size);
    EXPECT_GE(mean, 0.0f);
    EXPECT_LE(mean, max);
    EXPECT_LT(mean, 5.0f);

    // The profile maps the camera's grey patch close to its reference.
    cmsHPROFILE h = cmsOpenProfileFromMem(buffer, cmsUInt32Number(size));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(h, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // Patch 21 is one of the neutral patches at the end of the chart. Only a and b are checked
    // below, so this tests for a colour cast and not for lightness.
    const double grey[3] = {a.device[3 * 21] / 255.0, a.device[3 * 21 + 1] / 255.0, a.device[3 * 21 + 2] / 255.0};
    cmsCIELab out;
    cmsDoTransform(t, grey, &out, 1);
    EXPECT_NEAR(out.a, 0.0, 3.0);
    EXPECT_NEAR(out.b, 0.0, 3.0);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(h);
    std::free(buffer);
}

TEST(EngineRunQuick, ArgumentsExcludesAndCodes)
{
    Arrays a(ColorChecker());
    // A dummy address that is never freed; it is set to null before the call that succeeds.
    unsigned char* buffer = reinterpret_cast<unsigned char*>(1);
    unsigned long size = 0;
    float mean = -1.0f, max = -1.0f;
    char copyright[] = "c";
    struct Case {
        const char* name;
        int n;
        bool nullDevice, nullXyz;
    } bad[] = {{"zero", 0, false, false}, {"negative", -3, false, false}, {"no device", 24, true, false},
               {"no xyz", 24, false, true}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CreateInputProfile(&buffer, &size, "Q", copyright, c.n, nullptr, nullptr,
                                     c.nullDevice ? nullptr : a.device.data(), c.nullXyz ? nullptr : a.xyz.data(),
                                     nullptr, true, &mean, &max, nullptr, nullptr, nullptr),
                  -1);
    }
    // Without a buffer pointer nothing is computed.
    EXPECT_EQ(Quick(a, nullptr, &size, &mean, &max), 0);
    // The result is 0 although no work was done, so the untouched -1 is the sign that nothing was
    // computed.
    EXPECT_FLOAT_EQ(mean, -1.0f);

    // Excluded patches and three-character codes (one cut short by a NUL).
    bool exclude[24] = {};
    exclude[3] = exclude[7] = true;
    // The codes lie side by side without terminators, so patch i owns the characters from 3 * i to
    // 3 * i + 2. The last six patches become GB0 to GB5.
    std::vector<char> codes(3 * 24, 'N');
    for (int i = 18; i < 24; ++i) {
        codes[3 * i] = 'G';
        codes[3 * i + 1] = 'B';
        codes[3 * i + 2] = char('0' + i - 18);
    }
    // Patch 5 now reads N, NUL, N, so its code ends after one character although its slot is still
    // three wide.
    codes[3 * 5 + 1] = '\0';
    buffer = nullptr;
    ASSERT_EQ(Quick(a, &buffer, &size, &mean, &max, true, exclude, codes.data()), 0);
    ExpectV43Profile(buffer, size);
    std::free(buffer);
}

TEST(EngineRunQuick, BusyWhileARunHoldsTheEngine)
{
    Arrays a(ColorChecker());
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    float mean = -1.0f, max = -1.0f;
    {
        // The guard lives only in this block, so the engine is free again for the second call,
        // which must succeed.
        std::lock_guard<std::mutex> run(EngineMutex());
        EXPECT_EQ(Quick(a, &buffer, &size, &mean, &max), kEngineBusy);
        EXPECT_EQ(buffer, nullptr);
    }
    ASSERT_EQ(Quick(a, &buffer, &size, &mean, &max), 0);
    std::free(buffer);
}

TEST(EngineRunQuick, MatrixPipelineIntoBuffer)
{
    char tmpl[] = "/tmp/enginerun-quick-XXXXXX";
    const std::string runtime = mkdtemp(tmpl);
    // Set before the call so that the private work folder is created below a folder this test can
    // inspect and delete.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    Arrays a(ColorChecker());
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    float mean = -1.0f, max = -1.0f;
    ASSERT_EQ(Quick(a, &buffer, &size, &mean, &max, false), 0);
    ExpectV43Profile(buffer, size);
    // The camera is a matrix and gamma curves: the profile maps the chart
    // closely, and the reported differences are the profile's own.
    double profileMean = -1.0, profileMax = -1.0;
    ProfileDeltaE(buffer, size, a, &profileMean, &profileMax);
    EXPECT_LT(profileMean, 0.8);
    EXPECT_LT(profileMax, 2.5);
    // The engine's own figures must match those LittleCMS finds by running the chart through the
    // finished profile.
    EXPECT_NEAR(mean, profileMean, 0.01);
    EXPECT_NEAR(max, profileMax, 0.01);
    std::free(buffer);
    // Its chart file went to this process's folder in the private work folder.
    EXPECT_TRUE(FileExists(runtime + "/tmpostrel/run-" + std::to_string(getpid()) + "/CamData.CIE"));
    // Nothing may lie directly in the shared parent folder, where two processes would overwrite
    // each other's chart file.
    EXPECT_FALSE(FileExists(runtime + "/tmpostrel/CamData.CIE"));
    // Later tests in this process must not inherit a path that is deleted on the next line.
    unsetenv("XDG_RUNTIME_DIR");
    std::system(("rm -rf '" + runtime + "'").c_str());
}

// Repeated calls release everything (the leak checker runs at exit).
TEST(EngineRunQuick, RepeatedCallsRunClean)
{
    Arrays a(Synthetic(24));
    for (int i = 0; i < 1000; ++i) {
        // Fresh variables in each round, so a pointer from the previous round can't hide a call
        // that returned no buffer.
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        float mean = -1.0f, max = -1.0f;
        ASSERT_EQ(Quick(a, &buffer, &size, &mean, &max), 0) << i;
        ASSERT_NE(buffer, nullptr);
        std::free(buffer);
    }
}
