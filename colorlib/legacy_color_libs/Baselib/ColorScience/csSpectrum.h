#pragma once

// A sampled spectrum: float samples on a regular grid of whole nanometres.
// Sample i lies at lStart_ + i * lInc_ nm. The data members are public because
// other modules read them directly.
class csSpectrum
{
public:
    float* values_;   // owned, num_ floats
    unsigned num_;    // number of samples
    unsigned lStart_; // wavelength of the first sample, nm
    unsigned lInc_;   // step between samples, nm

    // An empty spectrum: no samples, start 0, step 1.
    csSpectrum();
    // Copies num samples from values (zeros when values is null). num and lInc
    // must not be 0; a release build raises either to 1.
    csSpectrum(const float* values, unsigned num, unsigned lStart, unsigned lInc);
    csSpectrum(const csSpectrum& other);
    csSpectrum& operator=(const csSpectrum& other);
    ~csSpectrum();

    unsigned numEntries() const { return num_; }

    // Interpolated sample; 0 at or below 300 nm, a linear taper from the first
    // sample down to 300 nm, the last sample at and beyond the end.
    float value(unsigned nm) const;
    // The same interpolation inside the sampled range, 0 outside it.
    float valueNull(unsigned nm) const;
    // Sets sample index; an index at or beyond the count is ignored.
    void setEntry(unsigned index, float value);

    // Smallest and largest sample; 0 for an empty spectrum.
    float findMinValue() const;
    float findMaxValue() const;
    void clipMinValue(float bound);
    void clipMaxValue(float bound);
    void toDensity();
    void fromDensity();

    // The common grid of two spectra (smaller start and step, larger end).
    void combine(const csSpectrum& other, unsigned* num, unsigned* start, unsigned* inc) const;
    // Resampling in place. A request with no samples or a step of 0 is refused and
    // the spectrum keeps its grid; an empty spectrum stays empty. c == 0 and d == 1
    // extend the edge samples outside the old range, any other pair uses 0.
    void resampleSelf(unsigned num, unsigned start, unsigned inc);
    void resampleSelfAdv(unsigned num, unsigned start, unsigned inc, unsigned c, unsigned d);
    void resampleDown(unsigned num, unsigned start, unsigned inc, unsigned c, unsigned d);
    void resampleSmooth(unsigned num, unsigned start, unsigned inc, unsigned unused);
    csSpectrum resampledCopy(unsigned num, unsigned start, unsigned inc) const;
    // A new spectrum sampled with value(); the caller owns it.
    csSpectrum* newResample(unsigned num, unsigned start, unsigned inc) const;

    // Sample-by-sample arithmetic; different grids are first brought to the common
    // grid. An operation with an empty spectrum changes nothing.
    csSpectrum& operator+=(const csSpectrum& other);
    csSpectrum& operator-=(const csSpectrum& other);
    csSpectrum& operator*=(const csSpectrum& other);
    csSpectrum& operator/=(const csSpectrum& other);
    csSpectrum& operator*=(float factor);
    csSpectrum& operator/=(float divisor);

    // Sum of the products of corresponding samples (no step factor); 0 when
    // either spectrum is empty.
    float innerProduct(const csSpectrum& other) const;

private:
    bool sameGrid(unsigned num, unsigned start, unsigned inc) const;
    float interior(unsigned i, unsigned r) const;
    float midpoint(unsigned i) const;
    void takeSamples(float* values, unsigned num, unsigned start, unsigned inc);
    template <typename Op>
    csSpectrum& combineWith(const csSpectrum& other, Op op);
};

csSpectrum operator+(const csSpectrum& a, const csSpectrum& b);
csSpectrum operator-(const csSpectrum& a, const csSpectrum& b);
csSpectrum operator*(const csSpectrum& a, const csSpectrum& b);
csSpectrum operator/(const csSpectrum& a, const csSpectrum& b);
csSpectrum operator*(const csSpectrum& s, float factor);
csSpectrum operator*(float factor, const csSpectrum& s);
// In both operand orders the spectrum is the dividend.
csSpectrum operator/(const csSpectrum& s, float divisor);
csSpectrum operator/(float divisor, const csSpectrum& s);
float innerProduct(const csSpectrum& a, const csSpectrum& b);
