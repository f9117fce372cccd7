/*
 * Tests the operations of a patch set: the gamut table, spectral conversion, deletion and
 * counting, classification, K levels, media white and black, control patches and grid search. A
 * helper builds a set from literal device values, and each test then reads the entries directly.
 * The gamut tests repeat the cell calculation here to find colours that land in a chosen cell.
 * Many operations change the set in place, so later checks in a test rely on the earlier steps
 * having run in that order.
 */
#include "CollectData.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Curves.h"
#include "IntegerHLS.h"

namespace {

// Fills only the channels listed for each patch and numbers the samples by position, so later
// checks can tell which entries survived. EXPECT is used because ASSERT cannot leave a function
// that returns a value.
std::unique_ptr<CollectData> makeSet(const std::vector<std::vector<float>>& devices,
                                     uint32_t space, int channels)
{
    std::unique_ptr<CollectData> s(new CollectData);
    EXPECT_EQ(s->mAllocate(int(devices.size())), 0);
    s->mDeviceSpace = space;
    s->mChannels = int16_t(channels);
    for (size_t i = 0; i < devices.size(); ++i) {
        for (size_t c = 0; c < devices[i].size(); ++c)
            s->mEntries[i].device[c] = devices[i][c];
        s->mEntries[i].sampleID = int(i);
    }
    return s;
}

struct HSLCell {
    int cell;
    float saturation;   // percent, not rounded
};

// The gamut cell and saturation of an RGB colour, by the integer HLS conversion.
HSLCell cellOf(float r, float g, float b)
{
    // 257 stretches 8 bits to the full 16-bit range: 255 * 257 = 65535.
    const uint16_t rgb[3] = {uint16_t(r * 257.0f), uint16_t(g * 257.0f), uint16_t(b * 257.0f)};
    uint16_t hsl[3];
    RGB2HSLa(rgb, hsl);
    const float h = hsl[0] / 65535.0f * 100.0f;
    const float s = hsl[1] / 65535.0f * 100.0f;
    const float l = hsl[2] / 65535.0f * 100.0f;
    // Lightness is rounded to steps of 5 percent and hue to steps of 2. Pure green has hue 33.3
    // and lightness 49.8, so it falls in column 17 of row 10.
    return {int(l * 0.2f + 0.5f) * kGamutColumns + int(h * 0.5f + 0.5f), s};
}

// An RGB colour that lands in the given row and column with the given rounded saturation.
bool findColor(int row, int column, int saturation, float rgb[3])
{
    // Takes the first match in order of red, green and blue. Blue moves in steps of 5 to shorten
    // the search, so a false result does not prove that no such colour exists.
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; g += 1) {
            for (int b = 0; b < 256; b += 5) {
                const HSLCell c = cellOf(float(r), float(g), float(b));
                if (c.cell == row * kGamutColumns + column && int(c.saturation + 0.5f) == saturation) {
                    rgb[0] = float(r);
                    rgb[1] = float(g);
                    rgb[2] = float(b);
                    return true;
                }
            }
        }
    }
    return false;
}

int filledCells(const CollectData& s)
{
    int n = 0;
    // An empty cell holds -1, while 0 is a valid saturation, as for white, and counts as filled.
    for (int k = 0; k < kGamutCells; ++k)
        n += s.mGamut[k] >= 0.0f ? 1 : 0;
    return n;
}

TEST(PatchSetGamut, SinglePatchFillsOneCell)
{
    auto s = makeSet({{255, 255, 255}}, kSpaceRGB, 3);
    ASSERT_EQ(s->mComputeGamut(), 0);
    EXPECT_EQ(filledCells(*s), 1);
    EXPECT_EQ(s->mGamut[20 * kGamutColumns], 0.0f);   // white: row 20, hue 0, saturation 0

    auto cmyk = makeSet({{0, 0, 0, 0}}, kSpaceCMYK, 4);   // paper white
    // CMYK without ink must land in the same cell as RGB white.
    ASSERT_EQ(cmyk->mComputeGamut(), 0);
    EXPECT_EQ(cmyk->mGamut[20 * kGamutColumns], 0.0f);

    CollectData empty;
    EXPECT_EQ(empty.mComputeGamut(), -32761);
    auto lab = makeSet({{1, 2, 3}}, kSpaceLab, 0);
    // A Lab device space cannot be turned into a cell, so the call fails and no table is left
    // behind.
    EXPECT_EQ(lab->mComputeGamut(), -32765);
    EXPECT_EQ(lab->mGamut, nullptr);
}

TEST(PatchSetGamut, LaterPatchWinsAndRowsAreInterpolated)
{
    float a[3];
    float b[3];
    // The two colours share row 10 and leave three empty columns between them.
    ASSERT_TRUE(findColor(10, 5, 10, a));
    ASSERT_TRUE(findColor(10, 9, 30, b));
    auto s = makeSet({{a[0], a[1], a[2]}, {b[0], b[1], b[2]}}, kSpaceRGB, 3);
    ASSERT_EQ(s->mComputeGamut(), 0);
    const float* row = s->mGamut + 10 * kGamutColumns;
    EXPECT_EQ(row[5], 10.0f);
    // The gap is filled in equal steps: (30 - 10) / (9 - 5) = 5 per column.
    EXPECT_FLOAT_EQ(row[6], 15.0f);
    EXPECT_FLOAT_EQ(row[7], 20.0f);
    EXPECT_FLOAT_EQ(row[8], 25.0f);
    EXPECT_EQ(row[9], 30.0f);
    // Filling happens only between occupied cells; columns outside the two ends stay empty.
    EXPECT_EQ(row[4], -1.0f);
    EXPECT_EQ(row[10], -1.0f);
    EXPECT_EQ(filledCells(*s), 5);

    // Two patches in one cell: the later one's saturation stays.
    float c[3];
    ASSERT_TRUE(findColor(10, 5, 11, c));
    auto t = makeSet({{a[0], a[1], a[2]}, {c[0], c[1], c[2]}}, kSpaceRGB, 3);
    ASSERT_EQ(t->mComputeGamut(), 0);
    // Saturation 11 replaces 10 because its patch comes later in the set, not because it is
    // larger.
    EXPECT_EQ(t->mGamut[10 * kGamutColumns + 5], 11.0f);

    // A copy recomputes the table of the destination.
    CollectData copy;
    ASSERT_EQ(s->mCopy(&copy), 0);
    ASSERT_NE(copy.mGamut, nullptr);
    // The copy must own its table; a shared pointer would tie the two sets' storage together.
    EXPECT_NE(copy.mGamut, s->mGamut);
    EXPECT_EQ(std::memcmp(copy.mGamut, s->mGamut, sizeof(float) * kGamutCells), 0);
    CollectData added;
    // The receiving set has no patches of its own, so its table comes entirely from the source.
    ASSERT_EQ(added.mAddGamut(s.get()), 0);
    EXPECT_FLOAT_EQ(added.mGamut[10 * kGamutColumns + 7], 20.0f);
}

TEST(PatchSetGamut, OutOfGamutDistance)
{
    auto s = makeSet({{200, 40, 40}}, kSpaceRGB, 3);
    const RGBCol probe = {220, 30, 60};
    EXPECT_EQ(s->mOutOfGamut(probe), -1.0f);   // no table yet
    ASSERT_EQ(s->mComputeGamut(), 0);
    const HSLCell c = cellOf(probe.R, probe.G, probe.B);
    // The tests below write to this cell directly, so the index is checked against the table
    // first.
    ASSERT_GE(c.cell, 0);
    ASSERT_LT(c.cell, kGamutCells);
    s->mGamut[c.cell] = c.saturation - 12.5f;
    // The distance is the saturation beyond the cell's limit as a fraction of 1: 12.5 percent over
    // gives 0.125. A colour below the limit gives 0.
    EXPECT_NEAR(s->mOutOfGamut(probe), 0.125f, 1e-5f);
    s->mGamut[c.cell] = c.saturation + 1.0f;
    EXPECT_EQ(s->mOutOfGamut(probe), 0.0f);
    s->mGamut[c.cell] = -1.0f;
    // An empty cell enters the same subtraction with its -1, so the distance is the saturation
    // plus 1, divided by 100.
    EXPECT_NEAR(s->mOutOfGamut(probe), (c.saturation + 1.0f) / 100.0f, 1e-5f);
}

// The end is inclusive: 380 to 730 in steps of 10 writes 36 values. The caller must keep that
// count within the spectrum's capacity, and step must not be 0.
void setFlat(SPECTRUM* s, int start, int end, int step, double v)
{
    s->start = start;
    s->end = end;
    s->step = step;
    for (int k = 0; k <= (end - start) / step; ++k)
        s->values[k] = v;
}

TEST(PatchSetOps, SpectralToXYZStopsAtUnusableStep)
{
    auto s = makeSet({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, kSpaceRGB, 3);
    s->mSpectral = true;
    setFlat(&s->mEntries[0].spectrum, 380, 730, 10, 100.0);
    setFlat(&s->mEntries[1].spectrum, 380, 730, 5, 50.0);
    setFlat(&s->mEntries[2].spectrum, 380, 720, 20, 100.0);
    // A marker that would be overwritten if the entry with step 20 were converted.
    s->mEntries[2].XYZ = {-1, -1, -1};
    EXPECT_EQ(s->mSpectralToXYZ(), -32765);
    // White of reflectance 100 under the D50 spectrum: (96.415, 100, 82.494), Lab (100, 0, 0).
    EXPECT_NEAR(s->mEntries[0].XYZ.X, 96.415f, 0.01f);
    EXPECT_NEAR(s->mEntries[0].XYZ.Y, 100.0f, 0.01f);
    EXPECT_NEAR(s->mEntries[0].Lab.L, 100.0f, 0.01f);
    // Reflectance 50 gives Y = 50, and 116 * cbrt(0.5) - 16 = 76.07. The second entry is thus
    // converted before the third stops the run.
    EXPECT_NEAR(s->mEntries[1].Lab.L, 76.07f, 0.02f);
    EXPECT_EQ(s->mEntries[2].XYZ.X, -1.0f);
    EXPECT_EQ(s->mDeviceSpace, kSpaceRGB);   // the code changes only after success

    s->mEntries[2].spectrum.step = 10;
    s->mEntries[2].spectrum.end = 730;
    // The retry converts the whole set again, including the entries already done.
    ASSERT_EQ(s->mSpectralToXYZ(), 0);
    EXPECT_EQ(s->mDeviceSpace, kSpaceXYZ);   // no colour space: the device code changes

    CollectData empty;
    EXPECT_EQ(empty.mSpectralToXYZ(), -32761);
    auto plain = makeSet({{1, 2, 3}}, kSpaceRGB, 3);
    // A set with entries but no spectral data returns the same code as an empty one.
    EXPECT_EQ(plain->mSpectralToXYZ(), -32761);
}

TEST(PatchSetOps, DeleteIgnoredAndCounts)
{
    auto s = makeSet({{1}, {2}, {3}, {4}, {5}}, kSpaceRGB, 3);
    // The two ignored entries are neighbours on purpose: after the first is removed the second
    // slides into its place, where a careless loop would step over it.
    const char* codes[] = {"N", "I", "I", "LC1", "L"};
    for (int i = 0; i < 5; ++i)
        std::strcpy(s->mEntries[i].control, codes[i]);
    // "LC1" counts by its first two letters; the single "L" does not.
    EXPECT_EQ(s->mNumLC(), 1);
    int count = 0;
    ASSERT_EQ(s->mCountPatches(&count), 0);
    // Five entries less the two ignored ones.
    EXPECT_EQ(count, 3);
    ASSERT_EQ(s->mDeleteIgnoredEntries(), 0);
    ASSERT_EQ(s->mCount, 3);
    EXPECT_EQ(s->mEntries[0].device[0], 1.0f);
    EXPECT_EQ(s->mEntries[1].device[0], 4.0f);
    EXPECT_EQ(s->mEntries[2].device[0], 5.0f);
    std::strcpy(s->mEntries[2].control, "BK");
    EXPECT_EQ(s->mNumBlacks(), 1);
    std::strcpy(s->mEntries[0].control, "LC");
    // Entry 1 still carries "LC1", so the plain "LC" makes two.
    EXPECT_EQ(s->mNumLC(), 2);
    CollectData empty;
    EXPECT_EQ(empty.mDeleteIgnoredEntries(), -32761);
    EXPECT_EQ(empty.mCountPatches(&count), -32761);
}

TEST(PatchSetOps, ClassificationAndSearch)
{
    auto s = makeSet({{0, 0, 0, 0}, {0, 0, 100, 0}, {0, 20, 0, 50}, {10, 20, 30, 0},
                      {0, 0, 100, 0}, {0, 0, 0, 0}},
                     kSpaceCMYK, 4);
    bool flag = false;
    int channel = 0;
    ASSERT_EQ(s->mIsWhite(0, &flag), 0);
    EXPECT_TRUE(flag);
    ASSERT_EQ(s->mIsWhite(1, &flag), 0);
    EXPECT_FALSE(flag);
    ASSERT_EQ(s->mIsSingleColor(1, &flag, &channel), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(channel, 2);
    ASSERT_EQ(s->mIsSingleColor(3, &flag, &channel), 0);
    EXPECT_FALSE(flag);
    // The channel is written even when the answer is false, so callers must look at the flag
    // first.
    EXPECT_EQ(channel, 2);
    ASSERT_EQ(s->mIsSingleColor(0, &flag, &channel), 0);
    EXPECT_TRUE(flag);
    // A patch without ink counts as a single colour, with -1 for its channel.
    EXPECT_EQ(channel, -1);
    // K is set aside here: 20 in channel 1 with K 50 still counts as one colour.
    ASSERT_EQ(s->mIsSingleKColor(2, &flag, &channel), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(channel, 1);
    ASSERT_EQ(s->mIsSingleKColor(1, &flag, &channel), 0);
    EXPECT_FALSE(flag);   // no K
    // Six entries have indices 0 to 5, so 6 is out of range.
    EXPECT_EQ(s->mIsWhite(6, &flag), -32764);

    bool have = false;
    ASSERT_EQ(s->mHaveRamp(2, &have), 0);
    EXPECT_TRUE(have);
    // Channel 0 is inked only in entry 3, together with two others, and that does not make a ramp.
    ASSERT_EQ(s->mHaveRamp(0, &have), 0);
    EXPECT_FALSE(have);
    ASSERT_EQ(s->mHaveKRamp(2, 0.0f, &have), 0);
    EXPECT_TRUE(have);
    // The only entry with K 50 has its other ink in channel 1, so channel 2 has no ramp at that
    // level.
    ASSERT_EQ(s->mHaveKRamp(2, 50.0f, &have), 0);
    EXPECT_FALSE(have);

    G_COLOR probe = s->mEntries[3];
    int index = -1;
    EXPECT_TRUE(s->mIsEqual(&probe, 3));
    EXPECT_FALSE(s->mIsEqual(&probe, 2));
    EXPECT_TRUE(s->mExists(&probe, &index));
    EXPECT_EQ(index, 3);
    // Values 0.005 apart are taken as equal, 0.02 apart as different.
    EXPECT_TRUE(s->mRGBexists({10.005f, 20.0f, 29.995f}));
    EXPECT_FALSE(s->mRGBexists({10.02f, 20.0f, 30.0f}));

    // Entries 4 and 5 repeat entries 1 and 0. The first occurrence stays, so the order and the
    // sample numbers of the rest are kept.
    ASSERT_EQ(s->mRemoveDuplicates(), 0);
    ASSERT_EQ(s->mCount, 4);
    EXPECT_EQ(s->mEntries[3].sampleID, 3);

    s->mEntries[1].flags = kEntryFlagSelected;
    s->mEntries[2].flags = kEntryFlagSelected;
    // Clearing removes the selected entries themselves, not just their flags. What was entry 3
    // moves to index 1 and is renumbered to match, and the capacity shrinks to the new count.
    ASSERT_EQ(s->mClearSelection(), 0);
    ASSERT_EQ(s->mCount, 2);
    EXPECT_EQ(s->mEntries[1].device[0], 10.0f);
    EXPECT_EQ(s->mEntries[1].sampleID, 1);
    EXPECT_EQ(s->mMaxCount, 2);
}

TEST(PatchSetOps, KLevels)
{
    // Paper white first; K 0 for three patches, then K 40 for two.
    auto s = makeSet({{0, 0, 0, 0}, {0, 0, 50, 0}, {0, 50, 0, 0}, {0, 0, 0, 40}, {0, 0, 0, 40}},
                     kSpaceCMYK, 4);
    ASSERT_EQ(s->mGetKLevels(), 0);
    ASSERT_EQ(s->mKLevelCount, 2);
    EXPECT_EQ(s->mKLevelStart[0], 0);
    EXPECT_EQ(s->mKLevelStart[1], 3);
    // The start list has one extra element holding the total, so level k covers the entries from
    // start k up to, but not including, start k + 1.
    EXPECT_EQ(s->mKLevelStart[2], 5);
    EXPECT_EQ(s->mKLevelValue[1], 40.0f);
    EXPECT_EQ(s->mEntries[0].gridSteps[0], 5);   // channel 0 stays 0 throughout
    // For the first entry this is the number of entries before the channel changes: channel 1
    // reads 0, 0, 50, so 2.
    EXPECT_EQ(s->mEntries[0].gridSteps[1], 2);
    EXPECT_EQ(s->mEntries[0].gridSteps[2], 1);
    EXPECT_EQ(s->mEntries[0].gridSteps[3], 3);
    EXPECT_EQ(s->mEntries[3].gridSteps[3], 0);
    EXPECT_EQ(s->mKLevelGrid[0], 2);

    // The first patch must be paper white; 5 percent of ink there is refused.
    auto bad = makeSet({{5, 0, 0, 0}}, kSpaceCMYK, 4);
    EXPECT_EQ(bad->mGetKLevels(), -32758);

    std::vector<std::vector<float>> many;
    // 120 different K values are more levels than the set accepts, and the failed call leaves the
    // level count at 0.
    for (int k = 0; k < 120; ++k)
        many.push_back({0, 0, 0, float(k)});
    auto deep = makeSet(many, kSpaceCMYK, 4);
    EXPECT_EQ(deep->mGetKLevels(), -32760);
    EXPECT_EQ(deep->mKLevelCount, 0);
}

TEST(PatchSetOps, ConversionsAndMedia)
{
    auto s = makeSet({{0, 51, 100}}, kSpaceCMY, 3);
    ASSERT_EQ(s->mCMYtoRGB(), 0);
    EXPECT_EQ(s->mDeviceSpace, kSpaceRGB);
    EXPECT_NEAR(s->mEntries[0].device[0], 255.0f, 1e-3f);
    // 51 percent of ink leaves 49 percent of 255, which is 124.95.
    EXPECT_NEAR(s->mEntries[0].device[1], 124.95f, 1e-3f);
    // The set is already RGB, so a second conversion is refused rather than inverting the values
    // again.
    EXPECT_EQ(s->mCMYtoRGB(), -32765);
    ASSERT_EQ(s->mRGBtoCMY(), 0);
    EXPECT_NEAR(s->mEntries[0].device[1], 51.0f, 1e-3f);
    EXPECT_EQ(s->mEntries[0].device[3], 0.0f);

    // RGB set: highest L is the white, lowest the black.
    auto m = makeSet({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, kSpaceRGB, 3);
    m->mColorSpace = kSpaceLab;
    m->mEntries[0].Lab = {50, 0, 0};
    // The white is deliberately the middle entry and slightly tinted, so choosing by position or
    // by neutrality would fail.
    m->mEntries[1].Lab = {95, 1, 2};
    m->mEntries[2].Lab = {5, 0, 0};
    XYZCol white;
    XYZCol black;
    LABCol whiteLab;
    LABCol blackLab;
    CMYKCol blackDevice = {-1, -1, -1, -1};
    ASSERT_EQ(m->mGetMediaWhiteBlack(&white, &black, &whiteLab, &blackLab, &blackDevice), 0);
    EXPECT_EQ(whiteLab.L, 95.0f);
    EXPECT_EQ(blackLab.L, 5.0f);
    // For L below 8 the scale is linear: Y = 100 * 5 / 903.3 = 0.5535.
    EXPECT_NEAR(black.Y, 0.5535f, 1e-3f);
    EXPECT_EQ(m->mBlackXYZ.Y, black.Y);
    XYZCol offset;
    ASSERT_EQ(m->mGetBlackOffset(&offset), 0);
    // The offset is relative to the media white. L 95 has Y of about 87.62, so 0.5535 becomes
    // 0.632. X follows in D50 proportion, which makes the offset neutral.
    EXPECT_NEAR(offset.Y, black.Y * 100.0f / white.Y, 1e-4f);
    EXPECT_NEAR(offset.X, 96.422f * offset.Y / 100.0f, 1e-4f);

    // After normalising to the white, the white patch becomes D50 (L 100, a = b = 0).
    ASSERT_EQ(m->mNormalizeToWhite(false), 0);
    EXPECT_NEAR(m->mEntries[1].Lab.L, 100.0f, 1e-2f);
    EXPECT_NEAR(m->mEntries[1].Lab.a, 0.0f, 1e-2f);
    EXPECT_NEAR(m->mEntries[1].Lab.b, 0.0f, 1e-2f);

    auto lab = makeSet({{1, 1, 1}}, kSpaceLab, 0);
    EXPECT_EQ(lab->mGetMediaWhiteBlack(&white, &black, &whiteLab, &blackLab, &blackDevice), -32765);

    // Expanding a black offset maps that black to 0.
    auto x = makeSet({{1, 1, 1}, {2, 2, 2}}, kSpaceXYZ, 0);
    x->mEntries[0].XYZ = {2.0f, 2.0f, 2.0f};
    x->mEntries[1].XYZ = {96.422f, 100.0f, 82.521f};
    // Each value has the offset subtracted and is then scaled so that the white stays put: for Y,
    // (2 - 2) * 100 / 98 = 0 and (100 - 2) * 100 / 98 = 100.
    ASSERT_EQ(x->mExpandBlack({2.0f, 2.0f, 2.0f}), 0);
    EXPECT_NEAR(x->mEntries[0].XYZ.Y, 0.0f, 1e-4f);
    EXPECT_NEAR(x->mEntries[1].XYZ.X, 96.422f, 1e-3f);
    EXPECT_NEAR(x->mEntries[1].Lab.L, 100.0f, 1e-3f);
    // An X offset equal to the white's own X leaves 96.422 - 96.422 = 0 to divide by, so the call
    // is refused.
    EXPECT_EQ(x->mExpandBlack({96.422f, 0.0f, 0.0f}), -32765);
}

TEST(PatchSetOps, TranslateLThroughIdentityCurve)
{
    short err = 0;
    Curves identity(256, &err);
    ASSERT_EQ(err, 0);
    auto s = makeSet({{1, 1, 1}, {2, 2, 2}}, kSpaceRGB, 3);
    s->mColorSpace = kSpaceLab;
    s->mEntries[0].Lab = {30.0f, 5.0f, -5.0f};
    s->mEntries[1].Lab = {80.0f, 0.0f, 0.0f};
    ASSERT_EQ(s->mTranslateL(&identity), 0);
    // L passes through a table of limited resolution, so even an identity curve may shift it
    // slightly; a must come through exactly.
    EXPECT_NEAR(s->mEntries[0].Lab.L, 30.0f, 0.5f);
    EXPECT_NEAR(s->mEntries[1].Lab.L, 80.0f, 0.5f);
    EXPECT_EQ(s->mEntries[0].Lab.a, 5.0f);
}

TEST(PatchSetOps, SpectralAlign)
{
    auto s = makeSet({{1}, {2}}, kSpaceRGB, 3);
    s->mSpectral = true;
    setFlat(&s->mEntries[0].spectrum, 380, 730, 5, 1.0);
    setFlat(&s->mEntries[1].spectrum, 400, 700, 10, 2.0);
    // Both spectra are cut to the range they share and brought to the coarser step: the later
    // start 400, the earlier end 700, step 10.
    ASSERT_EQ(s->mSpectralAlign(), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s->mEntries[i].spectrum.start, 400);
        EXPECT_EQ(s->mEntries[i].spectrum.end, 700);
        EXPECT_EQ(s->mEntries[i].spectrum.step, 10);
    }
    setFlat(&s->mEntries[1].spectrum, 400, 700, 20, 2.0);
    // Once one spectrum has step 20 the set cannot be aligned, although both cover the same range.
    EXPECT_EQ(s->mSpectralAlign(), -32765);
    s->mSpectral = false;
    EXPECT_EQ(s->mSpectralAlign(), -32765);
}

TEST(PatchSetOps, BlackAndWhiteControlPatches)
{
    auto s = makeSet({{10}, {20}, {30}, {40}}, kSpaceRGB, 3);
    // With an interval of 2, each original patch gets a white control patch in front of it, so
    // four entries become eight.
    ASSERT_EQ(s->mAddBW_ControlPatches(2, false), 0);
    ASSERT_EQ(s->mCount, 8);
    for (int i = 0; i < 8; i += 2) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(s->mEntries[i].control, "W");
        EXPECT_EQ(s->mEntries[i].Lab.L, 100.0f);
        // Originals keep their order at the odd positions: for i = 4, index 5 holds 10 * (2 + 1) =
        // 30.
        EXPECT_EQ(s->mEntries[i + 1].device[0], float(10 * (i / 2 + 1)));
    }
    CollectData empty;
    EXPECT_EQ(empty.mAddBW_ControlPatches(2, true), -32761);
    // An interval of 1 would leave no place for ordinary patches between the controls.
    EXPECT_EQ(s->mAddBW_ControlPatches(1, true), -32765);
}

TEST(PatchSetOps, Find3DGrid)
{
    // Blue varies fastest, so the entry at steps r, g, b has index 9 * r + 3 * g + b. The centre
    // is therefore 9 + 3 + 1 = 13.
    std::vector<std::vector<float>> grid;
    for (float r : {0.0f, 127.5f, 255.0f})
        for (float g : {0.0f, 127.5f, 255.0f})
            for (float b : {0.0f, 127.5f, 255.0f})
                grid.push_back({r, g, b});
    grid.push_back({0.0f, 0.0f, 0.0f});   // a duplicate is removed first
    auto s = makeSet(grid, kSpaceRGB, 3);
    int steps = 0;
    ASSERT_EQ(s->mFind3DGrid(&steps), 0);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(s->mCount, 27);
    s->mDeleteEntry(13);   // the centre: the corners still form a grid of 2 steps
    ASSERT_EQ(s->mFind3DGrid(&steps), 0);
    EXPECT_EQ(steps, 2);
    // Without the centre 26 entries remain, so this last corner has moved from index 26 to 25.
    s->mDeleteEntry(25);   // the corner (255, 255, 255)
    ASSERT_EQ(s->mFind3DGrid(&steps), 0);
    // Finding no grid is not an error: the call returns 0 and reports -1 as the step count.
    EXPECT_EQ(steps, -1);

    // Nearly equal values form no grid (and the search ends).
    auto tiny = makeSet({{0, 0, 0}, {0, 0, 1e-6f}}, kSpaceRGB, 3);
    ASSERT_EQ(tiny->mFind3DGrid(&steps), 0);
    EXPECT_EQ(steps, -1);
}

} // namespace
