/*
 * Checks csSpectrum, float samples on a wavelength grid of start, step and count, against numbers
 * worked out by hand. The tests build small spectra, call one group of methods and then read
 * values_, lStart_ and lInc_ directly. Reads between samples go through value() or valueNull(),
 * and newResample(), resampleSmooth() and the mixed-grid inner product build on those two, so a
 * change in their rules shows up in several tests. Methods such as resampleSelfAdv() replace the
 * grid of the object itself, so the order of calls within a test matters.
 */
#include "csSpectrum.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The vector is a by-value parameter and dies on return, so the result is usable only because the
// constructor copies the samples.
csSpectrum make(std::vector<float> v, unsigned start, unsigned inc)
{
    return csSpectrum(v.data(), unsigned(v.size()), start, inc);
}

TEST(csSpectrum, DefaultIsEmpty)
{
    csSpectrum s;
    EXPECT_EQ(s.values_, nullptr);
    EXPECT_EQ(s.numEntries(), 0u);
    EXPECT_EQ(s.lStart_, 0u);
    // The step of an empty spectrum is 1, not 0.
    EXPECT_EQ(s.lInc_, 1u);
}

TEST(csSpectrum, ConstructorCopiesOrZeroFills)
{
    const float v[3] = { 1, 2, 3 };
    csSpectrum a(v, 3, 400, 10);
    // A null pointer with a nonzero count asks for that many zero samples.
    csSpectrum z(nullptr, 3, 400, 10);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(a.values_[i], v[i]);
        EXPECT_EQ(z.values_[i], 0.0f);
    }
}

TEST(csSpectrum, CopyIsDeepAndAssignmentReplacesGrid)
{
    csSpectrum a = make({ 1, 2, 3 }, 400, 10);
    csSpectrum b(a);
    b.setEntry(0, 9);
    EXPECT_EQ(a.values_[0], 1.0f);
    // The target starts with a different count, start and step, so the assignment has to replace
    // the whole grid. The braces make a vector holding the one sample 5, not five samples.
    csSpectrum c = make({ 5 }, 300, 1);
    c = a;
    EXPECT_EQ(c.numEntries(), 3u);
    EXPECT_EQ(c.lStart_, 400u);
    EXPECT_EQ(c.lInc_, 10u);
    // Equal samples alone would also hold for a shared buffer; different addresses show a copy of
    // its own.
    EXPECT_NE(c.values_, a.values_);
    EXPECT_EQ(c.values_[2], 3.0f);
    // Self-assignment: releasing the old buffer before copying from it would lose the samples.
    c = c;
    EXPECT_EQ(c.values_[2], 3.0f);
}

// Below the first sample the value falls linearly to 0 at 300 nm: 350 nm gives 1 * (350 - 300) /
// (400 - 300) = 0.5. Above the last sample that sample is held. Inside, midpoints use (-y0 + 9*y1
// + 9*y2 - y3) / 16, so 415 nm gives (-1 + 18 + 36 - 8) / 16 = 2.8125, and other positions are
// linear. Where an outer neighbour is missing the edge sample is repeated, so 405 nm gives (-1 + 9
// + 18 - 4) / 16 = 1.375.
TEST(csSpectrum, ValueTapersBelowStartAndHoldsLastSample)
{
    csSpectrum s = make({ 1, 2, 4, 8 }, 400, 10);
    struct Case {
        unsigned nm;
        float expected;
    } cases[] = {
        { 250, 0.0f }, { 300, 0.0f }, { 350, 0.5f }, { 390, 0.9f }, { 400, 1.0f },
        { 405, 1.375f },  // midpoint, first interval
        { 412, 2.4f },    // linear
        { 415, 2.8125f }, // four-point midpoint
        { 425, 6.0f + (4 - 2 + 8 - 8) / 16.0f },
        { 430, 8.0f }, { 431, 8.0f }, { 900, 8.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nm);
        EXPECT_FLOAT_EQ(s.value(c.nm), c.expected);
    }
}

// Differs from value() only beyond the samples, where it gives 0 at once, without taper or held
// edge. Both end samples, 400 and 430 nm, still count as inside.
TEST(csSpectrum, ValueNullIsZeroOutsideRange)
{
    csSpectrum s = make({ 1, 2, 4, 8 }, 400, 10);
    EXPECT_EQ(s.valueNull(399), 0.0f);
    EXPECT_EQ(s.valueNull(431), 0.0f);
    EXPECT_EQ(s.valueNull(430), 8.0f);
    EXPECT_FLOAT_EQ(s.valueNull(415), 2.8125f);
    EXPECT_FLOAT_EQ(s.valueNull(400), 1.0f);
}

// With both edges repeated the four-point formula reduces to the mean: (-2 + 18 + 54 - 6) / 16 =
// 4.
TEST(csSpectrum, TwoSampleMidpointIsPlainMean)
{
    csSpectrum s = make({ 2, 6 }, 500, 10);
    EXPECT_FLOAT_EQ(s.value(505), 4.0f);
}

TEST(csSpectrum, SetEntryIgnoresIndexAtCount)
{
    csSpectrum s = make({ 1, 2, 3 }, 400, 10);
    // Index 3 equals the count and is the first one past the end, the value a <= in the bounds
    // check would let through.
    s.setEntry(3, 99);
    s.setEntry(1000, 99);
    EXPECT_EQ(s.values_[0], 1.0f);
    EXPECT_EQ(s.values_[1], 2.0f);
    EXPECT_EQ(s.values_[2], 3.0f);
    s.setEntry(2, 7);
    EXPECT_EQ(s.values_[2], 7.0f);
}

TEST(csSpectrum, ExtremesClipsAndDensity)
{
    csSpectrum s = make({ 0.1f, 10.0f, 1.0f }, 400, 10);
    EXPECT_FLOAT_EQ(s.findMinValue(), 0.1f);
    EXPECT_FLOAT_EQ(s.findMaxValue(), 10.0f);
    // Density here is the plain base-10 logarithm without a minus sign: 0.1 becomes -1 and 10
    // becomes 1.
    s.toDensity();
    EXPECT_FLOAT_EQ(s.values_[0], -1.0f);
    EXPECT_FLOAT_EQ(s.values_[1], 1.0f);
    EXPECT_FLOAT_EQ(s.values_[2], 0.0f);
    s.fromDensity();
    EXPECT_NEAR(s.values_[0], 0.1f, 1e-6);
    EXPECT_NEAR(s.values_[1], 10.0f, 1e-5);
    // Clipping comes after fromDensity() because the limits are meant for linear values: 0.1 rises
    // to 0.5, 10 drops to 5 and 1 stays.
    s.clipMinValue(0.5f);
    s.clipMaxValue(5.0f);
    EXPECT_FLOAT_EQ(s.values_[0], 0.5f);
    EXPECT_FLOAT_EQ(s.values_[1], 5.0f);
    EXPECT_NEAR(s.values_[2], 1.0f, 1e-6);
}

// An empty spectrum has no samples to read: extremes are 0 and resampling
// leaves it empty instead of reading past an empty array.
TEST(csSpectrum, EmptySpectrumIsHandledSoundly)
{
    csSpectrum e;
    EXPECT_EQ(e.findMinValue(), 0.0f);
    EXPECT_EQ(e.findMaxValue(), 0.0f);
    EXPECT_EQ(e.value(500), 0.0f);
    EXPECT_EQ(e.valueNull(500), 0.0f);
    e.resampleSelf(10, 400, 10);
    e.resampleSelfAdv(10, 400, 10, 0, 1);
    e.resampleDown(10, 400, 20, 0, 1);
    e.resampleSmooth(10, 400, 10, 0);
    EXPECT_EQ(e.numEntries(), 0u);
    csSpectrum copy = e.resampledCopy(5, 400, 10);
    EXPECT_EQ(copy.numEntries(), 0u);
    csSpectrum s = make({ 1, 2 }, 400, 10);
    // Adding an empty spectrum leaves the left operand as it was, rather than clearing or zeroing
    // it.
    s += e;
    EXPECT_EQ(s.values_[1], 2.0f);
    EXPECT_EQ(s.innerProduct(e), 0.0f);
    EXPECT_EQ(innerProduct(e, s), 0.0f);
}

// A resampling request without samples or with a 0 step keeps the old grid.
TEST(csSpectrum, DegenerateResampleRequestKeepsGrid)
{
    csSpectrum s = make({ 1, 2, 3 }, 400, 10);
    s.resampleSelfAdv(0, 400, 5, 0, 1);
    s.resampleSelfAdv(5, 400, 0, 0, 1);
    s.resampleDown(0, 400, 20, 0, 1);
    s.resampleSmooth(4, 400, 0, 0);
    // The refused requests carried other counts and steps, so the old count of 3 and step of 10
    // show that none was applied even in part.
    EXPECT_EQ(s.numEntries(), 3u);
    EXPECT_EQ(s.lInc_, 10u);
    EXPECT_EQ(s.values_[2], 3.0f);
}

TEST(csSpectrum, ResampleToOwnGridChangesNothing)
{
    csSpectrum s = make({ 1, 5, 2, 7 }, 400, 10);
    // The buffer address is kept to show that a request for the present grid does not even swap in
    // a new array.
    float* before = s.values_;
    s.resampleSelf(4, 400, 10);
    EXPECT_EQ(s.values_, before);
    EXPECT_EQ(s.values_[1], 5.0f);
}

TEST(csSpectrum, DownsamplingAveragesWithTriangularWeights)
{
    // 5 nm to 10 nm: old samples strictly within +-10 nm, weights 0.5, 1, 0.5.
    std::vector<float> v;
    // Squares are used because their weighted mean differs from the centre sample: around 4 it is
    // (0.5 * 1 + 4 + 0.5 * 9) / 2 = 4.5, so merely picking every second sample would fail.
    for (int i = 0; i < 9; ++i)
        v.push_back(float(i * i)); // 400..440 by 5
    csSpectrum s = make(v, 400, 5);
    s.resampleSelfAdv(5, 400, 10, 0, 1);
    ASSERT_EQ(s.numEntries(), 5u);
    EXPECT_EQ(s.lInc_, 10u);
    // The loop takes the inner samples, whose window lies wholly on the old grid. One new step is
    // two old ones, hence the centre index 2 * j.
    for (unsigned j = 1; j < 4; ++j) {
        SCOPED_TRACE(j);
        const unsigned c = 2 * j;
        const float expected = (0.5f * v[c - 1] + v[c] + 0.5f * v[c + 1]) / 2.0f;
        EXPECT_FLOAT_EQ(s.values_[j], expected);
    }
    // At the first sample the missing neighbour is the extended edge sample.
    EXPECT_FLOAT_EQ(s.values_[0], (0.5f * v[0] + v[0] + 0.5f * v[1]) / 2.0f);
}

TEST(csSpectrum, UpsamplingKeepsNodesAndReproducesCubics)
{
    // A cubic is reproduced exactly by the four-point Lagrange interpolation.
    auto f = [](double x) { return float(0.001 * x * x * x - 0.02 * x * x + 0.5 * x + 3.0); };
    std::vector<float> v;
    for (int i = 0; i <= 8; ++i)
        v.push_back(f(i * 10.0));
    csSpectrum s = make(v, 400, 10);
    // 81 samples at 1 nm cover the same 400 to 480 nm as the nine samples at 10 nm.
    s.resampleSelfAdv(81, 400, 1, 0, 1);
    ASSERT_EQ(s.numEntries(), 81u);
    // The first and last 10 nm are left out, since those intervals lack a real neighbour on one
    // side and the cubic is not reproduced there.
    for (unsigned j = 10; j <= 70; ++j) {
        SCOPED_TRACE(j);
        if (j % 10 == 5)
            continue; // midpoints use the four-point midpoint formula
        EXPECT_NEAR(s.values_[j], f(double(j)), 2e-4);
    }
}

TEST(csSpectrum, ResampleOutsideRangeExtendsOrZeroes)
{
    csSpectrum a = make({ 2, 3, 4 }, 400, 10);
    csSpectrum b(a);
    // The new grid runs from 380 to 440 nm around samples at 400 to 420 nm. The fourth argument
    // decides what goes outside: 0 repeats the edge sample, 1 writes zeros. Repeating differs from
    // value(), whose taper would give 2 * 0.8 = 1.6 at 380 nm.
    a.resampleSelfAdv(7, 380, 10, 0, 1);
    b.resampleSelfAdv(7, 380, 10, 1, 1);
    EXPECT_EQ(a.values_[0], 2.0f);
    EXPECT_EQ(a.values_[6], 4.0f);
    EXPECT_EQ(b.values_[0], 0.0f);
    EXPECT_EQ(b.values_[6], 0.0f);
    EXPECT_EQ(b.values_[2], 2.0f);
}

TEST(csSpectrum, NewResampleUsesValueAndSmoothUsesValueNull)
{
    csSpectrum s = make({ 1, 2, 4, 8 }, 400, 10);
    // The caller owns the returned spectrum. This must run before resampleSmooth(), which changes
    // s itself.
    std::unique_ptr<csSpectrum> r(s.newResample(5, 390, 10));
    EXPECT_FLOAT_EQ(r->values_[0], 0.9f);
    EXPECT_FLOAT_EQ(r->values_[4], 8.0f);
    s.resampleSmooth(5, 390, 10, 123);
    EXPECT_EQ(s.values_[0], 0.0f);
    EXPECT_EQ(s.values_[1], 1.0f);
    EXPECT_EQ(s.values_[4], 8.0f);
}

TEST(csSpectrum, ArithmeticOnDifferentGridsUsesCommonGrid)
{
    std::vector<float> a(31, 1.0f);
    std::vector<float> b(81, 2.0f);
    csSpectrum sa = make(a, 400, 10);
    csSpectrum sb = make(b, 380, 5);
    unsigned num = 0, start = 0, inc = 0;
    // The common grid takes the lower start, the smaller step and the higher end: 380 to 780 nm by
    // 5 nm is 400 / 5 + 1 = 81 samples.
    sa.combine(sb, &num, &start, &inc);
    EXPECT_EQ(num, 81u);
    EXPECT_EQ(start, 380u);
    EXPECT_EQ(inc, 5u);
    // The sum is 3 even at 380 nm, so sa is extended by its edge value 1 below 400 nm; the taper
    // of value() would give 2.8.
    csSpectrum sum = sa + sb;
    EXPECT_EQ(sum.numEntries(), 81u);
    EXPECT_EQ(sum.lStart_, 380u);
    EXPECT_EQ(sum.lInc_, 5u);
    for (unsigned i = 0; i < 81; ++i)
        EXPECT_FLOAT_EQ(sum.values_[i], 3.0f);
    csSpectrum diff = sb - sa;
    csSpectrum prod = sa * sb;
    csSpectrum quot = sb / sa;
    EXPECT_FLOAT_EQ(diff.values_[40], 1.0f);
    EXPECT_FLOAT_EQ(prod.values_[40], 2.0f);
    EXPECT_FLOAT_EQ(quot.values_[40], 2.0f);
}

TEST(csSpectrum, ScalarOperatorsInBothOrders)
{
    csSpectrum s = make({ 2, 4, 6 }, 400, 10);
    csSpectrum h1 = s / 2.0f;
    // A scalar on the left of the division sign still divides the samples: 2, 4, 6 become 1, 2, 3,
    // not the reciprocals.
    csSpectrum h2 = 2.0f / s;
    csSpectrum d1 = s * 3.0f;
    csSpectrum d2 = 3.0f * s;
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(h1.values_[i], s.values_[i] / 2.0f);
        EXPECT_FLOAT_EQ(h2.values_[i], s.values_[i] / 2.0f);
        EXPECT_FLOAT_EQ(d1.values_[i], s.values_[i] * 3.0f);
        EXPECT_FLOAT_EQ(d2.values_[i], s.values_[i] * 3.0f);
    }
    // The right operand is the object being changed, so each sample must be read before it is
    // overwritten.
    s += s;
    EXPECT_FLOAT_EQ(s.values_[2], 12.0f);
}

TEST(csSpectrum, InnerProductHasNoStepFactor)
{
    csSpectrum a = make({ 1, 2, 3 }, 400, 10);
    csSpectrum b = make({ 4, 5, 6 }, 400, 10);
    // 1*4 + 2*5 + 3*6 = 32; multiplying by the 10 nm step would give 320.
    EXPECT_FLOAT_EQ(innerProduct(a, b), 32.0f);
    // Different grids: both sampled with value() on the common 5 nm grid.
    csSpectrum c = make({ 1, 1, 1, 1, 1 }, 400, 5);
    // The edge rule makes the two midpoints 1.4375 and 2.5625 rather than 1.5 and 2.5, but the
    // shifts cancel and the sum is 10 either way.
    const float expected = 1 + 1.5f + 2 + 2.5f + 3;
    EXPECT_FLOAT_EQ(a.innerProduct(c), expected);
}

} // namespace

namespace {

// A spectrum without samples or without a step is a programming error: asserted
// in debug builds, raised to one sample and a 1 nm step in release builds.
TEST(csSpectrumDeathTest, ConstructorNeedsSamplesAndStep)
{
    // With NDEBUG the macro simply runs the statement, so the inner checks count in release
    // builds; in debug builds the statement must die with a message matching the pattern.
    EXPECT_DEBUG_DEATH(
        {
            csSpectrum s(nullptr, 0, 400, 10);
            EXPECT_EQ(s.numEntries(), 1u);
            EXPECT_EQ(s.values_[0], 0.0f);
        },
        "num != 0");
    float v[2];
    v[0] = 1;
    v[1] = 2;
    // With the step raised to 1, 401 nm is exactly the second sample.
    EXPECT_DEBUG_DEATH(
        {
            csSpectrum s(v, 2, 400, 0);
            EXPECT_EQ(s.lInc_, 1u);
            EXPECT_EQ(s.value(401), 2.0f);
        },
        "lInc != 0");
}

} // namespace
