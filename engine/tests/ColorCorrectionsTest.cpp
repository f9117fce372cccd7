// Hue and region corrections, and the corrections the matrix model fills.
#include "ColorCorrections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "CollectData.h"
#include "ColorConversions.h"
#include "PowMat.h"

namespace {

// Builds a hue entry: fromHue is turned to toHue, with a lightness shift, a chroma factor, a power
// and a reference chroma. fromL and fromC are -1, unlike in the region entry further down, where
// they give the centre; the limits stay 0 from the memset.
ColorCorrStruct HueEntry(float fromHue, float toHue, float dL, float chromaScale, float power, float refChroma)
{
    ColorCorrStruct e;
    std::memset(&e, 0, sizeof(e));
    e.fromL = -1.0f;
    e.fromC = -1.0f;
    e.fromHue = fromHue;
    e.toHue = toHue;
    e.dL = dL;
    e.chromaScale = chromaScale;
    e.power = power;
    e.refChroma = refChroma;
    return e;
}

LABCol FromLCh(float L, float C, float hDeg)
{
    const double r = hDeg * M_PI / 180.0;
    return {L, float(C * std::cos(r)), float(C * std::sin(r))};
}

// Undoes FromLCh. atan2 returns -180 to 180, so a negative angle is raised by 360 (-30 becomes
// 330) to match the hues used in the tables.
void ToLCh(const LABCol& lab, float* C, float* h)
{
    *C = std::sqrt(lab.a * lab.a + lab.b * lab.b);
    *h = float(std::atan2(lab.b, lab.a) * 180.0 / M_PI);
    if (*h < 0)
        *h += 360.0f;
}

TEST(Lab2Lab, EmptyTableLeavesColourUnchanged)
{
    ColorCorrTable table;
    std::memset(&table, 0, sizeof(table));
    LABCol lab = {150.0f, 30.0f, -200.0f}; // even out of range: nothing is touched
    // An empty table skips the clamping too: L stays 150 here, whereas NeutralStaysNeutral, with
    // entries present, sees 120 cut to 100.
    EXPECT_EQ(Lab2Lab(&lab, &table), 0u);
    EXPECT_EQ(lab.L, 150.0f);
    EXPECT_EQ(lab.a, 30.0f);
    EXPECT_EQ(lab.b, -200.0f);
}

TEST(Lab2Lab, OneHueEntryTurnsHueKeepsLightnessAndChroma)
{
    ColorCorrStruct table[kMaxColorCorrEntries] = {};
    table[0] = HueEntry(30.0f, 40.0f, 0.0f, 1.0f, 1.0f, 50.0f);
    LABCol lab = FromLCh(50.0f, 40.0f, 100.0f);
    // ColorCorrCountWord takes the number of hue entries first and of regions second. The single
    // entry acts far from its own hue: the colour at 100 is 70 degrees from fromHue and still
    // turns by about 10.
    EXPECT_EQ(Lab2Lab(&lab, table, ColorCorrCountWord(1, 0)), 1u);
    float C, h;
    ToLCh(lab, &C, &h);
    EXPECT_NEAR(lab.L, 50.0f, 1e-4);
    EXPECT_NEAR(C, 40.0f, 1e-3);
    EXPECT_NEAR(h, 110.2f, 0.05f);
}

TEST(Lab2Lab, NeutralStaysNeutral)
{
    ColorCorrTable table;
    std::memset(&table, 0, sizeof(table));
    const float hues[6] = {30, 90, 150, 210, 270, 330};
    // Each entry turns the hue by 8 degrees and raises chroma by 1.3, yet a chroma of 0 leaves
    // nothing to turn or scale, so a and b must be exactly 0 from both functions.
    for (int k = 0; k < 6; ++k)
        table.entries[k] = HueEntry(hues[k], hues[k] + 8.0f, 5.0f, 1.3f, 1.0f, 40.0f);
    table.countWord = ColorCorrCountWord(6, 0);
    for (bool pd : {false, true}) {
        SCOPED_TRACE(pd ? "PD_Lab2Lab" : "Lab2Lab");
        LABCol lab = {120.0f, 0.0f, 0.0f};
        if (pd)
            PD_Lab2Lab(&lab, &table);
        else
            Lab2Lab(&lab, &table);
        EXPECT_EQ(lab.L, 100.0f); // clamped only: the shift is scaled by chroma 0
        EXPECT_EQ(lab.a, 0.0f);
        EXPECT_EQ(lab.b, 0.0f);
    }
}

TEST(Lab2Lab, RegionWithWrappingHueRangeCatchesItsColours)
{
    ColorCorrStruct table[kMaxColorCorrEntries] = {};
    // Region entries start at kFirstRegionEntry in the same table as the hue entries. They reuse
    // dL and chromaScale as absolute targets, so a chroma of 30 at the centre becomes 40, not 30 *
    // 40.
    ColorCorrStruct& r = table[kFirstRegionEntry];
    r.fromL = 50.0f;
    r.fromC = 30.0f;
    r.fromHue = 0.0f;
    r.dL = 50.0f;          // target lightness: centre unchanged
    r.chromaScale = 40.0f; // target chroma
    r.toHue = 4.0f;
    r.minL = 20.0f;
    r.maxL = 80.0f;
    r.minC = 10.0f;
    r.maxC = 50.0f;
    // A minimum above the maximum means the range runs through 0: 350 to 360 and 0 to 10.
    r.minHue = 350.0f;
    r.maxHue = 10.0f;
    struct Case {
        float hue;
        bool inside;
    } cases[] = {{5.0f, true}, {355.0f, true}, {0.0f, true}, {20.0f, false}, {340.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        LABCol lab = FromLCh(50.0f, 30.0f, c.hue);
        Lab2Lab(&lab, table, ColorCorrCountWord(0, 1));
        float C, h;
        ToLCh(lab, &C, &h);
        EXPECT_NEAR(C, c.inside ? 40.0f : 30.0f, 1e-3);
        // remainder folds the difference into -180 to 180, so a result of 359.999 for hue 0 would
        // count as -0.001.
        EXPECT_NEAR(std::remainder(h - c.hue, 360.0f), c.inside ? 4.0f : 0.0f, 1e-3);
        EXPECT_NEAR(lab.L, 50.0f, 1e-4);
    }
}

// PD_Lab2Lab walks the real number of hue entries: with five primaries it
// agrees with Lab2Lab, and six entries that map each hue onto itself change nothing.
TEST(PD_Lab2Lab, UsesTheRealNumberOfEntries)
{
    ColorCorrTable five;
    std::memset(&five, 0, sizeof(five));
    const float hues[5] = {25, 95, 160, 230, 300};
    for (int k = 0; k < 5; ++k)
        five.entries[k] = HueEntry(hues[k], hues[k] + 6.0f, 2.0f, 1.1f, 1.0f, 45.0f);
    // Entries past the fifth are zeroed, so a walk of a fixed six would take in an empty entry and
    // part from Lab2Lab.
    five.countWord = ColorCorrCountWord(5, 0);
    ColorCorrTable identity;
    std::memset(&identity, 0, sizeof(identity));
    for (int k = 0; k < 6; ++k)
        identity.entries[k] = HueEntry(20.0f + 60.0f * k, 20.0f + 60.0f * k, 0.0f, 1.0f, 1.0f, 50.0f);
    identity.countWord = ColorCorrCountWord(6, 0);
    // Steps of 17 give 22 hues from 0 to 357, which fall between entries as well as in the gap
    // that wraps from the last back to the first.
    for (float hue = 0.0f; hue < 360.0f; hue += 17.0f) {
        SCOPED_TRACE(hue);
        LABCol a = FromLCh(60.0f, 35.0f, hue);
        LABCol b = a;
        PD_Lab2Lab(&a, &five);
        Lab2Lab(&b, &five);
        EXPECT_FLOAT_EQ(a.L, b.L);
        EXPECT_FLOAT_EQ(a.a, b.a);
        EXPECT_FLOAT_EQ(a.b, b.b);
        LABCol c = FromLCh(60.0f, 35.0f, hue);
        const LABCol before = c;
        PD_Lab2Lab(&c, &identity);
        EXPECT_NEAR(c.L, before.L, 1e-4);
        EXPECT_NEAR(c.a, before.a, 2e-3);
        EXPECT_NEAR(c.b, before.b, 2e-3);
    }
}

// An identity camera model: device / 255 gives XYZ / 100.
std::unique_ptr<PowMat> IdentityModel()
{
    short err = 0;
    std::unique_ptr<PowMat> m(new PowMat(nullptr, &err));
    EXPECT_EQ(err, 0);
    m->mParams.numChannels = 3;
    m->mParams.flags = kFitMatrix;
    m->mSetIdentityMatrix();
    return m;
}

// A Lab patch set whose device values are XYZ * 2.55 scaled by factor.
std::unique_ptr<CollectData> LabSet(const LABCol* labs, int n, float factor)
{
    std::unique_ptr<CollectData> set(new CollectData());
    EXPECT_EQ(set->mAllocate(n), 0);
    set->mDeviceSpace = kSpaceRGB;
    set->mChannels = 3;
    // With Lab as the colour space, the stored Lab is the reference, so a test can move the
    // reference by changing Lab alone.
    set->mColorSpace = kSpaceLab;
    set->mColorChannels = 3;
    for (int i = 0; i < n; ++i) {
        G_COLOR& e = set->mEntries[i];
        e.Lab = labs[i];
        LABCol lab = labs[i];
        Lab2XYZ(&lab, &e.XYZ);
        // The model divides by 255, so factor 1 reproduces the patch's own XYZ (Y = 100 gives 255)
        // and 0.9 makes the model read 90.
        e.device[0] = e.XYZ.X * 2.55f * factor;
        e.device[1] = e.XYZ.Y * 2.55f * factor;
        e.device[2] = e.XYZ.Z * 2.55f * factor;
    }
    return set;
}

TEST(PowMatCorrections, GreyCorrectionMapsModelGreysOntoTheWedge)
{
    auto model = IdentityModel();
    const LABCol wedge[5] = {{95, 0, 0}, {80, 0, 0}, {60, 0, 0}, {40, 0, 0}, {20, 0, 0}};
    auto set = LabSet(wedge, 5, 0.9f); // the model reads every grey 10 % too dark
    ASSERT_EQ(model->mComputeGrayCorr(set.get(), false), 0);
    const FLOAT_LUT* luts[3] = {&model->mGreyLutX, &model->mGreyLutY, &model->mGreyLutZ};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // Five patches plus an end point on either side make seven pairs: x starts at 0 and y ends
        // at 100.
        ASSERT_EQ(luts[c]->count, 7);
        EXPECT_EQ(luts[c]->pairs[0].x, 0.0f);
        EXPECT_EQ(luts[c]->pairs[6].y, 100.0f);
        for (int f = 1; f <= 5; ++f) {
            // The wedge runs from light to dark while the table rises in x: pair 1 is entry 4 (L =
            // 20) and pair 5 is entry 0.
            const G_COLOR& e = set->mEntries[5 - f]; // darkest first
            const float ref[3] = {e.XYZ.X, e.XYZ.Y, e.XYZ.Z};
            EXPECT_NEAR(luts[c]->pairs[f].x, 0.9f * ref[c], 0.01f);
            EXPECT_NEAR(luts[c]->pairs[f].y, ref[c], 0.01f);
            EXPECT_GT(luts[c]->pairs[f].x, luts[c]->pairs[f - 1].x);
        }
    }
    // A long wedge keeps its first 98 patches.
    LABCol many[120];
    // L falls from 99 to 3.8, so the 120 patches are distinct and above black. The 98 kept plus
    // two end points make 100 pairs, and pair 98 is the lightest patch, entry 0.
    for (int i = 0; i < 120; ++i)
        many[i] = {99.0f - 0.8f * i, 0.0f, 0.0f};
    auto longSet = LabSet(many, 120, 1.0f);
    ASSERT_EQ(model->mComputeGrayCorr(longSet.get(), true), 0);
    EXPECT_EQ(model->mGreyLutY.count, 100);
    ASSERT_NE(model->mGreyCurve, nullptr);
    EXPECT_NEAR(model->mGreyLutY.pairs[98].y, longSet->mEntries[0].XYZ.Y, 0.05f);
}

TEST(PowMatCorrections, ColorCorrectionMovesModelColoursTowardsReference)
{
    auto model = IdentityModel();
    // Six primaries given in an order of falling hue.
    const LABCol refs[6] = {FromLCh(50, 40, 330), FromLCh(50, 40, 270), FromLCh(60, 40, 200),
                            FromLCh(70, 40, 140), FromLCh(80, 40, 80),  FromLCh(55, 45, 20)};
    auto set = LabSet(refs, 6, 1.0f);
    // Reference Lab moved: lighter and more chromatic than the device values say.
    for (int i = 0; i < 6; ++i) {
        float C, h;
        ToLCh(refs[i], &C, &h);
        // Device values keep the old colour, so the model still predicts refs while the set asks
        // for L + 3, chroma * 1.2 and hue + 5; those differences are what each entry must hold.
        set->mEntries[i].Lab = FromLCh(refs[i].L + 3.0f, C * 1.2f, h + 5.0f);
    }
    ASSERT_EQ(model->mComputeColorCorr(set.get()), 0);
    EXPECT_EQ(model->mHueCorrCount, 6);
    EXPECT_EQ(model->mRegionCorrCount, 0);
    for (int k = 1; k < 6; ++k)
        EXPECT_LT(model->mHueCorr[k - 1].fromHue, model->mHueCorr[k].fromHue);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(model->mHueCorr[k].dL, 3.0f, 0.05f);
        EXPECT_NEAR(model->mHueCorr[k].chromaScale, 1.2f, 0.01f);
        // The highest hue is 330 + 5 = 335, so no pair crosses 360 and plain subtraction is
        // enough.
        EXPECT_NEAR(model->mHueCorr[k].toHue - model->mHueCorr[k].fromHue, 5.0f, 0.05f);
    }
    // A table of more entries than it holds keeps the first twenty.
    LABCol many[25];
    for (int i = 0; i < 25; ++i)
        many[i] = FromLCh(50, 30, 14.0f * i);
    auto big = LabSet(many, 25, 1.0f);
    ASSERT_EQ(model->mComputeColorCorr(big.get()), 0);
    EXPECT_EQ(model->mHueCorrCount, kMaxColorCorrEntries);
}

TEST(PowMatCorrections, CorrectMovesTheWorstPatch)
{
    auto model = IdentityModel();
    const LABCol labs[3] = {{50, 10, 10}, {60, -20, 5}, {70, 5, -30}};
    auto data = LabSet(labs, 3, 1.0f);
    auto measured = LabSet(labs, 3, 1.0f);
    auto target = LabSet(labs, 3, 1.0f);
    measured->mEntries[1].Lab = {65, -20, 5}; // 5 dE off
    measured->mEntries[2].Lab = {72, 5, -30}; // 2 dE off
    // A dE of 1 everywhere serves as a marker: the patch that is moved gets 0, while entry 2 keeps
    // its 1.
    for (int i = 0; i < 3; ++i)
        measured->mEntries[i].dE = 1.0f;
    // The model gets a plain pointer; data keeps ownership and must live as long as the model uses
    // it.
    model->mData = data.get();
    model->mDeltaEFormula = 0;
    // The differences are 0, 5 and 2, so entry 1 is picked and its 5 returned.
    EXPECT_NEAR(model->mCorrect(measured.get(), target.get()), 5.0f, 0.02f);
    EXPECT_EQ(measured->mEntries[1].dE, 0.0f);
    EXPECT_EQ(measured->mEntries[2].dE, 1.0f);
    // Model and data agree here, so the moved reference is the data's colour.
    EXPECT_NEAR(target->mEntries[1].Lab.L, 60.0f, 0.05f);
    EXPECT_NEAR(target->mEntries[1].Lab.a, -20.0f, 0.05f);
    EXPECT_NEAR(target->mEntries[1].Lab.b, 5.0f, 0.05f);
}

} // namespace
