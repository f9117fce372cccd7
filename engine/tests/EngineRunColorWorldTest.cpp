// Colour worlds of the engine against LittleCMS's own conversions.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "CmsProfile.h"
#include "CmsStatus.h"
#include "ColorSync_Utils.h"

namespace {

// Checks the engine's colour-world calls against LittleCMS and against fixed encoded values. Each
// test writes or builds a profile, lets an initialiser fill a global world slot, sends 16-bit
// CMColor values through the matching conversion and decodes the result to floating Lab or XYZ.
// The slots and the folder for the generic profiles are process-wide, so the tests release or
// clear what they set before they end. Files go into a temporary folder that is removed when its
// object leaves scope.
struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a string literal.
        char tmpl[] = "/tmp/enginerun-cw-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// A version 2 RGB profile whose media white is not D50, so that absolute
// and relative colorimetric differ.
std::string writeTinted(const std::string& folder)
{
    cmsCIExyY white = {0.3457, 0.3585, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
    // One curve serves the three channels, so it is freed once, after the profile is closed.
    cmsToneCurve* curves[3] = {g, g, g};
    cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsSetProfileVersion(h, 2.1);
    // The input class matters: LittleCMS takes D50 as the white of a version 2 display profile
    // whatever its tag says, and absolute colorimetric would then equal relative.
    cmsSetDeviceClass(h, cmsSigInputClass);
    cmsCIEXYZ wtpt = {0.88, 0.913, 0.75};
    // Written after cmsCreateRGBProfile, because that call stores a media white of its own, which
    // this one replaces.
    cmsWriteTag(h, cmsSigMediaWhitePointTag, &wtpt);
    const std::string path = folder + "/tinted.icc";
    cmsSaveProfileToFile(h, path.c_str());
    cmsCloseProfile(h);
    cmsFreeToneCurve(g);
    return path;
}

std::string writeSrgb(const std::string& folder)
{
    std::unique_ptr<CmsProfile> p = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    const std::string path = folder + "/srgb.icc";
    EXPECT_EQ(p->save(path), CmsOk);
    return path;
}

// What LittleCMS gives for 16-bit RGB through the profile, absolute intent.
void lcmsReference(const std::string& path, const uint16_t rgb[3], bool xyz, double out[3])
{
    cmsHPROFILE src = cmsOpenProfileFromFile(path.c_str(), "r");
    // A null white point means D50 for the Lab profile.
    cmsHPROFILE dst = xyz ? cmsCreateXYZProfile() : cmsCreateLab2Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(src, TYPE_RGB_16, dst, xyz ? TYPE_XYZ_DBL : TYPE_Lab_DBL,
                                         INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_HIGHRESPRECALC);
    cmsDoTransform(t, rgb, out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(src);
    cmsCloseProfile(dst);
    // LittleCMS gives XYZ with white near Y = 1, while the engine decodes to a scale where it is
    // near 100. Lab needs no scaling.
    if (xyz)
        for (int i = 0; i < 3; ++i)
            out[i] *= 100.0;
}

// Values are 8-bit levels times 257, so 128 becomes 32896 and 200 becomes 51400. The last sample
// is a mixed colour, which would show swapped channels that the greys cannot.
const uint16_t kSamples[][3] = {
    {65535, 65535, 65535}, {0, 0, 0}, {65535, 0, 0}, {0, 65535, 0}, {0, 0, 65535}, {32896, 32896, 32896},
    {51400, 20560, 10280}};

} // namespace

// Runs both profiles through both destinations. The slots are not released between profiles, so
// the second pass also relies on the initialiser replacing a world that is still in place.
TEST(EngineRunColorWorld, RoadWorldsMatchLittleCms)
{
    TempDir dir;
    for (const std::string& path : {writeSrgb(dir.path), writeTinted(dir.path)})
    for (bool xyz : {false, true}) {
        SCOPED_TRACE(path + (xyz ? " XYZ" : " Lab"));
        uint32_t space = 0;
        const int st = xyz ? CS_InitDevice2XYZ(path.c_str(), &space, "test", 3)
                           : CS_InitDevice2Lab(path.c_str(), &space, "test", 3);
        ASSERT_EQ(st, 0);
        EXPECT_EQ(space, CmsSig('R', 'G', 'B', ' '));
        for (const auto& s : kSamples) {
            CMColor c = {{s[0], s[1], s[2], 0}};
            // Source and destination are the same colour, so this also checks conversion in place.
            // From here on c holds encoded Lab or XYZ, and the reference must be taken from s.
            ASSERT_EQ(xyz ? CS_Device2XYZ(&c, &c, 1) : CS_Device2Lab(&c, &c, 1), 0);
            double ref[3];
            lcmsReference(path, s, xyz, ref);
            double got[3];
            if (xyz) {
                XYZCol v;
                CS_DecodeXYZ(c, &v);
                got[0] = v.X, got[1] = v.Y, got[2] = v.Z;
            } else {
                LABCol v;
                CS_DecodeLab(c, &v);
                got[0] = v.L, got[1] = v.a, got[2] = v.b;
            }
            // The tolerance allows for 16-bit rounding: one step of a or b is 1/256, about 0.004,
            // and one step of XYZ is 200/65535, about 0.003.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], ref[k], 0.02) << s[0] << " " << s[1] << " " << s[2];
        }
    }
    CS_DeInitDevice2Lab();
    CS_DeInitDevice2XYZ();
    EXPECT_EQ(gCS_Device2LabCW, nullptr);
    EXPECT_EQ(gCS_Device2XYZCW, nullptr);
}

TEST(EngineRunColorWorld, SlotLifecycleAndGuards)
{
    TempDir dir;
    const std::string path = writeSrgb(dir.path);
    CMColor src[2] = {{{65535, 65535, 65535, 0}}, {{0, 0, 0, 0}}};
    CMColor dst[2] = {{{1, 2, 3, 4}}, {{5, 6, 7, 8}}};

    // No world: success, nothing written.
    CS_DeInitDevice2Lab();
    // The device conversions treat an empty slot as a successful no-op, unlike CS_Lab2System,
    // which reports an error in the next test.
    EXPECT_EQ(CS_Device2Lab(src, dst, 2), 0);
    EXPECT_EQ(dst[0].c[0], 1);

    uint32_t space = 0;
    ASSERT_EQ(CS_InitDevice2Lab(path.c_str(), &space, nullptr, 3), 0);
    // Kept for the null check alone. The next initialiser releases this world, so the pointer must
    // not be used after it.
    CMWorldRef first = gCS_Device2LabCW;
    ASSERT_NE(first, nullptr);
    // A second initialiser replaces the world (the first is released: the
    // leak checker would see it otherwise).
    ASSERT_EQ(CS_InitDevice2Lab(path.c_str(), &space, nullptr, 3), 0);
    ASSERT_NE(gCS_Device2LabCW, nullptr);

    // Count 0 copies nothing and succeeds.
    EXPECT_EQ(CS_Device2Lab(src, dst, 0), 0);
    EXPECT_EQ(dst[0].c[0], 1);
    EXPECT_EQ(CS_Device2Lab(src, dst, 2), 0);
    // White has L = 100, encoded as 65535. The bound of 65000 is about L = 99.2.
    EXPECT_GT(dst[0].c[0], 65000);
    EXPECT_EQ(src[0].c[0], 65535);

    // A failed initialiser leaves the slot empty and reports the platform code.
    const std::string missing = dir.path + "/missing.icc";
    // The slot still holds the world made above, so the null check after this call shows that a
    // failure also drops the earlier world.
    EXPECT_NE(CS_InitDevice2Lab(missing.c_str(), &space, nullptr, 3), 0);
    EXPECT_EQ(gCS_Device2LabCW, nullptr);
    // The rest of the array is zero. At 200 bytes it is longer than the 128-byte ICC header, so it
    // must be refused for its content and not just for its length.
    const char junk[200] = "not a profile";
    EXPECT_NE(CS_InitDevice2XYZ(junk, sizeof junk, &space, nullptr, 3), 0);
    EXPECT_EQ(gCS_Device2XYZCW, nullptr);
}

TEST(EngineRunColorWorld, MemoryFormsAndOtherWorlds)
{
    std::unique_ptr<CmsProfile> p = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    uint32_t space = 0;
    ASSERT_EQ(CS_InitDevice2XYZ(p->bytes().data(), p->bytes().size(), &space, "c", 3), 0);
    EXPECT_EQ(space, CmsSig('R', 'G', 'B', ' '));
    CS_DeInitDevice2XYZ();

    // sRGB white through the display worlds and back.
    RGBCol white = {255, 255, 255};
    XYZCol xyz = {};
    ASSERT_EQ(CS_RGB2XYZ(0, &white, &xyz), 0);
    EXPECT_NEAR(xyz.Y, 100.0, 0.1);
    RGBCol back = {};
    ASSERT_EQ(CS_XYZ2RGB(0, &xyz, &back), 0);
    EXPECT_NEAR(back.G, 255.0, 1.0);
    // CS_RGB2Lab takes RGB from 0 to 1, whereas CS_RGB2XYZ above takes 0 to 255; white is L = 100
    // here and Y = 100 there.
    RGBCol one = {1.0f, 1.0f, 1.0f};
    LABCol lab = {};
    ASSERT_EQ(CS_RGB2Lab(0, &one, &lab), 0);
    EXPECT_NEAR(lab.L, 100.0, 0.1);

    ASSERT_EQ(CS_Prepare_System2Lab(), 0);
    ASSERT_EQ(CS_Prepare_Lab2System(), 0);
    // Encoded Lab white: 65535 is L = 100 and 32768 is zero for a and b. The two calls below take
    // it to the system space and back in the same variable.
    CMColor c = {{65535, 32768, 32768, 0}};
    ASSERT_EQ(CS_Lab2System(&c, &c, 1), 0);
    ASSERT_EQ(CS_System2Lab(&c, &c, 1), 0);
    LABCol round;
    CS_DecodeLab(c, &round);
    EXPECT_NEAR(round.L, 100.0, 0.5);
    CS_DeInitLab2System();
    CS_DeInitSystem2Lab();
    // Unguarded conversions without a world report the platform's error.
    EXPECT_NE(CS_Lab2System(&c, &c, 1), 0);

    CMProfileRef display = nullptr;
    // The location points into the bytes of p, which is declared earlier and so outlives the open
    // reference.
    CMProfileLocation loc = {cmPtrBasedProfile, nullptr, p->bytes().data(), p->bytes().size()};
    ASSERT_EQ(CMOpenProfile(&display, &loc), 0);
    ASSERT_EQ(CS_InitLab2Dest2Lab(display, 1, 0), 0);
    // 32768 of 65535 is L = 50 with a and b at zero, a neutral that the round trip should nearly
    // keep.
    CMColor grey = {{32768, 32768, 32768, 0}};
    ASSERT_EQ(CS_Lab2Dest2Lab(&grey, &grey, 1), 0);
    LABCol g;
    CS_DecodeLab(grey, &g);
    EXPECT_NEAR(g.L, 50.0, 1.0);
    CS_DeInitLab2Dest2Lab();
    // D50 white replaces the destination's media white on the open reference.
    ASSERT_EQ(CS_InitLab2Dest(display, true), 0);
    uint8_t wtpt[20];
    uint32_t size = sizeof wtpt;
    ASSERT_EQ(CMGetProfileElement(display, CmsSig('w', 't', 'p', 't'), &size, wtpt), 0);
    EXPECT_EQ(size, 20u);
    // The tag has 8 bytes of type and reserved data, then big-endian X, Y and Z of 4 bytes each. Y
    // starts at byte 12, and byte 13 holds the 1 of 00 01 00 00.
    EXPECT_EQ(wtpt[8 + 4 * 1 + 1], 1);  // Y = 1.0 as s15Fixed16 0x00010000
    CS_DeInitLab2Dest();
    CMCloseProfile(display);
}

TEST(EngineRunColorWorld, GenericProfilePathsAndDecoding)
{
    struct Case {
        const char* folder;
    } cases[] = {{"/tmp/generic"}, {"/tmp/generic/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CS_SetNullProfileFolder(c.folder);
        char lab[kCSPathSize], xyz[kCSPathSize];
        ASSERT_EQ(CS_GetNullProfilePath(lab, sizeof lab), 0);
        ASSERT_EQ(CS_GetNullXYZProfilePath(xyz, sizeof xyz), 0);
        EXPECT_STREQ(lab, "/tmp/generic/Generic Lab Profile.icc");
        // The stored folder ends in a slash whichever way it was given, and the XYZ path adds
        // another. POSIX reads the double slash as one, but the exact text is checked here.
        EXPECT_STREQ(xyz, "/tmp/generic//Generic XYZ Profile.icc");
        char small[8];
        EXPECT_EQ(CS_GetNullProfilePath(small, sizeof small), CmsErrSmallBuffer);
    }
    CS_SetNullProfileFolder("");  // ignored
    EXPECT_EQ(gDesiredNullProfilePath, "/tmp/generic/");
    gDesiredNullProfilePath.clear();

    LABCol v;
    CS_DecodeLab(CMColor{{65535, 32768, 32768, 0}}, &v);
    EXPECT_FLOAT_EQ(v.L, 100.0f);
    EXPECT_FLOAT_EQ(v.a, 0.0f);
    CS_DecodeLab(CMColor{{0, 32767, 32767, 0}}, &v);
    EXPECT_FLOAT_EQ(v.L, 0.0f);
    // One step below the neutral code: (32767 - 32768) / 256 = -0.00390625.
    EXPECT_FLOAT_EQ(v.b, -0.00390625f);
    XYZCol x;
    CS_DecodeXYZ(CMColor{{65535, 0, 0, 0}}, &x);
    // Full scale for XYZ is 200, which leaves room above a white of Y = 100.
    EXPECT_FLOAT_EQ(x.X, 200.0f);
}

TEST(EngineRunColorWorld, GenericProfileFiles)
{
    TempDir dir;
    CS_SetNullProfileFolder(dir.path.c_str());
    ASSERT_EQ(CS_MakeNullProfile("(c) test"), 0);
    ASSERT_EQ(CS_MakeNullXYZProfile("(c) test"), 0);
    for (const char* name : {"/Generic Lab Profile.icc", "/Generic XYZ Profile.icc"}) {
        SCOPED_TRACE(name);
        cmsHPROFILE h = cmsOpenProfileFromFile((dir.path + name).c_str(), "r");
        ASSERT_NE(h, nullptr);
        cmsCloseProfile(h);
    }
    // A folder that cannot be written: 1, nothing left behind.
    CS_SetNullProfileFolder("/proc/none");
    // /proc refuses new folders even to root, so the failure does not depend on who runs the test.
    EXPECT_EQ(CS_MakeNullProfile("c"), 1);
    gDesiredNullProfilePath.clear();
}
