/*
 * Checks a patch set through its fields and return codes: construction, resizing, deleting,
 * copying, colour lookup and writes by index. Apart from the constructor case, the tests start
 * from makeSet, whose entries carry values derived from their index, so a moved or copied entry
 * can be recognised. Calls return 0 on success, -32764 for an index or count out of range, -32766
 * without usable colorimetry and -108 when an allocation can't be met. Each test builds its own
 * sets, so no state passes between them.
 */
#include "CollectData.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

// Let the sanitizer hand back null for the impossible allocations below, as the
// system allocator does, instead of stopping the test.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

// The numbers encode the position: entry 2 has sampleID 2, device[0] 2, XYZ (12, 22, 32) and Lab
// (42, 2, -2). Only the two space fields are set, so a test that depends on mChannels,
// mColorChannels or mSpectral must set them itself.
std::unique_ptr<CollectData> makeSet(int n, uint32_t device, uint32_t color)
{
    std::unique_ptr<CollectData> s(new CollectData);
    EXPECT_EQ(s->mAllocate(n), 0);
    s->mDeviceSpace = device;
    s->mColorSpace = color;
    for (int i = 0; i < n; ++i) {
        G_COLOR& e = s->mEntries[i];
        e.sampleID = i;
        e.device[0] = float(i);
        e.XYZ = {float(10 + i), float(20 + i), float(30 + i)};
        e.Lab = {float(40 + i), float(i), float(-i)};
    }
    return s;
}

// Writes a ramp in which sample k holds value + k, so one sample tells which wavelength it came
// from. Both ends count: 380 to 730 in steps of 10 gives 36 samples. The step must not be zero.
void setSpectrum(G_COLOR* e, int start, int end, int step, double value)
{
    e->spectrum.start = start;
    e->spectrum.end = end;
    e->spectrum.step = step;
    for (int k = 0; k <= (end - start) / step; ++k)
        e->spectrum.values[k] = value + k;
}

TEST(CollectData, ConstructedEmpty)
{
    CollectData s;
    EXPECT_EQ(s.mCount, 0);
    EXPECT_EQ(s.mMaxCount, 0);
    EXPECT_EQ(s.mDeviceSpace, kSpaceNone);
    EXPECT_EQ(s.mColorSpace, kSpaceNone);
    EXPECT_EQ(s.mChannels, 0);
    EXPECT_EQ(s.mColorChannels, 0);
    EXPECT_FALSE(s.mSpectral);
    EXPECT_EQ(s.mEntries, nullptr);
    EXPECT_EQ(s.mGamut, nullptr);
    EXPECT_EQ(s.mWhiteXYZ.X, -1.0f);
    EXPECT_EQ(s.mBlackXYZ.Z, -1.0f);
    EXPECT_EQ(s.mBlackL, -1.0f);
}

TEST(CollectData, AppendCountZeroFillsAndCarriesSpectralRange)
{
    auto s = makeSet(3, kSpaceRGB, kSpaceNone);
    s->mSpectral = true;
    for (int i = 0; i < 3; ++i)
        setSpectrum(&s->mEntries[i], 380, 730, 10, 1.0);
    // The integer form takes the new total, not an increment: 3 entries become 5 here, and the
    // later call with 2 cuts the set down.
    ASSERT_EQ(s->mAppend(5), 0);
    ASSERT_EQ(s->mCount, 5);
    EXPECT_EQ(s->mEntries[2].sampleID, 2);
    for (int i = 3; i < 5; ++i) {
        const G_COLOR& e = s->mEntries[i];
        EXPECT_EQ(e.spectrum.start, 380);
        EXPECT_EQ(e.spectrum.end, 730);
        EXPECT_EQ(e.spectrum.step, 10);
        EXPECT_EQ(e.sampleID, 0);
        EXPECT_EQ(e.device[0], 0.0f);
        EXPECT_EQ(e.spectrum.values[0], 0.0);
        EXPECT_EQ(e.name[0], '\0');
    }
    ASSERT_EQ(s->mAppend(2), 0);
    EXPECT_EQ(s->mCount, 2);
    EXPECT_EQ(s->mEntries[1].sampleID, 1);
}

TEST(CollectData, AppendSet)
{
    // Spectral onto spectral: appended spectra are resampled to entry 0's range.
    auto a = makeSet(1, kSpaceRGB, kSpaceNone);
    auto b = makeSet(2, kSpaceRGB, kSpaceNone);
    a->mSpectral = b->mSpectral = true;
    setSpectrum(&a->mEntries[0], 400, 700, 10, 1.0);
    for (int i = 0; i < 2; ++i)
        setSpectrum(&b->mEntries[i], 380, 730, 5, 100.0);
    // b samples every 5 nm from 380, so 400 nm is sample 4 (100 + 4 = 104) and 410 nm is sample 6
    // (106). Entry 2 of the result is b's entry 1, and its sampleID stays 1 rather than being
    // renumbered.
    ASSERT_EQ(a->mAppend(b.get()), 0);
    ASSERT_EQ(a->mCount, 3);
    EXPECT_TRUE(a->mSpectral);
    const SPECTRUM& r = a->mEntries[2].spectrum;
    EXPECT_EQ(r.start, 400);
    EXPECT_EQ(r.end, 700);
    EXPECT_EQ(r.step, 10);
    EXPECT_DOUBLE_EQ(r.values[0], 104.0);   // the 400 nm sample of b
    EXPECT_DOUBLE_EQ(r.values[1], 106.0);   // 410 nm
    EXPECT_EQ(a->mEntries[2].sampleID, 1);

    // A non-spectral set appended to a spectral one: the result is not spectral
    // and the spectra stay as they were.
    auto c = makeSet(1, kSpaceRGB, kSpaceNone);
    auto d = makeSet(1, kSpaceRGB, kSpaceNone);
    // Only c is flagged; d holds a spectrum but its mSpectral is still false, and the flag
    // decides, not the data.
    c->mSpectral = true;
    setSpectrum(&c->mEntries[0], 400, 700, 10, 1.0);
    setSpectrum(&d->mEntries[0], 380, 730, 5, 7.0);
    ASSERT_EQ(c->mAppend(d.get()), 0);
    EXPECT_FALSE(c->mSpectral);
    EXPECT_EQ(c->mEntries[1].spectrum.start, 380);
    EXPECT_EQ(c->mEntries[1].spectrum.step, 5);
}

TEST(CollectData, DeleteAndCopyEntries)
{
    auto s = makeSet(4, kSpaceRGB, kSpaceNone);
    s->mDeleteEntry(1);
    ASSERT_EQ(s->mCount, 3);
    EXPECT_EQ(s->mEntries[1].sampleID, 2);
    // With three entries left, 7 and -1 are out of range; the delete ignores them, while
    // mCopy_Entry below reports such indices.
    s->mDeleteEntry(7);
    s->mDeleteEntry(-1);
    EXPECT_EQ(s->mCount, 3);
    // Source comes first, destination second: entry 2 held ID 3 and now holds 0.
    EXPECT_EQ(s->mCopy_Entry(0, 2), 0);
    EXPECT_EQ(s->mEntries[2].sampleID, 0);
    const int bad[][2] = {{-1, 0}, {0, 3}, {3, 0}, {0, -1}};
    for (const auto& b : bad)
        EXPECT_EQ(s->mCopy_Entry(b[0], b[1]), -32764);
}

TEST(CollectData, CopyKeepsDestinationKeywordColumns)
{
    auto src = makeSet(3, kSpaceRGB, kSpaceXYZ);
    src->mChannels = 3;
    src->mColorChannels = 3;
    src->mKeywordCount = 0;
    src->mKLevelCount = 2;
    src->mKLevelStart[1] = 5;
    src->mBlackL = 3.5f;
    CollectData dst;
    dst.mKeywordCount = 2;
    std::strcpy(dst.mColumnNames[0], "MY_COL");
    // Seven entries against the source's three make the copy shrink the destination, and the limit
    // of 9 must survive that.
    dst.mMaxCount = 9;
    ASSERT_EQ(dst.mAppend(7), 0);
    ASSERT_EQ(src->mCopy(&dst), 0);
    EXPECT_EQ(dst.mCount, 3);
    EXPECT_EQ(dst.mDeviceSpace, kSpaceRGB);
    EXPECT_EQ(dst.mColorSpace, kSpaceXYZ);
    EXPECT_EQ(dst.mChannels, 3);
    EXPECT_EQ(dst.mKLevelCount, 2);
    EXPECT_EQ(dst.mKLevelStart[1], 5);
    EXPECT_EQ(dst.mBlackL, 3.5f);
    EXPECT_EQ(dst.mKeywordCount, 2);
    EXPECT_STREQ(dst.mColumnNames[0], "MY_COL");
    EXPECT_EQ(dst.mMaxCount, 9);
    EXPECT_NE(dst.mEntries, src->mEntries);
    EXPECT_EQ(dst.mEntries[2].sampleID, 2);
}

TEST(CollectData, ColourLookupRules)
{
    struct Case {
        const char* name;
        uint32_t device;
        uint32_t color;
        bool spectral;
        int result;
        bool labStored;   // mLAB_Entry copies the stored Lab
        bool xyzStored;   // mXYZ_Entry copies the stored XYZ
    } cases[] = {
        {"spectral", kSpaceRGB, kSpaceNone, true, 0, true, true},
        {"device XYZ", kSpaceXYZ, kSpaceNone, false, 0, false, true},
        {"device Lab", kSpaceLab, kSpaceNone, false, 0, true, false},
        {"colour Lab", kSpaceRGB, kSpaceLab, false, 0, true, false},
        {"colour XYZ", kSpaceRGB, kSpaceXYZ, false, 0, false, true},
        {"no colorimetry", kSpaceRGB, kSpaceNone, false, -32766, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = makeSet(1, c.device, c.color);
        s->mSpectral = c.spectral;
        G_COLOR& e = s->mEntries[0];
        // The stored pair disagrees on purpose: XYZ is the D50 white, whose Lab is (100, 0, 0),
        // while Lab is (50, 20, -30). L = 50 therefore proves a copy and L = 100 a conversion from
        // XYZ.
        e.XYZ = {96.422f, 100.0f, 82.521f};
        e.Lab = {50.0f, 20.0f, -30.0f};
        // The -5 values show whether a call wrote its output; a lookup that fails must leave them
        // alone.
        LABCol lab = {-5, -5, -5};
        XYZCol xyz = {-5, -5, -5};
        EXPECT_EQ(s->mLAB_Entry(0, &lab), c.result);
        EXPECT_EQ(s->mXYZ_Entry(0, &xyz), c.result);
        if (c.result != 0) {
            EXPECT_EQ(lab.L, -5.0f);
            EXPECT_EQ(xyz.X, -5.0f);
            continue;
        }
        if (c.labStored) {
            EXPECT_EQ(lab.L, 50.0f);
        } else {   // the Lab of the D50 white
            EXPECT_NEAR(lab.L, 100.0f, 1e-3f);
            EXPECT_NEAR(lab.a, 0.0f, 1e-3f);
        }
        if (c.xyzStored) {
            EXPECT_EQ(xyz.X, 96.422f);
        } else {   // XYZ of Lab (50, 20, -30)
            EXPECT_NEAR(xyz.X, 21.77f, 0.01f);
            EXPECT_NEAR(xyz.Z, 30.67f, 0.01f);
        }
        EXPECT_EQ(s->mLAB_Entry(1, &lab), -32764);
        EXPECT_EQ(s->mXYZ_Entry(-1, &xyz), -32764);
    }
}

TEST(CollectData, PutEntries)
{
    auto s = makeSet(2, kSpaceRGB, kSpaceXYZ);
    // Both forms are stored: Y follows as ((50 + 16) / 116)^3 * 100 = 18.42.
    ASSERT_EQ(s->mPut_LAB_Entry(1, {50.0f, 20.0f, -30.0f}), 0);
    EXPECT_EQ(s->mEntries[1].Lab.L, 50.0f);
    EXPECT_NEAR(s->mEntries[1].XYZ.Y, 18.42f, 0.01f);
    // XYZ is clamped to 0..200.
    ASSERT_EQ(s->mPut_LAB_Entry(0, {100.0f, 300.0f, 0.0f}), 0);
    EXPECT_EQ(s->mEntries[0].XYZ.X, 200.0f);
    EXPECT_EQ(s->mPut_LAB_Entry(2, {1, 2, 3}), -32764);
    auto rgb = makeSet(1, kSpaceRGB, kSpaceNone);
    EXPECT_EQ(rgb->mPut_LAB_Entry(0, {1, 2, 3}), -32766);

    auto cmyk = makeSet(1, kSpaceCMYK, kSpaceNone);
    cmyk->mChannels = 4;
    ASSERT_EQ(cmyk->mPut_CMYK_Entry(0, {1, 2, 3, 4}), 0);
    EXPECT_EQ(cmyk->mEntries[0].device[3], 4.0f);
    // Writing three values into a four-channel set fills the first three and puts -1 in the
    // fourth, so the old 4 doesn't linger beside the new colour.
    ASSERT_EQ(cmyk->mPut_RGB_Entry(0, {10, 20, 30}), 0);
    EXPECT_EQ(cmyk->mEntries[0].device[2], 30.0f);
    EXPECT_EQ(cmyk->mEntries[0].device[3], -1.0f);
    EXPECT_EQ(cmyk->mPut_RGB_Entry(1, {1, 2, 3}), -32764);
    EXPECT_EQ(cmyk->mPut_CMYK_Entry(-1, {1, 2, 3, 4}), -32764);
}

TEST(CollectData, AllocateReplacesEntries)
{
    auto s = makeSet(3, kSpaceRGB, kSpaceNone);
    ASSERT_EQ(s->mAllocate(2), 0);
    EXPECT_EQ(s->mCount, 2);
    EXPECT_EQ(s->mEntries[1].sampleID, 0);   // fresh, zeroed entries
    EXPECT_EQ(s->mAllocate(-1), -32764);
    EXPECT_EQ(s->mCount, 2);
}

TEST(CollectData, AllocationFailureLeavesTheSetAsItWas)
{
    auto s = makeSet(3, kSpaceRGB, kSpaceNone);
    G_COLOR* entries = s->mEntries;
    EXPECT_EQ(s->mAppend(INT32_MAX), -108);
    EXPECT_EQ(s->mAllocate(INT32_MAX), -108);
    EXPECT_EQ(s->mCount, 3);
    EXPECT_EQ(s->mEntries, entries);
    EXPECT_EQ(s->mEntries[2].sampleID, 2);
    // Appending a set whose total would pass the entry count is refused too.
    CollectData big;
    // The sum 3 + INT32_MAX doesn't fit an int, so the total has to be checked before it is
    // formed. big only borrows the array of s; its pointer and count are cleared before it goes
    // out of scope, so s remains the sole owner.
    big.mCount = INT32_MAX;
    big.mEntries = s->mEntries;
    EXPECT_EQ(s->mAppend(&big), -108);
    big.mEntries = nullptr;
    big.mCount = 0;
    EXPECT_EQ(s->mCount, 3);
}

} // namespace
