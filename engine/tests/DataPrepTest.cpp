/*
 * Checks how a measurement (device values and control codes per patch) is combined with a
 * reference holding the Lab values of the same patches, matched by index. MergeData writes the
 * measurement's device side into the reference, while the three Extract functions pick patches by
 * control code and append them to an output set with both kinds of value. Make builds the paired
 * inputs, and the tests compare the status code, the number and order of the patches and the
 * colour space labels. Several failures are checked for what they leave behind as well as for
 * their code.
 */
#include "DataPrep.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"

namespace {

// One test patch: its control code and device values go to the measurement, its lightness to the
// reference.
struct Patch {
    const char* control;
    float L;
    float device[4];
};

// A measurement of the given device space and a Lab reference of the same
// patches; device value 0 of patch i is i unless given.
void Make(const std::vector<Patch>& patches, uint32_t deviceSpace, int channels,
          CollectData* measurement, CollectData* reference)
{
    const int n = int(patches.size());
    measurement->mAllocate(n);
    measurement->mDeviceSpace = deviceSpace;
    measurement->mChannels = int16_t(channels);
    reference->mAllocate(n);
    reference->mDeviceSpace = kSpaceLab;
    for (int i = 0; i < n; ++i) {
        G_COLOR& m = measurement->mEntries[i];
        // Zeroing first gives the fields not set below a known value; the refused merge further
        // down relies on reference device values being 0.
        std::memset(&m, 0, sizeof(m));
        std::strcpy(m.control, patches[i].control);
        std::snprintf(m.name, sizeof(m.name), "A%d", i + 1);
        for (int c = 0; c < 4; ++c)
            m.device[c] = patches[i].device[c];
        G_COLOR& r = reference->mEntries[i];
        std::memset(&r, 0, sizeof(r));
        // With a and b the same for all patches, colours differ in lightness alone, so a lightness
        // gap is also the colour difference.
        r.Lab = {patches[i].L, 1.0f, -1.0f};
    }
}

// Lists the codes in output order, so one comparison checks both selection and sorting.
std::vector<std::string> Controls(const CollectData& set)
{
    std::vector<std::string> out;
    for (int i = 0; i < set.mCount; ++i)
        out.push_back(set.mEntries[i].control);
    return out;
}

TEST(DataPrep, MergeCopiesDeviceValuesAndControls)
{
    CollectData measurement, reference;
    Make({{"N", 50, {10, 20, 30, 0}}, {"LC", 60, {40, 50, 60, 0}}}, kSpaceRGB, 3, &measurement,
         &reference);
    ASSERT_EQ(MergeData(&measurement, &reference), 0);
    // The reference takes over the measurement's device space, and its own Lab label moves to
    // mColorSpace. The Lab values must stay readable through mLAB_Entry afterwards.
    EXPECT_EQ(reference.mDeviceSpace, kSpaceRGB);
    EXPECT_EQ(reference.mColorSpace, kSpaceLab);
    EXPECT_EQ(reference.mChannels, 3);
    EXPECT_EQ(reference.mEntries[1].device[2], 60.0f);
    EXPECT_STREQ(reference.mEntries[1].control, "LC");
    LABCol lab;
    ASSERT_EQ(reference.mLAB_Entry(1, &lab), 0);
    EXPECT_EQ(lab.L, 60.0f);
}

TEST(DataPrep, MergeRefusesDifferentCounts)
{
    CollectData measurement, reference;
    std::vector<Patch> many(140, Patch{"N", 50, {1, 2, 3, 0}});
    Make(many, kSpaceRGB, 3, &measurement, &reference);
    // Lowers the count alone, leaving the 140 entries allocated, so the two sets disagree by one
    // patch.
    reference.mCount = 139;
    EXPECT_EQ(MergeData(&measurement, &reference), -32767);
    // A refused merge must leave the reference as it was: still labelled Lab, with no colour space
    // and no device values copied.
    EXPECT_EQ(reference.mDeviceSpace, kSpaceLab);
    EXPECT_EQ(reference.mColorSpace, kSpaceNone);
    EXPECT_EQ(reference.mEntries[0].device[0], 0.0f);
}

TEST(DataPrep, ControlSpread)
{
    struct Case {
        const char* name;
        std::vector<float> lightness;
        int result;
    };
    // The limit is a lightness range of 2.5 among the control patches: 95 to 97.6 is 2.6 and gives
    // -2, while exactly 2.5 passes. Even with -2 the output is filled completely.
    const Case cases[] = {
        {"spread 2.6", {95.0f, 96.0f, 97.6f}, -2},
        {"spread exactly 2.5", {95.0f, 97.5f}, 0},
        {"no control patch", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The leading patch has another code and must be skipped; at L 20 it would widen the range
        // to more than 75.
        std::vector<Patch> patches = {{"N", 20, {1, 1, 1, 0}}};
        for (float L : c.lightness)
            patches.push_back({"LC", L, {9, 9, 9, 0}});
        CollectData measurement, reference, output;
        Make(patches, kSpaceRGB, 3, &measurement, &reference);
        // The functions take the address of a pointer, but the checks read output itself, so the
        // set passed in must be the one that gets filled.
        CollectData* out = &output;
        EXPECT_EQ(ExtractControlData(&measurement, &reference, &out), c.result);
        ASSERT_EQ(output.mCount, int(c.lightness.size()));
        EXPECT_EQ(output.mColorSpace, kSpaceLab);
        EXPECT_EQ(output.mDeviceSpace, kSpaceRGB);
        for (int i = 0; i < output.mCount; ++i) {
            // Samples are renumbered from 0 in the output: its first patch was entry 1 of the
            // measurement.
            EXPECT_EQ(output.mEntries[i].sampleID, i);
            EXPECT_EQ(output.mEntries[i].Lab.L, c.lightness[size_t(i)]);
            EXPECT_EQ(output.mEntries[i].device[0], 9.0f);
        }
    }
}

TEST(DataPrep, PrimariesInHueOrder)
{
    struct Case {
        const char* name;
        std::vector<const char*> codes;
        std::vector<std::string> expected;
    };
    // The order follows the hue codes, not the chart. With three primaries PB falls outside the
    // codes searched and is dropped, leaving two patches. Numbered codes such as PR2 and PR1 count
    // as the same hue and keep their measurement order, so PR2 stays ahead of PR1.
    const Case cases[] = {
        {"seven", {"PM", "PB", "PC", "PG", "PY", "PO", "PR"}, {"PR", "PO", "PY", "PG", "PC", "PB", "PM"}},
        {"six without orange", {"PB", "PR", "PM", "PG", "PY", "PC"}, {"PR", "PY", "PG", "PC", "PB", "PM"}},
        {"three: only the first codes", {"PB", "PG", "PR"}, {"PR", "PG"}},
        {"doubles in patch order", {"PR2", "PY", "PR1", "PG", "PC", "PB", "PM", "PB2"},
         {"PR2", "PR1", "PY", "PG", "PC", "PB", "PB2", "PM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Patch> patches = {{"N", 50, {0, 0, 0, 0}}};
        for (const char* code : c.codes)
            patches.push_back({code, 50, {0, 0, 0, 0}});
        CollectData measurement, reference, output;
        Make(patches, kSpaceRGB, 3, &measurement, &reference);
        CollectData* out = &output;
        EXPECT_EQ(ExtractPrimaryData(&measurement, &reference, &out), 0);
        EXPECT_EQ(Controls(output), c.expected);
    }
}

TEST(DataPrep, GrayBalanceLightestFirst)
{
    CollectData measurement, reference, output;
    // The first device value of each patch is a tag from 1 to 5 that identifies it after sorting.
    // The N patch is the lightest of all and must still be left out.
    Make({{"GB1", 40, {1, 0, 0, 0}},
          {"N", 99, {2, 0, 0, 0}},
          {"GB", 80, {3, 0, 0, 0}},
          {"GBW", 60, {4, 0, 0, 0}},
          {"GB2", 80, {5, 0, 0, 0}}},
         kSpaceRGB, 3, &measurement, &reference);
    CollectData* out = &output;
    ASSERT_EQ(ExtractGrayBalScanData(&measurement, &reference, &out), 0);
    ASSERT_EQ(output.mCount, 4);
    const float expectedDevice[] = {3, 5, 4, 1}; // equal L*: the first comes first
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(output.mEntries[i].device[0], expectedDevice[i]);
}

TEST(DataPrep, DeviceSpaces)
{
    // A CMY grey-balance patch is turned into RGB.
    {
        CollectData measurement, reference, output;
        Make({{"GB", 50, {0, 50, 100, 0}}}, kSpaceCMY, 3, &measurement, &reference);
        CollectData* out = &output;
        ASSERT_EQ(ExtractGrayBalScanData(&measurement, &reference, &out), 0);
        // Ink percentages become 255 * (1 - c / 100): 0 gives 255, 50 gives 127.5 and 100 gives 0.
        EXPECT_FLOAT_EQ(output.mEntries[0].device[0], 255.0f);
        EXPECT_FLOAT_EQ(output.mEntries[0].device[1], 127.5f);
        EXPECT_NEAR(output.mEntries[0].device[2], 0.0f, 1e-4);
    }
    // A Lab measurement is refused after one patch is appended.
    struct Case {
        const char* name;
        const char* control;
        // The three extractors share this signature, so one loop can run the same refusal check on
        // each.
        int (*extract)(CollectData*, CollectData*, CollectData**);
    };
    const Case cases[] = {
        {"control", "LC", ExtractControlData},
        {"primary", "PR", ExtractPrimaryData},
        {"grey balance", "GB", ExtractGrayBalScanData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData measurement, reference, output;
        Make({{c.control, 50, {1, 2, 3, 0}}}, kSpaceLab, 3, &measurement, &reference);
        CollectData* out = &output;
        EXPECT_EQ(c.extract(&measurement, &reference, &out), -32756);
        // The count is already raised when the device space is rejected, so after this error the
        // output holds one entry and is not empty.
        EXPECT_EQ(output.mCount, 1);
    }
    // Six-colour devices: only the control extraction takes them.
    CollectData measurement, reference, output, output2;
    Make({{"LC", 50, {1, 2, 3, 4}}, {"PR", 50, {1, 2, 3, 4}}}, kSpace6CLR, 6, &measurement, &reference);
    CollectData* out = &output;
    EXPECT_EQ(ExtractControlData(&measurement, &reference, &out), 0);
    EXPECT_EQ(output.mEntries[0].device[2], 3.0f);
    // The first extraction has already filled output, so the next one gets a fresh set.
    out = &output2;
    EXPECT_EQ(ExtractPrimaryData(&measurement, &reference, &out), -32756);
}

TEST(DataPrep, MissingReferenceOrColorimetry)
{
    CollectData measurement, reference, output;
    Make({{"N", 50, {0, 0, 0, 0}}, {"LC", 50, {0, 0, 0, 0}}}, kSpaceRGB, 3, &measurement, &reference);
    // The LC patch has index 1, which a reference of one entry no longer covers.
    reference.mCount = 1;
    CollectData* out = &output;
    EXPECT_EQ(ExtractControlData(&measurement, &reference, &out), -32764);
    reference.mCount = 2;
    // Relabelled as RGB and without a colour space, the reference offers no colorimetry, although
    // its Lab numbers are still there.
    reference.mDeviceSpace = kSpaceRGB;
    CollectData output2;
    out = &output2;
    EXPECT_EQ(ExtractControlData(&measurement, &reference, &out), -32766);
    // An empty measurement gives empty outputs.
    CollectData empty, o1, o2, o3;
    CollectData* p1 = &o1;
    CollectData* p2 = &o2;
    CollectData* p3 = &o3;
    // This is still the reference that just caused -32766. With no patch to look up, its label
    // does not matter and the result is 0.
    EXPECT_EQ(ExtractControlData(&empty, &reference, &p1), 0);
    EXPECT_EQ(ExtractPrimaryData(&empty, &reference, &p2), 0);
    EXPECT_EQ(ExtractGrayBalScanData(&empty, &reference, &p3), 0);
    EXPECT_EQ(o1.mCount + o2.mCount + o3.mCount, 0);
}

} // namespace
