#ifndef OX_STATISTICS_H
#define OX_STATISTICS_H

#include <map>

// Colour differences (delta E) of measured patches: each value with its
// number of occurrences, ascending. A plain copyable value; GUI thread only.
class ox_Statistics
{
public:
    // Adds count occurrences of value.
    void add(double value, int count);
    // Adds the counts of every value of other.
    void add(const ox_Statistics& other);
    void clear();

    // Sum of all counts.
    int count() const;
    bool isEmpty() const;
    // Each 0 for an empty set.
    double minimum() const;
    double maximum() const;
    double average() const;
    double median() const;
    // q is clamped to 0..1. The value at the running count N x q; inside a
    // block of equal values above the smallest, the mean of that value and
    // the one before it.
    double quantile(double q) const;

private:
    std::map<double, int> m_values;
};

#endif // OX_STATISTICS_H
