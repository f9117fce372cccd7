// Interpolating cubic splines: one dimension and tensor-product extensions to
// two, three and four dimensions, as nested pointer arrays or flat row-order
// arrays (last index fastest). Knots ascend along every axis.
#ifndef OSTREL_ENGINE_SPLINES_H
#define OSTREL_ENGINE_SPLINES_H

#include <vector>

struct xyPair {
    float x;
    float y;
};

// Natural cubic spline through (x, scale * y) evaluated at x. Needs at least
// two points and distinct x around x; otherwise *ok (when given) is false and
// the result is NaN.
float spline1(std::vector<xyPair> points, float scale, float x, bool* ok = nullptr);

// Second derivatives into y2; natural ends, or zero end slopes when natural is
// false. False when n < 2 or no work memory.
bool spl1init(const float* x, const float* y, int n, bool natural, float* y2);
// Spline value at xv into out; false (out untouched, message on stderr) when
// the bracketing knots coincide, or n < 2.
bool spl1inter(const float* x, const float* y, const float* y2, int n, float xv, float* out);

// Two dimensions: y[P][Q]; init splines along axis 2.
bool spl2init(const float* x1, const float* x2, float** y, int P, int Q, bool natural, float** y2);
bool spl2inter(const float* x1, const float* x2, float** y, float** y2, int P, int Q, bool natural,
               float xv1, float xv2, float* out);
bool spl2init(const float* x1, const float* x2, const float* y, int P, int Q, bool natural, float* y2);
bool spl2inter(const float* x1, const float* x2, const float* y, const float* y2, int P, int Q, bool natural,
               float xv1, float xv2, float* out);

// Three dimensions: y[P][Q][R]; init splines along axis 3.
bool spl3init(const float* x1, const float* x2, const float* x3, float*** y, int P, int Q, int R, bool natural,
              float*** y2);
bool spl3inter(const float* x1, const float* x2, const float* x3, float*** y, float*** y2, int P, int Q, int R,
               bool natural, float xv1, float xv2, float xv3, float* out);
bool spl3init(const float* x1, const float* x2, const float* x3, const float* y, int P, int Q, int R,
              bool natural, float* y2);
bool spl3inter(const float* x1, const float* x2, const float* x3, const float* y, const float* y2, int P, int Q,
               int R, bool natural, float xv1, float xv2, float xv3, float* out);

// Four dimensions: y[P][Q][R][S]; init splines along axis 4.
bool spl4init(const float* x1, const float* x2, const float* x3, const float* x4, float**** y, int P, int Q, int R,
              int S, bool natural, float**** y2);
bool spl4inter(const float* x1, const float* x2, const float* x3, const float* x4, float**** y, float**** y2,
               int P, int Q, int R, int S, bool natural, float xv1, float xv2, float xv3, float xv4, float* out);
bool spl4init(const float* x1, const float* x2, const float* x3, const float* x4, const float* y, int P, int Q,
              int R, int S, bool natural, float* y2);
bool spl4inter(const float* x1, const float* x2, const float* x3, const float* x4, const float* y,
               const float* y2, int P, int Q, int R, int S, bool natural, float xv1, float xv2, float xv3, float xv4,
               float* out);

#endif // OSTREL_ENGINE_SPLINES_H
