/*
 * Reads a DCP camera profile from bytes or a file and converts camera RGB images to XYZ with it.
 * parse() walks the tag directory once, fills the matrices, tables and tone curve, and records
 * whether the data was whole, which isValid() and through it the factories and matchImage() depend
 * on. matchImage() takes one of two routes: with white balance gains it finds matrix and weight
 * from the neutral, otherwise from the stored temperature. That same weight blends the hue/sat
 * maps, and the pixels are then converted in bands of rows on several threads. Queries that only
 * make sense for ICC tags are answered with false.
 */
#include "kvlr_ColorProfileDCP.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include "PlatformLocale.h"
#include "PlatformReadFile.h"
#include "csPlanck.h"
#include "kvlr_ColorImageIF.h"

namespace {

// TIFF field types used by DCP tags.
enum TiffType : quint16 {
    kTypeByte = 1,
    kTypeAscii = 2,
    kTypeShort = 3,
    kTypeLong = 4,
    kTypeRational = 5,
    kTypeSByte = 6,
    kTypeUndefined = 7,
    kTypeSShort = 8,
    kTypeSLong = 9,
    kTypeSRational = 10,
    kTypeFloat = 11,
    kTypeDouble = 12
};

// DCP tags read by the profile.
enum DcpTag : quint16 {
    kTagColorMatrix1 = 50721,
    kTagColorMatrix2 = 50722,
    kTagDNGPrivateData = 50740,
    kTagCalibrationIlluminant1 = 50778,
    kTagCalibrationIlluminant2 = 50779,
    kTagProfileName = 50936,
    kTagProfileHueSatMapDims = 50937,
    kTagProfileHueSatMapData1 = 50938,
    kTagProfileHueSatMapData2 = 50939,
    kTagProfileToneCurve = 50940,
    kTagProfileEmbedPolicy = 50941,
    kTagForwardMatrix1 = 50964,
    kTagForwardMatrix2 = 50965,
    kTagProfileLookTableDims = 50981,
    kTagProfileLookTableData = 50982,
    kTagProfileHueSatMapEncoding = 51107,
    kTagDefaultBlackRender = 51110
};

// The header is a two-byte order mark, two identifying bytes and a four-byte directory offset. An
// entry is tag (2), type (2), count (4) and value field (4).
const int kHeaderSize = 8;
const int kEntrySize = 12;
// Directory offset + count (2) + one entry (12) must fit.
const quint64 kMinDirectorySpan = 14;
// Larger files are not taken for camera profiles (real ones are a few MB).
const qint64 kMaxDcpFileSize = qint64(256) * 1024 * 1024;
const int kReadChunk = 64 * 1024;

// parse() reads a value above its limit as 0 instead of rejecting the profile.
const int kMaxEmbedPolicy = 3;
const int kMaxHueSatMapEncoding = 1;
const int kMaxDefaultBlackRender = 1;

const char* const kDefaultCurveLabel = "toneCurve";
const char* const kDefaultMatrixLabel = "matrix";
const char* const kDefaultVectorLabel = "vector";
const char* const kDefaultMapLabel = "hueSatMap";
// Dumps print every 16th point of a curve longer than this.
const int kDumpCurveFull = 32;
// The last point is printed as well, so a curve of 40 points shows indexes 0, 16, 32 and 39.
const int kDumpCurveStep = 16;

// Byte size of one value of a TIFF type; 0 for types we do not know.
quint64 typeSize(quint16 type)
{
    // The 0 for an unknown type makes parse() skip the range check on that entry, so a field type
    // not listed here does not make the whole profile invalid.
    switch (type) {
    case kTypeByte: case kTypeAscii: case kTypeSByte: case kTypeUndefined:
        return 1;
    case kTypeShort: case kTypeSShort:
        return 2;
    case kTypeLong: case kTypeSLong: case kTypeFloat:
        return 4;
    case kTypeRational: case kTypeSRational: case kTypeDouble:
        return 8;
    default:
        return 0;
    }
}

// Little-endian reads; callers have checked the bounds.
quint16 rd16(const uchar* p)
{
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

quint32 rd32(const uchar* p)
{
    // The bytes are widened to unsigned before the shift, because a top byte of 0x80 or more
    // shifted by 24 would not fit a signed int.
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16)
         | (static_cast<quint32>(p[3]) << 24);
}

float rdFloat(const uchar* p)
{
    // The bits are copied rather than read through a float pointer, which would break the aliasing
    // rules and might be misaligned.
    const quint32 bits = rd32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// One directory entry, decoded. valueField is an offset into the data for long values and the
// value itself for a single LONG, while shorter values are read through valueFieldPtr. That
// pointer goes into the parsed bytes and ends with them.
struct Entry {
    quint16 tag;
    quint16 type;
    quint32 count;
    quint32 valueField;
    const uchar* valueFieldPtr; // the 4 bytes of the value field
};

// View of the DCP bytes with 64-bit bounds checks.
class DcpData
{
public:
    // Keeps only a pointer and a size, so the byte array must outlive this view and stay
    // unchanged. parse() uses it within one call.
    explicit DcpData(QByteArray const& d)
        : m_data(reinterpret_cast<const uchar*>(d.constData()))
        , m_size(static_cast<quint64>(d.size()))
    {
    }

    // Start of count values of the type at offset, or null when they do not lie in the data.
    const uchar* span(quint64 offset, quint64 count, quint64 unitSize) const
    {
        if (unitSize == 0)
            return nullptr;
        // count < 2^32 and unitSize <= 8, so the product fits in 64 bits.
        const quint64 bytes = count * unitSize;
        // The length is compared with what is left after the offset, so no sum can wrap. With 100
        // bytes and offset 90, two values of 8 bytes need 16 where 10 remain, and the answer is
        // null.
        if (offset > m_size || bytes > m_size - offset)
            return nullptr;
        return m_data + offset;
    }

    const uchar* data() const { return m_data; }
    quint64 size() const { return m_size; }

private:
    const uchar* m_data;
    quint64 m_size;
};

// Reads a 3x3 SRATIONAL matrix; false (out untouched) on a zero denominator.
bool readMatrix(const uchar* p, double out[3][3])
{
    // Filled completely before anything is copied to out. The fractions come row by row, 8 bytes
    // each, so number 5 lands in row 1, column 2.
    double m[3][3];
    for (int i = 0; i < 9; ++i) {
        const qint32 num = static_cast<qint32>(rd32(p + 8 * i));
        const qint32 den = static_cast<qint32>(rd32(p + 8 * i + 4));
        if (den == 0)
            return false;
        m[i / 3][i % 3] = static_cast<double>(num) / static_cast<double>(den);
    }
    kvlr_ColorimetryIF::copy(m, out);
    return true;
}

void readFloats(const uchar* p, quint32 n, QVector<double>& out)
{
    // The caller has checked that 4 * n bytes lie at p, which also keeps n within the range of
    // int.
    out.resize(static_cast<int>(n));
    for (quint32 i = 0; i < n; ++i)
        out[static_cast<int>(i)] = rdFloat(p + 4 * static_cast<quint64>(i));
}

// Entries of a table with these dimensions (three values per cell), counted with
// overflow checks; 0 when the dimensions are not three positive values or the
// count would pass limit.
quint64 tableEntries(QVector<int> const& dims, quint64 limit)
{
    if (dims.size() != 3)
        return 0;
    // Starts at 3 for the three values of a cell, and dividing the limit keeps the product from
    // overflowing. Dimensions 90, 30, 1 with limit 8100 go 3, 270, 8100 and pass, while a last
    // dimension of 2 would give 0.
    quint64 n = 3;
    for (int d : dims) {
        if (d <= 0 || static_cast<quint64>(d) > limit / n)
            return 0;
        n *= static_cast<quint64>(d);
    }
    return n;
}

// Hue shifts beyond a full turn (degrees) are no hue shift a profile means.
const double kMaxHueShift = 360.0;

// Map entries a conversion can use: finite values, hue shifts within a turn;
// negative scales become 0 (they darken or desaturate fully either way).
bool checkMapEntries(QVector<double>& table)
{
    // Corrects the table in place. After a false result it may be partly changed, so the caller
    // has to discard it.
    for (int i = 0; i < table.size(); ++i) {
        double& v = table[i];
        if (!std::isfinite(v))
            return false;
        // The first value of a cell is the hue shift in degrees, and the other two are the
        // saturation and value scales.
        if (i % 3 == 0) {
            if (std::fabs(v) > kMaxHueShift)
                return false;
        } else if (v < 0.0) {
            v = 0.0;
        }
    }
    return true;
}

// A table whose count is not what its dimensions call for, or which holds an
// unusable entry, is left out.
void readTable(Entry const& e, DcpData const& data, QVector<int> const& dims, QVector<double>& table)
{
    // Emptied before the checks, so a second entry for the same table replaces the first even when
    // it turns out to be unusable.
    table.clear();
    if (e.type != kTypeFloat || e.count == 0)
        return;
    // The dimensions must have been read before the data. With none yet, tableEntries() gives 0
    // and the table is left out.
    const quint64 n = tableEntries(dims, e.count);
    if (n == 0 || n != e.count)
        return;
    const uchar* p = data.span(e.valueField, e.count, 4);
    if (!p)
        return;
    readFloats(p, e.count, table);
    if (!checkMapEntries(table))
        table.clear();
}

// Dimensions are taken only when each could have a table inside the data
// (12 bytes a cell); otherwise the tables that follow are left out.
void readDims(Entry const& e, DcpData const& data, QVector<int>& dims)
{
    if (e.type != kTypeLong || e.count != 3)
        return;
    const uchar* p = data.span(e.valueField, 3, 4);
    if (!p)
        return;
    // A cell is three 4-byte floats. A file of 120000 bytes therefore allows no dimension above
    // 10000, and the bound also makes the later cast to int fit.
    const quint64 maxCells = data.size() / 12;
    // Collected apart and assigned as a whole, so one bad dimension does not leave a half-filled
    // set.
    QVector<int> read(3);
    for (int i = 0; i < 3; ++i) {
        const quint32 v = rd32(p + 4 * i);
        if (v > maxCells)
            return;
        read[i] = static_cast<int>(v);
    }
    dims = read;
}

std::string spaces(size_t n)
{
    return std::string(n, ' ');
}

} // namespace

// ---- construction ----

kvlr_ColorProfileDCP::kvlr_ColorProfileDCP(QByteArray const& bytes)
    : m_buffer(bytes)
{
    parse(m_buffer);
}

kvlr_ColorProfileDCP::kvlr_ColorProfileDCP(QString const& path)
    : m_path(path)
{
    // The file name serves as description until parse() finds a profile name tag that replaces it.
    m_profileName = QFileInfo(path).completeBaseName();
    readFile(path);
}

kvlr_ColorProfileDCP::kvlr_ColorProfileDCP(kvlr_ColorProfileIF const& other)
{
    // Temperature and private data are taken from a profile of any kind. If the other is not a
    // valid DCP, path and buffer stay empty, so isValid() is false and createProfile() returns
    // null.
    m_temperature = other.temperature();
    m_privateData = other.privateData();
    auto const* dcp = dynamic_cast<kvlr_ColorProfileDCP const*>(&other);
    if (dcp && dcp->isValid()) {
        if (!dcp->m_path.isEmpty()) {
            // The copy is parsed again from its source, so for a profile with a path the file's
            // present content counts, not the other object's members.
            kvlr_ColorProfileDCP fresh(dcp->m_path);
            swap(fresh);
        } else {
            kvlr_ColorProfileDCP fresh(dcp->m_buffer);
            swap(fresh);
        }
        // The swap brought in the temperature of the freshly parsed object, so the other's setting
        // has to be put back.
        m_temperature = other.temperature();
    }
}

kvlr_ColorProfileDCP::~kvlr_ColorProfileDCP() = default;

void kvlr_ColorProfileDCP::readFile(QString const& path)
{
    // Regular files only, through the read gate: a device or a pipe never ends.
    QFile f;
    if (platform::openRegularFile(path, kMaxDcpFileSize, &f) != platform::ReadFileOk)
        return;
    // Read in chunks up to the limit, so a huge file is refused without being read whole.
    QByteArray bytes;
    std::vector<char> chunk(kReadChunk);
    for (;;) {
        const qint64 n = f.read(chunk.data(), kReadChunk);
        if (n < 0)
            return;
        if (n == 0)
            break;
        // Checked before appending, so the array never grows past the limit and the cast of n to
        // int is within range.
        if (bytes.size() + n > kMaxDcpFileSize)
            return;
        bytes.append(chunk.data(), static_cast<int>(n));
    }
    // The bytes are dropped after parsing. A profile made from a path therefore has an empty
    // buffer() and is identified by its path alone.
    parse(bytes);
}

// The caller owns the result. Data that cannot be used gives null, not an object to be tested with
// isValid().
kvlr_ColorProfileDCP* kvlr_ColorProfileDCP::createProfile(QByteArray const& bytes)
{
    auto* p = new kvlr_ColorProfileDCP(bytes);
    if (!p->isValid()) {
        delete p;
        return nullptr;
    }
    return p;
}

kvlr_ColorProfileDCP* kvlr_ColorProfileDCP::createProfile(QString const& path)
{
    auto* p = new kvlr_ColorProfileDCP(path);
    if (!p->isValid()) {
        delete p;
        return nullptr;
    }
    return p;
}

kvlr_ColorProfileDCP* kvlr_ColorProfileDCP::createProfile(kvlr_ColorProfileIF const& other)
{
    auto* p = new kvlr_ColorProfileDCP(other);
    if (!p->isValid()) {
        delete p;
        return nullptr;
    }
    return p;
}

// ---- reading ----

void kvlr_ColorProfileDCP::parse(QByteArray const& bytes)
{
    // Stays false through the early returns below and is set only after the whole directory has
    // been walked.
    m_wellFormed = false;
    const DcpData data(bytes);
    if (data.size() < static_cast<quint64>(kHeaderSize))
        return;
    const uchar* d = data.data();
    const bool markOk = (d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M');
    if (!markOk || d[2] != 'R' || d[3] != 'C')
        return;
    // Held in 64 bits, because an offset near 2^32 plus the minimum span would wrap in 32 bits and
    // pass the test below.
    const quint64 dirOffset = rd32(d + 4);
    if (dirOffset + kMinDirectorySpan > data.size())
        return;
    const quint16 count = rd16(d + dirOffset);
    // The directory is whole, and every entry's value lies in the data, or the file is cut or damaged.
    bool wellFormed = data.span(dirOffset + 2, count, kEntrySize) != nullptr;

    // If the directory runs past the end of the data, the entries that fit are still read, but
    // wellFormed is already false and the profile stays invalid.
    for (quint32 i = 0; i < count; ++i) {
        // Entries follow the two-byte count: with the directory at 8 the first stands at 10 and
        // the second at 22.
        const quint64 at = dirOffset + 2 + static_cast<quint64>(kEntrySize) * i;
        const uchar* p = data.span(at, 1, kEntrySize);
        if (!p)
            break;
        Entry e;
        e.tag = rd16(p);
        e.type = rd16(p + 2);
        e.count = rd32(p + 4);
        e.valueField = rd32(p + 8);
        e.valueFieldPtr = p + 8;
        // Values of 4 bytes or less stand in the value field itself, so there is no offset to
        // check. Ten SHORTs take 20 bytes and must lie in the data.
        const quint64 unit = typeSize(e.type);
        if (unit != 0 && static_cast<quint64>(e.count) * unit > 4 && !data.span(e.valueField, e.count, unit))
            wellFormed = false;

        switch (e.tag) {
        case kTagColorMatrix1:
        case kTagColorMatrix2:
        case kTagForwardMatrix1:
        case kTagForwardMatrix2: {
            // Leaving the switch ignores this entry only. A matrix of another type or count is
            // passed over and the walk goes on.
            if (e.type != kTypeSRational || e.count != 9)
                break;
            const uchar* v = data.span(e.valueField, 9, 8);
            if (!v)
                break;
            double(*target)[3] = e.tag == kTagColorMatrix1   ? m_colorMatrix1
                               : e.tag == kTagColorMatrix2   ? m_colorMatrix2
                               : e.tag == kTagForwardMatrix1 ? m_forwardMatrix1
                                                             : m_forwardMatrix2;
            // A zero denominator leaves the matrix absent (all zero).
            if (!readMatrix(v, target))
                kvlr_ColorimetryIF::setNull(target);
            break;
        }
        case kTagDNGPrivateData: {
            m_privateData.clear();
            if (e.type != kTypeByte)
                break;
            const uchar* v = data.span(e.valueField, e.count, 1);
            if (v)
                m_privateData = QByteArray(reinterpret_cast<const char*>(v), static_cast<int>(e.count));
            break;
        }
        case kTagCalibrationIlluminant1:
        case kTagCalibrationIlluminant2:
            // A SHORT fills only the first two bytes of the value field, so it is read from there
            // and not taken from the 32-bit valueField.
            if (e.type != kTypeShort || e.count != 1)
                break;
            (e.tag == kTagCalibrationIlluminant1 ? m_calibrationIlluminant1 : m_calibrationIlluminant2) =
                rd16(e.valueFieldPtr);
            break;
        case kTagProfileName: {
            if (e.type != kTypeByte && e.type != kTypeAscii)
                break;
            // A name of up to 4 bytes stands in the value field, as TIFF writers (ours too) store it.
            const uchar* v = e.count <= 4 ? e.valueFieldPtr : data.span(e.valueField, e.count, 1);
            if (!v)
                break;
            // The name ends at the first NUL or, if there is none, after count bytes. A count of 0
            // gives an empty name.
            const void* nul = std::memchr(v, 0, e.count);
            const quint64 len = nul ? static_cast<quint64>(static_cast<const uchar*>(nul) - v) : e.count;
            m_profileName = QString::fromLatin1(reinterpret_cast<const char*>(v), static_cast<int>(len));
            break;
        }
        case kTagProfileHueSatMapDims:
            // Both tables were sized by the old dimensions, so they go too. Otherwise a table
            // could be indexed with dimensions it was not checked against.
            m_hueSatMapDims.clear();
            m_hueSatMap1.clear();
            m_hueSatMap2.clear();
            readDims(e, data, m_hueSatMapDims);
            break;
        case kTagProfileHueSatMapData1:
            readTable(e, data, m_hueSatMapDims, m_hueSatMap1);
            break;
        case kTagProfileHueSatMapData2:
            readTable(e, data, m_hueSatMapDims, m_hueSatMap2);
            break;
        case kTagProfileLookTableDims:
            m_lookTableDims.clear();
            m_lookTable.clear();
            readDims(e, data, m_lookTableDims);
            break;
        case kTagProfileLookTableData:
            readTable(e, data, m_lookTableDims, m_lookTable);
            break;
        case kTagProfileToneCurve: {
            if (e.type != kTypeFloat || e.count < 2)
                break;
            const uchar* v = data.span(e.valueField, e.count, 4);
            if (!v)
                break;
            // Points add to those of an earlier tone-curve entry; a repeated x replaces its y.
            QMap<double, double> points;
            for (int i = 0; i < m_toneCurve.size(); ++i)
                points.insert(m_toneCurve.x(i), m_toneCurve.y(i));
            // The values are x, y pairs. The test on k + 1 drops an odd value at the end: of 5
            // values, two pairs are used.
            for (quint64 k = 0; k + 1 < e.count; k += 2) {
                const double x = rdFloat(v + 4 * k);
                // A NaN key would break the map's ordering.
                if (std::isfinite(x))
                    points.insert(x, rdFloat(v + 4 * k + 4));
            }
            m_toneCurve.setPoints(points);
            break;
        }
        case kTagProfileEmbedPolicy:
            // A single LONG is the value field itself. The limit is tested unsigned before the
            // cast, so a huge value becomes 0 and not a negative number.
            if (e.type == kTypeLong && e.count == 1)
                m_embedPolicy = e.valueField > static_cast<quint32>(kMaxEmbedPolicy) ? 0 : static_cast<int>(e.valueField);
            break;
        case kTagProfileHueSatMapEncoding:
            if (e.type == kTypeLong && e.count == 1)
                m_hueSatMapEncoding =
                    e.valueField > static_cast<quint32>(kMaxHueSatMapEncoding) ? 0 : static_cast<int>(e.valueField);
            break;
        case kTagDefaultBlackRender:
            if (e.type == kTypeLong && e.count == 1)
                m_defaultBlackRender =
                    e.valueField > static_cast<quint32>(kMaxDefaultBlackRender) ? 0 : static_cast<int>(e.valueField);
            break;
        default:
            break;
        }
    }
    // Set last, so the result covers the directory and the values of its entries together.
    m_wellFormed = wellFormed;
}

// ---- interface answers ----

bool kvlr_ColorProfileDCP::isDCP() const
{
    return true;
}

int kvlr_ColorProfileDCP::lightSource1() const
{
    return m_calibrationIlluminant1;
}

int kvlr_ColorProfileDCP::lightSource2() const
{
    return m_calibrationIlluminant2;
}

QByteArray kvlr_ColorProfileDCP::privateData() const
{
    return m_privateData;
}

double kvlr_ColorProfileDCP::temperature() const
{
    return m_temperature;
}

void kvlr_ColorProfileDCP::setTemperature(double kelvin)
{
    m_temperature = kelvin;
}

// A profile with a path asks the disk each time. If its file is removed later it becomes invalid,
// and matchImage() then refuses it although its data has been parsed.
bool kvlr_ColorProfileDCP::isValid() const
{
    if (!m_wellFormed)
        return false;
    if (m_path.isEmpty())
        return !m_buffer.isEmpty();
    return QFileInfo::exists(m_path);
}

// A fixed answer, as is the connection space below. matchImage() requires the source image to have
// this space and the destination the other.
kvlr_ColorProfileIF::eColorSpace kvlr_ColorProfileDCP::dataColorSpace() const
{
    return eCS_RGB;
}

kvlr_ColorProfileIF::eColorSpace kvlr_ColorProfileDCP::profileConnectionSpace() const
{
    return eCS_XYZ;
}

kvlr_ColorProfileIF::eProfileClass kvlr_ColorProfileDCP::profileClass() const
{
    return ePC_Input;
}

QString kvlr_ColorProfileDCP::description() const
{
    return m_profileName;
}

QByteArray kvlr_ColorProfileDCP::buffer() const
{
    return m_buffer;
}

QString kvlr_ColorProfileDCP::path() const
{
    return m_path;
}

// Refuses without writing anything, whatever the destination.
bool kvlr_ColorProfileDCP::save(QString const&) const
{
    return false;
}

bool kvlr_ColorProfileDCP::getColorants(double (*)[3]) const
{
    return false;
}

bool kvlr_ColorProfileDCP::getColorants(kvlr_ColorimetryIF::xyzColor*) const
{
    return false;
}

bool kvlr_ColorProfileDCP::getColorants(kvlr_ColorimetryIF::xyzColor*, kvlr_ColorimetryIF::xyzColor*,
                                        kvlr_ColorimetryIF::xyzColor*) const
{
    return false;
}

bool kvlr_ColorProfileDCP::getTRCs(std::vector<int>*, double*, bool*, bool*) const
{
    return false;
}

bool kvlr_ColorProfileDCP::getMatrixTag(eTagID, double (*)[3]) const
{
    return false;
}

bool kvlr_ColorProfileDCP::getTextTag(eTagID, QString&) const
{
    return false;
}

bool kvlr_ColorProfileDCP::getXYZTag(eTagID, kvlr_ColorimetryIF::xyzColor&, int* err) const
{
    // The error code is set as well as the result, so a caller that looks only at err also sees
    // the failure.
    if (err)
        *err = -1;
    return false;
}

bool kvlr_ColorProfileDCP::setXYZTag(eTagID, kvlr_ColorimetryIF::xyzColor const&, int* err)
{
    if (err)
        *err = -1;
    return false;
}

bool kvlr_ColorProfileDCP::getTRCTag(eTagID, std::vector<int>&, double*) const
{
    return false;
}

bool kvlr_ColorProfileDCP::setTRCTag(eTagID, double)
{
    return false;
}

bool kvlr_ColorProfileDCP::getProfileTag(unsigned int, unsigned int*, void*, int*)
{
    return false;
}

bool kvlr_ColorProfileDCP::setProfileTag(unsigned int, unsigned int*, void*, int*)
{
    return false;
}

namespace {

typedef kvlr_ColorProfileDCP::Matrix3x3 Matrix3x3;

// XYZ (D50, white Y = 1) to linear ProPhoto RGB.
const double kXYZ2ProPhotoRGB[3][3] = {
    { 1.3457530096, -0.25560312, -0.0510246682 },
    { -0.5444259963, 1.5080962194, 0.0204718467 },
    { 0.0, 0.0, 1.2119675456 },
};

// The matrix above takes this white to about (0.9999, 1.0000, 1.0001), the white of ProPhoto RGB.
const double kD50[3] = { 0.96422, 1.0, 0.82521 };

// 16-bit PCS XYZ: 1.0 is 32768.
const double kXyzWordScale = 32768.0;

// Below this many pixels the conversion stays on the calling thread.
const int64_t kMinPixelsPerThread = 1 << 18;
const unsigned kMaxThreads = 8;

// Not a number gives 0.
double clamp01(double v)
{
    return v > 0.0 ? (v > 1.0 ? 1.0 : v) : 0.0;
}

// An all-zero matrix is how a missing or unreadable one is stored, so this test stands for absent
// in the blends below.
bool isZero(double const m[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m[r][c] != 0.0)
                return false;
    return true;
}

// Matrix blend of two optional matrices: the present one, or w * a + (1 - w) * b.
bool blend(double const a[3][3], bool hasA, double const b[3][3], bool hasB, double w, Matrix3x3& out)
{
    // With neither matrix, out is left untouched. With only one, the weight plays no part.
    if (!hasA && !hasB)
        return false;
    if (!hasB)
        kvlr_ColorimetryIF::copy(a, out);
    else if (!hasA)
        kvlr_ColorimetryIF::copy(b, out);
    else
        kvlr_ColorimetryIF::addWeighted(w, a, 1.0 - w, b, out);
    return true;
}

struct ProPhotoMatrices {
    Matrix3x3 toXYZ;
    // Derived from the constant instead of being written out, so the way into ProPhoto RGB and the
    // way back stay inverse when the constant changes.
    ProPhotoMatrices() { kvlr_ColorimetryIF::invert(kXYZ2ProPhotoRGB, toXYZ); }
};

// The inverse of kXYZ2ProPhotoRGB, made once (thread-safe static).
ProPhotoMatrices const& proPhoto()
{
    static const ProPhotoMatrices m;
    return m;
}

uint16_t toXyzWord(double v)
{
    // 0.5 gives 16384 and 1.0 gives 32768, and values from about 1.99997 up are held at 65535. The
    // negated test below sends negative values and NaN to 0.
    const double r = std::round(v * kXyzWordScale);
    if (!(r > 0.0))
        return 0;
    return r >= 65535.0 ? 65535 : static_cast<uint16_t>(r);
}

// The tone curve's piecewise-linear value as kvlr_GradationCurve::apply gives it, with the
// segment found through a grid of start indexes instead of a search over all points.
class ToneLookup
{
public:
    // The points are copied, so the lookup does not depend on the curve afterwards. It relies on x
    // rising from point to point.
    explicit ToneLookup(kvlr_GradationCurve const& curve)
    {
        const int n = curve.size();
        for (int i = 0; i < n; ++i) {
            m_x.push_back(curve.x(i));
            m_y.push_back(curve.y(i));
        }
        // Without two points at different x there is no grid. m_start stays empty and apply()
        // searches from the first point.
        if (n < 2 || !(m_x.back() > m_x.front()))
            return;
        m_scale = kCells / (m_x.back() - m_x.front());
        m_start.resize(kCells + 1);
        size_t i = 0;
        // Both the cells and the points rise, so i only moves forward and one pass fills the grid.
        // With points at 0, 0.5 and 1, cells 0 to 2047 start at point 0 and cells 2048 to 4095 at
        // point 1.
        for (size_t cell = 0; cell <= kCells; ++cell) {
            const double x = m_x.front() + cell / m_scale;
            while (i + 1 < m_x.size() && m_x[i + 1] <= x)
                ++i;
            m_start[cell] = i;
        }
    }

    double apply(double v) const
    {
        const size_t n = m_x.size();
        if (n == 0)
            return v;
        if (std::isnan(v))
            return v;
        // Outside its points the curve is held at its end values and not extended. These returns
        // also ensure that v lies strictly inside the range for the search below.
        if (v <= m_x[0])
            return m_y[0];
        if (v >= m_x[n - 1])
            return m_y[n - 1];
        size_t lo = 0;
        if (!m_start.empty()) {
            // An infinite scale (points a denormal apart) gives an infinite cell.
            const double c = (v - m_x[0]) * m_scale;
            lo = m_start[c < static_cast<double>(kCells) ? static_cast<size_t>(c) : kCells];
            // Grid rounding may place the start one segment late.
            while (lo > 0 && m_x[lo] > v)
                --lo;
        }
        // Steps to the last point at or below v. The bound lo + 2 < n keeps lo + 1 a valid index
        // for the segment's end.
        while (lo + 2 < n && m_x[lo + 1] <= v)
            ++lo;
        const double x0 = m_x[lo];
        const double x1 = m_x[lo + 1];
        const double y0 = m_y[lo];
        // Two points at the same x would divide by zero below.
        if (x1 == x0)
            return y0;
        // With points (0, 0), (0.5, 0.7), (1, 1) the input 0.75 gives 0.7 + 0.3 * 0.25 / 0.5 =
        // 0.85.
        return y0 + (m_y[lo + 1] - y0) * (v - x0) / (x1 - x0);
    }

private:
    static constexpr size_t kCells = 4096;
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<size_t> m_start;
    double m_scale = 0.0;
};

// Temperature of a calibration-illuminant code (the tag allows 0..65535); codes
// outside the light-source list are unknown and have none.
double calibrationTemperature(int code)
{
    // Checked before the cast, so no code outside the list is turned into an enum value.
    if (code < kvlr_ColorimetryIF::eLS_Unknown || code > kvlr_ColorimetryIF::eLS_Other)
        return kvlr_ColorimetryIF::lightSourceTemperature(kvlr_ColorimetryIF::eLS_Unknown);
    return kvlr_ColorimetryIF::lightSourceTemperature(static_cast<kvlr_ColorimetryIF::eExifLightSource>(code));
}

unsigned readCameraSample(uint8_t const* p, bool byteEntry)
{
    if (byteEntry)
        return *p;
    // Copied because a 16-bit sample need not lie at an even address. The bytes are taken in the
    // machine's own order.
    uint16_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Temperatures a DNG converter gives the calibration illuminants (EXIF light
// sources); 0 for the others.
struct ConverterTemperature {
    int code;
    double kelvin;
};
const ConverterTemperature kConverterTemperatures[] = {
    { kvlr_ColorimetryIF::eLS_StandardLightA, 2850.0 },
    { kvlr_ColorimetryIF::eLS_D50, 5000.0 },
    { kvlr_ColorimetryIF::eLS_D55, 5500.0 },
    { kvlr_ColorimetryIF::eLS_D65, 6500.0 },
    { kvlr_ColorimetryIF::eLS_D75, 7500.0 },
};

// The 0 for other codes makes weightAt() return 1.0, so an unknown illuminant switches the
// interpolation off.
double converterTemperature(int code)
{
    for (const ConverterTemperature& row : kConverterTemperatures)
        if (row.code == code)
            return row.kelvin;
    return 0.0;
}

// A DNG converter's search for the white of a camera neutral stops after this
// many passes or when x + y move less than the tolerance.
const int kWhiteSearchPasses = 30;
const double kWhiteSearchTolerance = 1e-7;
const double kD50xy[2] = { 0.3457, 0.3585 };

// Weight of calibration 1 at temperature t (interpolated in inverse
// temperature, held at the ends); t1, t2 the calibration temperatures.
double weightAt(double t, double t1, double t2)
{
    // Without two different known temperatures there is nothing to interpolate, and calibration 1
    // gets the full weight.
    if (!(t1 > 0.0) || !(t2 > 0.0) || t1 == t2)
        return 1.0;
    const double lo = std::min(t1, t2);
    const double hi = std::max(t1, t2);
    double f; // share of the lower temperature
    // The negated comparison also catches NaN and the 0 that temperatureOfXy() returns for an
    // unusable white. Both count as the lower temperature.
    if (!(t > lo))
        f = 1.0;
    else if (!(t < hi))
        f = 0.0;
    else
        f = (1.0 / t - 1.0 / hi) / (1.0 / lo - 1.0 / hi);
    // For 2850 and 6500 at 4000 the lower temperature's share is about 0.488, where a blend linear
    // in temperature would give 0.685. If calibration 2 is the lower one, calibration 1 gets the
    // rest.
    return t1 < t2 ? f : 1.0 - f;
}

// A colour matrix scaled so that the largest camera value of the D50 white is 1.
void normalizeColorMatrix(double const m[3][3], Matrix3x3& out)
{
    double camera[3];
    kvlr_ColorimetryIF::mult(m, kD50, camera);
    const double mx = kvlr_ColorimetryIF::maxV(camera);
    // If no camera value is positive there is nothing to scale by, and the matrix is passed on as
    // it is.
    kvlr_ColorimetryIF::mult(mx > 0.0 ? 1.0 / mx : 1.0, m, out);
}

void xyzToXy(double const xyz[3], double xy[2])
{
    const double sum = xyz[0] + xyz[1] + xyz[2];
    // A sum that is zero, negative or NaN gives no chromaticity, so D50 stands in and the white
    // search can go on.
    if (sum > 0.0) {
        xy[0] = xyz[0] / sum;
        xy[1] = xyz[1] / sum;
    } else {
        xy[0] = kD50xy[0];
        xy[1] = kD50xy[1];
    }
}

// Correlated colour temperature of xy (Robertson).
double temperatureOfXy(double const xy[2])
{
    if (!(xy[1] > 0.0))
        return 0.0;
    // Rebuilds XYZ with Y = 1 as x / y and z / y. For xy (0.3457, 0.3585) that is about (0.9643,
    // 1, 0.8251).
    return correlatedColorTempFromXYZ(xy[0] / xy[1], 1.0, (1.0 - xy[0] - xy[1]) / xy[1]);
}

// The middle of three values follows the curve's end points, so that the
// hue stays (a DNG converter's RGB tone curve).
void toneRgb(ToneLookup const& tone, double rgb[3])
{
    int hi = 0;
    int lo = 0;
    for (int k = 1; k < 3; ++k) {
        if (rgb[k] > rgb[hi])
            hi = k;
        if (rgb[k] < rgb[lo])
            lo = k;
    }
    // Both indexes are still 0 only when the three values are equal. One lookup then serves, and
    // the division by their difference below is avoided.
    if (hi == lo) {
        const double v = tone.apply(rgb[0]);
        rgb[0] = rgb[1] = rgb[2] = v;
        return;
    }
    // The three indexes add up to 3, so the one left over is the middle.
    const int mid = 3 - hi - lo;
    const double h = tone.apply(rgb[hi]);
    const double l = tone.apply(rgb[lo]);
    // The middle is set first because it needs the old end values. If 0.8, 0.4, 0.2 has its ends
    // taken to 0.9 and 0.3, the middle becomes 0.3 + 0.6 * 0.2 / 0.6 = 0.5.
    rgb[mid] = l + (h - l) * (rgb[mid] - rgb[lo]) / (rgb[hi] - rgb[lo]);
    rgb[hi] = h;
    rgb[lo] = l;
}

} // namespace

// Gives the share of calibration 1 at the set temperature. A 0.0 hands everything to calibration 2
// where both are present, and that is also the result when a temperature is missing.
double kvlr_ColorProfileDCP::getWeightFromTemperature() const
{
    const double t1 = calibrationTemperature(m_calibrationIlluminant1);
    const double t2 = calibrationTemperature(m_calibrationIlluminant2);
    // A temperature of 0 or less (or not a number) is no temperature.
    if (!(t1 > 0.0) || !(t2 > 0.0) || !(m_temperature > 0.0))
        return 0.0;
    const double a1 = 1.0 / t1;
    const double a2 = 1.0 / t2;
    const double a = 1.0 / m_temperature;
    const double lo = std::min(a1, a2);
    const double hi = std::max(a1, a2);
    double f;
    // These are inverse temperatures, so a at or below lo means a scene at or above the higher
    // calibration temperature.
    if (hi == lo || a <= lo)
        f = 0.0;
    else if (a >= hi)
        f = 1.0;
    else
        f = (a - lo) / (hi - lo);
    // f is the share of the lower temperature. With calibrations at 3000 and 6000 and a scene at
    // 4000 it is 0.5. Equal calibration temperatures give 0.0.
    return a1 >= a2 ? f : 1.0 - f;
}

// Inverts each colour matrix first and blends the inverses, which differs from inverting the
// blend. A matrix that cannot be inverted counts as absent. matchImage() uses this when it has no
// usable gains.
bool kvlr_ColorProfileDCP::getCam2xyzOLD(Matrix3x3& out) const
{
    Matrix3x3 i1;
    Matrix3x3 i2;
    const bool has1 = kvlr_ColorimetryIF::invert(m_colorMatrix1, i1);
    const bool has2 = kvlr_ColorimetryIF::invert(m_colorMatrix2, i2);
    return blend(i1, has1, i2, has2, getWeightFromTemperature(), out);
}

// Blends the matrices as stored, in the direction from XYZ to camera, so a caller that wants
// camera to XYZ has to invert the result.
bool kvlr_ColorProfileDCP::getColorMatrix(Matrix3x3& out) const
{
    return blend(m_colorMatrix1, !isZero(m_colorMatrix1), m_colorMatrix2, !isZero(m_colorMatrix2),
                 getWeightFromTemperature(), out);
}

bool kvlr_ColorProfileDCP::getForwardMatrix(Matrix3x3& out) const
{
    return blend(m_forwardMatrix1, !isZero(m_forwardMatrix1), m_forwardMatrix2, !isZero(m_forwardMatrix2),
                 getWeightFromTemperature(), out);
}

// Prefers the forward matrix and falls back on the inverted colour matrix with a Bradford
// adaptation to D50. The neutral is first scaled so that its largest channel is 1, which makes its
// exposure irrelevant.
bool kvlr_ColorProfileDCP::getCam2xyz(double const* neutral, Matrix3x3& out) const
{
    if (!neutral)
        return false;
    const double mx = kvlr_ColorimetryIF::maxV(neutral);
    if (!(mx != 0.0))
        return false;
    const double n[3] = { neutral[0] / mx, neutral[1] / mx, neutral[2] / mx };
    Matrix3x3 fm;
    Matrix3x3 diag;
    Matrix3x3 diagInv;
    kvlr_ColorimetryIF::setDiag(n, diag);
    // Dividing by the neutral takes it to (1, 1, 1) before the forward matrix applies. A neutral
    // with a zero channel has no inverse diagonal and takes the colour matrix route instead.
    if (getForwardMatrix(fm) && kvlr_ColorimetryIF::invert(diag, diagInv)) {
        kvlr_ColorimetryIF::mult(fm, diagInv, out);
        return true;
    }
    Matrix3x3 cm;
    Matrix3x3 m;
    if (!getColorMatrix(cm) || !kvlr_ColorimetryIF::invert(cm, m))
        return false;
    double mn[3];
    kvlr_ColorimetryIF::mult(m, n, mn);
    if (mn[1] == 0.0)
        return false;
    // Scaled so that the neutral comes out with Y = 1. The zero test above protects this division.
    kvlr_ColorimetryIF::mult(1.0 / mn[1], m, m);
    double white[3];
    kvlr_ColorimetryIF::mult(m, neutral, white);
    const double wmax = kvlr_ColorimetryIF::maxV(white);
    if (wmax == 0.0)
        return false;
    kvlr_ColorimetryIF::mult(1.0 / wmax, white, white);
    Matrix3x3 bradford;
    kvlr_ColorimetryIF::getBradfordMapWhite(white, kD50, bradford);
    // The adaptation stands on the left because it acts on XYZ, after m has left camera space.
    kvlr_ColorimetryIF::mult(bradford, m, out);
    return true;
}

// Finds the white of the neutral, builds a camera-to-D50 matrix for it and sets its exposure. out
// and weight are written only at the very end, so a false result leaves both untouched.
bool kvlr_ColorProfileDCP::getConverterCam2xyz(double const* neutral, Matrix3x3& out, double* weight) const
{
    if (!neutral)
        return false;
    const double mx = kvlr_ColorimetryIF::maxV(neutral);
    // The three channels must be positive, since each is divided by further down.
    if (!(mx > 0.0) || !(kvlr_ColorimetryIF::minV(neutral) > 0.0))
        return false;
    const double n[3] = { neutral[0] / mx, neutral[1] / mx, neutral[2] / mx };
    const bool has1 = !isZero(m_colorMatrix1);
    const bool has2 = !isZero(m_colorMatrix2);
    if (!has1 && !has2)
        return false;
    Matrix3x3 cm1;
    Matrix3x3 cm2;
    // A missing matrix is replaced by the other one. Both sides of the blend are then equal and
    // the weight does not affect the colour matrix.
    normalizeColorMatrix(has1 ? m_colorMatrix1 : m_colorMatrix2, cm1);
    normalizeColorMatrix(has2 ? m_colorMatrix2 : m_colorMatrix1, cm2);
    // Both calibrations take part only with two temperatures that differ.
    const double t1 = has1 && has2 ? converterTemperature(m_calibrationIlluminant1) : 0.0;
    const double t2 = has1 && has2 ? converterTemperature(m_calibrationIlluminant2) : 0.0;

    // The white whose camera values are the neutral, through the colour matrix
    // of that white's own temperature.
    double xy[2] = { kD50xy[0], kD50xy[1] };
    double w = 1.0;
    Matrix3x3 cm;
    // The matrix depends on the white's temperature and the white on the matrix, so the two are
    // refined in turn, starting from D50.
    for (int pass = 0; pass < kWhiteSearchPasses; ++pass) {
        w = weightAt(temperatureOfXy(xy), t1, t2);
        kvlr_ColorimetryIF::addWeighted(w, cm1, 1.0 - w, cm2, cm);
        Matrix3x3 inverse;
        if (!kvlr_ColorimetryIF::invert(cm, inverse))
            return false;
        double xyz[3];
        // n is what the camera records for the white, so the inverse matrix gives that white in
        // XYZ.
        kvlr_ColorimetryIF::mult(inverse, n, xyz);
        double next[2];
        xyzToXy(xyz, next);
        // Measured against the previous xy, so it has to come before xy is overwritten.
        const bool settled = std::fabs(next[0] - xy[0]) + std::fabs(next[1] - xy[1]) < kWhiteSearchTolerance;
        if (!settled && pass == kWhiteSearchPasses - 1) {
            // Two values in turn: their mean.
            next[0] = (next[0] + xy[0]) / 2.0;
            next[1] = (next[1] + xy[1]) / 2.0;
        }
        xy[0] = next[0];
        xy[1] = next[1];
        if (settled)
            break;
    }
    // Computed again because w still belongs to the white before the last step. The matrices below
    // and the caller's hue/sat map all use this final value.
    w = weightAt(temperatureOfXy(xy), t1, t2);
    // With a single colour matrix the weight goes wholly to its calibration, so the forward
    // matrices follow the same one if both are present.
    if (!has2)
        w = 1.0;
    else if (!has1)
        w = 0.0;
    kvlr_ColorimetryIF::addWeighted(w, cm1, 1.0 - w, cm2, cm);

    Matrix3x3 cameraToPcs;
    Matrix3x3 fm;
    Matrix3x3 diagInverse;
    const double inverseNeutral[3] = { 1.0 / n[0], 1.0 / n[1], 1.0 / n[2] };
    kvlr_ColorimetryIF::setDiag(inverseNeutral, diagInverse);
    if (blend(m_forwardMatrix1, !isZero(m_forwardMatrix1), m_forwardMatrix2, !isZero(m_forwardMatrix2), w, fm)) {
        // Rows scaled so that camera (1, 1, 1) gives the D50 white.
        const double ones[3] = { 1.0, 1.0, 1.0 };
        double white[3];
        kvlr_ColorimetryIF::mult(fm, ones, white);
        // The product with (1, 1, 1) is the sum of each row. A Y row adding up to 0.95 is
        // multiplied by 1 / 0.95, while a row that adds up to 0 cannot be scaled and ends the
        // call.
        for (int r = 0; r < 3; ++r) {
            if (!(white[r] != 0.0))
                return false;
            for (int c = 0; c < 3; ++c)
                fm[r][c] *= kD50[r] / white[r];
        }
        // The neutral is first taken to (1, 1, 1) and from there to the D50 white.
        kvlr_ColorimetryIF::mult(fm, diagInverse, cameraToPcs);
    } else {
        // D50 adapted to the white, into the camera; the neutral at its largest
        // channel's full scale is the D50 white.
        const double whiteXYZ[3] = { xy[0] / xy[1], 1.0, (1.0 - xy[0] - xy[1]) / xy[1] };
        Matrix3x3 adapt;
        // Maps D50 to the white found above, the opposite direction to getCam2xyz(), because this
        // matrix is built from XYZ to camera and inverted at the end.
        kvlr_ColorimetryIF::getBradfordMapWhite(kD50, whiteXYZ, adapt);
        Matrix3x3 pcsToCamera;
        kvlr_ColorimetryIF::mult(cm, adapt, pcsToCamera);
        double camera[3];
        kvlr_ColorimetryIF::mult(pcsToCamera, kD50, camera);
        const double scale = kvlr_ColorimetryIF::maxV(camera);
        if (!(scale > 0.0))
            return false;
        // The D50 white now has a largest camera value of 1, like n, so the inverse takes the
        // neutral back to D50 at Y = 1.
        kvlr_ColorimetryIF::mult(1.0 / scale, pcsToCamera, pcsToCamera);
        if (!kvlr_ColorimetryIF::invert(pcsToCamera, cameraToPcs))
            return false;
    }

    // Exposure: the neutral keeps the luminance that the profile's inverse
    // colour matrices, as stored, give it.
    Matrix3x3 i1;
    Matrix3x3 i2;
    // Taken from the stored matrices and not from cm1 and cm2, whose scaling has removed the
    // exposure that is wanted here.
    const bool inv1 = kvlr_ColorimetryIF::invert(m_colorMatrix1, i1);
    const bool inv2 = kvlr_ColorimetryIF::invert(m_colorMatrix2, i2);
    Matrix3x3 stored;
    if (!blend(i1, inv1, i2, inv2, w, stored))
        return false;
    double grey[3];
    kvlr_ColorimetryIF::mult(stored, n, grey);
    const double luminance = grey[1];
    if (!(luminance > 0.0))
        return false;
    // cameraToPcs gives the neutral Y = 1, so this factor sets its luminance. With 0.8 the neutral
    // lands on about (0.7714, 0.8, 0.6602).
    kvlr_ColorimetryIF::mult(luminance, cameraToPcs, out);
    if (weight)
        *weight = w;
    return true;
}

double* kvlr_ColorProfileDCP::createHueSatMap() const
{
    return createHueSatMap(getWeightFromTemperature());
}

// Returns a new array that the caller frees with delete[], or null if there is no usable map. The
// weight should be the one the matrix was made with, so that both follow the same illuminant.
double* kvlr_ColorProfileDCP::createHueSatMap(double w) const
{
    // Two saturation steps are the least, because applyHueSatMap() always interpolates between two
    // neighbours on that axis.
    if (m_hueSatMapDims.size() != 3 || m_hueSatMapDims[0] < 1 || m_hueSatMapDims[1] < 2 || m_hueSatMapDims[2] < 1)
        return nullptr;
    // Entries the dimensions call for; a map of another size is not used.
    const quint64 entries = tableEntries(m_hueSatMapDims, static_cast<quint64>(INT_MAX));
    const bool has1 = entries != 0 && static_cast<quint64>(m_hueSatMap1.size()) == entries;
    const bool has2 = entries != 0 && static_cast<quint64>(m_hueSatMap2.size()) == entries;
    if (!has1 && !has2)
        return nullptr;
    const int count = static_cast<int>(entries);
    double* map = new (std::nothrow) double[static_cast<size_t>(count)];
    if (!map)
        return nullptr;
    // A map present alone is taken whole whatever the weight. With both and w = 0.25, scales of
    // 1.2 and 1.0 give 0.3 + 0.75 = 1.05.
    for (int i = 0; i < count; ++i) {
        if (!has1)
            map[i] = m_hueSatMap2[i];
        else if (!has2)
            map[i] = m_hueSatMap1[i];
        else
            map[i] = w * m_hueSatMap1[i] + (1.0 - w) * m_hueSatMap2[i];
    }
    return map;
}

// Looks up the colour in HSV of linear ProPhoto RGB, interpolates shift and scales from the map,
// and converts back. Unusable dimensions leave xyz as it was, while otherwise it comes back
// clamped to 0..1 even if the map changes nothing.
void kvlr_ColorProfileDCP::applyHueSatMap(int hueDivs, int satDivs, int valDivs, double const* map,
                                          kvlr_ColorimetryIF::xyzColor& xyz) const
{
    if (!map || hueDivs < 1 || satDivs < 2 || valDivs < 1)
        return;
    const double in[3] = { xyz.x, xyz.y, xyz.z };
    double p[3];
    kvlr_ColorimetryIF::mult(kXYZ2ProPhotoRGB, in, p);
    const kvlr_ColorimetryIF::rgbColor rgb(clamp01(p[0]), clamp01(p[1]), clamp01(p[2]));
    double h;
    double s;
    double v;
    rgb.setToHsv(&h, &s, &v);

    // The encoding concerns only the value axis, so a map with a single value step is handled
    // linearly.
    const bool encoded = valDivs > 1 && m_hueSatMapEncoding == 1;
    // Hue runs from 0 to 6 and its axis is closed, so there are as many intervals as steps: with
    // 90 steps, h = 3 gives 45. The saturation axis is open and has one interval fewer: with 30
    // steps, s = 0.5 gives 14.5.
    const double hf = hueDivs < 2 ? 0.0 : h * hueDivs / 6.0;
    const double sf = s * (satDivs - 1);
    double ve = v;
    double vf = 0.0;
    if (valDivs > 1) {
        if (encoded)
            ve = kvlr_ColorimetryIF::sRGB_Gamma_forward(clamp01(v));
        vf = ve * (valDivs - 1);
    }
    const int hi0 = static_cast<int>(hf);
    const int hueLo = std::min(hi0, hueDivs - 1);
    // The step after the last is the first again. With 90 steps and hf = 89.5 the colour lies
    // halfway between steps 89 and 0.
    const int hueHi = hi0 >= hueDivs - 1 ? 0 : hueLo + 1;
    // Held one below the last step, so that satHi exists. At s = 1 the fraction becomes 1 and the
    // last step counts in full.
    const int satLo = std::min(static_cast<int>(sf), satDivs - 2);
    const int satHi = satLo + 1;
    int valLo = 0;
    int valHi = 0;
    if (valDivs > 1) {
        valLo = std::min(static_cast<int>(vf), valDivs - 2);
        valHi = valLo + 1;
    }
    const double fh = hf - hueLo;
    const double fs = sf - satLo;
    const double fv = valDivs > 1 ? vf - valLo : 0.0;

    auto entry = [&](int vi, int hi, int si) {
        // Saturation varies fastest, then hue, then value, with three numbers a cell. For 90 hue
        // and 30 saturation steps, value 1, hue 2, saturation 3 starts at ((1 * 90 + 2) * 30 + 3)
        // * 3 = 8289.
        return map + ((static_cast<int64_t>(vi) * hueDivs + hi) * satDivs + si) * 3;
    };
    double e[3];
    for (int k = 0; k < 3; ++k) {
        // Interpolates over saturation and hue within one value step. With several value steps two
        // such planes are mixed by fv.
        auto plane = [&](int vi) {
            const double a = entry(vi, hueLo, satLo)[k] * (1.0 - fs) + entry(vi, hueLo, satHi)[k] * fs;
            const double b = entry(vi, hueHi, satLo)[k] * (1.0 - fs) + entry(vi, hueHi, satHi)[k] * fs;
            return a * (1.0 - fh) + b * fh;
        };
        e[k] = valDivs > 1 ? plane(valLo) * (1.0 - fv) + plane(valHi) * fv : plane(0);
    }

    // Wrapped in one step whatever the shift (a caller's map is not checked).
    double h2 = std::fmod(h + e[0] / 60.0, 6.0);
    // fmod keeps the sign: h = 0.5 with a shift of -60 degrees gives -0.5, which becomes 5.5.
    if (h2 < 0.0)
        h2 += 6.0;
    const double s2 = std::min(s * e[1], 1.0);
    double v2 = clamp01((valDivs > 1 ? ve : v) * e[2]);
    // Decoded only where the value was encoded.
    if (encoded)
        v2 = kvlr_ColorimetryIF::sRGB_Gamma_inverse(v2);
    kvlr_ColorimetryIF::rgbColor out;
    out.setFromHsv(h2, s2, v2);
    const double o[3] = { out.r, out.g, out.b };
    double x[3];
    kvlr_ColorimetryIF::mult(proPhoto().toXYZ, o, x);
    xyz = kvlr_ColorimetryIF::xyzColor(clamp01(x[0]), clamp01(x[1]), clamp01(x[2]));
}

// The checks come before any pixel is written, so a false result leaves the destination unchanged.
// The images must agree in size, and the destination takes 16-bit XYZ.
bool kvlr_ColorProfileDCP::matchImage(kvlr_ColorImageIF const& src, kvlr_ColorImageIF& dst, double const* wbGains) const
{
    if (src.width() != dst.width() || src.height() != dst.height() || src.colorSpace() != dataColorSpace()
        || dst.colorSpace() != profileConnectionSpace() || !isValid())
        return false;
    // Three channels on both sides; the destination written through its own channel offset.
    if (src.channels() < 3 || dst.channels() < 3)
        return false;
    // With the shot's white balance the image is rendered as a DNG converter
    // does; without it through the inverse colour matrices alone.
    double neutral[3] = { 0.0, 0.0, 0.0 };
    // Null gains, or one that is not positive, select the route by temperature instead of failing.
    const bool converter = wbGains && wbGains[0] > 0.0 && wbGains[1] > 0.0 && wbGains[2] > 0.0;
    // A gain lifts its channel to neutral, so the neutral is its reciprocal: gains 2, 1, 1.5 mean
    // a neutral of 0.5, 1, 0.667.
    if (converter)
        for (int k = 0; k < 3; ++k)
            neutral[k] = 1.0 / wbGains[k];
    Matrix3x3 m;
    // Replaced by the weight of the white that was found when the converter route is taken, so the
    // map below fits the matrix.
    double weight = getWeightFromTemperature();
    if (converter ? !getConverterCam2xyz(neutral, m, &weight) : !getCam2xyzOLD(m))
        return false;
    const bool srcByte = src.isByteEntry();
    if ((!srcByte && !src.isWordEntry()) || !dst.isWordEntry())
        return false;
    std::unique_ptr<double[]> hsm(createHueSatMap(weight));
    const int hueDivs = hsm ? m_hueSatMapDims[0] : 0;
    const int satDivs = hsm ? m_hueSatMapDims[1] : 0;
    const int valDivs = hsm ? m_hueSatMapDims[2] : 0;
    const bool curve = !m_toneCurve.isEmpty();
    // Built once before the threads start, which then only read it.
    const ToneLookup tone(m_toneCurve);
    const double full = srcByte ? 255.0 : 65535.0;
    const int width = src.width();

    // The offsets are added to byte pointers, so they count bytes. Separate channel offsets allow
    // source and destination to be laid out differently.
    const int64_t srcColumn = src.columnOffset();
    const int64_t srcChannel = src.channelOffset();
    const int64_t dstColumn = dst.columnOffset();
    const int64_t dstChannel = dst.channelOffset();
    auto convertRows = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t const* s = src.data(y, 0, 0);
            uint8_t* d = dst.data(y, 0, 0);
            for (int x = 0; x < width; ++x, s += srcColumn, d += dstColumn) {
                const double r = readCameraSample(s, srcByte) / full;
                const double g = readCameraSample(s + srcChannel, srcByte) / full;
                const double b = readCameraSample(s + 2 * srcChannel, srcByte) / full;
                double v[3] = { m[0][0] * r + m[0][1] * g + m[0][2] * b, m[1][0] * r + m[1][1] * g + m[1][2] * b,
                                m[2][0] * r + m[2][1] * g + m[2][2] * b };
                // The curve has a different place on each route. Here it acts on X, Y and Z one by
                // one before the hue/sat map, and on the converter route on ProPhoto RGB after it.
                if (curve && !converter)
                    for (double& c : v)
                        c = tone.apply(c);
                if (hsm) {
                    kvlr_ColorimetryIF::xyzColor xyz(v[0], v[1], v[2]);
                    applyHueSatMap(hueDivs, satDivs, valDivs, hsm.get(), xyz);
                    v[0] = xyz.x;
                    v[1] = xyz.y;
                    v[2] = xyz.z;
                }
                if (curve && converter) {
                    // In linear ProPhoto RGB, after the hue/sat map.
                    double rgb[3];
                    kvlr_ColorimetryIF::mult(kXYZ2ProPhotoRGB, v, rgb);
                    // Clamped before the curve because toneRgb() takes hue from the differences of
                    // the values, which out-of-range channels would distort.
                    for (double& c : rgb)
                        c = clamp01(c);
                    toneRgb(tone, rgb);
                    kvlr_ColorimetryIF::mult(proPhoto().toXYZ, rgb, v);
                }
                for (int c = 0; c < 3; ++c) {
                    const uint16_t w = toXyzWord(v[c]);
                    std::memcpy(d + c * dstChannel, &w, sizeof w);
                }
            }
        }
    };

    // Rows split into bands over threads; no pixel can fail once the checks above passed.
    const int height = src.height();
    const int64_t pixels = int64_t(width) * height;
    // hardware_concurrency() may answer 0 when the number is not known, so at least one band is
    // assumed.
    unsigned bands = std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxThreads);
    // An image of 1000 by 1000 pixels has room for 3 full shares of 262144 and gets at most 3
    // bands.
    bands = static_cast<unsigned>(std::min<int64_t>(bands, std::max<int64_t>(1, pixels / kMinPixelsPerThread)));
    bands = std::min<unsigned>(bands, static_cast<unsigned>(std::max(height, 1)));
    std::vector<std::thread> workers;
    int done = 0;
    for (unsigned b = 1; b < bands; ++b) {
        // Each band starts where the one before ends, so no row is missed or done twice. Ten rows
        // in three bands are split at 3 and 6, and the calling thread takes rows 6 to 9.
        const int y0 = static_cast<int>(int64_t(height) * (b - 1) / bands);
        const int y1 = static_cast<int>(int64_t(height) * b / bands);
        try {
            workers.emplace_back(convertRows, y0, y1);
        } catch (...) {
            // No thread to be had: this band runs here.
            convertRows(y0, y1);
        }
        done = y1;
    }
    // The calling thread does the last band itself, or the whole image when there is only one.
    convertRows(done, height);
    // The workers use local variables by reference, so they must have finished before this
    // function returns. A thread destroyed without being joined would end the program.
    for (std::thread& t : workers)
        t.join();
    return true;
}

// The copy constructor takes over a freshly parsed profile through this function, so a new data
// member has to be added here or copies will lack it.
void kvlr_ColorProfileDCP::swap(kvlr_ColorProfileDCP& o)
{
    m_buffer.swap(o.m_buffer);
    m_path.swap(o.m_path);
    m_profileName.swap(o.m_profileName);
    m_toneCurve.swap(o.m_toneCurve);
    std::swap(m_defaultBlackRender, o.m_defaultBlackRender);
    std::swap(m_embedPolicy, o.m_embedPolicy);
    std::swap(m_hueSatMapEncoding, o.m_hueSatMapEncoding);
    m_hueSatMapDims.swap(o.m_hueSatMapDims);
    m_hueSatMap1.swap(o.m_hueSatMap1);
    m_hueSatMap2.swap(o.m_hueSatMap2);
    m_lookTableDims.swap(o.m_lookTableDims);
    m_lookTable.swap(o.m_lookTable);
    std::swap(m_colorMatrix1, o.m_colorMatrix1);
    std::swap(m_colorMatrix2, o.m_colorMatrix2);
    std::swap(m_forwardMatrix1, o.m_forwardMatrix1);
    std::swap(m_forwardMatrix2, o.m_forwardMatrix2);
    std::swap(m_calibrationIlluminant1, o.m_calibrationIlluminant1);
    std::swap(m_calibrationIlluminant2, o.m_calibrationIlluminant2);
    std::swap(m_temperature, o.m_temperature);
    m_privateData.swap(o.m_privateData);
    std::swap(m_wellFormed, o.m_wellFormed);
}

void swap(kvlr_ColorProfileDCP& a, kvlr_ColorProfileDCP& b)
{
    a.swap(b);
}

// ---- dumps ----

void kvlr_ColorProfileDCP::dumpCurve(kvlr_GradationCurve const& curve, char const* label)
{
    const platform::CNumericScope cNumbers; // dumps show C numbers
    const char* lab = label ? label : kDefaultCurveLabel;
    // Blanks as wide as the label, so that later rows line up under the first.
    const std::string pad = spaces(std::strlen(lab));
    const int n = curve.size();
    bool first = true;
    for (int i = 0; i < n; ++i) {
        // Long curves are thinned out, but the last index is always let through so the end of the
        // curve shows.
        if (n > kDumpCurveFull && i % kDumpCurveStep != 0 && i != n - 1)
            continue;
        const double x = curve.x(i);
        const double y = curve.y(i);
        std::fprintf(stderr, "%s[%10.6lf] = %10.6lf", first ? lab : pad.c_str(), x, y);
        // The slope is that of the line from the origin, so x = 0 is left out, as are points
        // already at 1 or above.
        if (x > 0.0 && y > 0.0 && y < 1.0)
            std::fprintf(stderr, " - approx.slope = %10.6lf", y / x);
        std::fprintf(stderr, "\n");
        first = false;
    }
}

void kvlr_ColorProfileDCP::dumpMatrix(double const (*m)[3], char const* label)
{
    const platform::CNumericScope cNumbers; // dumps show C numbers
    if (!m)
        return;
    const char* lab = label ? label : kDefaultMatrixLabel;
    // Two more for the " =" that follows the label in the first row.
    const std::string pad = spaces(std::strlen(lab) + 2);
    for (int r = 0; r < 3; ++r) {
        std::fprintf(stderr, r == 0 ? "%s =" : "%s", r == 0 ? lab : pad.c_str());
        for (int c = 0; c < 3; ++c)
            std::fprintf(stderr, " %10.6lf", m[r][c]);
        std::fprintf(stderr, "\n");
    }
}

void kvlr_ColorProfileDCP::dumpVector(double const* v, char const* label)
{
    const platform::CNumericScope cNumbers; // dumps show C numbers
    if (!v)
        return;
    const char* lab = label ? label : kDefaultVectorLabel;
    const std::string pad = spaces(std::strlen(lab) + 2);
    std::fprintf(stderr, "%s = %10.6lf\n", lab, v[0]);
    std::fprintf(stderr, "%s %10.6lf\n", pad.c_str(), v[1]);
    std::fprintf(stderr, "%s %10.6lf\n", pad.c_str(), v[2]);
}

void kvlr_ColorProfileDCP::dumpHueSatMap(QVector<double> const& map, QVector<int> const& dims, char const* label)
{
    const int h = dims.size() > 0 ? dims[0] : 0;
    const int s = dims.size() > 1 ? dims[1] : 0;
    const int v = dims.size() > 2 ? dims[2] : 0;
    // Entries are only printed when the map is as large as its dimensions say.
    const quint64 needed = tableEntries(dims, static_cast<quint64>(map.size()));
    // A map smaller than its dimensions call for gives 0 and only the heading is printed. A larger
    // one is read just as far as the dimensions reach.
    const bool whole = needed != 0;
    dumpHueSatMap(whole ? map.constData() : nullptr, h, s, v, label);
}

void kvlr_ColorProfileDCP::dumpHueSatMap(double const* map, int hueDivs, int satDivs, int valDivs, char const* label)
{
    const platform::CNumericScope cNumbers; // dumps show C numbers
    const char* lab = label ? label : kDefaultMapLabel;
    const std::string pad = spaces(std::strlen(lab));
    std::fprintf(stderr, "%s           :   hueDim = %d   satDim = %d   valDim = %d\n", lab, hueDivs, satDivs, valDivs);
    if (!map || hueDivs <= 0 || satDivs <= 0 || valDivs <= 0)
        return;
    // Removes equal neighbours only, which is enough because the index lists below rise. An axis
    // with one step then prints once and not three or four times.
    auto uniq = [](std::vector<int> idx) {
        std::vector<int> out;
        for (int i : idx)
            if (out.empty() || out.back() != i)
                out.push_back(i);
        return out;
    };
    const std::vector<int> vs = uniq({ 0, (valDivs - 1) / 2, valDivs - 1 });
    // With 90 hue steps this picks 0, 29, 59 and 89, the two ends and two points between them.
    const std::vector<int> hs = uniq({ 0, (hueDivs - 1) / 3, (2 * hueDivs - 2) / 3, hueDivs - 1 });
    const std::vector<int> ss = uniq({ 0, (satDivs - 1) / 2, satDivs - 1 });
    for (int vi : vs) {
        for (int hi : hs) {
            for (int si : ss) {
                // The same cell order as in applyHueSatMap(). Starting the product in size_t keeps
                // large maps from overflowing int.
                const size_t at = ((static_cast<size_t>(vi) * hueDivs + hi) * satDivs + si) * 3;
                std::fprintf(stderr, "%s[%2d,%2d,%2d] :   hDelta = %10.6lf   sScale = %10.6lf   vScale = %10.6lf\n",
                             pad.c_str(), hi, si, vi, map[at], map[at + 1], map[at + 2]);
            }
        }
    }
}

// Writes the map that changes nothing: no hue shift and both scales 1. The array must hold three
// doubles for each cell.
void kvlr_ColorProfileDCP::fillHueSatMap(double* map, int hueDivs, int satDivs, int valDivs)
{
    if (!map || hueDivs <= 0 || satDivs <= 0 || valDivs <= 0)
        return;
    const size_t n = static_cast<size_t>(hueDivs) * satDivs * valDivs;
    for (size_t i = 0; i < n; ++i) {
        map[3 * i] = 0.0;
        map[3 * i + 1] = 1.0;
        map[3 * i + 2] = 1.0;
    }
}

void kvlr_ColorProfileDCP::fillHueSatMap(QVector<double>& map, QVector<int> const& dims)
{
    if (dims.isEmpty() || dims[0] <= 0)
        return;
    // The fill follows the size of the map, not the product of the dimensions. Values left over
    // after the last full group of three are not touched.
    for (int i = 0; i + 2 < map.size(); i += 3) {
        map[i] = 0.0;
        map[i + 1] = 1.0;
        map[i + 2] = 1.0;
    }
}
