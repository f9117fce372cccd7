#include "FastPow.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "ColorConversions.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The CIELAB cube root's exponent, a float just above 1/3.
const double kLabThird = double(0.33333334f);
const float kLabThreshold = 0.008856f;

uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float libmPow(double b, double g)
{
    return float(std::pow(b, g));
}

float libmExpLog(double b, double g)
{
    return float(std::exp(g * std::log(b)));
}

// Both functions against their libm formulas, bit for bit.
void expectSameAsLibm(double b, double g)
{
    SCOPED_TRACE(testing::Message() << std::hexfloat << "base " << b << " exponent " << g);
    EXPECT_EQ(bitsOf(PowAsFloat(b, g)), bitsOf(libmPow(b, g)));
    EXPECT_EQ(bitsOf(ExpLogAsFloat(b, g)), bitsOf(libmExpLog(b, g)));
}

} // namespace

TEST(FastPow, SpecialInputsMatchLibm)
{
    const double bases[] = {0.0, -0.0, std::numeric_limits<double>::denorm_min(), 1e-310, DBL_MIN,
                            1e-300, 1e-30, 0.5, 1.0 - 0x1p-53, 1.0, 1.0 + 0x1p-52, 2.0, 10.0, 1e30,
                            1e300, DBL_MAX, kInf, -kInf, kNaN, -1.0, -0.5, -8.0};
    const double exponents[] = {0.0, -0.0, 1.0, -1.0, 0.5, kLabThird, 2.2, -2.2, 3.0, 1e-20,
                                1e-300, 1e300, -1e300, 127.9, -125.9, 1e6, kInf, -kInf, kNaN};
    for (double b : bases)
        for (double g : exponents)
            expectSameAsLibm(b, g);
}

TEST(FastPow, RoundingTiesAndRangeEdgesMatchLibm)
{
    struct Case {
        const char* name;
        double base;
        double exponent;
        bool tie;   // exact result halfway between two floats
    };
    const Case cases[] = {
        // Ties go to even; the fast path must leave them to libm.
        {"midpoint above 1", 1.0 + 0x1p-24, 1.0, true},
        {"midpoint below 1", 1.0 - 0x1p-25, 1.0, true},
        {"odd midpoint", 1.0 + 3 * 0x1p-24, 1.0, true},
        {"square on a midpoint", 1.0 + 0x1p-12, 2.0, true},
        {"root on a midpoint", (1.0 + 0x1p-24) * (1.0 + 0x1p-24), 0.5, true},
        {"midpoint at 1/8", 0.125 * (1.0 + 0x1p-24), 1.0, true},
        // Largest float, the overflow edge and beyond.
        {"largest float", double(FLT_MAX), 1.0, false},
        {"halfway to overflow", double(FLT_MAX) + 0x1p103, 1.0, true},
        {"just below overflow", double(FLT_MAX) + 0x1p102, 1.0, false},
        {"2^128 - tiny", 2.0, 128.0 - 1e-12, false},
        {"2^128", 2.0, 128.0, false},
        {"2^128 from below 1", 0.5, -128.0, false},
        // Smallest normal float, subnormals and underflow.
        {"smallest normal", 2.0, -126.0, false},
        {"just above smallest normal", 2.0, -126.0 + 1e-12, false},
        {"just below smallest normal", 2.0, -126.0 - 1e-12, false},
        {"subnormal", 2.0, -140.5, false},
        {"smallest subnormal", 2.0, -149.0, false},
        {"half the smallest subnormal", 2.0, -150.0, true},
        {"underflow", 0.5, 1000.0, false},
        // Bases next to 1 with huge exponents.
        {"1 + ulp, huge exponent", 1.0 + 0x1p-52, 0x1p52 * 50.0, false},
        {"1 - ulp, huge exponent", 1.0 - 0x1p-53, 0x1p53 * 30.0, false},
        {"large base, negative exponent", 1e300, -0.1, false},
        {"tiny base, negative exponent", 1e-300, -0.1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameAsLibm(c.base, c.exponent);
        float fast;
        if (c.tie) {
            EXPECT_FALSE(PowAsFloatFast(c.base, c.exponent, &fast));
        }
    }
}

// Exact results (exponent 1) a few thousand last bits from a float rounding
// boundary, large and small: where the approximation's error matters.
TEST(FastPow, ResultsNearRoundingBoundariesMatchLibm)
{
    const int octaves[] = {-125, -90, -40, -3, 0, 2, 50, 100, 127};
    const double offsets[] = {-6000, -3000, -1500, -700, -200, -1, 1, 200, 700, 1500, 3000, 6000};
    for (int e : octaves) {
        for (int k = 1; k < 400; k += 37) {
            // Halfway between two floats of the octave, moved by a few last bits.
            const double halfway = std::ldexp(1.0 + (2 * k + 1) * 0x1p-24, e);
            for (double d : offsets)
                expectSameAsLibm(halfway + d * std::ldexp(0x1p-52, e), 1.0);
        }
    }
}

// The double approximation against the x87 extended powl, within its bound.
TEST(FastPow, ApproximationWithinItsBound)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> octave(-1000.0, 1000.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int checked = 0;
    for (int n = 0; n < 200000; ++n) {
        // Bases over the whole range and bases next to 1.
        const double b = n % 2 ? std::exp2(octave(rng)) : 1.0 + (unit(rng) - 0.5) * 0x1p-20;
        const double targetLog2 = -125.0 + 252.0 * unit(rng);
        const double g = targetLog2 / std::log2(b);
        double bound;
        const double approx = PowApprox(b, g, &bound);
        if (std::isnan(approx))
            continue;
        ++checked;
        const long double ref = std::pow(static_cast<long double>(b), static_cast<long double>(g));
        const long double err = std::fabs((approx - ref) / ref);
        if (err > bound + 4 * LDBL_EPSILON)
            ADD_FAILURE() << std::hexfloat << "base " << b << " exponent " << g << " error "
                          << double(err) << " bound " << bound;
    }
    EXPECT_GT(checked, 190000);

    double bound;
    EXPECT_TRUE(std::isnan(PowApprox(0.0, 2.0, &bound)));
    EXPECT_TRUE(std::isnan(PowApprox(-2.0, 2.0, &bound)));
    EXPECT_TRUE(std::isnan(PowApprox(2.0, 200.0, &bound)));
    EXPECT_TRUE(std::isnan(PowApprox(2.0, kNaN, &bound)));
}

// Random inputs as the fits make them and far beyond, bit for bit; the fast
// path must serve nearly all of the realistic ones.
TEST(FastPow, RandomInputsMatchLibmMostlyOnTheFastPath)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> gamma(0.1, 10.0);
    std::uniform_real_distribution<double> octave(-200.0, 200.0);
    std::uniform_real_distribution<double> wide(-40.0, 40.0);
    const int kCount = 1000000;
    int fallbacks = 0;
    int mismatches = 0;
    for (int n = 0; n < kCount; ++n) {
        const double b = 1.0 - unit(rng);   // (0, 1]
        const double g = gamma(rng);
        const float pw = libmPow(b, g);
        const float el = libmExpLog(b, g);
        float fast;
        if (!PowAsFloatFast(b, g, &fast))
            ++fallbacks;
        else
            mismatches += bitsOf(fast) != bitsOf(pw) || bitsOf(fast) != bitsOf(el);
        mismatches += bitsOf(PowAsFloat(b, g)) != bitsOf(pw);
        mismatches += bitsOf(ExpLogAsFloat(b, g)) != bitsOf(el);

        // Any base and exponent, results of any size.
        const double wb = std::exp2(octave(rng));
        const double wg = wide(rng);
        mismatches += bitsOf(PowAsFloat(wb, wg)) != bitsOf(libmPow(wb, wg));
        mismatches += bitsOf(ExpLogAsFloat(wb, wg)) != bitsOf(libmExpLog(wb, wg));
    }
    EXPECT_EQ(mismatches, 0);
    // Results within the bound of a rounding boundary: about 15 in a million.
    EXPECT_LT(fallbacks, kCount / 10000);
}

// The CIELAB function over a stride of the floats above its threshold.
TEST(FastPow, LabFunctionMatchesLibmOverFloatSweep)
{
    const uint32_t first = bitsOf(std::nextafter(kLabThreshold, 1.0f));
    const uint32_t last = bitsOf(4.0f);
    int count = 0;
    int fallbacks = 0;
    for (uint32_t bits = first; bits <= last; bits += 29, ++count) {
        float t;
        std::memcpy(&t, &bits, sizeof t);
        const float ref = libmPow(double(t), kLabThird);
        if (bitsOf(XYZ2LabF(t, 1.0f)) != bitsOf(ref)) {
            ADD_FAILURE() << std::hexfloat << "t " << t;
            break;
        }
        float fast;
        fallbacks += !PowAsFloatFast(double(t), kLabThird, &fast);
    }
    EXPECT_GT(count, 2000000);
    EXPECT_LT(fallbacks, count / 10000);
}
