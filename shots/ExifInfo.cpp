/*
 * Turns doubles into fractions by trying a few decimal denominators, with small in-place helpers
 * for callers that scale or swap the result.
 */
#include "ExifInfo.h"

#include <cmath>
#include <utility>

namespace {

// Denominators tried in order for an exact decimal form.
const int kDenominators[] = { 1, 10, 100, 1000 };
const double kExactTolerance = 0.00001;
const int kFallbackDenominator = 10000;
const double kLimit = 2147483647.0;

// Called before each cast to int32_t, since casting a value outside that range is undefined.
bool fits(double v)
{
    return std::isfinite(v) && std::fabs(v) < kLimit;
}

} // namespace

ExifInfo::Rational ExifInfo::Rational::createFromDouble(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return Rational(0, 0);
    // Below 1 the reciprocal is converted and turned over, so 0.004 becomes 250/1 and then 1/250
    // instead of 4/1000. The recursion goes one level deep, as the reciprocal is above 1.
    if (std::fabs(value) < 0.99999) {
        const Rational inverse = createFromDouble(1.0 / value);
        return Rational(inverse.den, inverse.num);
    }
    for (int den : kDenominators) {
        const double scaled = value * den;
        if (!fits(scaled + 0.5))
            return Rational(0, 0);
        const int32_t n = static_cast<int32_t>(scaled + 0.5);
        // 2.8 misses at denominator 1 and hits at 10, giving 28/10.
        if (std::fabs(scaled - n) < kExactTolerance)
            return Rational(n, den);
    }
    const double scaled = value * kFallbackDenominator + 0.5;
    if (!fits(scaled))
        return Rational(0, 0);
    return Rational(static_cast<int32_t>(scaled), kFallbackDenominator);
}

ExifInfo::Rational& ExifInfo::Rational::fromDouble(double value)
{
    *this = createFromDouble(value);
    return *this;
}

ExifInfo::Rational& ExifInfo::Rational::multiplyWith(int k)
{
    num *= k;
    return *this;
}

ExifInfo::Rational& ExifInfo::Rational::divideBy(int k)
{
    den *= k;
    return *this;
}

void ExifInfo::Rational::swap(Rational& other) noexcept
{
    std::swap(num, other.num);
    std::swap(den, other.den);
}
