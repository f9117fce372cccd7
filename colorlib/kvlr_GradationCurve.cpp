/*
 * Evaluates a piecewise-linear curve that is held twice: as a map sorted by x, which takes the
 * edits, and as a vector of points, which is searched. Changing the points through addPoint(),
 * setPoints() or clear() rebuilds the vector and empties both lookup tables. The integer forms of
 * apply() refill their table on first use by sampling the double form.
 */
#include "kvlr_GradationCurve.h"

#include <utility>

namespace {
const int kLut8Size = 256;
const int kLut16Size = 65536;
}

kvlr_GradationCurve::kvlr_GradationCurve()
    : m_lutMutex(new std::mutex)
{
}

kvlr_GradationCurve::kvlr_GradationCurve(kvlr_GradationCurve const& other)
    : m_pointMap(other.m_pointMap)
    , m_points(other.m_points)
    , m_lutMutex(new std::mutex)
{
    // A const apply() on another thread may be filling the tables of other, so they are copied
    // under its lock.
    std::lock_guard<std::mutex> lock(*other.m_lutMutex);
    m_lut8 = other.m_lut8;
    m_lut16 = other.m_lut16;
}

kvlr_GradationCurve& kvlr_GradationCurve::operator=(kvlr_GradationCurve const& other)
{
    if (this != &other) {
        // If copying throws, this object is still unchanged. After the swap, tmp holds the old
        // data and releases it.
        kvlr_GradationCurve tmp(other);
        swap(tmp);
    }
    return *this;
}

kvlr_GradationCurve::~kvlr_GradationCurve() = default;

void kvlr_GradationCurve::swap(kvlr_GradationCurve& other)
{
    // The mutexes stay with their objects; only the data moves.
    m_pointMap.swap(other.m_pointMap);
    m_points.swap(other.m_points);
    m_lut8.swap(other.m_lut8);
    m_lut16.swap(other.m_lut16);
}

void kvlr_GradationCurve::addPoint(double x, double y)
{
    m_pointMap[x] = y;
    convertPointMapToVector();
}

void kvlr_GradationCurve::setPoints(QMap<double, double> const& points)
{
    m_pointMap = points;
    convertPointMapToVector();
}

void kvlr_GradationCurve::clear()
{
    m_pointMap.clear();
    convertPointMapToVector();
}

void kvlr_GradationCurve::convertPointMapToVector()
{
    m_points.clear();
    m_points.reserve(m_pointMap.size());
    for (auto it = m_pointMap.constBegin(); it != m_pointMap.constEnd(); ++it)
        m_points.append(QPointF(it.key(), it.value()));
    std::lock_guard<std::mutex> lock(*m_lutMutex);
    // An empty table marks itself as stale: the size checks in the integer apply() forms then
    // trigger a refill.
    m_lut8.clear();
    m_lut16.clear();
}

bool kvlr_GradationCurve::isEmpty() const
{
    return m_points.isEmpty();
}

int kvlr_GradationCurve::size() const
{
    return m_points.size();
}

double kvlr_GradationCurve::x(int i) const
{
    return i >= 0 && i < m_points.size() ? m_points[i].x() : 0.0;
}

double kvlr_GradationCurve::y(int i) const
{
    return i >= 0 && i < m_points.size() ? m_points[i].y() : 0.0;
}

double kvlr_GradationCurve::apply(double v) const
{
    const int n = m_points.size();
    if (n == 0)
        return v;
    if (v <= m_points[0].x())
        return m_points[0].y();
    if (v >= m_points[n - 1].x())
        return m_points[n - 1].y();
    // Bisection keeps x[lo] <= v < x[hi], which the two end tests above establish. With points (0,
    // 0), (0.5, 0.8), (1, 1) and v = 0.6 it stops at lo = 1, hi = 2 and gives 0.8 + 0.2 * 0.1 /
    // 0.5 = 0.84.
    int lo = 0;
    int hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (m_points[mid].x() <= v)
            lo = mid;
        else
            hi = mid;
    }
    const double x0 = m_points[lo].x();
    const double x1 = m_points[hi].x();
    const double y0 = m_points[lo].y();
    if (x1 == x0)
        return y0;
    const double y1 = m_points[hi].y();
    return y0 + (y1 - y0) * (v - x0) / (x1 - x0);
}

double kvlr_GradationCurve::apply(unsigned char v) const
{
    if (m_points.isEmpty())
        return v / 255.0;
    std::lock_guard<std::mutex> lock(*m_lutMutex);
    // fillLut() calls the double apply(), which takes no lock, so holding the non-recursive mutex
    // here does not deadlock.
    if (m_lut8.size() != kLut8Size)
        fillLut(m_lut8, kLut8Size);
    return m_lut8[v];
}

double kvlr_GradationCurve::apply(unsigned short v) const
{
    if (m_points.isEmpty())
        return v / 65535.0;
    std::lock_guard<std::mutex> lock(*m_lutMutex);
    if (m_lut16.size() != kLut16Size)
        fillLut(m_lut16, kLut16Size);
    return m_lut16[v];
}

void kvlr_GradationCurve::fillLut(QVector<double>& table, int n) const
{
    table.clear();
    if (m_points.isEmpty() || n <= 0)
        return;
    table.resize(n);
    const double scale = n > 1 ? 1.0 / (n - 1) : 0.0;
    for (int i = 0; i < n; ++i)
        table[i] = apply(i * scale);
}
