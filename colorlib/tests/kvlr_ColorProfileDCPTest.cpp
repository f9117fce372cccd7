/*
 * Tests the DCP camera profile reader, the tone curve class it uses and the text dumps for both.
 * Installed profiles are compared with what exiftool reports for them, while hand-built bytes
 * reach the malformed and limit cases that real files do not offer. DcpBuilder collects directory
 * entries and lays them out as one byte array, which goes to the createProfile factory; a null
 * result means the profile was refused. Damaged copies of a real profile then check that refusal
 * is the worst outcome. The dump tests capture stderr and compare the exact text, so the column
 * layout is part of what they fix.
 */
#include "kvlr_ColorProfileDCP.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The tests on real profiles assert that this folder is filled, so on a machine without it they
// fail instead of being skipped.
const char* const kRealDcpFolder = "/usr/share/rawtherapee/dcpprofiles";

// Builds little-endian DCP bytes from entries; values longer than 4 bytes (or
// forced) go after the directory.
class DcpBuilder
{
public:
    // One directory entry as it will be written. The count is stored separately from the value
    // bytes and never checked against them, which lets a test declare a count that does not fit
    // its data.
    struct Entry {
        quint16 tag;
        quint16 type;
        quint32 count;
        QByteArray value;
        // Puts even a value of four bytes or less behind the directory, where it would otherwise
        // sit inside the entry.
        bool forceOffset;
        qint64 offsetOverride; // -1: computed
    };

    QByteArray mark = "IIRC";

    // Entries keep the order of the calls, and build() writes them in that order without sorting
    // by tag. Tests rely on this where the reader's answer depends on what it has seen before. The
    // returned reference allows chaining and direct access to the new entry.
    DcpBuilder& add(quint16 tag, quint16 type, quint32 count, QByteArray const& value, bool forceOffset = false)
    {
        entries.push_back({ tag, type, count, value, forceOffset, -1 });
        return *this;
    }
    // Takes numerators and denominators in turn, so 18 integers make a count of 9. Type 10 is
    // TIFF's signed rational. The cast keeps the two's complement bits of negative numbers: -3 is
    // written as fd ff ff ff.
    DcpBuilder& matrix(quint16 tag, std::vector<int> const& numDen)
    {
        QByteArray v;
        for (int x : numDen)
            v += le32(static_cast<quint32>(x));
        return add(tag, 10, static_cast<quint32>(numDen.size() / 2), v);
    }
    DcpBuilder& floats(quint16 tag, std::vector<float> const& f)
    {
        QByteArray v;
        for (float x : f) {
            quint32 bits;
            // Copies the bit pattern instead of converting the number; le32 then fixes the byte
            // order whatever the host uses.
            std::memcpy(&bits, &x, 4);
            v += le32(bits);
        }
        return add(tag, 11, static_cast<quint32>(f.size()), v);
    }
    DcpBuilder& longs(quint16 tag, std::vector<quint32> const& l)
    {
        QByteArray v;
        for (quint32 x : l)
            v += le32(x);
        return add(tag, 4, static_cast<quint32>(l.size()), v);
    }
    DcpBuilder& short1(quint16 tag, quint16 s)
    {
        QByteArray v;
        v += char(s & 0xff);
        v += char(s >> 8);
        return add(tag, 3, 1, v);
    }
    // The count is given by the caller and not taken from the text, so that a name can be written
    // with or without its closing NUL. The value goes behind the directory at any length.
    DcpBuilder& ascii(quint16 tag, QByteArray const& text, quint32 count)
    {
        return add(tag, 2, count, text, true);
    }

    // Uses shifts, not a memory copy, so the result is the same on hosts of either byte order. The
    // value 8 gives 08 00 00 00.
    static QByteArray le32(quint32 v)
    {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        return b;
    }

    // Lays out an 8-byte header, the directory and then the values. It changes no member, so a
    // test may patch entries up to this call, and a second call gives the same bytes.
    QByteArray build() const
    {
        const quint32 dirOffset = 8;
        // Two bytes of entry count, 12 bytes for each entry and four for the offset of a next
        // directory. The full size has to be known before the first value offset can be computed.
        const quint32 dirSize = 2 + 12 * static_cast<quint32>(entries.size()) + 4;
        QByteArray out = mark + le32(dirOffset);
        QByteArray data;
        QByteArray dir;
        dir += char(entries.size() & 0xff);
        dir += char(entries.size() >> 8);
        for (Entry const& e : entries) {
            dir += char(e.tag & 0xff);
            dir += char(e.tag >> 8);
            dir += char(e.type & 0xff);
            dir += char(e.type >> 8);
            dir += le32(e.count);
            // A TIFF entry holds its value in the last four bytes if it fits there; shorter values
            // are filled up with zeros to keep the entry at 12 bytes.
            if (e.value.size() <= 4 && !e.forceOffset) {
                QByteArray inl = e.value;
                inl.append(QByteArray(4 - inl.size(), 0));
                dir += inl;
            } else {
                // Values follow the directory without gaps. With a single entry the directory
                // takes 18 bytes, so its value starts at 8 + 18 = 26. An override changes only the
                // offset written; the value bytes are still appended.
                const quint32 off = dirOffset + dirSize + static_cast<quint32>(data.size());
                dir += le32(e.offsetOverride >= 0 ? static_cast<quint32>(e.offsetOverride) : off);
                data += e.value;
            }
        }
        dir += le32(0);
        QByteArray all = out + dir + data;
        // The reader wants room for one directory entry after the directory offset.
        if (all.size() < 22)
            all.append(QByteArray(22 - all.size(), 0));
        return all;
    }

    std::vector<Entry> entries;
};

// The identity matrix as nine numerator and denominator pairs, ready for DcpBuilder::matrix().
std::vector<int> unityMatrix()
{
    return { 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1 };
}

// Brings the forms of exiftool's JSON values to one: a single number gives one element, a
// space-separated list gives several, and a missing key gives none because it converts to an empty
// string. Callers use the empty result to mean that the tag is absent.
std::vector<double> numbers(QJsonValue const& v)
{
    std::vector<double> out;
    const QString s = v.toVariant().toString();
    for (QString const& part : s.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.push_back(part.toDouble());
    return out;
}

// An absent reference requires a null matrix, so the reader may not invent one. The fatal size
// check leaves only this helper; the calling test goes on.
void expectMatrix(kvlr_ColorProfileDCP::Matrix3x3 const& m, QJsonValue const& ref, const char* what)
{
    SCOPED_TRACE(what);
    const std::vector<double> r = numbers(ref);
    if (r.empty()) {
        EXPECT_TRUE(kvlr_ColorimetryIF::isNull(m));
        return;
    }
    ASSERT_EQ(r.size(), 9u);
    // Index i runs along the rows, so 5 is row 1, column 2. The tolerance has an absolute part for
    // entries at zero and a part that grows with the value.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i / 3][i % 3], r[i], 1e-12 + 1e-12 * std::fabs(r[i])) << i;
}

// Returns bare file names, so callers must put the folder in front. The list is empty if the
// folder does not exist, and sorting by name keeps the sample taken from it the same on each run.
QStringList realDcpFiles()
{
    QDir dir(QString::fromLatin1(kRealDcpFolder));
    return dir.entryList(QStringList() << QStringLiteral("*.dcp"), QDir::Files, QDir::Name);
}

} // namespace

TEST(DcpReader, RealProfilesMatchExiftool)
{
    const QStringList all = realDcpFiles();
    ASSERT_GT(all.size(), 20) << "rawtherapee-data DCPs expected in " << kRealDcpFolder;
    // Every 7th profile keeps the exiftool run short and still covers one and two
    // illuminants, forward matrices, look tables and tone curves of 2 to 8192 points.
    QStringList files;
    for (int i = 0; i < all.size(); i += 7)
        files << QString::fromLatin1(kRealDcpFolder) + QLatin1Char('/') + all[i];

    // With -n exiftool gives numbers where it would print names, so illuminants and policies can
    // be compared as integers. With -b large values are output instead of a placeholder, which
    // long tone curves need.
    QStringList args = { "-m", "-j", "-n", "-b", "-ColorMatrix1", "-ColorMatrix2", "-ForwardMatrix1",
                         "-ForwardMatrix2", "-CalibrationIlluminant1", "-CalibrationIlluminant2", "-ProfileName",
                         "-ProfileHueSatMapDims", "-ProfileLookTableDims", "-ProfileEmbedPolicy",
                         "-ProfileHueSatMapEncoding", "-DefaultBlackRender", "-ProfileToneCurve" };
    args << files;
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), args);
    ASSERT_TRUE(exiftool.waitForStarted()) << "exiftool (libimage-exiftool-perl) is needed";
    ASSERT_TRUE(exiftool.waitForFinished(120000));
    const QJsonArray rows = QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array();
    // One row for each file asked for; without this check a file dropped by exiftool would go
    // untested unnoticed.
    ASSERT_EQ(rows.size(), files.size());

    for (QJsonValue const& rowValue : rows) {
        const QJsonObject row = rowValue.toObject();
        const QString file = row.value("SourceFile").toString();
        SCOPED_TRACE(file.toStdString());
        // Held through the interface to show that the factory's result works as a general profile;
        // the cast below only borrows the pointer, and p stays the owner.
        std::unique_ptr<kvlr_ColorProfileIF> p(kvlr_ColorProfileDCP::createProfile(file));
        ASSERT_TRUE(p);
        auto* dcp = dynamic_cast<kvlr_ColorProfileDCP*>(p.get());
        ASSERT_TRUE(dcp);
        EXPECT_TRUE(dcp->isDCP());
        EXPECT_EQ(dcp->path(), file);
        EXPECT_EQ(dcp->description(), row.value("ProfileName").toString());
        expectMatrix(dcp->colorMatrix1(), row.value("ColorMatrix1"), "ColorMatrix1");
        expectMatrix(dcp->colorMatrix2(), row.value("ColorMatrix2"), "ColorMatrix2");
        expectMatrix(dcp->forwardMatrix1(), row.value("ForwardMatrix1"), "ForwardMatrix1");
        expectMatrix(dcp->forwardMatrix2(), row.value("ForwardMatrix2"), "ForwardMatrix2");
        // A tag missing from the row converts to 0, so these lines also require the reader to
        // answer 0 for an illuminant, policy or encoding that the profile does not state.
        EXPECT_EQ(dcp->lightSource1(), row.value("CalibrationIlluminant1").toVariant().toInt());
        EXPECT_EQ(dcp->lightSource2(), row.value("CalibrationIlluminant2").toVariant().toInt());
        EXPECT_EQ(dcp->embedPolicy(), row.value("ProfileEmbedPolicy").toVariant().toInt());
        EXPECT_EQ(dcp->hueSatMapEncoding(), row.value("ProfileHueSatMapEncoding").toVariant().toInt());
        EXPECT_EQ(dcp->defaultBlackRender(), row.value("DefaultBlackRender").toVariant().toInt());

        const std::vector<double> dims = numbers(row.value("ProfileHueSatMapDims"));
        // Must be fatal, since the loop below indexes the reader's dimensions by the size of the
        // reference.
        ASSERT_EQ(dcp->hueSatMapDims().size(), static_cast<int>(dims.size()));
        for (size_t i = 0; i < dims.size(); ++i)
            EXPECT_EQ(dcp->hueSatMapDims()[static_cast<int>(i)], dims[i]);
        if (dims.size() == 3) {
            // Each cell of the table holds three numbers. Dimensions of 90, 30 and 1 would ask for
            // 90 x 30 x 1 x 3 = 8100 values.
            EXPECT_EQ(dcp->hueSatMap1().size(), static_cast<int>(dims[0] * dims[1] * dims[2] * 3));
        }
        const std::vector<double> lookDims = numbers(row.value("ProfileLookTableDims"));
        ASSERT_EQ(dcp->lookTableDims().size(), static_cast<int>(lookDims.size()));
        for (size_t i = 0; i < lookDims.size(); ++i)
            EXPECT_EQ(dcp->lookTableDims()[static_cast<int>(i)], lookDims[i]);
        if (lookDims.size() == 3) {
            EXPECT_EQ(dcp->lookTable().size(), static_cast<int>(lookDims[0] * lookDims[1] * lookDims[2] * 3));
        }

        const std::vector<double> curve = numbers(row.value("ProfileToneCurve"));
        // exiftool lists x and y in turn, so the reference has twice as many numbers as the curve
        // has points, and point i is found at 2i and 2i + 1.
        ASSERT_EQ(dcp->toneCurve().size() * 2, static_cast<int>(curve.size()));
        for (int i = 0; i < dcp->toneCurve().size(); ++i) {
            // Fatal on purpose in a loop this long: one wrong point ends the test instead of
            // reporting thousands.
            ASSERT_NEAR(dcp->toneCurve().x(i), curve[2 * i], 1e-12) << i;
            ASSERT_NEAR(dcp->toneCurve().y(i), curve[2 * i + 1], 1e-12) << i;
        }
    }
}

TEST(DcpReader, EveryRealProfileOpensFromPathAndBytes)
{
    const QStringList all = realDcpFiles();
    ASSERT_GT(all.size(), 20);
    for (QString const& name : all) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QString::fromLatin1(kRealDcpFolder) + QLatin1Char('/') + name;
        std::unique_ptr<kvlr_ColorProfileDCP> fromPath(kvlr_ColorProfileDCP::createProfile(path));
        ASSERT_TRUE(fromPath);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        std::unique_ptr<kvlr_ColorProfileDCP> fromBytes(kvlr_ColorProfileDCP::createProfile(f.readAll()));
        ASSERT_TRUE(fromBytes);
        EXPECT_EQ(fromBytes->description(), fromPath->description());
        EXPECT_EQ(fromBytes->hueSatMap1(), fromPath->hueSatMap1());
        EXPECT_EQ(fromBytes->lookTable(), fromPath->lookTable());
        // A profile remembers the one source it was made from: a path or a byte buffer, with the
        // other left empty.
        EXPECT_TRUE(fromBytes->path().isEmpty());
        EXPECT_TRUE(fromPath->buffer().isEmpty());
        EXPECT_FALSE(kvlr_ColorimetryIF::isNull(fromPath->colorMatrix1()));
    }
}

TEST(DcpReader, SyntheticEntries)
{
    // One profile to build and what to expect of it. Refused profiles have no object to inspect,
    // so their check is null. The builder is copied into the case, which means it has to be
    // complete before push_back.
    struct Case {
        const char* name;
        DcpBuilder b;
        bool valid;
        std::function<void(kvlr_ColorProfileDCP const&)> check;
    };
    using P = kvlr_ColorProfileDCP const&;
    std::vector<Case> cases;
    {
        DcpBuilder b;
        cases.push_back({ "no entries", b, true, [](P p) {
                             // Bytes have no file name to fall back on, so a profile without a
                             // name entry has an empty description.
                             EXPECT_TRUE(p.description().isEmpty());
                             EXPECT_TRUE(kvlr_ColorimetryIF::isNull(p.colorMatrix1()));
                             EXPECT_EQ(p.lightSource1(), 0);
                         } });
    }
    {
        DcpBuilder b;
        b.mark = "MMRC"; // read little-endian all the same
        b.short1(50778, 21);
        cases.push_back({ "MM mark read little-endian", b, true, [](P p) { EXPECT_EQ(p.lightSource1(), 21); } });
    }
    {
        DcpBuilder b;
        b.mark = "IICR";
        cases.push_back({ "big-endian DCP mark", b, false, nullptr });
    }
    {
        DcpBuilder b;
        b.mark = "II*\0";
        cases.push_back({ "plain TIFF mark", b, false, nullptr });
    }
    {
        DcpBuilder b;
        b.matrix(50721, { 2, 1, 0, 1, 0, 1, 0, 1, -3, 2, 0, 1, 0, 1, 0, 1, 5, 10 });
        b.matrix(50722, unityMatrix());
        // matrix() writes type 10, so the type is patched afterwards. An entry of the wrong type
        // is passed over and leaves its matrix null, while the profile as a whole stays valid.
        b.entries.back().type = 5; // RATIONAL is not accepted
        b.matrix(50964, { 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1 }); // count 8
        // The fifth pair, 1/0, spoils the centre element. The whole matrix must then stay null,
        // not just that element.
        b.matrix(50965, { 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1 }); // zero denominator
        cases.push_back({ "matrices", b, true, [](P p) {
                             EXPECT_EQ(p.colorMatrix1()[0][0], 2.0);
                             EXPECT_EQ(p.colorMatrix1()[1][1], -1.5);
                             EXPECT_EQ(p.colorMatrix1()[2][2], 0.5);
                             EXPECT_TRUE(kvlr_ColorimetryIF::isNull(p.colorMatrix2()));
                             EXPECT_TRUE(kvlr_ColorimetryIF::isNull(p.forwardMatrix1()));
                             EXPECT_TRUE(kvlr_ColorimetryIF::isNull(p.forwardMatrix2()));
                         } });
    }
    {
        DcpBuilder b;
        std::vector<float> map(2 * 2 * 1 * 3, 0.5f);
        b.floats(50938, map); // before the dimensions: rejected
        b.longs(50937, { 2, 2, 1 });
        // The same 12 values as the rejected table, now placed after their dimensions: 2 x 2 x 1 x
        // 3 = 12. This shows that order alone decided the first case.
        b.floats(50939, map);
        b.longs(50981, { 2, 2, 2 });
        // The dimensions 2 x 2 x 2 x 3 call for 24 values. The table is dropped, but the
        // dimensions stay readable.
        b.floats(50982, map); // 12 values, 24 needed
        cases.push_back({ "tables against dimensions", b, true, [](P p) {
                             EXPECT_TRUE(p.hueSatMap1().isEmpty());
                             EXPECT_EQ(p.hueSatMap2().size(), 12);
                             EXPECT_EQ(p.hueSatMap2()[5], 0.5);
                             EXPECT_EQ(p.lookTableDims(), QVector<int>({ 2, 2, 2 }));
                             EXPECT_TRUE(p.lookTable().isEmpty());
                         } });
    }
    {
        DcpBuilder b;
        // Dimensions whose product overflows 32 bits must not match a small table.
        b.longs(50937, { 65536, 65536, 1 });
        // The dimensions ask for 65536 x 65536 x 1 x 3 = 12884901888 values, against the three
        // given here.
        b.floats(50938, std::vector<float>(3, 1.0f));
        cases.push_back({ "dimension product beyond 32 bits", b, true,
                          [](P p) { EXPECT_TRUE(p.hueSatMap1().isEmpty()); } });
    }
    {
        DcpBuilder b;
        // A QByteArray made from a literal leaves out the closing NUL, so it is added by hand to
        // make the 16 bytes declared. The NUL must not appear in the description.
        b.ascii(50936, "Fifteen chars!!", 16).entries.back().value += '\0';
        // A policy of 5 reads back as 0, while the next case shows that 2 is kept.
        b.longs(50941, { 5 });
        b.longs(51107, { 1 });
        // This value of 2 is likewise read back as 0, whereas the encoding of 1 above it is kept.
        b.longs(51110, { 2 });
        // Five numbers make two points, (0, 0) and (1, 1); the odd last one is ignored.
        b.floats(50940, { 0.0f, 0.0f, 1.0f, 1.0f, 0.5f });
        b.add(50740, 1, 3, "abc", true);
        cases.push_back({ "name, policies, curve, private data", b, true, [](P p) {
                             EXPECT_EQ(p.description(), QStringLiteral("Fifteen chars!!"));
                             EXPECT_EQ(p.embedPolicy(), 0);
                             EXPECT_EQ(p.hueSatMapEncoding(), 1);
                             EXPECT_EQ(p.defaultBlackRender(), 0);
                             EXPECT_EQ(p.toneCurve().size(), 2);
                             EXPECT_EQ(p.toneCurve().y(1), 1.0);
                             EXPECT_EQ(p.privateData(), QByteArray("abc"));
                         } });
    }
    {
        DcpBuilder b;
        b.longs(50941, { 2 });
        b.short1(50779, 17);
        // The text fills its count exactly, so the reader must stop at the count and not search
        // for a NUL beyond it. The byte e9 is not valid UTF-8 here and has to be taken as Latin-1.
        b.ascii(50936, QByteArray("Latin\xe9", 6), 6);
        cases.push_back({ "Latin-1 name without NUL", b, true, [](P p) {
                             EXPECT_EQ(p.embedPolicy(), 2);
                             EXPECT_EQ(p.lightSource2(), 17);
                             EXPECT_EQ(p.description(), QString::fromLatin1("Latin\xe9"));
                         } });
    }
    {
        DcpBuilder b;
        b.matrix(50721, unityMatrix());
        // Unlike an entry with a wrong type or count, one that points outside the data makes the
        // factory refuse the whole profile.
        b.entries.back().offsetOverride = 0x7ffffff0; // value far outside the data
        cases.push_back({ "entry value outside the data", b, false, nullptr });
    }
    {
        DcpBuilder b;
        b.floats(50940, { 0, 0, 1, 1 });
        // Four times this count is 0x3fffffffc, which 32 bits would cut to 0xfffffffc. The 16
        // value bytes are really there; only the declared size is impossible.
        b.entries.back().count = 0xffffffffu; // count x 4 overflows 32 bits
        cases.push_back({ "entry count overflowing 32 bits", b, false, nullptr });
    }

    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.b.build();
        std::unique_ptr<kvlr_ColorProfileDCP> p(kvlr_ColorProfileDCP::createProfile(bytes));
        EXPECT_EQ(p != nullptr, c.valid);
        // A profile that was wrongly refused has already been reported above, so its check is
        // skipped to avoid using a null pointer.
        if (p && c.check)
            c.check(*p);
    }
}

TEST(DcpReader, HeaderLimits)
{
    // 22 bytes: header, directory at 8 with no entries, next-directory offset and padding.
    QByteArray b22 = QByteArray("IIRC", 4) + DcpBuilder::le32(8) + QByteArray(14, 0);
    // The smallest input accepted: directory offset 8 plus 14 bytes is exactly 22.
    ASSERT_EQ(b22.size(), 22);
    std::unique_ptr<kvlr_ColorProfileDCP> p(kvlr_ColorProfileDCP::createProfile(b22));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->buffer(), b22);

    // One byte short of a full header. The length is passed explicitly because the literal
    // contains NUL bytes.
    EXPECT_EQ(kvlr_ColorProfileDCP::createProfile(QByteArray("IIRC\x08\0\0", 7)), nullptr);
    EXPECT_EQ(kvlr_ColorProfileDCP::createProfile(QByteArray()), nullptr);
    // Directory offset + 14 beyond the data, and an offset near 2^32.
    EXPECT_EQ(kvlr_ColorProfileDCP::createProfile(QByteArray("IIRC", 4) + DcpBuilder::le32(9) + QByteArray(13, 0)),
              nullptr);
    // In 32 bits 0xfffffffa + 14 wraps to 8 and would seem to fit into these 22 bytes, so the
    // limit has to be computed in a wider type.
    EXPECT_EQ(kvlr_ColorProfileDCP::createProfile(QByteArray("IIRC", 4) + DcpBuilder::le32(0xfffffffau)
                                                  + QByteArray(14, 0)),
              nullptr);
}

TEST(DcpReader, TruncatedAndCorruptedRealProfileGivesNull)
{
    const QStringList all = realDcpFiles();
    ASSERT_FALSE(all.isEmpty());
    // The smallest profile keeps the many rounds below quick.
    QString smallest;
    qint64 smallestSize = 0;
    for (QString const& name : all) {
        const QFileInfo info(QString::fromLatin1(kRealDcpFolder) + QLatin1Char('/') + name);
        if (smallest.isEmpty() || info.size() < smallestSize) {
            smallest = info.filePath();
            smallestSize = info.size();
        }
    }
    QFile f(smallest);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    // Keeps the fixed cuts and the damage to the first 200 bytes below inside the data.
    ASSERT_GT(whole.size(), 300);
    // The undamaged bytes must be readable, or the null results that follow would prove nothing.
    std::unique_ptr<kvlr_ColorProfileDCP> good(kvlr_ColorProfileDCP::createProfile(whole));
    ASSERT_TRUE(good);

    // Cut anywhere before the last value byte: every cut loses data of some entry.
    const int cuts[] = { 1, 7, 8, 9, 21, 22, 100, whole.size() / 4, whole.size() / 2, whole.size() - 1 };
    for (int len : cuts) {
        SCOPED_TRACE(len);
        EXPECT_EQ(kvlr_ColorProfileDCP::createProfile(whole.left(len)), nullptr);
    }

    // Random damage to the header and directory: never a crash; a damaged byte
    // order mark or a directory offset past the end gives null, and what is read
    // gives finite curve values.
    std::mt19937 rng(1234);
    // The generator has a fixed seed, so a failing round number can be reproduced. The counters
    // record how often each outcome occurs.
    int read = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = whole;
        // One to four bytes are overwritten. Two may hit the same place, or a byte may receive its
        // old value, so a round can leave the profile intact.
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < flips; ++k) {
            const int at = static_cast<int>(rng() % 200u);
            bad[at] = static_cast<char>(rng() & 0xff);
        }
        SCOPED_TRACE(round);
        const bool intel = bad.startsWith("IIRC");
        const bool motorola = bad.startsWith("MMCR");
        const uchar* h = reinterpret_cast<const uchar*>(bad.constData());
        // Reads the offset independently of the reader, low byte first after IIRC and high byte
        // first otherwise. The 64-bit type keeps the addition of 14 below from wrapping.
        const quint64 directory = intel ? quint64(h[4]) | quint64(h[5]) << 8 | quint64(h[6]) << 16 | quint64(h[7]) << 24
                                        : quint64(h[7]) | quint64(h[6]) << 8 | quint64(h[5]) << 16 | quint64(h[4]) << 24;
        std::unique_ptr<kvlr_ColorProfileDCP> p(kvlr_ColorProfileDCP::createProfile(bad));
        // The check goes one way only. These two kinds of damage must give null; after other
        // damage the reader may accept or refuse.
        if ((!intel && !motorola) || directory + 14 > quint64(bad.size())) {
            EXPECT_EQ(p, nullptr);
        }
        if (p) {
            ++read;
            (void)p->description();
            EXPECT_TRUE(std::isfinite(p->toneCurve().apply(0.5)));
            EXPECT_TRUE(std::isfinite(p->toneCurve().apply(static_cast<unsigned char>(128))));
        } else {
            ++refused;
        }
    }
    // Both outcomes must occur, otherwise the rounds would have tested only one side.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
    QByteArray badOffset = whole;
    // An offset equal to the file size leaves no byte for a directory.
    badOffset.replace(4, 4, DcpBuilder::le32(static_cast<quint32>(whole.size())));
    EXPECT_EQ(kvlr_ColorProfileDCP::createProfile(badOffset), nullptr);
}

TEST(DcpReader, PathFactoryAndValidity)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    EXPECT_EQ(kvlr_ColorProfileDCP::createProfile(tmp.filePath("missing.dcp")), nullptr);

    const QString text = tmp.filePath("notes.dcp");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a camera profile\n");
    }
    EXPECT_EQ(kvlr_ColorProfileDCP::createProfile(text), nullptr);
    // A device behind a profile name is refused without reading it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), tmp.filePath("zero.dcp")));
    EXPECT_EQ(kvlr_ColorProfileDCP::createProfile(tmp.filePath("zero.dcp")), nullptr);
    // A directory is refused in the same way as a missing file.
    EXPECT_EQ(kvlr_ColorProfileDCP::createProfile(tmp.path()), nullptr);

    const QString good = tmp.filePath("My Camera.v2.dcp");
    {
        DcpBuilder b;
        b.short1(50778, 23);
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b.build());
    }
    std::unique_ptr<kvlr_ColorProfileDCP> p(kvlr_ColorProfileDCP::createProfile(good));
    ASSERT_TRUE(p);
    // Without a ProfileName tag the name is the file name without its last suffix.
    EXPECT_EQ(p->description(), QStringLiteral("My Camera.v2"));
    EXPECT_EQ(p->lightSource1(), 23);
    EXPECT_TRUE(p->isValid());
    // For a profile read from a path, validity follows the file on disk: it ends when the file is
    // removed, although the object keeps its path.
    ASSERT_TRUE(QFile::remove(good));
    EXPECT_FALSE(p->isValid());
    EXPECT_EQ(p->path(), good);
}

TEST(DcpReader, CopyKeepsTemperatureAndRereadsSource)
{
    DcpBuilder b;
    b.matrix(50721, unityMatrix());
    b.short1(50778, 17);
    b.ascii(50936, "Copy me", 7);
    std::unique_ptr<kvlr_ColorProfileDCP> src(kvlr_ColorProfileDCP::createProfile(b.build()));
    ASSERT_TRUE(src);
    // The temperature is set on the object and is not part of the profile bytes, so reading the
    // source again cannot restore it and the copy has to carry it over.
    src->setTemperature(5000);
    std::unique_ptr<kvlr_ColorProfileDCP> copy(kvlr_ColorProfileDCP::createProfile(*src));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->temperature(), 5000.0);
    EXPECT_EQ(copy->description(), QStringLiteral("Copy me"));
    EXPECT_EQ(copy->lightSource1(), 17);
    EXPECT_EQ(copy->colorMatrix1()[1][1], 1.0);
    EXPECT_EQ(copy->buffer(), src->buffer());

    // The constructor yields an object even for empty data, but copying it through the factory
    // gives null because there is nothing to read again.
    kvlr_ColorProfileDCP empty{ QByteArray() };
    EXPECT_EQ(kvlr_ColorProfileDCP::createProfile(empty), nullptr);

    kvlr_ColorProfileDCP other{ QByteArray() };
    // The swap must move the temperature along with the profile data. Afterwards copy still owns
    // an object, now with the empty state.
    swap(other, *copy);
    EXPECT_EQ(other.description(), QStringLiteral("Copy me"));
    EXPECT_EQ(other.temperature(), 5000.0);
    EXPECT_FALSE(copy->isValid());
}

TEST(DcpReader, InterfaceAnswers)
{
    DcpBuilder b;
    std::unique_ptr<kvlr_ColorProfileIF> p(kvlr_ColorProfileDCP::createProfile(b.build()));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isDCP());
    EXPECT_EQ(p->dataColorSpace(), kvlr_ColorProfileIF::eCS_RGB);
    EXPECT_EQ(p->profileConnectionSpace(), kvlr_ColorProfileIF::eCS_XYZ);
    EXPECT_EQ(p->profileClass(), kvlr_ColorProfileIF::ePC_Input);
    QTemporaryDir tmp;
    // A refused save must also leave no file behind.
    EXPECT_FALSE(p->save(tmp.filePath("x.dcp")));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("x.dcp")));
    kvlr_ColorimetryIF::xyzColor xyz;
    int err = 0;
    EXPECT_FALSE(p->getXYZTag(kvlr_ColorProfileIF::eTag_wtpt, xyz, &err));
    EXPECT_EQ(err, -1);
    // Reset so that the -1 from the getter cannot satisfy the check on the setter.
    err = 0;
    EXPECT_FALSE(p->setXYZTag(kvlr_ColorProfileIF::eTag_wtpt, xyz, &err));
    EXPECT_EQ(err, -1);
    double m[3][3];
    EXPECT_FALSE(p->getColorants(m));
    std::vector<int> trcs[3];
    EXPECT_FALSE(p->getTRCs(trcs, nullptr, nullptr, nullptr));
    unsigned int size = 0;
    EXPECT_FALSE(p->getProfileTag(0x74617267, &size, nullptr));
}

TEST(GradationCurve, LinearSegmentsAndTables)
{
    kvlr_GradationCurve c;
    // A curve without points returns its input. Byte input is scaled by 255, so 51 becomes 0.2.
    EXPECT_EQ(c.apply(0.3), 0.3);
    EXPECT_EQ(c.apply(static_cast<unsigned char>(51)), 0.2);
    c.addPoint(1.0, 1.0);
    c.addPoint(0.0, 0.0);
    // Added last but found at index 1, since points are kept sorted by x. Indices outside the
    // curve answer 0 instead of reading past the points.
    c.addPoint(0.5, 0.8);
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c.x(1), 0.5);
    EXPECT_EQ(c.x(3), 0.0);
    EXPECT_EQ(c.y(-1), 0.0);
    // Halfway between (0, 0) and (0.5, 0.8) lies 0.4. Below the first and above the last point,
    // the end values are held.
    EXPECT_DOUBLE_EQ(c.apply(0.25), 0.4);
    EXPECT_EQ(c.apply(-1.0), 0.0);
    EXPECT_EQ(c.apply(2.0), 1.0);
    EXPECT_EQ(c.apply(static_cast<unsigned char>(255)), 1.0);
    // The values include both ends of the 16-bit range and lie on both sides of the middle point,
    // so each segment is covered.
    for (unsigned v : { 0u, 1u, 1000u, 32767u, 40000u, 65535u })
        EXPECT_DOUBLE_EQ(c.apply(static_cast<unsigned short>(v)), c.apply(v / 65535.0)) << v;
    c.addPoint(0.5, 0.6); // replaces, and drops the tables
    // 32768 lies just above x = 0.5, where a table left from the earlier point would still give
    // about 0.8 instead of about 0.6.
    EXPECT_DOUBLE_EQ(c.apply(static_cast<unsigned short>(32768)), c.apply(32768 / 65535.0));
    kvlr_GradationCurve copy(c);
    EXPECT_DOUBLE_EQ(copy.apply(0.25), 0.3);
    // Clearing the original must not empty the copy, which owns its points.
    c.clear();
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(copy.size(), 3);
}

// No table exists when the threads start, so several of them may trigger its first use on the same
// const curve. Calling the integer form of apply earlier would defeat the test.
TEST(GradationCurve, FirstTableUseFromManyThreads)
{
    kvlr_GradationCurve c;
    c.addPoint(0.0, 0.0);
    c.addPoint(0.25, 0.5);
    c.addPoint(1.0, 1.0);
    kvlr_GradationCurve const& shared = c;
    // Uses int because vector<bool> packs its elements into shared words, and threads writing
    // neighbouring flags would race. Each thread writes only its own element, and they are read
    // after all joins.
    std::vector<int> ok(6, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &shared, &ok] {
            bool good = true;
            for (unsigned v = 0; v < 65536; v += 97)
                good = good && shared.apply(static_cast<unsigned short>(v)) == shared.apply(v / 65535.0);
            // The byte form is checked too. Comparisons are exact, so a partly filled table would
            // show up.
            good = good && shared.apply(static_cast<unsigned char>(255)) == 1.0;
            ok[t] = good;
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_THAT(ok, ::testing::Each(1));
}

TEST(DcpDumps, Formats)
{
    const double m[3][3] = { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9.5 } };
    testing::internal::CaptureStderr();
    kvlr_ColorProfileDCP::dumpMatrix(m, "cm");
    // A null matrix must print nothing, so the expected text holds the first matrix only.
    kvlr_ColorProfileDCP::dumpMatrix(nullptr, "none");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cm =   1.000000   2.000000   3.000000\n"
              "       4.000000   5.000000   6.000000\n"
              "       7.000000   8.000000   9.500000\n");

    const double v[3] = { 0.5, -1, 2 };
    testing::internal::CaptureStderr();
    // Called without a label to show the default one; following rows are indented to its width.
    kvlr_ColorProfileDCP::dumpVector(v);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vector =   0.500000\n"
              "          -1.000000\n"
              "           2.000000\n");

    kvlr_GradationCurve c;
    c.addPoint(0, 0);
    c.addPoint(0.5, 0.25);
    c.addPoint(1, 1);
    testing::internal::CaptureStderr();
    kvlr_ColorProfileDCP::dumpCurve(c, "tc");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tc[  0.000000] =   0.000000\n"
              "  [  0.500000] =   0.250000 - approx.slope =   0.500000\n"
              "  [  1.000000] =   1.000000\n");

    // With 40 points the dump thins out its lines but still ends with the last point, and these
    // lines carry no slope.
    kvlr_GradationCurve longCurve;
    for (int i = 0; i < 40; ++i)
        longCurve.addPoint(i, 2 * i);
    testing::internal::CaptureStderr();
    kvlr_ColorProfileDCP::dumpCurve(longCurve);
    const std::string out = testing::internal::GetCapturedStderr();
    // Points 0, 16, 32 and 39, the first under the default label.
    EXPECT_EQ(out,
              "toneCurve[  0.000000] =   0.000000\n"
              "         [ 16.000000] =  32.000000\n"
              "         [ 32.000000] =  64.000000\n"
              "         [ 39.000000] =  78.000000\n");

    QVector<int> dims = { 4, 3, 1 };
    // Starts at 7.0 so that a cell left untouched by the fill would be noticed. The fill writes
    // the neutral map: hue shift 0, both scales 1.
    QVector<double> map(4 * 3 * 1 * 3, 7.0);
    kvlr_ColorProfileDCP::fillHueSatMap(map, dims);
    EXPECT_EQ(map[0], 0.0);
    EXPECT_EQ(map[1], 1.0);
    EXPECT_EQ(map[35], 1.0);
    // Value is the outermost index, then hue, then saturation, with three numbers to a cell. For
    // hue 3 and saturation 2 this is (3 x 3 + 2) x 3 = 33, the hue shift of the last cell.
    map[((0 * 4 + 3) * 3 + 2) * 3] = 12.5;
    testing::internal::CaptureStderr();
    kvlr_ColorProfileDCP::dumpHueSatMap(map, dims, "hs");
    const std::string hs = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hs.substr(0, hs.find('\n') + 1), "hs           :   hueDim = 4   satDim = 3   valDim = 1\n");
    // Hue indices 0, 1, 2, 3 and saturation 0, 1, 2 at value 0: 12 lines.
    EXPECT_EQ(std::count(hs.begin(), hs.end(), '\n'), 13);
    EXPECT_NE(hs.find("  [ 3, 2, 0] :   hDelta =  12.500000   sScale =   1.000000   vScale =   1.000000\n"),
              std::string::npos);

    // A map smaller than its dimensions prints only the header line.
    testing::internal::CaptureStderr();
    // Three numbers against the 36 that the dimensions call for; the dump must not read past them.
    kvlr_ColorProfileDCP::dumpHueSatMap(QVector<double>(3, 0.0), dims, "hs");
    const std::string shortMap = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(shortMap.begin(), shortMap.end(), '\n'), 1);
}
