/*
 * Runs LinData and LinData_neutral on small hand-made charts and compares the scaled colorimetry,
 * the device values, the reported white and black and the return codes with figures worked out
 * from the chart. A test builds its sets with Make, takes cleared flags from NoOptions and turns
 * on the options it is about. The calls change the sets and the flags in place, so expected values
 * come from the constant chart or from copies taken before the call.
 */
#include "WhiteBlack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "ColorConversions.h"

namespace {

const double kD50[3] = {96.422, 100.0, 82.521};

// XYZ is on the scale where white has Y 100. RGB device values run to 255, ink values to 100; the
// fourth device value matters for CMYK only.
struct Patch {
    const char* control;
    float xyz[3];
    float device[4];
};

// A measurement and a merged reference (device values copied, colorimetry in
// the given colour space), as the pipelines hand them over.
void Make(const std::vector<Patch>& patches, uint32_t colorSpace, uint32_t deviceSpace,
          CollectData* measurement, CollectData* reference)
{
    const int n = int(patches.size());
    measurement->mAllocate(n);
    reference->mAllocate(n);
    measurement->mDeviceSpace = reference->mDeviceSpace = deviceSpace;
    // Every space but CMYK gets three channels here, so a test of another channel count has to set
    // mChannels itself.
    measurement->mChannels = reference->mChannels = deviceSpace == kSpaceCMYK ? 4 : 3;
    reference->mColorSpace = colorSpace;
    reference->mColorChannels = 3;
    for (int i = 0; i < n; ++i) {
        G_COLOR& m = measurement->mEntries[i];
        G_COLOR& r = reference->mEntries[i];
        // Entries are cleared first so that the fields not filled below hold zeros and not
        // whatever the allocation left.
        std::memset(&m, 0, sizeof(m));
        std::memset(&r, 0, sizeof(r));
        std::strcpy(m.control, patches[i].control);
        std::strcpy(r.control, patches[i].control);
        for (int c = 0; c < 4; ++c)
            m.device[c] = r.device[c] = patches[i].device[c];
        r.XYZ = {patches[i].xyz[0], patches[i].xyz[1], patches[i].xyz[2]};
        // XYZ and Lab are both filled whatever colorSpace says; the tag alone tells LinData which
        // colorimetry the reference claims to have.
        XYZ2Lab(&r.XYZ, &r.Lab);
    }
}

// All options off, with the target white at L* 100 and 255 per channel. A test then sets just the
// options it needs.
DATA_FLAGS NoOptions()
{
    DATA_FLAGS f;
    std::memset(&f, 0, sizeof(f));
    f.targetWhiteL = 100.0f;
    for (float& t : f.targetWhiteRGB)
        t = 255.0f;
    return f;
}

// The tests address these patches by position: 1 is the white and 3 the black, so a new patch
// belongs at the end.
const std::vector<Patch> kChart = {
    {"N", {20.0f, 30.0f, 10.0f}, {60, 80, 40, 0}},
    {"N", {90.0f, 94.0f, 80.0f}, {200, 220, 210, 0}}, // white
    {"I", {95.0f, 99.0f, 90.0f}, {250, 250, 250, 0}}, // ignored: brighter but not the white
    {"N", {2.0f, 2.0f, 2.0f}, {5, 6, 7, 0}},           // black
};

TEST(WhiteBlack, WhiteToNeutralInXYZ)
{
    struct Case {
        const char* name;
        bool maintainHue;
        double factor[3];
    };
    // The factors are about 1.0714, 1.0638 and 1.0315. Maintaining hue takes the smallest for all
    // three, here Z's 1.0315, so the ratios of X, Y and Z stay as they were.
    const double fx = 96.422 / 90, fy = 100.0 / 94, fz = 82.521 / 80;
    const double fmin = std::min(fx, std::min(fy, fz));
    const Case cases[] = {
        {"per channel", false, {fx, fy, fz}},
        {"maintain hue", true, {fmin, fmin, fmin}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData m, r;
        Make(kChart, kSpaceXYZ, kSpaceRGB, &m, &r);
        CollectData* pm = &m;
        CollectData* pr = &r;
        DATA_FLAGS f = NoOptions();
        f.mapInXYZ = 1;
        f.mapWhiteMaintainHue = c.maintainHue;
        // GoogleTest allows one stderr capture at a time, so each capture must be fetched before
        // the next begins.
        testing::internal::CaptureStderr();
        ASSERT_EQ(LinData(&pm, &pr, &f), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("white RGB = 200.00, 220.00, 210.00"),
                  std::string::npos);
        // The ignored patch is scaled like the others and not clipped: per channel, its Y goes
        // from 99 to about 105.3.
        for (int i = 0; i < 4; ++i) {
            const float* xyz = &r.mEntries[i].XYZ.X;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(xyz[k], kChart[size_t(i)].xyz[k] * c.factor[k], 2e-3) << i << " " << k;
        }
        // With the hue maintained the white's Y only reaches 94 * 1.0315, about 96.96, so L* 100
        // is expected of the per-channel case alone.
        if (!c.maintainHue) {
            EXPECT_NEAR(r.mEntries[1].Lab.L, 100.0, 1e-3);
            // The white reported is the media white the factors undo.
            EXPECT_NEAR(f.whiteXYZ[0], 90.0, 2e-3);
            EXPECT_NEAR(f.whiteXYZ[2], 80.0, 2e-3);
        }
        // The black is reported as it was before the scaling: 2.0, not the 2.13 that the
        // per-channel factor would make of it.
        EXPECT_NEAR(f.blackXYZ[1], 2.0, 1e-3);
        EXPECT_EQ(m.mEntries[1].device[0], 200.0f); // device values untouched
    }
}

TEST(WhiteBlack, BlackOffsetFloorsOnlyXYZReferences)
{
    std::vector<Patch> chart = kChart;
    chart.push_back({"N", {1.0f, 1.5f, 3.0f}, {1, 1, 1, 0}}); // darker than the black in X
    chart[3].xyz[0] = 1.5f;                                    // black stays darkest in L*
    // Both rounds use the same numbers, since Make fills XYZ and Lab alike; only the colour space
    // tag differs. An XYZ reference is floored at exactly 0, a Lab reference keeps its negative X.
    for (uint32_t space : {kSpaceXYZ, kSpaceLab}) {
        SCOPED_TRACE(space == kSpaceXYZ ? "XYZ" : "Lab");
        CollectData m, r;
        Make(chart, space, kSpaceRGB, &m, &r);
        CollectData* pm = &m;
        CollectData* pr = &r;
        DATA_FLAGS f = NoOptions();
        f.mapInXYZ = 1;
        f.mapBlackMaintainHue = 1;
        testing::internal::CaptureStderr();
        ASSERT_EQ(LinData(&pm, &pr, &f), 0);
        testing::internal::GetCapturedStderr();
        const float X = r.mEntries[4].XYZ.X;
        if (space == kSpaceXYZ)
            EXPECT_EQ(X, 0.0f);
        else
            EXPECT_LT(X, 0.0f);
    }
}

TEST(WhiteBlack, DeviceValuesToTheTargetWhite)
{
    CollectData m, r;
    Make(kChart, kSpaceXYZ, kSpaceRGB, &m, &r);
    CollectData* pm = &m;
    CollectData* pr = &r;
    DATA_FLAGS f = NoOptions();
    f.mapInXYZ = 1;
    f.useTargetWhiteRGB = 1;
    // The target is a fraction of full scale here, not a 0..255 value.
    for (float& t : f.targetWhiteRGB)
        t = 0.9f;
    testing::internal::CaptureStderr();
    ASSERT_EQ(LinData(&pm, &pr, &f), 0);
    testing::internal::GetCapturedStderr();
    // One factor serves all channels, taken from the white's largest value, the green 220: 229.5 /
    // 220 is about 1.0432, so the white's red goes from 200 to about 208.6. The patch of 250
    // reaches about 260.8 without being clipped.
    const double s = 0.9 * 255.0 / 220.0;
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(m.mEntries[i].device[c], kChart[size_t(i)].device[c] * s, 1e-3);
            EXPECT_EQ(r.mEntries[i].device[c], m.mEntries[i].device[c]);
        }
}

TEST(WhiteBlack, NeutralMapsWhiteToD50AndFullScale)
{
    CollectData m, r;
    Make(kChart, kSpaceXYZ, kSpaceRGB, &m, &r);
    CollectData* pm = &m;
    CollectData* pr = &r;
    // No mapping option is set: LinData_neutral rescales XYZ and device values all the same.
    DATA_FLAGS f = NoOptions();
    testing::internal::CaptureStderr();
    ASSERT_EQ(LinData_neutral(&pm, &pr, &f), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("map RGB"), std::string::npos);
    // Each channel has its own factor, so the white ends at 255 in all three, unlike the single
    // factor that useTargetWhiteRGB applies in LinData.
    const double s[3] = {255.0 / 200, 255.0 / 220, 255.0 / 210};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.mEntries[i].device[c], kChart[size_t(i)].device[c] * s[c], 1e-3);
    EXPECT_NEAR(m.mEntries[1].device[1], 255.0, 1e-3);
    EXPECT_NEAR(r.mEntries[1].XYZ.X, 96.422, 1e-3);
    EXPECT_NEAR(r.mEntries[1].XYZ.Z, 82.521, 1e-3);
    EXPECT_NEAR(r.mEntries[0].XYZ.Y, 30.0 * 100.0 / 94.0, 1e-3);
    // The reported white is relative to D50, in percent, and divided by the channel's device
    // factor: 90 / 96.422 * 100 / 1.275 is about 73.21.
    EXPECT_NEAR(f.whiteXYZ[0], 90.0 / 96.422 * 100.0 / s[0], 1e-3);
}

TEST(WhiteBlack, CountMismatchChangesNothing)
{
    std::vector<Patch> many(24, Patch{"N", {20, 20, 20}, {10, 10, 10, 0}});
    // Form 0 is LinData, form 1 LinData_neutral; both must refuse the sets with the same code.
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        CollectData m, r;
        Make(many, kSpaceXYZ, kSpaceRGB, &m, &r);
        // Only the count is lowered, after the entries were filled, so the sets disagree as 24
        // against 23.
        r.mCount = 23;
        CollectData* pm = &m;
        CollectData* pr = &r;
        DATA_FLAGS f = NoOptions();
        f.mapInXYZ = 1;
        // A value no white can have, so that any write to the flags would show.
        f.whiteXYZ[0] = -3.0f;
        EXPECT_EQ(form == 0 ? LinData(&pm, &pr, &f) : LinData_neutral(&pm, &pr, &f), -32767);
        EXPECT_EQ(f.whiteXYZ[0], -3.0f);
        EXPECT_EQ(r.mEntries[0].XYZ.X, 20.0f);
        EXPECT_EQ(m.mEntries[0].device[0], 10.0f);
    }
}

TEST(WhiteBlack, PaperWhiteOfAnInkSet)
{
    // Ink sums truncate, so 0.4 % black still counts as paper; the later wins.
    CollectData m, r;
    Make({{"N", {80, 82, 70}, {0, 0, 0, 0.4f}},
          {"N", {85, 88, 75}, {0, 0, 0, 0.4f}},
          {"N", {5, 5, 5}, {100, 100, 100, 100}},
          {"N", {30, 30, 30}, {50, 50, 50, 10}}},
         kSpaceXYZ, kSpaceCMYK, &m, &r);
    CollectData* pm = &m;
    CollectData* pr = &r;
    DATA_FLAGS f = NoOptions();
    f.mapRelative = 1;
    testing::internal::CaptureStderr();
    ASSERT_EQ(LinData(&pm, &pr, &f), 0);
    testing::internal::GetCapturedStderr();
    // mapRelative reports the white as a fraction of D50, about 0.8815 in X, where mapInXYZ
    // reports plain XYZ. The values are those of the second patch, which shows that the later
    // paper patch was taken.
    EXPECT_NEAR(f.whiteXYZ[0], 85.0 / 96.422, 1e-5);
    EXPECT_NEAR(f.whiteXYZ[1], 88.0 / 100.0, 1e-5);
    EXPECT_NEAR(r.mEntries[1].XYZ.Y, 100.0, 1e-3);
    // The black is the patch with all four inks at 100.
    EXPECT_NEAR(f.blackXYZ[1], 5.0, 1e-2);
}

TEST(WhiteBlack, WhiteToL100AppendsTwoDefinedAnchors)
{
    CollectData m, r;
    Make(kChart, kSpaceXYZ, kSpaceRGB, &m, &r);
    CollectData* pm = &m;
    CollectData* pr = &r;
    DATA_FLAGS f = NoOptions();
    f.mapInXYZ = 1;
    f.whiteToL100 = 1;
    f.targetWhiteL = 90.0f; // overridden by whiteToL100
    testing::internal::CaptureStderr();
    ASSERT_EQ(LinData(&pm, &pr, &f), 0);
    testing::internal::GetCapturedStderr();
    // The counts are asserted, not just expected, because entries 4 and 5 are read below.
    ASSERT_EQ(m.mCount, 6);
    ASSERT_EQ(r.mCount, 6);
    EXPECT_NEAR(r.mEntries[1].Lab.L, 100.0, 1e-3); // the white itself reaches L* 100

    // Anchors: half-way neutral and L* 100, then rescaled with every patch.
    XYZCol w = {90, 94, 80};
    LABCol wLab;
    XYZ2Lab(&w, &wLab);
    // The white's L* is about 97.63, which puts the first anchor near L* 98.82 with half the
    // white's a* and b*.
    const LABCol anchors[2] = {{(wLab.L + 100) / 2, wLab.a / 2, wLab.b / 2}, {100, 0, 0}};
    // The anchors are built from the white before scaling and then scaled with the patches, so the
    // second one ends above 100: its Y becomes 100 * 100 / 94, about 106.4.
    const double factor[3] = {96.422 / 90, 100.0 / 94, 82.521 / 80};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        LABCol lab = anchors[k];
        XYZCol xyz;
        Lab2XYZ(&lab, &xyz);
        const G_COLOR& e = r.mEntries[4 + k];
        EXPECT_NEAR(e.XYZ.X, xyz.X * factor[0], 2e-3);
        EXPECT_NEAR(e.XYZ.Y, xyz.Y * factor[1], 2e-3);
        EXPECT_NEAR(e.XYZ.Z, xyz.Z * factor[2], 2e-3);
        // Device values: the white's, scaled by the anchor's Y over the white's.
        const double scale = xyz.Y / 94.0;
        for (int c = 0; c < 3; ++c) {
            // The cap at 255 is not reached with this chart: the largest value is 220 * 100 / 94,
            // about 234.0.
            double expected = std::min(255.0, kChart[1].device[c] * scale);
            EXPECT_NEAR(m.mEntries[4 + k].device[c], expected, 0.05);
            EXPECT_EQ(r.mEntries[4 + k].device[c], m.mEntries[4 + k].device[c]);
        }
        // An appended entry must have an empty control and a zero fourth channel, not leftover
        // memory.
        EXPECT_STREQ(m.mEntries[4 + k].control, "");
        EXPECT_EQ(m.mEntries[4 + k].device[3], 0.0f);
    }
}

TEST(WhiteBlack, OtherBranches)
{
    // No option: only whiteXYZ (D50) and blackXYZ change.
    {
        CollectData m, r;
        Make(kChart, kSpaceXYZ, kSpaceRGB, &m, &r);
        CollectData* pm = &m;
        CollectData* pr = &r;
        DATA_FLAGS f = NoOptions();
        testing::internal::CaptureStderr();
        ASSERT_EQ(LinData(&pm, &pr, &f), 0);
        testing::internal::GetCapturedStderr();
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(f.whiteXYZ[c], kD50[c], 1e-4);
        // Exact equality, since without an option no factor may touch the reference.
        EXPECT_EQ(r.mEntries[0].XYZ.X, 20.0f);
        EXPECT_NEAR(f.blackXYZ[0], 2.0, 1e-3);
    }
    // Chromaticity: the white lands on the D50 chromaticity with its Y kept.
    {
        CollectData m, r;
        Make(kChart, kSpaceXYZ, kSpaceRGB, &m, &r);
        CollectData* pm = &m;
        CollectData* pr = &r;
        DATA_FLAGS f = NoOptions();
        f.mapToD50Chromaticity = 1;
        // If this option decided, the white's Y would become 100. The Y of 94 expected below shows
        // that the chromaticity option goes first; X then becomes 94 * 0.3457 / 0.3585, about
        // 90.64.
        f.mapInXYZ = 1; // the first option set decides
        testing::internal::CaptureStderr();
        ASSERT_EQ(LinData(&pm, &pr, &f), 0);
        testing::internal::GetCapturedStderr();
        const XYZCol& w = r.mEntries[1].XYZ;
        const double sum = w.X + w.Y + w.Z;
        EXPECT_NEAR(w.X / sum, 0.3457, 1e-5);
        EXPECT_NEAR(w.Y / sum, 0.3585, 1e-5);
        EXPECT_NEAR(w.Y, 94.0, 1e-3);
        EXPECT_EQ(f.whiteXYZ[0], 90.0f);
    }
    // Lightness: L* scaled by 100 over the white's L*.
    {
        CollectData m, r;
        Make(kChart, kSpaceLab, kSpaceRGB, &m, &r);
        // Both L* values are read before the call, which overwrites them. The first patch goes
        // from about 61.7 to 63.1.
        const float whiteL = r.mEntries[1].Lab.L;
        const float patchL = r.mEntries[0].Lab.L;
        CollectData* pm = &m;
        CollectData* pr = &r;
        DATA_FLAGS f = NoOptions();
        f.mapInLab = 1;
        testing::internal::CaptureStderr();
        ASSERT_EQ(LinData(&pm, &pr, &f), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_NEAR(r.mEntries[0].Lab.L, patchL * 100.0f / whiteL, 1e-3);
        EXPECT_NEAR(r.mEntries[1].Lab.L, 100.0f, 1e-3);
    }
    // A two-channel device space has no white rule.
    {
        CollectData m, r;
        Make(kChart, kSpaceXYZ, kSpace2CLR, &m, &r);
        // Overrides the three channels that Make gives to a space that is not CMYK.
        m.mChannels = 2;
        CollectData* pm = &m;
        CollectData* pr = &r;
        DATA_FLAGS f = NoOptions();
        f.mapInXYZ = 1;
        EXPECT_EQ(LinData(&pm, &pr, &f), -32765);
        EXPECT_EQ(r.mEntries[0].XYZ.X, 20.0f);
    }
    // A reference without colorimetry fails in the rescaling loop.
    {
        CollectData m, r;
        Make(kChart, kSpaceNone, kSpaceRGB, &m, &r);
        CollectData* pm = &m;
        CollectData* pr = &r;
        DATA_FLAGS f = NoOptions();
        f.mapInXYZ = 1;
        // A marker: whiteXYZ must keep the caller's value when the call fails.
        f.whiteXYZ[1] = -4.0f;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LinData(&pm, &pr, &f), -32766);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(f.whiteXYZ[1], -4.0f);
    }
}

TEST(WhiteBlack, OneSetForm)
{
    CollectData m, r;
    Make({{"N", {20, 30, 10}, {60, 80, 40, 0}},
          {"N", {90, 94, 80}, {200, 220, 210, 0}},
          {"N", {2, 2, 2}, {5, 6, 7, 0}}},
         kSpaceXYZ, kSpaceRGB, &m, &r);
    // This overload takes the reference set alone and leaves the white and the black in the set's
    // own mWhiteXYZ and mBlackXYZ, again as they were before the scaling.
    CollectData* pr = &r;
    DATA_FLAGS f = NoOptions();
    f.mapInXYZ = 1;
    ASSERT_EQ(LinData(&pr, &f), 0);
    EXPECT_NEAR(r.mEntries[1].XYZ.Y, 100.0, 2e-3);
    EXPECT_NEAR(r.mWhiteXYZ.X, 90.0, 2e-3);
    EXPECT_NEAR(r.mBlackXYZ.Y, 2.0, 1e-3);
    EXPECT_EQ(r.mBlackL, 0.0f);

    // Make refills r in place, so pr still points to it. The six-ink space gives the same code as
    // the two-channel one above.
    Make({{"N", {20, 30, 10}, {60, 80, 40, 0}}}, kSpaceXYZ, kSpace6CLR, &m, &r);
    EXPECT_EQ(LinData(&pr, &f), -32765);
}

} // namespace

namespace {

// Empty sets have no white: every branch ends without dividing by zero.
TEST(WhiteBlack, EmptySetsGiveFiniteResults)
{
    // Pointers to the option members let one loop body turn on a single mapping at a time.
    uint8_t DATA_FLAGS::*const options[] = {&DATA_FLAGS::mapToD50Chromaticity, &DATA_FLAGS::mapRelative,
                                            &DATA_FLAGS::mapInXYZ, &DATA_FLAGS::mapInLab};
    for (auto option : options) {
        CollectData m, r;
        Make({}, kSpaceXYZ, kSpaceRGB, &m, &r);
        CollectData* pm = &m;
        CollectData* pr = &r;
        DATA_FLAGS f = NoOptions();
        f.*option = 1;
        // Turns on the device scaling as well, which also has no white to work from in an empty
        // set.
        f.useTargetWhiteRGB = 1;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LinData(&pm, &pr, &f), 0);
        // Runs on the same sets and flags as the call before, so the loop below sees whiteXYZ as
        // it stands after both.
        EXPECT_EQ(LinData_neutral(&pm, &pr, &f), 0);
        testing::internal::GetCapturedStderr();
        for (float v : f.whiteXYZ)
            EXPECT_TRUE(std::isfinite(v));
    }
}

} // namespace
