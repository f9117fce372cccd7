/*
 * Checks cubic spline interpolation in one to four dimensions against values that can be worked
 * out by hand. The init functions fill an array of second derivatives, and the inter functions
 * need that array together with the same knots, data and sizes, so init has to run first. spline1
 * does both steps in one call and reports through its ok flag. The multi-dimensional cases run the
 * same data once through nested pointers and once through a flat array.
 */
#include "Splines.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

TEST(Splines, PublishedCases)
{
    struct Case {
        const char* name;
        std::vector<xyPair> points;
        float scale;
        float x;
        float expected;
    };
    // The scale multiplies the result: the line gives 10 at x = 5, and 0.5 makes it 5. The hump
    // has second derivatives 0, -3, 0, so at 0.5 the chord value 0.5 gains 0.375 * 3 / 6 = 0.1875.
    // Outside the knots the end cubic simply continues: 1.5x - 0.5x^3 at -1 gives -1, where a
    // straight extension would give -1.5.
    const Case cases[] = {
        {"line", {{0.0f, 0.0f}, {10.0f, 20.0f}}, 0.5f, 5.0f, 5.0f},
        {"hump", {{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}}, 1.0f, 0.5f, 0.6875f},
        {"hump at a knot", {{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}}, 1.0f, 1.0f, 1.0f},
        {"left of the first knot", {{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}}, 1.0f, -1.0f, -1.0f},
        {"right of the last knot", {{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}}, 1.0f, 3.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts out false, so success has to be reported actively.
        bool ok = false;
        EXPECT_NEAR(spline1(c.points, c.scale, c.x, &ok), c.expected, 1e-5);
        EXPECT_TRUE(ok);
    }
}

TEST(Splines, SecondDerivatives)
{
    const float x[] = {0.0f, 1.0f, 2.0f};
    const float y[] = {0.0f, 1.0f, 0.0f};
    float y2[3];
    // With true the curvature is zero at both ends. The middle value then solves (2 / 3) * y2 = -1
    // - 1, the change of slope, which gives -3.
    ASSERT_TRUE(spl1init(x, y, 3, true, y2));
    EXPECT_NEAR(y2[0], 0.0f, 1e-6);
    EXPECT_NEAR(y2[1], -3.0f, 1e-6);
    EXPECT_NEAR(y2[2], 0.0f, 1e-6);

    // Zero end slopes.
    ASSERT_TRUE(spl1init(x, y, 2, false, y2));
    EXPECT_NEAR(y2[0], 6.0f, 1e-5);
    EXPECT_NEAR(y2[1], -6.0f, 1e-5);
    float v = 0.0f;
    ASSERT_TRUE(spl1inter(x, y, y2, 2, 0.5f, &v));
    EXPECT_NEAR(v, 0.5f, 1e-6);
}

TEST(Splines, FailuresDoNotEndTheProcess)
{
    bool ok = true;
    testing::internal::CaptureStderr();
    // Two points share x = 0, so the interval between them has no width to divide by. The caller
    // gets a cleared flag and NaN, and the message must match to the letter.
    const float v = spline1({{0.0f, 0.0f}, {0.0f, 1.0f}, {2.0f, 0.0f}}, 1.0f, -0.5f, &ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad x[] input values, must be distinct!\n");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::isnan(v));

    // Set back to true before each call, so that a failure has to clear it. One point and no
    // points are both too few for a spline.
    ok = true;
    spline1({{1.0f, 1.0f}}, 1.0f, 1.0f, &ok);
    EXPECT_FALSE(ok);
    ok = true;
    spline1({}, 1.0f, 1.0f, &ok);
    EXPECT_FALSE(ok);
}

namespace {

// Like f3 and f4, it multiplies different arguments but never squares one. Along any single axis
// it is a straight line, so the second derivatives are zero and interpolation is exact up to float
// rounding.
float f2(float a, float b)
{
    return a * b + 2.0f * a - b + 1.0f;
}

float f3(float a, float b, float c)
{
    return a * b + c * 0.5f - a * c + 3.0f;
}

float f4(float a, float b, float c, float d)
{
    return a * d + b * c - d + 2.0f;
}

} // namespace

// Multilinear data is reproduced exactly by natural splines along each axis,
// in both storage forms.
TEST(Splines, MultiDimensionalFormsReproduceMultilinearData)
{
    // P, Q and R differ, so swapping two of them in the index arithmetic reads wrong cells. The
    // knots are partly uneven in spacing, and the test point lies between knots on every axis.
    const int P = 4, Q = 5, R = 3, S = 4;
    const float x1[] = {0.0f, 1.0f, 2.5f, 4.0f};
    const float x2[] = {-1.0f, 0.0f, 1.0f, 2.0f, 3.0f};
    const float x3[] = {0.0f, 2.0f, 5.0f};
    const float x4[] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float at[] = {1.7f, 0.3f, 3.2f, 2.6f};

    // 2-D.
    std::vector<float> flat2(P * Q), d2(P * Q);
    std::vector<float*> rows2(P), drows2(P);
    for (int i = 0; i < P; ++i) {
        // The row pointers refer into the flat arrays, so both storage forms read the same data.
        // The vectors have their final size already; growing one later would leave the pointers
        // dangling.
        rows2[i] = &flat2[size_t(i) * Q];
        drows2[i] = &d2[size_t(i) * Q];
        for (int j = 0; j < Q; ++j)
            flat2[size_t(i) * Q + j] = f2(x1[i], x2[j]);
    }
    // A separate target for the flat form, so it can't pass on derivatives left by the pointer
    // form.
    std::vector<float> d2flat(P * Q);
    float v = 0.0f;
    ASSERT_TRUE(spl2init(x1, x2, rows2.data(), P, Q, true, drows2.data()));
    ASSERT_TRUE(spl2inter(x1, x2, rows2.data(), drows2.data(), P, Q, true, at[0], at[1], &v));
    EXPECT_NEAR(v, f2(at[0], at[1]), 1e-4);
    ASSERT_TRUE(spl2init(x1, x2, flat2.data(), P, Q, true, d2flat.data()));
    ASSERT_TRUE(spl2inter(x1, x2, flat2.data(), d2flat.data(), P, Q, true, at[0], at[1], &v));
    EXPECT_NEAR(v, f2(at[0], at[1]), 1e-4);

    // 3-D.
    std::vector<float> flat3(P * Q * R), d3(P * Q * R), d3flat(P * Q * R);
    std::vector<float*> rows3(P * Q), drows3(P * Q);
    std::vector<float**> slabs3(P), dslabs3(P);
    for (int i = 0; i < P; ++i) {
        // Two pointer levels: a slab points to its Q rows, and a row to its R values. Cell (1, 2,
        // 1) is at (1 * 5 + 2) * 3 + 1 = 22.
        slabs3[i] = &rows3[size_t(i) * Q];
        dslabs3[i] = &drows3[size_t(i) * Q];
        for (int j = 0; j < Q; ++j) {
            rows3[size_t(i) * Q + j] = &flat3[(size_t(i) * Q + j) * R];
            drows3[size_t(i) * Q + j] = &d3[(size_t(i) * Q + j) * R];
            for (int k = 0; k < R; ++k)
                flat3[(size_t(i) * Q + j) * R + k] = f3(x1[i], x2[j], x3[k]);
        }
    }
    ASSERT_TRUE(spl3init(x1, x2, x3, slabs3.data(), P, Q, R, true, dslabs3.data()));
    ASSERT_TRUE(spl3inter(x1, x2, x3, slabs3.data(), dslabs3.data(), P, Q, R, true, at[0], at[1], at[2], &v));
    EXPECT_NEAR(v, f3(at[0], at[1], at[2]), 1e-4);
    ASSERT_TRUE(spl3init(x1, x2, x3, flat3.data(), P, Q, R, true, d3flat.data()));
    ASSERT_TRUE(spl3inter(x1, x2, x3, flat3.data(), d3flat.data(), P, Q, R, true, at[0], at[1], at[2], &v));
    EXPECT_NEAR(v, f3(at[0], at[1], at[2]), 1e-4);

    // 4-D.
    const size_t n4 = size_t(P) * Q * R * S;
    std::vector<float> flat4(n4), d4(n4), d4flat(n4);
    std::vector<float*> rows4(size_t(P) * Q * R), drows4(size_t(P) * Q * R);
    std::vector<float**> slabs4(size_t(P) * Q), dslabs4(size_t(P) * Q);
    std::vector<float***> blocks4(P), dblocks4(P);
    for (int i = 0; i < P; ++i) {
        blocks4[i] = &slabs4[size_t(i) * Q];
        dblocks4[i] = &dslabs4[size_t(i) * Q];
        for (int j = 0; j < Q; ++j) {
            // The index is built up level by level: ij numbers the rows of a slab, ijk the runs of
            // S values. Cell (1, 2, 1, 3) has ij = 7, ijk = 22 and flat place 22 * 4 + 3 = 91.
            const size_t ij = size_t(i) * Q + j;
            slabs4[ij] = &rows4[ij * R];
            dslabs4[ij] = &drows4[ij * R];
            for (int k = 0; k < R; ++k) {
                const size_t ijk = ij * R + k;
                rows4[ijk] = &flat4[ijk * S];
                drows4[ijk] = &d4[ijk * S];
                for (int l = 0; l < S; ++l)
                    flat4[ijk * S + l] = f4(x1[i], x2[j], x3[k], x4[l]);
            }
        }
    }
    // 1.7 * 2.6 + 0.3 * 3.2 - 2.6 + 2 = 4.78; both storage forms must reach it.
    const float want = f4(at[0], at[1], at[2], at[3]);
    ASSERT_TRUE(spl4init(x1, x2, x3, x4, blocks4.data(), P, Q, R, S, true, dblocks4.data()));
    ASSERT_TRUE(spl4inter(x1, x2, x3, x4, blocks4.data(), dblocks4.data(), P, Q, R, S, true, at[0], at[1], at[2],
                          at[3], &v));
    EXPECT_NEAR(v, want, 1e-4);
    ASSERT_TRUE(spl4init(x1, x2, x3, x4, flat4.data(), P, Q, R, S, true, d4flat.data()));
    ASSERT_TRUE(spl4inter(x1, x2, x3, x4, flat4.data(), d4flat.data(), P, Q, R, S, true, at[0], at[1], at[2], at[3],
                          &v));
    EXPECT_NEAR(v, want, 1e-4);
}
