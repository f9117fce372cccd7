/*
 * Checks the polynomial model from the bottom up: the order of the product terms, the linearising
 * curves, evaluation with its clamp, and then whole fits from device values to XYZ. The low-level
 * tests call the free functions on matrices from Make with numbers worked out by hand. The fit
 * tests mostly use patches whose XYZ follows a known matrix, so the right coefficients are known
 * beforehand. Reports are often filled with -5 first, to tell a written field from an untouched
 * one.
 */
#include "PolyData.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "Curves.h"
#include "FitTestData.h"

namespace {

// Lets unique_ptr release a matrix through MatrixDispose, the counterpart of MatrixAllocate.
struct MatrixDeleter {
    void operator()(MATRIX* m) const { MatrixDispose(m); }
};
using MatrixPtr = std::unique_ptr<MATRIX, MatrixDeleter>;

MatrixPtr Make(short rows, short cols)
{
    // Starts at 1 so that the check also fails if MatrixAllocate never writes the code.
    short err = 1;
    MatrixPtr m(MatrixAllocate(rows, cols, &err));
    EXPECT_EQ(err, 0);
    return m;
}

// The caller owns the model. As in Make, the error code starts at 1, so a constructor that leaves
// it unset is noticed.
std::unique_ptr<PolyData> MakeModel(short degree, short channels = 3)
{
    short err = 1;
    std::unique_ptr<PolyData> m(new PolyData(degree, channels, &err));
    EXPECT_EQ(err, 0);
    return m;
}

TEST(PolyDataFit, TermCounts)
{
    // The count is that of all products of degree 1 up to the given degree, without a constant:
    // C(channels + degree, degree) - 1. Three channels at degree 5 give C(8, 5) - 1 = 55.
    const struct {
        short channels, degree;
        int terms;
    } cases[] = {{3, 1, 3}, {3, 2, 9}, {3, 3, 19}, {3, 4, 34}, {3, 5, 55}, {4, 3, 34}, {1, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terms);
        EXPECT_EQ(PolyTermCount(c.channels, c.degree), c.terms);
        auto model = MakeModel(c.degree, c.channels);
        EXPECT_EQ(model->mNumTerms, c.terms);
        EXPECT_EQ(model->mAllocTerms, c.terms);
        EXPECT_EQ(model->mTransform->rows, c.terms);
        // The alternative and inverse matrices have no rows until something fills them, such as
        // mAddAlt or a fit with the inverse flag.
        EXPECT_EQ(model->mAltTransform->rows, 0);
        EXPECT_EQ(model->mInverseTransform->rows, 0);
        // Index 7 lies beyond the channels of every case here; such exponents start at 1, which
        // leaves a value unchanged.
        EXPECT_EQ(model->mGamma[7], 1.0f);
    }
}

TEST(PolyDataFit, GenericTermOrder)
{
    MatrixPtr m = Make(19, 1);
    // The inputs are the primes 2, 3 and 5, so each product has a value of its own and a term in
    // the wrong row cannot go unnoticed.
    m->data[0][0] = 2;
    m->data[1][0] = 3;
    m->data[2][0] = 5;
    GenerateDMatrix(m.get(), 3, 3);
    // r2 rg rb g2 gb b2, r3 r2g r2b rg2 rgb rb2 g3 g2b gb2 b3
    const double expected[] = {2, 3, 5, 4, 6, 10, 9, 15, 25, 8, 12, 20, 18, 30, 50, 27, 45, 75, 125};
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(m->data[i][0], expected[i]) << i;
    // A matrix with fewer rows is filled only as far as it goes.
    MatrixPtr small = Make(5, 1);
    // With five rows the terms stop at row 4, which is r * g = 6. Filling must end at the matrix
    // size and not at the 19 terms of degree 3.
    small->data[0][0] = 2;
    small->data[1][0] = 3;
    small->data[2][0] = 5;
    GenerateDMatrix(small.get(), 3, 3);
    EXPECT_EQ(small->data[4][0], 6);
}

TEST(PolyDataFit, FixedTermOrder)
{
    MatrixPtr m = Make(55, 1);
    m->data[0][0] = 2;
    m->data[1][0] = 3;
    m->data[2][0] = 5;
    GenerateDMatrix(m.get(), kSpaceRGB);
    // The colour space form has its own order: squares come before mixed products, so row 5 is b2
    // = 25 where the generic order has rb = 10. Row 43 is r3g2 = 8 * 9 = 72. Coefficients fitted
    // with one order are meaningless with the other.
    const struct {
        int row;
        double value;
    } rgb[] = {{3, 4}, {5, 25}, {8, 15}, {12, 12}, {18, 30}, {19, 16}, {33, 150},
               {34, 32}, {43, 72}, {54, 2 * 3 * 125}};
    for (const auto& c : rgb)
        EXPECT_EQ(m->data[c.row][0], c.value) << c.row;

    // The fixed ApplyGamma powers rows 0..2 first, then forms the same terms.
    MatrixPtr powered = Make(55, 1);
    // Each channel is squared first, so row 5 becomes 25 * 25 = 625 and row 18 becomes 4 * 9 * 25
    // = 900.
    float squares[4] = {2, 2, 2, 1};
    ApplyGamma(m.get(), powered.get(), squares, kSpaceRGB);
    EXPECT_EQ(powered->data[0][0], 4);
    EXPECT_EQ(powered->data[5][0], 625);  // (b^2)^2
    EXPECT_EQ(powered->data[18][0], 900); // r^2 g^2 b^2

    // The fixed CMYK list is tested with 33 rows, one fewer than the 34 terms PolyTermCount gives
    // for four channels at degree 3.
    MatrixPtr k = Make(33, 1);
    const double v[4] = {2, 3, 5, 7};
    for (int i = 0; i < 4; ++i)
        k->data[i][0] = v[i];
    GenerateDMatrix(k.get(), kSpaceCMYK);
    EXPECT_EQ(k->data[4][0], 4);          // c2
    EXPECT_EQ(k->data[10][0], 14);        // ck
    EXPECT_EQ(k->data[17][0], 343);       // k3
    EXPECT_EQ(k->data[31][0], 2 * 3 * 7); // cmk
    EXPECT_EQ(k->data[32][0], 3 * 5 * 7); // myk
}

TEST(PolyDataFit, BiasAndGainLinearisation)
{
    MatrixPtr src = Make(3, 1);
    MatrixPtr dst = Make(3, 1);
    struct Case {
        const char* name;
        int type;
        float param;
        double in;
        double out;
    };
    // Bias maps x to x / ((1/p - 2) * (1 - x) + 1), so p = 0.5 makes the bracket 0 and returns x.
    // The expected values hold p between 0.1 and 0.9: 0.95 acts as 0.9 and lifts 0.5 to 0.9, while
    // 0.05 acts as 0.1 and lowers 0.5 to 0.1. The long constant is 1/p - 2 with p = 0.1 in float
    // precision.
    const Case cases[] = {
        {"bias 0.5 is neutral", 1, 0.5f, 0.3, 0.3},
        {"bias 0.95 acts as 0.9", 1, 0.95f, 0.5, 0.5 / (0.5 * (1.0 / double(0.9f) - 2.0) + 1.0)},
        {"bias 0.05 uses the steepest curve", 1, 0.05f, 0.5, 0.5 / (0.5 * 7.99999985 + 1.0)},
        {"gain keeps 0.5", 2, 0.3f, 0.5, 0.5},
        {"gain keeps 1", 2, 0.3f, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float params[3] = {c.param, c.param, c.param};
        for (int r = 0; r < 3; ++r)
            src->data[r][0] = c.in;
        ApplyBiasGain(src.get(), dst.get(), params, 3, 1, c.type);
        EXPECT_NEAR(dst->data[0][0], c.out, 1e-6);
    }
}

TEST(PolyDataFit, EvaluationClampsNegativesOnly)
{
    MatrixPtr coeff = Make(3, 3);
    // Rows are outputs and columns are terms. At white this gives X = 1.2, Y = 0.5 and Z = -1; Z
    // is raised to 0, but X stays above 1.
    const double rows[3][3] = {{1.2, 0, 0}, {0, 0.5, 0}, {-1, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            coeff->data[i][j] = rows[i][j];
    // Scratch space for the product terms, with room for the 55 of degree 5.
    double terms[55];
    float ones[3] = {1, 1, 1};
    RGBCol rgb = {1.0f, 1.0f, 1.0f};
    XYZCol xyz;
    ExecuteTransform(1, &rgb, &xyz, coeff->data, terms, ones);
    EXPECT_FLOAT_EQ(xyz.X, 1.2f);
    EXPECT_FLOAT_EQ(xyz.Y, 0.5f);
    EXPECT_EQ(xyz.Z, 0.0f);
    // Starts at neither 0 nor 1, so the call has to write the range flag itself.
    float flag = -1;
    ExecuteTransform(&rgb, &xyz, coeff->data, terms, ones, 3, &flag);
    EXPECT_EQ(flag, 1.0f);
    EXPECT_FLOAT_EQ(xyz.X, 1.2f);
    EXPECT_EQ(xyz.Z, 0.0f);
    // At grey X is 0.6 and Y is 0.25, both in range, so only Z = -0.5 can raise the flag.
    RGBCol grey = {0.5f, 0.5f, 0.5f};
    ExecuteTransform(&grey, &xyz, coeff->data, terms, ones, 3, &flag);
    EXPECT_EQ(flag, 1.0f); // Z below 0 before the clamp
    // Each output is now 0.5 * 0.5 = 0.25, so the flag has to drop back to 0.
    const double inRange[3][3] = {{0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            coeff->data[i][j] = inRange[i][j];
    ExecuteTransform(&grey, &xyz, coeff->data, terms, ones, 3, &flag);
    EXPECT_EQ(flag, 0.0f);
}

// Patches whose reference XYZ is an exact matrix of the linearised device values.
TEST(PolyDataFit, FitRecoversAnExactMatrix)
{
    auto set = fittest::MergedColorChecker();
    ASSERT_TRUE(set);
    // The reference is linear in the linearised channels, so the added terms of degree 2 and 3
    // have nothing to contribute and the fit must stay exact.
    for (short degree = 1; degree <= 3; ++degree) {
        SCOPED_TRACE(degree);
        auto model = MakeModel(degree);
        float exponents[3] = {float(fittest::kCameraPower), float(fittest::kCameraPower),
                              float(fittest::kCameraPower)};
        DeltaE_Report report = {-5, -5, -5, -5, -5, -5, -5};
        ASSERT_EQ(model->mComputePoly(set.get(), set.get(), exponents, &report, 2, false), 0);
        EXPECT_NEAR(report.meanDE, 0.0, 0.01);
        EXPECT_NEAR(report.maxDE, 0.0, 0.05);
        EXPECT_EQ(report.stdDevDE, -5.0f); // not part of this report
        EXPECT_EQ(model->mGamma[1], exponents[1]);
        // Only at degree 1 do the terms match the columns of kCameraToXYZ one for one. The higher
        // degrees are judged by their predictions below.
        if (degree == 1) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(model->mTransform->data[i][j], fittest::kCameraToXYZ[i][j], 1e-4);
        }

        // The fitted model maps each patch back to its reference, and black to black.
        for (int i = 0; i < set->mCount; i += 5) {
            // The patches store device values up to 255 while mExecuteTransform works on 0 to 1,
            // so they are divided here. Its result is on a scale of 1 too, hence the factor 100
            // when Y is compared with the reference.
            RGBCol rgb = {set->mEntries[i].device[0] / 255.0f, set->mEntries[i].device[1] / 255.0f,
                          set->mEntries[i].device[2] / 255.0f};
            XYZCol xyz, ref;
            model->mExecuteTransform(&rgb, &xyz, exponents);
            ASSERT_EQ(set->mXYZ_Entry(i, &ref), 0);
            EXPECT_NEAR(xyz.Y * 100.0f, ref.Y, 0.05);
        }
        // There is no constant term, so zero input gives exactly zero at every degree. Outputs are
        // not negative, so a zero sum means that all three are zero.
        RGBCol black = {0, 0, 0};
        XYZCol xyz;
        model->mExecuteTransform(&black, &xyz, exponents);
        EXPECT_EQ(xyz.X + xyz.Y + xyz.Z, 0.0f);
    }
}

TEST(PolyDataFit, WrongPowerShowsInTheReport)
{
    auto set = fittest::MergedColorChecker();
    ASSERT_TRUE(set);
    auto model = MakeModel(1);
    float exponents[3] = {1.0f, 1.0f, 1.0f};
    DeltaE_Report report = {-5, -5, -5, -5, -5, -5, -5};
    ASSERT_EQ(model->mComputePoly(set.get(), set.get(), exponents, &report, 0, false), 0);
    // A degree 1 model cannot bend to make up for the missing power law, so the error has to
    // remain visible in the report.
    EXPECT_GT(report.meanDE, 1.0);
    EXPECT_GE(report.maxDE, report.meanDE);

    // The bias curve with parameter 0.5 is the identity: the same fit.
    auto biased = MakeModel(1);
    // Set before the fit, because the type decides how the following parameters are read: 0.5 is
    // neutral as a bias but would be a square root as a power.
    biased->mSetGammaType(kPolyGammaBias);
    float half[3] = {0.5f, 0.5f, 0.5f};
    DeltaE_Report biasReport = {-5, -5, -5, -5, -5, -5, -5};
    ASSERT_EQ(biased->mComputePoly(set.get(), set.get(), half, &biasReport, 0, false), 0);
    EXPECT_NEAR(biasReport.meanDE, report.meanDE, 1e-4);
    EXPECT_NEAR(biased->mTransform->data[1][1], model->mTransform->data[1][1], 1e-6);
}

TEST(PolyDataFit, CurveFormWithIdentityCurves)
{
    // The device values of this set are rewritten in place below: each goes to 0..1, is raised to
    // the camera power and scaled back to 255.
    auto set = fittest::MergedColorChecker();
    ASSERT_TRUE(set);
    // Linear device values, so identity curves give an exact fit.
    for (int i = 0; i < set->mCount; ++i)
        for (int c = 0; c < 3; ++c)
            set->mEntries[i].device[c] =
                float(255.0 * std::pow(set->mEntries[i].device[c] / 255.0, fittest::kCameraPower));
    short err = 0;
    std::unique_ptr<Curves> curves[3];
    // The overload with curves takes plain pointers. The unique_ptr array keeps ownership and has
    // to outlive the call.
    Curves* raw[3];
    for (int i = 0; i < 3; ++i) {
        curves[i].reset(new Curves(4096, &err));
        ASSERT_EQ(err, 0);
        raw[i] = curves[i].get();
    }
    auto model = MakeModel(1);
    DeltaE_Report report = {-5, -5, -5, -5, -5, -5, -5};
    ASSERT_EQ(model->mComputePoly(set.get(), set.get(), raw, &report, 2, true), 0);
    EXPECT_NEAR(report.meanDE, 0.0, 0.02);
    // With the inverse flag the inverse of the coefficients is kept as well.
    EXPECT_EQ(model->mInverseTransform->rows, 3);
    // Row 0 of the coefficients times column 0 of the inverse is the first diagonal element of the
    // product, which is 1 for a true inverse.
    double product = 0;
    for (int k = 0; k < 3; ++k)
        product += model->mTransform->data[0][k] * model->mInverseTransform->data[k][0];
    EXPECT_NEAR(product, 1.0, 1e-9);
}

TEST(PolyDataFit, CmykBlackIsDeviceBlack)
{
    // XYZ exactly linear in the RGB that CMYK patches stand for; k = 100 is black.
    const float patches[][4] = {{0, 0, 0, 0},    {50, 0, 0, 0},  {0, 50, 0, 0}, {0, 0, 50, 0},
                                {20, 40, 60, 0}, {0, 0, 0, 100}, {30, 60, 10, 100}};
    // The last two patches have k = 100 and different c, m and y, yet both stand for RGB 0 and so
    // for XYZ 0. A conversion that let colour through under full black would spoil the fit.
    const int n = 7;
    CollectData device, reference;
    device.mAllocate(n);
    reference.mAllocate(n);
    device.mDeviceSpace = kSpaceCMYK;
    device.mChannels = 4;
    reference.mDeviceSpace = kSpaceXYZ;
    for (int i = 0; i < n; ++i) {
        // Cleared first, so that the fields this test does not set are zero and not leftovers from
        // the allocation.
        std::memset(&device.mEntries[i], 0, sizeof(G_COLOR));
        std::memset(&reference.mEntries[i], 0, sizeof(G_COLOR));
        std::memcpy(device.mEntries[i].device, patches[i], sizeof(patches[i]));
        // Patch (20, 40, 60, 0) becomes (0.8, 0.6, 0.4), which gives XYZ (62, 62, 38).
        double rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = (100.0 - patches[i][c]) * (100.0 - patches[i][3]) / 10000.0;
        reference.mEntries[i].XYZ = {float(100 * (0.5 * rgb[0] + 0.3 * rgb[1] + 0.1 * rgb[2])),
                                     float(100 * (0.2 * rgb[0] + 0.7 * rgb[1] + 0.1 * rgb[2])),
                                     float(100 * (0.0 * rgb[0] + 0.1 * rgb[1] + 0.8 * rgb[2]))};
    }
    // Three channels suffice for four inks, because the fit runs on the RGB derived from CMYK.
    auto model = MakeModel(1);
    float exponents[3] = {1, 1, 1};
    DeltaE_Report report = {-5, -5, -5, -5, -5, -5, -5};
    ASSERT_EQ(model->mComputePoly(&device, &reference, exponents, &report, 0, false), 0);
    EXPECT_NEAR(report.maxDE, 0.0, 0.05);
    EXPECT_NEAR(model->mTransform->data[1][1], 0.7, 1e-4);
}

TEST(PolyDataFit, SizesAreChecked)
{
    auto model = MakeModel(1);
    // A degree-1 object inverts 3 x 3 matrices and refuses larger ones.
    MatrixPtr big = Make(4, 4);
    IdentityMatrix(big.get());
    EXPECT_EQ(model->mGetInverseMatrix(big.get()), kMatrixSizeError);
    MatrixPtr m = Make(3, 3);
    IdentityMatrix(m.get());
    // The inverse replaces the matrix in place, so 4 turns into 0.25. The same matrix serves later
    // as a transform small enough to be accepted.
    m->data[1][1] = 4;
    ASSERT_EQ(model->mGetInverseMatrix(m.get()), 0);
    EXPECT_NEAR(m->data[1][1], 0.25, 1e-12);

    // A device set shorter than the reference is refused.
    auto set = fittest::MergedColorChecker();
    ASSERT_TRUE(set);
    CollectData shorter;
    // Works on a copy, so that shortening the count leaves the reference set complete.
    ASSERT_EQ(set->mCopy(&shorter), 0);
    shorter.mCount = 20;
    float exponents[3] = {1, 1, 1};
    DeltaE_Report report = {};
    EXPECT_EQ(model->mComputePoly(&shorter, set.get(), exponents, &report, 2, false), -32767);

    // mSetTransform refuses a matrix larger than the model.
    float eight[8] = {2, 0, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(model->mSetTransform(big.get(), eight), kMatrixSizeError);
    ASSERT_EQ(model->mSetTransform(m.get(), eight), 0);
    EXPECT_EQ(model->mGamma[0], 2.0f);
    EXPECT_EQ(model->mGamma[1], 1.0f); // 0 becomes 1
}

TEST(PolyDataFit, AlternativeTransform)
{
    auto model = MakeModel(1);
    MatrixPtr alt = Make(3, 3);
    IdentityMatrix(alt.get());
    MatrixPtr inverse = Make(3, 3);
    IdentityMatrix(inverse.get());
    // The 5 marks this inverse, so that the later attempt to set one with 7 can be told apart from
    // it.
    inverse->data[0][0] = 5;
    // The inverse exponents are the reciprocals of these: 2 becomes 0.5 and 0.5 becomes 2.
    float exponents[8] = {2, 4, 0.5f, 1, 1, 1, 1, 1};
    ColorCorrTable table;
    std::memset(&table, 0, sizeof(table));
    table.entries[0].power = 1.0f;
    table.countWord = 1;
    FLOAT_LUT curves[3];
    std::memset(curves, 0, sizeof(curves));
    // A non-zero count beforehand shows which correction curves an empty input clears.
    model->mAltGrayCorrection[0].count = 9;
    model->mAltGrayCorrection[1].count = 9;
    EXPECT_EQ(model->mAddAlt(alt.get(), exponents, &table, curves, inverse.get()), 0);
    EXPECT_EQ(model->mAltTransform->rows, 3);
    EXPECT_EQ(model->mAltGamma[1], 4.0f);
    EXPECT_EQ(model->mInverseTransform->data[0][0], 5.0);
    EXPECT_FLOAT_EQ(model->mInverseGamma[0], 0.5f);
    EXPECT_FLOAT_EQ(model->mInverseGamma[2], 2.0f);
    EXPECT_EQ(model->mColorCorrection.countWord, 1u);
    EXPECT_EQ(model->mAltGrayCorrection[0].count, 0);
    EXPECT_EQ(model->mAltGrayCorrection[1].count, 9); // only the first is cleared

    // An inverse already set is kept; a second alternative replaces the first.
    inverse->data[0][0] = 7;
    curves[0].count = 2;
    curves[0].pairs[1] = {100, 100};
    curves[1].count = 300; // beyond the table: bounded
    // Passing null for the colour correction table is accepted; the alternative transform and its
    // curves are still taken over.
    EXPECT_EQ(model->mAddAlt(alt.get(), exponents, nullptr, curves, inverse.get()), 0);
    EXPECT_EQ(model->mInverseTransform->data[0][0], 5.0);
    EXPECT_EQ(model->mAltGrayCorrection[0].count, 2);
    EXPECT_EQ(model->mAltGrayCorrection[1].count, kMaxLutPairs);
}

} // namespace
