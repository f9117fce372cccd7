// Output-stage curves of the matrix model, shared by its evaluation, its
// lookup tables and its DNG extras. Factors are formed in single precision.
#ifndef OSTREL_ENGINE_POWMATCURVES_H
#define OSTREL_ENGINE_POWMATCURVES_H

namespace powmat {

// Bias curve with parameter k: t / ((1/k - 2)(1 - t) + 1), capped at 1.
// The factor 1/k - 2 of a k, for many t.
inline double BiasFactor(double k)
{
    double kf = float(k);
    return 1.0 / kf - 2.0;
}

inline double BiasWith(double t, double factor)
{
    double r = t / (factor * (1.0 - t) + 1.0);
    return r > 1.0 ? 1.0 : r;
}

inline double Bias(double t, double k)
{
    return BiasWith(t, BiasFactor(k));
}

// Gain curve with parameter k, capped at 1; its factor 1/k - 2 is formed
// in single precision.
inline float GainFactor(double k)
{
    float kf = float(k);
    return 1.0f / kf - 2.0f;
}

inline double GainWith(double t, float factor)
{
    float v = factor * float(1.0 - 2.0 * t);
    double r = (v - t) / (v - 1.0);
    return r > 1.0 ? 1.0 : r;
}

inline double Gain(double t, double k)
{
    return GainWith(t, GainFactor(k));
}

inline double Clamp01(double t)
{
    return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
}

} // namespace powmat

#endif // OSTREL_ENGINE_POWMATCURVES_H
