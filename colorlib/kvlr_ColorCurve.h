#ifndef KVLR_COLORCURVE_H
#define KVLR_COLORCURVE_H

#include <QMap>
#include <QString>
#include <QVector>

#include "kvlr_BezierLut.h"
#include "kvlr_Spline1.h"

class kvlr_XmlFile;

// One tone curve per channel, each a table of points with x and y ranges, and
// the curve file that stores them in the "xml" settings format. The type names
// the channels: "rgb", one channel per character, or "multiChannel<n>".
// Operations with an invalid channel index do nothing.
class kvlr_ColorCurve
{
public:
    struct tableT
    {
        double xMin = 0.0;
        double xMax = 0.0;
        double yMin = 0.0;
        double yMax = 0.0;
        QMap<double, double> points;
    };

    static const QString cMultiChannelToken;
    // Most channels a curve holds, whatever its type says.
    static constexpr int kMaxChannels = 256;

    kvlr_ColorCurve();
    // Loads the curve file at path.
    explicit kvlr_ColorCurve(QString const& path);
    virtual ~kvlr_ColorCurve();

    kvlr_ColorCurve(kvlr_ColorCurve const&) = default;
    kvlr_ColorCurve& operator=(kvlr_ColorCurve const&) = default;

    void setType(QString const& type);
    QString type() const;
    static bool isMultiChannel(QString const& type);
    static int channels(QString const& type);
    int channels() const;

    void clear();
    void clear(int i);
    bool isEmpty() const;
    bool isEmpty(int i) const;
    int size(int i) const;

    void setRanges(double xMin, double xMax, double yMin, double yMax, int i);
    void addPoint(double x, double y, int i);
    void removePoint(double x, int i);
    // Points become (y, x); of points sharing a y the largest x wins. The x and
    // y ranges are exchanged.
    void transpose(int i);
    void transpose();
    // True when no point's y is below the y of the point before it.
    bool isMonotonicallyInc(int i) const;
    bool isMonotonicallyInc() const;

    // Default table (256 entries, maximum 255) through (100 x, 100 y).
    kvlr_BezierLut toBezierLut(int i) const;
    kvlr_Spline1 toSpline1(int i) const;

    // A missing or unreadable file gives a curve without channels.
    void load(QString const& path);
    // Writes the curve to a temporary file beside path and renames it over path;
    // false (path untouched) when that fails.
    bool save(QString const& path) const;

    void loadChannel(kvlr_XmlFile& file, int i);
    void saveChannel(kvlr_XmlFile& file, int i) const;
    void loadTable(kvlr_XmlFile& file, tableT& table);
    void saveTable(kvlr_XmlFile& file, tableT const& table) const;

private:
    bool isValid(int i) const;
    QString channelName(int i) const;

    QString type_;
    QVector<tableT> tables_;
};

#endif // KVLR_COLORCURVE_H
