/*
 * Fits and evaluates cubic splines over grids of one to four dimensions. The init functions store
 * second derivatives along the last axis only, and the inter functions need that result together
 * with the same knots and values. Evaluation goes from the inside out: each index of the first
 * axis is reduced to one number by the routine of the next lower dimension, then a fresh spline
 * through those numbers is evaluated along axis 1. Failure travels up as false from the
 * one-dimensional pair or from a failed allocation.
 */
#include "Splines.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Two scratch arrays of n floats, freed together.
struct Scratch {
    float* values = nullptr;
    float* derivs = nullptr;

    explicit Scratch(int n)
    {
        // A count of zero or less leaves both pointers null, so ok() reports it just like a failed
        // allocation.
        if (n > 0) {
            values = static_cast<float*>(malloc(sizeof(float) * size_t(n)));
            derivs = static_cast<float*>(malloc(sizeof(float) * size_t(n)));
        }
    }
    // Runs on every early return of the inter functions; free accepts null, so a half-failed
    // allocation needs no special case.
    ~Scratch()
    {
        free(values);
        free(derivs);
    }
    // A copy would own the same pointers and free them twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool ok() const { return values != nullptr && derivs != nullptr; }
};

// A spline along axis 1 through the P values in scratch, evaluated at xv1.
bool finishAxis1(const float* x1, Scratch& s, int P, bool natural, float xv1, float* out)
{
    // This fit cannot be prepared in advance because the values depend on the query's other
    // coordinates. The && keeps spl1inter from reading derivs that were never filled.
    return spl1init(x1, s.values, P, natural, s.derivs) && spl1inter(x1, s.values, s.derivs, P, xv1, out);
}

} // namespace

// Solves the tridiagonal system for the second derivatives at the knots, with y2 and u as work
// space. Knots must ascend, and y2 needs room for n floats. With natural set the end curvature is
// zero, otherwise the end slope is zero. For x = 0, 1, 2 and y = 0, 1, 0 the natural result is 0,
// -3, 0.
bool spl1init(const float* x, const float* y, int n, bool natural, float* y2)
{
    if (n < 2)
        return false;
    float* u = static_cast<float*>(malloc(sizeof(float) * size_t(n)));
    if (u == nullptr)
        return false;
    if (natural) {
        y2[0] = u[0] = 0.0f;
    } else {
        const float h0 = x[1] - x[0];
        y2[0] = -0.5f;
        u[0] = (3.0f / h0) * ((y[1] - y[0]) / h0);
    }
    // Forward elimination: y2[i] temporarily holds the factor of the next unknown and u[i] the
    // reduced right side. Two points skip this loop, which makes the natural curve a straight
    // line.
    for (int i = 1; i < n - 1; ++i) {
        const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0f * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    float qn = 0.0f;
    float un = 0.0f;
    // The last row stays zero for a natural end; here it takes the zero end slope, mirroring the
    // first row.
    if (!natural) {
        const float h = x[n - 1] - x[n - 2];
        qn = 0.5f;
        un = (3.0f / h) * (0.0f - (y[n - 1] - y[n - 2]) / h);
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
    // Back substitution must run downwards, since each y2[k] needs the finished y2[k + 1].
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
    free(u);
    return true;
}

// Writes out only on success. A query outside the knots uses the first or last interval, so the
// end cubic is extrapolated, not clamped.
bool spl1inter(const float* x, const float* y, const float* y2, int n, float xv, float* out)
{
    if (n < 2)
        return false;
    int lo = 0;
    int hi = n - 1;
    // Bisection keeps lo and hi as a bracket and relies on ascending x; a query equal to x[mid]
    // goes to the right-hand interval.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (xv < x[mid])
            hi = mid;
        else
            lo = mid;
    }
    const float h = x[hi] - x[lo];
    if (h == 0.0f) {
        fputs("bad x[] input values, must be distinct!\n", stderr);
        return false;
    }
    // The weights a and b sum to 1, and the cubic terms vanish at both knots, so the curve passes
    // through the data. With the 0, 1, 0 example at xv = 0.5, the result is 0.5 + 1.125 / 6 =
    // 0.6875.
    const float a = (x[hi] - xv) / h;
    const float b = (xv - x[lo]) / h;
    *out = a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0f;
    return true;
}

// Points are used in the order given, so they must already ascend in x. Fewer than two points give
// NaN and set ok to false; ok may be null.
float spline1(std::vector<xyPair> points, float scale, float x, bool* ok)
{
    const int n = int(points.size());
    std::vector<float> xs(size_t(n > 0 ? n : 0));
    std::vector<float> ys(xs.size());
    std::vector<float> y2(xs.size());
    for (int i = 0; i < n; ++i) {
        xs[size_t(i)] = points[size_t(i)].x;
        ys[size_t(i)] = points[size_t(i)].y * scale;
    }
    float value = std::numeric_limits<float>::quiet_NaN();
    const bool done = spl1init(xs.data(), ys.data(), n, true, y2.data()) &&
                      spl1inter(xs.data(), ys.data(), y2.data(), n, x, &value);
    if (ok != nullptr)
        *ok = done;
    return done ? value : std::numeric_limits<float>::quiet_NaN();
}

// Two dimensions, pointer form.
bool spl2init(const float* /*x1*/, const float* x2, float** y, int P, int Q, bool natural, float** y2)
{
    // Each row is fitted on its own along x2; a failure leaves the earlier rows of y2 already
    // written.
    for (int i = 0; i < P; ++i)
        if (!spl1init(x2, y[i], Q, natural, y2[i]))
            return false;
    return P > 0;
}

// Needs at least two rows, although spl2init accepts one, because the closing spline along axis 1
// has P knots. Here natural affects only that closing spline.
bool spl2inter(const float* x1, const float* x2, float** y, float** y2, int P, int Q, bool natural, float xv1,
               float xv2, float* out)
{
    Scratch s(P);
    if (!s.ok())
        return false;
    for (int i = 0; i < P; ++i)
        if (!spl1inter(x2, y[i], y2[i], Q, xv2, &s.values[i]))
            return false;
    return finishAxis1(x1, s, P, natural, xv1, out);
}

// Two dimensions, flat form.
bool spl2init(const float* /*x1*/, const float* x2, const float* y, int P, int Q, bool natural, float* y2)
{
    // Row i starts at i * Q, so the last axis is contiguous.
    for (int i = 0; i < P; ++i)
        if (!spl1init(x2, y + size_t(i) * Q, Q, natural, y2 + size_t(i) * Q))
            return false;
    return P > 0;
}

bool spl2inter(const float* x1, const float* x2, const float* y, const float* y2, int P, int Q, bool natural,
               float xv1, float xv2, float* out)
{
    Scratch s(P);
    if (!s.ok())
        return false;
    for (int i = 0; i < P; ++i)
        if (!spl1inter(x2, y + size_t(i) * Q, y2 + size_t(i) * Q, Q, xv2, &s.values[i]))
            return false;
    return finishAxis1(x1, s, P, natural, xv1, out);
}

// Three dimensions, pointer form.
bool spl3init(const float* /*x1*/, const float* /*x2*/, const float* x3, float*** y, int P, int Q, int R,
              bool natural, float*** y2)
{
    for (int i = 0; i < P; ++i)
        for (int j = 0; j < Q; ++j)
            if (!spl1init(x3, y[i][j], R, natural, y2[i][j]))
                return false;
    return P > 0 && Q > 0;
}

bool spl3inter(const float* x1, const float* x2, const float* x3, float*** y, float*** y2, int P, int Q, int R,
               bool natural, float xv1, float xv2, float xv3, float* out)
{
    Scratch s(P);
    if (!s.ok())
        return false;
    // Each pass collapses one Q by R slab to a single value at (xv2, xv3), with its own scratch
    // arrays inside spl2inter.
    for (int i = 0; i < P; ++i)
        if (!spl2inter(x2, x3, y[i], y2[i], Q, R, natural, xv2, xv3, &s.values[i]))
            return false;
    return finishAxis1(x1, s, P, natural, xv1, out);
}

// Three dimensions, flat form.
bool spl3init(const float* x1, const float* x2, const float* x3, const float* y, int P, int Q, int R,
              bool natural, float* y2)
{
    // Computed in size_t so large grids do not overflow int. With Q = 3 and R = 4, element
    // [1][2][3] is at 12 + 8 + 3 = 23.
    const size_t slab = size_t(Q) * size_t(R);
    for (int i = 0; i < P; ++i)
        if (!spl2init(x1, x3, y + i * slab, Q, R, natural, y2 + i * slab))
            return false;
    (void)x2;
    return P > 0;
}

bool spl3inter(const float* x1, const float* x2, const float* x3, const float* y, const float* y2, int P, int Q,
               int R, bool natural, float xv1, float xv2, float xv3, float* out)
{
    Scratch s(P);
    if (!s.ok())
        return false;
    const size_t slab = size_t(Q) * size_t(R);
    for (int i = 0; i < P; ++i)
        if (!spl2inter(x2, x3, y + i * slab, y2 + i * slab, Q, R, natural, xv2, xv3, &s.values[i]))
            return false;
    return finishAxis1(x1, s, P, natural, xv1, out);
}

// Four dimensions, pointer form.
bool spl4init(const float* x1, const float* x2, const float* x3, const float* x4, float**** y, int P, int Q, int R,
              int S, bool natural, float**** y2)
{
    // Only x4 shapes the stored derivatives; the other axes are fitted during evaluation.
    for (int i = 0; i < P; ++i)
        if (!spl3init(x2, x3, x4, y[i], Q, R, S, natural, y2[i]))
            return false;
    (void)x1;
    return P > 0;
}

bool spl4inter(const float* x1, const float* x2, const float* x3, const float* x4, float**** y, float**** y2,
               int P, int Q, int R, int S, bool natural, float xv1, float xv2, float xv3, float xv4, float* out)
{
    Scratch s(P);
    if (!s.ok())
        return false;
    for (int i = 0; i < P; ++i)
        if (!spl3inter(x2, x3, x4, y[i], y2[i], Q, R, S, natural, xv2, xv3, xv4, &s.values[i]))
            return false;
    return finishAxis1(x1, s, P, natural, xv1, out);
}

// Four dimensions, flat form.
bool spl4init(const float* x1, const float* x2, const float* x3, const float* x4, const float* y, int P, int Q,
              int R, int S, bool natural, float* y2)
{
    const size_t block = size_t(Q) * size_t(R) * size_t(S);
    for (int i = 0; i < P; ++i)
        if (!spl3init(x2, x3, x4, y + i * block, Q, R, S, natural, y2 + i * block))
            return false;
    (void)x1;
    return P > 0;
}

bool spl4inter(const float* x1, const float* x2, const float* x3, const float* x4, const float* y,
               const float* y2, int P, int Q, int R, int S, bool natural, float xv1, float xv2, float xv3, float xv4,
               float* out)
{
    Scratch s(P);
    if (!s.ok())
        return false;
    // Must match the layout used by spl4init, since y and y2 share the same offsets.
    const size_t block = size_t(Q) * size_t(R) * size_t(S);
    for (int i = 0; i < P; ++i)
        if (!spl3inter(x2, x3, x4, y + i * block, y2 + i * block, Q, R, S, natural, xv2, xv3, xv4, &s.values[i]))
            return false;
    return finishAxis1(x1, s, P, natural, xv1, out);
}
