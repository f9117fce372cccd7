/*
 * Checks how TransferFunction counts its curves and that it owns its tables: one test builds it
 * from null and non-null curve pointers, the other copies, clears and assigns filled objects.
 */
#include <vector>

#include <gtest/gtest.h>

#include "TransferFunction.h"

TEST(TransferFunction, CountFollowsTheGivenCurves)
{
    const uint16_t a[4] = { 0, 100, 200, 300 };
    const uint16_t b[4] = { 1, 2, 3, 4 };
    const uint16_t c[4] = { 9, 8, 7, 6 };
    struct Case
    {
        const char* name;
        const uint16_t* curves[3];
        int count;
    };
    // Counting stops at the first null pointer, so a, null, c gives 1 and null, b, c gives 0.
    const Case cases[] = {
        { "none", { nullptr, b, c }, 0 },
        { "one", { a, nullptr, nullptr }, 1 },
        { "first and third", { a, nullptr, c }, 1 },
        { "two", { a, b, nullptr }, 2 },
        { "three", { a, b, c }, 3 },
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TransferFunction f(4, t.curves[0], t.curves[1], t.curves[2]);
        EXPECT_EQ(f.count(), t.count);
        EXPECT_EQ(f.size(), t.count ? 4 : 0);
        for (int i = 0; i < t.count; ++i) {
            ASSERT_NE(f.transferFunction(i), nullptr);
            EXPECT_NE(f.transferFunction(i), t.curves[i]); // a table of its own
            EXPECT_EQ(f.transferFunction(i)[3], t.curves[i][3]);
        }
        // The indices just outside 0..count-1 must give null; for the empty object the second
        // probe is index 0.
        EXPECT_EQ(f.transferFunction(-1), nullptr);
        EXPECT_EQ(f.transferFunction(t.count), nullptr);
    }
    // With a size of 0 even three valid curves give no count.
    EXPECT_EQ(TransferFunction(0, a, b, c).count(), 0);
}

TEST(TransferFunction, CopiesAreIndependent)
{
    std::vector<uint16_t> r(256), g(256), b(256);
    for (int i = 0; i < 256; ++i) {
        r[i] = static_cast<uint16_t>(i * 256);
        g[i] = static_cast<uint16_t>(i * 128);
        // The three ramps differ, so a swapped channel would show; entry 10 here is 65535 - 10 =
        // 65525.
        b[i] = static_cast<uint16_t>(65535 - i);
    }
    TransferFunction source(256, r.data(), g.data(), b.data());
    TransferFunction copy(source);
    ASSERT_EQ(copy.count(), 3);
    EXPECT_NE(copy.transferFunction(2), source.transferFunction(2));
    EXPECT_EQ(copy.transferFunction(2)[10], 65525);
    // Clearing the copy must leave source untouched, which its last green entry shows.
    copy.clear();
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(copy.size(), 0);
    EXPECT_EQ(copy.transferFunction(0), nullptr);
    EXPECT_EQ(source.transferFunction(1)[255], 255 * 128);

    TransferFunction assigned;
    assigned = source;
    EXPECT_EQ(assigned.count(), 3);
    EXPECT_EQ(assigned.transferFunction(0)[1], 256);
}
