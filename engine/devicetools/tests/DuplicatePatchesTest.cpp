/*
 * Checks how patches with equal device values are averaged and how a measured set is compared with
 * a reference. Small sets built in memory give results that can be worked out by hand, and package
 * files then supply real repeats. AverageDoublettes overwrites the colours in place and keeps the
 * number of patches, so comparing a set with itself before and after it finds the same pairs with
 * smaller differences. CompareToRef matches patches by device values, not by position, and hands
 * back the mean, the pair count, the largest difference and its index through pointers.
 */
#include "DuplicatePatches.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "ColorConversions.h"
#include "DeviceToolsTestUtil.h"
#include "Spectral.h"

namespace {

// An XYZ set of the patches (device values, XYZ).
void MakeXYZSet(CollectData* set, uint32_t space, const std::vector<std::pair<std::vector<float>, XYZCol>>& p)
{
    ASSERT_EQ(set->mAllocate(int(p.size())), 0);
    set->mDeviceSpace = space;
    set->mColorSpace = kSpaceXYZ;
    for (size_t i = 0; i < p.size(); ++i) {
        G_COLOR& e = set->mEntries[i];
        // Channels beyond the listed values become -1, so a case may give three or four values per
        // patch; the last RGB case passes a fourth on purpose.
        for (int c = 0; c < kMaxDeviceChannels; ++c)
            e.device[c] = c < int(p[i].first.size()) ? p[i].first[c] : -1.0f;
        e.XYZ = p[i].second;
        XYZ2Lab(&e.XYZ, &e.Lab);
    }
}

TEST(DuplicatePatches, AverageDoublettesTable)
{
    // The list after holds one XYZ per input patch, in input order. The mean is taken over the
    // whole group: 10, 20 and 60 give 90 / 3 = 30, where averaging one patch at a time into a
    // running pair would give 37.5.
    struct Case {
        const char* name;
        uint32_t space;
        std::vector<std::pair<std::vector<float>, XYZCol>> patches;
        std::vector<XYZCol> after;
    } cases[] = {
        {"pair",
         kSpaceRGB,
         {{{10, 20, 30}, {30, 40, 20}}, {{1, 2, 3}, {50, 50, 50}}, {{10, 20, 30}, {34, 44, 24}}},
         {{32, 42, 22}, {50, 50, 50}, {32, 42, 22}}},
        {"three",
         kSpaceRGB,
         {{{5, 5, 5}, {10, 10, 10}}, {{5, 5, 5}, {20, 20, 20}}, {{5, 5, 5}, {60, 60, 60}}},
         {{30, 30, 30}, {30, 30, 30}, {30, 30, 30}}},
        // CMYK pairs on four channels: a different black is another patch.
        {"cmyk black counts",
         kSpaceCMYK,
         {{{0, 0, 0, 0}, {80, 80, 80}}, {{0, 0, 0, 50}, {20, 20, 20}}},
         {{80, 80, 80}, {20, 20, 20}}},
        // RGB pairs on three channels: a fourth value does not count.
        {"rgb three channels",
         kSpaceRGB,
         {{{9, 9, 9, 1}, {10, 10, 10}}, {{9, 9, 9, 2}, {30, 30, 30}}},
         {{20, 20, 20}, {20, 20, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData set;
        MakeXYZSet(&set, c.space, c.patches);
        ASSERT_EQ(AverageDoublettes(&set, nullptr), 0);
        // Repeats stay in the set and each carries the mean of its group, so the count must not
        // shrink.
        ASSERT_EQ(set.mCount, int(c.after.size()));
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_NEAR(set.mEntries[i].XYZ.X, c.after[i].X, 1e-4f);
            EXPECT_NEAR(set.mEntries[i].XYZ.Y, c.after[i].Y, 1e-4f);
            EXPECT_NEAR(set.mEntries[i].XYZ.Z, c.after[i].Z, 1e-4f);
            // Lab from the averages.
            XYZCol xyz = c.after[i];
            // Lab is not linear in XYZ, so averaging Lab directly would fail here: Y 10, 20 and 60
            // have a mean L* of about 57.2, while Y 30 has L* 61.7.
            LABCol want;
            XYZ2Lab(&xyz, &want);
            EXPECT_NEAR(set.mEntries[i].Lab.L, want.L, 1e-3f);
            EXPECT_NEAR(set.mEntries[i].Lab.b, want.b, 1e-3f);
        }
    }
}

TEST(DuplicatePatches, AverageDoublettesSpectral)
{
    // XYZ starts at 0 in all three patches, so the Y values expected at the end have to come from
    // the spectra.
    CollectData set;
    MakeXYZSet(&set, kSpaceCMYK, {{{0, 0, 0, 0}, {0, 0, 0}}, {{0, 0, 0, 0}, {0, 0, 0}}, {{50, 0, 0, 0}, {0, 0, 0}}});
    set.mSpectral = true;
    const double level[3] = {40.0, 80.0, 20.0};
    for (int i = 0; i < 3; ++i) {
        SPECTRUM& s = set.mEntries[i].spectrum;
        // 380 to 730 nm in steps of 10 makes (730 - 380) / 10 + 1 = 36 bands, the count the loop
        // below fills.
        s = {380, 730, 10, {}};
        for (int k = 0; k < 36; ++k)
            s.values[k] = level[i];
    }
    ASSERT_EQ(AverageDoublettes(&set, nullptr), 0);
    // The pair averages to (40 + 80) / 2 = 60 in both members; the third patch has no twin and
    // keeps 20. Different bands are sampled, the first and last among them, to show that the whole
    // range is averaged.
    EXPECT_DOUBLE_EQ(set.mEntries[0].spectrum.values[35], 60.0);
    EXPECT_DOUBLE_EQ(set.mEntries[1].spectrum.values[0], 60.0);
    EXPECT_DOUBLE_EQ(set.mEntries[2].spectrum.values[7], 20.0);
    // Colours from the averaged spectra: a flat 60 % reflector has Y 60.
    EXPECT_NEAR(set.mEntries[0].XYZ.Y, 60.0f, 0.2f);
    EXPECT_NEAR(set.mEntries[1].XYZ.Y, 60.0f, 0.2f);
    EXPECT_NEAR(set.mEntries[2].XYZ.Y, 20.0f, 0.2f);
}

TEST(DuplicatePatches, CompareToRefTable)
{
    CollectData reference;
    MakeToolSet(&reference,
                {{{1, 1, 1, 0}, {50, 0, 0}, nullptr},
                 {{2, 2, 2, 0}, {60, 0, 0}, nullptr},
                 {{1, 1, 1, 0}, {52, 0, 0}, nullptr}},
                kSpaceRGB, 3);
    // Both 2,2,2 patches meet reference patch 1 at Lab 60,0,0: the differences are sqrt(9 + 16) =
    // 5 and 1, so the mean is 3. The 9,9,9 patch has no partner and must not enter the mean.
    CollectData twoOfOne;
    MakeToolSet(&twoOfOne,
                {{{2, 2, 2, 0}, {63, 0, 4}, nullptr}, {{2, 2, 2, 0}, {60, 0, 1}, nullptr},
                 {{9, 9, 9, 0}, {0, 0, 0}, nullptr}},
                kSpaceRGB, 3);
    CollectData none;
    MakeToolSet(&none, {{{7, 7, 7, 0}, {10, 0, 0}, nullptr}}, kSpaceRGB, 3);
    CollectData one;
    MakeToolSet(&one, {{{2, 2, 2, 0}, {63, 4, 0}, nullptr}}, kSpaceRGB, 3);

    // The index counts in the reference, not in the measured set: the single patch of the last
    // case is number 0 there but reports 1. Equal maxima keep the first one, so the set against
    // itself gives 0 although patch 2 differs by 2 as well.
    struct Case {
        const char* name;
        CollectData* measured;
        float mean;
        int count;
        float largest;
        int index;
    } cases[] = {
        // Each patch with itself, and the two patches 1,1,1 with each other.
        {"itself", &reference, 4.0f / 5.0f, 5, 2.0f, 0},
        {"two measured of one reference", &twoOfOne, 3.0f, 2, 5.0f, 1},
        {"no pair", &none, 0.0f, 0, 0.0f, 0},
        {"one pair", &one, 5.0f, 1, 5.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at -1 shows that the outputs are written even when no pair is found; that case
        // must return zeros.
        float mean = -1, largest = -1;
        int count = -1, index = -1;
        ASSERT_EQ(CompareToRef(c.measured, &reference, &mean, &count, &largest, &index), 0);
        EXPECT_NEAR(mean, c.mean, 1e-5f);
        EXPECT_EQ(count, c.count);
        EXPECT_NEAR(largest, c.largest, 1e-5f);
        EXPECT_EQ(index, c.index);
    }

    // Against itself without repeated device values: all 0 at index 0.
    CollectData plain;
    MakeToolSet(&plain, {{{1, 0, 0, 0}, {50, 0, 0}, nullptr}, {{0, 1, 0, 0}, {40, 0, 0}, nullptr}}, kSpaceRGB, 3);
    float mean = -1, largest = -1;
    int count = -1, index = -1;
    ASSERT_EQ(CompareToRef(&plain, &plain, &mean, &count, &largest, &index), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(mean, 0.0f);
    EXPECT_EQ(largest, 0.0f);
    EXPECT_EQ(index, 0);
}

// TR002 measures 92 CMYK patches twice; FOGRA39L repeats 29 with equal values.
TEST(DuplicatePatches, ReferenceFileRepeats)
{
    std::unique_ptr<CollectData> tr002 = ReadPackageFile(kTR002File);
    ASSERT_TRUE(tr002);
    float mean = -1, largest = -1;
    int count = -1, index = -1;
    ASSERT_EQ(CompareToRef(tr002.get(), tr002.get(), &mean, &count, &largest, &index), 0);
    // Each of the 928 patches pairs with itself, and each repeated patch adds two more pairs
    // because both orders count.
    EXPECT_EQ(count, 928 + 2 * 92);
    EXPECT_NEAR(mean, 0.11640f, 1e-4f);
    EXPECT_NEAR(largest, 1.70229f, 1e-3f);
    EXPECT_EQ(index, 169);   // 0, 100, 100, 40

    // Patches 0 and 212 (cyan 100) become the mean of their two measurements.
    ASSERT_EQ(AverageDoublettes(tr002.get(), nullptr), 0);
    for (int i : {0, 212}) {
        EXPECT_NEAR(tr002->mEntries[i].XYZ.X, (18.71f + 19.31f) / 2.0f, 1e-4f);
        EXPECT_NEAR(tr002->mEntries[i].XYZ.Y, (24.50f + 25.18f) / 2.0f, 1e-4f);
        EXPECT_NEAR(tr002->mEntries[i].XYZ.Z, (35.94f + 36.10f) / 2.0f, 1e-4f);
    }
    ASSERT_EQ(CompareToRef(tr002.get(), tr002.get(), &mean, &count, &largest, &index), 0);
    // The repeats are still in the set, so the pair count stays 928 + 184 = 1112 while the
    // differences vanish.
    EXPECT_EQ(count, 1112);
    EXPECT_NEAR(largest, 0.0f, 1e-4f);

    std::unique_ptr<CollectData> fogra = ReadPackageFile(kFogra39File);
    ASSERT_TRUE(fogra);
    ASSERT_EQ(CompareToRef(fogra.get(), fogra.get(), &mean, &count, &largest, &index), 0);
    EXPECT_EQ(count, 1617 + 2 * 29);
    EXPECT_EQ(largest, 0.0f);
}

} // namespace
