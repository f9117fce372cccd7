/*
 * Keeps nine control points over a picture of a chart, derives the crossings of a rows by columns
 * grid from them, and averages the pixels inside each cell into the chart model. Image size,
 * target size and corners come first; midpoints and centre follow from the corners until they are
 * placed by hand. For one patch, calcColorPoints sets a quadrilateral, calcRawColorPoints maps it
 * into an image's coordinates, and calcColor or calcShading samples that mapped shape, so these
 * calls share state and their order matters. The grid is saved as lines of key and value, and
 * loading takes positions only after the requested name, shot, size and rotation have matched.
 */
#include "PatchGrid.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include <QByteArray>
#include <QIODevice>
#include <QPixmap>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTransform>
#include <QUrl>
#include <QtDebug>

#include "PlatformReadFile.h"
#include "PlatformSaveFile.h"
#include "RawImageIF.h"
#include "patchif.h"
#include "targetif.h"
#include "TraceLog.h"

namespace {

// The corners have even numbers and the midpoints odd ones, with each midpoint between its two
// neighbours. These numbers are also written to the POSITION lines of the grid file, so
// renumbering them would scramble saved grids.
enum PointIndex {
    kTopLeft = 0, kTopMid = 1, kTopRight = 2, kRightMid = 3, kBottomRight = 4,
    kBottomMid = 5, kBottomLeft = 6, kLeftMid = 7, kCentre = 8
};

// Grid files hold a few records of nine points each; a larger file is no grid file.
const qint64 kMaxGridFileSize = 16 * 1024 * 1024;

// Stage codes of the state member and of the grid file.
const int kStageOne = 0;
const int kStageTwo = 1;

// Applies along a scan line only; the scan lines themselves are walked one by one.
const int kSamplingStep = 3;      // columns between samples
// 255 * 257 = 65535, so full 8-bit white lands exactly on 16-bit white.
const double kByteToWord = 257.0; // 8-bit sample to the 16-bit scale
const double kFloatToWord = 65535.0; // float full scale 1.0 to the 16-bit scale

// Sentinels of a scan line's extent before any edge crossed it.
const long long kNoMin = 9999999;
const long long kNoMax = -9999999;

// Grid file keys and values.
const char kKeyFileName[] = "FILENAME";
// A key must not contain white space, because the loader splits each line there and compares the
// first field.
const char kKeyImageSize[] = "IMAGESIZE";
const char kKeyAngle[] = "ROTATIONANGLE";
const char kKeyPosition[] = "POSITION";
const char kKeyStatus[] = "SELECTIONSTATUS";
const char kKeyShotPath[] = "SHOTPATH";
const char kKeyShotBytes[] = "SHOTBYTES";
const char kKeyShotModified[] = "SHOTMODIFIEDNS";
const char kKeyShotChanged[] = "SHOTCHANGEDNS";
const char kKeyShotFile[] = "SHOTFILEID";
const char kStageOneText[] = "STAGEONE";
const char kStageTwoText[] = "STAGETWO";
// Shot names of any language round-trip whatever the user's locale.
const char kFileCodec[] = "UTF-8";

// Converting a double outside the range of int is undefined behaviour, so the value is limited
// first.
int clampToInt(double v)
{
    // The negated comparison also catches NaN, which fails every ordered comparison and so becomes
    // INT_MIN here.
    if (!(v > double(INT_MIN)))
        return INT_MIN;
    if (v >= double(INT_MAX))
        return INT_MAX;
    return int(v);
}

// Halves go up.
int nearest(double v)
{
    // Floor makes halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
    return clampToInt(std::floor(v + 0.5));
}

// Adds a half and truncates toward zero, in single precision.
int truncHalf(float v)
{
    // Differs from nearest() below zero: -2.7 becomes -2.2 and is cut to -2, where nearest() gives
    // -3. Swapping the two can shift grid crossings by a pixel.
    return clampToInt(double(v + 0.5f));
}

QPoint midpoint(const QPoint& a, const QPoint& b)
{
    // The sum is formed in double, so two large coordinates cannot overflow an int.
    return QPoint(nearest((double(a.x()) + b.x()) * 0.5), nearest((double(a.y()) + b.y()) * 0.5));
}

// The centre rule: the mean of the four edge midpoints.
QPoint centreOf(const QPoint* p)
{
    return QPoint(nearest((double(p[kTopMid].x()) + p[kRightMid].x() + p[kBottomMid].x() + p[kLeftMid].x()) * 0.25),
                  nearest((double(p[kTopMid].y()) + p[kRightMid].y() + p[kBottomMid].y() + p[kLeftMid].y()) * 0.25));
}

// The value of the rest of a grid-file line after its key and one separator.
QString valueAfterKey(const QString& line, const char* key)
{
    // Takes the rest of the line whole, so blanks inside a value survive: for "FILENAME", 8
    // characters plus one separator are dropped and "my shot" stays in one piece. The split fields
    // would cut it in two.
    return line.mid(int(qstrlen(key)) + 1);
}

// A shot's path as one line of ASCII without blanks, whatever it holds.
QString shotPathText(const QString& path)
{
    // Line breaks and blanks in a path would break the line format, so they are percent-encoded:
    // "/a b" becomes "/a%20b". The slash is exempted and stays readable.
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

// The lines that record a shot in a grid file, each its key and value.
struct ShotLine
{
    const char* key;
    QString value;
};
// Must equal the number of entries built in shotRecord(); it also sizes the loader's array of
// match flags.
const int kShotLineCount = 5;
typedef std::array<ShotLine, kShotLineCount> ShotRecord;

// Saving and loading both build their text here, so the loader can compare strings without parsing
// numbers back. A change of format makes grid files already written for a shot stop matching. The
// last value contains a tab, which is why it is compared as the whole rest of the line.
ShotRecord shotRecord(const PatchGridShot& shot)
{
    const platform::FileStamp& stamp = shot.stamp;
    return ShotRecord{ { { kKeyShotPath, shotPathText(shot.path) },
                         { kKeyShotBytes, QString::number(stamp.bytes) },
                         { kKeyShotModified, QString::number(stamp.modifiedNs) },
                         { kKeyShotChanged, QString::number(stamp.changedNs) },
                         { kKeyShotFile, QString::number(stamp.device) + QLatin1Char('\t') +
                                             QString::number(stamp.inode) } } };
}

// The index of the record's line with that key, or -1.
int shotLineIndex(const ShotRecord& record, const QString& key)
{
    for (int i = 0; i < kShotLineCount; ++i)
        if (key == QLatin1String(record[size_t(i)].key))
            return i;
    return -1;
}

} // namespace

// A size of -1 means that no image is known yet; saveToFile then leaves out the size line. The
// points start at (0, 0), the default of QPoint.
PatchGrid::PatchGrid()
    : width_(-1)
    , height_(-1)
    , rows_(0)
    , columns_(0)
    , selected_{}
    , state_(kStageOne)
    , step_(kSamplingStep)
{
}

// Needs setImageSize() first. Only the corners move; the midpoints and the centre stay stale until
// setOtherPositions(-1) derives them, and the selection flags are left as they are.
void PatchGrid::setInitialPositions()
{
    // No margin: the corners sit on the image corners.
    points_[kTopLeft] = QPoint(0, 0);
    points_[kTopRight] = QPoint(width_, 0);
    points_[kBottomRight] = QPoint(width_, height_);
    points_[kBottomLeft] = QPoint(0, height_);
}

// Overwrites all four midpoints, placed or not, so callers must decide first whether the flags may
// be ignored.
void PatchGrid::setMidpoints()
{
    points_[kTopMid] = midpoint(points_[kTopLeft], points_[kTopRight]);
    points_[kRightMid] = midpoint(points_[kTopRight], points_[kBottomRight]);
    points_[kBottomMid] = midpoint(points_[kBottomRight], points_[kBottomLeft]);
    points_[kLeftMid] = midpoint(points_[kTopLeft], points_[kBottomLeft]);
}

// Brings the dependent points in line after one point moved. In stage one the grid is still being
// squared up, so unplaced neighbouring corners follow and the midpoints and centre are always
// recomputed. In stage two the corners stay and only unplaced points follow. The moved point must
// already have its new position.
void PatchGrid::setOtherPositions(int index)
{
    if (index == -1) {
        // Every flag ignored.
        setMidpoints();
        points_[kCentre] = centreOf(points_);
    }

    if (state_ == kStageOne) {
        // Keep the two edges through the moved corner horizontal and vertical.
        QPoint* p = points_;
        // Example with corners (0,0), (100,0), (100,80), (0,80) and none placed: moving the top
        // left to (10,5) sets the top right to (100,5) and the bottom left to (10,80). The
        // opposite corner stays, and the centre becomes (55,43). A placed corner is not pulled
        // along, which lets the outline become skewed.
        switch (index) {
        case kTopLeft:
            if (!selected_[kTopRight])
                p[kTopRight].setY(p[kTopLeft].y());
            if (!selected_[kBottomLeft])
                p[kBottomLeft].setX(p[kTopLeft].x());
            break;
        case kTopRight:
            if (!selected_[kTopLeft])
                p[kTopLeft].setY(p[kTopRight].y());
            if (!selected_[kBottomRight])
                p[kBottomRight].setX(p[kTopRight].x());
            break;
        case kBottomRight:
            if (!selected_[kTopRight])
                p[kTopRight].setX(p[kBottomRight].x());
            if (!selected_[kBottomLeft])
                p[kBottomLeft].setY(p[kBottomRight].y());
            break;
        case kBottomLeft:
            if (!selected_[kBottomRight])
                p[kBottomRight].setY(p[kBottomLeft].y());
            if (!selected_[kTopLeft])
                p[kTopLeft].setX(p[kBottomLeft].x());
            break;
        default:
            break;
        }
        // The midpoints must come before the centre, which is computed from them.
        setMidpoints();
        points_[kCentre] = centreOf(points_);
        return;
    }

    // Stage two: only the unplaced midpoints beside the moved corner follow it.
    auto follow = [this](int mid, int a, int b) {
        if (!selected_[mid])
            points_[mid] = midpoint(points_[a], points_[b]);
    };
    // A moved midpoint or centre, or -1, matches no case, and then just the centre is refreshed
    // below.
    switch (index) {
    case kTopLeft:
        follow(kTopMid, kTopLeft, kTopRight);
        follow(kLeftMid, kTopLeft, kBottomLeft);
        break;
    case kTopRight:
        follow(kTopMid, kTopLeft, kTopRight);
        follow(kRightMid, kTopRight, kBottomRight);
        break;
    case kBottomRight:
        follow(kRightMid, kTopRight, kBottomRight);
        follow(kBottomMid, kBottomRight, kBottomLeft);
        break;
    case kBottomLeft:
        follow(kBottomMid, kBottomRight, kBottomLeft);
        follow(kLeftMid, kTopLeft, kBottomLeft);
        break;
    default:
        break;
    }
    // Comes last because the centre depends on the midpoints just updated; a centre placed by hand
    // stays where it is.
    setCenterPoint();
}

// These count cells, so there is one more grid line than cells in each direction. With a zero
// count, calcColor and calcShading store nothing.
void PatchGrid::setTargetSize(unsigned int rows, unsigned int columns)
{
    rows_ = rows;
    columns_ = columns;
}

void PatchGrid::setCenterPoint()
{
    if (selected_[kCentre])
        return;
    points_[kCentre] = centreOf(points_);
}

// The parameters name the bottom left before the bottom right, unlike the clockwise index order.
// Marking all corners as placed keeps a skewed outline from being straightened by later stage one
// moves.
void PatchGrid::setCorners(QPoint topLeft, QPoint topRight, QPoint bottomLeft, QPoint bottomRight)
{
    setStateOne();
    setPos(kTopLeft, topLeft);
    setSelected(kTopLeft);
    setPos(kTopRight, topRight);
    setSelected(kTopRight);
    setPos(kBottomRight, bottomRight);
    setSelected(kBottomRight);
    setPos(kBottomLeft, bottomLeft);
    setSelected(kBottomLeft);
    // Must follow the four corners, since it derives the midpoints and the centre from them.
    setOtherPositions(-1);
}

const QPoint& PatchGrid::pos(int index) const
{
    return points_[index];
}

// Stores the point unclipped and touches neither its flag nor its neighbours; setSelected() and
// setOtherPositions() do that.
void PatchGrid::setPos(int index, QPoint p)
{
    points_[index] = p;
}

// Needs a known image size: with the initial width and height of -1, every point would end up at
// (-1, -1).
void PatchGrid::setPosInside(int index, QPoint p)
{
    // The image size itself is a valid position (the far corner).
    p.setX(std::min(std::max(p.x(), 0), width_));
    p.setY(std::min(std::max(p.y(), 0), height_));
    setPos(index, p);
}

bool PatchGrid::noneSelected() const
{
    return std::none_of(std::begin(selected_), std::end(selected_), [](bool s) { return s; });
}

void PatchGrid::setNoneSelected()
{
    std::fill(std::begin(selected_), std::end(selected_), false);
}

bool PatchGrid::selected(int index) const
{
    return selected_[index];
}

void PatchGrid::setSelected(int index)
{
    selected_[index] = true;
}

// Drops the placed flags of the midpoints and the centre, because stage one derives those points
// from the corners. The corner flags are kept.
void PatchGrid::setStateOne()
{
    state_ = kStageOne;
    for (int i : {kTopMid, kRightMid, kBottomMid, kLeftMid, kCentre})
        selected_[i] = false;
}

void PatchGrid::setStateTwo()
{
    state_ = kStageTwo;
}

bool PatchGrid::stateOne() const
{
    return state_ == kStageOne;
}

bool PatchGrid::stateTwo() const
{
    return state_ == kStageTwo;
}

void PatchGrid::setImageSize(const QSize& size)
{
    width_ = size.width();
    height_ = size.height();
}

// The cast yields null for a null pointer as well as for another class. The colour points are not
// copied, as they are working values of the patch last computed; call calcColorPoints() on the
// copy before sampling with it.
void PatchGrid::clone(const PatchGridIF* other)
{
    const PatchGrid* grid = dynamic_cast<const PatchGrid*>(other);
    if (!grid || grid == this)
        return;
    width_ = grid->width_;
    height_ = grid->height_;
    rows_ = grid->rows_;
    columns_ = grid->columns_;
    std::copy(std::begin(grid->points_), std::end(grid->points_), std::begin(points_));
    std::copy(std::begin(grid->selected_), std::end(grid->selected_), std::begin(selected_));
    state_ = grid->state_;
}

unsigned int PatchGrid::rows() const
{
    return rows_;
}

unsigned int PatchGrid::columns() const
{
    return columns_;
}

int PatchGrid::width() const
{
    return width_;
}

int PatchGrid::height() const
{
    return height_;
}

// Picks the quadrant that holds the crossing and passes the position local to it. With 6 columns
// and 4 rows, g is 3 and h is 2, so crossing (4, 1) lies in the top right quadrant at local (1,
// 1). A crossing on a middle line belongs to the right or lower quadrant. An odd count gives half
// steps, which is why this is not integer arithmetic.
QPoint PatchGrid::point(unsigned int column, unsigned int row) const
{
    const double g = columns_ * 0.5;
    const double h = rows_ * 0.5;
    const double c = column;
    const double r = row;
    const QPoint* p = points_;
    if (c < g && r < h)
        return point(p[kTopLeft], p[kTopMid], p[kLeftMid], p[kCentre], float(c), float(r), 1);
    if (r < h)
        return point(p[kTopMid], p[kTopRight], p[kCentre], p[kRightMid], float(c - g), float(r), 2);
    if (c >= g)
        return point(p[kCentre], p[kRightMid], p[kBottomMid], p[kBottomRight], float(c - g), float(r - h), 3);
    return point(p[kLeftMid], p[kCentre], p[kBottomLeft], p[kBottomMid], float(c), float(r - h), 4);
}

// X is interpolated along the top and bottom edges and then blended by y; Y along the left and
// right edges and then blended by x. With g = 3, h = 2 and corners (0,0), (30,6), (0,20), (36,20),
// local (1, 1) gives edge values 10 and 12, so X = 11, and 10 and 13, so Y = (13 * 1 + 10 * 2) / 3
// = 11. The edge values are already whole pixels before the blend.
QPoint PatchGrid::point(QPoint topLeft, QPoint topRight, QPoint bottomLeft, QPoint bottomRight, float x, float y,
                        int /*quadrant*/) const
{
    // Half counts of the whole grid, whatever the quadrant. A grid without
    // rows or columns has nothing to interpolate along that direction.
    const float g = float(columns_ * 0.5);
    const float h = float(rows_ * 0.5);

    int topX = topLeft.x();
    int bottomX = bottomLeft.x();
    if (g > 0.0f) {
        topX = truncHalf(float(topLeft.x()) + float(topRight.x() - topLeft.x()) / g * x);
        bottomX = truncHalf(float(bottomLeft.x()) + float(bottomRight.x() - bottomLeft.x()) / g * x);
    }
    const int X = h > 0.0f ? truncHalf((float(bottomX) * y + float(topX) * (h - y)) / h) : topX;

    int leftY = topLeft.y();
    int rightY = topRight.y();
    if (h > 0.0f) {
        leftY = truncHalf(float(topLeft.y()) + float(bottomLeft.y() - topLeft.y()) / h * y);
        rightY = truncHalf(float(topRight.y()) + float(bottomRight.y() - topRight.y()) / h * y);
    }
    const int Y = g > 0.0f ? truncHalf((float(rightY) * x + float(leftY) * (g - x)) / g) : leftY;
    return QPoint(X, Y);
}

// Shrinks the cell toward its middle by moving each corner along its diagonal. For a square cell
// from (0,0) to (40,40) and factor 0.5, the half diagonals are (20,20) and (-20,20), the shifts
// are (10,10) and (-10,10), and the result runs from (10,10) to (30,30).
void PatchGrid::calcColorPoints(unsigned int column, unsigned int row, double factor)
{
    const QPoint p00 = point(column, row);
    const QPoint p10 = point(column + 1, row);
    const QPoint p01 = point(column, row + 1);
    const QPoint p11 = point(column + 1, row + 1);
    const QPoint d1(nearest((double(p11.x()) - p00.x()) * 0.5), nearest((double(p11.y()) - p00.y()) * 0.5));
    const QPoint d2(nearest((double(p01.x()) - p10.x()) * 0.5), nearest((double(p01.y()) - p10.y()) * 0.5));
    const double inset = 1.0 - factor;
    const QPoint e1(nearest(d1.x() * inset), nearest(d1.y() * inset));
    const QPoint e2(nearest(d2.x() * inset), nearest(d2.y() * inset));
    // The points go around the outline, because sample() joins each one to the next as an edge.
    colorPoints_[0] = p00 + e1;
    colorPoints_[1] = p10 + e2;
    colorPoints_[2] = p11 - e1;
    colorPoints_[3] = p01 - e2;
    // Without a later calcRawColorPoints() the samples are taken at the unmapped points.
    std::copy(std::begin(colorPoints_), std::end(colorPoints_), std::begin(rawColorPoints_));
}

// Maps from the unmapped points each time, so calls with different transforms for the same patch
// do not add up.
void PatchGrid::calcRawColorPoints(const QTransform& transform)
{
    for (int i = 0; i < kColorPointCount; ++i)
        rawColorPoints_[i] = transform.map(colorPoints_[i]);
}

// Walks the mapped quadrilateral scan line by scan line. On each line the edges give a leftmost
// and a rightmost crossing, and every step_ columns between them are summed. A dented shape is
// therefore filled between its outermost crossings.
bool PatchGrid::sample(const RawImageIF& image, std::vector<double>& means, double& deviation) const
{
    const int channels = std::max(image.channels(), 0);
    // Sized before the early returns, so a caller gets one zero per channel even when nothing is
    // sampled.
    means.assign(size_t(channels), 0.0);
    deviation = 0.0;
    const int type = image.type();
    if (type == 0 || channels == 0)
        return false;

    const QPoint* q = rawColorPoints_;
    long long yMin = q[0].y();
    long long yMax = q[0].y();
    for (int i = 1; i < kColorPointCount; ++i) {
        yMin = std::min<long long>(yMin, q[i].y());
        yMax = std::max<long long>(yMax, q[i].y());
    }
    // Row 0 and column 0 are never sampled, nor the quadrilateral's last scan
    // line; the scan lines are clamped to the image before they are walked.
    const long long width = image.width();
    // The clamping also bounds the loop when a transform puts points far outside the image.
    const long long yFirst = std::max<long long>(yMin, 1);
    const long long yEnd = std::min<long long>(yMax, image.height());

    std::vector<double> sum(size_t(channels), 0.0);
    std::vector<double> sumSquares(size_t(channels), 0.0);
    long long count = 0;
    for (long long y = yFirst; y < yEnd; ++y) {
        long long xMin = kNoMin;
        long long xMax = kNoMax;
        for (int i = 0; i < kColorPointCount; ++i) {
            const QPoint& a = q[i];
            const QPoint& b = q[(i + 1) % kColorPointCount];
            // A horizontal edge would divide by zero below, so both its ends count directly when
            // it lies on this scan line.
            if (a.y() == b.y()) {
                if (a.y() == y) {
                    xMin = std::min<long long>({xMin, a.x(), b.x()});
                    xMax = std::max<long long>({xMax, a.x(), b.x()});
                }
                continue;
            }
            // The fraction of the way along the edge at which it meets this scan line; outside 0
            // to 1 the line misses the edge. A corner is met by both its edges, which does no harm
            // to a minimum and maximum.
            const double t = double(y - a.y()) / (double(b.y()) - a.y());
            if (t >= 0.0 && t <= 1.0) {
                const long long x = a.x() + (long long)std::floor((double(b.x()) - a.x()) * t + 0.5);
                xMin = std::min(xMin, x);
                xMax = std::max(xMax, x);
            }
        }
        if (xMin > xMax)
            continue;
        // Same lattice as from xMin, started at the first column inside the image.
        long long x = xMin;
        // Jumps by whole steps to the first lattice column of at least 1. From xMin = -4 with step
        // 3, the integer division gives 7 / 3 = 2 steps, so x becomes 2.
        if (x < 1)
            x += (1 - x + step_ - 1) / step_ * step_;
        // The right end is inclusive, hence width - 1.
        const long long xLast = std::min(xMax, width - 1);
        const int row = int(y);
        // The three branches differ in how a line is read and scaled; all accumulate on the 16-bit
        // scale, so results from different sample formats can be compared. Channels are
        // interleaved, so pixel x starts at x * channels.
        if (type == 3) {
            const float* line = image.scanLineFP(row);
            for (; x <= xLast; x += step_, ++count) {
                const float* px = line + size_t(x) * size_t(channels);
                for (int c = 0; c < channels; ++c) {
                    const double v = double(px[c]) * kFloatToWord;
                    sum[size_t(c)] += v;
                    sumSquares[size_t(c)] += v * v;
                }
            }
        } else if (image.bytes() == 1) {
            const uint8_t* line = image.scanLine8(row);
            for (; x <= xLast; x += step_, ++count) {
                const uint8_t* px = line + size_t(x) * size_t(channels);
                for (int c = 0; c < channels; ++c) {
                    const double v = px[c] * kByteToWord;
                    sum[size_t(c)] += v;
                    sumSquares[size_t(c)] += v * v;
                }
            }
        } else {
            const uint16_t* line = image.scanLine(row);
            for (; x <= xLast; x += step_, ++count) {
                const uint16_t* px = line + size_t(x) * size_t(channels);
                for (int c = 0; c < channels; ++c) {
                    const double v = px[c];
                    sum[size_t(c)] += v;
                    sumSquares[size_t(c)] += v * v;
                }
            }
        }
    }
    // Guards the divisions by count below; it happens when the shape lies outside the image or
    // spans no scan line.
    if (count == 0)
        return false;

    double deviations = 0.0;
    for (int c = 0; c < channels; ++c) {
        // The variance is the mean of the squares minus the square of the mean. Samples 100 and
        // 104 give 10408 - 10404 = 4, a deviation of 2.
        const double mean = sum[size_t(c)] / double(count);
        means[size_t(c)] = mean;
        // Rounding can make the difference slightly negative for a flat patch.
        const double variance = std::max(sumSquares[size_t(c)] / double(count) - mean * mean, 0.0);
        deviations += std::sqrt(variance);
    }
    // Averages the channels' deviations, not their variances.
    deviation = deviations / channels;
    return true;
}

// Stores into one of two sets of patch values, chosen by c1Tif, using the points last mapped by
// calcRawColorPoints(). A missing image leaves the patch untouched, while an image without any
// sampled pixel stores zeros.
void PatchGrid::calcColor(unsigned int column, unsigned int row, TargetIF* target, const RawImageIF* image, bool c1Tif)
{
    if (!target || !image || rows_ == 0 || columns_ == 0)
        return;
    PatchIF* patch = target->patch(column, row);
    if (!patch)
        return;
    std::vector<double> means;
    double deviation = 0.0;
    if (!sample(*image, means, deviation))
        qCDebug(lcTrace, "PatchGrid::calcColor: no pixel sampled for patch (%u, %u), storing 0", column, row);
    const int channels = int(means.size());
    // calcShading() reads this count back as its room, so the chart has to be measured before the
    // white shot.
    patch->setNumInputChannels(unsigned(channels));
    for (int c = 0; c < channels; ++c) {
        if (c1Tif)
            patch->setSampledC1Tif(c, means[size_t(c)]);
        else
            patch->setSampledColor(c, means[size_t(c)]);
    }
    if (c1Tif)
        patch->setStddevC1Tif(deviation);
    else
        patch->setStddev(deviation);
}

void PatchGrid::calcShading(unsigned int column, unsigned int row, TargetIF* target, const RawImageIF* image)
{
    if (!target || rows_ == 0 || columns_ == 0)
        return;
    PatchIF* patch = target->patch(column, row);
    if (!patch)
        return;
    // The chart shot's measurement sized the patch; only that room is filled.
    const int room = std::max(patch->numInputChannels(), 0);
    if (image && image->type() != 0) {
        std::vector<double> means;
        double deviation = 0.0;
        if (!sample(*image, means, deviation))
            qCDebug(lcTrace, "PatchGrid::calcShading: no pixel sampled for patch (%u, %u), storing 0", column, row);
        // A white shot with more channels than the chart is cut to the chart's count.
        const int channels = std::min(int(means.size()), room);
        for (int c = 0; c < channels; ++c)
            patch->setSampledShading(c, means[size_t(c)]);
        patch->setStddevShading(deviation);
        return;
    }
    for (int c = 0; c < room; ++c)
        patch->setSampledShading(c, 0.0);
    patch->setStddevShading(0.0);
}

QPoint PatchGrid::colorPoint(int index) const
{
    return colorPoints_[index];
}

// ---- Grid file -------------------------------------------------------------------

bool PatchGrid::saveToFile(const QString& path, const QString& fileName, int angle, bool append,
                           const PatchGridShot* shot) const
{
    // Appending rewrites the old records and the new one through a temporary file.
    QByteArray old;
    // A missing file is fine and simply means there are no old records. Any other read failure
    // stops here, since going on would replace the existing records with the new one alone.
    if (append) {
        const int read = platform::readRegularFile(path, kMaxGridFileSize, &old);
        if (read != platform::ReadFileOk && read != platform::ReadFileMissing)
            return false;
    }
    return platform::saveFileAtomically(path, [&](QIODevice& device) {
        if (!old.isEmpty() && device.write(old) != old.size())
            return false;
        QTextStream out(&device);
        out.setCodec(kFileCodec);
        if (!fileName.isEmpty())
            out << kKeyFileName << '\t' << fileName << '\n';
        // The name, shot, size and angle lines must precede the positions, because the loader
        // ignores positions read before everything requested has matched.
        if (shot) {
            for (const ShotLine& line : shotRecord(*shot))
                out << line.key << '\t' << line.value << '\n';
        }
        // An unknown size is left out, as is a negative angle below; a load that asks for either
        // then finds no match in this record.
        if (width_ > 0 && height_ > 0)
            out << kKeyImageSize << '\t' << width_ << '\t' << height_ << '\n';
        if (angle >= 0)
            out << kKeyAngle << '\t' << angle << '\n';
        for (int i = 0; i < kPointCount; ++i)
            out << kKeyPosition << '\t' << i << '\t' << points_[i].x() << '\t' << points_[i].y() << '\t'
                << (selected_[i] ? 1 : 0) << '\n';
        out << kKeyStatus << '\t' << (state_ == kStageTwo ? kStageTwoText : kStageOneText) << '\n';
        // QTextStream buffers its output, so the status can show a failed write only after the
        // flush.
        out.flush();
        return out.status() == QTextStream::Ok;
    });
}

// Each criterion that the caller leaves out, by an empty name, null pixmap, negative angle or null
// shot, starts as matched. The others must be met by a line in the file. A mismatch ends the
// reading and a match holds to the end, so points and flags change only when the result is true.
bool PatchGrid::loadFromFile(const QString& path, const QString& fileName, int angle, const QPixmap* pixmap,
                             const PatchGridShot* shot)
{
    // A FIFO, device or huge file in the grid file's place is never opened.
    QByteArray bytes;
    const int read = platform::readRegularFile(path, kMaxGridFileSize, &bytes);
    if (read != platform::ReadFileOk) {
        if (read != platform::ReadFileMissing)
            qWarning().noquote() << "grid file" << path << "not read:" << platform::readFileResultText(read);
        return false;
    }

    bool nameMatched = fileName.isEmpty();
    bool sizeMatched = pixmap == nullptr;
    bool angleMatched = angle < 0;
    // A file of an earlier version, without all of the shot's lines, is no match.
    const ShotRecord record = shotRecord(shot ? *shot : PatchGridShot());
    bool shotMatched[kShotLineCount];
    std::fill(shotMatched, shotMatched + kShotLineCount, shot == nullptr);
    const auto allShotMatched = [&shotMatched] {
        return std::all_of(shotMatched, shotMatched + kShotLineCount, [](bool matched) { return matched; });
    };
    const QRegularExpression separator(QStringLiteral("\\s"));

    QTextStream in(&bytes, QIODevice::ReadOnly);
    in.setCodec(kFileCodec);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Empty parts are kept so that field numbers stay fixed; a doubled separator gives an
        // empty field, which fails as a number instead of shifting the next one into its place.
        const QStringList fields = line.split(separator, Qt::KeepEmptyParts);
        if (fields.size() < 2)
            continue;
        const QString& key = fields.at(0);
        const int shotIndex = shotLineIndex(record, key);

        if (key == QLatin1String(kKeyFileName)) {
            if (!nameMatched)
                nameMatched = valueAfterKey(line, kKeyFileName) == fileName;
            if (!nameMatched)
                break;
        } else if (shotIndex >= 0) {
            const ShotLine& expected = record[size_t(shotIndex)];
            if (!shotMatched[shotIndex])
                shotMatched[shotIndex] = valueAfterKey(line, expected.key) == expected.value;
            if (!shotMatched[shotIndex])
                break;
        } else if (key == QLatin1String(kKeyImageSize)) {
            bool okWidth = false;
            bool okHeight = false;
            const int w = fields.at(1).toInt(&okWidth);
            const int h = fields.size() > 2 ? fields.at(2).toInt(&okHeight) : 0;
            // The test of sizeMatched also protects pixmap, which is null only when sizeMatched
            // started as true. An unreadable size counts as a mismatch.
            if (okWidth && okHeight && w > 0 && h > 0 && !sizeMatched)
                sizeMatched = w == pixmap->width() && h == pixmap->height();
            if (!sizeMatched)
                break;
        } else if (key == QLatin1String(kKeyAngle)) {
            bool ok = false;
            const int a = fields.at(1).toInt(&ok);
            if (ok && !angleMatched)
                angleMatched = a == angle;
            if (!angleMatched)
                break;
        } else if (key == QLatin1String(kKeyPosition)) {
            int values[4] = {};
            // A line holds the key, index, x, y and flag: "POSITION 2 640 0 1", with tabs between,
            // puts the top right corner at (640, 0) and marks it as placed. The loop stops at the
            // first bad number.
            bool ok = fields.size() >= 5;
            for (int k = 0; ok && k < 4; ++k)
                values[k] = fields.at(k + 1).toInt(&ok);
            // The index comes from the file, so it is checked before it addresses the arrays. A
            // bad line is skipped and reading goes on.
            if (!ok || values[0] < 0 || values[0] >= kPointCount) {
                qCDebug(lcTrace, "error in value for key '%s'", kKeyPosition);
                continue;
            }
            if (nameMatched && sizeMatched && angleMatched && allShotMatched()) {
                points_[values[0]] = QPoint(values[1], values[2]);
                selected_[values[0]] = values[3] != 0;
            }
        } else if (key == QLatin1String(kKeyStatus)) {
            // Any text other than the stage two word means stage one.
            state_ = valueAfterKey(line, kKeyStatus) == QLatin1String(kStageTwoText) ? kStageTwo : kStageOne;
        }
    }
    // A requested criterion whose line never appeared is still false here, so an incomplete file
    // is refused.
    return nameMatched && sizeMatched && angleMatched && allShotMatched();
}

void samplePatchGrid(PatchGridIF* grid, TargetIF* target, const RawImageIF* chart, const RawImageIF* c1,
                     const RawImageIF* white, const QTransform& toRaw, const QTransform& toC1)
{
    if (!grid || !target)
        return;
    const unsigned int columns = grid->columns();
    // The product is formed in 64 bits so that it cannot wrap. With no columns it is 0, and the
    // loop with its division by columns never runs.
    const unsigned long long count = static_cast<unsigned long long>(grid->rows()) * columns;
    for (unsigned long long i = 0; i < count; ++i) {
        // Cells are taken row by row: with 6 columns, i = 8 is column 2 of row 1.
        const unsigned int column = static_cast<unsigned int>(i % columns);
        const unsigned int row = static_cast<unsigned int>(i / columns);
        PatchIF* patch = target->patch(column, row);
        if (!patch || patch->type() == PatchIF::PatchIgnore)
            continue;
        // Half the cell's extent around its middle is sampled, which keeps the samples away from
        // the patch borders.
        grid->calcColorPoints(column, row, 0.5);
        // Goes before the chart because each calcColor() sets the patch's channel count, and the
        // chart's count has to be the one left for the shading.
        if (c1) {
            grid->calcRawColorPoints(toC1);
            grid->calcColor(column, row, target, c1, true);
        }
        // The chart and the white shot share this mapping, so both are sampled at the same raw
        // positions.
        grid->calcRawColorPoints(toRaw);
        grid->calcColor(column, row, target, chart, false);
        grid->calcShading(column, row, target, white);
    }
}
