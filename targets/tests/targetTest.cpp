/*
 * Checks how a Target loads a chart from two CGATS texts, a definition that lists the patches and
 * a reference that gives their colours, and how it behaves afterwards as a copyable model. The
 * cases build small texts with the helpers below, load them through loadChart() or the two
 * loadXxxFromISO12642() calls, and compare result codes, line counts and the values read back from
 * the patches. Order matters within many cases: one Target is loaded again and again, and later
 * expectations rest on what the earlier load left in it. Sample numbers start at 1 while patch
 * indexes start at 0.
 */
#include "target.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <QBuffer>

#include "CgatsFilter.h"

#include <gtest/gtest.h>

#include "ChartTestSupport.h"
#include "csSpectrum.h"
#include "patch.h"

using namespace charttest;

namespace {

// One expected patch. The id doubles as its position, a row letter followed by a two-digit column,
// and the values are float because the comparison below is made in float precision.
struct LabRow {
    const char* id;
    float L, a, b;
};

// ColorChecker.cie of argyll-ref, first and last of each row.
const LabRow kColorChecker[] = {
    {"A01", 37.99f, 13.56f, 14.06f},  {"A06", 70.72f, -33.40f, -0.20f}, {"B01", 62.66f, 36.07f, 57.10f},
    {"B06", 71.94f, 19.36f, 67.86f},  {"C01", 28.78f, 14.18f, -50.30f}, {"C06", 51.04f, -28.63f, -28.64f},
    {"D01", 96.54f, -0.43f, 1.19f},   {"D06", 20.46f, -0.08f, -0.97f},
};

// Loads a full 4 x 6 chart with its reference and spot-checks both ends of each row, so a swapped
// row and column or a shifted reference row would show up.
TEST(TargetLoad, ColorCheckerWithArgyllReference)
{
    Target t;
    ASSERT_EQ(loadChart(t, colorCheckerDefinition(), colorCheckerReference(), 4, 6), 0) << qPrintable(t.parseError());
    EXPECT_TRUE(t.parseError().isEmpty());
    EXPECT_EQ(t.referenceLines(), 24);
    EXPECT_EQ(t.definitionLines(), 24);
    EXPECT_EQ(t.rows(), 4);
    EXPECT_EQ(t.columns(), 6);

    for (const LabRow& row : kColorChecker) {
        SCOPED_TRACE(row.id);
        // The position comes out of the id: "D06" gives r = 3 and c = 5. Just the last digit of
        // the column is read, which is enough for six columns. patch() takes the column first.
        const unsigned r = unsigned(row.id[0] - 'A');
        const unsigned c = unsigned(row.id[2] - '1');
        const PatchIF* p = t.patch(c, r);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name(), QLatin1String(row.id));
        EXPECT_FLOAT_EQ(float(p->lab(0)), row.L);
        EXPECT_FLOAT_EQ(float(p->lab(1)), row.a);
        EXPECT_FLOAT_EQ(float(p->lab(2)), row.b);
        EXPECT_FALSE(p->hasSpectrum());
    }
    // Roles and device colours from the definition.
    const PatchIF* blue = t.patch(0, 2);
    // Column 0 of row 2 is patch C01, so a mix-up of the two arguments would land on another patch
    // and fail here.
    EXPECT_EQ(blue->control(), QStringLiteral("PB"));
    EXPECT_EQ(blue->primary(), PatchIF::PrimaryB);
    EXPECT_EQ(blue->type(), PatchIF::PatchNormal);
    EXPECT_EQ(blue->devColor(0), 56);
    EXPECT_EQ(blue->devColor(2), 150);
    EXPECT_EQ(t.patch(0, 3)->type(), PatchIF::PatchGreyBalance);
    EXPECT_EQ(t.patch(0, 3)->primary(), PatchIF::PrimaryGBW);
    EXPECT_EQ(t.patch(5, 3)->control(), QStringLiteral("GB"));
    EXPECT_EQ(t.patch(5, 2)->primary(), PatchIF::PrimaryC);
}


// ---- Helpers of the cases below -----------------------------------------------

QString definition(const QStringList& controls)
{
    // Builds a definition with one patch per control code, numbered from 1. CONTROL is declared by
    // a KEYWORD line in the header as well as being listed as a column.
    QList<QStringList> rows;
    for (int i = 0; i < controls.size(); ++i)
        rows.append({QString::number(i + 1), controls.at(i)});
    return cgats({QStringLiteral("SAMPLE_ID"), QStringLiteral("CONTROL")}, rows,
                 QStringLiteral("KEYWORD \"CONTROL\"\n"));
}

QString labReference(int sets, double start = 10.0)
{
    // Set i gets the lightness start + i while a and b stay constant, so a patch's L tells which
    // reference row it received: with start 30, L = 31 means the second row.
    QList<QStringList> rows;
    for (int i = 0; i < sets; ++i)
        rows.append({QString::number(i + 1), QString::number(start + i), QStringLiteral("1.5"),
                     QStringLiteral("-2.25")});
    return cgats({QStringLiteral("SAMPLE_ID"), QStringLiteral("LAB_L"), QStringLiteral("LAB_A"),
                  QStringLiteral("LAB_B")},
                 rows);
}

// Spectral columns prefix + nm for nm = first, first + step ... last; the
// value of row r at nm is value(r, nm).
template <typename F>
QString spectralReference(int sets, const QString& prefix, int first, int last, int step, F value,
                          const QStringList& extraColumns = QStringList())
{
    // The extra columns stand between SAMPLE_ID and the spectral ones. Rows have to be filled in
    // the same order as this format list, since values are matched to columns by position.
    QStringList format{QStringLiteral("SAMPLE_ID")};
    format += extraColumns;
    for (int nm = first; nm <= last; nm += step)
        format.append(prefix + QString::number(nm));
    QList<QStringList> rows;
    for (int r = 0; r < sets; ++r) {
        QStringList row{QString::number(r + 1)};
        // A constant 50 is enough here, because the caller checks that these columns lose against
        // the spectral ones.
        for (int k = 0; k < extraColumns.size(); ++k)
            row.append(QStringLiteral("50"));
        for (int nm = first; nm <= last; nm += step)
            row.append(QString::number(value(r, nm), 'f', 4));
        rows.append(row);
    }
    return cgats(format, rows);
}

QStringList repeated(const char* code, int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l.append(QLatin1String(code));
    return l;
}

// ---- Result codes ---------------------------------------------------------------

TEST(TargetLoad, ResultCodesOfTheReference)
{
    // Two fields times two sets call for four values, but the data block holds three.
    const QString wrongCount = QStringLiteral("IS12642\nNUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\n"
                                              "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 2\n3\nEND_DATA\n");
    const QString noFormat = QStringLiteral("BEGIN_DATA\n");
    const QString noColours = cgats({QStringLiteral("SAMPLE_ID"), QStringLiteral("RGB_R")}, {{"1", "2"}});

    Target t;
    ASSERT_EQ(loadChart(t, definition(repeated("N", 3)), labReference(3), 1, 3), 0);
    // The parseError flag separates texts that fail while being parsed from texts that parse well
    // and are turned down afterwards.
    struct Case {
        const char* name;
        QString text;
        unsigned mode;
        int result;
        bool parseError;
    } cases[] = {
        {"empty", QString(), 1, 6, false},
        {"counts do not add up", wrongCount, 1, 5, true},
        {"data without a format", noFormat, 2, 5, true},
        {"no colour columns", noColours, 2, 10, false},
        {"unknown mode", labReference(3), 3, 10, false},
        {"mode 0", labReference(3), 0, 10, false},
        {"fewer sets than patches", labReference(2, 60), 2, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of the loaded chart, so that the state left by one
        // failure can't influence the next.
        Target copy = t;
        EXPECT_EQ(copy.loadReferenceFromISO12642(c.text, c.mode), c.result);
        EXPECT_EQ(copy.parseError().isEmpty(), !c.parseError) << qPrintable(copy.parseError());
        // A parse error resets the count to 0, while the other failures keep the 3 of the earlier
        // load. That holds even for the two-set text, which parses but is too short for three
        // patches.
        EXPECT_EQ(copy.referenceLines(), c.parseError ? 0 : 3);
        // No patch lost its colour or got a new one.
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(copy.patch(i)->lab(0), 10.0 + i);
    }
    // The failures happened on copies and must not have written their error text back into the
    // original.
    EXPECT_EQ(t.parseError(), QString());
}

TEST(TargetLoad, ResultCodesOfTheDefinition)
{
    Target t;
    ASSERT_EQ(loadChart(t, definition(repeated("N", 4)), labReference(4), 2, 2), 0);
    PatchIF* first = t.patch(0u);

    // An empty definition is turned down before anything changes: grid and patches stay as they
    // were.
    EXPECT_EQ(t.loadDefFromISO12642(QString()), 7);
    EXPECT_EQ(t.rows(), 2);
    EXPECT_EQ(t.patch(0u), first);

    // A definition that fails to parse clears the grid and the reference count but keeps the old
    // patches, so the pointer taken earlier is still the one listed.
    EXPECT_EQ(t.loadDefFromISO12642(QStringLiteral("BEGIN_DATA\n")), 5);
    EXPECT_FALSE(t.parseError().isEmpty());
    EXPECT_EQ(t.referenceLines(), 0);
    EXPECT_EQ(t.rows(), 0);
    EXPECT_EQ(t.columns(), 0);
    EXPECT_EQ(t.patch(0u), first);

    // 96 patches against references of 96 and of 95 sets.
    t.rows(8);
    // 8 x 12 makes 96. The grid has to be set again because the failed load above cleared it.
    t.columns(12);
    ASSERT_EQ(t.loadReferenceFromISO12642(labReference(96), 1), 0);
    EXPECT_EQ(t.loadDefFromISO12642(definition(repeated("N", 96))), 0);
    EXPECT_EQ(t.rows(), 8);
    // In mode 1 the reference is accepted although it has one set fewer than the 96 patches. The
    // mismatch is reported by the definition load that follows.
    ASSERT_EQ(t.loadReferenceFromISO12642(labReference(95), 1), 0);
    EXPECT_EQ(t.loadDefFromISO12642(definition(repeated("N", 96))), 9);
    // Result 9 clears the grid but not the list: the new patches 0 to 95 are there and their lines
    // are counted.
    EXPECT_EQ(t.rows(), 0);
    EXPECT_EQ(t.columns(), 0);
    EXPECT_EQ(t.definitionLines(), 96);
    EXPECT_NE(t.patch(95u), nullptr);
    EXPECT_EQ(t.patch(96u), nullptr);
}

TEST(TargetLoad, ControlCodes)
{
    // The counted flag tells whether definitionLines() includes the patch. Of the 16 codes, "I"
    // and the three unknown ones are left out, which leaves 12.
    struct Case {
        const char* code;
        PatchIF::PatchType type;
        PatchIF::PrimaryType primary;
        bool counted;
    } cases[] = {
        {"N", PatchIF::PatchNormal, PatchIF::PrimaryNone, true},
        {"I", PatchIF::PatchIgnore, PatchIF::PrimaryNone, false},
        {"LC", PatchIF::PatchLC, PatchIF::PrimaryNone, true},
        {"BK", PatchIF::PatchBK, PatchIF::PrimaryNone, true},
        {"GB", PatchIF::PatchGreyBalance, PatchIF::PrimaryNone, true},
        {"GBW", PatchIF::PatchGreyBalance, PatchIF::PrimaryGBW, true},
        {"PC", PatchIF::PatchNormal, PatchIF::PrimaryC, true},
        {"PM", PatchIF::PatchNormal, PatchIF::PrimaryM, true},
        {"PY", PatchIF::PatchNormal, PatchIF::PrimaryY, true},
        {"PK", PatchIF::PatchNormal, PatchIF::PrimaryK, true},
        {"PR", PatchIF::PatchNormal, PatchIF::PrimaryR, true},
        {"PG", PatchIF::PatchNormal, PatchIF::PrimaryG, true},
        {"PB", PatchIF::PatchNormal, PatchIF::PrimaryB, true},
        {"X", PatchIF::PatchNormal, PatchIF::PrimaryNone, false},
        {"pb", PatchIF::PatchNormal, PatchIF::PrimaryNone, false},
        {"GBWX", PatchIF::PatchNormal, PatchIF::PrimaryNone, false},
    };
    QStringList codes;
    int counted = 0;
    for (const Case& c : cases) {
        codes.append(QLatin1String(c.code));
        counted += c.counted ? 1 : 0;
    }
    Target t;
    // The result isn't checked, since no reference has been loaded and the case looks just at the
    // patches.
    t.loadDefFromISO12642(definition(codes));
    EXPECT_EQ(t.definitionLines(), counted);
    for (unsigned i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].code);
        const PatchIF* p = t.patch(i);
        ASSERT_NE(p, nullptr);
        // Unknown codes are kept as text even though they fall back to a normal patch without a
        // primary. "pb" shows that case matters and "GBWX" that a known prefix isn't enough.
        EXPECT_EQ(p->control(), QLatin1String(cases[i].code));
        EXPECT_EQ(p->type(), cases[i].type);
        EXPECT_EQ(p->primary(), cases[i].primary);
        EXPECT_EQ(p->name(), QString::number(i + 1));
    }
}

TEST(TargetLoad, DeviceBytes)
{
    const QStringList format{QStringLiteral("SAMPLE_ID"), QStringLiteral("SAMPLE_LOC"), QStringLiteral("CONTROL"),
                             QStringLiteral("RGB_R"), QStringLiteral("RGB_G"), QStringLiteral("RGB_B")};
    // The values probe the conversion to bytes: fractions on both sides of a half, an exact half,
    // a negative one, one far above 255 and one that isn't a number.
    const QString withRgb = cgats(format, {{"1", "A1", "N", "254.6", "-3", "127.4"}, {"2", "A2", "N", "0.5", "1e9", "nan"}},
                                  QStringLiteral("KEYWORD \"CONTROL\"\n"));
    const QString withoutBlue =
        cgats({QStringLiteral("SAMPLE_ID"), QStringLiteral("CONTROL"), QStringLiteral("RGB_R"), QStringLiteral("RGB_G")},
              {{"1", "N", "10", "20"}}, QStringLiteral("KEYWORD \"CONTROL\"\n"));

    Target fresh;
    // The first definition a Target sees lacks the blue column, so none of its device colours are
    // taken: red reads 0, not 10.
    fresh.loadDefFromISO12642(withoutBlue);
    EXPECT_EQ(fresh.patch(0u)->devColor(0), 0);

    Target t;
    t.loadDefFromISO12642(withRgb);
    // Values are rounded and then held within 0 to 255: 254.6 becomes 255, 127.4 becomes 127, 0.5
    // becomes 1, -3 becomes 0 and 1e9 becomes 255. "nan" ends as 0.
    const int expected[2][3] = {{255, 0, 127}, {1, 255, 0}};
    for (unsigned i = 0; i < 2; ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(t.patch(i)->devColor(k), expected[i][k]) << i << "/" << k;
    }
    // SAMPLE_LOC wins over SAMPLE_ID as the name; without that column the name is the sample
    // number, as in ControlCodes.
    EXPECT_EQ(t.patch(0u)->name(), QStringLiteral("A1"));
    // Once a definition had device colours every later one gets bytes.
    t.loadDefFromISO12642(withoutBlue);
    // This is the same text that gave 0 on the fresh Target. The result therefore depends on
    // earlier loads, and the missing blue column reads as 0.
    EXPECT_EQ(t.patch(0u)->devColor(0), 10);
    EXPECT_EQ(t.patch(0u)->devColor(1), 20);
    EXPECT_EQ(t.patch(0u)->devColor(2), 0);
}

TEST(TargetLoad, ColourSpaceOfTheReference)
{
    Target t;
    ASSERT_EQ(loadChart(t, definition(repeated("N", 2)), labReference(2), 1, 2), 0);

    // Spectral columns win over Lab ones.
    const QString spectralAndLab = spectralReference(
        2, QStringLiteral("R_"), 400, 700, 10, [](int, int) { return 0.5; },
        {QStringLiteral("LAB_L"), QStringLiteral("LAB_A"), QStringLiteral("LAB_B")});
    ASSERT_EQ(t.loadReferenceFromISO12642(spectralAndLab, 2), 0);
    EXPECT_TRUE(t.patch(0u)->hasSpectrum());

    // XYZ columns win over Lab ones.
    const QString xyzAndLab =
        cgats({QStringLiteral("SAMPLE_ID"), QStringLiteral("XYZ_X"), QStringLiteral("XYZ_Y"), QStringLiteral("XYZ_Z"),
               QStringLiteral("LAB_L"), QStringLiteral("LAB_A"), QStringLiteral("LAB_B")},
              {{"1", "96.422", "100", "82.521", "1", "2", "3"}, {"2", "0", "0", "0", "1", "2", "3"}});
    // The first row is the D50 white point, whose lightness is 100, and the second is black. The
    // Lab columns say 1 in both rows, so an L of 1 would mean that the wrong columns were used.
    ASSERT_EQ(t.loadReferenceFromISO12642(xyzAndLab, 2), 0);
    EXPECT_FALSE(t.patch(0u)->hasSpectrum());
    EXPECT_NEAR(t.patch(0u)->lab(0), 100.0, 1e-3);
    EXPECT_NEAR(t.patch(0u)->xyz(2), 82.521, 1e-4);
    EXPECT_EQ(t.patch(1u)->lab(0), 0.0);
}

TEST(TargetLoad, SpectralReferences)
{
    // value of row r at nm: a ramp, in percent or as a fraction.
    const auto ramp = [](int r, int nm) { return 0.2 + 0.001 * (nm - 380) + 0.05 * r; };
    // The same curve a hundred times larger: row 0 at 400 nm is 0.22 as a fraction and 22 in
    // percent. Both must load to the same values.
    const auto percent = [&](int r, int nm) { return 100.0 * ramp(r, nm); };
    struct Case {
        const char* name;
        QString text;
    } cases[] = {
        {"fractions at 10 nm", spectralReference(3, QStringLiteral("R_"), 380, 730, 10, ramp)},
        {"percent at 10 nm", spectralReference(3, QStringLiteral("R_"), 380, 730, 10, percent)},
        {"fractions at 5 nm", spectralReference(3, QStringLiteral("R_"), 380, 730, 5, ramp)},
        {"SPECTRAL_ prefix", spectralReference(3, QStringLiteral("SPECTRAL_"), 400, 700, 10, ramp)},
        {"nm_ prefix", spectralReference(3, QStringLiteral("nm_"), 380, 780, 10, percent)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        // The three patches take the three rows in order, and a new Target for each text keeps the
        // cases independent.
        ASSERT_EQ(loadChart(t, definition(repeated("N", 3)), c.text, 1, 3), 0) << qPrintable(t.parseError());
        for (unsigned i = 0; i < 3; ++i) {
            const PatchIF* p = t.patch(i);
            ASSERT_TRUE(p->hasSpectrum());
            // Whatever range and step the text has, the patch ends up on 400 to 700 nm in steps of
            // 10, which is 31 entries. Samples outside are dropped and a 5 nm text loses its
            // in-between points.
            EXPECT_EQ(p->spMin(), 400);
            EXPECT_EQ(p->spMax(), 700);
            EXPECT_EQ(p->spInc(), 10);
            const csSpectrum* s = p->spectrum();
            ASSERT_EQ(s->numEntries(), 31u);
            // Entry k belongs to 400 + 10 * k nm, so k = 30 is 700. The narrow tolerance works
            // because ramp values at multiples of 5 nm have three decimals and survive the four
            // written to the text.
            for (unsigned k = 0; k < 31; ++k)
                ASSERT_NEAR(s->values_[k], ramp(int(i), 400 + 10 * int(k)), 1e-6) << k;
        }
    }
}

TEST(TargetLoad, SpectralReferenceWithoutUsableGrid)
{
    // The steps are uneven, 10 nm up to 420 and then a jump of 280 to 700, so no regular grid can
    // be derived.
    const QString text = cgats({QStringLiteral("SAMPLE_ID"), QStringLiteral("R_400"), QStringLiteral("R_410"),
                                QStringLiteral("R_420"), QStringLiteral("R_700")},
                               {{"1", "0.1", "0.2", "0.3", "0.4"}});
    Target t;
    ASSERT_EQ(loadChart(t, definition({QStringLiteral("N")}), text, 1, 1), 0);
    // The load still succeeds; the patch merely gets no spectrum and its wavelength range stays 0.
    EXPECT_FALSE(t.patch(0u)->hasSpectrum());
    EXPECT_EQ(t.patch(0u)->spMin(), 0);
}

TEST(TargetLoad, SpectralColoursOutliveTheLoad)
{
    Target t;
    ASSERT_EQ(loadChart(t, definition(repeated("N", 2)),
                        spectralReference(2, QStringLiteral("R_"), 400, 700, 10,
                                          [](int r, int nm) { return r == 0 ? 0.9 : 0.1 + (nm - 400) / 500.0; }),
                        1, 2),
              0);
    // The copy shares the patches, and assigning an empty Target then removes the loader's own
    // hold on them. What the colours need must be kept alive by the patches or the copy.
    Target copy = t;
    t = Target();
    // New colours made on the load's context after the target that loaded them is gone.
    PatchIF* p = copy.patch(1u);
    // Scaling by 1.0 leaves the spectrum as it is but makes the Lab value be worked out anew, so
    // the result has to match the one read before.
    const double a = p->lab(1);
    p->scaleSpect(1.0);
    EXPECT_FLOAT_EQ(float(p->lab(1)), float(a));
    // A flat reflectance of 0.9 has 0.9 of the white's luminance, so L is 116 * cbrt(0.9) - 16,
    // about 96.0.
    EXPECT_NEAR(copy.patch(0u)->lab(0), 116.0 * std::cbrt(0.9) - 16.0, 0.05);
}

TEST(TargetLoad, IgnoredPatchesTakeNoReferenceRow)
{
    Target t;
    ASSERT_EQ(loadChart(t, definition({QStringLiteral("N"), QStringLiteral("I"), QStringLiteral("N")}),
                        labReference(2, 30), 1, 3),
              0);
    // Three patches take two sets. The ignored one is skipped without using up a row, so the third
    // patch gets the second set with L = 31.
    EXPECT_EQ(t.patch(0u)->lab(0), 30.0);
    EXPECT_EQ(t.patch(1u)->lab(0), 0.0);
    EXPECT_EQ(t.patch(1u)->spMin(), 0); // no reference colour at all
    EXPECT_EQ(t.patch(2u)->lab(0), 31.0);
}

TEST(TargetModel, PatchLookupAndMarkers)
{
    Target t;
    t.loadDefFromISO12642(definition(repeated("N", 24)));
    t.rows(4);
    t.columns(6);
    // The index is row * columns + column: 2 * 6 + 5 = 17, and 3 * 6 + 0 = 18. Row 4 would give
    // 24, one past the last patch.
    EXPECT_EQ(t.patch(5, 2), t.patch(17u));
    EXPECT_EQ(t.patch(0, 3), t.patch(18u));
    EXPECT_EQ(t.patch(0, 4), nullptr);
    EXPECT_EQ(t.patch(24u), nullptr);
    // The largest coordinates make the index arithmetic wrap around in 32 bits; the lookup must
    // still come back with null.
    EXPECT_EQ(t.patch(0xffffffffu, 0xffffffffu), nullptr);

    // The check is a plain, case-sensitive search for the marker, wherever it stands in the text,
    // and it doesn't parse anything.
    EXPECT_FALSE(t.refIsISO12642(QStringLiteral("begin_data\n1 2\n")));
    EXPECT_TRUE(t.refIsISO12642(QStringLiteral("xBEGIN_DATAy")));
    EXPECT_FALSE(t.refIsISO12642(QString()));
}

TEST(TargetModel, CopiesSharePatchesNotFactors)
{
    Target t;
    t.loadDefFromISO12642(definition(repeated("N", 4)));
    t.setNumInputChannels(3);
    t.setNeutralizeFactor(0, 1.5);
    t.setNeutralizeFactor(1, 1.0);
    t.setNeutralizeFactor(2, 2.0);
    t.setScaleRGBFactor(0.5);

    Target copy(t);
    // A copy lists the same patch objects, so a value written through it is seen by the original.
    // The factors are plain values that each Target holds for itself.
    copy.patch(2u)->setNumInputChannels(3);
    copy.patch(2u)->setSampledColor(1, 1234.0);
    EXPECT_EQ(t.patch(2u)->sampledColor(1), 1234.0);
    EXPECT_EQ(copy.scaleRGBFactor(), 0.5);
    copy.setNeutralizeFactor(0, 9.0);
    EXPECT_EQ(t.neutralizeFactor(0), 1.5);
    EXPECT_EQ(copy.neutralizeFactor(0), 9.0);

    // Patches live on while any copy lists them.
    PatchIF* shared = t.patch(2u);
    // Loading a new definition replaces the list of t alone. The patch stays valid because copy
    // still lists it, measured value included.
    t.loadDefFromISO12642(definition(repeated("N", 1)));
    EXPECT_EQ(copy.patch(2u), shared);
    EXPECT_EQ(shared->sampledColor(1), 1234.0);

    Target assigned;
    assigned = copy;
    EXPECT_EQ(assigned.patch(2u), shared);
    EXPECT_EQ(assigned.neutralizeFactor(2), 2.0);
    // After the swap, assigned holds the one-patch list that t had, so its index 1 is empty.
    assigned.swap(t);
    EXPECT_EQ(t.patch(2u), shared);
    EXPECT_EQ(assigned.patch(1u), nullptr);
}

TEST(TargetModel, NeutralizeFactors)
{
    Target t;
    EXPECT_FALSE(t.hasNeutralizeFactors(0));
    EXPECT_EQ(t.neutralizeFactor(0), 0.0);
    t.setNeutralizeFactor(0, 1.0); // no array yet: ignored
    t.setNumInputChannels(3);
    // The argument is a count of leading factors. Zero is satisfied as soon as the array exists,
    // whereas 1 isn't met while factor 0 is still unset.
    EXPECT_TRUE(t.hasNeutralizeFactors(0));
    EXPECT_FALSE(t.hasNeutralizeFactors(1));
    t.setNeutralizeFactor(0, 1.2);
    t.setNeutralizeFactor(1, 1.0);
    t.setNeutralizeFactor(2, 1.5);
    // With three channels the valid indexes are 0 to 2, so this call has no effect and index 3
    // keeps reading 0.
    t.setNeutralizeFactor(3, 7.0);
    EXPECT_TRUE(t.hasNeutralizeFactors(3));
    EXPECT_FALSE(t.hasNeutralizeFactors(4));
    EXPECT_EQ(t.neutralizeFactor(3), 0.0);

    // Shrinking drops the factor 1.5 at index 2. Growing to four channels afterwards doesn't bring
    // it back, while the first two are kept.
    t.setNumInputChannels(2);
    EXPECT_EQ(t.numInputChannels(), 2u);
    EXPECT_EQ(t.neutralizeFactor(2), 0.0);
    t.setNumInputChannels(4);
    EXPECT_EQ(t.neutralizeFactor(1), 1.0);
    EXPECT_EQ(t.neutralizeFactor(2), 0.0); // only the count's values carried over
    t.resetNeutralizeFactors();
    EXPECT_EQ(t.neutralizeFactor(0), 0.0);
    EXPECT_FALSE(t.hasNeutralizeFactors(1));

    t.setScaleRGBFactor(3.0);
    t.resetScaleRGBFactor();
    EXPECT_EQ(t.scaleRGBFactor(), 1.0);
}

TEST(TargetModel, RepairedTextsAreCached)
{
    Target t;
    const QString text = labReference(3);
    const std::string once = t.cgats_max_korrigieren_proxy(text);
    const QByteArray bytes = text.toLatin1();
    // The proxy must return what the plain function makes of the same text in Latin-1 bytes.
    EXPECT_EQ(once, cgats_max_korrigieren(bytes.constData(), static_cast<unsigned long>(bytes.size())));
    EXPECT_EQ(t.repairedTextCount(), 1);
    // Asking again with an equal text must not add an entry, whereas the four-set text below is a
    // different key and does.
    EXPECT_EQ(t.cgats_max_korrigieren_proxy(text), once);
    EXPECT_EQ(t.repairedTextCount(), 1);
    t.cgats_max_korrigieren_proxy(labReference(4));
    EXPECT_EQ(t.repairedTextCount(), 2);
}

// The tests really run under a decimal comma.
TEST(TargetLocale, DecimalSeparatorOfTheRun)
{
    // QString::number() writes a decimal point whatever the locale is. A reader built on the C
    // library's locale would stop at that point and take 37.99 as 37, which the other cases can
    // reveal only under this setting.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

// ---- Reference lightness correction ---------------------------------------------

TEST(TargetLightness, LiftsAlongTheFixedCurve)
{
    const double L[] = {0, 25, 50, 75, 100};
    // Both ends of the curve stay fixed and the middle is raised: 50 goes to 59.02 and 75 to
    // 81.19.
    const double lifted[] = {0, 31.21, 59.02, 81.19, 100};
    Target t;
    QList<QStringList> rows;
    for (int i = 0; i < 5; ++i)
        rows.append({QString::number(i + 1), QString::number(L[i]), QStringLiteral("3.5"), QStringLiteral("-4")});
    rows.append({QStringLiteral("6"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
    const QString ref = cgats({QStringLiteral("SAMPLE_ID"), QStringLiteral("LAB_L"), QStringLiteral("LAB_A"),
                               QStringLiteral("LAB_B")},
                              rows);
    QStringList codes = repeated("N", 6);
    // The ignored patch shifts the later ones by one place: the six reference rows belong to
    // patches 0, 1, 3, 4, 5 and 6. That is why index[] below skips 2.
    codes.insert(2, QStringLiteral("I"));
    ASSERT_EQ(loadChart(t, definition(codes), ref, 1, 7), 0);

    t.ACRCorrectLightness();
    const unsigned index[] = {0, 1, 3, 4, 5};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(L[i]);
        const PatchIF* p = t.patch(index[i]);
        EXPECT_NEAR(p->lab(0), lifted[i], 0.005);
        // Just the lightness moves; a and b must come through unchanged, even where L is 0.
        EXPECT_FLOAT_EQ(float(p->lab(1)), 3.5f);
        EXPECT_FLOAT_EQ(float(p->lab(2)), -4.0f);
    }
    EXPECT_EQ(t.patch(2u)->lab(0), 0.0); // ignored, no colour
    EXPECT_EQ(t.patch(2u)->spMin(), 0);
    EXPECT_EQ(t.patch(6u)->lab(0), 0.0); // black stays black

    // The correction works on the current colour, so a second call adds to the first: 50 became
    // 59.02 and now becomes 67.62. Callers must not repeat it by accident.
    t.ACRCorrectLightness();
    EXPECT_NEAR(t.patch(3u)->lab(0), 67.62, 0.005);
}

TEST(TargetLightness, SpectralPatchesBecomeLab)
{
    Target t;
    ASSERT_EQ(loadChart(t, definition(repeated("N", 1)),
                        spectralReference(1, QStringLiteral("R_"), 400, 700, 10, [](int, int) { return 0.2; }), 1, 1),
              0);
    // A flat reflectance of 0.2 gives an L of about 51.8, in the part of the curve where the lift
    // is well above 5.
    const double L = t.patch(0u)->lab(0);
    t.ACRCorrectLightness();
    // The corrected colour is a Lab value that the old spectrum would no longer match, so the
    // patch must not report one any more.
    EXPECT_FALSE(t.patch(0u)->hasSpectrum());
    EXPECT_GT(t.patch(0u)->lab(0), L + 5.0);
}

} // namespace
