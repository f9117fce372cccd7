// Real CGATS files written elsewhere (ArgyllCMS reference charts, measurement
// files, colord spectra) parse like LittleCMS's own CGATS reader reads them.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <locale.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <lcms2.h>

#include <gtest/gtest.h>

#include "CgatsFilter.h"
#include "CgatsTestSupport.h"
#include "Illuminant.h"
#include "KorvelmarkFile_Parser.h"

namespace {

// Messages of the latest LittleCMS read. readWithLcms empties the list at its start, so it has to
// be looked at before the next read.
std::vector<std::string> gCmsErrors;

void cmsErrorHandler(cmsContext, cmsUInt32Number, const char* text)
{
    gCmsErrors.emplace_back(text);
}

// Both handles are kept as void pointers, and the deleters cast them back for the matching
// LittleCMS call. unique_ptr calls no deleter for null, so a failed load frees nothing.
struct ContextDeleter { void operator()(void* c) const { cmsDeleteContext(static_cast<cmsContext>(c)); } };
struct It8Deleter { void operator()(void* h) const { cmsIT8Free(static_cast<cmsHANDLE>(h)); } };

// What LittleCMS reads from one file.
struct CmsTable
{
    // Stays false when LittleCMS refuses the file; the other members then keep their defaults and
    // mean nothing.
    bool loaded = false;
    int tables = 0;
    long sets = 0;
    QStringList fields;
    std::vector<std::vector<std::string>> rows;
    QString originator;
    QString descriptor;
};

// LittleCMS prints numbers in the current locale: the reference is read in "C".
class CLocaleScope
{
public:
    // Members are initialised in the order of their declaration, so c_ must stay declared before
    // old_: uselocale needs the finished locale and returns the one to go back to. The switch
    // affects the calling thread alone.
    CLocaleScope() : c_(newlocale(LC_ALL_MASK, "C", locale_t(nullptr))), old_(uselocale(c_)) {}
    ~CLocaleScope()
    {
        // The former locale is put back first, since a locale still in use must not be freed.
        uselocale(old_);
        freelocale(c_);
    }

private:
    locale_t c_;
    locale_t old_;
};

// path, or the text itself when mem is set.
CmsTable readWithLcms(const QString& path, const QByteArray* mem = nullptr)
{
    // Declared first and so destroyed last: loading, reading the cells and freeing the handles all
    // run in the "C" locale.
    const CLocaleScope cLocale;
    CmsTable t;
    gCmsErrors.clear();
    // Declared before it8, so the table handle is freed before the context it was created in.
    std::unique_ptr<void, ContextDeleter> ctx(cmsCreateContext(nullptr, nullptr));
    cmsSetLogErrorHandlerTHR(static_cast<cmsContext>(ctx.get()), cmsErrorHandler);
    std::unique_ptr<void, It8Deleter> it8(
        mem ? cmsIT8LoadFromMem(static_cast<cmsContext>(ctx.get()), mem->constData(), cmsUInt32Number(mem->size()))
            : cmsIT8LoadFromFile(static_cast<cmsContext>(ctx.get()), QFile::encodeName(path).constData()));
    // The reason for the refusal is then in gCmsErrors.
    if (!it8)
        return t;
    cmsHANDLE h = it8.get();
    t.loaded = true;
    t.tables = int(cmsIT8TableCount(h));
    const char* o = cmsIT8GetProperty(h, "ORIGINATOR");
    const char* d = cmsIT8GetProperty(h, "DESCRIPTOR");
    // A property that the file lacks comes back as null and becomes an empty string.
    t.originator = o ? QString::fromUtf8(o) : QString();
    t.descriptor = d ? QString::fromUtf8(d) : QString();
    // Our parser keeps the values of the last data block.
    cmsIT8SetTable(h, cmsUInt32Number(t.tables - 1));
    // The set count, the field names and the cells below are those of the selected table, so they
    // are read after the selection.
    t.sets = long(cmsIT8GetPropertyDbl(h, "NUMBER_OF_SETS"));
    char** names = nullptr;
    const int n = cmsIT8EnumDataFormat(h, &names);
    for (int i = 0; i < n; ++i)
        t.fields << QString::fromUtf8(names[i]);
    for (long r = 0; r < t.sets; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < n; ++c) {
            const char* v = cmsIT8GetDataRowCol(h, int(r), c);
            row.emplace_back(v ? v : "");
        }
        t.rows.push_back(row);
    }
    return t;
}

bool asNumber(const std::string& s, double& v)
{
    if (s.empty())
        return false;
    QString q = QString::fromStdString(s);
    bool ok = false;
    v = q.toDouble(&ok);
    return ok;
}

void expectSameValue(const QString& ours, const std::string& theirs)
{
    double a = 0.0, b = 0.0;
    // Cells that are numbers on both sides are compared by value, because the two readers may
    // write the same number differently. The tolerance is relative above 1 and absolute below:
    // 1e-7 for 100, but 1e-9 for 0.5. In other cases the texts must be identical.
    if (asNumber(ours.toStdString(), a) && asNumber(theirs, b))
        EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(b)));
    else
        EXPECT_EQ(ours.toStdString(), theirs);
}

QStringList referenceFiles()
{
    QStringList files;
    const struct { const char* dir; QStringList patterns; } places[] = {
        { "/usr/share/color/argyll/ref", { "*.cie", "*.ti1", "*.ti2", "*.ti3", "*.sp" } },
        { "/usr/share/color/icc", { "*.ti3" } },
        { "/usr/share/colord/ti1", { "*.ti1" } },
        { "/usr/share/colord/illuminant", { "*.sp" } },
    };
    // A directory that isn't there adds no files and raises no error, so the caller has to check
    // the length of the list.
    for (const auto& place : places) {
        const QDir dir(QString::fromLatin1(place.dir));
        for (const QString& f : dir.entryList(place.patterns, QDir::Files, QDir::Name))
            files << dir.filePath(f);
    }
    return files;
}

void compareWithLcms(const QByteArray& text, const CmsTable& lcms)
{
    // Header values of files with several tables run together here; compared for single tables.
    const bool compareHeader = lcms.tables == 1;
    ParsedText<KorvelmarkFile_Parser> p(text);
    // An ASSERT leaves just this function; the calling test goes on with its next step.
    ASSERT_EQ(p.result, 0) << p.parser->parseErrorText.toStdString();
    EXPECT_EQ(p.parser->numberOfSets, lcms.sets);
    EXPECT_EQ(p.parser->numberOfFields, lcms.fields.size());
    if (compareHeader) {
        EXPECT_EQ(p.parser->keywordValues.value("ORIGINATOR"), lcms.originator);
        EXPECT_EQ(p.parser->keywordValues.value("DESCRIPTOR"), lcms.descriptor);
    }
    // Looks up each name in our parser and expects LittleCMS's position, which checks spelling and
    // order of the columns together.
    for (int c = 0; c < lcms.fields.size(); ++c)
        EXPECT_EQ(p.parser->columnIndex(lcms.fields.at(c)), c) << lcms.fields.at(c).toStdString();
    for (long r = 0; r < lcms.sets; ++r) {
        for (int c = 0; c < lcms.fields.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << lcms.fields.at(c).toStdString());
            expectSameValue(p.parser->getColumnValue(int(r), lcms.fields.at(c)), lcms.rows[r][c]);
        }
    }
}

TEST(CgatsReferenceFilesTest, ParseLikeLittleCms)
{
    const QStringList files = referenceFiles();
    ASSERT_GE(files.size(), 30) << "argyll-ref, icc-profiles-free and colord-data provide the reference files";
    // Besides the count, two known charts must be in the list, so that many files of another kind
    // can't stand in for them.
    ASSERT_TRUE(files.contains("/usr/share/color/argyll/ref/ColorChecker.cie"));
    ASSERT_TRUE(files.contains("/usr/share/color/argyll/ref/CMP_Digital_Target-4.cie"));
    int refused = 0;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        const std::string repaired = cgats_max_korrigieren(raw.constData(), raw.size());
        const QByteArray repairedText = QByteArray::fromStdString(repaired);

        // LittleCMS reads the untouched file, so its values are the yardstick for the raw text and
        // for the repaired one.
        const CmsTable lcms = readWithLcms(path);
        if (lcms.loaded) {
            EXPECT_TRUE(gCmsErrors.empty()) << gCmsErrors.front();
            // Without this check a table with no sets would pass the cell loops without a single
            // comparison.
            ASSERT_GT(lcms.sets, 0);
            // As read directly, and after the repair that the chart model applies.
            {
                SCOPED_TRACE("as written");
                compareWithLcms(raw, lcms);
            }
            {
                SCOPED_TRACE("repaired");
                compareWithLcms(repairedText, lcms);
            }
            continue;
        }

        // A file LittleCMS refuses (its field count disagrees with its format) is refused here
        // too, and reads after repair as LittleCMS reads the repaired text.
        ++refused;
        ASSERT_FALSE(gCmsErrors.empty());
        EXPECT_NE(gCmsErrors.front().find("Count mismatch"), std::string::npos) << gCmsErrors.front();
        ParsedText<KorvelmarkFile_Parser> rawParse(raw);
        EXPECT_EQ(rawParse.result, -1);
        // This read empties gCmsErrors, which is why the message about the refused file is checked
        // above.
        const CmsTable repairedLcms = readWithLcms(path, &repairedText);
        ASSERT_TRUE(repairedLcms.loaded) << (gCmsErrors.empty() ? std::string() : gCmsErrors.front());
        // The expected count is taken from the raw text, since the repair may correct the field
        // count but must leave the declared number of sets. NUMBER_OF_SETS has 14 characters;
        // behind its last occurrence " 24\r\nBEGIN_DATA" is trimmed, cut at the line feed and
        // trimmed again to "24".
        EXPECT_EQ(repairedLcms.sets, raw.mid(raw.lastIndexOf("NUMBER_OF_SETS") + 14).trimmed().split('\n').first()
                                         .trimmed().toLong());
        compareWithLcms(repairedText, repairedLcms);
    }
    // Keeps refusals the exception; otherwise the test could pass with most files going through
    // the weaker branch.
    EXPECT_LE(refused, 3);
}

TEST(CgatsReferenceFilesTest, KnownChartCounts)
{
    // Counts as the files declare them.
    const struct { const char* file; int sets; int fields; const char* column; int row; const char* value; } cases[] = {
        { "/usr/share/color/argyll/ref/ColorChecker.cie", 24, 4, "LAB_L", 23, "20.46" },
        { "/usr/share/color/argyll/ref/CMP_Digital_Target-4.cie", 570, 8, "SAMPLE_LOC", 0, "A1" },
        { "/usr/share/color/icc/FOGRA39L.ti3", 1617, 0, "SAMPLE_ID", 1616, "1617" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(c.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The scanner reads the open file directly, without repair, so these charts have to parse
        // as they are.
        ISO12642_QFile_Scanner scanner(&f);
        KorvelmarkFile_Parser parser(scanner);
        ASSERT_EQ(parser.parse(), 0) << parser.parseErrorText.toStdString();
        EXPECT_EQ(parser.numberOfSets, c.sets);
        // A field count of 0 in the table, as for FOGRA39L.ti3, means that it isn't checked.
        if (c.fields > 0) {
            EXPECT_EQ(parser.numberOfFields, c.fields);
        }
        // Rows count from 0, so row 23 is the last of 24 sets and row 1616 holds the sample 1617.
        EXPECT_EQ(parser.getColumnValue(c.row, c.column), c.value);
    }
}

// colord's CIE illuminant spectra, with their SPEC_ columns named nm as the reader expects.
TEST(CgatsReferenceFilesTest, ColordIlluminantsLoad)
{
    const QDir dir("/usr/share/colord/illuminant");
    const QStringList files = dir.entryList({ "CIE-*.sp" }, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 10);
    QTemporaryDir tmp;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        const CmsTable lcms = readWithLcms(path);
        ASSERT_TRUE(lcms.loaded);
        ASSERT_EQ(lcms.sets, 1);
        ASSERT_TRUE(lcms.fields.first().startsWith("SPEC_"));
        const int first = lcms.fields.first().mid(5).toInt();
        const int last = lcms.fields.last().mid(5).toInt();
        // The wavelength follows the five characters of "SPEC_". Columns SPEC_380 and SPEC_385,
        // for example, give first = 380 and step = 5.
        const int step = lcms.fields.at(1).mid(5).toInt() - first;

        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray text = in.readAll();
        text.replace("SPEC_", "nm");
        const QString renamed = tmp.filePath(name);
        QFile out(renamed);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        // Closing writes out what is still buffered; the loader opens the file by its name and
        // needs it complete.
        out.close();

        std::unique_ptr<IlluminantIF> ill(IlluminantIF::create());
        QString message;
        const int status = ill->loadFromFile(renamed, message);
        if (last > Illuminant::kMaxWavelength) {
            // Some files name their columns in thousandths of a nanometre: not a plausible grid.
            EXPECT_EQ(status, 4);
            // After a refusal the step is 0, which marks the illuminant as having no grid.
            EXPECT_EQ(ill->spinc(), 0);
            continue;
        }
        ASSERT_EQ(status, 0) << message.toStdString();
        EXPECT_EQ(message, QStringLiteral("%1-%2/%3 nm").arg(first).arg(last).arg(step));
        EXPECT_EQ(ill->spmin(), first);
        EXPECT_EQ(ill->spmax(), last);
        EXPECT_EQ(ill->spinc(), step);
        // Checks that the names form an even grid with both ends included: 380 to 780 in steps of
        // 5 would be 400 / 5 + 1 = 81 columns.
        ASSERT_EQ((last - first) / step + 1, lcms.fields.size());
        for (int i = 0; i < lcms.fields.size(); ++i)
            EXPECT_NEAR(ill->band(i), QByteArray::fromStdString(lcms.rows[0][i]).toDouble(), 1e-9) << i;
        // One index behind the last band gives 0, not an error.
        EXPECT_EQ(ill->band(lcms.fields.size()), 0.0);
    }
}

// Deterministic byte mutations of real files: repair, parse and illuminant loading end with a
// result, never a crash, a hang or a sanitizer report.
TEST(CgatsReferenceFilesTest, MutatedFilesFailCleanly)
{
    const char* const files[] = {
        "/usr/share/color/argyll/ref/ColorChecker.cie",
        "/usr/share/color/argyll/ref/ColorChecker.ti2",
        "/usr/share/color/argyll/ref/F1.sp",
    };
    // Bytes that mean something to the readers, such as line ends, the quote, the number sign,
    // comma and point, along with a NUL and two bytes outside ASCII.
    const char kBytes[] = { ' ', '\n', '\r', '#', '"', ',', '.', '-', '0', '9', 'A', '_', '\xff', '\0', '\xe4' };
    QTemporaryDir tmp;
    // A fixed seed gives the same mutations on each run, so a failing round can be repeated.
    unsigned state = 12345u;
    auto next = [&state](unsigned range) {
        // Unsigned arithmetic wraps without error. The low bits of such a generator repeat after a
        // short period, so eight of them are dropped. range must not be 0.
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        for (int round = 0; round < 100; ++round) {
            QByteArray text = original;
            const int edits = 1 + int(next(4));
            for (int e = 0; e < edits; ++e) {
                // Needs a text that isn't empty. A round has at most four edits that remove up to
                // 39 bytes each, so a file of more than 156 bytes can't run out.
                const int pos = int(next(unsigned(text.size())));
                switch (next(3)) {
                case 0:
                    text[pos] = kBytes[next(sizeof kBytes)];
                    break;
                case 1:
                    text.remove(pos, int(next(40)));
                    break;
                default:
                    // Copies up to 59 bytes from elsewhere in the text, which can double keywords,
                    // block lines or parts of rows.
                    text.insert(pos, text.mid(int(next(unsigned(text.size()))), int(next(60))));
                    break;
                }
            }
            SCOPED_TRACE(round);
            ParsedText<KorvelmarkFile_Parser> raw(text);
            EXPECT_TRUE(raw.result == 0 || raw.result == -1);
            const std::string repaired = cgats_max_korrigieren(text.constData(), text.size());
            ParsedText<KorvelmarkFile_Parser> fixed(QByteArray::fromStdString(repaired));
            EXPECT_TRUE(fixed.result == 0 || fixed.result == -1);
            // Noise may still leave a readable text, so both results are allowed; if it parses,
            // the set count has to respect the parser's limit.
            if (fixed.result == 0) {
                EXPECT_GE(fixed.parser->numberOfSets, 0);
                EXPECT_LE(fixed.parser->numberOfSets, ISO12642_Parser::kMaxSets);
            }

            const QString path = tmp.filePath("mutated.sp");
            // The same name serves every round, so the file is truncated; otherwise a shorter text
            // would keep the tail of the one before.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // replace changes text itself, which is fine here because raw parse and repair are
            // done and the next round starts from original again.
            out.write(text.replace("SPEC_", "nm"));
            out.close();
            std::unique_ptr<IlluminantIF> ill(IlluminantIF::create());
            QString message;
            const int status = ill->loadFromFile(path, message);
            EXPECT_TRUE(status >= 0 && status <= 5);
            // Just status 0 promises a usable grid, so step and limits are checked for that case
            // alone.
            if (status == 0) {
                EXPECT_GT(ill->spinc(), 0);
                EXPECT_GE(ill->spmin(), Illuminant::kMinWavelength);
                EXPECT_LE(ill->spmax(), Illuminant::kMaxWavelength);
            }
        }
    }
}

} // namespace
