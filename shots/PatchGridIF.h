#ifndef PATCHGRIDIF_H
#define PATCHGRIDIF_H

#include <QPoint>
#include <QString>

#include "PlatformFiles.h"

class QPixmap;
class QSize;
class QTransform;
class RawImageIF;
class TargetIF;

// The very shot a grid file was written for: its full path and the version of
// the file its picture was read from.
struct PatchGridShot
{
    QString path;
    platform::FileStamp stamp;
};

// The chart's patch grid over a shot: nine control points (corners clockwise
// from top-left, the edge midpoints between them, the centre last), the grid
// line crossings they define and the sampling of every patch into the chart
// model. GUI thread only; indices 0..8 for control points, 0..3 for colour points.
class PatchGridIF
{
public:
    virtual ~PatchGridIF() = default;

    // False when the file cannot be read or was written for another shot, size
    // or rotation. With shot, only a file that records that very shot, every
    // line of it, is taken (one without them is not).
    virtual bool loadFromFile(const QString& path, const QString& fileName, int angle, const QPixmap* pixmap,
                              const PatchGridShot* shot = nullptr) = 0;
    // False when the file cannot be written; the old file is then unchanged.
    // With shot, the file records it.
    virtual bool saveToFile(const QString& path, const QString& fileName, int angle, bool append,
                            const PatchGridShot* shot = nullptr) const = 0;
    virtual void setInitialPositions() = 0;
    // index: the point that moved, or -1 to recompute from the corners.
    virtual void setOtherPositions(int index) = 0;
    virtual void setTargetSize(unsigned int rows, unsigned int columns) = 0;
    virtual void setCenterPoint() = 0;
    virtual void setCorners(QPoint topLeft, QPoint topRight, QPoint bottomLeft, QPoint bottomRight) = 0;
    virtual const QPoint& pos(int index) const = 0;
    virtual void setPos(int index, QPoint p) = 0;
    virtual void setPosInside(int index, QPoint p) = 0;
    virtual bool noneSelected() const = 0;
    virtual void setNoneSelected() = 0;
    virtual bool selected(int index) const = 0;
    virtual void setSelected(int index) = 0;
    virtual void setStateOne() = 0;
    virtual void setStateTwo() = 0;
    virtual bool stateOne() const = 0;
    virtual bool stateTwo() const = 0;
    virtual void setImageSize(const QSize& size) = 0;
    // Copies another PatchGrid; any other object leaves this grid unchanged.
    virtual void clone(const PatchGridIF* other) = 0;
    virtual unsigned int rows() const = 0;
    virtual unsigned int columns() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Grid line crossing; column 0..columns, row 0..rows.
    virtual QPoint point(unsigned int column, unsigned int row) const = 0;
    // Blend of one quadrant's corner points at local (x, y); quadrant is informative only.
    virtual QPoint point(QPoint topLeft, QPoint topRight, QPoint bottomLeft, QPoint bottomRight, float x, float y,
                         int quadrant) const = 0;
    // Sampling quadrilateral of one patch; factor 1 is the whole cell, 0 a point.
    virtual void calcColorPoints(unsigned int column, unsigned int row, double factor) = 0;
    virtual void calcRawColorPoints(const QTransform& transform) = 0;
    // Per-channel means and the mean deviation of one patch into the target's patch.
    virtual void calcColor(unsigned int column, unsigned int row, TargetIF* target, const RawImageIF* image,
                           bool c1Tif) = 0;
    // The same into the patch's shading values; no image (or an empty one) stores 0.
    virtual void calcShading(unsigned int column, unsigned int row, TargetIF* target, const RawImageIF* image) = 0;
    virtual QPoint colorPoint(int index) const = 0;
};

#endif // PATCHGRIDIF_H
