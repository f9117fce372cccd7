// Patch sets of a synthetic spectral camera for the spectral polynomial
// model: each reflectance is a known mix of three band spectra, weighted by
// the device values to the power kSpectralPower, so a model with those
// exponents holds it exactly.
#ifndef OSTREL_ENGINE_TESTS_SPECTRALFITDATA_H
#define OSTREL_ENGINE_TESTS_SPECTRALFITDATA_H

#include <cmath>
#include <memory>
#include <random>

#include "CollectData.h"
#include "Spectral.h"

namespace spectralfit {

static const float kSpectralPower = 2.2f;
static const int kStart = 400;
static const int kEnd = 700;
static const int kStep = 10;
static const int kBands = (kEnd - kStart) / kStep + 1;

// Band spectrum of channel c (percent at full drive).
inline double Basis(int channel, int nm)
{
    static const double centre[3] = {610.0, 540.0, 450.0};
    static const double width[3] = {40.0, 35.0, 30.0};
    static const double peak[3] = {70.0, 60.0, 55.0};
    const double d = (nm - centre[channel]) / width[channel];
    return 8.0 + peak[channel] * std::exp(-0.5 * d * d);
}

// The reflectance of device values (0..255 scale; values above 255 continue the law).
inline void TrueSpectrum(const float device[3], SPECTRUM* s)
{
    s->start = kStart;
    s->end = kEnd;
    s->step = kStep;
    for (int k = 0; k < kBands; ++k) {
        double v = 0.0;
        for (int c = 0; c < 3; ++c)
            v += Basis(c, kStart + k * kStep) * std::pow(device[c] / 255.0, double(kSpectralPower));
        s->values[k] = v;
    }
}

// n patches: a device set ('RGB ') and a spectral reference set in the same order.
inline void MakeSets(int n, std::unique_ptr<CollectData>* device, std::unique_ptr<CollectData>* reference)
{
    device->reset(new CollectData());
    reference->reset(new CollectData());
    (*device)->mAllocate(n);
    (*reference)->mAllocate(n);
    (*device)->mDeviceSpace = kSpaceRGB;
    (*device)->mChannels = 3;
    (*reference)->mDeviceSpace = kSpaceNone;
    (*reference)->mColorSpace = kSpaceLab;
    (*reference)->mColorChannels = 3;
    (*reference)->mSpectral = true;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(0.0f, 255.0f);
    for (int i = 0; i < n; ++i) {
        G_COLOR& d = (*device)->mEntries[i];
        G_COLOR& r = (*reference)->mEntries[i];
        for (int c = 0; c < 3; ++c)
            d.device[c] = dist(rng);
        TrueSpectrum(d.device, &r.spectrum);
        Spectral2XYZLAB(&r.spectrum, &r.XYZ, &r.Lab);
    }
}

} // namespace spectralfit

#endif // OSTREL_ENGINE_TESTS_SPECTRALFITDATA_H
