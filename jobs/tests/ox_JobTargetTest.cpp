/*
 * Checks how a chart's texts become the grid of patches the job works with. Small made-up CGATS
 * texts drive the re-ordering from column order to row order, first alone on the text and then as
 * part of loading the chart model from a definition and a reference. Much of it concerns refusal:
 * a text, row count or column count that does not match the chart must leave the text or the model
 * in a defined state. The loading tests change the target entry first and load afterwards, since
 * the load reads its texts from there. The last test covers how a chart file is told apart by its
 * name and content.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "ox_Job.h"
#include "ox_targetInfo.h"
#include "patchif.h"

namespace {

// A CGATS text with the given data lines and NUMBER_OF_SETS.
QString cgatsText(const QString& format, const QStringList& data, const QString& header = QString())
{
    // The comment line here and the empty line after END_DATA_FORMAT are there on purpose: a
    // successful conversion has to drop both, while a refused one has to keep them.
    QString text = QStringLiteral("IS12642\n# comment line\nORIGINATOR \"tests\"\n") + header;
    // Fields are counted by splitting at single spaces, so "SAMPLE_ID LAB_L" gives 2. A doubled
    // space in the format would be counted as one more field.
    text += QStringLiteral("NUMBER_OF_FIELDS %1\nBEGIN_DATA_FORMAT\n").arg(format.split(QLatin1Char(' ')).size());
    text += format + QStringLiteral("\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS %1\nBEGIN_DATA\n").arg(data.size());
    text += data.join(QLatin1Char('\n')) + QStringLiteral("\nEND_DATA\n");
    return text;
}

// The data lines of a text (between BEGIN_DATA and END_DATA).
QStringList dataBlock(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The list search compares whole lines, so BEGIN_DATA_FORMAT is not taken for BEGIN_DATA. For
    // the same reason a line that still ends in CR is not found, and callers with such a text
    // remove the CRs first.
    const int begin = lines.indexOf(QStringLiteral("BEGIN_DATA"));
    const int end = lines.indexOf(QStringLiteral("END_DATA"));
    return begin >= 0 && end > begin ? lines.mid(begin + 1, end - begin - 1) : QStringList();
}

// A job whose one target has the given layout.
struct LayoutJob
{
    // Sets the layout in the target entry only and loads no chart. That is enough for
    // convertDefToTLC, while the reference tests also have to give the model its patches, rows and
    // columns.
    LayoutJob(int rows, int columns, int patches)
        : job(QString(), QString())
    {
        ox_targetInfo* info = new ox_targetInfo;
        info->name = QStringLiteral("Layout");
        info->rows = rows;
        info->columns = columns;
        info->patches = patches;
        job.m_targets.setTargetInfo(info);
    }
    ox_Job job;
};

// The letters stand in stored order, so the expected lists show directly where each line has
// moved.
const QStringList kSix = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f") };

// On 2 rows and 3 columns, TLR fills a and b down the left column, then c and d, then e and f.
// Read by rows this is a c e, then b d f. TRR starts with the right column, which gives e c a,
// then f d b.
TEST(TargetLayout, ColumnOrderedDefinitionsComeOutInRowOrder)
{
    struct Case
    {
        const char* layout;
        QStringList expected;
    } cases[] = {
        { "TLR", { "a", "c", "e", "b", "d", "f" } },
        { "TRR", { "e", "c", "a", "f", "d", "b" } },
    };
    LayoutJob fixture(2, 3, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        QString text = cgatsText(QStringLiteral("SAMPLE_ID"), kSix);
        ASSERT_TRUE(fixture.job.convertDefToTLC(QLatin1String(c.layout), text));
        EXPECT_EQ(dataBlock(text), c.expected);
        // Comments and empty lines are gone, line ends are LF.
        EXPECT_FALSE(text.contains(QLatin1Char('#')));
        EXPECT_FALSE(text.contains(QStringLiteral("\n\n")));
    }
}

// A refusal returns false and leaves the text exactly as it was, including the comment and the
// empty line that a conversion would drop. The cases cover layouts that need no re-ordering or are
// not recognised, and counts that disagree, such as 2 x 4 = 8 cells for 6 patches.
TEST(TargetLayout, TextLeftAloneWhenItDoesNotFit)
{
    struct Case
    {
        const char* name;
        int rows, columns, patches;
        const char* layout;
        QStringList data;
    } cases[] = {
        { "row order layout", 2, 3, 6, "TLC", kSix },
        { "empty layout", 2, 3, 6, "", kSix },
        { "layout in lower case", 2, 3, 6, "tlr", kSix },
        { "one data line more than patches", 2, 3, 6, "TLR", kSix + QStringList{ QStringLiteral("g") } },
        { "one data line fewer", 2, 3, 6, "TRR", kSix.mid(0, 5) },
        { "rows x columns not the patches", 2, 4, 6, "TLR", kSix },
        { "no rows", 0, 3, 6, "TLR", kSix },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutJob fixture(c.rows, c.columns, c.patches);
        const QString original = cgatsText(QStringLiteral("SAMPLE_ID"), c.data);
        QString text = original;
        EXPECT_FALSE(fixture.job.convertDefToTLC(QLatin1String(c.layout), text));
        EXPECT_EQ(text, original);
    }
}

// The third patch of the second row is ignored: it has no reference line, read or written.
TEST(TargetLayout, ReferenceSkipsIgnoredPatches)
{
    // The model is needed here, not just the entry: which patches are ignored is known only after
    // the definition has been loaded.
    LayoutJob fixture(2, 3, 6);
    QStringList definition;
    for (int i = 0; i < 6; ++i)
        definition << QStringLiteral("%1 %2").arg(i + 1).arg(i == 5 ? "I" : "N");
    TargetIF* model = fixture.job.target();
    model->loadDefFromISO12642(cgatsText(QStringLiteral("SAMPLE_ID CONTROL"), definition,
                                         QStringLiteral("KEYWORD \"CONTROL\"\n")));
    // The grid is set after the load and turns column and row into an index: patch(2, 1) is column
    // 2 of row 1, so 1 * 3 + 2 = 5, the sixth definition line and the one marked "I".
    model->rows(2);
    model->columns(3);
    ASSERT_EQ(model->patch(2, 1)->type(), PatchIF::PatchIgnore);

    // Column order without the ignored cell: (0,0) (1,0) (0,1) (1,1) (0,2).
    QString text = cgatsText(QStringLiteral("SAMPLE_ID LAB_L"),
                             { QStringLiteral("r0c0"), QStringLiteral("r1c0"), QStringLiteral("r0c1"),
                               QStringLiteral("r1c1"), QStringLiteral("r0c2") });
    ASSERT_TRUE(fixture.job.convertRefToTLC(QStringLiteral("TLR"), text));
    EXPECT_EQ(dataBlock(text), (QStringList{ "r0c0", "r0c1", "r0c2", "r1c0", "r1c1" }));

    // Counted with the ignored cell, the block does not fit: unchanged.
    const QString six = cgatsText(QStringLiteral("SAMPLE_ID LAB_L"), kSix);
    text = six;
    EXPECT_FALSE(fixture.job.convertRefToTLC(QStringLiteral("TLR"), text));
    EXPECT_EQ(text, six);
    EXPECT_FALSE(fixture.job.convertRefToTLC(QStringLiteral("TRR"), text));
}

// A layout that is not the chart's 6 patches leaves the reference alone, also
// where rows x columns is huge or overflows an int.
TEST(TargetLayout, ReferenceLeftAloneWhenTheLayoutIsNotThePatchCount)
{
    // Several products do not fit a 32-bit int: 50000 x 50000 is 2500000000, and 65536 x 65537
    // wraps round to 65536. The comparison with the 6 patches must hold without relying on such a
    // product.
    struct Case
    {
        const char* name;
        int rows, columns;
    } cases[] = {
        { "one cell more", 2, 4 },
        { "one cell fewer", 1, 5 },
        { "huge", 50000, 50000 },
        { "product past the int range", 65536, 65537 },
        { "largest rows", 2147483647, 2 },
    };
    LayoutJob fixture(2, 3, 6);
    QStringList definition;
    for (int i = 0; i < 6; ++i)
        definition << QString::number(i + 1);
    TargetIF* model = fixture.job.target();
    // The chart keeps its 6 patches for the whole loop; just the rows and columns change from case
    // to case.
    ASSERT_EQ(model->loadDefFromISO12642(cgatsText(QStringLiteral("SAMPLE_ID"), definition)), 0);
    const QString original = cgatsText(QStringLiteral("SAMPLE_ID LAB_L"), kSix);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->rows(c.rows);
        model->columns(c.columns);
        QString text = original;
        EXPECT_FALSE(fixture.job.convertRefToTLC(QStringLiteral("TLR"), text));
        EXPECT_EQ(text, original);
    }
    // The fitting layout re-orders.
    model->rows(2);
    model->columns(3);
    QString text = original;
    ASSERT_TRUE(fixture.job.convertRefToTLC(QStringLiteral("TLR"), text));
    EXPECT_EQ(dataBlock(text), (QStringList{ "a", "c", "e", "b", "d", "f" }));
}

// Four cells on a chart of six patches, the last two ignored: the cells hold
// as many measured patches as the reference has lines, yet they are not the
// chart, so nothing is re-ordered.
TEST(TargetLayout, ReferenceLeftAloneWhenTheLayoutHasFewerCellsThanPatches)
{
    // Compares two ways of counting: 2 x 2 cells agree with the 4 reference lines, but the chart
    // has 6 patches. A check of cells against lines alone would re-order here.
    LayoutJob fixture(2, 2, 6);
    QStringList definition;
    for (int i = 0; i < 6; ++i)
        definition << QStringLiteral("%1 %2").arg(i + 1).arg(i >= 4 ? "I" : "N");
    TargetIF* model = fixture.job.target();
    model->loadDefFromISO12642(cgatsText(QStringLiteral("SAMPLE_ID CONTROL"), definition,
                                         QStringLiteral("KEYWORD \"CONTROL\"\n")));
    model->rows(2);
    model->columns(2);
    // The single index reaches patches beyond the 4 cells of the grid, so the two ignored ones are
    // still part of the model.
    ASSERT_NE(model->patch(5), nullptr);
    ASSERT_EQ(model->patch(5)->type(), PatchIF::PatchIgnore);
    const QString original = cgatsText(QStringLiteral("SAMPLE_ID LAB_L"), kSix.mid(0, 4));
    QString text = original;
    EXPECT_FALSE(fixture.job.convertRefToTLC(QStringLiteral("TLR"), text));
    EXPECT_EQ(text, original);
}

TEST(TargetLayout, CleanupRemovesEdgeQuotesAndDoubledQuotes)
{
    // Covers three line ends: CR LF, a lone CR and LF, all of which become LF, and the empty line
    // goes. The last line shows the order of the steps: "x"" first loses one quote at each edge
    // and leaves x", whereas joining the doubled quotes first would have left a bare x.
    QString text = QStringLiteral("\"IS12642\"\r\n\r\nDESCRIPTOR \"a \"\"quoted\"\" word\"\r\"x\"\"\n");
    ox_Job::cleanupCGATS(text);
    EXPECT_EQ(text, QStringLiteral("IS12642\nDESCRIPTOR \"a \"quoted\" word\nx\""));
}

// ---- loading the chart model

struct ColorCheckerJob
{
    ColorCheckerJob()
        : job(QString(), QString())
    {
        // The pointer is kept after it has been given to the job, so a test can change the
        // definition, the reference or the layout through it and the next load sees the change.
        info = jobtest::colorCheckerTarget(QStringLiteral("ColorChecker 24"));
        job.m_targets.setTargetInfo(info);
    }
    ox_Job job;
    ox_targetInfo* info;
};

// Patch names hold the row as a letter and the column as a number, so the expected position
// follows from the name.
struct LabRow
{
    const char* id;
    double L, a, b;
};
// ColorChecker.cie of argyll-ref: first and last patch of every row.
const LabRow kColorChecker[] = {
    { "A01", 37.99, 13.56, 14.06 }, { "A06", 70.72, -33.40, -0.20 }, { "B01", 62.66, 36.07, 57.10 },
    { "B06", 71.94, 19.36, 67.86 }, { "C01", 28.78, 14.18, -50.30 }, { "C06", 51.04, -28.63, -28.64 },
    { "D01", 96.54, -0.43, 1.19 },  { "D06", 20.46, -0.08, -0.97 },
};

void expectColorChecker(TargetIF* model)
{
    for (const LabRow& row : kColorChecker) {
        SCOPED_TRACE(row.id);
        // Column first, then row: "B06" gives column 5 and row 1. Only the last digit of the name
        // is read, which is enough for the 6 columns of this chart.
        const PatchIF* patch = model->patch(unsigned(row.id[2] - '1'), unsigned(row.id[0] - 'A'));
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->name(), QLatin1String(row.id));
        EXPECT_NEAR(patch->lab(0), row.L, 1e-4);
        EXPECT_NEAR(patch->lab(1), row.a, 1e-4);
        EXPECT_NEAR(patch->lab(2), row.b, 1e-4);
    }
}

TEST(TargetLoading, ColorCheckerFromArgyllReference)
{
    ColorCheckerJob fixture;
    // updateTarget() loads the chart and gives the model its rows and columns from the target
    // entry. Tests that call loadTarget() without it and need a grid set those two themselves.
    ASSERT_TRUE(fixture.job.updateTarget());
    EXPECT_EQ(fixture.job.loadTarget(false), 0);
    TargetIF* model = fixture.job.target();
    EXPECT_EQ(model->rows(), 4);
    EXPECT_EQ(model->columns(), 6);
    EXPECT_EQ(model->referenceLines(), 24);
    expectColorChecker(model);

    const TargetMetaData meta = fixture.job.targetMetaData();
    EXPECT_EQ(meta.vendor, QStringLiteral("X-Rite"));
    EXPECT_EQ(meta.targetName, QStringLiteral("ColorChecker 24"));
    EXPECT_EQ(meta.referenceLines, 24);
    EXPECT_EQ(meta.rows, 4);
    EXPECT_EQ(meta.columns, 6);
    EXPECT_FALSE(meta.spectral);
    // The texts of the target entry are not changed by the load.
    EXPECT_EQ(fixture.info->targetDefinition, jobtest::colorCheckerDefinition());
}

// Definition and reference stored column by column load into the same row-order model.
TEST(TargetLoading, ColumnOrderedChartLoadsInRowOrder)
{
    ColorCheckerJob fixture;
    // The replace works on the entry's own text, not on a copy. The definition therefore has plain
    // LF line ends from here on, and the joined block can be found in it further down.
    const QStringList defRows = dataBlock(fixture.info->targetDefinition.replace(QLatin1String("\r"), QString()));
    const QString reference = QString::fromLatin1(jobtest::readFile(fixture.info->referenceFilePath));
    const QStringList refRows = dataBlock(reference);
    ASSERT_EQ(defRows.size(), 24);
    ASSERT_EQ(refRows.size(), 24);
    QStringList defByColumn, refByColumn;
    for (int c = 0; c < 6; ++c) {
        for (int r = 0; r < 4; ++r) {
            // The lines are taken column by column from a row-order list: the second one has r = 1
            // and c = 0, index 6, which is B01.
            defByColumn << defRows[r * 6 + c];
            refByColumn << refRows[r * 6 + c];
        }
    }
    QString definition = fixture.info->targetDefinition;
    definition.replace(defRows.join(QLatin1Char('\n')), defByColumn.join(QLatin1Char('\n')));
    QString columnReference = reference;
    columnReference.replace(refRows.join(QLatin1Char('\n')), refByColumn.join(QLatin1Char('\n')));
    // If the joined block were not found, the replace would change nothing and the test would load
    // an ordinary row-order chart. This check catches that.
    ASSERT_NE(definition, fixture.info->targetDefinition);
    fixture.info->targetDefinition = definition;
    fixture.info->referenceData = columnReference;
    fixture.info->fieldOrder = QStringLiteral("TLR");

    // Re-ordering the reference compares the model's rows and columns with its patches, so the
    // grid has to be in place before the load.
    fixture.job.target()->rows(4);
    fixture.job.target()->columns(6);
    ASSERT_EQ(fixture.job.loadTarget(true), 0);
    expectColorChecker(fixture.job.target());
    // Without re-ordering the reference, its column order lands on the row-order patches.
    ASSERT_EQ(fixture.job.loadTarget(false), 0);
    const PatchIF* second = fixture.job.target()->patch(1, 0);
    EXPECT_NEAR(second->lab(0), 62.66, 1e-4); // B01 where A02 belongs
}

// A definition stored column by column from the right loads unmirrored.
TEST(TargetLoading, RightToLeftChartLoadsInRowOrder)
{
    // Only the definition is turned round here. The reference comes from its file in row order
    // already, hence loadTarget(false).
    ColorCheckerJob fixture;
    const QStringList defRows = dataBlock(fixture.info->targetDefinition.replace(QLatin1String("\r"), QString()));
    ASSERT_EQ(defRows.size(), 24);
    QStringList fromRight;
    // Starts with the rightmost column: the first lines are A06 (index 5), B06 (11), C06 (17) and
    // D06 (23), then A05 follows.
    for (int c = 5; c >= 0; --c)
        for (int r = 0; r < 4; ++r)
            fromRight << defRows[r * 6 + c];
    fixture.info->targetDefinition.replace(defRows.join(QLatin1Char('\n')), fromRight.join(QLatin1Char('\n')));
    fixture.info->fieldOrder = QStringLiteral("TRR");
    fixture.job.target()->rows(4);
    fixture.job.target()->columns(6);
    ASSERT_EQ(fixture.job.loadTarget(false), 0);
    expectColorChecker(fixture.job.target());
}

TEST(TargetLoading, ResultCodes)
{
    const QString reference = QString::fromLatin1(jobtest::readFile(jobtest::colorCheckerReferencePath()));
    QString fewerSets = reference;
    // The count and the D06 line go together, so the text stays consistent in itself. It still
    // parses, and the load fails only later, when the 23 sets meet the chart's 24 patches.
    fewerSets.replace(QStringLiteral("NUMBER_OF_SETS 24"), QStringLiteral("NUMBER_OF_SETS 23"));
    fewerSets.replace(QRegularExpression(QStringLiteral("D06[^\n]*\n")), QString());
    // One data set more than the chart has patches (a reference of another chart).
    QString moreSets = reference;
    moreSets.replace(QStringLiteral("NUMBER_OF_SETS 24"), QStringLiteral("NUMBER_OF_SETS 25"));
    // The back reference keeps the D06 line and adds a new one after it, so the 25 sets match the
    // count stated in the header.
    moreSets.replace(QRegularExpression(QStringLiteral("(D06[^\n]*\n)")), QStringLiteral("\\1E01 50.00 0.00 0.00\n"));
    QString noColours = reference;
    // Only the column names change. The values still parse, so this reaches the last of the codes,
    // for a reference without colours.
    noColours.replace(QStringLiteral("LAB_L LAB_A LAB_B"), QStringLiteral("FOO_1 FOO_2 FOO_3"));

    struct Case
    {
        const char* name;
        QString reference;
        QString definition;
        int code;
    } cases[] = {
        { "loaded", reference, QString(), 0 },
        { "reference without BEGIN_DATA", QStringLiteral("IS12642\nNUMBER_OF_SETS 0\n"), QString(), 5 },
        { "reference does not parse", QStringLiteral("IS12642\nNUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID "
                                                      "LAB_L\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 2\n3\n"
                                                      "END_DATA\n"),
          QString(), 6 },
        { "definition does not parse", reference, QStringLiteral("BEGIN_DATA\n"), 7 },
        { "definition empty", reference, QStringLiteral("-"), 7 },
        { "set counts differ", fewerSets, QString(), 9 },
        { "more sets than patches", moreSets, QString(), 9 },
        { "no colour columns", noColours, QString(), 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorCheckerJob fixture;
        fixture.info->referenceData = c.reference;
        // An empty definition in the table means that the chart's own one is kept, so a dash
        // stands for the case where it is to be cleared.
        if (c.definition == QLatin1String("-"))
            fixture.info->targetDefinition.clear();
        else if (!c.definition.isEmpty())
            fixture.info->targetDefinition = c.definition;
        EXPECT_EQ(fixture.job.loadTarget(false), c.code);
        // updateTarget() loads again on the same job and returns true exactly in the case where
        // the load gave 0.
        EXPECT_EQ(fixture.job.updateTarget(), c.code == 0);
    }
}

// Rows and columns that are not positive or do not make the chart's patches
// leave the model without cells, however the rest loads: nothing that walks
// the grid's cells passes the chart's patches.
TEST(TargetLoading, LayoutsThatAreNotTheChartLeaveItWithoutCells)
{
    // Each case defeats a simpler check. 46341 x 46341 is 2147488281, just past the largest int,
    // and -4 x -6 gives the right 24 with impossible signs.
    struct Case
    {
        const char* name;
        int rows, columns, patches;
        bool usable;
    } cases[] = {
        { "the chart's layout", 4, 6, 24, true },
        { "huge", 50000, 50000, 24, false },
        { "product past the int range", 46341, 46341, 0, false },
        { "largest rows and columns", 2147483647, 2147483647, 24, false },
        { "negative, product the patches", -4, -6, 24, false },
        { "no rows", 0, 6, 24, false },
        { "one row short", 3, 6, 24, false },
        { "rows x columns the patches, not the definition's", 5, 5, 25, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorCheckerJob fixture;
        fixture.info->rows = c.rows;
        fixture.info->columns = c.columns;
        fixture.info->patches = c.patches;
        // The 5 x 5 case agrees with its own patch count of 25, so the entry alone looks usable.
        // Only the loaded definition with its 24 patches shows that it is not, and updateTarget()
        // returns false.
        EXPECT_EQ(fixture.info->hasUsableLayout(), c.usable || c.patches == 25);
        EXPECT_EQ(fixture.job.updateTarget(), c.usable);
        TargetIF* model = fixture.job.target();
        // A refused layout has to end as 0 x 0 and must not keep the entry's numbers, so that a
        // loop over rows and columns does nothing.
        EXPECT_EQ(model->rows(), c.usable ? 4 : 0);
        EXPECT_EQ(model->columns(), c.usable ? 6 : 0);
    }
}

// A missing reference file reads as an empty text: code 5.
TEST(TargetLoading, MissingReferenceFile)
{
    ColorCheckerJob fixture;
    fixture.info->referenceFilePath = jobtest::root() + QStringLiteral("/nowhere/ColorChecker.cie");
    EXPECT_EQ(fixture.job.loadTarget(false), 5);
}

TEST(TargetLoading, ChartFileKinds)
{
    const QString folder = jobtest::freshFolder(QStringLiteral("chartkinds"));
    // The upper-case suffix shows that the kind is recognised whatever the case of the name. The
    // text inside is treated differently: the lower-case "dcp profile" of the next file does not
    // count as a DCP chart.
    const QString dcpChart = folder + QStringLiteral("/dcp.TXT");
    const QString lowerChart = folder + QStringLiteral("/lower.txt");
    const QString plainChart = folder + QStringLiteral("/plain.txt");
    const QStringList rows = { QStringLiteral("1 10 20 30") };
    const QString format = QStringLiteral("SAMPLE_ID RGB_R RGB_G RGB_B");
    ASSERT_TRUE(jobtest::writeFile(
        dcpChart, cgatsText(format, rows, QStringLiteral("DESCRIPTOR \"made for a DCP Profile run\"\n")).toUtf8()));
    ASSERT_TRUE(jobtest::writeFile(
        lowerChart, cgatsText(format, rows, QStringLiteral("DESCRIPTOR \"made for a dcp profile run\"\n")).toUtf8()));
    ASSERT_TRUE(jobtest::writeFile(plainChart, cgatsText(format, rows).toUtf8()));
    // A FIFO named like a chart text is never waited on.
    const QString fifoChart = folder + QStringLiteral("/fifo.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoChart).constData(), 0600), 0);

    // The first two answers depend on the name alone, so a missing .txt file is still a text
    // chart. The DCP answer needs the content and is false when there is none to read.
    struct Case
    {
        QString path;
        bool icc, txt, txtForDCP;
    } cases[] = {
        { dcpChart, false, true, true },
        { lowerChart, false, true, false },
        { plainChart, false, true, false },
        { folder + QStringLiteral("/missing.txt"), false, true, false },
        { fifoChart, false, true, false },
        { folder + QStringLiteral("/chart.ICC"), true, false, false },
        { folder + QStringLiteral("/shot.NEF"), false, false, false },
        { QString(), false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        ox_Job job{ QString(), QString() };
        // The load that starts here is cancelled when the job goes.
        job.setChartImageFilePath(c.path);
        EXPECT_EQ(job.isChartImageFileICC(), c.icc);
        EXPECT_EQ(job.isChartImageFileTxt(), c.txt);
        // A reader that waits in open() is let go, after 3 s, by a writer that comes and goes.
        std::atomic<bool> asked{ false };
        // Opening a FIFO for reading blocks until a writer appears, which could hang the test. The
        // first 30 rounds of 100 ms only sleep; after that the FIFO is opened for writing once per
        // round. O_NONBLOCK makes that open fail at once when nobody is reading, so this thread
        // never blocks either.
        std::thread writer([&] {
            for (int i = 0; i < 100 && !asked; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const int fd = i < 30 ? -1 : ::open(QFile::encodeName(fifoChart).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(job.isChartImageFileTxtForDCP(), c.txtForDCP);
        // The limit lies below the 3 s after which the writer first opens the FIFO. A reader that
        // had to be let go by it is therefore too slow and fails here.
        EXPECT_LT(timer.elapsed(), 2000);
        // Set before the join: otherwise the writer would go through all of its 100 rounds, about
        // 10 s, in every case of the table.
        asked = true;
        writer.join();
    }
}

} // namespace
