/*
 * Holds one table of points per channel and moves these tables between memory and an XML settings
 * file. The type string fixes how many tables exist, so it is set before points are added or
 * channels are read, and changing it drops the points. Points sit in a map keyed by x, which keeps
 * them sorted and unique in x, and the order check, the exports and the saved text rely on that
 * order. Loading goes from file to channel to table; saving takes the same path back through a
 * scratch file.
 */
#include "kvlr_ColorCurve.h"

#include <cmath>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include "PlatformReadFile.h"
#include "PlatformSaveFile.h"
#include "kvlr_XmlFile.h"

namespace {

// Curve files hold one table of a few thousand points per channel.
const qint64 kMaxCurveFileSize = 8 * 1024 * 1024;
const QString kGroup = QStringLiteral("kvlr_ColorCurve");
const QString kCurveType = QStringLiteral("curveType");
const QString kCurveMode = QStringLiteral("curveMode");
const QString kModeTable = QStringLiteral("table");
const QString kTable = QStringLiteral("table");
const QString kTableParameters = QStringLiteral("tableParameters");
const QString kXMin = QStringLiteral("xMin");
const QString kXMax = QStringLiteral("xMax");
const QString kYMin = QStringLiteral("yMin");
const QString kYMax = QStringLiteral("yMax");
const QString kNumTablePoints = QStringLiteral("numTablePoints");
const QString kCurveSuffix = QStringLiteral("Curve");
const QString kRgb = QStringLiteral("rgb");

// Layout of the table text: points under the element "table", its end tag in line.
const int kPointIndent = 12;
const int kEndIndent = 8;
// A number of 15 significant digits takes at most 22 characters with sign, point and an exponent
// such as e-308, so the padding keeps the y column aligned.
const int kXWidth = 25;
// At 15 digits 0.1 is written as 0.1; 17 digits would give 0.10000000000000001.
const int kDigits = 15;

QString number(double v)
{
    return QString::number(v, 'g', kDigits);
}

// A double from a settings value; false for a missing or non-numeric one.
bool toNumber(const QVariant& v, double& out)
{
    if (!v.isValid())
        return false;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    // Written on success alone: after a failure the caller's variable still has its default.
    out = d;
    return true;
}

} // namespace

const QString kvlr_ColorCurve::cMultiChannelToken = QStringLiteral("multiChannel");

kvlr_ColorCurve::kvlr_ColorCurve()
    : type_(kRgb)
    , tables_(3)
{
}

// Members start empty, so a failed load leaves no channels, unlike the default constructor with
// its three empty tables.
kvlr_ColorCurve::kvlr_ColorCurve(QString const& path)
{
    load(path);
}

kvlr_ColorCurve::~kvlr_ColorCurve() = default;

void kvlr_ColorCurve::setType(QString const& type)
{
    // Setting the current type again keeps the points.
    if (type == type_)
        return;
    // Clearing before the resize gives the new channels empty tables instead of points from the
    // old type. It also empties type_, so the assignment has to follow.
    clear();
    type_ = type;
    // "multiChannel300" gets 256 tables; a suffix that is not a number, or is negative, gets none.
    tables_.resize(qBound(0, channels(type), kMaxChannels));
}

QString kvlr_ColorCurve::type() const
{
    return type_;
}

bool kvlr_ColorCurve::isMultiChannel(QString const& type)
{
    return type.startsWith(cMultiChannelToken, Qt::CaseInsensitive);
}

int kvlr_ColorCurve::channels(QString const& type)
{
    if (isMultiChannel(type))
        return type.mid(cMultiChannelToken.size()).toInt(nullptr, 10);
    return type.size();
}

int kvlr_ColorCurve::channels() const
{
    // The type can name more channels than there are tables, for instance after the limit in
    // setType().
    return qMin(channels(type_), tables_.size());
}

bool kvlr_ColorCurve::isValid(int i) const
{
    // Both upper bounds are needed: the type may promise more channels than tables_ holds.
    return i >= 0 && i < channels(type_) && i < tables_.size();
}

// Names the channel's group in the file: "rCurve" for channel 0 of "rgb", "0Curve" for channel 0
// of a multi-channel type. The index must be valid, since at() does not accept one past the end.
// Changing these names makes existing files load without points.
QString kvlr_ColorCurve::channelName(int i) const
{
    if (isMultiChannel(type_))
        return QString::number(i) + kCurveSuffix;
    return type_.at(i) + kCurveSuffix;
}

void kvlr_ColorCurve::clear()
{
    tables_.clear();
    type_.clear();
}

void kvlr_ColorCurve::clear(int i)
{
    // Resets the ranges together with the points; the channel itself remains.
    if (isValid(i))
        tables_[i] = tableT();
}

bool kvlr_ColorCurve::isEmpty() const
{
    for (int i = 0; i < tables_.size(); ++i) {
        if (isValid(i) && !tables_.at(i).points.isEmpty())
            return false;
    }
    return true;
}

bool kvlr_ColorCurve::isEmpty(int i) const
{
    return !isValid(i) || tables_.at(i).points.isEmpty();
}

int kvlr_ColorCurve::size(int i) const
{
    return isValid(i) ? tables_.at(i).points.size() : 0;
}

void kvlr_ColorCurve::setRanges(double xMin, double xMax, double yMin, double yMax, int i)
{
    if (!isValid(i))
        return;
    tableT& t = tables_[i];
    t.xMin = xMin;
    t.xMax = xMax;
    t.yMin = yMin;
    t.yMax = yMax;
}

void kvlr_ColorCurve::addPoint(double x, double y, int i)
{
    // An existing point with the same x has its y replaced.
    if (isValid(i))
        tables_[i].points.insert(x, y);
}

void kvlr_ColorCurve::removePoint(double x, int i)
{
    if (isValid(i))
        tables_[i].points.remove(x);
}

void kvlr_ColorCurve::transpose(int i)
{
    if (!isValid(i))
        return;
    tableT& t = tables_[i];
    QMap<double, double> swapped;
    // The walk goes up in x and insert() overwrites, so (1, 5) and (2, 5) end as the single point
    // (5, 2). The table can shrink, and a second transpose does not bring the lost point back.
    for (auto it = t.points.cbegin(); it != t.points.cend(); ++it)
        swapped.insert(it.value(), it.key());
    t.points = swapped;
    std::swap(t.xMin, t.yMin);
    std::swap(t.xMax, t.yMax);
}

void kvlr_ColorCurve::transpose()
{
    for (int i = 0; i < tables_.size(); ++i)
        transpose(i);
}

bool kvlr_ColorCurve::isMonotonicallyInc(int i) const
{
    if (!isValid(i))
        return true;
    const QMap<double, double>& points = tables_.at(i).points;
    bool first = true;
    double previous = 0.0;
    for (auto it = points.cbegin(); it != points.cend(); ++it) {
        // The flag keeps the first y from being compared with the initial 0.0, which would reject
        // a curve starting at -1. Equal neighbours pass.
        if (!first && it.value() < previous)
            return false;
        previous = it.value();
        first = false;
    }
    return true;
}

bool kvlr_ColorCurve::isMonotonicallyInc() const
{
    for (int i = 0; i < tables_.size(); ++i) {
        if (!isMonotonicallyInc(i))
            return false;
    }
    return true;
}

kvlr_BezierLut kvlr_ColorCurve::toBezierLut(int i) const
{
    kvlr_BezierLut lut;
    if (!isValid(i))
        return lut;
    const QMap<double, double>& points = tables_.at(i).points;
    for (auto it = points.cbegin(); it != points.cend(); ++it)
        lut.addPoint(100.0 * it.key(), 100.0 * it.value());
    return lut;
}

kvlr_Spline1 kvlr_ColorCurve::toSpline1(int i) const
{
    if (!isValid(i))
        return kvlr_Spline1();
    // Points go in unscaled, unlike the factor of 100 in toBezierLut().
    return kvlr_Spline1(tables_.at(i).points);
}

void kvlr_ColorCurve::load(QString const& path)
{
    clear();
    // Only a regular file of a curve's size holding safe XML is handed to the settings reader.
    QByteArray bytes;
    const int read = platform::readXmlFile(path, kMaxCurveFileSize, &bytes);
    if (read != platform::ReadFileOk) {
        // A missing file is an ordinary case and stays silent; other failures are logged.
        if (read != platform::ReadFileMissing)
            qWarning().noquote() << "curve file" << path << "not read:" << platform::readFileResultText(read);
        return;
    }
    // Read from the bytes read through the gate, not from the path again.
    kvlr_XmlFile file(bytes);
    file.beginGroup(kGroup);
    // This sizes tables_, so it must precede the loop. A missing type reads as an empty string,
    // equal to the cleared type_, and leaves no channels to load.
    setType(file.value(kCurveType).toString());
    for (int i = 0; i < tables_.size(); ++i) {
        if (isValid(i))
            loadChannel(file, i);
    }
    file.endGroup();
}

bool kvlr_ColorCurve::save(QString const& path) const
{
    // The curve goes to a fresh file beside the target first, so that a failed
    // write leaves the old curve file as it was.
    const QFileInfo target(path);
    QTemporaryFile scratch(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!scratch.open())
        return false;
    // Opening creates the file and settles its unique name. It is closed so the writer can open it
    // by path, and QTemporaryFile deletes it on every return.
    const QString scratchPath = scratch.fileName();
    scratch.close();

    {
        kvlr_XmlFile file(scratchPath);
        file.beginGroup(kGroup);
        file.setValue(kCurveType, type_);
        for (int i = 0; i < tables_.size(); ++i) {
            if (isValid(i))
                saveChannel(file, i);
        }
        file.endGroup();
        // Pending values are flushed first, so that status() covers the write itself. The
        // enclosing scope then destroys the writer before the bytes are read back.
        file.sync();
        if (file.status() != QSettings::NoError)
            return false;
    }

    QByteArray bytes;
    // Reading back with the limit used by load() keeps an oversized curve from replacing the
    // target.
    if (platform::readRegularFile(scratchPath, kMaxCurveFileSize, &bytes) != platform::ReadFileOk)
        return false;

    return platform::saveFileAtomically(path, bytes);
}

void kvlr_ColorCurve::loadChannel(kvlr_XmlFile& file, int i)
{
    if (!isValid(i))
        return;
    file.beginGroup(channelName(i));
    // Any other mode leaves the table as it was, which is empty when called from load().
    if (file.value(kCurveMode).toString() == kModeTable)
        loadTable(file, tables_[i]);
    file.endGroup();
}

void kvlr_ColorCurve::saveChannel(kvlr_XmlFile& file, int i) const
{
    if (!isValid(i))
        return;
    file.beginGroup(channelName(i));
    const tableT& t = tables_.at(i);
    // An empty channel gets no mode, so it loads as empty; its ranges are not stored.
    if (!t.points.isEmpty()) {
        file.setValue(kCurveMode, kModeTable);
        saveTable(file, t);
    }
    file.endGroup();
}

void kvlr_ColorCurve::loadTable(kvlr_XmlFile& file, tableT& table)
{
    table = tableT();
    file.beginGroup(kTableParameters);
    // Results are ignored on purpose of the defaults: a missing or malformed range stays 0.0.
    toNumber(file.value(kXMin), table.xMin);
    toNumber(file.value(kXMax), table.xMax);
    toNumber(file.value(kYMin), table.yMin);
    toNumber(file.value(kYMax), table.yMax);
    bool ok = false;
    int expected = file.value(kNumTablePoints).toString().toInt(&ok);
    if (!ok)
        expected = 0;
    file.endGroup();

    const QStringList lines = file.value(kTable).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        QStringList parts;
        QString part;
        // Splits on runs of whitespace, so indent and column padding yield no empty parts.
        for (const QChar c : line) {
            if (c.isSpace()) {
                if (!part.isEmpty())
                    parts.append(part);
                part.clear();
            } else {
                part.append(c);
            }
        }
        if (!part.isEmpty())
            parts.append(part);
        // The blank indent before the end tag has no parts and is skipped here, as is a malformed
        // line.
        if (parts.size() != 2)
            continue;
        double x = 0.0;
        double y = 0.0;
        if (toNumber(parts.at(0), x) && toNumber(parts.at(1), y))
            table.points.insert(x, y);
    }

    // A count mismatch drops the whole table, ranges included, instead of keeping part of a curve.
    // Repeated x values count once: three lines with x 0, 0.5 and 0.5 give two points, so a stated
    // count of 3 fails.
    if (table.points.size() != expected)
        table = tableT();
}

void kvlr_ColorCurve::saveTable(kvlr_XmlFile& file, tableT const& table) const
{
    file.beginGroup(kTableParameters);
    file.setValue(kXMin, table.xMin);
    file.setValue(kXMax, table.xMax);
    file.setValue(kYMin, table.yMin);
    file.setValue(kYMax, table.yMax);
    file.setValue(kNumTablePoints, table.points.size());
    file.endGroup();
    if (table.points.isEmpty())
        return;

    // The point (0.5, 0.25) becomes 12 spaces, "0.5" padded to 25 characters, a space and "0.25".
    QString text(QLatin1Char('\n'));
    const QString indent(kPointIndent, QLatin1Char(' '));
    for (auto it = table.points.cbegin(); it != table.points.cend(); ++it) {
        text += indent;
        text += number(it.key()).leftJustified(kXWidth, QLatin1Char(' '));
        text += QLatin1Char(' ');
        text += number(it.value());
        text += QLatin1Char('\n');
    }
    text += QString(kEndIndent, QLatin1Char(' '));
    file.setValue(kTable, text);
}
