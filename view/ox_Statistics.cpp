/*
 * Keeps numbers as an ordered map from value to occurrence count. Adding accumulates counts, and
 * the readers compute from the map on each call, so no cached result can go stale. Minimum and
 * maximum rest on the key order; average and quantile weight each value by its count.
 */
#include "ox_Statistics.h"

#include <algorithm>

void ox_Statistics::add(double value, int count)
{
    m_values[value] += count;
}

void ox_Statistics::add(const ox_Statistics& other)
{
    for (const auto& entry : other.m_values)
        m_values[entry.first] += entry.second;
}

void ox_Statistics::clear()
{
    m_values.clear();
}

int ox_Statistics::count() const
{
    int n = 0;
    for (const auto& entry : m_values)
        n += entry.second;
    return n;
}

bool ox_Statistics::isEmpty() const
{
    return m_values.empty();
}

double ox_Statistics::minimum() const
{
    return m_values.empty() ? 0.0 : m_values.begin()->first;
}

double ox_Statistics::maximum() const
{
    return m_values.empty() ? 0.0 : m_values.rbegin()->first;
}

double ox_Statistics::average() const
{
    double sum = 0.0;
    double n = 0.0;
    for (const auto& entry : m_values) {
        sum += entry.first * entry.second;
        n += entry.second;
    }
    // Entries may exist while the counts sum to zero, as after add(v, 0); the test avoids dividing
    // by it.
    return n > 0.0 ? sum / n : 0.0;
}

double ox_Statistics::median() const
{
    return quantile(0.5);
}

double ox_Statistics::quantile(double q) const
{
    const int n = count();
    if (m_values.empty() || n <= 0)
        return 0.0;
    // Four different values added once each, with q 0.5, give target 2: the running count meets it
    // at the second value.
    const double target = n * std::min(std::max(q, 0.0), 1.0);
    double running = 0.0;
    double previous = 0.0;
    bool first = true;
    for (const auto& entry : m_values) {
        running += entry.second;
        if (running == target)
            return entry.first;
        if (running > target)
            return first ? entry.first : (entry.first + previous) * 0.5;
        previous = entry.first;
        first = false;
    }
    return 0.0;
}
