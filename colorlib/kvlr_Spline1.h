#ifndef KVLR_SPLINE1_H
#define KVLR_SPLINE1_H

#include <QMap>
#include <QVector>

// Interpolating cubic spline of one variable through points in a sorted map.
// Knots and second derivatives are computed on first use and dropped by every
// change of the points. A value type.
class kvlr_Spline1
{
public:
    kvlr_Spline1();
    explicit kvlr_Spline1(QMap<double, double> const& points);
    virtual ~kvlr_Spline1();

    kvlr_Spline1(kvlr_Spline1 const&) = default;
    kvlr_Spline1& operator=(kvlr_Spline1 const&) = default;

    void addPoint(double x, double y);
    void removePoint(double x);
    void add(QMap<double, double> const& points);
    void fill(QMap<double, double> const& points);
    void clear();
    int size() const;
    bool isEmpty() const;
    // Knot i in ascending x; 0 for an index outside the knots.
    double x(int i) const;
    double y(int i) const;

    // The (y, x) pairs; of points sharing a y the largest x wins. Not initialised.
    kvlr_Spline1 inverted() const;

    // Natural ends (second derivative 0) or clamped ends with slope 0.
    void init(bool natural) const;
    // Value at x times scale. No points: x itself; one point: its y times scale.
    double apply(double x, double scale) const;

private:
    QMap<double, double> points_;
    mutable QVector<double> xKnots_;
    mutable QVector<double> yKnots_;
    mutable QVector<double> y2_;
    mutable bool initialised_;

    void dropCache();
};

#endif // KVLR_SPLINE1_H
