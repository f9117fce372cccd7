// Powers rounded to float, bit for bit those of the libm formulas for every
// input, at a fraction of their cost: a table-driven double approximation
// with a proven error bound is rounded to float when no float rounding
// boundary lies within that bound plus the libm error; otherwise the libm
// formula itself gives the result.
#ifndef OSTREL_ENGINE_FASTPOW_H
#define OSTREL_ENGINE_FASTPOW_H

// float(std::pow(base, exponent)).
float PowAsFloat(double base, double exponent);
// float(std::exp(exponent * std::log(base))).
float ExpLogAsFloat(double base, double exponent);

// The fast path of both: true when the rounding is certain, with *result the
// float both formulas give; false where they fall back to libm.
bool PowAsFloatFast(double base, double exponent, float* result);

// base^exponent in double for a positive normal base with exponent *
// log2(base) within -125.5 .. 127.5 (give or take 1/512), else NaN; *relError
// gets a bound on the relative error of the result.
double PowApprox(double base, double exponent, double* relError);

#endif
