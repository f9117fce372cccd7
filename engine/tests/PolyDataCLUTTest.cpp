// Lab grid fills of the polynomial model.
#include "PolyData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <lcms2.h>

#include "ICC_CameraProfile.h"

namespace {

// A not quite neutral camera: its white is bluish.
const double kMatrix[3][3] = {{0.60, 0.20, 0.15}, {0.25, 0.65, 0.10}, {0.05, 0.10, 0.95}};

// The whole matrix is scaled, so XYZ grows with scale while the ratios between the channels stay.
void SetMatrix(MATRIX* m, const double rows[3][3], double scale)
{
    m->rows = 3;
    m->cols = 3;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m->data[i][j] = scale * rows[i][j];
}

std::unique_ptr<PolyData> Model(double scale)
{
    short err = 0;
    std::unique_ptr<PolyData> p(new PolyData(1, &err));
    EXPECT_EQ(err, 0);
    SetMatrix(p->mTransform, kMatrix, scale);
    return p;
}

// lut.clutData points into data, so a Grid is used where it was built: a copy would still point at
// the vector of its source. Each node holds three 16-bit values, so Grid(9) has 729 nodes, 2187
// values and 4374 bytes.
struct Grid {
    std::vector<uint16_t> data;
    CLUT lut;
    explicit Grid(int points, int dims = 3)
    {
        size_t nodes = 1;
        for (int d = 0; d < dims; ++d)
            nodes *= size_t(points);
        data.assign(nodes * 3, 0);
        std::memset(&lut, 0, sizeof(lut));
        lut.type = FourCharCode('m', 'f', 't', '2');
        lut.inputChannels = int16_t(dims);
        lut.outputChannels = 3;
        lut.gridPoints = int16_t(points);
        lut.clutData = data.data();
        lut.clutBytes = uint32_t(data.size() * 2);
    }
    // Blue runs fastest and red slowest, which holds for three-channel grids. With 33 points
    // Node(3, 20, 7) is node 3 * 1089 + 20 * 33 + 7 = 3934 and starts at value 11802.
    const uint16_t* Node(int r, int g, int b) const
    {
        const int p = lut.gridPoints;
        return &data[(size_t(r) * p * p + size_t(g) * p + size_t(b)) * 3];
    }
};

float ones[kPolyExponents] = {1, 1, 1, 1, 1, 1, 1, 1};

TEST(PolyDataCLUT, BlackWhiteAndNeutralAxis)
{
    auto model = Model(1.0);
    Grid plain(33), neutral(33);
    ASSERT_EQ(model->mComputeCLUT(nullptr, &plain.lut, ones, kSpaceRGB), 0);
    model->mNeutralAxis = 1;
    ASSERT_EQ(model->mComputeCLUT(nullptr, &neutral.lut, ones, kSpaceRGB), 0);
    // 32768 is the zero of a and b in the 16-bit coding, so black must be exactly neutral with or
    // without the axis correction.
    for (const Grid* g : {&plain, &neutral}) {
        const uint16_t* black = g->Node(0, 0, 0);
        EXPECT_EQ(black[0], 0);
        EXPECT_EQ(black[1], 32768);
        EXPECT_EQ(black[2], 32768);
    }
    const uint16_t* white = neutral.Node(32, 32, 32);
    EXPECT_EQ(white[0], 0xFF00); // L* 100 in version 2 Lab
    EXPECT_EQ(white[1], 32768);
    EXPECT_EQ(white[2], 32768);
    const uint16_t* grey = neutral.Node(16, 16, 16);
    EXPECT_EQ(grey[1], 32768);
    EXPECT_NE(plain.Node(16, 16, 16)[2], 32768); // the model's own grey is bluish
    // Only a and b are pulled to neutral on the axis; the lightness stays the model's own.
    EXPECT_EQ(grey[0], plain.Node(16, 16, 16)[0]);
    // Off the axis nothing changes.
    EXPECT_EQ(std::memcmp(neutral.Node(3, 20, 7), plain.Node(3, 20, 7), 6), 0);
}

TEST(PolyDataCLUT, ModelXYZIsClampedAt200)
{
    auto big = Model(3.0), bigger = Model(4.0);
    Grid a(17), b(17);
    ASSERT_EQ(big->mComputeCLUT(nullptr, &a.lut, ones, kSpaceRGB), 0);
    ASSERT_EQ(bigger->mComputeCLUT(nullptr, &b.lut, ones, kSpaceRGB), 0);
    // Every component above 2.0 in both: the same colour.
    EXPECT_EQ(std::memcmp(a.Node(16, 16, 16), b.Node(16, 16, 16), 6), 0);
    EXPECT_NE(std::memcmp(a.Node(4, 4, 4), b.Node(4, 4, 4), 6), 0);
}

// The swapped matrix exchanges the red and blue columns. The row sums stay equal, so greys agree
// in both transforms, while full red moves from XYZ 0.60, 0.25, 0.05 to 0.15, 0.10, 0.95. The grid
// alone is filled before an alternative is set and shows the pure main transform.
TEST(PolyDataCLUT, AlternativeTransformBlendsByColourDifference)
{
    const double swapped[3][3] = {{0.15, 0.20, 0.60}, {0.10, 0.65, 0.25}, {0.95, 0.10, 0.05}};
    auto model = Model(1.0);
    Grid alone(9);
    ASSERT_EQ(model->mComputeCLUT(nullptr, &alone.lut, ones, kSpaceRGB), 0);

    // The same transform as alternative changes nothing.
    SetMatrix(model->mAltTransform, kMatrix, 1.0);
    Grid same(9);
    ASSERT_EQ(model->mComputeCLUT(nullptr, &same.lut, ones, kSpaceRGB), 0);
    EXPECT_EQ(same.data, alone.data);

    // A very different alternative takes over where the two differ by 15 or more.
    auto altModel = Model(1.0);
    SetMatrix(altModel->mTransform, swapped, 1.0);
    Grid altAlone(9);
    ASSERT_EQ(altModel->mComputeCLUT(nullptr, &altAlone.lut, ones, kSpaceRGB), 0);
    SetMatrix(model->mAltTransform, swapped, 1.0);
    Grid mixed(9);
    ASSERT_EQ(model->mComputeCLUT(nullptr, &mixed.lut, ones, kSpaceRGB), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(mixed.Node(8, 0, 0)[k], altAlone.Node(8, 0, 0)[k], 2); // strong red: far apart
        EXPECT_EQ(mixed.Node(0, 0, 0)[k], alone.Node(0, 0, 0)[k]);          // black: they agree
    }
}

TEST(PolyDataCLUT, ColourSpacesAndPlainFourChannelGrid)
{
    auto model = Model(1.0);
    Grid g(9);
    EXPECT_EQ(model->mComputeCLUT(nullptr, &g.lut, ones, kSpaceCMYK), kResultBadSpace);
    EXPECT_EQ(model->mComputeCLUT(nullptr, &g.lut, ones, kSpaceCMYK, false), kResultBadSpace);
    EXPECT_EQ(model->myComputeCLUT(nullptr, &g.lut, ones, kSpaceRGB), -1); // no gamut map
    // One 16-bit value too few for 9 points is refused. g stays short from here on, so the later
    // fills use new grids.
    g.lut.clutBytes -= 2;
    EXPECT_EQ(model->mComputeCLUT(nullptr, &g.lut, ones, kSpaceRGB), kResultBadIndex);

    Grid cmyk(5, 4);
    ASSERT_EQ(model->mComputeCLUT(&cmyk.lut, ones, kSpaceCMYK), 0);
    Grid rgb(5);
    ASSERT_EQ(model->mComputeCLUT(&rgb.lut, ones, kSpaceRGB), 0);
    // No ink is device white; full black is device black.
    EXPECT_EQ(std::memcmp(&cmyk.data[0], rgb.Node(4, 4, 4), 6), 0);
    // The fourth channel runs fastest: node 4 of the 5-point grid has K full and the other inks at
    // zero, and its first value is the lightness.
    EXPECT_EQ(cmyk.data[size_t(4) * 3], 0);
}

} // namespace
