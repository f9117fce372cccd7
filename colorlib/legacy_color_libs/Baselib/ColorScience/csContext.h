#pragma once

#include "csCIECAM02.h"

class csSpectrum;

// The viewing situation of colorimetry: a standard observer, an illuminant and a
// preferred spectral grid, with the illuminant-weighted matching functions and the
// white point derived from them. Used by one thread at a time; the const
// conversions change nothing.
class csContext
{
public:
    // Observer numbers as the jobs and engine files use them; other values load
    // the 2 degree tables but are stored unchanged.
    enum Observer : int {
        Observer2Degree = 0,
        Observer10Degree = 1,
        ObserverDEV = 2,
    };
    // Illuminant numbers; 0 is a custom spectrum, other unknown values act as 0.
    enum Illuminant : int {
        IllumCustom = 0,
        IllumD50 = 1,
        IllumA = 2,
        IllumD65 = 3,
        IllumF1 = 4, IllumF2, IllumF3, IllumF4, IllumF5, IllumF6,
        IllumF7, IllumF8, IllumF9, IllumF10, IllumF11, IllumF12 = 15,
        IllumE = 16,
        IllumD55 = 17,
        IllumD75 = 18,
        IllumB = 19,
        IllumC = 20,
        IllumFL3_1 = 21, IllumFL3_2, IllumFL3_3, IllumFL3_4, IllumFL3_5,
        IllumFL3_6, IllumFL3_7, IllumFL3_8, IllumFL3_9, IllumFL3_10,
        IllumFL3_11, IllumFL3_12, IllumFL3_13, IllumFL3_14, IllumFL3_15 = 35,
        IllumHP1 = 36, IllumHP2, IllumHP3, IllumHP4, IllumHP5 = 40,
    };

    // 2 degree observer, D50, 380-730 nm by 10 nm.
    csContext();
    csContext(Illuminant illuminant, Observer observer);
    // The preferred grid is the spectrum's own; illuminant number 0.
    csContext(const csSpectrum& illuminant, Observer observer);
    // Copies carry the observer, illuminant, grid, white and spectra; the
    // appearance model keeps its own viewing conditions and takes the copied white.
    csContext(const csContext& other);
    csContext& operator=(const csContext& other);
    ~csContext();

    void init();

    void setObserver(Observer observer);
    void setIlluminant(Illuminant illuminant);
    // Samples the spectrum onto the preferred grid; the illuminant number stays.
    void setIlluminant(const csSpectrum& spectrum);
    // Sets the number to 0 (custom), then the spectrum.
    void setIlluminantSpectrum(const csSpectrum& spectrum);
    // CIE daylight at tc kelvin (4000-25000); number 0. Other values are refused.
    void setIlluminantD(float tc);
    // Planck radiator at tc kelvin on the preferred grid; number 0. A temperature
    // that is not finite or not above 0 is refused.
    void setIlluminantPlanck(float tc);
    // "2", "10" or "DEV"; 0 on success, -1 (nothing changes) otherwise.
    int setObserverByName(const char* name);
    // A standard name, "K<kelvin>" or "D<kelvin>"; 0 on success, -1 (nothing
    // changes) for null, unknown names or temperatures out of range.
    int setIlluminantByName(const char* name);

    // A grid with a step of 0 or an end below its start is refused; the old grid stays.
    void setPreferredSpectralResolution(unsigned min, unsigned max, unsigned inc);
    // Nothing when the current grid already covers the request.
    void refinePreferredSpectralResolution(unsigned min, unsigned max, unsigned inc);
    void setPreferredSpMin(unsigned min);
    void setPreferredSpMax(unsigned max);
    void setPreferredSpInc(unsigned inc);

    // Chromaticities of the white; 1/3 when the denominator is 0.
    double xwhite() const;
    double ywhite() const;
    double upwhite() const;
    double vpwhite() const;

    void xyz2lab(float X, float Y, float Z, float* L, float* a, float* b) const;
    void xyz2lab(const float* xyz, float* lab) const;
    void xyz2lab(unsigned long count, const float* xyz, float* lab) const;
    void lab2xyz(float L, float a, float b, float* X, float* Y, float* Z) const;
    void lab2xyz(const float* lab, float* xyz) const;
    void lab2xyz(unsigned long count, const float* lab, float* xyz) const;
    void xyz2luv(float X, float Y, float Z, float* L, float* u, float* v) const;
    // Emitted light: inner products with the observer functions.
    void spectrum2xyz(const csSpectrum& spectrum, float* X, float* Y, float* Z) const;
    // Reflectance: inner products with the weighted functions (1.0 gives the white).
    void remission2xyz(const csSpectrum& spectrum, float* X, float* Y, float* Z) const;
    void remission2lab(const csSpectrum& spectrum, float* L, float* a, float* b) const;
    void remission2luv(const csSpectrum& spectrum, float* L, float* u, float* v) const;
    void xyz2jch(float X, float Y, float Z, float* J, float* C, float* h) const;
    void jch2xyz(float J, float C, float h, float* X, float* Y, float* Z) const;
    // C and h are written only through non-null pointers.
    void lab2jabch(float L, float a, float b, float* J, float* ja, float* jb, float* C, float* h) const;
    void jab2lab(float J, float ja, float jb, float* L, float* a, float* b) const;

    Observer observer_;
    Illuminant illuminant_;
    unsigned spMin_, spMax_, spInc_;
    csSpectrum* xBar_;
    csSpectrum* yBar_;
    csSpectrum* zBar_;
    csSpectrum* illuminantSpectrum_;
    csSpectrum* xWeighted_;
    csSpectrum* yWeighted_;
    csSpectrum* zWeighted_;
    double whiteX_, whiteY_, whiteZ_;
    csCIECAM02 cam_;

private:
    unsigned preferredCount() const;
    void updateWhite();
    void freeSpectra();
    void copySpectra(const csContext& other);
    bool applyGrid(unsigned min, unsigned max, unsigned inc);
};
