/*
 * Tests allocation, products, transposes, copies and SVD inversion of the matrix type. Small
 * helpers wrap the raw allocations in owning pointers and build matrices from literal rows, so a
 * test that stops at a failed assertion still releases its storage. Inversion works in place with
 * buffers supplied by the caller, which is why tests that need the original afterwards keep a
 * second copy. Refused calls are checked for their return code, and several also for leaving the
 * data untouched.
 */
#include "MatrixToolkit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// Lets unique_ptr release a matrix through the toolkit's own dispose function, which must match
// the allocator; plain delete would not.
struct MatrixDeleter {
    void operator()(MATRIX* m) const { MatrixDispose(m); }
};
struct VectorDeleter {
    void operator()(VECTOR* v) const { VectorDispose(v); }
};
using MatrixPtr = std::unique_ptr<MATRIX, MatrixDeleter>;
using VectorPtr = std::unique_ptr<VECTOR, VectorDeleter>;

MatrixPtr Make(short rows, short cols)
{
    // Starts at a nonzero value so that the check below fails unless the allocator really writes
    // 0.
    short err = 1;
    MatrixPtr m(MatrixAllocate(rows, cols, &err));
    EXPECT_EQ(err, 0);
    return m;
}

// Work storage for the inversion of matrices up to n x n.
struct InverseWork {
    // All buffers are sized for the largest matrix to be inverted; one object can then serve
    // several calls of that size.
    explicit InverseWork(short n)
        : v(Make(n, n)), ut(Make(n, n)), diag(Make(n, n)), prod(Make(n, n))
    {
        short err = 0;
        w.reset(VectorAllocate(n, &err));
        rv1.reset(VectorAllocate(n, &err));
    }
    // Replaces m by its inverse and returns 0, or returns an error code.
    short Invert(MATRIX* m)
    {
        return InvertMatrixSVD(m, w.get(), rv1.get(), v.get(), ut.get(), diag.get(), prod.get());
    }
    MatrixPtr v, ut, diag, prod;
    VectorPtr w, rv1;
};

// The column count comes from the first row, so the list must not be empty and no later row may be
// longer than the first.
MatrixPtr FromRows(std::initializer_list<std::initializer_list<double>> rows)
{
    MatrixPtr m = Make(short(rows.size()), short(rows.begin()->size()));
    int i = 0;
    for (const auto& r : rows) {
        int j = 0;
        for (double x : r)
            m->data[i][j++] = x;
        ++i;
    }
    return m;
}

TEST(MatrixToolkit, AllocationCarriesSpareRowAndColumn)
{
    MatrixPtr m = Make(3, 3);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->rows, 3);
    EXPECT_EQ(m->cols, 3);
    // Four rows of four doubles each: every element is addressable (ASan checks).
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j)
            m->data[i][j] = i * 4 + j;
    // Lowering the count still releases every row (leak check).
    m->rows = 0;
    MatrixDispose(nullptr);
}

TEST(MatrixToolkit, NegativeSizeIsRefused)
{
    short err = 0;
    EXPECT_EQ(MatrixAllocate(-1, 3, &err), nullptr);
    EXPECT_EQ(err, kMatrixSizeError);
    EXPECT_EQ(VectorAllocate(-2, &err), nullptr);
    EXPECT_EQ(err, kMatrixSizeError);
}

TEST(MatrixToolkit, ProductOfKnownMatrices)
{
    MatrixPtr a = FromRows({{1, 2, 3}, {4, 5, 6}});
    MatrixPtr b = FromRows({{7, 8}, {9, 10}, {11, 12}});
    MatrixPtr r = Make(2, 2);
    // The sizes are the inner dimension, the result's columns and the result's rows, in that
    // order. The first element is 1 * 7 + 2 * 9 + 3 * 11 = 58.
    ASSERT_EQ(MulMatrix(a.get(), 3, b.get(), 2, r.get(), 2), 0);
    EXPECT_DOUBLE_EQ(r->data[0][0], 58);
    EXPECT_DOUBLE_EQ(r->data[0][1], 64);
    EXPECT_DOUBLE_EQ(r->data[1][0], 139);
    EXPECT_DOUBLE_EQ(r->data[1][1], 154);
}

TEST(MatrixToolkit, ProductRefusesSizesBeyondItsMatrices)
{
    struct Case {
        const char* name;
        short inner, colsOut, rowsOut;
        short rRows, rCols;
        // Expected lines on stderr, one for each matrix that the sizes do not fit: an inner size
        // of 4 exceeds both A and B, so it gives two.
        size_t beeps;
    };
    const Case cases[] = {
        {"result too small", 3, 3, 3, 2, 3, 1},
        {"result too narrow", 3, 3, 3, 3, 2, 1},
        {"inner beyond A and B", 4, 3, 3, 3, 3, 2},
        {"rows beyond A", 3, 3, 4, 4, 3, 1},
        {"columns beyond B and R", 3, 4, 3, 3, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixPtr a = FromRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        MatrixPtr b = FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
        MatrixPtr r = Make(c.rRows, c.rCols);
        // The fill includes the spare row and column, so a write just past the declared size would
        // also show up.
        for (int i = 0; i <= c.rRows; ++i)
            for (int j = 0; j <= c.rCols; ++j)
                r->data[i][j] = -7.0;
        // Capture starts after the setup and ends right after the call, so only output of the
        // product is counted.
        testing::internal::CaptureStderr();
        EXPECT_EQ(MulMatrix(a.get(), c.inner, b.get(), c.colsOut, r.get(), c.rowsOut),
                  kMatrixSizeError);
        std::string beeps = testing::internal::GetCapturedStderr();
        EXPECT_EQ(size_t(std::count(beeps.begin(), beeps.end(), '\n')), c.beeps);
        // Nothing was written.
        for (int i = 0; i <= c.rRows; ++i)
            for (int j = 0; j <= c.rCols; ++j)
                EXPECT_EQ(r->data[i][j], -7.0);
    }
}

TEST(MatrixToolkit, ProductRefusesResultSharedWithAnInput)
{
    MatrixPtr a = FromRows({{1, 2}, {3, 4}});
    MatrixPtr b = FromRows({{1, 0}, {0, 1}});
    // Writing the result into an input would overwrite elements that later sums still read.
    EXPECT_EQ(MulMatrix(a.get(), 2, b.get(), 2, a.get(), 2), kMatrixSizeError);
    EXPECT_EQ(MulMatrix(a.get(), 2, b.get(), 2, b.get(), 2), kMatrixSizeError);
    EXPECT_EQ(MulMatrix(nullptr, 2, b.get(), 2, a.get(), 2), kMatrixSizeError);
}

TEST(MatrixToolkit, TransposeCopyIdentity)
{
    MatrixPtr a = FromRows({{1, 2, 3}, {4, 5, 6}});
    MatrixPtr t = Make(3, 2);
    ASSERT_EQ(TransposeMatrix(t.get(), a.get()), 0);
    // Row 2, column 1 of the transpose is row 1, column 2 of the source.
    EXPECT_EQ(t->data[2][1], 6);
    EXPECT_EQ(t->data[0][1], 4);
    MatrixPtr small = Make(2, 2);
    EXPECT_EQ(TransposeMatrix(small.get(), a.get()), kMatrixSizeError);
    EXPECT_EQ(CopyMatrix(a.get(), small.get()), kMatrixSizeError);

    MatrixPtr c = Make(3, 4);
    ASSERT_EQ(CopyMatrix(a.get(), c.get()), 0);
    // Copying a 2 x 3 matrix into a larger one leaves the destination's own row count at 3.
    EXPECT_EQ(c->rows, 3);
    EXPECT_EQ(c->data[1][2], 6);

    ASSERT_EQ(IdentityMatrix(c.get()), 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(c->data[i][j], i == j ? 1.0 : 0.0);
}

TEST(MatrixToolkit, InvertWKeepsZeros)
{
    double w[] = {2, 0, -4};
    // A zero must stay zero instead of becoming infinity; the inversion of singular matrices below
    // depends on the same rule.
    InvertWMatrix1(w, 3);
    EXPECT_EQ(w[0], 0.5);
    EXPECT_EQ(w[1], 0.0);
    EXPECT_EQ(w[2], -0.25);
}

TEST(MatrixToolkit, InverseOfDiagonalMatrices)
{
    struct Case {
        const char* name;
        double d[3];
        double inv[3];
    };
    // Only an exact zero is treated as singular. The 1e-300 case shows that no threshold discards
    // tiny values.
    const Case cases[] = {
        {"identity", {1, 1, 1}, {1, 1, 1}},
        {"zero stays zero", {2, 0, 4}, {0.5, 0, 0.25}},
        {"tiny value inverted as it is", {1, 1e-300, 2}, {1, 1e300, 0.5}},
    };
    InverseWork work(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixPtr m = FromRows({{c.d[0], 0, 0}, {0, c.d[1], 0}, {0, 0, c.d[2]}});
        ASSERT_EQ(work.Invert(m.get()), 0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double expected = i == j ? c.inv[i] : 0.0;
                // The tolerance is relative for large entries, 1e288 for an expected 1e300, with a
                // small absolute part for the expected zeros.
                EXPECT_NEAR(m->data[i][j], expected, 1e-12 * std::fabs(expected) + 1e-15);
            }
    }
}

// A singular matrix gives its pseudo-inverse: the four Penrose conditions.
TEST(MatrixToolkit, SingularMatrixGivesPseudoInverse)
{
    // Inversion overwrites m, so the original values are kept here for the product check at the
    // end.
    const double a[3][3] = {{1, 2, 0}, {3, 4, 0}, {0, 0, 0}};
    MatrixPtr m = FromRows({{1, 2, 0}, {3, 4, 0}, {0, 0, 0}});
    InverseWork work(3);
    ASSERT_EQ(work.Invert(m.get()), 0);
    // Expected from the 2 x 2 block: inverse of {{1,2},{3,4}} is {{-2,1},{1.5,-0.5}}.
    const double expected[3][3] = {{-2, 1, 0}, {1.5, -0.5, 0}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m->data[i][j], expected[i][j], 1e-12);
    // A A+ A = A.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    s += a[i][k] * m->data[k][l] * a[l][j];
            EXPECT_NEAR(s, a[i][j], 1e-12);
        }
}

TEST(MatrixToolkit, WellConditioned55InvertsToIdentity)
{
    const short n = 55;
    // The fixed seed makes repeated runs work on the same matrix.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    MatrixPtr a = Make(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a->data[i][j] = dist(rng) + (i == j ? 20.0 : 0.0); // diagonally dominant
    MatrixPtr inv = Make(n, n);
    // The copy is inverted and a stays intact for the product below.
    ASSERT_EQ(CopyMatrix(a.get(), inv.get()), 0);
    InverseWork work(n);
    ASSERT_EQ(work.Invert(inv.get()), 0);
    MatrixPtr prod = Make(n, n);
    ASSERT_EQ(MulMatrix(inv.get(), n, a.get(), n, prod.get(), n), 0);
    double worst = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            worst = std::max(worst, std::fabs(prod->data[i][j] - (i == j ? 1.0 : 0.0)));
    EXPECT_LT(worst, 1e-9);
}

TEST(MatrixToolkit, InversionRefusesWrongShapesAndSmallWork)
{
    InverseWork work(3);
    MatrixPtr rect = Make(3, 2);
    EXPECT_EQ(work.Invert(rect.get()), kMatrixSizeError);
    // This one is square but larger than the 3 x 3 work storage, so it must be refused before
    // anything is changed.
    MatrixPtr big = Make(4, 4);
    IdentityMatrix(big.get());
    EXPECT_EQ(work.Invert(big.get()), kMatrixSizeError);
    EXPECT_EQ(big->data[0][0], 1.0);
}

} // namespace
