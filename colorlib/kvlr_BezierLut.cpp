/*
 * Samples a cubic Bezier segment between each pair of neighbouring control points and averages the
 * samples into table entries, giving a table of doubles and a rounded one of ints. Changes to
 * points or table size go through clearInit, which drops both tables. The next table() or apply()
 * runs compute, which calls init for the sorted knots and stops there with fewer than two points.
 * As const methods rebuild this cache, threads sharing one object need a lock around it.
 */
#include "kvlr_BezierLut.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const int kDefaultLength = 256;
const double kDefaultMaximum = 255.0;
const double kPercent = 100.0;
// Marks double-table entries that no step has written yet.
const double kUnfilled = -999999.0;
// Sampling steps of t per table length: up to 256, up to 4096, beyond.
const double kStepSmall = 0.001;
const double kStepMedium = 0.0001;
const double kStepLarge = 0.00001;
// Lets t run slightly past 1, so rounding in the repeated additions cannot lose the end of a
// segment.
const double kSampleEnd = 1.01;
// Indexes far outside any table are held here, so truncation stays defined.
const double kIndexBound = 1073741824.0;

// Truncation toward zero of a table position, bounded so the conversion to int
// is defined (NaN counts as far below the table).
int truncIndex(double v)
{
    // Written as a negated test because every comparison with NaN is false, which sends NaN into
    // this branch.
    if (!(v > -kIndexBound))
        return -int(kIndexBound);
    if (v > kIndexBound)
        return int(kIndexBound);
    return int(std::trunc(v));
}

double cubic(double t, double p0, double p1, double p2, double p3)
{
    const double s = 1.0 - t;
    return s * s * s * p0 + 3.0 * t * s * s * p1 + 3.0 * t * t * s * p2 + t * t * t * p3;
}

// Binomial coefficient in double; exact for every n a curve can reach.
double binomial(int n, int k)
{
    if (k < 0 || k > n)
        return 0.0;
    // Uses the symmetry of the coefficients to shorten the loop: 4 out of 5 is computed as 1 out
    // of 5, in one step.
    if (k > n - k)
        k = n - k;
    double b = 1.0;
    // Multiplying before dividing keeps each intermediate result whole: for 2 out of 5 the steps
    // are 1 * 4 / 1 = 4 and 4 * 5 / 2 = 10.
    for (int j = 1; j <= k; ++j)
        b = b * double(n - k + j) / double(j);
    return std::round(b);
}

} // namespace

kvlr_BezierLut::kvlr_BezierLut()
{
    setDefaults(0, 1.0, kDefaultLength, kDefaultMaximum);
}

kvlr_BezierLut::kvlr_BezierLut(QMap<double, double> const& points)
{
    setDefaults(0, 1.0, kDefaultLength, kDefaultMaximum);
    fill(points);
}

kvlr_BezierLut::kvlr_BezierLut(int length)
{
    setDefaults(0, 1.0, length, double(length) - 1.0);
}

kvlr_BezierLut::kvlr_BezierLut(int mode, double gamma, int length)
{
    setDefaults(mode, gamma, length, double(length) - 1.0);
}

kvlr_BezierLut::kvlr_BezierLut(int mode, double gamma, int length, int maximum)
{
    setDefaults(mode, gamma, length, double(maximum));
}

kvlr_BezierLut::~kvlr_BezierLut() = default;

void kvlr_BezierLut::setDefaults(int mode, double gamma, int length, double maximum)
{
    initialised_ = false;
    computed_ = false;
    gamma_ = gamma;
    mode_ = mode;
    tableLength_ = length;
    xRange_[0] = 0.0;
    xRange_[1] = kPercent;
    yRange_[0] = 0.0;
    yRange_[1] = kPercent;
    scaleRange_[0] = 0.0;
    scaleRange_[1] = kPercent;
    minTableValue_ = 0.0;
    maxTableValue_ = maximum;
}

void kvlr_BezierLut::addPoint(double x, double y)
{
    // A point with the same x is replaced, so no two knots share an x.
    points_.insert(x, y);
    clearInit();
}

void kvlr_BezierLut::removePoint(double x)
{
    points_.remove(x);
    clearInit();
}

void kvlr_BezierLut::add(QMap<double, double> const& points)
{
    for (auto it = points.cbegin(); it != points.cend(); ++it)
        points_.insert(it.key(), it.value());
    clearInit();
}

void kvlr_BezierLut::fill(QMap<double, double> const& points)
{
    points_.clear();
    add(points);
}

void kvlr_BezierLut::clear()
{
    points_.clear();
    clearInit();
}

int kvlr_BezierLut::size() const
{
    return points_.size();
}

bool kvlr_BezierLut::isEmpty() const
{
    return points_.isEmpty();
}

double kvlr_BezierLut::x(int i) const
{
    // With fewer than two points init() leaves the knots empty, so even a single stored point
    // reads as 0 here.
    if (!initialised_)
        init();
    return (i >= 0 && i < xKnots_.size()) ? xKnots_.at(i) : 0.0;
}

double kvlr_BezierLut::y(int i) const
{
    if (!initialised_)
        init();
    return (i >= 0 && i < yKnots_.size()) ? yKnots_.at(i) : 0.0;
}

int kvlr_BezierLut::tableLength() const
{
    return tableLength_;
}

void kvlr_BezierLut::setTableLength(int length)
{
    if (length == tableLength_)
        return;
    tableLength_ = length;
    clearInit();
}

void kvlr_BezierLut::setMaxTableValue(int maximum)
{
    if (double(maximum) == maxTableValue_)
        return;
    maxTableValue_ = double(maximum);
    clearInit();
}

void kvlr_BezierLut::clearInit() const
{
    xKnots_.clear();
    yKnots_.clear();
    table_.clear();
    dtable_.clear();
    initialised_ = false;
    computed_ = false;
}

void kvlr_BezierLut::init() const
{
    clearInit();
    // The flag stays false and the tables stay empty; compute() takes this as "no curve".
    if (points_.size() < 2)
        return;
    xKnots_.reserve(points_.size());
    yKnots_.reserve(points_.size());
    // QMap iterates in ascending key order, which the segment loop in computeBezier() relies on.
    for (auto it = points_.cbegin(); it != points_.cend(); ++it) {
        xKnots_.append(it.key());
        yKnots_.append(it.value());
    }
    const int n = tableLength_ > 0 ? tableLength_ : 0;
    table_.fill(0, n);
    dtable_.fill(0.0, n);
    initialised_ = true;
}

void kvlr_BezierLut::compute() const
{
    if (!initialised_)
        init();
    // Tested again because init() may have refused; computed_ then stays false and a later call
    // tries again.
    if (!initialised_)
        return;

    const int L = tableLength_ > 0 ? tableLength_ : 0;
    const double M = maxTableValue_;
    // Mode 1 ignores the shape of the points and uses a straight ramp: with 5 entries and maximum
    // 4, entry 2 is 2 / 4 * 4 = 2. A single entry would divide by zero and is set to 0.
    if (mode_ == 1) {
        for (int i = 0; i < L; ++i)
            dtable_[i] = L > 1 ? double(i) / double(L - 1) * M : 0.0;
    } else {
        computeBezier();
    }

    for (int i = 0; i < L; ++i) {
        // Clamping and gamma work on a copy, so dtable_ keeps the values from before them and only
        // table_ holds the result.
        double v = dtable_.at(i);
        if (v < minTableValue_)
            v = minTableValue_;
        if (v > M)
            v = M;
        // Scaling to 0..1 first keeps both ends of the range in place: with maximum 255 and gamma
        // 2, 127.5 becomes 63.75 and is stored as 64.
        if (mode_ != 0 && M != 0.0)
            v = M * std::pow(v / M, gamma_);
        table_[i] = int(std::floor(v + 0.5));
    }
    computed_ = true;
}

void kvlr_BezierLut::computeBezier() const
{
    const int L = tableLength_ > 0 ? tableLength_ : 0;
    const double M = maxTableValue_;
    const int n = xKnots_.size();
    const double xSpan = xRange_[1] - xRange_[0];
    const double ySpan = scaleRange_[1] - scaleRange_[0];

    // Points in table coordinates: a fractional entry index and a table value.
    QVector<double> X(n), Y(n);
    for (int k = 0; k < n; ++k) {
        // With 256 entries and maximum 255, the point 50/50 lands at index 127.5 with value 127.5.
        X[k] = double(L - 1) * (xKnots_.at(k) - xRange_[0]) / xSpan;
        Y[k] = (yKnots_.at(k) - scaleRange_[0]) * M / ySpan;
    }

    dtable_.fill(kUnfilled, L);
    // Entries up to the first knot take its y cut to whole percent: 10.7 counts as 10, which is
    // 25.5 at maximum 255.
    const double lead = std::trunc(yKnots_.at(0)) * M / ySpan;
    const int first = truncIndex(X.at(0));
    for (int i = 0; i <= first && i < L; ++i)
        dtable_[i] = lead;

    const double h = L < 257 ? kStepSmall : (L < 4097 ? kStepMedium : kStepLarge);
    // The entry index carries on across segments. It starts negative when the first knot lies left
    // of the table, and then counts up without writing.
    int i = first;
    for (int j = 0; j + 1 < n; ++j) {
        // At either end of the curve the missing neighbour is replaced by the segment's own knot.
        const int before = j > 0 ? j - 1 : j;
        const int after = j + 2 < n ? j + 2 : j + 1;
        const double d = X.at(j + 1) - X.at(j);

        const double p0x = X.at(j), p0y = Y.at(j);
        const double p3x = X.at(j + 1), p3y = Y.at(j + 1);
        const double p1x = X.at(j) + d / 4.0;
        const double den1 = X.at(j + 1) - X.at(before);
        // The slope at a knot is that of the line between its two neighbours, and both adjoining
        // segments use the same one, so they join without a kink. For (0,0), (10,10), (20,0) the
        // first segment gets p1y = 0 + 1 * 10 / 4 = 2.5 and p2y = 10 - 0 = 10. With a single table
        // entry all X are 0, hence the zero tests.
        const double p1y = den1 != 0.0 ? Y.at(j) + (Y.at(j + 1) - Y.at(before)) / den1 * d / 4.0 : Y.at(j);
        const double p2x = X.at(j) + 3.0 * d / 4.0;
        const double den2 = X.at(after) - X.at(j);
        const double p2y = den2 != 0.0 ? Y.at(j + 1) - (Y.at(after) - Y.at(j)) / den2 * d / 4.0 : Y.at(j + 1);

        double sum = 0.0;
        int count = 0;
        for (double t = 0.0; t <= kSampleEnd; t += h) {
            const double bx = cubic(t, p0x, p1x, p2x, p3x);
            const double by = cubic(t, p0y, p1y, p2y, p3y);
            // Entry i gathers samples up to i + 0.5. The first sample beyond closes it with the
            // average and becomes the first one of the next entry. If none was gathered, that
            // sample itself is the value.
            if (bx > double(i) + 0.5) {
                const double v = count > 0 ? sum / double(count) : by;
                if (i < L) {
                    // Entry 0 is never written here; it holds the leading value from above or is
                    // left to the gap pass at the end.
                    if (i > 0)
                        dtable_[i] = v;
                    ++i;
                }
                sum = v;
                count = 1;
            } else {
                sum += by;
                ++count;
            }
        }
    }

    // The trailing fill starts inside the table even for a last point left of it.
    int last = truncIndex(X.at(n - 1));
    if (last < 0)
        last = 0;
    // From the last knot on the curve stays flat, which also overwrites what samples with t above
    // 1 put there.
    for (int k = last; k < L; ++k)
        dtable_[k] = Y.at(n - 1);

    // Entries no sample reached (knots far outside the table, where one step of
    // t crosses it): the straight line between the knots around them.
    for (int k = 0; k < L; ++k) {
        if (dtable_.at(k) != kUnfilled)
            continue;
        // Finds the segment whose right knot is not left of entry k, stopping at the last segment.
        int j = 0;
        while (j + 2 < n && X.at(j + 1) < double(k))
            ++j;
        const double span = X.at(j + 1) - X.at(j);
        // The limits hold entries outside the knots at the nearer end. Between knots at 0 and 10
        // with values 0 and 20, entry 5 gets f = 0.5 and the value 10.
        const double f = span > 0.0 ? std::min(1.0, std::max(0.0, (double(k) - X.at(j)) / span)) : 0.0;
        dtable_[k] = Y.at(j) + f * (Y.at(j + 1) - Y.at(j));
    }
}

const int* kvlr_BezierLut::table() const
{
    if (!computed_)
        compute();
    // The pointer leads into table_, so it is good only until the next change of points or table
    // size.
    return table_.constData();
}

double kvlr_BezierLut::apply(double x) const
{
    if (!computed_)
        compute();
    if (!computed_)
        return 0.0;
    const int L = tableLength_;
    const double M = maxTableValue_;
    if (M <= 0.0 || L <= 0 || dtable_.size() != L)
        return 0.0;
    // The negated test also turns NaN into 0, since converting NaN to an index would be undefined.
    if (!(x > 0.0))
        x = 0.0;
    if (x > 1.0)
        x = 1.0;
    // With 256 entries, x = 0.5 gives p = 127.5, so the result is the mean of entries 127 and 128,
    // divided by the maximum.
    const double p = x * double(L - 1);
    const int k = int(p);
    const double f = p - double(k);
    // At x = 1 both indexes are held at the last entry, so nothing is read past the end.
    const int i0 = k < L - 1 ? k : L - 1;
    const int i1 = k + 1 < L - 1 ? k + 1 : L - 1;
    return ((1.0 - f) * dtable_.at(i0) + f * dtable_.at(i1)) / M;
}

void kvlr_BezierLut::BezFunc4(double t, double* xs, double* ys, double* outX, double* outY)
{
    *outX = cubic(t, xs[0], xs[1], xs[2], xs[3]);
    *outY = cubic(t, ys[0], ys[1], ys[2], ys[3]);
}

void kvlr_BezierLut::BezFunc(int n, double t, double* xs, double* ys, double* outX, double* outY)
{
    *outX = 0.0;
    *outY = 0.0;
    // n counts the control points, so the degree is n - 1 and the weights of all points add up to
    // 1.
    for (int j = 0; j < n; ++j) {
        const double b = binomial(n - 1, j);
        // Exponent 0 gives 1 directly, so at t = 0 the first point has full weight, and at t = 1
        // the last one.
        const double tj = j == 0 ? 1.0 : std::pow(t, j);
        const double sj = n - 1 - j == 0 ? 1.0 : std::pow(1.0 - t, n - 1 - j);
        const double w = b * tj * sj;
        *outX += w * xs[j];
        *outY += w * ys[j];
    }
}

int kvlr_BezierLut::Factorial(int n)
{
    // 12! is the largest factorial in 32 bits.
    static const int kLargest = 12;
    // 13! is 6227020800, above the int limit of 2147483647, and signed overflow in the loop would
    // be undefined.
    if (n > kLargest)
        return INT_MAX;
    int f = 1;
    for (int k = 2; k <= n; ++k)
        f *= k;
    return f;
}
