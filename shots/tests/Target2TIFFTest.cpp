/*
 * Tests the conversion of CGATS chart texts into TIFF pictures, and the TIFF helpers next to it.
 * Most tests build a text in memory, write it to a temporary folder, convert it and check the
 * picture through readTiff, libtiff, outside tools or the shot loader with the patch grid. With
 * columns, rows and a patch size, Target2TIFF draws a 16-bit chart with a border; with the two
 * paths alone it writes one 8-bit pixel per patch. The expected values rest on the 20-pixel border
 * and the default patch size of 100.
 */
#include "Target2TIFF.h"

#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "Curves.h"
#include "GridTestSupport.h"
#include "Image.h"
#include "PatchGrid.h"
#include "TestTools.h"
#include "patchif.h"
#include "target.h"

namespace {

// Plain ints, so the same type holds chart values outside the range, such as -20 or 300, and
// 16-bit results.
struct Rgb {
    int r, g, b;
};

// 8-bit camera values of a 24-patch chart (a ColorChecker shot in sRGB).
const Rgb kChart24[24] = {
    {115, 82, 68},   {194, 150, 130}, {98, 122, 157},  {87, 108, 67},   {133, 128, 177}, {103, 189, 170},
    {214, 126, 44},  {80, 91, 166},   {193, 90, 99},   {94, 60, 108},   {157, 188, 64},  {224, 163, 46},
    {56, 61, 150},   {70, 148, 73},   {175, 54, 60},   {231, 199, 31},  {187, 86, 149},  {8, 133, 161},
    {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},    {52, 52, 52},
};

// A chart text with RGB device columns; header lines go before the data.
QByteArray chartText(const std::vector<Rgb>& patches, const QByteArray& header = QByteArray(),
                     const char* columns = "RGB_R\tRGB_G\tRGB_B")
{
    // header goes ahead of the field and set counts, so a test can add keywords or a comment block
    // there without touching the table.
    QByteArray t = "CGATS.17\nORIGINATOR \"tests\"\n" + header;
    t += "NUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID\t" + QByteArray(columns) + "\nEND_DATA_FORMAT\n";
    t += "NUMBER_OF_SETS " + QByteArray::number(int(patches.size())) + "\nBEGIN_DATA\n";
    // Sample numbers start at 1, while the tests count patches from 0.
    for (size_t i = 0; i < patches.size(); ++i)
        t += QByteArray::number(int(i + 1)) + "\t" + QByteArray::number(patches[i].r) + "\t" +
             QByteArray::number(patches[i].g) + "\t" + QByteArray::number(patches[i].b) + "\n";
    t += "END_DATA\n";
    return t;
}

std::vector<Rgb> firstPatches(int n)
{
    std::vector<Rgb> v;
    // Starts over after 24 colours, so patch 77 has the colour of patch 5.
    for (int i = 0; i < n; ++i)
        v.push_back(kChart24[i % 24]);
    return v;
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // Opening for writing empties an older file of that name. The result is true only if the whole
    // text was taken; the file is closed when f goes out of scope.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// The RGB of the pixel at (x, y).
Rgb pixel(const TiffPixels& t, uint32_t x, uint32_t y)
{
    return {t.at16(x, y, 0), t.at16(x, y, 1), t.at16(x, y, 2)};
}

bool sameRgb(const Rgb& a, const Rgb& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

Rgb scaled(const Rgb& v)
{
    // 257 maps 8 bits onto 16 exactly: 255 * 257 = 65535, and 115 becomes 29555.
    return {v.r * 257, v.g * 257, v.b * 257};
}

// True when every pixel of the rectangle has the colour.
bool filled(const TiffPixels& t, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, const Rgb& colour)
{
    // Both ends are included, so a 100-pixel patch that starts at 20 ends at 119.
    for (uint32_t y = y0; y <= y1; ++y)
        for (uint32_t x = x0; x <= x1; ++x)
            if (!sameRgb(pixel(t, x, y), colour))
                return false;
    return true;
}

const Rgb kBlack = {0, 0, 0};
// Full white, which fills the places left over in a last row that has too few patches.
const Rgb kWhite = {65535, 65535, 65535};

// Supplies a temporary folder per test and a short way to convert a text. Tests that count the
// files left behind depend on nothing else being written there.
class SyntheticChart : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    std::string path(const char* name) const { return file(name).toStdString(); }
    // Writes the text to chart.txt and converts it into chart.tif.
    int convert(const QByteArray& text, int columns, int rows, int patchSize = 100)
    {
        // EXPECT, since the function returns a value. If the write fails, the conversion still
        // runs and its code is returned.
        EXPECT_TRUE(writeText(file("chart.txt"), text));
        return Target2TIFF(path("chart.txt").c_str(), path("chart.tif").c_str(), columns, rows, patchSize);
    }
    QTemporaryDir dir;
};

} // namespace

// Chart text -> TIFF -> shot -> patch grid on the known corners: every mean is
// the text's value on the 16-bit scale, every spread 0.
TEST_F(SyntheticChart, RoundTripThroughTheShotLoaderAndThePatchGrid)
{
    const QByteArray header = "CameraMake=Korvel Optics\nCameraModel='Model 7 Pro'\n"
                              "UniqueCameraModel=Korvel Model 7 Pro\n";
    const std::vector<Rgb> patches(std::begin(kChart24), std::end(kChart24));
    // Columns come before rows here.
    ASSERT_EQ(convert(chartText(patches, header), 6, 4), 0);

    Image shot;
    ASSERT_EQ(shot.loadImage(file("chart.tif"), false), Image::LoadDone);
    const RawImage& raw = shot.rawImage;
    // Six patches of 100 and two borders of 20 make 640; four rows make 440 in the same way.
    ASSERT_EQ(raw.width(), 640);
    ASSERT_EQ(raw.height(), 440);
    ASSERT_EQ(raw.channels(), 3);
    ASSERT_EQ(raw.bits(), 16);
    EXPECT_EQ(shot.make, QStringLiteral("Korvel Optics"));

    Target target;
    // The target and the grid take their counts the other way round from convert: 4 rows, then 6
    // columns.
    ASSERT_TRUE(gridtest::makeTarget(target, 4, 6));
    PatchGrid grid;
    grid.setImageSize(QSize(raw.width(), raw.height()));
    grid.setTargetSize(4, 6);
    // The corners are the outer edges of the patches inside the border: 20 + 6 * 100 = 620 and 20
    // + 4 * 100 = 420. They go top left, top right, bottom left, bottom right.
    grid.setCorners({20, 20}, {620, 20}, {20, 420}, {620, 420});
    // Patches run row by row, so patch 8 is column 2 of row 1.
    for (unsigned i = 0; i < 24; ++i) {
        const unsigned column = i % 6;
        const unsigned row = i / 6;
        SCOPED_TRACE(testing::Message() << "patch " << i);
        // The order counts: the sample points are set up first, then mapped to the raw image, and
        // the colour is taken at those points.
        grid.calcColorPoints(column, row, 0.5);
        // An identity transform will do, because the grid was given the raw image's own size.
        grid.calcRawColorPoints(QTransform());
        grid.calcColor(column, row, &target, &raw, false);
        grid.calcShading(column, row, &target, nullptr);
        const PatchIF* p = target.patch(column, row);
        const Rgb want = scaled(patches[i]);
        EXPECT_EQ(p->sampledColor(0), want.r);
        EXPECT_EQ(p->sampledColor(1), want.g);
        EXPECT_EQ(p->sampledColor(2), want.b);
        // A flat patch has no spread at all. A sample point in a neighbour or in the border would
        // show here even if the mean were close.
        EXPECT_EQ(p->stddev(), 0.0);
        EXPECT_EQ(p->sampledShading(0), 0.0);
    }
}

TEST_F(SyntheticChart, FileAsRealToolsSeeIt)
{
    const QByteArray header = "CameraMake=Korvel Optics\nCameraModel='Model 7 Pro'\n"
                              "UniqueCameraModel=Korvel Model 7 Pro\n";
    ASSERT_EQ(convert(chartText(firstPatches(24), header), 6, 4), 0);

    TiffPixels t;
    ASSERT_TRUE(readTiff(path("chart.tif"), &t));
    EXPECT_EQ(t.width, 640u);
    EXPECT_EQ(t.height, 440u);
    EXPECT_EQ(t.samples, 3);
    EXPECT_EQ(t.bits, 16);
    // Row 1, column 2 is patch 8, filling x 220..319, y 120..219.
    EXPECT_TRUE(filled(t, 220, 120, 319, 219, scaled(kChart24[8])));
    // The pixels just left and right of the patch belong to its neighbours, which proves that the
    // patch isn't wider than 100.
    EXPECT_FALSE(sameRgb(pixel(t, 219, 120), scaled(kChart24[8])));
    EXPECT_FALSE(sameRgb(pixel(t, 320, 120), scaled(kChart24[8])));
    // The 20-pixel border is black on every side.
    EXPECT_TRUE(filled(t, 0, 0, 639, 19, kBlack));
    EXPECT_TRUE(filled(t, 0, 420, 639, 439, kBlack));
    EXPECT_TRUE(filled(t, 0, 0, 19, 439, kBlack));
    EXPECT_TRUE(filled(t, 620, 0, 639, 439, kBlack));
    // The first and last patches touch the border at opposite corners, which fixes both the origin
    // and the order of the patches.
    EXPECT_TRUE(filled(t, 20, 20, 119, 119, scaled(kChart24[0])));
    EXPECT_TRUE(filled(t, 520, 320, 619, 419, scaled(kChart24[23])));

    ASSERT_TRUE(toolAvailable(QStringLiteral("tiffinfo"))) << "tiffinfo is missing: install the Debian package libtiff-tools";
    ASSERT_TRUE(toolAvailable(QStringLiteral("exiftool")))
        << "exiftool is missing: install the Debian package libimage-exiftool-perl";
    QByteArray info;
    ASSERT_TRUE(runTool(QStringLiteral("tiffinfo"), {file("chart.tif")}, &info));
    // tiffinfo decodes the tags independently of the reader used above.
    for (const char* expected :
         {"Image Width: 640 Image Length: 440", "Bits/Sample: 16", "Compression Scheme: LZW",
          "Photometric Interpretation: RGB color", "Samples/Pixel: 3", "Rows/Strip: 1",
          "Planar Configuration: single image plane", "Make: Korvel Optics", "Model: Model 7 Pro"})
        EXPECT_TRUE(info.contains(expected)) << expected << "\n" << info.constData();

    // -s prints tag names and -n prints numbers, so LZW appears as 5 here and by name in the
    // tiffinfo output.
    QByteArray tags;
    ASSERT_TRUE(runTool(QStringLiteral("exiftool"),
                        {QStringLiteral("-s"), QStringLiteral("-n"), QStringLiteral("-Make"),
                         QStringLiteral("-Model"), QStringLiteral("-UniqueCameraModel"),
                         QStringLiteral("-Compression"), QStringLiteral("-ImageWidth"),
                         QStringLiteral("-ImageHeight"), file("chart.tif")},
                        &tags));
    // exiftool pads its columns with blanks; reducing each run of them to one makes the expected
    // texts independent of the padding.
    const QByteArray simplified = tags.simplified();
    for (const char* expected : {"Make : Korvel Optics", "Model : Model 7 Pro",
                                 "UniqueCameraModel : Korvel Model 7 Pro", "Compression : 5", "ImageWidth : 640",
                                 "ImageHeight : 440"})
        EXPECT_TRUE(simplified.contains(expected)) << expected << "\n" << tags.constData();
}

TEST_F(SyntheticChart, LayoutsAndValueScales)
{
    // One conversion with the size, pixels and tags it must give. Cases that need fewer than four
    // probes repeat one to fill the array.
    struct Case {
        const char* name;
        QByteArray text;
        int columns, rows;
        uint32_t width, height;
        // (x, y) of a pixel and its expected colour
        struct Probe {
            uint32_t x, y;
            Rgb colour;
        } probes[4];
        // The make tag is expected in every case, as an empty string if the text names no make.
        const char* make;
        // Unlike the make, the unique model tag is left out when the text doesn't give it.
        bool uniqueTag;
    };
    // A column count in the comment overrides the argument, and rows are rounded up: 22 patches in
    // 6 columns need 4 rows, with the last two places white. Without the comment, 22 / 6 leaves 3
    // full rows, a height of 340, and patches 18 to 21 are dropped. By columns with 2 rows, patch
    // 2 starts the second column at x 120. A DataRange of 100 turns 50 into 32767.5, cut to 32767.
    const Case cases[] = {
        {"22 patches, comment gives 6 columns", chartText(firstPatches(22), "BEGIN_COMMENT\n6\nEND_COMMENT\n"), 11, 2,
         640, 440,
         {{320, 320, scaled(kChart24[21])}, {420, 320, kWhite}, {619, 419, kWhite}, {20, 320, scaled(kChart24[18])}},
         "", false},
        {"22 patches, 6 x 4, no comment: three rows", chartText(firstPatches(22)), 6, 4, 640, 340,
         {{20, 220, scaled(kChart24[12])}, {619, 319, scaled(kChart24[17])}, {620, 319, kBlack}, {20, 320, kBlack}},
         "", false},
        {"data given by columns", chartText(firstPatches(6), "KEYWORD \"LAYOUT\"\nLAYOUT \"TOP_LEFT BY_COLUMNS\"\n"),
         3, 2, 340, 240,
         {{20, 20, scaled(kChart24[0])}, {120, 20, scaled(kChart24[2])}, {220, 20, scaled(kChart24[4])},
          {120, 120, scaled(kChart24[3])}},
         "", false},
        {"MaxValue below 255 counts as 255", chartText({{100, 255, 0}}, "MaxValue=100\n"), 1, 1, 140, 140,
         {{20, 20, {25700, 65535, 0}}, {119, 119, {25700, 65535, 0}}, {0, 0, kBlack}, {139, 139, kBlack}}, "", false},
        {"DataRange 100", chartText({{100, 50, 1}}, "DataRange=100\n"), 1, 1, 140, 140,
         {{20, 20, {65535, 32767, 655}}, {119, 119, {65535, 32767, 655}}, {0, 0, kBlack}, {139, 139, kBlack}}, "",
         false},
        {"values beyond the range are clamped", chartText({{300, -20, 255}}), 1, 1, 140, 140,
         {{20, 20, {65535, 0, 65535}}, {20, 20, {65535, 0, 65535}}, {0, 0, kBlack}, {0, 0, kBlack}}, "", false},
        {"quoted make, blanks kept", chartText({{1, 2, 3}}, "CameraMake='My Camera'\nUniqueCameraModel=U 1\n"), 1, 1,
         140, 140, {{20, 20, {257, 514, 771}}, {0, 0, kBlack}, {0, 0, kBlack}, {0, 0, kBlack}}, "My Camera", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(convert(c.text, c.columns, c.rows), 0);
        TiffPixels t;
        ASSERT_TRUE(readTiff(path("chart.tif"), &t));
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.height, c.height);
        // Prints the position and the colour found, since a bare false would tell little.
        for (const auto& p : c.probes) {
            const Rgb got = pixel(t, p.x, p.y);
            EXPECT_TRUE(sameRgb(got, p.colour)) << "at " << p.x << "," << p.y << ": " << got.r << " " << got.g << " "
                                                << got.b;
        }
        // Written through a temporary file that was renamed: nothing else is left.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        TIFF* tif = TIFF_Init_Read(path("chart.tif").c_str());
        ASSERT_NE(tif, nullptr);
        // libtiff hands out a pointer to its own memory, so the string must be compared before the
        // file is closed.
        char* make = nullptr;
        ASSERT_EQ(TIFFGetField(tif, TIFFTAG_MAKE, &make), 1);
        EXPECT_STREQ(make, c.make);
        char* unique = nullptr;
        // TIFFGetField returns 1 when the tag is present, so this checks its absence too.
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_UNIQUECAMERAMODEL, &unique) == 1, c.uniqueTag);
        uint32_t space = 0;
        EXPECT_EQ(TIFF_Check(tif, &space), 0);
        // The colour space is four characters packed with the first in the highest byte, here
        // "RGB" and a blank.
        EXPECT_EQ(space, uint32_t('R') << 24 | uint32_t('G') << 16 | uint32_t('B') << 8 | uint32_t(' '));
        TIFF_DeInit(tif);
    }
}

TEST_F(SyntheticChart, EveryFailureHasItsCodeAndLeavesNoFile)
{
    const QByteArray good = chartText(firstPatches(24));
    // A well-formed text with Lab columns, so that the refusal is due to the colour space and not
    // to a parse error.
    const QByteArray lab = "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tLAB_L\tLAB_A\tLAB_B\n"
                           "END_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1\t50\t0\t0\nEND_DATA\n";
    const QByteArray cmyk = "CGATS.17\nNUMBER_OF_FIELDS 5\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tCMYK_C\tCMYK_M\tCMYK_Y\t"
                            "CMYK_K\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1\t10\t20\t30\t40\nEND_DATA\n";
    struct Case {
        const char* name;
        QByteArray text; // empty: no text file at all
        int columns, rows, patchSize;
        const char* tiffName;
        int code;
    };
    // The layout cases fail for different reasons. Three patches in 6 columns give 3 / 6 = 0 full
    // rows, and a comment of 0 replaces a valid argument of 2. A patch size of 1 << 30 makes six
    // columns wider than 6.4 thousand million pixels, beyond 32 bits. The range cases have a valid
    // layout, so the range alone can stop them.
    const Case cases[] = {
        {"no text file", QByteArray(), 6, 4, 100, "chart.tif", -1},
        {"Lab patch set", lab, 1, 1, 100, "chart.tif", kTarget2TIFFNotRGB},
        {"CMYK patch set", cmyk, 1, 1, 100, "chart.tif", kTarget2TIFFNotRGB},
        {"TIFF folder missing", good, 6, 4, 100, "missing/chart.tif", kTarget2TIFFCannotCreate},
        // The last step, the rename onto the name, fails.
        {"TIFF name taken by a folder", good, 6, 4, 100, "taken.tif", kTarget2TIFFCannotCreate},
        {"no columns", good, 0, 4, 100, "chart.tif", kTarget2TIFFBadLayout},
        {"negative columns", good, -6, 4, 100, "chart.tif", kTarget2TIFFBadLayout},
        {"no patch size", good, 6, 4, 0, "chart.tif", kTarget2TIFFBadLayout},
        {"comment gives 0 columns", chartText(firstPatches(4), "BEGIN_COMMENT\n0\nEND_COMMENT\n"), 2, 2, 100,
         "chart.tif", kTarget2TIFFBadLayout},
        {"fewer patches than one row", chartText(firstPatches(3)), 6, 1, 100, "chart.tif", kTarget2TIFFBadLayout},
        {"by columns with no rows",
         chartText(firstPatches(6), "KEYWORD \"LAYOUT\"\nLAYOUT \"TOP_LEFT BY_COLUMNS\"\n"), 3, 0, 100, "chart.tif",
         kTarget2TIFFBadLayout},
        {"too wide", good, 6, 4, 1 << 30, "chart.tif", kTarget2TIFFBadLayout},
        {"data range 0", chartText(firstPatches(24), "DataRange=0\n"), 6, 4, 100, "chart.tif", kTarget2TIFFBadRange},
        {"data range negative", chartText(firstPatches(24), "DataRange=-5\n"), 6, 4, 100, "chart.tif",
         kTarget2TIFFBadRange},
    };
    // A folder of that name can't be replaced by a file, which makes the rename fail after the
    // picture has been written. The file counts below leave folders out.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("taken.tif")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the text of the case before, so that an empty text really means a missing file.
        QFile::remove(file("chart.txt"));
        if (!c.text.isEmpty()) {
            ASSERT_TRUE(writeText(file("chart.txt"), c.text));
        }
        // An older TIFF at the path stays as it was.
        ASSERT_TRUE(writeText(file("chart.tif"), "old"));
        // Equal to the path of the old file in most cases, so a failed conversion must not have
        // opened it for writing.
        const std::string tiff = dir.filePath(QString::fromLatin1(c.tiffName)).toStdString();
        EXPECT_EQ(Target2TIFF(path("chart.txt").c_str(), tiff.c_str(), c.columns, c.rows, c.patchSize), c.code);
        // Reads the file back to show that the old content survived the failure.
        QFile old(file("chart.tif"));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old"));
        // Only the two files of the test are left.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.text.isEmpty() ? 1 : 2);
    }
    // A null path must give an error code too, whichever of the two it is.
    EXPECT_NE(Target2TIFF(nullptr, path("chart.tif").c_str(), 6, 4, 100), 0);
    EXPECT_NE(Target2TIFF(path("chart.txt").c_str(), nullptr, 6, 4, 100), 0);
}

TEST_F(SyntheticChart, OlderFormOnePixelPerPatch)
{
    struct Case {
        const char* name;
        QByteArray text;
        uint32_t width, height;
        uint16_t samples, photometric;
        std::vector<int> first;  // samples of pixel 0
        std::vector<int> filler; // samples of the last pixel (after the patches)
    };
    // Two patches in three columns, so the last pixel of the row is filler.
    const QByteArray cmy = "CGATS.17\nBEGIN_COMMENT\n3\nEND_COMMENT\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                           "SAMPLE_ID\tCMY_C\tCMY_M\tCMY_Y\n"
                           "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1\t0\t50\t100\n2\t10\t10\t10\nEND_DATA\n";
    // Three patches in two columns make two rows with one place left. The fractions and the
    // negative value test how Lab numbers are cut to bytes.
    const QByteArray lab = "CGATS.17\nBEGIN_COMMENT\n2\nEND_COMMENT\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                           "SAMPLE_ID\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\n"
                           "1\t50\t-20.7\t30.9\n2\t0\t0\t0\n3\t100\t0\t0\nEND_DATA\n";
    // Without a comment there are 39 columns and full rows alone: 80 patches give 2 rows, the last
    // two are dropped and the picture ends on patch 77. CMY is inverted and rounded, so 50 percent
    // becomes 127.5 and then 128. Lab is cut: 50 becomes 127, and -20.7 becomes -20, stored as
    // 236. The filler is white in the file's own colour space, which is 255, 0, 0 in Lab.
    const Case cases[] = {
        {"RGB, 39 columns", chartText(firstPatches(80)), 39, 2, 3, PHOTOMETRIC_RGB, {115, 82, 68}, {103, 189, 170}},
        {"RGB, comment gives 5 columns", chartText(firstPatches(7), "BEGIN_COMMENT\n5\nEND_COMMENT\n"), 5, 2, 3,
         PHOTOMETRIC_RGB, {115, 82, 68}, {255, 255, 255}},
        {"CMY inverted", cmy, 3, 1, 3, PHOTOMETRIC_RGB, {255, 128, 0},
         {255, 255, 255}},
        {"Lab", lab, 2, 2, 3, PHOTOMETRIC_CIELAB, {127, 256 - 20, 30}, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeText(file("old.txt"), c.text));
        // Leaving out columns, rows and patch size selects the form with one pixel per patch.
        ASSERT_EQ(Target2TIFF(path("old.txt").c_str(), path("old.tif").c_str()), 0);
        TIFF* tif = TIFF_Init_Read(path("old.tif").c_str());
        ASSERT_NE(tif, nullptr);
        uint32_t w = 0, h = 0;
        uint16_t spp = 0, photometric = 0, bits = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(spp, c.samples);
        EXPECT_EQ(photometric, c.photometric);
        EXPECT_EQ(bits, 8);
        // Sized by libtiff, so a whole row fits whatever width and sample count the file has.
        std::vector<uint8_t> first(size_t(TIFFScanlineSize(tif)));
        std::vector<uint8_t> last(first.size());
        ASSERT_EQ(TIFFReadScanline(tif, first.data(), 0, 0), 1);
        ASSERT_EQ(TIFFReadScanline(tif, last.data(), h - 1, 0), 1);
        for (size_t k = 0; k < c.first.size(); ++k) {
            EXPECT_EQ(first[k], c.first[k]) << "sample " << k;
            // Counts back from the end of the row, so the index works for each width in the table.
            EXPECT_EQ(last[last.size() - spp + k], c.filler[k]) << "sample " << k;
        }
        TIFF_DeInit(tif);
    }
}

TEST_F(SyntheticChart, CopyThroughCurves)
{
    TiffFixture fixture;
    fixture.width = 10;
    fixture.height = 4;
    // The largest value is 9 * 20 + 3 + 2 = 185, so the samples fit into 8 bits without clamping.
    ASSERT_TRUE(writeTiff(path("in.tif"), fixture, [](uint32_t x, uint32_t y, int c) { return double(x * 20 + y + c); }));
    // Owns the curves. table holds plain pointers to them, so curves must outlive the copies
    // below.
    std::vector<std::unique_ptr<Curves>> curves;
    Curves* table[3] = {};
    for (int k = 0; k < 3; ++k) {
        short err = 0;
        curves.emplace_back(new Curves(256, &err));
        ASSERT_EQ(err, 0);
        // The table has to exist before it is filled through the pointer.
        ASSERT_NE(curves.back()->mTable16, nullptr);
        // Only the low byte counts: channel k inverts and adds k.
        for (int v = 0; v < 256; ++v)
            curves.back()->mTable16[v] = uint16_t(0x4200 | ((255 - v + k) & 0xff));
        table[k] = curves.back().get();
    }
    TIFF* in = TIFF_Init_Read(path("in.tif").c_str());
    ASSERT_NE(in, nullptr);
    uint32_t space = 0;
    EXPECT_EQ(TIFF_Check(in, &space), 0);
    TIFF* out = TIFF_Init_Write(path("out.tif").c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(TIFF_CopyWithCurves(in, out, table), 0);
    // Both files are closed before the result is read, since libtiff completes a written file on
    // closing.
    TIFF_DeInit(in);
    TIFF_DeInit(out);

    TiffPixels t;
    ASSERT_TRUE(readTiff(path("out.tif"), &t));
    ASSERT_EQ(t.width, 10u);
    ASSERT_EQ(t.height, 4u);
    // At x 2, y 3, channel 2 the input is 45. The curve holds 0x42D4 there, and its low byte 212
    // equals 255 - 45 + 2.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(t.at8(x, y, c), uint8_t(255 - (x * 20 + y + c) + c));

    // A 16-bit TIFF is refused, and so is a grey one.
    fixture.bits = 16;
    ASSERT_TRUE(writeTiff(path("in16.tif"), fixture, [](uint32_t, uint32_t, int) { return 1.0; }));
    in = TIFF_Init_Read(path("in16.tif").c_str());
    out = TIFF_Init_Write(path("out16.tif").c_str());
    // The depth has a code of its own, different from the one for grey below.
    EXPECT_EQ(TIFF_CopyWithCurves(in, out, table), -32763);
    TIFF_DeInit(in);
    TIFF_DeInit(out);
    fixture.bits = 8;
    // One sample and a grey photometric tag go together, so the file itself is valid and is
    // refused for its colour space.
    fixture.samples = 1;
    fixture.photometric = PHOTOMETRIC_MINISBLACK;
    ASSERT_TRUE(writeTiff(path("grey.tif"), fixture, [](uint32_t, uint32_t, int) { return 1.0; }));
    in = TIFF_Init_Read(path("grey.tif").c_str());
    out = TIFF_Init_Write(path("out16.tif").c_str());
    // The check and the copy report the same code, so a caller can rely on either.
    EXPECT_EQ(TIFF_Check(in, &space), -32765);
    EXPECT_EQ(TIFF_CopyWithCurves(in, out, table), -32765);
    TIFF_DeInit(in);
    TIFF_DeInit(out);
}
