#pragma once

// CIECAM02 colour appearance model (CIE 159:2004) for one set of viewing
// conditions. XYZ values are on the scale where the white's Y is 100.
class csCIECAM02
{
public:
    enum LuminanceSurround : int {
        SurroundDark = 0,
        SurroundDim = 1,
        SurroundAverage = 2,
    };

    csCIECAM02();
    ~csCIECAM02() = default;

    // Values below 0 are stored as 0; each setter recomputes the derived terms.
    void setAdaptingLuminance(double La);
    void setWhite(double X, double Y, double Z);
    void setRelativeLuminanceBackground(double Yb);
    void setRelativeLuminanceSurround(LuminanceSurround surround);
    // s is clamped to 0 (dark) .. 2 (average); c, Nc and F are interpolated.
    void setRelativeLuminanceSurround(double s);
    // Sets D directly (clamped to 0..1) until the next setter recomputes it.
    void setDiscountingIlluminant(double d);

    void XYZ2RGBaprime(float X, float Y, float Z, float& Ra, float& Ga, float& Ba) const;
    void RGBaprime2XYZ(float Ra, float Ga, float Ba, float& X, float& Y, float& Z) const;
    // h in degrees.
    void xyz2jch(float X, float Y, float Z, float& J, float& C, float& h) const;
    void jch2xyz(float J, float C, float h, float& X, float& Y, float& Z) const;

    // The inverse matrices are constants; kept for callers that still call it.
    static void initInverses();

    // CAT02 (rows R, G, B) and Hunt-Pointer-Estevez (rows L, M, S).
    static const double mrx, mry, mrz, mgx, mgy, mgz, mbx, mby, mbz;
    static const double mlx, mly, mlz, mmx, mmy, mmz, msx, msy, msz;
    // Their inverses: X = imxr R + imxg G + imxb B, ...; X = imxl L + imxm M + imxs S, ...
    static const double imxr, imxg, imxb, imyr, imyg, imyb, imzr, imzg, imzb;
    static const double imxl, imxm, imxs, imyl, imym, imys, imzl, imzm, imzs;

    double La_;
    double Xw_, Yw_, Zw_;
    double Yb_;
    double surround_;
    double c_, Nc_, F_;
    double D_;
    float Rw_, Gw_, Bw_;
    double Aw_;
    double FL_, n_, Nbb_, Ncb_, z_;

private:
    void calculateDerived();
};
