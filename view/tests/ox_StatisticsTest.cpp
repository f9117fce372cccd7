/*
 * Checks a weighted value set through its public calls: values go in with a count, and summary
 * figures come out. One group of tests covers sets without usable data, another runs a table of
 * quantile cases, and the rest cover merging, copying and weighting by count. Each test builds its
 * own sets, so no state passes between them.
 */
#include <initializer_list>

#include <gtest/gtest.h>

#include "ox_Statistics.h"

namespace {

ox_Statistics setOf(std::initializer_list<double> values)
{
    ox_Statistics s;
    for (double v : values)
        s.add(v, 1);
    return s;
}

TEST(Statistics, EmptySetAnswersZero)
{
    const ox_Statistics s;
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.count(), 0);
    for (double v : { s.minimum(), s.maximum(), s.average(), s.median(), s.quantile(0.0), s.quantile(0.9),
                      s.quantile(1.0) })
        EXPECT_EQ(v, 0.0);
}

TEST(Statistics, QuantileTable)
{
    struct Case {
        const char* name;
        ox_Statistics set;
        double q;
        double expected;
    };
    // Between two entries the expected result is interpolated by running count. For 1,3 at 0.75
    // the target is 2 x 0.75 = 1.5, halfway from count 1 to count 2, so halfway from 1 to 3: 2.0.
    const Case cases[] = {
        // The running count equals N x q at the first value: that value.
        { "1,2,3 median between the first two", setOf({ 1, 2, 3 }), 0.5, 1.5 },
        { "1,2,3,4 median", setOf({ 1, 2, 3, 4 }), 0.5, 2.0 },
        { "1,3 median at the first value", setOf({ 1, 3 }), 0.5, 1.0 },
        { "1,3 quantile 0.75 inside the block of 3", setOf({ 1, 3 }), 0.75, 2.0 },
        { "0 quantile is the smallest", setOf({ 4, 2, 9 }), 0.0, 2.0 },
        { "1.0 quantile is the largest", setOf({ 4, 2, 9 }), 1.0, 9.0 },
        { "below 0 acts as 0", setOf({ 4, 2, 9 }), -3.0, 2.0 },
        { "above 1 acts as 1", setOf({ 4, 2, 9 }), 7.0, 9.0 },
        { "inside the smallest block is the smallest", setOf({ 5, 5, 5, 8 }), 0.3, 5.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.set.quantile(c.q), c.expected);
    }
}

TEST(Statistics, EqualValuesShareOneEntryAndMergeByCount)
{
    ox_Statistics s;
    s.add(2.0, 1);
    s.add(2.0, 2);
    EXPECT_EQ(s.count(), 3);
    EXPECT_DOUBLE_EQ(s.average(), 2.0);
    EXPECT_DOUBLE_EQ(s.median(), 2.0);

    ox_Statistics twice;
    twice.add(2.0, 2);
    ox_Statistics once;
    once.add(2.0, 1);
    once.add(6.0, 1);
    // Merging must add counts, not entries: 2 occurs 2 + 1 times and 6 once, so the mean is 12 / 4
    // = 3.
    twice.add(once);
    EXPECT_EQ(twice.count(), 4);
    EXPECT_DOUBLE_EQ(twice.minimum(), 2.0);
    EXPECT_DOUBLE_EQ(twice.maximum(), 6.0);
    EXPECT_DOUBLE_EQ(twice.average(), 3.0);
    // Three of four values are 2: the 0.75 quantile is exactly at the end of that block.
    EXPECT_DOUBLE_EQ(twice.quantile(0.75), 2.0);

    // The copy must keep its four values after the source is cleared.
    const ox_Statistics copy = twice;
    twice.clear();
    EXPECT_TRUE(twice.isEmpty());
    EXPECT_EQ(copy.count(), 4);
}

TEST(Statistics, AverageWeighsByCount)
{
    ox_Statistics s;
    s.add(1.0, 3);
    s.add(5.0, 1);
    EXPECT_DOUBLE_EQ(s.average(), 2.0);
    // Counts that sum to nothing give no mean.
    ox_Statistics none;
    none.add(4.0, 0);
    // An entry with count 0 still makes the set non-empty, so isEmpty() does not guard against
    // dividing by a zero total. A NaN from 0 / 0 would fail the comparisons with 0.0.
    EXPECT_FALSE(none.isEmpty());
    EXPECT_EQ(none.average(), 0.0);
    EXPECT_EQ(none.quantile(0.5), 0.0);
}

} // namespace
