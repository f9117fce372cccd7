/*
 * Allocates and releases matrices and vectors of doubles, and multiplies, copies, transposes and
 * inverts matrices. Callers count from 0, while the decomposition behind the inversion counts from
 * 1, so InvertMatrixSVD shifts the matrix into its spare row and column, decomposes it and shifts
 * the results back. It then forms the inverse as a product of three matrices, working only in
 * storage that the caller passes in. A matrix that does not fit its operation is refused with a
 * result code before anything is written.
 */
#include "MatrixToolkit.h"

#include <cmath>
#include <cstdlib>

#include "SysBeep.h"

namespace {

const short kOutOfMemory = -108;
const int kMaxSvdSweeps = 30; // convergence tests per singular value

// sqrt(a^2 + b^2) without overflow.
double Hypot(double a, double b)
{
    // The larger side is factored out, so only a ratio of at most 1 is squared: for 3 and 4, r is
    // 0.75 and 4 * sqrt(1.5625) = 5.
    double absA = std::fabs(a);
    double absB = std::fabs(b);
    if (absA > absB) {
        double r = absB / absA;
        return absA * std::sqrt(1.0 + r * r);
    }
    // Reached with 0 only when both sides are 0, where the ratio below would be 0 / 0.
    if (absB == 0.0)
        return 0.0;
    double r = absA / absB;
    return absB * std::sqrt(1.0 + r * r);
}

// A sign of 0 counts as positive, so the magnitude is kept where a multiplication by the sign
// would lose it.
double WithSign(double magnitude, double sign)
{
    return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// The counts are tested as well as the allocation, so a matrix whose counts were lowered no longer
// passes for its old size. With 0, 0 this is a plain test that the matrix is allocated and its
// counts are consistent.
bool Holds(const MATRIX* m, int rows, int cols)
{
    return m && m->data && rows <= m->rows && cols <= m->cols && m->rows <= m->allocRows &&
           m->cols <= m->allocCols;
}

// Moves every element of the n x n block one row down and one column right.
void ShiftUp(double** a, int n)
{
    // Runs from the last element back so that each one is read before it is overwritten: for n =
    // 2, a[1][1] moves to a[2][2] before a[0][0] takes its place.
    for (int i = n - 1; i >= 0; --i)
        for (int j = n - 1; j >= 0; --j)
            a[i + 1][j + 1] = a[i][j];
}

// Undoes ShiftUp. It must run forwards, again so that each element is read before it is
// overwritten; the spare last row and column keep old values.
void ShiftDown(double** a, int n)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a[i][j] = a[i + 1][j + 1];
}

// Singular value decomposition of a[1..n][1..n] = U W V^T in place (U in a),
// Golub-Reinsch: Householder bidiagonalisation, then implicit-shift QR.
short Decompose(double** a, int n, double* w, double** v, double* rv1)
{
    // m counts rows and n columns; they are equal here, so tests such as i <= m hold on each pass.
    const int m = n;
    double g = 0.0, scale = 0.0, anorm = 0.0;
    int l = 1;

    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        // Stores the off-diagonal element left by the previous pass's row step. On the first pass
        // g is 0, so rv1[1] is 0, and the search for a split further down relies on that.
        rv1[i] = scale * g;
        g = 0.0;
        double s = 0.0;
        scale = 0.0;
        if (i <= m) {
            for (int k = i; k <= m; ++k)
                scale += std::fabs(a[k][i]);
            // A column of zeros needs no reflection, and skipping it avoids a division by 0.
            // Dividing by the sum of magnitudes keeps the squares from overflowing or vanishing.
            if (scale != 0.0) {
                for (int k = i; k <= m; ++k) {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                double f = a[i][i];
                // g takes the sign opposite to f, so f - g adds magnitudes and loses no digits. h
                // is then minus half the squared length of the reflection vector, which makes the
                // update below a reflection. A column of 3 and 4 ends with w = -5.
                g = -WithSign(std::sqrt(s), f);
                double h = f * g - s;
                a[i][i] = f - g;
                for (int j = l; j <= n; ++j) {
                    s = 0.0;
                    for (int k = i; k <= m; ++k)
                        s += a[k][i] * a[k][j];
                    f = s / h;
                    for (int k = i; k <= m; ++k)
                        a[k][j] += f * a[k][i];
                }
                // The reflection vector stays in the column, back at its original scale, because U
                // is built from it later.
                for (int k = i; k <= m; ++k)
                    a[k][i] *= scale;
            }
        }
        w[i] = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        // The same step for the part of row i right of the diagonal; the last row has no such
        // part.
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k)
                scale += std::fabs(a[i][k]);
            if (scale != 0.0) {
                for (int k = l; k <= n; ++k) {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                double f = a[i][l];
                g = -WithSign(std::sqrt(s), f);
                double h = f * g - s;
                a[i][l] = f - g;
                for (int k = l; k <= n; ++k)
                    rv1[k] = a[i][k] / h;
                for (int j = l; j <= m; ++j) {
                    s = 0.0;
                    for (int k = l; k <= n; ++k)
                        s += a[j][k] * a[i][k];
                    for (int k = l; k <= n; ++k)
                        a[j][k] += s * rv1[k];
                }
                for (int k = l; k <= n; ++k)
                    a[i][k] *= scale;
            }
        }
        // anorm ends as the largest such sum and is the yardstick by which the diagonalisation
        // calls an element negligible.
        double bound = std::fabs(w[i]) + std::fabs(rv1[i]);
        if (bound > anorm)
            anorm = bound;
    }

    // Right-hand transformations into V.
    for (int i = n; i >= 1; --i) {
        // Working from the last column back, each pass needs only the finished block to the lower
        // right. l and g still hold i + 1 and rv1[i + 1] from the pass before, so they must be
        // updated at the end of the pass.
        if (i < n) {
            if (g != 0.0) {
                // Divides twice because the product a[i][l] * g could underflow.
                for (int j = l; j <= n; ++j)
                    v[j][i] = (a[i][j] / a[i][l]) / g;
                for (int j = l; j <= n; ++j) {
                    double s = 0.0;
                    for (int k = l; k <= n; ++k)
                        s += a[i][k] * v[k][j];
                    for (int k = l; k <= n; ++k)
                        v[k][j] += s * v[k][i];
                }
            }
            for (int j = l; j <= n; ++j) {
                v[i][j] = 0.0;
                v[j][i] = 0.0;
            }
        }
        v[i][i] = 1.0;
        g = rv1[i];
        l = i;
    }

    // Left-hand transformations into U (in a).
    for (int i = (m < n ? m : n); i >= 1; --i) {
        l = i + 1;
        g = w[i];
        for (int j = l; j <= n; ++j)
            a[i][j] = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                double s = 0.0;
                for (int k = l; k <= m; ++k)
                    s += a[k][i] * a[k][j];
                double f = (s / a[i][i]) * g;
                for (int k = i; k <= m; ++k)
                    a[k][j] += f * a[k][i];
            }
            for (int j = i; j <= m; ++j)
                a[j][i] *= g;
        } else {
            // With w[i] at 0 there is no reflection to apply, so the column starts as a unit
            // column once 1 is added to its diagonal.
            for (int j = i; j <= m; ++j)
                a[j][i] = 0.0;
        }
        a[i][i] += 1.0;
    }

    // Diagonalise the bidiagonal form.
    for (int k = n; k >= 1; --k) {
        // Singular values are settled from the last to the first. Each pass tests once and then
        // makes one QR step, so 30 tests allow 29 steps.
        for (int its = 1; its <= kMaxSvdSweeps; ++its) {
            bool cancel = true;
            int nm = 0;
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                // Looks upwards for an element too small to change anorm in double precision,
                // where the block can be split. Since rv1[1] stays 0, the search stops at l = 1
                // before w[0] would be read.
                if (std::fabs(rv1[l]) + anorm == anorm) {
                    cancel = false;
                    break;
                }
                if (std::fabs(w[nm]) + anorm == anorm)
                    break;
            }
            // Here w[nm] is negligible but rv1[l] is not. Rotations of column nm with columns l to
            // k remove rv1[l], and U takes the same rotations so that the product of the three
            // factors is kept.
            if (cancel) {
                double c = 0.0, s = 1.0;
                for (int i = l; i <= k; ++i) {
                    double f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) + anorm == anorm)
                        break;
                    g = w[i];
                    double h = Hypot(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 1; j <= m; ++j) {
                        double y = a[j][nm];
                        double z = a[j][i];
                        a[j][nm] = y * c + z * s;
                        a[j][i] = z * c - y * s;
                    }
                }
            }
            double z = w[k];
            // A block of one element is finished. A negative value is made positive by turning the
            // sign of V's column, which leaves U W V^T unchanged.
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 1; j <= n; ++j)
                        v[j][k] = -v[j][k];
                }
                break;
            }
            if (its == kMaxSvdSweeps)
                return kMatrixNoConvergence;
            double x = w[l];
            nm = k - 1;
            double y = w[nm];
            g = rv1[nm];
            double h = rv1[k];
            // The shift is taken from the trailing 2 x 2 part of the block; f then starts the
            // first rotation of the step.
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Hypot(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + WithSign(g, f))) - h)) / x;
            double c = 1.0, s = 1.0;
            // Each j makes one rotation from the right, collected in V, and one from the left,
            // collected in U. Together they push the unwanted element down and out, so that the
            // block is bidiagonal again at the end.
            for (int j = l; j <= nm; ++j) {
                int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = Hypot(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 1; jj <= n; ++jj) {
                    x = v[jj][j];
                    z = v[jj][i];
                    v[jj][j] = x * c + z * s;
                    v[jj][i] = z * c - x * s;
                }
                z = Hypot(f, h);
                w[j] = z;
                // When z is 0 any rotation will do, so c and s keep their values and the division
                // is skipped.
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 1; jj <= m; ++jj) {
                    y = a[jj][j];
                    z = a[jj][i];
                    a[jj][j] = y * c + z * s;
                    a[jj][i] = z * c - y * s;
                }
            }
            // The last f and x become the new off-diagonal and diagonal elements at k, and the 0
            // keeps the block separate from what lies above it.
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
    return 0;
}

} // namespace

// *err must be checked even when the result is not null: if the pointer array or a row could not
// be allocated, a record still comes back and has to go to MatrixDispose. Elements start at 0.
MATRIX* MatrixAllocate(short rows, short cols, short* err)
{
    *err = 0;
    if (rows < 0 || cols < 0) {
        *err = kMatrixSizeError;
        return nullptr;
    }
    MATRIX* m = static_cast<MATRIX*>(std::calloc(1, sizeof(MATRIX)));
    if (!m) {
        *err = kOutOfMemory;
        return nullptr;
    }
    m->data = static_cast<double**>(std::calloc(size_t(rows) + 1, sizeof(double*)));
    if (!m->data) {
        *err = kOutOfMemory;
        return m;
    }
    m->rows = uint16_t(rows);
    m->cols = uint16_t(cols);
    m->allocRows = uint16_t(rows);
    m->allocCols = uint16_t(cols);
    for (int i = 0; i <= rows; ++i) {
        m->data[i] = static_cast<double*>(std::calloc(size_t(cols) + 1, sizeof(double)));
        if (!m->data[i])
            *err = kOutOfMemory;
    }
    return m;
}

// Also takes a partly built matrix: free accepts the null rows, and without a pointer array only
// the record is released.
void MatrixDispose(MATRIX* m)
{
    if (!m)
        return;
    if (m->data) {
        // By the allocated size: `rows` may have been lowered since.
        for (int i = 0; i <= m->allocRows; ++i)
            std::free(m->data[i]);
        std::free(m->data);
    }
    std::free(m);
}

// When only the data allocation fails, a record with null data and count 0 comes back with *err
// set, and still has to go to VectorDispose.
VECTOR* VectorAllocate(short count, short* err)
{
    *err = 0;
    if (count < 0) {
        *err = kMatrixSizeError;
        return nullptr;
    }
    VECTOR* v = static_cast<VECTOR*>(std::calloc(1, sizeof(VECTOR)));
    if (!v) {
        *err = kOutOfMemory;
        return nullptr;
    }
    v->data = static_cast<double*>(std::calloc(size_t(count) + 1, sizeof(double)));
    if (!v->data) {
        *err = kOutOfMemory;
        return v;
    }
    v->count = count;
    return v;
}

void VectorDispose(VECTOR* v)
{
    if (!v)
        return;
    std::free(v->data);
    std::free(v);
}

// The arguments set the range, not the matrices' counts, so leading parts can be multiplied and
// elements of R outside that range keep their values. A row 1, 2 and a column 3, 4 with inner 2
// give 3 + 8 = 11; inner 0 gives zeros.
short MulMatrix(MATRIX* A, short inner, MATRIX* B, short colsOut, MATRIX* R, short rowsOut)
{
    if (!Holds(A, 0, 0) || !Holds(B, 0, 0) || !Holds(R, 0, 0) || inner < 0 || colsOut < 0 ||
        rowsOut < 0)
        return kMatrixSizeError;
    // One beep for each size that a matrix cannot hold.
    const bool tooSmall[] = {A->cols < inner, A->rows < rowsOut, B->rows < inner,
                             B->cols < colsOut, R->rows < rowsOut, R->cols < colsOut};
    bool refused = false;
    for (bool t : tooSmall) {
        if (t) {
            SysBeep(1);
            refused = true;
        }
    }
    // R cannot double as a factor, since writing its rows would destroy values that later sums
    // still read.
    if (refused || R == A || R == B)
        return kMatrixSizeError;
    for (int i = 0; i < rowsOut; ++i) {
        const double* a = A->data[i];
        double* r = R->data[i];
        for (int j = 0; j < colsOut; ++j) {
            double sum = 0.0;
            for (int k = 0; k < inner; ++k)
                sum += a[k] * B->data[k][j];
            r[j] = sum;
        }
    }
    return 0;
}

// In place is refused because an element would be overwritten before its mirror position had been
// read.
short TransposeMatrix(MATRIX* dst, MATRIX* src)
{
    if (!src || !Holds(dst, src->cols, src->rows) || !src->data || dst == src)
        return kMatrixSizeError;
    for (int i = 0; i < src->rows; ++i)
        for (int j = 0; j < src->cols; ++j)
            dst->data[j][i] = src->data[i][j];
    return 0;
}

short CopyMatrix(MATRIX* src, MATRIX* dst)
{
    if (!src || !src->data || !Holds(dst, src->rows, src->cols))
        return kMatrixSizeError;
    for (int i = 0; i < src->rows; ++i)
        for (int j = 0; j < src->cols; ++j)
            dst->data[i][j] = src->data[i][j];
    return 0;
}

// Works over the current counts and takes rectangular matrices too: 2 x 3 gives the rows 1 0 0 and
// 0 1 0.
short IdentityMatrix(MATRIX* m)
{
    if (!m || !m->data)
        return kMatrixSizeError;
    for (int i = 0; i < m->rows; ++i)
        for (int j = 0; j < m->cols; ++j)
            m->data[i][j] = (i == j) ? 1.0 : 0.0;
    return 0;
}

// Keeping zeros avoids a division by 0 and drops that direction from the product, so
// InvertMatrixSVD yields a pseudo-inverse for a singular matrix. Values 4, 0, 0.5 become 0.25, 0,
// 2.
void InvertWMatrix1(double* values, short count)
{
    for (int i = 0; i < count; ++i)
        if (values[i] != 0.0)
            values[i] = 1.0 / values[i];
}

// The work matrices and vectors must be separate storage, distinct from m and from each other. For
// the 1 x 1 matrix 2, the decomposition gives U = -1, W = 2 and V = -1, and the product -1 * 0.5 *
// -1 puts 0.5 into m.
short InvertMatrixSVD(MATRIX* m, VECTOR* w, VECTOR* rv1, MATRIX* v, MATRIX* ut, MATRIX* diag,
                      MATRIX* prod)
{
    if (!m || !m->data || m->rows != m->cols)
        return kMatrixSizeError;
    const int n = m->rows;
    // Indices from 1 need n + 1 places; the spare row and column give them.
    if (!w || !w->data || w->count < n || !rv1 || !rv1->data || rv1->count < n ||
        !Holds(v, n, n) || !Holds(ut, n, n) || !Holds(diag, n, n) || !Holds(prod, n, n) ||
        m->allocRows < n || m->allocCols < n)
        return kMatrixSizeError;
    if (n == 0)
        return 0;

    ShiftUp(m->data, n);
    short err = Decompose(m->data, n, w->data, v->data, rv1->data);
    if (err != 0)
        return err;
    ShiftDown(m->data, n);
    ShiftDown(v->data, n);
    for (int i = 0; i < n; ++i) {
        w->data[i] = w->data[i + 1];
        rv1->data[i] = rv1->data[i + 1];
    }

    // m^-1 = V * diag(1/W) * U^T.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            ut->data[j][i] = m->data[i][j];
    // The reciprocals replace W in the caller's vector, so after a success w no longer holds the
    // singular values.
    InvertWMatrix1(w->data, short(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            diag->data[i][j] = (i == j) ? w->data[i] : 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += v->data[i][k] * diag->data[k][j];
            prod->data[i][j] = sum;
        }
    // ut already holds the transpose of U, so m is free to receive the result.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += prod->data[i][k] * ut->data[k][j];
            m->data[i][j] = sum;
        }
    return 0;
}
