#pragma once

#include <QColor>
#include <QString>
#include <QVector>

class csContext;
class csSpectrum;

// The reference colour of a chart patch: given as CIE XYZ, CIE L*a*b* or a
// spectrum, it always holds both XYZ and Lab as computed on its colorimetric
// context. The context is shared and must outlive the colour; a spectrum is owned.
class CIEColor
{
public:
    enum ColorSpace : int {
        CSpaceXYZ = 0,
        CSpaceLab = 1,
        CSpaceSpectrum = 2,
    };

    CIEColor();
    // XYZ or Lab values; any other colour space is a programming error (asserted;
    // a release build leaves the default colour).
    CIEColor(ColorSpace cs, float first, float second, float third, const csContext* context);
    // A spectrum of count values from startNM by stepNM nm.
    CIEColor(const double* values, int count, int startNM, int stepNM, const csContext* context);
    CIEColor(const QVector<double>& values, int startNM, int stepNM, const csContext* context);
    CIEColor(const CIEColor& other);
    CIEColor& operator=(const CIEColor& other);
    ~CIEColor();

    // Recomputes XYZ and Lab from the spectrum; nothing without a spectrum.
    void updateColorimetricData();
    void setEmissive(bool emissive);
    // Scales X, Y, Z by the context white over the given white before Lab, and
    // treats the spectrum as emitted light.
    void setEmissiveWhiteXYZ(double Xw, double Yw, double Zw);
    // Null selects the standard context.
    void setContext(const csContext* context);
    void copySpectrum(const csSpectrum& spectrum);

    const QString& colorSpaceName() const;
    // Grid of the spectrum; -1 without one.
    int spectralStartNM() const;
    int spectralDeltaLambda() const;
    int spectralNumValues() const;
    int spectralEndNM() const;
    // 0 without a spectrum.
    double spectralValue(int nm) const;
    double spectralValueAtIndex(int idx) const;

    // "L/a/b" (or "X/Y/Z" for an XYZ colour); empty for an unsupported colour space.
    QString asString() const;
    // Display colour (sRGB-like, 8 bits) of the D50-relative XYZ.
    QColor asQColor() const;

    // DIN99 (DIN 6176).
    double Lab_L99() const;
    double Lab_C99() const;
    double Lab_a99() const;
    double Lab_b99() const;
    void Lab_Par99(double* C99, double* h99) const;

    // Colour differences from the Lab values of both colours.
    double deltaE(const CIEColor& other) const;
    // CMC(2:1) with this colour as the reference.
    double deltaECMC(const CIEColor& other) const;
    double deltaE94(const CIEColor& other, double kL, double kH, double kC, double kL2) const;
    double deltaE94(const CIEColor& other) const;
    double deltaE94Tex(const CIEColor& other) const;
    double deltaE2000(const CIEColor& other) const;
    double deltaEDin99(const CIEColor& other) const;

    static double toRad(double degrees);
    static double toGrad(double radians);
    static double cosGrad(double degrees);
    static double sinGrad(double degrees);
    static double myMin(double a, double b);

    // The standard context (2 degree observer, D50, 380-730 nm by 10 nm), made
    // before main runs and never freed.
    static const csContext* stdContext_;
    static const QString xyzName;
    static const QString labName;
    static const QString specName;
    static const QString invalidName;

    float L_, a_, b_;
    float X_, Y_, Z_;
    float whiteScale_[3];
    bool emissive_;
    ColorSpace cs_;
    const csContext* context_;
    csSpectrum* spectrum_;

private:
    void initSpectrum(const double* values, int count, int startNM, int stepNM, const csContext* context);
};
