/*
 * Checks how a polynomial colour model finds the edge of its device range in Lab, and the hulls,
 * text listings, hue correction tables, Lab to device grids and extra chart points it produces.
 * The searches walk outward in chroma at a fixed lightness and hue until a device channel leaves
 * 0..1; the cells are stored in rows of equal lightness with the hues side by side. Small hand-set
 * matrices keep the expected values computable, while two tests use a measured chart. Tests that
 * write to the work folder run on a fixture that redirects XDG_RUNTIME_DIR first.
 */
#include "PolyData.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "ColorConversions.h"
#include "FitTestData.h"
#include "ICC_CameraProfile.h"
#include "RGBConversions.h"

namespace {

const double kPi = 3.14159265358979323846;

// Private work folder of the tests inside a temporary runtime folder.
class PolyDataGamut : public ::testing::Test {
protected:
    // mkdtemp fills in the X's in place, so the pattern has to be a writable array. The old value
    // is copied into a string before setenv, since the pointer from getenv may not survive the
    // change.
    void SetUp() override
    {
        char pattern[] = "/tmp/polygamutXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        mHadRuntime = old != nullptr;
        mOldRuntime = old ? old : "";
        setenv("XDG_RUNTIME_DIR", mDir.c_str(), 1);
    }
    void TearDown() override
    {
        if (mHadRuntime)
            setenv("XDG_RUNTIME_DIR", mOldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(std::system(("rm -rf '" + mDir + "'").c_str()), 0);
    }
    std::string mDir;
    std::string mOldRuntime;
    bool mHadRuntime = false;
};

// A degree-1 model whose forward transform is device = XYZ (both 0..1).
std::unique_ptr<PolyData> IdentityModel()
{
    // ASSERT macros need a void function, so a failed constructor is reported as a null pointer
    // and the callers stop on ASSERT_TRUE. Only the forward transform is set here, not
    // mInverseTransform.
    short err = 0;
    std::unique_ptr<PolyData> model(new PolyData(1, &err));
    if (err != 0)
        return nullptr;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            model->mTransform->data[r][c] = r == c ? 1.0 : 0.0;
    model->mTransform->rows = model->mTransform->cols = 3;
    return model;
}

// CIE L*a*b* to XYZ (D50, 0..1), written out here for the expectations.
void LabToXYZ(double L, double a, double b, double xyz[3])
{
    const double white[3] = {0.96422, 1.0, 0.82521};
    const double fy = (L + 16.0) / 116.0;
    const double f[3] = {fy + a / 500.0, fy, fy - b / 200.0};
    for (int k = 0; k < 3; ++k) {
        // The cube applies above f = 6/29 and the straight part below, which reaches zero at f =
        // 4/29; L* 0 gives fy = 16/116 = 4/29 and so Y = 0. Strong chroma can push f lower still,
        // and the cut at zero keeps XYZ from going negative.
        const double t = f[k] > 6.0 / 29.0 ? f[k] * f[k] * f[k] : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (f[k] - 4.0 / 29.0);
        xyz[k] = white[k] * std::max(t, 0.0);
    }
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(PolyDataGamutHelpers, HullIndexAndSearchStop)
{
    struct IndexCase {
        float L, hue;
        int hues, index;
    };
    // Lightness goes to the nearest row: 49.5 lands in row 50 and 0.49 in row 0. The hue is a
    // column number within the row, so 12.6 and 35 with 37 hues give 13 * 37 + 35 = 516.
    const IndexCase indices[] = {
        {49.5f, 10.4f, 360, 50 * 360 + 10}, {0.0f, 0.0f, 360, 0}, {0.49f, 359.4f, 360, 359},
        {100.0f, 359.0f, 360, 100 * 360 + 359}, {12.6f, 35.0f, 37, 13 * 37 + 35},
    };
    for (const IndexCase& c : indices) {
        SCOPED_TRACE(testing::Message() << c.L << " " << c.hue);
        EXPECT_EQ(getHullIndex(c.L, c.hues, c.hue), c.index);
    }

    struct StopCase {
        bool keep;
        long direction;
        float value, limit;
        bool result, found;
    };
    // Direction 1 goes on while the value is below the limit and direction -1 while it is above;
    // touching the limit counts as found. Directions 0 and 2 end at once as found. With keep false
    // the search ends without a find.
    const StopCase stops[] = {
        {true, 1, 5.0f, 5.0f, false, true},   {true, 1, 4.9f, 5.0f, true, false},
        {false, 1, 4.0f, 5.0f, false, false}, {true, -1, 5.0f, 5.0f, false, true},
        {true, -1, 5.1f, 5.0f, true, false},  {true, 0, 3.0f, 5.0f, false, true},
        {true, 2, 6.0f, 5.0f, false, true},
    };
    for (const StopCase& c : stops) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.value << " " << c.limit);
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails.
        bool found = !c.found;
        EXPECT_EQ(myKeepLooking(c.keep, c.direction, c.value, c.limit, &found), c.result);
        EXPECT_EQ(found, c.found);
    }
}

TEST(PolyDataGamutHelpers, XYZToDeviceCurvesAndRangeFlag)
{
    double rows[3][55] = {};
    for (int k = 0; k < 3; ++k)
        rows[k][k] = 1.0;
    double* r[3] = {rows[0], rows[1], rows[2]};
    double terms[55];
    struct Case {
        const char* name;
        XYZCol xyz;
        float exponents[3];
        float flag;
        RGBCol device;
    };
    const float lightnessOfHalf = (116.0f * std::cbrt(0.5f) - 16.0f) / 100.0f;
    // Exponents 0 and -1 select the L* curve divided by 100: 0.5 becomes about 0.761, and 0.004
    // falls on its straight part and becomes about 0.036. With exponent 0 in the first channel the
    // others are cut to 0..1, 1.5 to 1 and -0.1 to 0, yet the flag still reports the values before
    // the cut. The linear case keeps 1.2, and a power keeps the sign: -0.5 squared gives -0.25.
    const Case cases[] = {
        {"linear inside", {0.2f, 0.5f, 0.9f}, {1.0f, 1.0f, 1.0f}, 0.0f, {0.2f, 0.5f, 0.9f}},
        {"above one", {0.2f, 1.2f, 0.9f}, {1.0f, 1.0f, 1.0f}, 1.0f, {0.2f, 1.2f, 0.9f}},
        {"signed power", {-0.5f, 0.5f, 0.25f}, {2.0f, 2.0f, 0.5f}, 1.0f, {-0.25f, 0.25f, 0.5f}},
        {"lightness curve", {0.5f, 1.5f, -0.1f}, {0.0f, 1.0f, 1.0f}, 1.0f, {lightnessOfHalf, 1.0f, 0.0f}},
        {"lightness curve, dark", {0.004f, 0.0f, 0.0f}, {-1.0f, 1.0f, 1.0f}, 0.0f,
         {(116.0f * (7.787f * 0.004f + 16.0f / 116.0f) - 16.0f) / 100.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XYZCol xyz = c.xyz;
        float ex[kPolyExponents] = {c.exponents[0], c.exponents[1], c.exponents[2], 1, 1, 1, 1, 1};
        RGBCol out;
        // Neither 0 nor 1, so the call has to write the flag in both outcomes.
        float flag = -1.0f;
        ExecuteTransform(&xyz, &out, r, terms, ex, 3, &flag);
        EXPECT_EQ(flag, c.flag);
        EXPECT_NEAR(out.R, c.device.R, 1e-6);
        EXPECT_NEAR(out.G, c.device.G, 1e-6);
        EXPECT_NEAR(out.B, c.device.B, 1e-6);
    }
    // Nine terms: the squares come next in the fixed layout.
    rows[0][0] = 0.0;
    rows[0][3] = 1.0; // X^2
    XYZCol xyz = {0.5f, 0.0f, 0.0f};
    float ex[kPolyExponents] = {1, 1, 1, 1, 1, 1, 1, 1};
    RGBCol out;
    ExecuteTransform(&xyz, &out, r, terms, ex, 9, nullptr);
    EXPECT_FLOAT_EQ(out.R, 0.25f);
}

// A missing chart file fails the test rather than skipping it. The fit comes first because the
// hull needs the inverse transform, which a new model lacks; the delta E limit makes sure that the
// boundary belongs to a model that matches the chart.
TEST_F(PolyDataGamut, HullOfTheColorCheckerCameraHoldsEveryPatch)
{
    std::unique_ptr<CollectData> chart = fittest::MergedColorChecker();
    ASSERT_TRUE(chart) << "needs " << fittest::kColorCheckerPath << " (argyll-ref)";
    short err = 0;
    PolyData model(1, &err);
    ASSERT_EQ(err, 0);
    float ex[kPolyExponents] = {2.2f, 2.2f, 2.2f, 1, 1, 1, 1, 1};
    DeltaE_Report report = {};
    ASSERT_EQ(model.mComputePoly(chart.get(), chart.get(), ex, &report, 2, true), 0);
    EXPECT_LT(report.maxDE, 0.5f);

    ASSERT_EQ(model.mCreateHull(false), 0);
    ASSERT_EQ(model.mGamutMap.lightnessCount, 101);
    ASSERT_EQ(model.mGamutMap.hueCount, 360);
    const GamutMapEntry* cells = model.mGamutMap.entries;
    // Counts the patches whose cell has a boundary. Without the minimum after the loop, a hull of
    // negative cells alone would skip the comparisons and still pass.
    int bounded = 0;
    for (int i = 0; i < chart->mCount; ++i) {
        SCOPED_TRACE(i);
        LABCol lab;
        ASSERT_EQ(chart->mLAB_Entry(i, &lab), 0);
        float C, h;
        ab2ch_360(lab.a, lab.b, &C, &h);
        // A hue from 359.5 on belongs to column 0: rounded to 360 it would index the first column
        // of the next lightness row.
        const GamutMapEntry& cell = cells[getHullIndex(lab.L, 360, h >= 359.5f ? 0.0f : h)];
        if (cell.chroma >= 0.0f) {
            EXPECT_GT(cell.chroma, C);
            ++bounded;
        }
        // The recorded device colour is where a channel left 0..1.
        if (cell.chroma > 0.0f) {
            const float lo = std::min(cell.R, std::min(cell.G, cell.B));
            const float hi = std::max(cell.R, std::max(cell.G, cell.B));
            EXPECT_TRUE(lo < 0.0f || hi > 1.0f);
        }
    }

    // Most patches lie where the boundary is within the walk.
    EXPECT_GE(bounded, 12);

    // The file in the work folder: one line per hue with 101 chroma values.
    const std::string text = ReadText(mDir + "/tmpostrel/ScannerHull.txt");
    ASSERT_EQ(text.rfind("Gamut Map\n\nLightness\tHue\tChroma\n\n\nHue:  0.00\t\t", 0), 0u);
    std::istringstream lines(text);
    std::string line;
    int hueLines = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("Hue: ", 0) != 0)
            continue;
        std::istringstream values(line.substr(5));
        float hue = 0.0f;
        values >> hue;
        EXPECT_EQ(hue, float(hueLines));
        int n = 0;
        float v = 0.0f;
        // The file is transposed against the array: a line keeps the hue and runs through the
        // lightness, so the cell index advances by 360 per value. The tolerance of 0.005 is half
        // of the last printed digit, as the file has two decimals.
        while (values >> v) {
            EXPECT_NEAR(v, cells[n * 360 + hueLines].chroma, 0.005f);
            ++n;
        }
        EXPECT_EQ(n, 101);
        ++hueLines;
    }
    EXPECT_EQ(hueLines, 360);
}

// For a D50 grey X is 0.96422 Y and Z is 0.82521 Y, so B = Z - X is about -0.139 Y: negative at
// each tested lightness before the walk takes a step. At L* 100 Y is 1, which makes G = 2.
TEST_F(PolyDataGamut, HullRefusalsAndGreyOutsideAtChromaZero)
{
    short err = 0;
    PolyData model(1, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(model.mCreateHull(false), -1); // no inverse transform
    // R = 2 X, G = 2 Y, B = Z - X: greys already leave the range at chroma 0.
    MATRIX* inv = model.mInverseTransform;
    inv->rows = inv->cols = 3;
    const double rows[3][3] = {{2, 0, 0}, {0, 2, 0}, {-1, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv->data[r][c] = rows[r][c];
    const std::string path = mDir + "/hull.txt";
    ASSERT_EQ(model.mCreateHull(false, path.c_str()), 0);
    for (float L : {1.0f, 50.0f, 100.0f}) {
        SCOPED_TRACE(L);
        const GamutMapEntry& grey = model.mGamutMap.entries[getHullIndex(L, 360, 0.0f)];
        EXPECT_EQ(grey.chroma, 0.0f);
        EXPECT_LT(grey.B, 0.0f);
    }
    EXPECT_NEAR(model.mGamutMap.entries[getHullIndex(100.0f, 360, 0.0f)].G, 2.0f, 1e-5);
    EXPECT_FALSE(ReadText(path).empty());
    EXPECT_EQ(model.mCreateHull(false, "/nonexistent-folder/hull.txt"), -1);
}

TEST(PolyDataGamutHelpers, SearchDirectionFollowsGrowingChroma)
{
    short err = 0;
    PolyData model(1, &err);
    ASSERT_EQ(err, 0);
    float dir = 0.0f, end = 0.0f;
    EXPECT_FALSE(model.mGetHullSearchDir(&dir, 10.0f, 40.0f, &end));
    // Hue 0 grows with lightness, hue 1 shrinks, hue 2 is flat, hue 3 has no boundary.
    const int hues = 4;
    std::vector<GamutMapEntry> cells(101 * hues);
    for (int L = 0; L <= 100; ++L) {
        cells[L * hues + 0].chroma = 10.0f + L;
        cells[L * hues + 1].chroma = 120.0f - L;
        cells[L * hues + 2].chroma = 30.0f;
        cells[L * hues + 3].chroma = -1.0f;
    }
    // The model only borrows the vector's memory. cells is declared later than model and so
    // destroyed first, which is why the pointer has to be cleared before the test ends.
    model.mGamutMap = {101, 0, hues, cells.data()};
    struct Case {
        float hue, L;
        bool result;
        float dir, end;
    };
    // Hue 0 grows from 30 at L* 20 to 110 at L* 100, so the search goes up; hue 1 grows from 100
    // at L* 20 to 120 at L* 0, so it goes down. Flat or missing boundaries give false but still a
    // direction, up from 20 and down from 60. L* 180 is off the map, and its outputs are not
    // compared.
    const Case cases[] = {
        {0.0f, 20.0f, true, 1.0f, 100.0f},  {0.0f, 70.0f, true, 1.0f, 100.0f},
        {1.0f, 20.0f, true, -1.0f, 0.0f},   {1.0f, 70.0f, true, -1.0f, 0.0f},
        {2.0f, 20.0f, false, 1.0f, 100.0f}, {3.0f, 60.0f, false, -1.0f, 0.0f},
        {0.0f, 180.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hue << " " << c.L);
        dir = end = 0.0f;
        EXPECT_EQ(model.mGetHullSearchDir(&dir, c.hue, c.L, &end), c.result);
        if (c.result || c.dir != 0.0f) {
            EXPECT_EQ(dir, c.dir);
            EXPECT_EQ(end, c.end);
        }
    }
    model.mGamutMap.entries = nullptr; // the cells belong to the test
}

TEST(PolyDataGamutHelpers, MapFormFindsTheBoundary)
{
    std::unique_ptr<PolyData> model = IdentityModel();
    ASSERT_TRUE(model);
    std::vector<GamutMapEntry> cells(21 * 37);
    GamutMAP map = {21, 0, 37, cells.data()};
    ASSERT_EQ(model->mComputeGamutMap(&map, kSpaceRGB), 0);
    // At L* 50: Z reaches 0 at chroma 86.2 towards hue 90 and 1 at 99.4
    // towards hue 270; towards hue 0 nothing within 128.
    const GamutMapEntry& yellow = cells[10 * 37 + 9];
    EXPECT_EQ(yellow.L, 50.0f);
    EXPECT_EQ(yellow.hue, 90.0f);
    // The walk goes in whole chroma steps, so the first step past 86.2 is stored; a hue without a
    // crossing stores the end of the walk, 128.
    EXPECT_EQ(yellow.chroma, 87.0f);
    EXPECT_LE(yellow.B, 0.0f);
    EXPECT_EQ(cells[10 * 37 + 27].chroma, 100.0f);
    EXPECT_GE(cells[10 * 37 + 27].B, 1.0f);
    EXPECT_EQ(cells[10 * 37 + 0].chroma, 128.0f);
    // The end of the walk: chroma 128.
    double xyz[3];
    // Hue 90 leaves a at 0, so X at the end of the walk is that of the L* 50 grey, 0.96422 *
    // 0.1842 = 0.178. endR is filled although the boundary was met at 87.
    LabToXYZ(50.0, 0.0, 128.0, xyz);
    EXPECT_NEAR(cells[10 * 37 + 9].endR, xyz[0], 1e-4);
    // Black leaves at once.
    EXPECT_EQ(cells[0].chroma, 0.0f);

    EXPECT_EQ(model->mComputeGamutMap(&map, kSpaceLab), kResultBadSpace);
    GamutMAP empty = {21, 0, 37, nullptr};
    EXPECT_EQ(model->mComputeGamutMap(&empty, kSpaceRGB), kResultEmptyOrNotSpectral);
}

TEST(PolyDataGamutHelpers, CompressionTableFromTheBoundary)
{
    std::unique_ptr<PolyData> model = IdentityModel();
    ASSERT_TRUE(model);
    ColorCorrTable table;
    ASSERT_EQ(model->mComputeGamutMapping(kSpaceRGB, &table), 0);
    EXPECT_EQ(table.countWord, 6u);
    // The boundary serves the table alone; the model must not be left with a map.
    EXPECT_EQ(model->mGamutMap.entries, nullptr);
    const float anchors[6] = {30.0f, 90.0f, 140.0f, 200.0f, 290.0f, 340.0f};
    for (int a = 0; a < 6; ++a) {
        SCOPED_TRACE(anchors[a]);
        // Largest first chroma over L* 0..100 at which X, Y or Z passes 1.
        const double h = anchors[a] * kPi / 180.0;
        // Stays -1 when no lightness crosses the upper limit, and the scale is then 1. Otherwise
        // the widest crossing counts: 64 would give 64 / 128 = 0.5. Channels falling below 0 are
        // ignored here, unlike in the map itself.
        int largest = -1;
        for (int L = 0; L <= 100; L += 5)
            for (int c = 0; c <= 128; ++c) {
                double xyz[3];
                LabToXYZ(L, c * std::cos(h), c * std::sin(h), xyz);
                if (xyz[0] > 1.0 || xyz[1] > 1.0 || xyz[2] > 1.0) {
                    largest = std::max(largest, c);
                    break;
                }
            }
        const float expected = largest < 0 ? 1.0f : largest / 128.0f;
        const ColorCorrStruct& e = table.entries[a];
        EXPECT_NEAR(e.chromaScale, expected, 1.01f / 128.0f);
        EXPECT_EQ(e.fromHue, anchors[a]);
        EXPECT_EQ(e.toHue, anchors[a]);
        EXPECT_EQ(e.fromL, -1.0f);
        EXPECT_EQ(e.fromC, -1.0f);
        EXPECT_EQ(e.dL, 0.0f);
        EXPECT_EQ(e.power, 2.0f);
        EXPECT_EQ(e.refChroma, 128.0f);
        EXPECT_GT(e.chromaScale, 0.0f);
    }
    EXPECT_EQ(model->mComputeGamutMapping(kSpaceCMYK, &table), kResultBadSpace);
}

TEST(PolyDataGamutHelpers, CompressedGridsOfSixteenAndEightBits)
{
    std::unique_ptr<PolyData> model = IdentityModel();
    ASSERT_TRUE(model);
    const int points = 3;
    // 27 Lab nodes with three device values each, L slowest and b fastest. Index 1 of 0..2 is the
    // middle of an axis, so node 13 is L* 50 with a and b at 0.
    std::vector<uint16_t> grid16(points * points * points * 3);
    CLUT lut = {};
    lut.type = FourCharCode('m', 'f', 't', '2');
    lut.gridPoints = points;
    lut.clutData = grid16.data();
    lut.clutBytes = uint32_t(grid16.size() * 2);
    ASSERT_EQ(model->mComputeGamutMap(&lut, kSpaceRGB), 0);
    EXPECT_EQ(model->mGamutMap.entries, nullptr);
    // The neutral node of L* 50: device = XYZ of D50 grey.
    double xyz[3];
    LabToXYZ(128.0 / 2.56, 0.0, 0.0, xyz);
    const uint16_t* grey = grid16.data() + ((1 * points + 1) * points + 1) * 3;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(grey[k], xyz[k] * 65535.0, 2.0);
    // Black node: zero.
    EXPECT_EQ(grid16[1 * 3 + 0], 0); // L 0, a -128, b 0

    // The white is given with Y = 100. Greys follow it: X and Z are divided by the D50 white and
    // multiplied by the new one. grey still points into grid16, so it shows the second fill.
    XYZCol d65 = {95.047f, 100.0f, 108.883f};
    ASSERT_EQ(model->mComputeGamutMap(&lut, &d65, kSpaceRGB), 0);
    EXPECT_NEAR(grey[0], xyz[0] / 0.96422 * 0.95047 * 65535.0, 2.0);
    EXPECT_NEAR(grey[2], xyz[2] / 0.82521 * 1.08883 * 65535.0, 2.0);

    std::vector<uint8_t> grid8(points * points * points * 3);
    // Type, data and byte count have to change together, since the required size depends on the
    // sample width: 81 values take 162 bytes in 16 bits and 81 in 8.
    lut.type = FourCharCode('m', 'f', 't', '1');
    lut.clutData = grid8.data();
    lut.clutBytes = uint32_t(grid8.size());
    ASSERT_EQ(model->mComputeGamutMap(&lut, kSpaceRGB), 0);
    const uint8_t* grey8 = grid8.data() + ((1 * points + 1) * points + 1) * 3;
    EXPECT_NEAR(grey8[1], xyz[1] * 255.0, 1.0);

    lut.clutBytes -= 1;
    EXPECT_EQ(model->mComputeGamutMap(&lut, kSpaceRGB), kResultBadIndex);
    // The byte count is still short here, so the colour space is judged before the size.
    EXPECT_EQ(model->mComputeGamutMap(&lut, kSpaceLab), kResultBadSpace);
}

TEST(PolyDataGamutHelpers, PrimaryTableMovesTheModelToItsReferences)
{
    std::unique_ptr<PolyData> model = IdentityModel();
    ASSERT_TRUE(model);
    CollectData primaries;
    ASSERT_EQ(primaries.mAllocate(24), 0);
    primaries.mDeviceSpace = kSpaceRGB;
    primaries.mChannels = 3;
    primaries.mColorSpace = kSpaceLab;
    for (int i = 0; i < 24; ++i) {
        G_COLOR& e = primaries.mEntries[i];
        e.device[0] = 200.0f;
        e.device[1] = 40.0f + i;
        e.device[2] = 60.0f;
        e.Lab = {45.0f, 50.0f, 20.0f};
    }
    // The last one is grey in the model: no chroma to scale.
    primaries.mEntries[1].device[0] = primaries.mEntries[1].device[1] = primaries.mEntries[1].device[2] = 0.0f;
    ColorCorrTable table;
    ASSERT_EQ(model->mComputeGamutMapping(kSpaceRGB, &primaries, &table), 0);
    EXPECT_EQ(table.countWord, uint32_t(kMaxColorCorrEntries));
    // Device 255 stands for XYZ 100, so entry 0 is 78.4, 15.7, 23.5 in the model, about L* 46.6.
    // The table stores the way from there to the reference: dL is about 45 - 46.6 = -1.6, and the
    // chroma factor is reference over model.
    XYZCol xyz = {100.0f * 200.0f / 255.0f, 100.0f * 40.0f / 255.0f, 100.0f * 60.0f / 255.0f};
    LABCol lab;
    XYZ2Lab(&xyz, &lab);
    float cm, hm, cr, hr;
    ab2ch(lab.a, lab.b, &cm, &hm);
    ab2ch(50.0f, 20.0f, &cr, &hr);
    const ColorCorrStruct& e = table.entries[0];
    EXPECT_NEAR(e.fromL, lab.L, 1e-3);
    EXPECT_EQ(e.fromC, -1.0f);
    // ab2ch returns the hue in hundredths of a circle, hence the factor 3.6; the table holds
    // degrees.
    EXPECT_NEAR(e.fromHue, hm * 3.6f, 1e-3);
    EXPECT_NEAR(e.dL, 45.0f - lab.L, 1e-3);
    EXPECT_NEAR(e.chromaScale, cr / cm, 1e-4);
    EXPECT_NEAR(e.toHue, hr * 3.6f, 1e-3);
    EXPECT_EQ(e.power, 1.0f);
    EXPECT_NEAR(e.refChroma, cm, 1e-3);
    // Entry 1 has its device channels at 0, so its model chroma is 0 and the quotient would have
    // no meaning; the factor is 1 instead.
    EXPECT_EQ(table.entries[1].chromaScale, 1.0f);
    EXPECT_EQ(model->mComputeGamutMapping(kSpaceCMYK, &primaries, &table), kResultBadSpace);
}

TEST(PolyDataGamutHelpers, SyntheticPointsOutsideTheMeasuredGamut)
{
    std::unique_ptr<CollectData> chart = fittest::MergedColorChecker();
    ASSERT_TRUE(chart) << "needs " << fittest::kColorCheckerPath << " (argyll-ref)";
    ASSERT_EQ(chart->mComputeGamut(), 0);
    CollectData reference;
    // The reference starts with the same patches, so that an index means the same colour in both;
    // the calls below extend both together.
    ASSERT_EQ(chart->mCopy(&reference), 0);
    std::unique_ptr<PolyData> model = IdentityModel();
    ASSERT_TRUE(model);
    float ex[kPolyExponents] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Refused until an alternative transform exists; the model's own identity is then added as
    // one.
    EXPECT_EQ(model->mAddPoints(chart.get(), &reference, ex, kSpaceRGB), kPolyNoAltTransform);
    ASSERT_EQ(model->mAddAlt(model->mTransform, ex, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(model->mAddPoints(chart.get(), &reference, ex, kSpaceCMYK), kResultBadSpace);

    const int before = chart->mCount;
    ASSERT_EQ(model->mAddPoints(chart.get(), &reference, ex, kSpaceRGB), 0);
    const int added = chart->mCount - before;
    EXPECT_GT(added, 0);
    // Fewer than a full 9 x 9 x 9 grid, because colours within the measured gamut are left out.
    EXPECT_LT(added, 9 * 9 * 9);
    EXPECT_EQ(reference.mCount, chart->mCount);
    for (int i = before; i < chart->mCount; ++i) {
        SCOPED_TRACE(i);
        const float* d = chart->mEntries[i].device;
        EXPECT_GT(chart->mOutOfGamut({d[0], d[1], d[2]}), 0.3f);
        // device = XYZ through the identity alternative.
        XYZCol xyz = {100.0f * d[0] / 255.0f, 100.0f * d[1] / 255.0f, 100.0f * d[2] / 255.0f};
        LABCol lab, got;
        XYZ2Lab(&xyz, &lab);
        ASSERT_EQ(reference.mLAB_Entry(i, &got), 0);
        EXPECT_NEAR(got.L, lab.L, 1e-3);
        EXPECT_NEAR(got.a, lab.a, 1e-3);
    }

    CollectData points;
    ASSERT_EQ(points.mAllocate(2), 0);
    points.mEntries[0].device[0] = 128.0f;
    // 256 is stored unchanged but counts as full scale: the Lab expected below is that of Z = 100,
    // where 100 * 256 / 255 would give 100.39.
    points.mEntries[1].device[2] = 256.0f;
    const int now = chart->mCount;
    ASSERT_EQ(model->mAddSpecificPoints(chart.get(), &points, &reference, ex, kSpaceRGB), 0);
    ASSERT_EQ(chart->mCount, now + 2);
    EXPECT_EQ(chart->mEntries[now + 1].device[2], 256.0f);
    LABCol got;
    ASSERT_EQ(reference.mLAB_Entry(now + 1, &got), 0);
    XYZCol blue = {0.0f, 0.0f, 100.0f};
    LABCol lab;
    XYZ2Lab(&blue, &lab);
    EXPECT_NEAR(got.b, lab.b, 1e-3);
}

TEST_F(PolyDataGamut, GamutMapFile)
{
    // Rows are lightness and columns hue, so the two values of a printed line lie two cells apart:
    // 12.5 and 3.25 for hue 0. A negative chroma is printed as it is, -1.00.
    GamutMapEntry cells[4] = {};
    cells[0] = {0.0f, 0.0f, 12.5f, 0, 0, 0, 0, 0, 0};
    cells[1] = {0.0f, 180.0f, -1.0f, 0, 0, 0, 0, 0, 0};
    cells[2] = {100.0f, 0.0f, 3.25f, 0, 0, 0, 0, 0, 0};
    cells[3] = {100.0f, 180.0f, 101.0f, 0, 0, 0, 0, 0, 0};
    GamutMAP map = {2, 0, 2, cells};
    ASSERT_EQ(WriteGamutMap("map.txt", &map), 0);
    EXPECT_EQ(ReadText(mDir + "/tmpostrel/map.txt"),
              "Gamut Map\n\nLightness\tHue\tChroma\n\n\nHue:  0.00\t\t12.50\t 3.25\t\nHue: 180.00\t\t-1.00\t101.00\t");
    GamutMAP empty = {2, 0, 2, nullptr};
    EXPECT_EQ(WriteGamutMap("map.txt", &empty), -1);
    EXPECT_EQ(WriteGamutMap("/nonexistent-folder/map.txt", &map), -1);
}
