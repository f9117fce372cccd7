/*
 * Checks sorting, counting, ramp moving, grid extraction and shading on small sets built by hand,
 * and counting and extraction also on the FOGRA39 file. Most functions take the address of a set
 * pointer and rearrange or shrink that set in place, so the tests read the same set again
 * afterwards through Channel. Value lists come back in a FLOAT_ARRAY whose memory belongs to the
 * test: it starts out null, may be passed in again and is freed at the end.
 */
#include "DeviceOrdering.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "DeviceToolsTestUtil.h"

namespace {

using Values = std::vector<float>;

Values Channel(const CollectData& set, int c)
{
    Values v;
    for (int i = 0; i < set.mCount; ++i)
        v.push_back(set.mEntries[i].device[c]);
    return v;
}

Values List(const FLOAT_ARRAY& list)
{
    // An untouched list with count 0 and a null pointer gives an empty vector, which is what the
    // refused cases expect.
    return Values(list.values, list.values + list.count);
}

// Every combination of the levels, first channel outermost, at each black;
// Lab L* = 100 - mean ink.
std::vector<ToolPatch> Grid(const Values& levels, const Values& blacks)
{
    std::vector<ToolPatch> out;
    for (float k : blacks)
        for (float c : levels)
            for (float m : levels)
                for (float y : levels)
                    out.push_back({{c, m, y, k}, {100.0f - (c + m + y + k) / 4.0f, 0, 0}, nullptr});
    return out;
}

TEST(DeviceOrdering, SortDataOrdersByPackedDeviceValue)
{
    // In RGB the first channel is the most significant, so (0, 0, 255) comes before (0, 255, 0)
    // and (10, 0, 0) is last although its value is small.
    CollectData set;
    MakeToolSet(&set,
                {{{10, 0, 0, -1}, {50, 0, 0}, nullptr},
                 {{0, 255, 0, -1}, {60, 0, 0}, "GB"},
                 {{0, 255, 0, -1}, {61, 0, 0}, nullptr},
                 {{0, 0, 255, -1}, {70, 0, 0}, nullptr}},
                kSpaceRGB, 3);
    CollectData* p = &set;
    ASSERT_EQ(SortData(&p), 0);
    ASSERT_EQ(set.mCount, 3);   // the "GB" patch is gone
    EXPECT_EQ(Channel(set, 2), (Values{255, 0, 0}));
    EXPECT_EQ(Channel(set, 1), (Values{0, 255, 0}));
    EXPECT_EQ(Channel(set, 0), (Values{0, 0, 10}));
    EXPECT_EQ(set.mEntries[0].sampleID, 3);   // the old index
    EXPECT_EQ(set.mEntries[1].sampleID, 2);
    // The patches with L* 60 and 61 have equal device values. The one left must be the patch
    // without "GB".
    EXPECT_EQ(set.mEntries[1].Lab.L, 61.0f);

    // CMYK: black is the most significant field, cyan the least.
    CollectData cmyk;
    MakeToolSet(&cmyk,
                {{{0, 0, 0, 50}, {1, 0, 0}, nullptr},
                 {{90, 0, 0, 0}, {2, 0, 0}, nullptr},
                 {{0, 0, 10, 0}, {3, 0, 0}, nullptr},
                 {{0, 5, 0, 0}, {4, 0, 0}, nullptr}},
                kSpaceCMYK, 4);
    p = &cmyk;
    // Cyan 90 goes first and black 50 last. Magenta 5 comes before yellow 10 because of its
    // channel, not because of its amount.
    ASSERT_EQ(SortData(&p), 0);
    EXPECT_EQ(cmyk.mCount, 4);
    EXPECT_EQ(cmyk.mEntries[0].Lab.L, 2.0f);
    EXPECT_EQ(cmyk.mEntries[1].Lab.L, 4.0f);
    EXPECT_EQ(cmyk.mEntries[2].Lab.L, 3.0f);
    EXPECT_EQ(cmyk.mEntries[3].Lab.L, 1.0f);

    CollectData lab;
    MakeToolSet(&lab, {{{0, 0, 0, 0}, {1, 0, 0}, nullptr}}, kSpaceLab, 3);
    p = &lab;
    EXPECT_EQ(SortData(&p), -32765);
}

TEST(DeviceOrdering, SortDataTwoSetsMergesFirst)
{
    // The device values are in one set and the colours in the other, matched by index: 9 belongs
    // to L* 40 and 1 to L* 80. After the sort 1 comes first, so L* 80 must have moved with it.
    CollectData measurement, reference;
    MakeToolSet(&measurement, {{{9, 0, 0, -1}, {0, 0, 0}, nullptr}, {{1, 0, 0, -1}, {0, 0, 0}, nullptr}},
                kSpaceRGB, 3);
    MakeToolSet(&reference, {{{0, 0, 0, 0}, {40, 0, 0}, nullptr}, {{0, 0, 0, 0}, {80, 0, 0}, nullptr}},
                kSpaceLab, 0);
    CollectData* m = &measurement;
    CollectData* r = &reference;
    ASSERT_EQ(SortData(&m, &r), 0);
    EXPECT_EQ(reference.mDeviceSpace, kSpaceRGB);
    EXPECT_EQ(Channel(reference, 0), (Values{1, 9}));
    EXPECT_EQ(reference.mEntries[0].Lab.L, 80.0f);

    // One colour against two measured patches: sets of different length cannot be merged.
    reference.mCount = 1;
    EXPECT_EQ(SortData(&m, &r), -32767);
}

TEST(DeviceOrdering, CountingTable)
{
    CollectData rgb;
    MakeToolSet(&rgb,
                {{{50, 100, 0, -1}, {1, 0, 0}, nullptr},
                 {{0, 100, 0, -1}, {1, 0, 0}, nullptr},
                 {{100, 100, 100, -1}, {1, 0, 0}, nullptr},
                 {{50, 7, 0, -1}, {1, 0, 0}, nullptr}},
                kSpaceRGB, 3);
    CollectData cmyk;
    MakeToolSet(&cmyk,
                {{{20, 0, 20, 0}, {1, 0, 0}, nullptr},
                 {{40, 20, 0, 60}, {1, 0, 0}, nullptr},
                 {{10, 0, 0, 60}, {1, 0, 0}, nullptr},
                 {{0, 0, 0, 30}, {1, 0, 0}, nullptr}},
                kSpaceCMYK, 4);
    CollectData* r = &rgb;
    CollectData* k = &cmyk;

    // Every lambda takes both sets and uses one, so that a single table covers RGB and CMYK. The
    // RGB set has red 50, 0, 100, 50, hence the list 0, 50, 100; at black 60 the CMYK set has cyan
    // 40 and 10.
    struct Case {
        const char* name;
        int result;
        Values list;
        int (*run)(CollectData**, CollectData**, FLOAT_ARRAY*);
    } cases[] = {
        {"channel 0 sorted and distinct", 0, {0, 50, 100},
         [](CollectData** r, CollectData**, FLOAT_ARRAY* l) { return CountColors(r, l, 0); }},
        {"channel 1", 0, {7, 100}, [](CollectData** r, CollectData**, FLOAT_ARRAY* l) { return CountColors(r, l, 1); }},
        {"cmyk channel 0 at black 60", 0, {10, 40},
         [](CollectData**, CollectData** k, FLOAT_ARRAY* l) { return CountColors(k, l, 0, 60.0f); }},
        {"cmyk blacks", 0, {0, 30, 60}, [](CollectData**, CollectData** k, FLOAT_ARRAY* l) { return CountBlacks(k, l); }},
        {"black form refuses rgb", -32765, {},
         [](CollectData** r, CollectData**, FLOAT_ARRAY* l) { return CountColors(r, l, 0, 0.0f); }},
        {"blacks refuse rgb", -32765, {}, [](CollectData** r, CollectData**, FLOAT_ARRAY* l) { return CountBlacks(r, l); }},
        {"nD always refuses", -32765, {},
         [](CollectData**, CollectData** k, FLOAT_ARRAY* l) { return CountColors_nD(k, l, 0, 0.0f); }},
        {"channel outside", -32764, {}, [](CollectData** r, CollectData**, FLOAT_ARRAY* l) { return CountColors(r, l, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to start out null, because counting frees the array it is given. After a refused
        // call it is still null, and free accepts that.
        FLOAT_ARRAY list = {0, nullptr};
        EXPECT_EQ(c.run(&r, &k, &list), c.result);
        EXPECT_EQ(List(list), c.list);
        std::free(list.values);
    }

    // Repeated counting releases the old array (the leak check sees it).
    FLOAT_ARRAY list = {0, nullptr};
    ASSERT_EQ(CountColors(&r, &list, 0), 0);
    ASSERT_EQ(CountColors(&r, &list, 2), 0);
    EXPECT_EQ(List(list), (Values{0, 100}));
    std::free(list.values);

    int n = -1;
    // One patch with 100 in two channels: the expected 2 shows that channel values are counted,
    // not patches.
    MakeToolSet(&rgb, {{{100, 100, 0, -1}, {1, 0, 0}, nullptr}}, kSpaceRGB, 3);
    EXPECT_EQ(CountOccurrence(&r, 100.0f, &n), 0);
    EXPECT_EQ(n, 2);
    // The form without a black value refuses CMYK, and the form with one refuses RGB.
    EXPECT_EQ(CountOccurrence(&k, 20.0f, &n), -32765);
    EXPECT_EQ(CountOccurrence(&k, 20.0f, &n, 0.0f), 0);
    EXPECT_EQ(n, 2);
    // At black 60 the patches are (40, 20, 0) and (10, 0, 0), with one and two zeros.
    EXPECT_EQ(CountOccurrence(&k, 0.0f, &n, 60.0f), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(CountOccurrence(&r, 0.0f, &n, 0.0f), -32765);
}

TEST(DeviceOrdering, MoveSingleColorsMovesUnsharedRampsAndRepeats)
{
    // A ramp patch moves to the end when no mixed patch uses its value. In the first case 128
    // occurs nowhere else, so it moves; in the second (128, 0, 64) uses it, so it stays. Repeats
    // go behind the rest: of the three patches (30, 20, 0, 0) the first keeps its place and two
    // are moved and counted. With black 5, the patch of cyan 10 is no ramp and stays.
    struct Case {
        const char* name;
        std::vector<ToolPatch> patches;
        uint32_t space;
        Values redAfter;
        int repeats;
    } cases[] = {
        {"lone ramp moves to the end",
         {{{128, 255, 255, -1}, {1, 0, 0}, nullptr}, {{0, 0, 0, -1}, {2, 0, 0}, nullptr},
          {{64, 0, 64, -1}, {3, 0, 0}, nullptr}},
         kSpaceRGB, {0, 64, 128}, 0},
        {"a mixed patch keeps it",
         {{{128, 255, 255, -1}, {1, 0, 0}, nullptr}, {{0, 0, 0, -1}, {2, 0, 0}, nullptr},
          {{128, 0, 64, -1}, {3, 0, 0}, nullptr}},
         kSpaceRGB, {128, 0, 128}, 0},
        {"repeats follow, counted",
         {{{10, 0, 0, 0}, {1, 0, 0}, nullptr}, {{30, 20, 0, 0}, {2, 0, 0}, nullptr},
          {{30, 20, 0, 0}, {3, 0, 0}, nullptr}, {{10, 20, 5, 0}, {4, 0, 0}, nullptr},
          {{30, 20, 0, 0}, {5, 0, 0}, nullptr}},
         kSpaceCMYK, {10, 30, 10, 30, 30}, 2},
        {"black makes a patch no ramp",
         {{{10, 0, 0, 5}, {1, 0, 0}, nullptr}, {{20, 30, 0, 0}, {2, 0, 0}, nullptr}},
         kSpaceCMYK, {10, 20}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData set;
        MakeToolSet(&set, c.patches, c.space, c.space == kSpaceCMYK ? 4 : 3);
        CollectData* p = &set;
        // Starts at -1 so that a count which is never written cannot pass for 0.
        int repeats = -1;
        ASSERT_EQ(MoveSingleColors(&p, &repeats), 0);
        EXPECT_EQ(set.mCount, int(c.patches.size()));
        EXPECT_EQ(Channel(set, 0), c.redAfter);
        EXPECT_EQ(repeats, c.repeats);
    }
    CollectData lab;
    MakeToolSet(&lab, {{{0, 0, 0, 0}, {1, 0, 0}, nullptr}}, kSpaceLab, 3);
    CollectData* p = &lab;
    int repeats = 0;
    EXPECT_EQ(MoveSingleColors(&p, &repeats), -32765);
}

TEST(DeviceOrdering, CopyGridPrunesToCompleteCombinations)
{
    // A 3-level grid 0, 50, 100 with a stray level 30 used only once.
    std::vector<ToolPatch> patches = Grid({0, 50, 100}, {-1});
    // CountColors lists 30 because it looks at single values. CopyGrid has to drop it, as 30 is
    // not combined with every other level.
    patches.push_back({{30, 50, 50, -1}, {40, 0, 0}, nullptr});
    CollectData set;
    MakeToolSet(&set, patches, kSpaceCMY, 3);
    CollectData gridSet;
    CollectData* s = &set;
    CollectData* g = &gridSet;
    FLOAT_ARRAY list = {0, nullptr};
    ASSERT_EQ(CountColors(&s, &list, 0), 0);
    EXPECT_EQ(List(list), (Values{0, 30, 50, 100}));
    // The position in the grid set where copying starts. It comes back as the position after the
    // last copied patch, here 27.
    int counter = 0;
    // The list is changed in place: it goes in with four levels and comes back with the three of
    // the complete grid.
    ASSERT_EQ(CopyGrid(&s, &g, &list, 0.0f, &counter), 0);
    EXPECT_EQ(List(list), (Values{0, 50, 100}));
    EXPECT_EQ(counter, 27);
    EXPECT_EQ(gridSet.mCount, 27);
    EXPECT_EQ(Channel(gridSet, 0)[9], 50.0f);   // first channel outermost
    EXPECT_EQ(Channel(gridSet, 2)[1], 50.0f);   // third innermost

    // A counter past the grid set writes nothing.
    counter = 100;
    EXPECT_EQ(CopyGrid(&s, &g, &list, 0.0f, &counter), -32764);
    EXPECT_EQ(gridSet.mCount, 27);
    std::free(list.values);
}

TEST(DeviceOrdering, ExtractTargetGridTable)
{
    struct Case {
        const char* name;
        std::vector<ToolPatch> patches;
        uint32_t space;
        int result;
        int count;
    };
    std::vector<ToolPatch> cmyk = Grid({0, 50, 100}, {0, 100});
    // Placed inside the first cube, so extraction has to restore the grid order as well as leave
    // this patch out.
    cmyk.insert(cmyk.begin() + 5, {{33, 0, 0, 0}, {70, 0, 0}, nullptr});   // a lone ramp patch
    // Black 40 with a 2-level grid gives way to the 3-level grid at black
    // 100; the first black level stays.
    std::vector<ToolPatch> dropped = Grid({0, 100}, {0});
    for (const ToolPatch& p : Grid({0, 100}, {40}))
        dropped.push_back(p);
    for (const ToolPatch& p : Grid({0, 50, 100}, {100}))
        dropped.push_back(p);
    // The last black level tops out at 90: it adds nothing, and the grid
    // then ends at black 0.
    std::vector<ToolPatch> notFull = Grid({0, 100}, {0});
    for (const ToolPatch& p : Grid({0, 90}, {100}))
        notFull.push_back(p);
    // The expected count is that of the set after the call. In "smaller grid below gives way" 43
    // patches go in and 35 remain: 8 at black 0 and 27 at black 100.
    const Case cases[] = {
        {"cmyk grid ends at full", cmyk, kSpaceCMYK, 0, 54},
        {"smaller grid below gives way", dropped, kSpaceCMYK, 0, 8 + 27},
        {"level not reaching 100 adds nothing", notFull, kSpaceCMYK, -32755, 8},
        {"cmy grid", Grid({0, 50, 100}, {-1}), kSpaceCMY, 0, 27},
        {"rgb grid ends at 255, not 100", Grid({0, 128, 255}, {-1}), kSpaceRGB, -32755, 27},
        {"lab refused", Grid({0, 100}, {-1}), kSpaceLab, -32765, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData set;
        MakeToolSet(&set, c.patches, c.space, c.space == kSpaceCMYK ? 4 : 3);
        CollectData* p = &set;
        // The code -32755 goes with a set that has been reduced to its grid all the same: 8
        // patches for notFull, 27 for RGB. A refused Lab set keeps its patches.
        EXPECT_EQ(ExtractTargetGrid(&p), c.result);
        EXPECT_EQ(set.mCount, c.count);
    }
}

// The grids of FOGRA39L (IT8.7/4 layout) as the file holds them: a 9-level
// cube at black 0, then 6, 5, 5, 4 and 3 levels at black 20 to 100.
TEST(DeviceOrdering, Fogra39TargetGrid)
{
    std::unique_ptr<CollectData> set = ReadPackageFile(kFogra39File);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->mCount, 1617);
    CollectData* p = set.get();

    FLOAT_ARRAY blacks = {0, nullptr};
    ASSERT_EQ(CountBlacks(&p, &blacks), 0);
    EXPECT_EQ(List(blacks), (Values{0, 2, 3, 5, 7, 10, 15, 20, 25, 30, 40, 50, 60, 70, 75, 80, 85, 90, 95, 98, 100}));
    std::free(blacks.values);
    // Eight cyan values occur at black 80, but the cube there has just four levels (64 patches).
    // Extraction below has to prune the others.
    FLOAT_ARRAY cyan = {0, nullptr};
    ASSERT_EQ(CountColors(&p, &cyan, 0, 80.0f), 0);
    EXPECT_EQ(List(cyan), (Values{0, 10, 20, 40, 60, 70, 80, 100}));
    std::free(cyan.values);
    int n = 0;
    // The 3-level cube at black 100 holds the value 100 in 9 patches per channel, 27 in all; the
    // 28th comes from outside the cube.
    ASSERT_EQ(CountOccurrence(&p, 100.0f, &n, 100.0f), 0);
    EXPECT_EQ(n, 28);

    ASSERT_EQ(ExtractTargetGrid(&p), 0);
    ASSERT_EQ(set->mCount, 1286);
    std::map<float, int> perBlack;
    for (int i = 0; i < set->mCount; ++i)
        ++perBlack[set->mEntries[i].device[3]];
    const std::map<float, int> want = {{0, 729}, {20, 216}, {40, 125}, {60, 125}, {80, 64}, {100, 27}};
    EXPECT_EQ(perBlack, want);
    // Black 20: levels 0, 10, 20, 40, 70, 100 in the first channel, outermost.
    EXPECT_EQ(set->mEntries[729 + 36].device[0], 10.0f);
    EXPECT_EQ(set->mEntries[729 + 216 - 1].device[2], 100.0f);
    // Each patch keeps its measurement.
    EXPECT_EQ(set->mEntries[0].Lab.L, 95.0f);
}

TEST(DeviceOrdering, ShadeDataMapsTheLighting)
{
    // Chart of 140 patches, column by column; green falls off linearly to the
    // right (2 per column) and is flat down a column.
    CollectData chart;
    // 14 columns of 10 patches: i / 10 is the column and i % 10 the row. Green runs from 200 in
    // column 0 to 174 in column 13.
    std::vector<ToolPatch> patches;
    for (int i = 0; i < 140; ++i) {
        const float green = 200.0f - 2.0f * float(i / 10);
        patches.push_back({{0, green, 0, 0}, {50, 0, 0}, nullptr});
    }
    MakeToolSet(&chart, patches, kSpaceRGB, 3);
    std::snprintf(chart.mEntries[55].control, sizeof(chart.mEntries[55].control), "LC");

    // The control shot: 20 "LC" nodes (column-major at columns 0, 3, 6, 9, 13
    // and rows 0, 3, 6, 9) with the same lighting.
    CollectData control;
    // Starts as a copy of the whole chart; the "LC" codes set below mark which of the 140 patches
    // are nodes.
    MakeToolSet(&control, patches, kSpaceRGB, 3);
    for (int c : {0, 3, 6, 9, 13})
        for (int r : {0, 3, 6, 9})
            std::snprintf(control.mEntries[c * 10 + r].control, sizeof(control.mEntries[0].control), "LC");
    // The fixed control patches of the chart layout would add six more nodes.
    for (int i : {43, 46, 49, 87, 90, 93})
        control.mEntries[i].device[1] = -1.0f;

    // Succeeds although nothing can be mapped. The control set is cut down to its nodes in place,
    // which is why its count changes from 140 to 24.
    ASSERT_EQ(ShadeData(&control, &chart), 0);
    // 20 nodes + 43, 46, 49, 87 (90 and 93 are nodes already).
    EXPECT_EQ(control.mCount, 24);

    // Control set too large for the 5 x 4 grid: nothing is mapped.
    EXPECT_EQ(chart.mEntries[55].device[3], 0.0f);

    // Without the extra patches the lighting is mapped onto every chart patch.
    CollectData control20;
    // The nodes are listed column by column, four rows each, so that the 20 patches fill the 5 x 4
    // grid in order.
    std::vector<ToolPatch> nodes;
    for (int c : {0, 3, 6, 9, 13})
        for (int r : {0, 3, 6, 9})
            nodes.push_back(patches[size_t(c * 10 + r)]);
    // 43 patches: none of the fixed control patches (43 on) exists; 20..42
    // carry no code.
    nodes.resize(43, nodes.back());
    MakeToolSet(&control20, nodes, kSpaceRGB, 3);
    // Only the first 20 patches get the code; the 23 fillers must be gone after the call.
    for (int i = 0; i < 20; ++i)
        std::snprintf(control20.mEntries[i].control, sizeof(control20.mEntries[i].control), "LC");
    ASSERT_EQ(ShadeData(&control20, &chart), 0);
    ASSERT_EQ(control20.mCount, 20);
    EXPECT_EQ(control20.mEntries[0].device[3], chart.mEntries[0].device[1]);
    // The chart's channel 3 receives the mapped lighting, which must equal the green it was built
    // from. Patch 55 is in column 5, between the node columns 3 (green 194) and 6 (188): two
    // thirds of the way gives 190.
    for (int i : {0, 55, 99, 139})
        EXPECT_NEAR(chart.mEntries[i].device[3], chart.mEntries[i].device[1], 1e-3f) << i;
}

TEST(DeviceOrdering, ShadeDataWritesOnlyPatchesThatExist)
{
    CollectData control;
    CollectData chart;
    // The chart has 12 patches instead of 140, so mapping must stop at its end. With green 100
    // everywhere the mapped value is 100 at any position.
    MakeToolSet(&control, std::vector<ToolPatch>(20, {{0, 100, 0, 0}, {50, 0, 0}, "LC"}), kSpaceRGB, 3);
    MakeToolSet(&chart, std::vector<ToolPatch>(12, {{0, 100, 0, 0}, {50, 0, 0}, "LC"}), kSpaceRGB, 3);
    // The deviations are printed to stderr, so the output is captured around the call to check its
    // text.
    testing::internal::CaptureStderr();
    ASSERT_EQ(ShadeData(&control, &chart), 0);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(control.mCount, 20);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(chart.mEntries[i].device[3], 100.0f, 1e-3f);
    // C numbers under the German locale of the test run.
    EXPECT_NE(printed.find("Shading deviation 1 =  1.00\nShading deviation 2 =  1.00\n"), std::string::npos)
        << printed;
    // The printed numbering starts at 1.
    EXPECT_EQ(printed.find("Shading deviation 0 "), std::string::npos) << printed;
}

} // namespace
