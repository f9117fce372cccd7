/*
 * Writes measured charts with Target::saveForProfile and checks the two files it makes, one with
 * reference values and one with measured values. A test loads a chart, gives its patches samples
 * through measure(), and calls save() with a SaveOptions and a Counters. Calls that add charts to
 * one pair of files must share the same Counters, with first set on the opening call and last on
 * the closing one. The results are compared as bytes, as split rows, or as the entries
 * CollectTheData reads back, which shows that the engine's reader accepts what was written.
 */
#include "target.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ChartTestSupport.h"
#include "CgatsReader.h"
#include "CollectData.h"
#include "kvlr_BezierLut.h"
#include "kvlr_Spline1.h"
#include "patch.h"

using namespace charttest;

namespace {

// Arguments of one saveForProfile call beyond the paths and counters.
struct SaveOptions {
    csContext::Observer observer = csContext::Observer2Degree;
    csContext::Illuminant illuminant = csContext::IllumD50;
    QString illuminantFile;
    bool neutralize = false;
    const kvlr_BezierLut* lut = nullptr;
    const kvlr_Spline1* spline = nullptr;
    // Exponent of the correction; both 1.0 and 0.0 leave the values as they are.
    double gamma = 1.0;
    // Value the brightest sample of the chart is scaled to; 0.0 turns the scaling off.
    double maxValue = 0.0;
    // When true, the reference file holds five fields and no spectra, even if the chart has them.
    bool labOnly = true;
};

// State that saveForProfile hands from one chart to the next: the sets written so far and a
// position in each file. A new run takes a new object.
struct Counters {
    // Starts at a wrong count on purpose: a call with first set has to replace it, not add to it,
    // so 24 patches must give 24 and not 101.
    unsigned long setCount = 77;
    unsigned long refPos = 0;
    unsigned long measPos = 0;
    bool badData = false;
};

// Each test gets its own temporary directory, which is removed with the fixture.
class EngineFiles : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }
    QString cie() const { return path(QStringLiteral("run.cie")); }
    QString pix() const { return path(QStringLiteral("run.pix")); }

    // Paths are the same for each call, so a save with first set replaces the files of an earlier
    // one. Tests read what they need before they save again.
    bool save(Target& t, Counters& run, bool first, bool last, const SaveOptions& o = SaveOptions())
    {
        return t.saveForProfile(cie(), pix(), first, last, run.setCount, run.refPos, run.measPos, o.observer,
                                o.illuminant, o.illuminantFile, run.badData, o.neutralize, o.lut, o.spline, o.gamma,
                                o.maxValue, o.labOnly);
    }

    // Data rows of a written file, without the line feeds.
    static QList<QByteArray> dataRows(const QString& file)
    {
        const QByteArray bytes = fileBytes(file);
        // The line feed in the search text keeps BEGIN_DATA_FORMAT from matching. The 11 below is
        // the length of this marker, which has to be present in the file.
        const int begin = bytes.indexOf("BEGIN_DATA\n");
        QList<QByteArray> rows = bytes.mid(begin + 11).split('\n');
        // Drops END_DATA and the empty piece that split() leaves after the last line feed. A file
        // still open for another chart has no END_DATA, and its rows come out the same way.
        while (!rows.isEmpty() && (rows.last().isEmpty() || rows.last() == "END_DATA"))
            rows.removeLast();
        return rows;
    }

    static std::unique_ptr<CollectData> read(const QString& file)
    {
        std::unique_ptr<CollectData> set(new CollectData);
        // CollectTheData wants the address of a pointer; ownership stays with set.
        CollectData* p = set.get();
        const int result = CollectTheData(QFile::encodeName(file).constData(), &p);
        // Not fatal, so a failed read still returns a set, and the callers' checks of mCount run
        // too.
        EXPECT_EQ(result, 0) << qPrintable(file);
        return set;
    }

    QTemporaryDir dir_;
};

// A ColorChecker chart whose patch i measures value(i, k) on channel k (8-bit scale).
void measure(Target& t, const std::function<double(int, int)>& value, int channels = 3)
{
    // Ends at the first index for which patch() returns null.
    for (unsigned i = 0; PatchIF* p = t.patch(i); ++i) {
        p->setNumInputChannels(unsigned(channels));
        // Samples are stored on a 16-bit scale: 257 * 255 = 65535.
        for (int k = 0; k < channels; ++k)
            p->setSampledColor(k, 257.0 * value(int(i), k));
    }
}

Target colorChecker()
{
    Target t;
    // 4 rows by 6 columns hold the 24 patches. ASSERT_EQ cannot be used in a function that returns
    // a value, so a failed load is reported and the chart is still returned.
    EXPECT_EQ(loadChart(t, colorCheckerDefinition(), colorCheckerReference(), 4, 6), 0);
    return t;
}

// One patch per code, with IDs from 1. CONTROL is declared with a KEYWORD line in the header
// before it is used as a column.
QString definitionOf(const QStringList& controls)
{
    QList<QStringList> rows;
    for (int i = 0; i < controls.size(); ++i)
        rows.append({QString::number(i + 1), controls.at(i)});
    return cgats({QStringLiteral("SAMPLE_ID"), QStringLiteral("CONTROL")}, rows,
                 QStringLiteral("KEYWORD \"CONTROL\"\n"));
}

QString labReference(int sets)
{
    QList<QStringList> rows;
    // L is 20, 30, 40 and so on, so each set can be told from the others.
    for (int i = 0; i < sets; ++i)
        rows.append({QString::number(i + 1), QString::number(20 + 10 * i), QStringLiteral("5"),
                     QStringLiteral("-5")});
    return cgats({QStringLiteral("SAMPLE_ID"), QStringLiteral("LAB_L"), QStringLiteral("LAB_A"),
                  QStringLiteral("LAB_B")},
                 rows);
}

// Reflectance ramps on 400..700 nm at 10 nm, one per row.
QString spectralReference(int sets)
{
    QStringList format{QStringLiteral("SAMPLE_ID")};
    // 31 bands, both ends included; the loop over the values has to match.
    for (int nm = 400; nm <= 700; nm += 10)
        format.append(QStringLiteral("R_%1").arg(nm));
    QList<QStringList> rows;
    // Reflectances are fractions of 1 here. Row 0 begins 0.0500, 0.0600; row 2 runs from 0.3500 at
    // 400 nm to 0.6500 at 700 nm.
    for (int r = 0; r < sets; ++r) {
        QStringList row{QString::number(r + 1)};
        for (int nm = 400; nm <= 700; nm += 10)
            row.append(QString::number(0.05 + 0.15 * r + 0.001 * (nm - 400), 'f', 4));
        rows.append(row);
    }
    return cgats(format, rows);
}

// Lab of the rows of the ColorChecker reference, in file order (the chart's patch order).
std::vector<std::array<double, 3>> referenceLabs()
{
    std::vector<std::array<double, 3>> out;
    std::istringstream in(colorCheckerReference().toStdString());
    in.imbue(std::locale::classic());
    bool data = false;
    for (std::string line; std::getline(in, line);) {
        // A prefix test, so the two format markers come through here as well. Only a line that is
        // exactly BEGIN_DATA switches reading on; the other three markers switch it off.
        if (line.rfind("BEGIN_DATA", 0) == 0 || line.rfind("END_DATA", 0) == 0) {
            data = line == "BEGIN_DATA";
            continue;
        }
        std::istringstream words(line);
        // Each stream takes the global locale when it is made. The classic one keeps the point as
        // decimal separator for the numbers read below.
        words.imbue(std::locale::classic());
        std::string id;
        std::array<double, 3> lab;
        // A line without an ID and three numbers is dropped silently, so the caller checks the
        // count.
        if (data && words >> id >> lab[0] >> lab[1] >> lab[2])
            out.push_back(lab);
    }
    return out;
}

TEST_F(EngineFiles, TwoChartsGiveTheExpectedFiles)
{
    // Both formulas stay below 255 (at most 223.25 and 231.5) and give quarters or halves, which
    // two decimals hold without rounding.
    const auto firstValue = [](int i, int k) { return 10 + 9 * i + 3 * k + 0.25; };
    const auto secondValue = [](int i, int k) { return 20 + 9 * i + 2 * k + 0.5; };
    Target first = colorChecker();
    measure(first, firstValue);
    Target second = colorChecker();
    measure(second, secondValue);

    // One object for both calls: the second continues from the count and positions the first
    // leaves.
    Counters run;
    ASSERT_TRUE(save(first, run, true, false));
    EXPECT_FALSE(run.badData);
    EXPECT_EQ(run.setCount, 24u);
    // Between the charts both files state the sets they hold, without END_DATA.
    EXPECT_TRUE(fileBytes(cie()).contains("NUMBER_OF_SETS\t    24\n"));
    EXPECT_FALSE(fileBytes(pix()).contains("END_DATA\n"));
    ASSERT_TRUE(save(second, run, false, true));
    EXPECT_FALSE(run.badData);
    EXPECT_EQ(run.setCount, 48u);

    // The comparison is byte for byte, so a change of spacing, number format or header order needs
    // new expected files.
    const QString expected = QStringLiteral(OSTREL_TEST_DATA_DIR "/chart/two_charts");
    EXPECT_EQ(fileBytes(cie()), fileBytes(expected + QStringLiteral(".cie")));
    EXPECT_EQ(fileBytes(pix()), fileBytes(expected + QStringLiteral(".pix")));

    // The engine reads both back row by row: the reference file's Lab and the
    // values each chart measured.
    const std::vector<std::array<double, 3>> labs = referenceLabs();
    ASSERT_EQ(labs.size(), 24u);
    const auto ref = read(cie());
    const auto meas = read(pix());
    ASSERT_EQ(ref->mCount, 48);
    ASSERT_EQ(meas->mCount, 48);
    for (int i = 0; i < 48; ++i) {
        SCOPED_TRACE(i);
        // Both charts use the same reference, so rows 24 to 47 repeat the Lab values of rows 0 to
        // 23.
        const std::array<double, 3>& lab = labs[size_t(i % 24)];
        // Lab is written with two decimals, which can shift a value by 0.005; the tolerance lies
        // just above that.
        EXPECT_NEAR(ref->mEntries[i].Lab.L, lab[0], 0.0051);
        EXPECT_NEAR(ref->mEntries[i].Lab.a, lab[1], 0.0051);
        EXPECT_NEAR(ref->mEntries[i].Lab.b, lab[2], 0.0051);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(meas->mEntries[i].device[k],
                            float(i < 24 ? firstValue(i, k) : secondValue(i - 24, k)));
    }
    EXPECT_STREQ(meas->mEntries[12].control, "PB");
    EXPECT_STREQ(meas->mEntries[36].control, "N");
    EXPECT_STREQ(meas->mEntries[43].control, "GB");
}

TEST_F(EngineFiles, SpectralChart)
{
    Target t;
    ASSERT_EQ(loadChart(t, definitionOf({"N", "N", "I", "N"}), spectralReference(3), 2, 2), 0);
    measure(t, [](int i, int k) { return 40.0 + i + k; });
    t.patch(2u)->setNumInputChannels(0); // the ignored patch is not measured

    SaveOptions o;
    o.labOnly = false;
    o.observer = csContext::Observer10Degree;
    Counters run;
    ASSERT_TRUE(save(t, run, true, true, o));
    const QByteArray head = fileBytes(cie());
    EXPECT_TRUE(head.contains("\nOBSERVER\t\"10\"\n"));
    // ID, code and three Lab values, plus 31 bands, make 36.
    EXPECT_TRUE(head.contains("\nNUMBER_OF_FIELDS\t36\n"));
    EXPECT_TRUE(head.contains("\nSAMPLE_ID\tCONTROL\tLAB_L\tLAB_A\tLAB_B\tR_400\tR_410\t"));
    EXPECT_TRUE(head.contains("\tR_690\tR_700\t\nEND_DATA_FORMAT\n"));

    const QList<QByteArray> refRows = dataRows(cie());
    const QList<QByteArray> measRows = dataRows(pix());
    ASSERT_EQ(refRows.size(), 4);
    // An ignored patch still has a row in both files, here just its number and code. Without it,
    // the rows after it would no longer pair up between the files. Row numbers start at 0.
    EXPECT_EQ(measRows.at(2), QByteArray("2\tI\t"));
    // In the reference file the ignored patch is filled with zeros: three Lab fields and 31 bands.
    QByteArray zeros("2\tI\t  0.00\t  0.00\t  0.00\t");
    for (int k = 0; k < 31; ++k)
        zeros += "0.0000\t";
    EXPECT_EQ(refRows.at(2), zeros);
    EXPECT_TRUE(refRows.at(0).contains("\t0.0500\t0.0600\t"));

    const auto ref = read(cie());
    ASSERT_EQ(ref->mCount, 4);
    EXPECT_TRUE(ref->mSpectral);
    // Entry 3 is the last patch with the third reference row: 0.05 + 0.15 * 2 = 0.35 at 400 nm,
    // read back as 35 percent. Index 30 is 400 + 30 * 10 = 700 nm, where 0.65 becomes 65.
    const SPECTRUM& s = ref->mEntries[3].spectrum;
    EXPECT_EQ(s.start, 400);
    EXPECT_EQ(s.step, 10);
    // The engine keeps reflectances in percent.
    EXPECT_NEAR(s.values[0], 35.0, 1e-4);
    EXPECT_NEAR(s.values[30], 65.0, 1e-4);

    // Lab only: five fields, no spectra.
    Counters labRun;
    ASSERT_TRUE(save(t, labRun, true, true));
    EXPECT_TRUE(fileBytes(cie()).contains("\nNUMBER_OF_FIELDS\t5\n"));
    // A tab follows each field, the last one too, so tabs and fields are equal in number.
    EXPECT_EQ(dataRows(cie()).at(0).count('\t'), 5);
}

TEST_F(EngineFiles, CustomIlluminantSpectrum)
{
    // A flat custom spectrum is illuminant E: both give the same Lab.
    QString flat = cgats({QStringLiteral("SAMPLE_ID")}, {}, QString());
    QStringList format{QStringLiteral("SAMPLE_ID")};
    QStringList row{QStringLiteral("1")};
    for (int nm = 400; nm <= 700; nm += 10) {
        format.append(QStringLiteral("R_%1").arg(nm));
        row.append(QStringLiteral("100"));
    }
    // The name has two dots so that the header check shows that only the last extension is
    // removed.
    const QString lamp = path(QStringLiteral("Flat Lamp.v2.txt"));
    ASSERT_TRUE(writeFile(lamp, cgats(format, {row}).toLatin1()));

    Target t;
    ASSERT_EQ(loadChart(t, definitionOf({"N", "N", "N"}), spectralReference(3), 1, 3), 0);
    measure(t, [](int, int) { return 100.0; });

    SaveOptions custom;
    // Spectra have to be written here, as the Lab values are to be computed from them under the
    // chosen illuminant.
    custom.labOnly = false;
    custom.illuminant = csContext::IllumCustom;
    custom.illuminantFile = lamp;
    Counters run;
    ASSERT_TRUE(save(t, run, true, true, custom));
    EXPECT_TRUE(fileBytes(cie()).contains("\nILLUMINANT\t\"Flat Lamp.v2\"\n"));
    const QList<QByteArray> customRows = dataRows(cie());

    SaveOptions e = custom;
    e.illuminant = csContext::IllumE;
    e.illuminantFile.clear();
    Counters eRun;
    ASSERT_TRUE(save(t, eRun, true, true, e));
    EXPECT_TRUE(fileBytes(cie()).contains("\nILLUMINANT\t\"CIE_E\"\n"));
    // Only the header may differ; Lab values, codes and spectra must agree to the last character.
    EXPECT_EQ(dataRows(cie()), customRows);

    SaveOptions d50 = e;
    d50.illuminant = csContext::IllumD50;
    Counters dRun;
    ASSERT_TRUE(save(t, dRun, true, true, d50));
    // Shows that the illuminant has an effect at all. If it were ignored, the comparison with E
    // would pass as well.
    EXPECT_NE(dataRows(cie()), customRows);
}

TEST_F(EngineFiles, HeaderNames)
{
    const QString existing = path(QStringLiteral("my lamp.sp"));
    // The content does not matter: the header name comes from the path of an existing file, and
    // these Lab-only saves need no spectrum.
    ASSERT_TRUE(writeFile(existing, "not a spectrum"));
    // A quote and a tab inside the name would break the quoted header value, so each is expected
    // as an underscore.
    const QString awkward = path(QStringLiteral("a\"b\tc.sp"));
    ASSERT_TRUE(writeFile(awkward, "x"));
    // Numbers 1 to 40 are built-in names, in which case a given file is ignored, as for 2. Runs
    // are numbered in order: 4 to 15 are F1 to F12 (n - 3), 21 to 35 are FL3_1 to FL3_15 (n - 20),
    // 36 to 40 are HP1 to HP5 (n - 35). For 0 and 41 the name is that of the file without its
    // extension, or empty if there is no such file.
    struct Case {
        int illuminant;
        QString file;
        const char* line;
    } cases[] = {
        {1, QString(), "ILLUMINANT\t\"CIE_D50\"\n"},      {2, existing, "ILLUMINANT\t\"CIE_A\"\n"},
        {3, QString(), "ILLUMINANT\t\"CIE_D65\"\n"},      {4, QString(), "ILLUMINANT\t\"CIE_F1\"\n"},
        {15, QString(), "ILLUMINANT\t\"CIE_F12\"\n"},     {16, QString(), "ILLUMINANT\t\"CIE_E\"\n"},
        {17, QString(), "ILLUMINANT\t\"CIE_D55\"\n"},     {18, QString(), "ILLUMINANT\t\"CIE_D75\"\n"},
        {19, QString(), "ILLUMINANT\t\"CIE_B\"\n"},       {20, QString(), "ILLUMINANT\t\"CIE_C\"\n"},
        {21, QString(), "ILLUMINANT\t\"CIE_FL3_1\"\n"},   {35, QString(), "ILLUMINANT\t\"CIE_FL3_15\"\n"},
        {36, QString(), "ILLUMINANT\t\"CIE_HP1\"\n"},     {40, QString(), "ILLUMINANT\t\"CIE_HP5\"\n"},
        {0, existing, "ILLUMINANT\t\"my lamp\"\n"},       {41, existing, "ILLUMINANT\t\"my lamp\"\n"},
        {0, path(QStringLiteral("gone.sp")), "ILLUMINANT\t\"\"\n"},
        {0, QString(), "ILLUMINANT\t\"\"\n"},
        {0, awkward, "ILLUMINANT\t\"a_b_c\"\n"},
    };
    Target t;
    ASSERT_EQ(loadChart(t, definitionOf({"N"}), labReference(1), 1, 1), 0);
    measure(t, [](int, int) { return 50.0; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SaveOptions o;
        o.illuminant = csContext::Illuminant(c.illuminant);
        o.illuminantFile = c.file;
        Counters run;
        ASSERT_TRUE(save(t, run, true, true, o));
        const QByteArray bytes = fileBytes(cie());
        // The line feed in front ties the match to the start of a line.
        EXPECT_TRUE(bytes.contains(QByteArray("\n") + c.line));
        EXPECT_TRUE(bytes.contains("\nOBSERVER\t\"2\"\n"));
        EXPECT_EQ(read(cie())->mCount, 1);
    }
}

// One sample of patch 1 and the text expected for it in the measurement file. The other samples
// are 10.0 unless setUp changes them.
struct ValueCase {
    const char* name;
    double value;    // measured, 8-bit scale, channel `channel` of patch 1
    int channel;
    // Runs after the chart is loaded and measured, so it can overwrite samples; may be empty.
    std::function<void(Target&, SaveOptions&)> setUp;
    // Two decimals, right-aligned to six characters, so values below 100 have a leading blank.
    const char* written;
};

TEST_F(EngineFiles, MeasuredValues)
{
    // Static, so the lambdas below can use the tables without capturing them, and the pointers put
    // into SaveOptions stay valid.
    static const kvlr_BezierLut identityLut(QMap<double, double>{{0, 0}, {100, 100}});
    static const kvlr_Spline1 spline(QMap<double, double>{{0, 0}, {0.5, 0.25}, {1, 1}});
    // Values are taken as a fraction of 255 for the curves. Gamma 1.8 turns 127.5 into 255 *
    // 0.5^(1 / 1.8) = 173.50. The spline gets 191.25 / 255 = 0.75 and returns about 0.578, written
    // as 147.42.
    const ValueCase cases[] = {
        {"full scale", 255.0, 0, nullptr, "255.00"},
        {"plain", 127.5, 1, nullptr, "127.50"},
        {"gamma 1.8", 127.5, 0, [](Target&, SaveOptions& o) { o.gamma = 1.8; }, "173.50"},
        {"gamma 0 is none", 127.5, 0, [](Target&, SaveOptions& o) { o.gamma = 0.0; }, "127.50"},
        {"bezier table", 127.5, 0, [](Target&, SaveOptions& o) { o.lut = &identityLut; }, "127.17"},
        {"spline", 191.25, 0, [](Target&, SaveOptions& o) { o.spline = &spline; }, "147.42"},
        {"table before spline", 127.5, 0,
         [](Target&, SaveOptions& o) {
             // With both set, the result equals that of the table alone, so the spline is not
             // applied on top.
             o.lut = &identityLut;
             o.spline = &spline;
         },
         "127.17"},
        {"neutralize channel 0", 200.0, 0,
         [](Target& t, SaveOptions& o) {
             // 200 * 1.2 = 240, still within the 8-bit scale.
             o.neutralize = true;
             t.setNumInputChannels(3);
             t.setNeutralizeFactor(0, 1.2);
             t.setNeutralizeFactor(1, 1.0);
             t.setNeutralizeFactor(2, 1.5);
         },
         "240.00"},
        {"neutralize clamps", 200.0, 2,
         [](Target& t, SaveOptions& o) {
             // 200 * 1.5 = 300, which is limited to 255.
             o.neutralize = true;
             t.setNumInputChannels(3);
             t.setNeutralizeFactor(0, 1.2);
             t.setNeutralizeFactor(1, 1.0);
             t.setNeutralizeFactor(2, 1.5);
         },
         "255.00"},
        {"neutralize without factors", 200.0, 2, [](Target&, SaveOptions& o) { o.neutralize = true; }, "200.00"},
        {"flat field", 40.0, 1,
         [](Target& t, SaveOptions&) {
             // Brightest shading channel 2; patch 1 has half its maximum there.
             for (unsigned i = 0; i < 2; ++i) {
                 // Channel 0 is darker than channel 2 and must not be the one chosen. From channel
                 // 2 patch 1 gets the factor 50000 / 25000 = 2, applied to its channel 1: 40 * 2 =
                 // 80.
                 t.patch(i)->setSampledShading(0, 1000.0);
                 t.patch(i)->setSampledShading(2, i == 0 ? 50000.0 : 25000.0);
             }
         },
         " 80.00"},
        {"flat field wins over neutralize", 40.0, 1,
         [](Target& t, SaveOptions& o) {
             // Equal shading gives a factor of 1, so 40 stays 40. Had the neutralize factor of 2
             // been applied too, the result would be 80.
             o.neutralize = true;
             t.setNumInputChannels(3);
             for (unsigned k = 0; k < 3; ++k)
                 t.setNeutralizeFactor(k, 2.0);
             t.patch(0u)->setSampledShading(1, 50000.0);
             t.patch(1u)->setSampledShading(1, 50000.0);
         },
         " 40.00"},
        {"max value", 102.0, 1, [](Target&, SaveOptions& o) { o.maxValue = 100.0; }, "100.00"},
        {"max value scales all", 51.0, 1,
         [](Target& t, SaveOptions& o) {
             // The brightest sample lies in another patch and another channel, yet its ratio 100 /
             // 102 applies here as well: 51 becomes 50.
             o.maxValue = 100.0;
             t.patch(0u)->setSampledColor(2, 257.0 * 102.0);
         },
         " 50.00"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        ASSERT_EQ(loadChart(t, definitionOf({"N", "N"}), labReference(2), 1, 2), 0);
        measure(t, [](int, int) { return 10.0; });
        t.patch(1u)->setSampledColor(c.channel, 257.0 * c.value);
        SaveOptions o;
        if (c.setUp)
            c.setUp(t, o);
        Counters run;
        ASSERT_TRUE(save(t, run, true, true, o));
        const QList<QByteArray> fields = dataRows(pix()).at(1).split('\t');
        // Number, code and three values, plus the empty piece after the closing tab.
        ASSERT_EQ(fields.size(), 6);
        // The values follow the row number and the code, hence the offset of 2.
        EXPECT_EQ(fields.at(2 + c.channel), QByteArray(c.written));
    }
}

TEST_F(EngineFiles, FourChannels)
{
    Target t;
    ASSERT_EQ(loadChart(t, definitionOf({"N", "N"}), labReference(2), 1, 2), 0);
    // Patch 1 measures 2, 3, 4 and 5. The fourth channel adds a field, named MCLR_4, after the
    // three RGB ones.
    measure(t, [](int i, int k) { return 1.0 + i + k; }, 4);
    Counters run;
    ASSERT_TRUE(save(t, run, true, true));
    const QByteArray bytes = fileBytes(pix());
    EXPECT_TRUE(bytes.contains("\nNUMBER_OF_FIELDS\t6\n"));
    EXPECT_TRUE(bytes.contains("\nSAMPLE_ID\tCONTROL\tRGB_R\tRGB_G\tRGB_B\tMCLR_4\nEND_DATA_FORMAT\n"));
    EXPECT_EQ(dataRows(pix()).at(1), QByteArray("1\tN\t  2.00\t  3.00\t  4.00\t  5.00\t"));
}

TEST_F(EngineFiles, BadData)
{
    // Patch 0 measures zero in all cases, so the first case shows that one black patch is
    // acceptable while another patch has a positive value.
    struct Case {
        const char* name;
        double value;
        bool bad;
    } cases[] = {
        {"positive", 1.0, false},
        {"all zero", 0.0, true},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        ASSERT_EQ(loadChart(t, definitionOf({"N", "N"}), labReference(2), 1, 2), 0);
        measure(t, [&](int i, int) { return i == 0 ? 0.0 : c.value; });
        Counters run;
        // Bad data is reported through the flag only: the call succeeds and both rows are written,
        // so callers have to look at both.
        EXPECT_TRUE(save(t, run, true, true));
        EXPECT_EQ(run.badData, c.bad);
        EXPECT_EQ(read(pix())->mCount, 2);
    }
}

TEST_F(EngineFiles, FailuresLeaveNoHalfWrittenState)
{
    Target t;
    ASSERT_EQ(loadChart(t, definitionOf({"N", "N"}), labReference(2), 1, 2), 0);

    // Nothing measured: both files are created empty.
    Counters run;
    // The files are opened before the samples are checked, which is why they exist afterwards
    // although the call fails.
    EXPECT_FALSE(save(t, run, true, true));
    EXPECT_TRUE(run.badData);
    EXPECT_TRUE(QFile::exists(cie()));
    EXPECT_EQ(fileBytes(cie()), QByteArray());
    EXPECT_EQ(fileBytes(pix()), QByteArray());

    measure(t, [](int, int) { return 9.0; });
    // A file that cannot be opened.
    Counters missing;
    unsigned long count = 0, a = 0, b = 0;
    // Cleared first, so that the flag seen below was set by the failing call.
    bool bad = false;
    // The directory "no" does not exist, so the file cannot be created.
    EXPECT_FALSE(t.saveForProfile(path(QStringLiteral("no/such.cie")), pix(), true, true, count, a, b,
                                  csContext::Observer2Degree, csContext::IllumD50, QString(), bad, false, nullptr,
                                  nullptr, 1.0, 0.0, true));
    EXPECT_TRUE(bad);
    EXPECT_FALSE(t.saveForProfile(cie(), path(QStringLiteral("no/such.pix")), true, true, count, a, b,
                                  csContext::Observer2Degree, csContext::IllumD50, QString(), bad, false, nullptr,
                                  nullptr, 1.0, 0.0, true));
    EXPECT_TRUE(bad);

    // A set count beyond the six-character field is refused before anything is written.
    Counters big;
    // Leaves a pair of files open for another chart, with two sets in them and valid positions in
    // big.
    ASSERT_TRUE(save(t, big, true, false));
    const QByteArray cieBefore = fileBytes(cie());
    const QByteArray pixBefore = fileBytes(pix());
    // The chart adds two sets, which would give kMaxSets + 1, one too many.
    big.setCount = Target::kMaxSets - 1;
    EXPECT_FALSE(save(t, big, false, true));
    EXPECT_EQ(fileBytes(cie()), cieBefore);
    EXPECT_EQ(fileBytes(pix()), pixBefore);
    // Now the sum is exactly kMaxSets, 999999, the largest count that fits six digits. The refused
    // call has left the positions usable, so the same object can go on.
    big.setCount = Target::kMaxSets - 2;
    EXPECT_TRUE(save(t, big, false, true));
    EXPECT_TRUE(fileBytes(pix()).contains("NUMBER_OF_SETS\t999999\n"));

    // Counters that point outside the file are not written through.
    Counters wild;
    ASSERT_TRUE(save(t, wild, true, false));
    // 1048576 lies far behind the end of a file with two rows.
    wild.refPos = 1u << 20;
    EXPECT_FALSE(save(t, wild, false, true));
}

TEST_F(EngineFiles, CodesCannotAddFieldsOrRows)
{
    // Codes with a blank, a hash sign and a tab, an empty one, and two ordinary ones. The first
    // three would split or cut a row if they were written unchanged.
    const QString def =
        cgats({QStringLiteral("SAMPLE_ID"), QStringLiteral("CONTROL")},
              {{"1", "\"A B\""}, {"2", "\"x#y\""}, {"3", "\"A\tB\""}, {"4", "\"\""}, {"5", "N"}, {"6", "PR"}},
              QStringLiteral("KEYWORD \"CONTROL\"\n"));
    Target t;
    t.rows(1);
    t.columns(6);
    ASSERT_EQ(t.loadDefFromISO12642(def), 9) << qPrintable(t.parseError()); // unknown codes are not counted
    // The chart keeps the code as it was read; the replacement is made on writing only.
    ASSERT_EQ(t.patch(0u)->control(), QStringLiteral("A B"));
    // No reference is loaded in this test, so the patches get their Lab values directly.
    for (unsigned i = 0; i < 6; ++i)
        t.patch(i)->setLab(50, 0, 0);
    t.rows(1);
    t.columns(6);
    measure(t, [](int, int) { return 20.0; });
    Counters run;
    ASSERT_TRUE(save(t, run, true, true));
    const QList<QByteArray> rows = dataRows(pix());
    ASSERT_EQ(rows.size(), 6);
    // Each of the three characters becomes an underscore, and the empty code is written as N, so
    // the field is never blank.
    EXPECT_TRUE(rows.at(0).startsWith("0\tA_B\t"));
    EXPECT_TRUE(rows.at(1).startsWith("1\tx_y\t"));
    EXPECT_TRUE(rows.at(2).startsWith("2\tA_B\t"));
    EXPECT_TRUE(rows.at(3).startsWith("3\tN\t"));
    EXPECT_TRUE(rows.at(5).startsWith("5\tPR\t"));
    // A tab left inside a code would raise the count above five.
    for (const QByteArray& r : rows)
        EXPECT_EQ(r.count('\t'), 5) << r.constData();
    const auto meas = read(pix());
    ASSERT_EQ(meas->mCount, 6);
    // The last channel is checked because an extra field in front of it would shift it.
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(meas->mEntries[i].device[2], 20.0f);
}

TEST_F(EngineFiles, EmptyGridCellsAreSkipped)
{
    Target t;
    // The grid has 2 * 3 = 6 cells for four patches, so two cells stay empty.
    ASSERT_EQ(loadChart(t, definitionOf({"N", "N", "N", "N"}), labReference(4), 2, 3), 0);
    measure(t, [](int i, int) { return 10.0 + i; });
    Counters run;
    ASSERT_TRUE(save(t, run, true, true));
    // Empty cells get no row and are not counted, so the stated number of sets and the rows read
    // back agree at four.
    EXPECT_EQ(run.setCount, 4u);
    EXPECT_TRUE(fileBytes(cie()).contains("NUMBER_OF_SETS\t     4\n"));
    EXPECT_EQ(read(cie())->mCount, 4);
    EXPECT_EQ(read(pix())->mCount, 4);
}

} // namespace
