#ifndef KVLR_BEZIERLUT_H
#define KVLR_BEZIERLUT_H

#include <QMap>
#include <QVector>

// Tone curve through control points (percent scale, 0..100 on both axes) as a
// lookup table of Bezier segments, or a plain gamma table in mode 1. The table
// is computed on first const use and dropped by every change of points or
// settings. A value type: copies carry the points, settings and tables.
class kvlr_BezierLut
{
public:
    kvlr_BezierLut();
    explicit kvlr_BezierLut(QMap<double, double> const& points);
    // Length n, maximum n - 1.
    explicit kvlr_BezierLut(int length);
    kvlr_BezierLut(int mode, double gamma, int length);
    kvlr_BezierLut(int mode, double gamma, int length, int maximum);
    virtual ~kvlr_BezierLut();

    kvlr_BezierLut(kvlr_BezierLut const&) = default;
    kvlr_BezierLut& operator=(kvlr_BezierLut const&) = default;

    void addPoint(double x, double y);
    void removePoint(double x);
    void add(QMap<double, double> const& points);
    void fill(QMap<double, double> const& points);
    void clear();
    int size() const;
    bool isEmpty() const;
    // Point i in ascending x; 0 for an index outside the knots.
    double x(int i) const;
    double y(int i) const;

    int tableLength() const;
    void setTableLength(int length);
    void setMaxTableValue(int maximum);
    void clearInit() const;

    void init() const;
    void compute() const;
    // First of tableLength() entries in 0..maximum; an empty table without a curve.
    const int* table() const;
    // Curve value at x in 0..1, 1 at the maximum table value; 0 without a curve.
    double apply(double x) const;

    static void BezFunc4(double t, double* xs, double* ys, double* outX, double* outY);
    static void BezFunc(int n, double t, double* xs, double* ys, double* outX, double* outY);
    // n!; 1 for n <= 0, INT_MAX where n! would exceed 32 bits.
    static int Factorial(int n);

private:
    QMap<double, double> points_;
    mutable QVector<double> xKnots_;
    mutable QVector<double> yKnots_;
    mutable bool initialised_;
    mutable bool computed_;
    double gamma_;
    int mode_;
    int tableLength_;
    double xRange_[2];
    double yRange_[2];
    double scaleRange_[2];
    double minTableValue_;
    double maxTableValue_;
    mutable QVector<int> table_;
    mutable QVector<double> dtable_;

    void setDefaults(int mode, double gamma, int length, double maximum);
    void computeBezier() const;
};

#endif // KVLR_BEZIERLUT_H
