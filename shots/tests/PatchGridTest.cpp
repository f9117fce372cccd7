#include "PatchGrid.h"

#include <cmath>
#include <functional>
#include <limits>

#include <QSize>
#include <QTransform>

#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "RawImage.h"
#include "patchif.h"
#include "target.h"

namespace {

// A grid with the given image size and target size whose corners are placed.
PatchGrid placedGrid(QSize image, unsigned rows, unsigned columns, QPoint tl, QPoint tr, QPoint bl, QPoint br)
{
    PatchGrid g;
    g.setImageSize(image);
    g.setTargetSize(rows, columns);
    g.setCorners(tl, tr, bl, br);
    return g;
}

// A 16-bit (or 8-bit, or float) image whose samples come from value(x, y, c).
RawImage makeImage(int width, int height, int channels, int bits, const std::function<double(int, int, int)>& value)
{
    RawImage img;
    EXPECT_TRUE(img.setup(unsigned(width), unsigned(height), uint16_t(channels), uint16_t(bits), "", "", "",
                          unsigned(width), unsigned(height)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const double v = value(x, y, c);
                if (bits == 8)
                    img.set(x, y, c, uint8_t(v));
                else if (bits == 16)
                    img.set(x, y, c, uint16_t(v));
                else
                    img.set(x, y, c, float(v));
            }
    return img;
}

// Sets every channel and the deviation of all three sample kinds to a marker.
void markPatch(PatchIF* p, int channels, double marker)
{
    p->setNumInputChannels(unsigned(channels));
    for (int c = 0; c < channels; ++c) {
        p->setSampledColor(c, marker);
        p->setSampledC1Tif(c, marker);
        p->setSampledShading(c, marker);
    }
    p->setStddev(marker);
    p->setStddevC1Tif(marker);
    p->setStddevShading(marker);
}

} // namespace

// ---- Control points and stages ----------------------------------------------------

TEST(PatchGridPoints, NewGridAndInitialPositions)
{
    PatchGrid g;
    EXPECT_EQ(g.width(), -1);
    EXPECT_EQ(g.height(), -1);
    EXPECT_EQ(g.rows(), 0u);
    EXPECT_EQ(g.columns(), 0u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(g.pos(i), QPoint(0, 0)) << i;
    EXPECT_TRUE(g.noneSelected());
    EXPECT_TRUE(g.stateOne());
    EXPECT_FALSE(g.stateTwo());

    g.setImageSize(QSize(600, 400));
    g.setInitialPositions();
    EXPECT_EQ(g.pos(0), QPoint(0, 0));
    EXPECT_EQ(g.pos(2), QPoint(600, 0));
    EXPECT_EQ(g.pos(4), QPoint(600, 400));
    EXPECT_EQ(g.pos(6), QPoint(0, 400));
    g.setOtherPositions(-1);
    EXPECT_EQ(g.pos(1), QPoint(300, 0));
    EXPECT_EQ(g.pos(3), QPoint(600, 200));
    EXPECT_EQ(g.pos(5), QPoint(300, 400));
    EXPECT_EQ(g.pos(7), QPoint(0, 200));
    EXPECT_EQ(g.pos(8), QPoint(300, 200));
    EXPECT_TRUE(g.noneSelected());
}

TEST(PatchGridPoints, StageOneCornerDragAlignsUnselectedNeighbours)
{
    struct Case {
        const char* name;
        int corner;
        QPoint to;
        int selectedNeighbour; // -1 none
        QPoint expected[4];    // corners 0, 2, 4, 6 afterwards
    };
    // Start: (0,0) (600,0) (600,400) (0,400).
    const Case cases[] = {
        {"tl", 0, {10, 20}, -1, {{10, 20}, {600, 20}, {600, 400}, {10, 400}}},
        {"tl, tr placed", 0, {10, 20}, 2, {{10, 20}, {600, 0}, {600, 400}, {10, 400}}},
        {"tr", 2, {590, 15}, -1, {{0, 15}, {590, 15}, {590, 400}, {0, 400}}},
        {"br", 4, {580, 390}, -1, {{0, 0}, {580, 0}, {580, 390}, {0, 390}}},
        {"bl", 6, {12, 388}, -1, {{12, 0}, {600, 0}, {600, 388}, {12, 388}}},
        {"bl, br placed", 6, {12, 388}, 4, {{12, 0}, {600, 0}, {600, 400}, {12, 388}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchGrid g;
        g.setImageSize(QSize(600, 400));
        g.setInitialPositions();
        g.setOtherPositions(-1);
        if (c.selectedNeighbour >= 0)
            g.setSelected(c.selectedNeighbour);
        g.setPos(c.corner, c.to);
        g.setSelected(c.corner);
        g.setOtherPositions(c.corner);
        g.setCenterPoint();
        EXPECT_EQ(g.pos(0), c.expected[0]);
        EXPECT_EQ(g.pos(2), c.expected[1]);
        EXPECT_EQ(g.pos(4), c.expected[2]);
        EXPECT_EQ(g.pos(6), c.expected[3]);
        // Midpoints and centre follow the corners in stage one.
        EXPECT_EQ(g.pos(1), (g.pos(0) + g.pos(2)) / 2);
        EXPECT_EQ(g.pos(5), (g.pos(4) + g.pos(6)) / 2);
    }
}

TEST(PatchGridPoints, StageOneMovesPlacedMidpointsBack)
{
    PatchGrid g;
    g.setImageSize(QSize(600, 400));
    g.setInitialPositions();
    g.setOtherPositions(-1);
    g.setPos(3, QPoint(550, 250));
    g.setSelected(3);
    g.setPos(8, QPoint(100, 100));
    g.setSelected(8);
    g.setOtherPositions(3);
    EXPECT_EQ(g.pos(3), QPoint(600, 200));
    EXPECT_EQ(g.pos(8), QPoint(300, 200));
}

TEST(PatchGridPoints, StageTwoCornerMoveDragsOnlyItsUnplacedMidpoints)
{
    PatchGrid g;
    g.setImageSize(QSize(600, 400));
    g.setInitialPositions();
    g.setOtherPositions(-1);
    g.setStateTwo();
    EXPECT_TRUE(g.stateTwo());
    g.setPos(1, QPoint(310, 5));
    g.setSelected(1);
    g.setPos(4, QPoint(500, 300));
    g.setSelected(4);
    g.setOtherPositions(4);
    EXPECT_EQ(g.pos(3), QPoint(550, 150));
    EXPECT_EQ(g.pos(5), QPoint(250, 350));
    EXPECT_EQ(g.pos(1), QPoint(310, 5)); // placed, not beside the corner anyway
    EXPECT_EQ(g.pos(7), QPoint(0, 200));
    EXPECT_EQ(g.pos(2), QPoint(600, 0)); // no alignment in stage two
    // Centre from the midpoints (1110 / 4 = 277.5 goes up, 705 / 4 = 176.25).
    EXPECT_EQ(g.pos(8), QPoint(278, 176));
    // A placed centre stays.
    g.setPos(8, QPoint(1, 1));
    g.setSelected(8);
    g.setOtherPositions(6);
    EXPECT_EQ(g.pos(8), QPoint(1, 1));
    // Back to stage one: midpoints and centre lose their flags and snap back.
    g.setStateOne();
    EXPECT_TRUE(g.selected(4));
    EXPECT_FALSE(g.selected(1));
    EXPECT_FALSE(g.selected(8));
    g.setOtherPositions(-1);
    EXPECT_EQ(g.pos(1), QPoint(300, 0));
    EXPECT_EQ(g.pos(3), QPoint(550, 150));
}

TEST(PatchGridPoints, RoundingClampingAndCorners)
{
    PatchGrid g;
    g.setImageSize(QSize(600, 400));
    // Midpoints take halves upward, also below zero.
    g.setCorners(QPoint(0, -5), QPoint(5, 0), QPoint(0, 3), QPoint(5, 6));
    EXPECT_EQ(g.pos(1), QPoint(3, -2));
    EXPECT_TRUE(g.selected(0) && g.selected(2) && g.selected(4) && g.selected(6));
    EXPECT_FALSE(g.selected(1) || g.selected(8));
    // Argument order top-left, top-right, bottom-left, bottom-right.
    g.setCorners(QPoint(1, 2), QPoint(3, 4), QPoint(5, 6), QPoint(7, 8));
    EXPECT_EQ(g.pos(0), QPoint(1, 2));
    EXPECT_EQ(g.pos(2), QPoint(3, 4));
    EXPECT_EQ(g.pos(4), QPoint(7, 8));
    EXPECT_EQ(g.pos(6), QPoint(5, 6));
    // setCorners always returns to stage one.
    g.setStateTwo();
    g.setCorners(QPoint(1, 2), QPoint(3, 4), QPoint(5, 6), QPoint(7, 8));
    EXPECT_TRUE(g.stateOne());

    g.setPosInside(3, QPoint(-5, 400 + 7));
    EXPECT_EQ(g.pos(3), QPoint(0, 400));
    g.setPosInside(3, QPoint(700, -1));
    EXPECT_EQ(g.pos(3), QPoint(600, 0));
    g.setNoneSelected();
    EXPECT_TRUE(g.noneSelected());
}

TEST(PatchGridPoints, CloneCopiesOnlyFromAnotherPatchGrid)
{
    PatchGrid source = placedGrid(QSize(300, 200), 4, 6, {1, 2}, {290, 3}, {4, 190}, {295, 195});
    source.setStateTwo();
    source.setSelected(5);
    source.calcColorPoints(0, 0, 1.0);

    PatchGrid copy;
    copy.clone(&source);
    EXPECT_EQ(copy.width(), 300);
    EXPECT_EQ(copy.height(), 200);
    EXPECT_EQ(copy.rows(), 4u);
    EXPECT_EQ(copy.columns(), 6u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(copy.pos(i), source.pos(i)) << i;
        EXPECT_EQ(copy.selected(i), source.selected(i)) << i;
    }
    EXPECT_TRUE(copy.stateTwo());
    EXPECT_EQ(copy.colorPoint(2), QPoint(0, 0)); // scratch state is not copied

    // Null leaves the grid as it was.
    copy.clone(nullptr);
    EXPECT_EQ(copy.rows(), 4u);
}

// ---- Grid geometry ------------------------------------------------------------------

// On a parallelogram the blend is affine: every grid line crossing lies at
// tl + c / columns (tr - tl) + r / rows (bl - tl), within the rounding of the
// midpoints, the centre and the blend's steps (two pixels).
TEST(PatchGridGeometry, CrossingsOfAParallelogram)
{
    struct Case {
        const char* name;
        unsigned rows, columns;
        QPoint tl, tr, bl;
    };
    const Case cases[] = {
        {"ColorChecker upright", 4, 6, {20, 20}, {620, 20}, {20, 420}},
        {"odd counts", 5, 7, {33, 41}, {733, 41}, {33, 541}},
        {"one row", 1, 5, {0, 0}, {500, 0}, {0, 100}},
        {"sheared and turned", 10, 14, {100, 50}, {1500, 250}, {20, 1050}},
        {"26 x 18", 18, 26, {7, 9}, {1990, 30}, {15, 1300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint br = c.tr + c.bl - c.tl;
        PatchGrid g = placedGrid(QSize(2000, 1400), c.rows, c.columns, c.tl, c.tr, c.bl, br);
        for (unsigned r = 0; r <= c.rows; ++r)
            for (unsigned col = 0; col <= c.columns; ++col) {
                const double fx = double(col) / c.columns;
                const double fy = double(r) / c.rows;
                const double ex = c.tl.x() + fx * (c.tr.x() - c.tl.x()) + fy * (c.bl.x() - c.tl.x());
                const double ey = c.tl.y() + fx * (c.tr.y() - c.tl.y()) + fy * (c.bl.y() - c.tl.y());
                const QPoint p = g.point(col, r);
                EXPECT_NEAR(p.x(), ex, 2.0) << "column " << col << " row " << r;
                EXPECT_NEAR(p.y(), ey, 2.0) << "column " << col << " row " << r;
            }
        // The outer crossings are the corners themselves.
        EXPECT_EQ(g.point(0, 0), c.tl);
        EXPECT_EQ(g.point(c.columns, 0), c.tr);
        EXPECT_EQ(g.point(0, c.rows), c.bl);
        EXPECT_EQ(g.point(c.columns, c.rows), br);
    }
}

TEST(PatchGridGeometry, OddColumnCountSplitsInsideAPatch)
{
    // 5 columns on 500 pixels: g = 2.5. Column 2 is in the left quadrants
    // (local x 2), column 3 in the right ones (local x 0.5); both at 100 px steps.
    PatchGrid g = placedGrid(QSize(600, 400), 2, 5, {0, 0}, {500, 0}, {0, 200}, {500, 200});
    EXPECT_EQ(g.point(2, 0), QPoint(200, 0));
    EXPECT_EQ(g.point(3, 0), QPoint(300, 0));
    // The blend itself: quadrant 2 spans the top mid point to the right mid point.
    EXPECT_EQ(g.point(g.pos(1), g.pos(2), g.pos(8), g.pos(3), 0.5f, 0.0f, 2), QPoint(300, 0));
}

TEST(PatchGridGeometry, BendsThroughMovedMidpoints)
{
    // Stage two: the top midpoint lifted by 20 pixels lifts the middle crossing
    // of the top edge by 20 and the quarter crossings by 10.
    PatchGrid g = placedGrid(QSize(600, 400), 4, 4, {0, 100}, {400, 100}, {0, 300}, {400, 300});
    g.setStateTwo();
    g.setPos(1, QPoint(200, 80));
    g.setSelected(1);
    g.setOtherPositions(1);
    EXPECT_EQ(g.point(2, 0), QPoint(200, 80));
    EXPECT_EQ(g.point(1, 0), QPoint(100, 90));
    EXPECT_EQ(g.point(3, 0), QPoint(300, 90));
    EXPECT_EQ(g.point(0, 0), QPoint(0, 100));
}

TEST(PatchGridGeometry, ColourPointsCoverTheCellCentre)
{
    PatchGrid g = placedGrid(QSize(700, 500), 4, 6, {20, 20}, {620, 20}, {20, 420}, {620, 420});
    // Factor 1: the cell's own grid points, ordered tl, tr, br, bl.
    g.calcColorPoints(2, 1, 1.0);
    EXPECT_EQ(g.colorPoint(0), QPoint(220, 120));
    EXPECT_EQ(g.colorPoint(1), QPoint(320, 120));
    EXPECT_EQ(g.colorPoint(2), QPoint(320, 220));
    EXPECT_EQ(g.colorPoint(3), QPoint(220, 220));
    // Factor 0.5: the central half of the cell in each direction.
    g.calcColorPoints(2, 1, 0.5);
    EXPECT_EQ(g.colorPoint(0), QPoint(245, 145));
    EXPECT_EQ(g.colorPoint(1), QPoint(295, 145));
    EXPECT_EQ(g.colorPoint(2), QPoint(295, 195));
    EXPECT_EQ(g.colorPoint(3), QPoint(245, 195));
    // Factor 0: a point at the centre.
    g.calcColorPoints(2, 1, 0.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g.colorPoint(i), QPoint(270, 170)) << i;
}

TEST(PatchGridGeometry, EmptyGridGivesFiniteCrossings)
{
    // No rows or columns yet: nothing to divide by; every crossing falls in the
    // last quadrant, whose top-left point is the centre.
    PatchGrid g;
    g.setImageSize(QSize(100, 100));
    g.setCorners({10, 10}, {90, 10}, {10, 90}, {90, 90});
    EXPECT_EQ(g.point(0, 0), QPoint(50, 50));
    EXPECT_EQ(g.point(1, 1), QPoint(50, 50));
    // Columns but no rows: interpolated along the columns only.
    g.setTargetSize(0, 3);
    EXPECT_EQ(g.point(3, 0), QPoint(90, 50));
}

// ---- Sampling -----------------------------------------------------------------------

struct SamplingFixture : ::testing::Test {
    Target target;
    void SetUp() override { ASSERT_TRUE(gridtest::makeTarget(target, 4, 6)); }
};

// Rows alternate between 1000 and 3000 in every channel: a rectangle of an even
// number of scan lines has mean 2000 and population deviation 1000, whatever the
// columns sampled; this needs the last scan line left out.
TEST_F(SamplingFixture, MeanAndPopulationDeviationOverScanLines)
{
    const RawImage img = makeImage(700, 500, 3, 16, [](int, int y, int c) { return (y % 2 ? 3000.0 : 1000.0) + c; });
    PatchGrid g = placedGrid(QSize(700, 500), 4, 6, {20, 20}, {620, 20}, {20, 420}, {620, 420});
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 6; ++c) {
            SCOPED_TRACE(testing::Message() << "patch " << c << "," << r);
            g.calcColorPoints(c, r, 0.5);
            g.calcRawColorPoints(QTransform());
            g.calcColor(c, r, &target, &img, false);
            const PatchIF* p = target.patch(c, r);
            ASSERT_EQ(p->numInputChannels(), 3);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_DOUBLE_EQ(p->sampledColor(ch), 2000.0 + ch);
            EXPECT_NEAR(p->stddev(), 1000.0, 1e-6);
        }
}

TEST_F(SamplingFixture, SampleDepthsOnTheSixteenBitScale)
{
    struct Case {
        const char* name;
        int bits;
        double stored;
        double expected;
    };
    const Case cases[] = {
        {"8-bit full", 8, 255, 65535.0},
        {"8-bit grey", 8, 100, 25700.0},
        {"16-bit", 16, 12345, 12345.0},
        {"float keeps its precision", 32, 0.25, 16383.75},
        {"float fine step", 32, 1.0 / 131070.0, 0.5},
    };
    PatchGrid g = placedGrid(QSize(70, 50), 4, 6, {2, 2}, {62, 2}, {2, 42}, {62, 42});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawImage img = makeImage(70, 50, 3, c.bits, [&](int, int, int) { return c.stored; });
        g.calcColorPoints(3, 2, 0.5);
        g.calcRawColorPoints(QTransform());
        g.calcColor(3, 2, &target, &img, false);
        const PatchIF* p = target.patch(3, 2);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(p->sampledColor(ch), c.expected, 1e-6);
        EXPECT_NEAR(p->stddev(), 0.0, 1e-9);
    }
}

TEST_F(SamplingFixture, FlatPatchHasNoNegativeVariance)
{
    // Six equal float samples whose sum of squares rounds below n x mean^2.
    const float value = 0.050009001046419144f;
    const RawImage img = makeImage(20, 20, 1, 32, [&](int, int, int) { return double(value); });
    PatchGrid g = placedGrid(QSize(20, 20), 1, 1, {4, 5}, {10, 5}, {4, 7}, {10, 7});
    g.calcColorPoints(0, 0, 1.0); // scan lines 5 and 6, columns 4, 7 and 10
    g.calcRawColorPoints(QTransform());
    g.calcColor(0, 0, &target, &img, false);
    EXPECT_NEAR(target.patch(0u)->sampledColor(0), double(value) * 65535.0, 1e-9);
    EXPECT_EQ(target.patch(0u)->stddev(), 0.0);
}

TEST_F(SamplingFixture, ImageEdgesAndOutsidePixels)
{
    // Column 0 and row 0 hold a different value, and so does the last scan line
    // of the quadrilateral: none of them is sampled.
    const RawImage img = makeImage(40, 30, 1, 16, [](int x, int y, int) {
        if (x == 0 || y == 0 || y == 20)
            return 60000.0;
        return 500.0;
    });
    PatchGrid g = placedGrid(QSize(40, 30), 1, 1, {-10, -10}, {30, -10}, {-10, 20}, {30, 20});
    g.calcColorPoints(0, 0, 1.0);
    g.calcRawColorPoints(QTransform());
    g.calcColor(0, 0, &target, &img, false);
    EXPECT_DOUBLE_EQ(target.patch(0u)->sampledColor(0), 500.0);
    EXPECT_DOUBLE_EQ(target.patch(0u)->stddev(), 0.0);

    // A quadrilateral far larger than the image is clamped to it, not walked.
    QTransform huge;
    huge.scale(5e7, 5e7);
    g.calcRawColorPoints(huge);
    g.calcColor(0, 0, &target, &img, true);
    EXPECT_GT(target.patch(0u)->sampledC1Tif(0), 500.0); // the line y = 20 is inside now
    EXPECT_LT(target.patch(0u)->sampledC1Tif(0), 60000.0);
}

TEST_F(SamplingFixture, NothingSampledStoresZero)
{
    const RawImage img = makeImage(40, 30, 3, 16, [](int, int, int) { return 7000.0; });
    PatchGrid g = placedGrid(QSize(40, 30), 4, 6, {100, 100}, {160, 100}, {100, 140}, {160, 140});
    markPatch(target.patch(0u), 3, 42.0);
    g.calcColorPoints(0, 0, 0.5); // entirely right of and below the image
    g.calcRawColorPoints(QTransform());
    g.calcColor(0, 0, &target, &img, false);
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(target.patch(0u)->sampledColor(ch), 0.0);
        EXPECT_TRUE(std::isfinite(target.patch(0u)->sampledColor(ch)));
    }
    EXPECT_EQ(target.patch(0u)->stddev(), 0.0);

    // A degenerate quadrilateral (one scan line) has no line to sample either.
    PatchGrid flat = placedGrid(QSize(40, 30), 1, 1, {5, 10}, {30, 10}, {5, 10}, {30, 10});
    markPatch(target.patch(0u), 3, 42.0);
    flat.calcColorPoints(0, 0, 1.0);
    flat.calcRawColorPoints(QTransform());
    flat.calcColor(0, 0, &target, &img, false);
    EXPECT_EQ(target.patch(0u)->sampledColor(0), 0.0);
}

TEST_F(SamplingFixture, GridWithoutRowsOrColumnsIsNotMeasured)
{
    const RawImage img = makeImage(40, 30, 3, 16, [](int, int, int) { return 7000.0; });
    for (QSize counts : {QSize(0, 6), QSize(4, 0), QSize(0, 0)}) {
        SCOPED_TRACE(testing::Message() << counts.width() << " rows, " << counts.height() << " columns");
        PatchGrid g = placedGrid(QSize(40, 30), unsigned(counts.width()), unsigned(counts.height()), {1, 1}, {39, 1},
                                 {1, 29}, {39, 29});
        markPatch(target.patch(0u), 3, 42.0);
        g.calcColorPoints(0, 0, 0.5);
        g.calcRawColorPoints(QTransform());
        g.calcColor(0, 0, &target, &img, false);
        g.calcShading(0, 0, &target, &img);
        EXPECT_EQ(target.patch(0u)->sampledColor(0), 42.0);
        EXPECT_EQ(target.patch(0u)->sampledShading(0), 42.0);
        EXPECT_EQ(target.patch(0u)->stddev(), 42.0);
    }
}

TEST_F(SamplingFixture, CaptureOneShadingAndMissingPatches)
{
    const RawImage chart = makeImage(70, 50, 3, 16, [](int, int, int c) { return 1000.0 * (c + 1); });
    const RawImage tiff = makeImage(140, 100, 3, 8, [](int, int, int c) { return 10.0 * (c + 1); });
    const RawImage white = makeImage(70, 50, 4, 16, [](int, int, int c) { return 50000.0 + c; });
    const RawImage empty;
    PatchGrid g = placedGrid(QSize(70, 50), 4, 6, {2, 2}, {62, 2}, {2, 42}, {62, 42});
    PatchIF* p = target.patch(1, 1);

    g.calcColorPoints(1, 1, 0.5);
    // The Capture One TIFF is twice the display size.
    g.calcRawColorPoints(QTransform::fromScale(2.0, 2.0));
    EXPECT_EQ(g.colorPoint(0), QPoint(15, 15));
    g.calcColor(1, 1, &target, &tiff, true);
    g.calcRawColorPoints(QTransform());
    g.calcColor(1, 1, &target, &chart, false);
    g.calcShading(1, 1, &target, &white);
    for (int ch = 0; ch < 3; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_DOUBLE_EQ(p->sampledC1Tif(ch), 2570.0 * (ch + 1));
        EXPECT_DOUBLE_EQ(p->sampledColor(ch), 1000.0 * (ch + 1));
        // The white shot's fourth channel finds no room in the patch.
        EXPECT_DOUBLE_EQ(p->sampledShading(ch), 50000.0 + ch);
    }
    EXPECT_EQ(p->numInputChannels(), 3);

    // No white shot, or an empty one: zeros.
    for (const RawImage* img : {static_cast<const RawImage*>(nullptr), &empty}) {
        markPatch(p, 3, 42.0);
        g.calcShading(1, 1, &target, img);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(p->sampledShading(ch), 0.0);
        EXPECT_EQ(p->stddevShading(), 0.0);
        EXPECT_EQ(p->sampledColor(0), 42.0);
    }

    // A patch that the chart does not have, or a patch never sized: no crash, nothing stored.
    g.calcColor(7, 9, &target, &chart, false);
    g.calcShading(7, 9, &target, &white);
    Target unsized;
    ASSERT_TRUE(gridtest::makeTarget(unsized, 4, 6));
    g.calcShading(1, 1, &unsized, &white);
    EXPECT_EQ(unsized.patch(1, 1)->numInputChannels(), 0);
    g.calcColor(1, 1, &target, nullptr, false);
    EXPECT_EQ(p->sampledColor(0), 42.0);
}
