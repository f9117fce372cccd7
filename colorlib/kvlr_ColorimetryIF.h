#ifndef KVLR_COLORIMETRYIF_H
#define KVLR_COLORIMETRYIF_H

#include <QMap>
#include <QString>

// Colour value records, illuminant tables, 3x3 matrix helpers, transfer
// functions and colour differences. Static members only.
class kvlr_ColorimetryIF
{
public:
    // Standard illuminants (values used in jobs and settings).
    enum eIlluminant {
        eIllum_Unknown = 0,
        eIllum_D50 = 1,
        eIllum_A = 2,
        eIllum_D65 = 3,
        eIllum_F1 = 4,
        eIllum_F2,
        eIllum_F3,
        eIllum_F4,
        eIllum_F5,
        eIllum_F6,
        eIllum_F7,
        eIllum_F8,
        eIllum_F9,
        eIllum_F10,
        eIllum_F11,
        eIllum_F12 = 15,
        eIllum_E = 16,
        eIllum_D55 = 17,
        eIllum_D75 = 18,
        eIllum_B = 19,
        eIllum_C = 20
    };

    // Exif LightSource codes, also used by the DNG calibration-illuminant tags.
    enum eExifLightSource {
        eLS_Unknown = 0,
        eLS_Daylight = 1,
        eLS_Fluorescent = 2,
        eLS_Tungsten = 3,
        eLS_Flash = 4,
        eLS_FineWeather = 9,
        eLS_CloudyWeather = 10,
        eLS_Shade = 11,
        eLS_DaylightFluorescent = 12,
        eLS_DayWhiteFluorescent = 13,
        eLS_CoolWhiteFluorescent = 14,
        eLS_WhiteFluorescent = 15,
        eLS_WarmWhiteFluorescent = 16,
        eLS_StandardLightA = 17,
        eLS_StandardLightB = 18,
        eLS_StandardLightC = 19,
        eLS_D55 = 20,
        eLS_D65 = 21,
        eLS_D75 = 22,
        eLS_D50 = 23,
        eLS_ISOStudioTungsten = 24,
        eLS_Other = 255
    };

    // Colour-difference formula of deltaE; any other value is treated as dE_2000.
    enum dE_type {
        dE_1976 = 0,
        dE_94 = 1,
        dE_2000 = 2,
        dE_2000L = 3
    };

    struct xyzColor;
    struct xyYColor;
    struct LabColor;

    // CIE XYZ with Y of the white = 100.
    struct XYZColor {
        double X = 0.0;
        double Y = 0.0;
        double Z = 0.0;
        XYZColor() = default;
        XYZColor(double X_, double Y_, double Z_) : X(X_), Y(Y_), Z(Z_) {}
        xyzColor toxyz() const;
        xyYColor toxyY(xyYColor const& fallback) const;
        LabColor toLab(XYZColor const& white) const;
    };

    // CIE XYZ divided by 100 (white Y = 1).
    struct xyzColor {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        xyzColor() = default;
        xyzColor(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
        XYZColor toXYZ() const;
        xyYColor toxyY(xyYColor const& fallback) const;
        LabColor toLab(xyzColor const& white) const;
    };

    // Chromaticity x, y and luminance Y on the 0..100 scale.
    struct xyYColor {
        double x = 0.0;
        double y = 0.0;
        double Y = 0.0;
        xyYColor() = default;
        xyYColor(double x_, double y_, double Y_) : x(x_), y(y_), Y(Y_) {}
        xyzColor toxyz() const;
        XYZColor toXYZ() const;
        LabColor toLab(xyYColor const& white) const;
    };

    // CIE 1976 L*a*b*.
    struct LabColor {
        double L = 0.0;
        double a = 0.0;
        double b = 0.0;
        LabColor() = default;
        LabColor(double L_, double a_, double b_) : L(L_), a(a_), b(b_) {}
        xyzColor toxyz(xyzColor const& white) const;
        XYZColor toXYZ(XYZColor const& white) const;
    };

    // RGB, nominally 0..1; hue in sextants (0 <= h < 6).
    struct rgbColor {
        double r = 0.0;
        double g = 0.0;
        double b = 0.0;
        rgbColor() = default;
        rgbColor(double r_, double g_, double b_) : r(r_), g(g_), b(b_) {}
        rgbColor& setFromHsv(double h, double s, double v);
        void setToHsv(double* h, double* s, double* v) const;
    };

    struct cmykColor {
        double c = 0.0;
        double m = 0.0;
        double y = 0.0;
        double k = 0.0;
        cmykColor() = default;
        cmykColor(double c_, double m_, double y_, double k_) : c(c_), m(m_), y(y_), k(k_) {}
    };

    // Single-precision inputs and parts of the colour differences.
    struct LABCol {
        float L = 0.0f;
        float a = 0.0f;
        float b = 0.0f;
    };
    // Lightness, chroma and hue parts of a difference.
    struct LCHCol {
        float L = 0.0f;
        float C = 0.0f;
        float H = 0.0f;
    };

    kvlr_ColorimetryIF() = delete;

    // Lab <-> normalised XYZ; the array forms do nothing for n <= 0.
    static void xyz2lab(xyzColor const& in, LabColor& out, xyzColor const& white);
    static void xyz2lab(xyzColor const* in, LabColor* out, int n, xyzColor const& white);
    static void lab2xyz(LabColor const& in, xyzColor& out, xyzColor const& white);
    static void lab2xyz(LabColor const* in, xyzColor* out, int n, xyzColor const& white);

    // Name and round temperature in kelvin; empty / 0 for unknown values.
    static QString illuminantName(eIlluminant illum);
    static double illuminantTemperature(eIlluminant illum);
    static double lightSourceTemperature(eExifLightSource ls);
    static void fillIlluminantNameMap();
    static void fillIlluminantTempMap();
    static void fillLightSourceTempMap();

    // Linear Bradford map from XYZ under srcWhite to XYZ under dstWhite.
    static void getBradfordMapWhite(double const srcWhite[3], double const dstWhite[3], double out[3][3]);

    // 3x3 row-major matrices and 3-vectors; outputs last, out may alias an input vector.
    static void mult(double const m[3][3], double const v[3], double out[3]);
    static void mult(double const a[3][3], double const b[3][3], double out[3][3]);
    static void mult(double s, double const m[3][3], double out[3][3]);
    static void mult(double s, double const v[3], double out[3]);
    // False (out untouched) when the determinant is exactly 0.
    static bool invert(double const m[3][3], double out[3][3]);
    static double det(double const m[3][3]);
    static void addWeighted(double a, double const A[3][3], double b, double const B[3][3], double out[3][3]);
    static void copy(double const m[3][3], double out[3][3]);
    static bool isNull(double const m[3][3]);
    static void setNull(double m[3][3]);
    static void setUnity(double m[3][3]);
    static void setDiag(double d, double m[3][3]);
    static void setDiag(double const d[3], double m[3][3]);
    static double maxV(double const v[3]);
    static double minV(double const v[3]);
    static double normV(double const v[3]);
    static double smult(double const u[3], double const v[3]);

    static double sRGB_Gamma_forward(double v);
    static double sRGB_Gamma_inverse(double v);
    static double Rec709_Gamma_forward(double v);
    static double Rec709_Gamma_inverse(double v);

    // Colour differences; every signed part is p minus q. Parts pointers may be null.
    static void ab2ch(float a, float b, float* chroma, float* hue);
    static LCHCol DeltaLCH(LABCol const& p, LABCol const& q);
    static double DeltaEStd(LABCol const& p, LABCol const& q, LCHCol* parts);
    static double DeltaE96(LABCol const& p, LABCol const& q, LCHCol* parts);
    static double DeltaE2000(LABCol const& p, LABCol const& q, LCHCol* parts, bool noLightnessWeight);
    static double DeltaE2000L(LABCol const& p, LABCol const& q, LCHCol* parts);
    static double deltaE(LabColor const& p, LabColor const& q, dE_type type,
                         double* dL = nullptr, double* dC = nullptr, double* dH = nullptr);

private:
    static QMap<int, QString> sIlluminantNameMap;
    static QMap<int, double> sIlluminantTempMap;
    static QMap<int, double> sLightSourceTempMap;
};

#endif // KVLR_COLORIMETRYIF_H
