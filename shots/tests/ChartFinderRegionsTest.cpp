// Colour runs, white balance and patch regions of the chart finder.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ColorConversions.h"
#include "ColorRecords.h"
#include "RGBConversions.h"
#include "TargetRec.h"

namespace {

// Checks the early stages of the chart finder on small synthetic pictures: cutting rows into runs
// of like colour, the colour difference and white scaling underneath, and growing regions from the
// runs and judging their shape. Apart from the colour difference test, the tests paint a Canvas
// and hand its buffer to a TargetRec, whose constructor scales the pixels in place. Rows must be
// cut with mAnalyzeRow before mAnalyzeRegion can find a seed in them. The row cut is also compared
// with a plain reimplementation kept here.
const uint32_t kWhite = 0xffffff;
const uint32_t kBlack = 0x000000;

struct Canvas
{
    Canvas(int w, int h, uint32_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    // Does no clipping: a block wider than the space to its right spills into the next row, and
    // one below the last row writes outside the vector.
    void block(int x0, int y0, int w, int h, uint32_t colour)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                pixels[static_cast<size_t>(y) * width + x] = colour;
    }
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// Grows a region from the first stored run of `row` that starts at or after x.
bool growAt(TargetRec& rec, int row, int x, LineRegion* region, float minL)
{
    // Growing moves down through the stored runs, so the rows below the seed must be cut as well,
    // not just `row`.
    for (int r = 0; r < rec.height; ++r)
        rec.mAnalyzeRow(r);
    return rec.mAnalyzeRegion(row, x, region, minL);
}

} // namespace

TEST(ChartFinderRuns, RowsAreCutWhereTheColourChanges)
{
    // A uniform row stores one run that stops short of the right edge.
    {
        Canvas c(50, 1, 0x406080);
        TargetRec rec(c.width, c.height, c.pixels.data());
        rec.mAnalyzeRow(0);
        ASSERT_EQ(rec.rowRuns[0].size(), 1u);
        EXPECT_EQ(rec.rowRuns[0][0].start, 0);
        // With no colour change the run is closed at the last pixel, x = 49, and ends on the pixel
        // before it, 48.
        EXPECT_EQ(rec.rowRuns[0][0].end, 48);
    }
    // black | red | black: the run that reaches the right edge is not stored.
    {
        Canvas c(150, 1, kBlack);
        // Red covers 50 to 99. The changes at x = 50 and x = 100 each close a run, while the black
        // tail from 100 to 149 meets no further change.
        c.block(50, 0, 50, 1, 0xff0000);
        TargetRec rec(c.width, c.height, c.pixels.data());
        rec.mAnalyzeRow(0);
        ASSERT_EQ(rec.rowRuns[0].size(), 2u);
        EXPECT_EQ(rec.rowRuns[0][0].start, 0);
        EXPECT_EQ(rec.rowRuns[0][0].end, 49);
        EXPECT_EQ(rec.rowRuns[0][1].start, 50);
        EXPECT_EQ(rec.rowRuns[0][1].end, 99);
        const LineColor& red = rec.rowRuns[0][1];
        EXPECT_FLOAT_EQ(red.R, 255.0f);
        EXPECT_FLOAT_EQ(red.G, 0.0f);
        // HLS values are in percent: the lightness of pure red is midway between its largest
        // channel, 255, and its smallest, 0.
        EXPECT_NEAR(red.L, 50.0f, 0.01f);
        EXPECT_NEAR(red.S, 100.0f, 0.01f);
    }
    // Out-of-range rows are ignored.
    {
        Canvas c(8, 2, kWhite);
        TargetRec rec(c.width, c.height, c.pixels.data());
        rec.mAnalyzeRow(-1);
        // With two rows, 2 is the first index past the end.
        rec.mAnalyzeRow(2);
        EXPECT_TRUE(rec.rowRuns[0].empty());
    }
}

namespace {

// The row cut as a plain loop: every pixel against the running mean with the full colour difference.
std::vector<LineColor> plainRuns(const uint32_t* line, int width)
{
    std::vector<LineColor> runs;
    auto rgb = [](uint32_t p) {
        return RGBCol{ float((p >> 16) & 0xff), float((p >> 8) & 0xff), float(p & 0xff) };
    };
    // Starting from the first pixel makes the difference at x = 0 zero, so no run is cut there.
    RGBCol mean = rgb(line[0]);
    float sum[3] = { 0, 0, 0 };
    int count = 0;
    int start = 0;
    for (int x = 0; x < width; ++x) {
        const RGBCol p = rgb(line[x]);
        // The second condition only serves a row without any cut, which would otherwise store
        // nothing. Once a run is stored, the tail up to the right edge is dropped.
        if (TargetRec::deltaE(p, mean) > 15.0f || (runs.empty() && x == width - 1)) {
            LineColor run;
            // The mean still excludes pixel x, which belongs to the next run.
            run.R = mean.R;
            run.G = mean.G;
            run.B = mean.B;
            run.start = start;
            run.end = x - 1;
            runs.push_back(run);
            start = x;
            // After the reset the sums below take in pixel x alone, so the new run's mean starts
            // as exactly that pixel.
            sum[0] = sum[1] = sum[2] = 0;
            count = 0;
        }
        sum[0] += p.R;
        sum[1] += p.G;
        sum[2] += p.B;
        ++count;
        // Covers start to x, and count is at least 1 here. Values of 100 and 104 give a mean of
        // 102 to compare the third pixel with.
        mean = RGBCol{ sum[0] / count, sum[1] / count, sum[2] / count };
    }
    return runs;
}

} // namespace

TEST(ChartFinderRuns, RowCutMatchesThePlainLoop)
{
    // Noisy blocks, ramps and single pixels in random colours, dark ones included.
    std::mt19937 random(2024);
    const int width = 400;
    const int height = 60;
    Canvas canvas(width, height, kBlack);
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            const int length = 1 + static_cast<int>(random() % 60);
            const int base[3] = { int(random() % 256), int(random() % 256), int(random() % 256) };
            const int to[3] = { int(random() % 256), int(random() % 256), int(random() % 256) };
            const bool ramp = random() % 3 == 0;
            const double sigma = static_cast<double>(random() % 8);
            // The distribution requires a positive deviation, so a sigma of 0 gets a dummy 1.0 and
            // the noise is skipped below.
            std::normal_distribution<double> noise(0.0, sigma > 0 ? sigma : 1.0);
            for (int i = 0; i < length && x < width; ++i, ++x) {
                uint32_t p = 0;
                for (int c = 0; c < 3; ++c) {
                    // A ramp stops one step short of its target, as i / length reaches at most
                    // (length - 1) / length.
                    double v = ramp ? base[c] + (to[c] - base[c]) * double(i) / length : base[c];
                    if (sigma > 0)
                        v += noise(random);
                    // Clamping must come before packing: a value below 0 or above 255 would run
                    // into the bits of the other channels.
                    p = (p << 8) | static_cast<uint32_t>(std::lround(std::min(255.0, std::max(0.0, v))));
                }
                canvas.pixels[static_cast<size_t>(y) * width + x] = p;
            }
        }
    }
    // Must come before plainRuns reads the canvas: the constructor rescales these pixels, and both
    // cuts have to see the same balanced colours.
    TargetRec rec(width, height, canvas.pixels.data());
    size_t total = 0;
    for (int y = 0; y < height; ++y) {
        SCOPED_TRACE(y);
        rec.mAnalyzeRow(y);
        const std::vector<LineColor> expected = plainRuns(&canvas.pixels[static_cast<size_t>(y) * width], width);
        const std::vector<LineColor>& runs = rec.rowRuns[static_cast<size_t>(y)];
        // Stops the test on a mismatch, since the loop below indexes both vectors by the same i.
        ASSERT_EQ(runs.size(), expected.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].start, expected[i].start);
            EXPECT_EQ(runs[i].end, expected[i].end);
            EXPECT_FLOAT_EQ(runs[i].R, expected[i].R);
            EXPECT_FLOAT_EQ(runs[i].G, expected[i].G);
            EXPECT_FLOAT_EQ(runs[i].B, expected[i].B);
        }
        total += runs.size();
    }
    // Guards against a picture too plain to test anything: 60 rows must give more than 300 runs.
    EXPECT_GT(total, static_cast<size_t>(height) * 5);
}

TEST(ChartFinderRuns, DeltaEIsCie94OfTheRgbColours)
{
    const RGBCol grey = { 128.0f, 128.0f, 128.0f };
    const RGBCol same = grey;
    EXPECT_FLOAT_EQ(TargetRec::deltaE(grey, same), 0.0f);
    // Neutral colours differ only in lightness: L* of (v/255)^2.2, published CIE formula.
    const RGBCol black = { 0.0f, 0.0f, 0.0f };
    // Gives about 0.22, well inside the cube root branch of L*, so lStar comes to about 54. Black
    // has L* 0, which makes this the whole difference.
    const double y = std::pow(128.0 / 255.0, 2.2);
    const double lStar = 116.0 * std::cbrt(y) - 16.0;
    EXPECT_NEAR(TargetRec::deltaE(grey, black), lStar, 0.6);
    const RGBCol red = { 255.0f, 0.0f, 0.0f };
    EXPECT_GT(TargetRec::deltaE(red, grey), 15.0f);
    // Holds in both directions because the chroma weights use the geometric mean of both colours,
    // not the chroma of the first.
    EXPECT_NEAR(TargetRec::deltaE(red, grey), TargetRec::deltaE(grey, red), 1e-4);

    // Two saturated colours, where CIE94 weighs chroma and hue down and so
    // differs from CIE76 by far more than the tolerance. Lab as the finder
    // makes it (gamma 2.2, D50), the CIE94 formula (geometric mean chroma)
    // written out.
    const RGBCol p = { 200.0f, 60.0f, 40.0f };
    const RGBCol q = { 230.0f, 110.0f, 30.0f };
    double lab[2][3];
    const RGBCol* both[2] = { &p, &q };
    for (int i = 0; i < 2; ++i) {
        XYZCol xyz;
        // Multiplying by 257 stretches 8 bits to the full 16-bit range: 255 x 257 = 65535.
        RGB162XYZGamma(both[i]->R * 257.0f, both[i]->G * 257.0f, both[i]->B * 257.0f, &xyz.X, &xyz.Y, &xyz.Z,
                       2.2f, true);
        LABCol l;
        XYZ2Lab(&xyz, &l);
        lab[i][0] = l.L;
        lab[i][1] = l.a;
        lab[i][2] = l.b;
    }
    const double c1 = std::hypot(lab[0][1], lab[0][2]);
    const double c2 = std::hypot(lab[1][1], lab[1][2]);
    const double cg = std::sqrt(c1 * c2);
    const double dL = lab[0][0] - lab[1][0];
    const double da = lab[0][1] - lab[1][1];
    const double db = lab[0][2] - lab[1][2];
    // The hue part is what remains of the a/b distance once the chroma difference is taken out.
    // Rounding can push it just below zero, hence the clamp.
    const double dH2 = std::max(0.0, da * da + db * db - (c1 - c2) * (c1 - c2));
    const double cie94 = std::sqrt(dL * dL + std::pow((c1 - c2) / (1.0 + 0.045 * cg), 2.0)
                                   + dH2 / std::pow(1.0 + 0.015 * cg, 2.0));
    const double cie76 = std::sqrt(dL * dL + da * da + db * db);
    ASSERT_GT(cie76 - cie94, 5.0);
    EXPECT_NEAR(TargetRec::deltaE(p, q), cie94, 0.01);
}

TEST(ChartFinderRuns, WhiteBalanceScalesToTheBrightestPixel)
{
    Canvas c(4, 2, 0x102030);
    // The channel sum is 488 against 304 for the next pixel, so this one sets all three factors,
    // although the other has more red (144 against 128).
    c.pixels[5] = 0x80a0c8;  // brightest
    c.pixels[6] = 0x90a000;  // dimmer, brighter in red
    TargetRec rec(c.width, c.height, c.pixels.data());
    EXPECT_FLOAT_EQ(rec.whiteFactor[0], 255.0f / 128.0f);
    EXPECT_FLOAT_EQ(rec.whiteFactor[1], 255.0f / 160.0f);
    EXPECT_FLOAT_EQ(rec.whiteFactor[2], 255.0f / 200.0f);
    EXPECT_EQ(c.pixels[5], 0xffffffu);  // alpha cleared
    EXPECT_EQ(c.pixels[6] >> 16, 255u);  // 144 x 255/128 clipped
    // Fractions are cut off, not rounded: 31.875 becomes 31, 51 stays and 61.2 becomes 61.
    EXPECT_EQ(c.pixels[0],
              (uint32_t(16 * 255 / 128) << 16) | (uint32_t(32 * 255 / 160) << 8) | uint32_t(48 * 255 / 200));
    // Measured before scaling: the original mean is 32, while the scaled pixel would give about
    // 47.7.
    EXPECT_FLOAT_EQ(rec.darkest, (16.0f + 32.0f + 48.0f) / 3.0f);
}

TEST(ChartFinderRuns, WhiteChannelOfZeroGivesZeroNotInfinity)
{
    Canvas c(6, 3, 0x204060);
    // Its sum of 510 beats the 192 of the others, so the blue factor would be 255 / 0 without
    // special handling.
    c.pixels[4] = 0xffff00;  // brightest pixel has no blue
    TargetRec rec(c.width, c.height, c.pixels.data());
    for (float f : rec.whiteFactor)
        EXPECT_TRUE(std::isfinite(f));
    for (uint32_t p : c.pixels)
        EXPECT_EQ(p & 0xffu, 0u);
    for (int r = 0; r < c.height; ++r)
        rec.mAnalyzeRow(r);
    for (const auto& row : rec.rowRuns)
        for (const LineColor& run : row)
            for (float v : { run.R, run.G, run.B, run.H, run.L, run.S })
                EXPECT_TRUE(std::isfinite(v));
}

TEST(ChartFinderRuns, AllBlackPreviewKeepsItsPixels)
{
    Canvas c(5, 5, 0xff000000u);
    TargetRec rec(c.width, c.height, c.pixels.data());
    for (float f : rec.whiteFactor)
        EXPECT_FLOAT_EQ(f, 1.0f);
    // The alpha byte is cleared even though factors of 1 leave the colour alone.
    for (uint32_t p : c.pixels)
        EXPECT_EQ(p, 0u);
}

TEST(ChartFinderRegions, SeedsNeedLengthLightnessAndAFreeLeftEdge)
{
    // Dark grey of HLS lightness about 15 % and saturation about 10 %.
    const uint32_t darkGrey = 0x2a2622;
    // The channels of darkGrey: lightness is (42 + 34) / 2 / 255, about 14.9 %, and saturation (42
    // - 34) / (42 + 34), about 10.5 %.
    RGBCol dg = { 42.0f, 38.0f, 34.0f };
    float h = 0, l = 0, s = 0;
    RGB2HLS(&dg, &h, &l, &s);
    ASSERT_NEAR(l, 15.0f, 0.5f);
    ASSERT_NEAR(s, 10.0f, 1.0f);

    struct Case
    {
        const char* name;
        // A run's length is end - start, one less than w, so a width of 5 is the seed of length 4.
        int x, w;
        uint32_t colour;
        float minL;
        bool grown;
    };
    // The blue has a lightness of only about 19 %, below its minimum of 20, yet grows: strong
    // saturation makes up for missing lightness.
    const Case cases[] = {
        { "mid grey", 20, 30, 0x808080, 20.0f, true },
        { "seed of length 4", 20, 5, 0x808080, 20.0f, false },
        { "seed of length 5", 20, 6, 0x808080, 20.0f, true },
        { "dark grey, minimum 20", 20, 30, darkGrey, 20.0f, false },
        { "dark grey, minimum 1", 20, 30, darkGrey, 1.0f, true },
        { "touches the left edge", 0, 30, 0x808080, 20.0f, false },
        { "dark saturated blue", 20, 30, 0x000060, 20.0f, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A white background keeps the white factors at 1, so the block colours reach the finder
        // unchanged.
        Canvas canvas(80, 40, kWhite);
        canvas.block(c.x, 5, c.w, 20, c.colour);
        TargetRec rec(canvas.width, canvas.height, canvas.pixels.data());
        LineRegion region;
        EXPECT_EQ(growAt(rec, 5, c.x, &region, c.minL), c.grown);
        if (c.grown) {
            EXPECT_EQ(region.runs.size(), 20u);
            EXPECT_EQ(region.rows.front(), 5);
            EXPECT_EQ(region.rows.back(), 24);
        }
    }
    // A seed in the last row cannot grow; x outside every run finds no seed.
    Canvas canvas(40, 10, kWhite);
    canvas.block(10, 9, 20, 1, 0x808080);
    TargetRec rec(canvas.width, canvas.height, canvas.pixels.data());
    LineRegion region;
    EXPECT_FALSE(growAt(rec, 9, 10, &region, 20.0f));
    // Relies on the rows cut by growAt above. The last stored run of row 9 starts at 10, as the
    // white tail from 30 is not kept.
    EXPECT_FALSE(rec.mAnalyzeRegion(9, 39, &region, 20.0f));
    EXPECT_FALSE(rec.mAnalyzeRegion(10, 10, &region, 20.0f));
    EXPECT_FALSE(rec.mAnalyzeRegion(-1, 10, &region, 20.0f));
}

TEST(ChartFinderRegions, BlocksAreSquareByFillAndSideRatio)
{
    struct Case
    {
        const char* name;
        int w, h;
        uint32_t colour;
        float ratio;
        bool square;
    };
    // The 40 x 60 blocks have a side ratio of about 1.5, which lies between the two limits and so
    // flips the result.
    const Case cases[] = {
        { "saturated 40 x 40", 40, 40, 0xc81e1e, 1.25f, true },
        { "mid grey 40 x 40", 40, 40, 0x808080, 1.25f, true },
        { "40 x 60 at 1.25", 40, 60, 0x3050c0, 1.25f, false },
        { "40 x 60 at 2.5", 40, 60, 0x3050c0, 2.5f, true },
        { "60 x 40 at 1.25", 60, 40, 0x3050c0, 1.25f, false },
        { "one row", 40, 1, 0x808080, 1.25f, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(120, 90, kWhite);
        canvas.block(20, 10, c.w, c.h, c.colour);
        TargetRec rec(canvas.width, canvas.height, canvas.pixels.data());
        // Has to be set before growing, because the square flag is already decided when
        // mAnalyzeRegion returns.
        rec.mSetRatio(c.ratio);
        LineRegion region;
        ASSERT_TRUE(growAt(rec, 10, 20, &region, 20.0f));
        EXPECT_EQ(region.square, c.square);
        EXPECT_EQ(region.runs.size(), static_cast<size_t>(c.h));
        // Pixel count: the lengths (end - start) of the runs below the seed.
        EXPECT_EQ(region.pixelCount, (c.h - 1) * (c.w - 1));
        EXPECT_EQ(region.pixelCount + (c.w - 1), rec.mNumPixels(region));
        // The half width is an integer division: 20 + 39 / 2 is 39, not 39.5.
        EXPECT_FLOAT_EQ(region.centerX, static_cast<float>(20 + (c.w - 1) / 2));
        EXPECT_FLOAT_EQ(region.centerY, static_cast<float>(10 + c.h / 2));
        // Growing sets no neighbours; -1 means no link.
        EXPECT_EQ(region.right, -1);
        EXPECT_EQ(region.down, -1);
    }
}

TEST(ChartFinderRegions, SparseRegionsAreNotSquare)
{
    // A slanted band: each row's run overlaps the one above, but the box is filled to about 15 %.
    Canvas canvas(100, 60, kWhite);
    // Each step shifts one pixel right, so neighbouring 8-pixel runs share 7 columns and the
    // region keeps growing while its box widens to 47 columns.
    for (int r = 0; r < 40; ++r)
        canvas.block(10 + r, 5 + r, 8, 1, 0x808080);
    TargetRec rec(canvas.width, canvas.height, canvas.pixels.data());
    LineRegion region;
    ASSERT_TRUE(growAt(rec, 5, 10, &region, 20.0f));
    EXPECT_EQ(region.runs.size(), 40u);
    EXPECT_FALSE(region.square);

    // Empty, flat and single-column regions are never square and need no division.
    LineRegion empty;
    EXPECT_FALSE(rec.mIsSquare(empty));
    LineRegion column;
    LineColor run;
    // Equal ends give length 0, so the box has no width to divide by.
    run.start = run.end = 30;
    for (int r = 0; r < 10; ++r) {
        column.rows.push_back(r);
        column.runs.push_back(run);
    }
    EXPECT_FALSE(rec.mIsSquare(column));
    EXPECT_FALSE(rec.mPercent25(0.0f, 10.0f));
    EXPECT_TRUE(rec.mPercent25(10.0f, 12.0f));
}

TEST(ChartFinderRegions, MarkedRunsFoundNoSecondRegion)
{
    Canvas canvas(100, 60, kWhite);
    canvas.block(20, 10, 30, 30, 0xc81e1e);
    TargetRec rec(canvas.width, canvas.height, canvas.pixels.data());
    LineRegion region;
    ASSERT_TRUE(growAt(rec, 10, 20, &region, 20.0f));
    ASSERT_TRUE(region.square);
    rec.mSetSegments(region);
    for (int r = 10; r < 40; ++r) {
        SCOPED_TRACE(r);
        const std::vector<LineColor> runs = rec.mGetSegments(r);
        // Without this flag the row would pass even if no run started at 20.
        bool marked = false;
        for (const LineColor& run : runs)
            if (run.start == 20) {
                marked = true;
                EXPECT_EQ(run.R + run.G + run.B + run.L, 0.0f);
                EXPECT_GT(run.S, 50.0f);  // saturation stays
            }
        EXPECT_TRUE(marked);
        LineRegion again;
        // Growing from a marked run may still succeed, so the test only demands that the result is
        // not taken for a square patch.
        if (rec.mAnalyzeRegion(r, 20, &again, 20.0f)) {
            EXPECT_FALSE(again.square);
        }
    }
    EXPECT_TRUE(rec.mGetVertSegments(5).empty());
    // Row 60 is one past the last.
    EXPECT_TRUE(rec.mGetSegments(60).empty());
}
