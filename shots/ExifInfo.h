#ifndef EXIFINFO_H
#define EXIFINFO_H

#include <cstdint>

// Exposure values of a shot as EXIF stores them.
class ExifInfo
{
public:
    // numerator / denominator; 0 / 0 (invalid) by default.
    class Rational
    {
    public:
        Rational() = default;
        Rational(int32_t numerator, int32_t denominator) : num(numerator), den(denominator) {}
        explicit Rational(double value) { *this = createFromDouble(value); }

        // Exact for whole numbers and one to three decimals; other values to 1/10000.
        // 0, infinities and values beyond the 32-bit range give an invalid value.
        static Rational createFromDouble(double value);
        Rational& fromDouble(double value);
        bool isValid() const { return num != 0 && den != 0; }
        double toDouble() const { return static_cast<double>(num) / static_cast<double>(den); }
        Rational invers() const { return Rational(den, num); }
        Rational& multiplyWith(int k);
        Rational& divideBy(int k);
        void swap(Rational& other) noexcept;

        bool operator==(const Rational& other) const { return num == other.num && den == other.den; }
        bool operator!=(const Rational& other) const { return !(*this == other); }

        int32_t num = 0;
        int32_t den = 0;
    };

    Rational exposureTime;
    Rational fNumber;
    int isoSpeed = 0;
    Rational shutterSpeedValue;
    Rational apertureValue;
    Rational focalLength;
    // Camera values of the light's white as the raw file gives its white balance
    // (As Shot neutral), the largest 1; zeros when it gives none.
    double asShotNeutral[3] = { 0.0, 0.0, 0.0 };
};

#endif
