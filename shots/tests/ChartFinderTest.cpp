// The chart finder on rendered charts: corners, fallbacks, special layouts and degenerate previews.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include "CalculateMask.h"
#include "ChartRender.h"
#include "DngWriter.h"
#include "Image.h"
#include "TargetDef.h"
#include "TargetRec.h"

namespace {

// The caller's preset: the whole image.
const double kPresetX[4] = { 0.0, 1.0, 0.0, 1.0 };
const double kPresetY[4] = { 0.0, 0.0, 1.0, 1.0 };
const char* const kCornerNames[4] = { "top-left", "top-right", "bottom-left", "bottom-right" };

struct Corners
{
    double x[4] = { kPresetX[0], kPresetX[1], kPresetX[2], kPresetX[3] };
    double y[4] = { kPresetY[0], kPresetY[1], kPresetY[2], kPresetY[3] };
    bool preset() const
    {
        for (int k = 0; k < 4; ++k)
            if (x[k] != kPresetX[k] || y[k] != kPresetY[k])
                return false;
        return true;
    }
};

int find(std::vector<uint32_t> pixels, int width, int height, int rows, int columns, Corners* corners)
{
    return CalculateMask(pixels.data(), width, height, corners->x, corners->y, 4, rows, columns);
}

// Found corners of a level chart lie within a pixel of the true ones; turned
// charts within a few.
const double kLevelTolerance = 1.5;

// Every found corner lies within tolerance pixels of the expected one, and
// nearer to it than to the corner of the other kind: the grid corners (half a
// gap out) or the fallback corners (the patch area's own), half a gap apart.
void expectCorners(const Corners& found, const ChartScene& scene, bool halfGapOut, double tolerance)
{
    double tx[4], ty[4], ox[4], oy[4];
    chartCorners(scene, halfGapOut, tx, ty);
    chartCorners(scene, !halfGapOut, ox, oy);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kCornerNames[k]);
        const double x = found.x[k] * scene.width;
        const double y = found.y[k] * scene.height;
        EXPECT_NEAR(x, tx[k], tolerance);
        EXPECT_NEAR(y, ty[k], tolerance);
        if (scene.gap > 0.0) {
            EXPECT_LT(std::hypot(x - tx[k], y - ty[k]), std::hypot(x - ox[k], y - oy[k]));
        }
    }
}

class ChartFinder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(colorCheckerColours(&colours))
            << "/usr/share/color/argyll/ref/ColorChecker.cie is missing: install the Debian package argyll-ref";
    }
    ChartScene colorChecker() const
    {
        ChartScene s;
        s.colours = colours;
        return s;
    }
    std::vector<uint32_t> colours;
};

} // namespace

TEST_F(ChartFinder, ColorCheckerCornersAtSeveralAnglesWithNoise)
{
    struct Case
    {
        double angle;
        double noise;
        double tolerance;
    };
    const Case cases[] = { { 0.0, 0.0, kLevelTolerance }, { 0.0, 3.0, kLevelTolerance }, { 2.0, 0.0, 3.0 },
                           { -3.0, 3.0, 3.0 },            { 5.0, 2.0, 3.5 },            { -6.0, 0.0, 5.0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " noise " << c.noise);
        ChartScene s = colorChecker();
        s.angle = c.angle;
        s.noise = c.noise;
        s.seed = static_cast<unsigned>(7 + c.angle * 10);
        Corners corners;
        EXPECT_EQ(find(renderChart(s), s.width, s.height, 4, 6, &corners), 0);
        expectCorners(corners, s, true, c.tolerance);
    }
}

TEST_F(ChartFinder, ChartOffCentreOnAGreyBackground)
{
    ChartScene s = colorChecker();
    s.width = 500;
    s.height = 400;
    s.patch = 30.0;
    s.gap = 10.0;
    s.centreX = 190.0;
    s.centreY = 230.0;
    s.background = 0x0c0c10;
    s.noise = 2.0;
    Corners corners;
    EXPECT_EQ(find(renderChart(s), s.width, s.height, 4, 6, &corners), 0);
    expectCorners(corners, s, true, kLevelTolerance);
}

TEST_F(ChartFinder, MissingCornerPatchesStillGiveTheGridCorners)
{
    // Without its top-right or bottom-right patch the grid still counts, from another row; the lost corner
    // is placed at its grid cell's corner.
    for (int missing : { 5, 23 }) {
        SCOPED_TRACE(missing);
        ChartScene s = colorChecker();
        s.colours[static_cast<size_t>(missing)] = ChartScene::kAbsent;
        s.noise = 1.0;
        Corners corners;
        EXPECT_EQ(find(renderChart(s), s.width, s.height, 4, 6, &corners), 0);
        expectCorners(corners, s, true, kLevelTolerance);
    }
}

TEST_F(ChartFinder, StrayLargerSquareIsFilteredBySize)
{
    ChartScene s = colorChecker();
    s.width = 720;
    s.centreX = 300.0;
    std::vector<uint32_t> pixels = renderChart(s);
    // A grey card twice the patch size beside the chart.
    for (int y = 200; y < 280; ++y)
        for (int x = 600; x < 680; ++x)
            pixels[static_cast<size_t>(y) * s.width + x] = 0xff909090u;
    Corners corners;
    EXPECT_EQ(find(pixels, s.width, s.height, 4, 6, &corners), 0);
    expectCorners(corners, s, true, kLevelTolerance);
}

TEST_F(ChartFinder, WrongGridCountGivesTheFallbackCorners)
{
    struct Case
    {
        const char* name;
        double angle;
        int rows, columns;
        double tolerance;
    };
    // Level chart: edges through the run ends nearest the preview's sides. Chart turned clockwise: its
    // extreme run ends (a few rows inside the tips, where runs are too short to seed or grow a region).
    // Either way the patch area's own corners, without the half gap.
    const Case cases[] = {
        { "8 columns", 0.0, 4, 8, kLevelTolerance },
        { "5 rows", 0.0, 5, 6, kLevelTolerance },
        { "turned 20 degrees, 8 columns", 20.0, 4, 8, 4.0 },
        { "turned 20 degrees, 3 rows", 20.0, 3, 6, 4.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartScene s = colorChecker();
        s.angle = c.angle;
        s.supersample = 1;
        Corners corners;
        EXPECT_EQ(find(renderChart(s), s.width, s.height, c.rows, c.columns, &corners), 0);
        expectCorners(corners, s, false, c.tolerance);
    }
}

TEST_F(ChartFinder, ShotThroughTheLoaderFromAGeneratedDng)
{
    // A 1500 x 1000 linear DNG of the chart; the shot view's preview is the display picture halved.
    ChartScene s = colorChecker();
    s.width = 1500;
    s.height = 1000;
    s.patch = 90.0;
    s.gap = 24.0;
    s.angle = 2.5;
    s.noise = 2.0;
    s.supersample = 2;
    const std::vector<uint32_t> rendered = renderChart(s);
    std::vector<double> linear(256);
    for (int v = 0; v < 256; ++v)
        linear[static_cast<size_t>(v)] = std::pow(v / 255.0, 2.2);

    char dir[] = "/tmp/chartfinderXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/chart.dng";
    DngFixture fixture;
    fixture.width = s.width;
    fixture.height = s.height;
    fixture.linear = true;
    fixture.scene = [&](int x, int y, int c) {
        const uint32_t p = rendered[static_cast<size_t>(y) * s.width + x];
        return linear[(p >> (16 - 8 * c)) & 0xff];
    };
    std::string error;
    ASSERT_TRUE(writeDng(path, fixture, &error)) << error;

    Image image;
    ASSERT_EQ(image.loadImage(QString::fromStdString(path), false), Image::LoadDone);
    std::remove(path.c_str());
    rmdir(dir);
    image.createPixmapFromRawImage();
    const QImage& display = image.prettyPixmap.isNull() ? image.pixmap : image.prettyPixmap;
    ASSERT_EQ(display.width(), s.width);
    const int divisor = std::min(display.width(), display.height()) / 500;
    ASSERT_EQ(divisor, 2);
    QImage preview = display.scaled(display.width() / divisor, display.height() / divisor)
                         .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(preview.bytesPerLine(), preview.width() * 4);

    Corners corners;
    EXPECT_EQ(CalculateMask(reinterpret_cast<uint32_t*>(preview.bits()), preview.width(), preview.height(),
                            corners.x, corners.y, 4, 4, 6),
              0);
    // Three preview pixels (the preview is half the shot).
    expectCorners(corners, s, true, 6.0);
}

TEST_F(ChartFinder, SearchesDoNotShareGridDirections)
{
    // Two searches at once, of charts turned differently, each find their own corners.
    ChartScene a = colorChecker();
    a.angle = 5.0;
    ChartScene b = colorChecker();
    b.angle = -4.0;
    const std::vector<uint32_t> pa = renderChart(a);
    const std::vector<uint32_t> pb = renderChart(b);
    Corners ca, cb;
    for (int round = 0; round < 2; ++round) {
        int ra = -2, rb = -2;
        std::thread ta([&] { ra = find(pa, a.width, a.height, 4, 6, &ca); });
        std::thread tb([&] { rb = find(pb, b.width, b.height, 4, 6, &cb); });
        ta.join();
        tb.join();
        EXPECT_EQ(ra, 0);
        EXPECT_EQ(rb, 0);
        expectCorners(ca, a, true, 3.5);
        expectCorners(cb, b, true, 3.0);
    }
}

TEST(ChartFinderLayouts, LargeChartOfGeneratedColours)
{
    // The 140-patch chart of the benchmark, on a 1000 x 666 preview.
    for (double angle : { 0.0, 3.0 }) {
        SCOPED_TRACE(angle);
        ChartScene s;
        s.width = 1000;
        s.height = 666;
        s.columns = 14;
        s.rows = 10;
        s.patch = 40.0;
        s.gap = 12.0;
        s.angle = angle;
        s.noise = 2.0;
        s.colours = generatedColours(140);
        Corners corners;
        EXPECT_EQ(find(renderChart(s), s.width, s.height, 10, 14, &corners), 0);
        expectCorners(corners, s, true, angle == 0.0 ? kLevelTolerance : 2.0);
    }
}

TEST(ChartFinderLayouts, TwentyEightByFortyCountsFortyRows)
{
    // The 28 x 40 layout is counted with all 40 rows; a count of 20 would give the fallback corners, which
    // lack the half gap.
    ChartScene s;
    s.width = 760;
    s.height = 1020;
    s.columns = 28;
    s.rows = 40;
    s.patch = 16.0;
    s.gap = 8.0;
    s.supersample = 1;
    s.colours = generatedColours(28 * 40);
    Corners corners;
    EXPECT_EQ(find(renderChart(s), s.width, s.height, 40, 28, &corners), 0);
    expectCorners(corners, s, true, kLevelTolerance);
}

TEST(ChartFinderLayouts, StripOfTwentyOnePatches)
{
    // Twenty tall patches and a last one the finder cannot see; the strip is extended to 21.
    ChartScene s;
    s.width = 900;
    s.height = 200;
    s.columns = 21;
    s.rows = 1;
    s.patch = 30.0;
    s.aspect = 2.0;
    s.gap = 10.0;
    s.colours = generatedColours(21);
    s.colours[20] = ChartScene::kAbsent;
    s.noise = 1.0;
    Corners corners;
    EXPECT_EQ(find(renderChart(s), s.width, s.height, 1, 21, &corners), 0);
    expectCorners(corners, s, true, kLevelTolerance);
}

TEST(ChartFinderLayouts, TwentyFourBySixteenByItsReferencePatches)
{
    // Patches without gaps in a checkerboard of white and grey; the patches at column 13 and 19 of row 12
    // carry the reference hues 210 and 240 degrees.
    ChartScene s;
    s.width = 480;
    s.height = 330;
    s.columns = 24;
    s.rows = 16;
    s.patch = 16.0;
    s.gap = 0.0;
    s.supersample = 1;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 24; ++c)
            s.colours.push_back((r + c) % 2 ? 0xffffffu : 0x787878u);
    const size_t left = 12 * 24 + 13;
    const size_t right = 12 * 24 + 19;
    s.colours[left] = 0x0080ff;
    s.colours[right] = 0x0000ff;
    {
        Corners corners;
        EXPECT_EQ(find(renderChart(s), s.width, s.height, 16, 24, &corners), 0);
        expectCorners(corners, s, false, 2.5);
    }
    // Reference patches in the wrong order: nothing is written.
    std::swap(s.colours[left], s.colours[right]);
    Corners corners;
    EXPECT_EQ(find(renderChart(s), s.width, s.height, 16, 24, &corners), 0);
    EXPECT_TRUE(corners.preset());
}

TEST(ChartFinderDegenerate, PreviewsWithoutAChartKeepThePresetCorners)
{
    struct Case
    {
        const char* name;
        int width, height;
        uint32_t fill;
    };
    const Case cases[] = {
        { "all black", 64, 48, 0xff000000u }, { "one colour", 64, 48, 0xff3070a0u }, { "white", 64, 48, 0xffffffffu },
        { "yellow, no blue", 30, 20, 0xffffff00u }, { "1 x 1", 1, 1, 0xff808080u }, { "2 x 1", 2, 1, 0xff808080u },
        { "1 x 3", 1, 3, 0xff808080u },        { "3 x 2", 3, 2, 0xff102030u },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels(static_cast<size_t>(c.width) * c.height, c.fill);
        Corners corners;
        EXPECT_EQ(find(pixels, c.width, c.height, 4, 6, &corners), -1);
        EXPECT_TRUE(corners.preset());
    }
    // No pixels, no size.
    Corners corners;
    uint32_t pixel = 0xffffffffu;
    EXPECT_EQ(CalculateMask(nullptr, 10, 10, corners.x, corners.y, 4, 4, 6), -1);
    EXPECT_EQ(CalculateMask(&pixel, 0, 1, corners.x, corners.y, 4, 4, 6), -1);
    EXPECT_EQ(CalculateMask(&pixel, 1, -5, corners.x, corners.y, 4, 4, 6), -1);
    EXPECT_TRUE(corners.preset());
}

TEST(ChartFinderDegenerate, OneSquareIsNotAChart)
{
    std::vector<uint32_t> pixels(200 * 150, 0xff000000u);
    for (int y = 40; y < 80; ++y)
        for (int x = 60; x < 100; ++x)
            pixels[static_cast<size_t>(y) * 200 + x] = 0xffc03030u;
    Corners corners;
    EXPECT_EQ(find(pixels, 200, 150, 4, 6, &corners), -1);
    EXPECT_TRUE(corners.preset());
}

TEST_F(ChartFinder, DegenerateLayoutsGiveFiniteCornersOrThePreset)
{
    // A single row or column makes the top row and the left column one line: parallel lines, no corners,
    // and so does an empty layout, whose count of nothing matches: the preset stays. A count that does not
    // match (a negative or a huge layout) gives the fallback corners.
    struct Case
    {
        int rows, columns;
        bool preset;
    };
    const Case cases[] = { { 1, 1, true },  { 0, 0, true },  { -3, 6, false },
                           { 4, 1, false }, { 1, 6, true }, { 100000, 100000, false } };
    ChartScene s = colorChecker();
    s.supersample = 1;
    const std::vector<uint32_t> pixels = renderChart(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.columns << " columns");
        Corners corners;
        EXPECT_EQ(find(pixels, s.width, s.height, c.rows, c.columns, &corners), 0);
        EXPECT_EQ(corners.preset(), c.preset);
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(std::isfinite(corners.x[k]) && std::isfinite(corners.y[k]));
            EXPECT_GE(corners.x[k], -1.0);
            EXPECT_LE(corners.x[k], 2.0);
            EXPECT_GE(corners.y[k], -1.0);
            EXPECT_LE(corners.y[k], 2.0);
        }
    }
}

TEST(ChartFinderDegenerate, RandomSquaresNeverGiveNonFiniteCorners)
{
    std::mt19937 random(12345);
    const int layouts[][2] = { { 4, 6 }, { 1, 21 }, { 16, 24 }, { 1, 1 }, { 2, 2 }, { 40, 28 } };
    for (int trial = 0; trial < 120; ++trial) {
        const int width = 24 + static_cast<int>(random() % 80);
        const int height = 16 + static_cast<int>(random() % 60);
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xff000000u);
        const int squares = 1 + static_cast<int>(random() % 6);
        for (int q = 0; q < squares; ++q) {
            const int side = 4 + static_cast<int>(random() % 14);
            const int x0 = static_cast<int>(random() % static_cast<unsigned>(width));
            const int y0 = static_cast<int>(random() % static_cast<unsigned>(height));
            const uint32_t colour = 0xff000000u | (random() & 0xffffffu);
            for (int y = y0; y < std::min(height, y0 + side); ++y)
                for (int x = x0; x < std::min(width, x0 + side); ++x)
                    pixels[static_cast<size_t>(y) * width + x] = colour;
        }
        const auto& layout = layouts[trial % 6];
        Corners corners;
        const int result = find(pixels, width, height, layout[0], layout[1], &corners);
        SCOPED_TRACE(trial);
        if (result != 0) {
            EXPECT_TRUE(corners.preset());
        }
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(std::isfinite(corners.x[k]) && std::isfinite(corners.y[k]));
            EXPECT_GE(corners.x[k], -1.0);
            EXPECT_LE(corners.x[k], 2.0);
        }
    }
}

TEST(ChartFinderLinks, WalkLinksAGridAndEndsOnLoops)
{
    // A 3 x 2 grid of centres, 30 pixels apart, slightly turned.
    PatchSequence group;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            LineRegion q;
            q.centerX = 50.0f + 30.0f * c - 2.0f * r;
            q.centerY = 40.0f + 30.0f * r + 2.0f * c;
            group.regions.push_back(q);
        }
    TargetDef layout(3, 2);
    findRightAndDownRegions(&group, 0, 6, true, &layout);
    EXPECT_NEAR(layout.rightAngle, std::atan2(2.0, 30.0) * 180.0 / M_PI, 0.01);
    EXPECT_NEAR(layout.downAngle, std::atan2(30.0, -2.0) * 180.0 / M_PI, 0.01);
    const int right[6] = { 1, 2, -1, 4, 5, -1 };
    const int down[6] = { 3, 4, 5, -1, -1, -1 };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(group.regions[static_cast<size_t>(i)].right, right[i]);
        EXPECT_EQ(group.regions[static_cast<size_t>(i)].down, down[i]);
    }

    // Links that run in a circle: the walk and the grid count end.
    PatchSequence loop = group;
    loop.regions[2].right = 0;
    loop.regions[5].right = 3;
    findRightAndDownRegions(&loop, 0, 6, false, &layout);
    TargetRec rec;
    int columns = 0, rowStart = 0, rows = 0, columnStart = 0;
    double x[4] = {}, y[4] = {};
    rec.mFindMaxRegions(&loop, 6, &columns, &rowStart, &rows, &columnStart, 3, 2, x, y);
    EXPECT_LE(columns, 3);
    EXPECT_LE(rows, 2);

    // Empty or out-of-range calls do nothing.
    findRightAndDownRegions(&group, 7, 6, true, &layout);
    findRightAndDownRegions(nullptr, 0, 6, true, &layout);
    findRightAndDownRegions(&group, 0, 0, true, &layout);
}

TEST(ChartFinderLinks, LayoutCells)
{
    TargetDef none;
    EXPECT_EQ(none.columns, -1);
    EXPECT_TRUE(none.cells.empty());
    TargetDef layout(6, 4);
    ASSERT_EQ(layout.cells.size(), 24u);
    EXPECT_TRUE(layout.cells[0].free);
    LineRegion q;
    layout.mSetPatch(2, 3, &q, 5);
    EXPECT_EQ(layout.cells[20].column, 2);
    EXPECT_EQ(layout.cells[20].row, 3);
    EXPECT_EQ(layout.cells[20].patch, 5);
    EXPECT_EQ(layout.cells[20].region, &q);
    layout.mSetPatch(6, 0, &q, 1);
    layout.mSetPatch(0, -1, &q, 1);
    EXPECT_TRUE(TargetDef(-2, 5).cells.empty());
}

TEST(ChartFinderLinks, GroupQueries)
{
    // Two regions of two runs each; the second is linked right of the first.
    auto makeRun = [](int start, int end, float h, float s) {
        LineColor run;
        run.start = start;
        run.end = end;
        run.H = h;
        run.S = s;
        return run;
    };
    PatchSequence group;
    LineRegion a;
    a.rows = { 10, 11 };
    a.runs = { makeRun(5, 20, 200.0f, 40.0f), makeRun(5, 20, 205.0f, 60.0f) };
    a.centerX = 12.0f;
    a.centerY = 11.0f;
    a.right = 1;
    LineRegion b;
    b.rows = { 10, 11 };
    b.runs = { makeRun(30, 45, 245.0f, 90.0f), makeRun(30, 45, 10.0f, 20.0f) };
    b.centerX = 37.0f;
    b.centerY = 11.0f;
    group.regions = { a, b };
    TargetRec rec;

    int region = -1, run = -1, g = -1;
    EXPECT_TRUE(rec.mFindRegion(group, 11, 30, &region, &run));
    EXPECT_EQ(region, 1);
    EXPECT_EQ(run, 1);
    EXPECT_FALSE(rec.mFindRegion(group, 12, 30, &region, &run));
    const std::vector<PatchSequence> groups = { PatchSequence(), group };
    EXPECT_TRUE(rec.mFindRegion(groups, 10, 20, &g, &region, &run));
    EXPECT_EQ(g, 1);
    EXPECT_EQ(region, 0);

    // Most saturated run within 20 degrees.
    EXPECT_TRUE(rec.mFindHueInRegion(groups, 210.0f, &g, &region, &run));
    EXPECT_EQ(region, 0);
    EXPECT_EQ(run, 1);
    EXPECT_TRUE(rec.mFindHueInPatchSequence(group, 240.0f, &region, &run));
    EXPECT_EQ(region, 1);
    EXPECT_FALSE(rec.mFindHueInPatchSequence(group, 120.0f, &region, &run));
    EXPECT_EQ(rec.mFindHuesInRegion(groups), 1);

    float mean = 0.0f, maximum = 0.0f;
    rec.mSatInPatchSequence(group, &mean, &maximum);
    EXPECT_FLOAT_EQ(mean, 52.5f);
    EXPECT_FLOAT_EQ(maximum, 90.0f);

    float right = 0.0f, down = 0.0f;
    rec.mFindDistances(group, 0, &right, &down);
    EXPECT_FLOAT_EQ(right, 25.0f);
    EXPECT_FLOAT_EQ(down, -1.0f);

    PatchSequence merged;
    rec.mMergeRegions(&merged, group);
    EXPECT_EQ(merged.regions.size(), 2u);
}
