#ifndef KVLR_GRADATIONCURVE_H
#define KVLR_GRADATIONCURVE_H

#include <memory>
#include <mutex>

#include <QMap>
#include <QPointF>
#include <QVector>

// Piecewise-linear tone curve through points, with lazily built 8-bit and
// 16-bit lookup tables (built under a lock, so const use may span threads).
class kvlr_GradationCurve
{
public:
    kvlr_GradationCurve();
    kvlr_GradationCurve(kvlr_GradationCurve const& other);
    kvlr_GradationCurve& operator=(kvlr_GradationCurve const& other);
    ~kvlr_GradationCurve();

    void swap(kvlr_GradationCurve& other);

    // Sets y at x (a repeated x replaces the earlier y).
    void addPoint(double x, double y);
    // Replaces all points at once.
    void setPoints(QMap<double, double> const& points);
    void clear();
    void convertPointMapToVector();

    bool isEmpty() const;
    int size() const;
    // Coordinates of point i; 0 outside 0..size()-1.
    double x(int i) const;
    double y(int i) const;

    // Curve value at v; v itself without points, clamped to the end points.
    double apply(double v) const;
    // Table lookups at v/255 and v/65535.
    double apply(unsigned char v) const;
    double apply(unsigned short v) const;

    // Fills n samples of the curve at i/(n-1); empties the table first.
    void fillLut(QVector<double>& table, int n) const;

private:
    QMap<double, double> m_pointMap;
    QVector<QPointF> m_points;
    mutable QVector<double> m_lut8;
    mutable QVector<double> m_lut16;
    mutable std::unique_ptr<std::mutex> m_lutMutex;
};

#endif // KVLR_GRADATIONCURVE_H
