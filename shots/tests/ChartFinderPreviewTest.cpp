// The chart finder on photograph-like previews: corners pinned to the finder's known answers, and the shared
// growth of regions against the plain search that grows every run on its own.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CalculateMask.h"
#include "ChartPreview.h"
#include "ChartRender.h"
#include "TargetRec.h"

namespace {

const char* const kCornerNames[4] = { "top-left", "top-right", "bottom-left", "bottom-right" };
// Largest move of a corner, in preview pixels.
const double kCornerTolerance = 0.1;
const float kMinLightness = 20.0f;

struct PinnedPreview
{
    const char* name;
    size_t chart;  // index into previewCharts(): 24, 50, 96 patches
    double angle;
    bool turned;    // the preview turned 90 degrees, as the orientation search's second call sees it
    bool darkBody;  // a dark chart body instead of the grey surround between the patches
    double x[4];
    double y[4];
};

// Corners found for these previews, in preview pixels (top-left, top-right, bottom-left, bottom-right).
const PinnedPreview kPinned[] = {
    { "24 patches level", 0, 0.0, false, false, { 211.5, 787.5, 211.5, 787.001 }, { 140.5, 140.5, 524.5, 525.0 } },
    { "50 patches at 3 degrees", 1, 3.0, false, false, { 206.721, 806.5, 192.5, 791.5 },
      { 170.284, 198.5, 467.5, 497.5 } },
    { "96 patches at 90 degrees", 2, 90.0, false, false, { 305.0, 694.0, 305.001, 694.001 },
      { 38.0, 38.0, 627.0, 627.0 } },
    { "96 patches, preview turned", 2, 0.0, true, false, { 139.0, 528.0, 139.001, 528.001 },
      { 205.0, 205.0, 794.0, 794.0 } },
    { "24 patches at 3 degrees, dark body", 0, 3.0, false, true, { 221.5, 796.5, 202.5, 778.5 },
      { 126.5, 156.5, 509.5, 536.5 } },
};

struct Preview
{
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
};

// The preview of chart `index` of previewCharts() as the preview benchmark draws it.
Preview makePreview(size_t index, double angle, bool turned, bool darkBody)
{
    const PreviewChart chart = previewCharts()[index];
    ChartPreviewScene scene;
    scene.angle = angle;
    scene.seed = static_cast<unsigned>(11 + 7 * index + static_cast<size_t>(angle));
    if (darkBody)
        scene.body = 0x1c1c1c;
    Preview p;
    p.pixels = renderPreview(chart, scene);
    p.width = scene.width;
    p.height = scene.height;
    if (turned) {
        p.pixels = turnPreview(p.pixels, p.width, p.height);
        std::swap(p.width, p.height);
    }
    return p;
}

// The regions of the plain search: every run of every row grown on its own, square ones kept and marked.
std::vector<LineRegion> plainSearch(TargetRec& rec, float minL)
{
    for (int row = 0; row < rec.height; ++row) {
        const std::vector<LineColor>& runs = rec.rowRuns[static_cast<size_t>(row)];
        for (size_t k = 0; k < runs.size(); ++k) {
            LineRegion region;
            if (rec.mAnalyzeRegion(row, runs[k].start, &region, minL) && region.square) {
                rec.mSetSegments(region);
                rec.regions.push_back(region);
            }
        }
    }
    return rec.regions;
}

// Both searches on copies of the same pixels find the same regions and leave the same runs marked.
void expectSameSearch(const std::vector<uint32_t>& pixels, int width, int height, float minL, float ratio)
{
    std::vector<uint32_t> plainPixels = pixels;
    std::vector<uint32_t> sharedPixels = pixels;
    TargetRec plain(width, height, plainPixels.data());
    TargetRec shared(width, height, sharedPixels.data());
    plain.mSetRatio(ratio);
    shared.mSetRatio(ratio);
    for (int row = 0; row < height; ++row) {
        plain.mAnalyzeRow(row);
        shared.mAnalyzeRow(row);
    }
    const std::vector<LineRegion> expected = plainSearch(plain, minL);
    shared.mFindSquareRegions(minL);
    ASSERT_EQ(shared.regions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "region " << i);
        const LineRegion& a = expected[i];
        const LineRegion& b = shared.regions[i];
        EXPECT_TRUE(b.square);
        EXPECT_EQ(b.pixelCount, a.pixelCount);
        EXPECT_EQ(b.centerX, a.centerX);
        EXPECT_EQ(b.centerY, a.centerY);
        ASSERT_EQ(b.rows, a.rows);
        ASSERT_EQ(b.runs.size(), a.runs.size());
        for (size_t k = 0; k < a.runs.size(); ++k) {
            EXPECT_EQ(b.runs[k].start, a.runs[k].start);
            EXPECT_EQ(b.runs[k].end, a.runs[k].end);
            EXPECT_EQ(b.runs[k].R, a.runs[k].R);
            EXPECT_EQ(b.runs[k].L, a.runs[k].L);
        }
    }
    for (int row = 0; row < height; ++row)
        for (size_t k = 0; k < plain.rowRuns[static_cast<size_t>(row)].size(); ++k) {
            const LineColor& a = plain.rowRuns[static_cast<size_t>(row)][k];
            const LineColor& b = shared.rowRuns[static_cast<size_t>(row)][k];
            ASSERT_EQ(b.R + b.G + b.B + b.L, a.R + a.G + a.B + a.L) << "row " << row << " run " << k;
        }
}

} // namespace

TEST(ChartFinderPreviews, CornersStayWhereTheyWere)
{
    const std::vector<PreviewChart> charts = previewCharts();
    for (const PinnedPreview& c : kPinned) {
        SCOPED_TRACE(c.name);
        const PreviewChart& chart = charts[c.chart];
        Preview p = makePreview(c.chart, c.angle, c.turned, c.darkBody);
        double x[4] = { 0.0, 1.0, 0.0, 1.0 };
        double y[4] = { 0.0, 0.0, 1.0, 1.0 };
        ASSERT_EQ(CalculateMask(p.pixels.data(), p.width, p.height, x, y, 4, chart.rows, chart.columns), 0);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(kCornerNames[k]);
            EXPECT_NEAR(x[k] * p.width, c.x[k], kCornerTolerance);
            EXPECT_NEAR(y[k] * p.height, c.y[k], kCornerTolerance);
        }
    }
}

TEST(ChartFinderPreviews, SharedGrowthFindsTheRegionsOfThePlainSearch)
{
    // Gaps joined through the grey surround, in a landscape and a portrait preview; in the portrait one a
    // surround region is square and its marked runs cut the chains of later seeds.
    {
        SCOPED_TRACE("50 patches at 3 degrees");
        const Preview p = makePreview(1, 3.0, false, false);
        expectSameSearch(p.pixels, p.width, p.height, kMinLightness, TargetRec::kSquareRatio);
    }
    {
        SCOPED_TRACE("24 patches, preview turned");
        const Preview p = makePreview(0, 0.0, true, false);
        expectSameSearch(p.pixels, p.width, p.height, kMinLightness, TargetRec::kSquareRatio);
    }
    // Patches of greys near the background's, which chains through the gaps take until they are marked;
    // the strip's ratio and the low lightness limit of the dark layouts.
    {
        SCOPED_TRACE("near-grey patches");
        ChartScene s;
        s.width = 420;
        s.height = 300;
        s.columns = 6;
        s.rows = 4;
        s.patch = 40.0;
        s.gap = 10.0;
        s.angle = 2.0;
        s.background = 0x787878;
        s.noise = 1.0;
        for (int k = 0; k < 24; ++k)
            s.colours.push_back(k % 3 ? 0x010101u * static_cast<uint32_t>(100 + 4 * k) : generatedColours(24)[k]);
        const std::vector<uint32_t> pixels = renderChart(s);
        expectSameSearch(pixels, s.width, s.height, kMinLightness, TargetRec::kSquareRatio);
        expectSameSearch(pixels, s.width, s.height, 1.0f, TargetRec::kStripRatio);
    }
    // Random blocks, some in colours close to each other and to the background.
    std::mt19937 random(2024);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(testing::Message() << "random blocks " << trial);
        const int width = 40 + static_cast<int>(random() % 160);
        const int height = 30 + static_cast<int>(random() % 120);
        const uint32_t background = 0x010101u * (60 + random() % 120);
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), background);
        const int blocks = 2 + static_cast<int>(random() % 12);
        for (int b = 0; b < blocks; ++b) {
            const int w = 4 + static_cast<int>(random() % 40);
            const int h = 4 + static_cast<int>(random() % 40);
            const int x0 = static_cast<int>(random() % static_cast<unsigned>(width));
            const int y0 = static_cast<int>(random() % static_cast<unsigned>(height));
            const uint32_t colour = random() % 2 ? background + 0x010101u * (random() % 24) : random() & 0xffffffu;
            for (int y = y0; y < std::min(height, y0 + h); ++y)
                for (int x = x0; x < std::min(width, x0 + w); ++x)
                    pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = colour;
        }
        expectSameSearch(pixels, width, height, trial % 4 ? kMinLightness : 1.0f,
                         trial % 5 ? TargetRec::kSquareRatio : TargetRec::kStripRatio);
    }
}
