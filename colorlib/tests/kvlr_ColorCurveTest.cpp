/*
 * Checks kvlr_ColorCurve, a set of per-channel point lists with a type and ranges, and its XML
 * form. The file tests work in a temporary folder: a curve is saved, its bytes are compared with
 * an exact text or searched, and it is loaded again through the constructor that takes a path.
 * Hand-written files then probe what loading accepts; a refused file gives an empty curve and a
 * refused table an empty channel. The last tests cover the in-memory rules for types, channel
 * indexes, transposing and conversion to kvlr_BezierLut and kvlr_Spline1.
 */
#include "kvlr_ColorCurve.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "BoundedProbe.h"

namespace {

// An unreadable file gives the same empty array as an empty one, so callers compare against
// content that is not empty.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Has to return void because the ASSERT macros leave the function with a plain return. A failure
// therefore ends this helper, not the calling test. The file is closed when f goes out of scope,
// before the caller reads it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The film curve the shot view extracts: type "n", ranges 0..1, three points.
kvlr_ColorCurve filmCurve()
{
    kvlr_ColorCurve c;
    // The type is set before the points, because changing it discards the points already added.
    c.setType(QStringLiteral("n"));
    // The order is x minimum, x maximum, y minimum, y maximum, channel.
    c.setRanges(0, 1, 0, 1, 0);
    c.addPoint(0, 0, 0);
    c.addPoint(0.5, 0.25, 0);
    c.addPoint(1, 1, 0);
    return c;
}

// Elements at each level stand in alphabetical order, and x is padded to 26 characters so that the
// y values line up. Indentation and spacing are part of the comparison.
const char kFilmCurveFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kvlr_ColorCurve>\n"
    "    <curveType>n</curveType>\n"
    "    <nCurve>\n"
    "        <curveMode>table</curveMode>\n"
    "        <table>\n"
    "            0                         0\n"
    "            0.5                       0.25\n"
    "            1                         1\n"
    "        </table>\n"
    "        <tableParameters>\n"
    "            <numTablePoints>3</numTablePoints>\n"
    "            <xMax>1</xMax>\n"
    "            <xMin>0</xMin>\n"
    "            <yMax>1</yMax>\n"
    "            <yMin>0</yMin>\n"
    "        </tableParameters>\n"
    "    </nCurve>\n"
    "</kvlr_ColorCurve>\n";

class ColorCurveFiles : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // Each test gets its own fixture object and so its own folder, which is deleted with it.
    QTemporaryDir dir_;
};

TEST_F(ColorCurveFiles, FilmCurveFileByteForByte)
{
    const QString p = path("camera.xml");
    ASSERT_TRUE(filmCurve().save(p));
    EXPECT_EQ(fileBytes(p), QByteArray(kFilmCurveFile));
    // Only the curve file is left in the folder.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("camera.xml")});

    // Read back, the curve has the points it was made from.
    const kvlr_ColorCurve back(p);
    EXPECT_EQ(back.type(), QStringLiteral("n"));
    ASSERT_EQ(back.size(0), 3);
    const double points[3][2] = {{0, 0}, {0.5, 0.25}, {1, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.toSpline1(0).x(i), points[i][0]) << i;
        EXPECT_EQ(back.toSpline1(0).y(i), points[i][1]) << i;
    }
    EXPECT_FALSE(back.isEmpty(0));
}

TEST_F(ColorCurveFiles, RgbCurveRoundTrip)
{
    kvlr_ColorCurve c;
    c.setRanges(0, 255, -1, 1, 0);
    // The points are added out of order on purpose; after loading they are sorted by x, with -7
    // first and 0.1 last.
    c.addPoint(0.1, 1.0 / 3.0, 0);
    c.addPoint(1e-5, 2.5e20, 0);
    c.addPoint(-7, 0.125, 0);
    c.setRanges(1, 2, 3, 4, 2);
    c.addPoint(0.5, 0.5, 2);
    const QString p = path("rgb.xml");
    ASSERT_TRUE(c.save(p));
    const QByteArray bytes = fileBytes(p);
    EXPECT_TRUE(bytes.contains("1e-05                     2.5e+20\n"));
    // Numbers are written with up to 15 significant digits, so 1/3 does not come back exactly and
    // is compared with a tolerance of 1e-15 below.
    EXPECT_TRUE(bytes.contains("0.1                       0.333333333333333\n"));
    // Elements follow the keys' order; the empty green channel leaves no key.
    EXPECT_LT(bytes.indexOf("<bCurve>"), bytes.indexOf("<curveType>"));
    EXPECT_FALSE(bytes.contains("gCurve"));
    EXPECT_LT(bytes.indexOf("<curveType>"), bytes.indexOf("<rCurve>"));

    const kvlr_ColorCurve back(p);
    EXPECT_EQ(back.type(), QStringLiteral("rgb"));
    EXPECT_EQ(back.channels(), 3);
    ASSERT_EQ(back.size(0), 3);
    // The green channel still exists after loading, because the type gives the number of channels;
    // it just has no points.
    EXPECT_TRUE(back.isEmpty(1));
    EXPECT_EQ(back.size(2), 1);
    const kvlr_Spline1 r = back.toSpline1(0);
    EXPECT_EQ(r.x(0), -7.0);
    EXPECT_EQ(r.y(1), 2.5e20);
    EXPECT_EQ(r.x(2), 0.1);
    EXPECT_NEAR(r.y(2), 1.0 / 3.0, 1e-15);
    // Ranges, points and type come back: the loaded curve saves to the same bytes.
    const QString again = path("again.xml");
    ASSERT_TRUE(back.save(again));
    EXPECT_EQ(fileBytes(again), bytes);
    EXPECT_TRUE(bytes.contains("<xMax>255</xMax>"));
    EXPECT_TRUE(bytes.contains("<yMin>-1</yMin>"));
}

TEST_F(ColorCurveFiles, SaveOverTheLoadedFileAndFailedSave)
{
    const QString p = path("own.xml");
    ASSERT_TRUE(filmCurve().save(p));
    // The curve is loaded from the same path it is saved to next, so saving must cope with
    // replacing its own source.
    kvlr_ColorCurve c(p);
    c.addPoint(0.75, 0.5, 0);
    ASSERT_TRUE(c.save(p));
    EXPECT_EQ(kvlr_ColorCurve(p).size(0), 4);

    // A folder that does not exist: refused, nothing written.
    EXPECT_FALSE(filmCurve().save(path("missing/curve.xml")));
    EXPECT_FALSE(QFile::exists(path("missing/curve.xml")));
    // A path that is a folder: refused, the folder stays.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("sub")));
    EXPECT_FALSE(filmCurve().save(path("sub")));
    EXPECT_TRUE(QFileInfo(path("sub")).isDir());
    // The added point is one more table line: 12 spaces of indentation, x padded to 26, "0.5" and
    // the line break make 42 bytes. The count changes from 3 to 4 without changing its length.
    EXPECT_EQ(fileBytes(p).size(), QByteArray(kFilmCurveFile).size() + 42);
}

struct BadTableCase {
    const char* name;
    const char* table;
    // Kept as text so that a count that is not a number can be tried too.
    const char* count;
    int points; // of channel n after loading
};

TEST_F(ColorCurveFiles, TablesThatDoNotMatchTheirCount)
{
    // Lines that do not hold exactly two numbers are dropped first; then the number of distinct x
    // values must equal the stated count, or the channel stays empty. "0.5 0.25 9" is dropped,
    // leaving two points that match the count 2. With a repeated x = 0, three lines give two
    // points against a count of 3, so nothing is loaded.
    const BadTableCase cases[] = {
        {"matching", "\n0 0\n0.5 0.25\n1 1\n", "3", 3},
        {"line with three numbers passed over", "\n0 0\n0.5 0.25 9\n1 1\n", "2", 2},
        {"word passed over", "\n0 0\nabc\n\t1\t1 \n", "2", 2},
        {"missing line", "\n0 0\n1 1\n", "3", 0},
        {"repeated x", "\n0 0\n0 0.5\n1 1\n", "3", 0},
        {"extra line", "\n0 0\n0.5 0.5\n1 1\n", "2", 0},
        {"no count", "\n0 0\n1 1\n", "x", 0},
        {"not a finite number", "\n0 0\nnan 1\n1 1\n", "3", 0},
    };
    for (const BadTableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path("t.xml");
        writeFile(p, QByteArray("<?xml version=\"1.0\"?>\n<kvlr_ColorCurve><curveType>n</curveType><nCurve>"
                                "<curveMode>table</curveMode><table>") +
                         c.table +
                         "</table><tableParameters><numTablePoints>" + c.count +
                         "</numTablePoints><xMax>1</xMax><xMin>0</xMin></tableParameters></nCurve>"
                         "</kvlr_ColorCurve>\n");
        const kvlr_ColorCurve curve(p);
        // A rejected table costs the channel its points, but the type read from the file is kept.
        EXPECT_EQ(curve.type(), QStringLiteral("n"));
        EXPECT_EQ(curve.size(0), c.points);
        QFile::remove(p);
    }
}

TEST_F(ColorCurveFiles, MissingBrokenAndOtherModes)
{
    EXPECT_TRUE(kvlr_ColorCurve(path("none.xml")).isEmpty());
    // A missing file leaves no channels, whereas a default-constructed curve has the three of
    // "rgb".
    EXPECT_EQ(kvlr_ColorCurve(path("none.xml")).channels(), 0);
    EXPECT_FALSE(QFile::exists(path("none.xml"))); // reading creates nothing

    const QString p = path("m.xml");
    // Channels follow the letters of the type, not the order in the file: r is channel 0 although
    // gCurve comes first here.
    writeFile(p, "<?xml version=\"1.0\"?>\n<kvlr_ColorCurve><curveType>rg</curveType>"
                 "<gCurve><curveMode>Table</curveMode><table>\n0 0\n</table>"
                 "<tableParameters><numTablePoints>1</numTablePoints></tableParameters></gCurve>"
                 "<rCurve><curveMode>table</curveMode><table>\n0 0\n</table>"
                 "<tableParameters><numTablePoints>1</numTablePoints></tableParameters></rCurve>"
                 "</kvlr_ColorCurve>\n");
    const kvlr_ColorCurve c(p);
    EXPECT_EQ(c.channels(), 2);
    EXPECT_EQ(c.size(0), 1);
    EXPECT_TRUE(c.isEmpty(1)); // mode is compared case-sensitively

    // The text breaks off inside nCurve; the whole curve is then empty, even though the type was
    // already readable.
    writeFile(p, "<?xml version=\"1.0\"?>\n<kvlr_ColorCurve><curveType>n</curveType><nCurve>");
    EXPECT_TRUE(kvlr_ColorCurve(p).isEmpty());

    // A type asking for an absurd channel count stays bounded.
    writeFile(p, "<?xml version=\"1.0\"?>\n<kvlr_ColorCurve><curveType>multiChannel2000000000</curveType>"
                 "</kvlr_ColorCurve>\n");
    const kvlr_ColorCurve huge(p);
    EXPECT_EQ(huge.channels(), kvlr_ColorCurve::kMaxChannels);
    EXPECT_TRUE(huge.isEmpty());
}

// Curve files nested far too deep (with text at every level), with a DTD or
// far too large give no curve, at once and without touching the file.
TEST_F(ColorCurveFiles, UnsafeCurveFilesGiveNoCurve)
{
    QByteArray deep = "<?xml version=\"1.0\"?>\n<kvlr_ColorCurve><curveType>n</curveType>";
    for (int i = 0; i < 60000; ++i)
        deep += "<x>t";
    for (int i = 0; i < 60000; ++i)
        deep += "</x>";
    deep += "</kvlr_ColorCurve>\n";
    QByteArray dtd(kFilmCurveFile);
    // Inserted after the first line break, since a DOCTYPE has to stand between the XML
    // declaration and the root element.
    dtd.insert(dtd.indexOf('\n') + 1, "<!DOCTYPE kvlr_ColorCurve [<!ENTITY a \"0\">]>\n");
    QByteArray large(kFilmCurveFile);
    // The 9 MiB are a comment after the root element, so the XML stays well formed and its size is
    // the only reason to refuse it.
    large += "<!--" + QByteArray(9 * 1024 * 1024, ' ') + "-->\n";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = { { "deep.xml", deep }, { "dtd.xml", dtd }, { "large.xml", large } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(c.name), c.bytes);
        const QString p = path(c.name);
        // Exit code 0: the curve was read and is empty.
        EXPECT_EQ(testsupport::exitCodeWithin([&] { return kvlr_ColorCurve(p).isEmpty() ? 0 : 1; }, 20), 0);
        EXPECT_EQ(fileBytes(p), c.bytes);
    }
    // The same curve without the DTD is read.
    writeFile(path("good.xml"), kFilmCurveFile);
    // Shows that the base text itself is accepted, so the DOCTYPE line is what made the second
    // case fail.
    EXPECT_FALSE(kvlr_ColorCurve(path("good.xml")).isEmpty());
}

TEST(ColorCurve, TypesAndChannels)
{
    // Plain types have one channel per letter, while multi-channel types take the number after the
    // word. The static function returns it as written, so a missing number gives 0 and
    // "multiChannel-3" gives -3.
    const struct {
        const char* type;
        int channels;
        bool multi;
    } cases[] = {{"rgb", 3, false},          {"n", 1, false},           {"multiChannel4", 4, true},
                 {"MultiChannel2", 2, true}, {"multichannel", 0, true}, {"multiChannel-3", -3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(kvlr_ColorCurve::channels(QString::fromLatin1(c.type)), c.channels);
        EXPECT_EQ(kvlr_ColorCurve::isMultiChannel(QString::fromLatin1(c.type)), c.multi);
        kvlr_ColorCurve curve;
        curve.setType(QString::fromLatin1(c.type));
        // The object limits the count at the upper end only, unlike the static function, which
        // does not limit it.
        EXPECT_EQ(curve.channels(), qMin(c.channels, kvlr_ColorCurve::kMaxChannels));
    }

    kvlr_ColorCurve c;
    EXPECT_EQ(c.type(), QStringLiteral("rgb"));
    c.addPoint(0.5, 0.5, 1);
    // Setting the type it already has keeps the points; the change to "n" below drops them.
    c.setType(QStringLiteral("rgb"));
    EXPECT_EQ(c.size(1), 1);
    c.setType(QStringLiteral("n"));
    EXPECT_EQ(c.channels(), 1);
    EXPECT_TRUE(c.isEmpty());

    // Invalid indexes do nothing.
    c.addPoint(1, 1, 1);
    c.addPoint(1, 1, -1);
    c.setRanges(1, 2, 3, 4, 5);
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(c.size(7), 0);
    EXPECT_TRUE(c.isEmpty(-1));
    EXPECT_TRUE(c.toBezierLut(3).isEmpty());
    EXPECT_TRUE(c.toSpline1(3).isEmpty());
}

TEST(ColorCurve, ConversionsAndTranspose)
{
    kvlr_ColorCurve c = filmCurve();
    const kvlr_BezierLut lut = c.toBezierLut(0);
    EXPECT_EQ(lut.size(), 3);
    // The conversion turns the 0 to 1 coordinates into percent: 0.5 becomes 50 and 0.25 becomes
    // 25. toSpline1() keeps them as they are.
    EXPECT_EQ(lut.x(1), 50.0);
    EXPECT_EQ(lut.y(1), 25.0);
    EXPECT_EQ(lut.tableLength(), 256);
    EXPECT_EQ(lut.table()[255], 255);
    // Matches a natural cubic spline through the three points: its second derivative at the middle
    // point is 3, which lowers the straight-line value 0.125 by 3 * 0.25 / 16 = 0.046875.
    EXPECT_NEAR(c.toSpline1(0).apply(0.25, 1), 0.078125, 1e-7);

    kvlr_ColorCurve t;
    t.setType(QStringLiteral("n"));
    t.addPoint(0, 0, 0);
    t.addPoint(0.4, 1, 0);
    t.addPoint(1, 1, 0);
    // Equal neighbours count as increasing: y stays at 1 from x = 0.4 to x = 1.
    EXPECT_TRUE(t.isMonotonicallyInc(0));
    // Swapping x and y turns (0.4, 1) and (1, 1) into two points at x = 1. Only one can stay, and
    // it is the later one with y = 1, so two points remain.
    t.transpose(0);
    ASSERT_EQ(t.size(0), 2);
    EXPECT_EQ(t.toSpline1(0).x(1), 1.0);
    EXPECT_EQ(t.toSpline1(0).y(1), 1.0);

    // y falls from 1 to 0.5 at the new last point, which breaks the increase.
    t.addPoint(2, 0.5, 0);
    EXPECT_FALSE(t.isMonotonicallyInc(0));
    EXPECT_FALSE(t.isMonotonicallyInc());
    t.clear(0);
    EXPECT_TRUE(t.isEmpty());
    // Without an index the channels and the type go as well, not just the points of one channel.
    t.clear();
    EXPECT_EQ(t.channels(), 0);
    EXPECT_TRUE(t.type().isEmpty());
}

} // namespace
