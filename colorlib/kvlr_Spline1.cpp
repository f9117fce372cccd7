/*
 * Interpolates points with a cubic spline. The sorted map is the source of truth; init() derives
 * the knot arrays and second derivatives from it, and apply() evaluates the cubic of one interval.
 * Edits only mark the derived arrays as stale, so a run of addPoint() calls costs one solve at the
 * next read.
 */
#include "kvlr_Spline1.h"

kvlr_Spline1::kvlr_Spline1()
    : initialised_(false)
{
}

kvlr_Spline1::kvlr_Spline1(QMap<double, double> const& points)
    : initialised_(false)
{
    fill(points);
}

kvlr_Spline1::~kvlr_Spline1() = default;

void kvlr_Spline1::dropCache()
{
    xKnots_.clear();
    yKnots_.clear();
    y2_.clear();
    initialised_ = false;
}

void kvlr_Spline1::addPoint(double x, double y)
{
    points_.insert(x, y);
    dropCache();
}

void kvlr_Spline1::removePoint(double x)
{
    points_.remove(x);
    dropCache();
}

void kvlr_Spline1::add(QMap<double, double> const& points)
{
    for (auto it = points.cbegin(); it != points.cend(); ++it)
        points_.insert(it.key(), it.value());
    dropCache();
}

void kvlr_Spline1::fill(QMap<double, double> const& points)
{
    points_.clear();
    add(points);
}

void kvlr_Spline1::clear()
{
    points_.clear();
    dropCache();
}

int kvlr_Spline1::size() const
{
    return points_.size();
}

bool kvlr_Spline1::isEmpty() const
{
    return points_.isEmpty();
}

double kvlr_Spline1::x(int i) const
{
    if (!initialised_)
        init(true);
    return (i >= 0 && i < xKnots_.size()) ? xKnots_.at(i) : 0.0;
}

double kvlr_Spline1::y(int i) const
{
    if (!initialised_)
        init(true);
    return (i >= 0 && i < yKnots_.size()) ? yKnots_.at(i) : 0.0;
}

kvlr_Spline1 kvlr_Spline1::inverted() const
{
    kvlr_Spline1 result;
    for (auto it = points_.cbegin(); it != points_.cend(); ++it)
        result.points_.insert(it.value(), it.key());
    return result;
}

void kvlr_Spline1::init(bool natural) const
{
    xKnots_.clear();
    yKnots_.clear();
    y2_.clear();
    initialised_ = false;
    const int n = points_.size();
    // No interval exists below two points, so the arrays stay empty and initialised_ stays false.
    // apply() answers these cases itself before it would call here.
    if (n < 2)
        return;

    xKnots_.reserve(n);
    yKnots_.reserve(n);
    for (auto it = points_.cbegin(); it != points_.cend(); ++it) {
        xKnots_.append(it.key());
        yKnots_.append(it.value());
    }
    const double* x = xKnots_.constData();
    const double* y = yKnots_.constData();
    y2_.fill(0.0, n);
    double* y2 = y2_.data();
    QVector<double> uv(n, 0.0);
    double* u = uv.data();

    if (!natural) {
        // Slope 0 at the start.
        y2[0] = -0.5;
        u[0] = (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]));
    }
    // Forward sweep of the tridiagonal system for the second derivatives: y2 temporarily holds the
    // elimination factors and u the reduced right-hand side. With natural ends and knots (0, 0),
    // (1, 1), (2, 0), i = 1 gives sig = 0.5, p = 2, y2 = -0.25 and u = -3.
    for (int i = 1; i < n - 1; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    double q = 0.0;
    double w = 0.0;
    if (!natural) {
        // Slope 0 at the end.
        q = 0.5;
        w = (3.0 / (x[n - 1] - x[n - 2])) * (0.0 - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
    }
    y2[n - 1] = (w - q * u[n - 2]) / (q * y2[n - 2] + 1.0);
    // Back substitution has to run downwards, as each y2[k] needs the finished y2[k + 1]. The
    // example ends with second derivatives 0, -3, 0.
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
    initialised_ = true;
}

double kvlr_Spline1::apply(double xv, double scale) const
{
    if (points_.isEmpty())
        return xv;
    if (points_.size() == 1)
        return points_.first() * scale;
    // Natural ends are the default here. For clamped ends, call init(false) after the last edit
    // and before this; a later edit drops that choice.
    if (!initialised_)
        init(true);

    const int n = xKnots_.size();
    // An xv outside the knots ends in the first or last interval, whose cubic is then
    // extrapolated, not clamped.
    int lo = 0;
    int hi = n - 1;
    if (hi > 1) {
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            if (xKnots_.at(mid) > xv)
                hi = mid;
            else
                lo = mid;
        }
    }
    const double ylo = yKnots_.at(lo);
    const double yhi = yKnots_.at(hi);
    const float h = float(xKnots_.at(hi) - xKnots_.at(lo));
    // Map keys differ, but a very small distance can still become 0 as a float; the mean avoids
    // dividing by it.
    if (h == 0.0f)
        return (yhi + ylo) * 0.5;
    // A segment with both ends at 1 is kept flat, since the cubic could bulge away from 1 between
    // them.
    if (ylo == 1.0 && yhi == 1.0)
        return scale;

    const float a = float((xKnots_.at(hi) - xv) / h);
    const float b = float((xv - xKnots_.at(lo)) / h);
    const float a3 = a * a * a - a;
    const float b3 = b * b * b - b;
    const float h2 = h * h;
    // For the example knots and xv = 0.5, a = b = 0.5 and b3 = -0.375, so the value is 0.5 +
    // (-0.375 * -3) / 6 = 0.6875.
    const double value = a * ylo + b * yhi + h2 * (a3 * y2_.at(lo) + b3 * y2_.at(hi)) / 6.0;
    return scale == 1.0 ? value : value * scale;
}
