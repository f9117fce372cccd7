/*
 * Runs ISO12642_Parser over short CGATS texts built in memory and compares its return value, error
 * text, counts and stored values with the expected ones. Apart from the check of a freshly
 * constructed parser, the texts go through Parsed, whose constructor has already called parse()
 * when a test looks at the result. The parser's state is then read through p.parser, so the Parsed
 * object has to stay alive meanwhile. A result of 0 means the text was accepted and -1 that it was
 * refused; an accepted text can still leave messages in parseErrorText.
 */
#include "ISO12642_Parser.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "CgatsTestSupport.h"

namespace {

using Parsed = ParsedText<ISO12642_Parser>;

// Two fields and two sets, hence four values. Several tests rely on these numbers, for example on
// LAB_L being 60 in row 1, so a change here has to be carried into them.
const QByteArray kBody = "NUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\n"
                         "NUMBER_OF_SETS 2\nBEGIN_DATA\n1 50\n2 60\nEND_DATA\n";

// One row of the table below: a text and the state the parser has to be in after reading it.
struct ParseCase {
    const char* name;
    QByteArray text;
    int result;
    // Compared as a whole, so an additional message, another order or a lost line end fails the
    // case.
    QString errors;   // whole parseErrorText
    // -1 means that no set count was stored before parsing stopped. A refused text can still have
    // one: a declared count stays in place when the data block fails later.
    int sets;
};

TEST(ISO12642_ParserTest, ResultsAndMessages)
{
    // One message covers the four parts of the body together, whereas each absent header keyword
    // gets a line of its own. A text with only the identifier therefore yields both strings,
    // header part first.
    const QString missingData = "NUMBER_OF_FIELDS, DATA_FORMAT, NUMBER_OF_SETS, DATA is missing\n";
    const QString missingHeader = "ORIGINATOR is missing\nDESCRIPTOR is missing\nCREATED is missing\n";
    const ParseCase cases[] = {
        { "valid text", cgatsText(fullHeader(), kBody), 0, "", 2 },
        { "line ends anywhere",
          "IS12642 ORIGINATOR \"me\" DESCRIPTOR\n\"chart\" CREATED \"t\" NUMBER_OF_FIELDS 2 "
          "BEGIN_DATA_FORMAT SAMPLE_ID\nLAB_L END_DATA_FORMAT NUMBER_OF_SETS 2 BEGIN_DATA 1 50\n2\n60 END_DATA",
          0, "", 2 },
        { "only blanks and comments", " \n# nothing\n\t\n", -1, "no data, file empty?\n", -1 },
        { "header keywords missing still parses",
          cgatsText("FILE_DESCRIPTOR \"d\"\n", kBody), 0, "ORIGINATOR is missing\nCREATED is missing\n", 2 },
        { "empty quoted values count as present",
          cgatsText("ORIGINATOR \"\"\nDESCRIPTOR \"\"\nCREATED \"\"\n", kBody), 0, "", 2 },
        { "no data block", cgatsText(fullHeader(), ""), -1, missingData, -1 },
        { "only an identifier", "IS12642\n", -1, missingHeader + missingData, -1 },
        { "fields from the format",
          cgatsText(fullHeader(), "BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\n"
                                  "NUMBER_OF_SETS 2\nBEGIN_DATA\n1 50\n2 60\nEND_DATA\n"),
          0, "", 2 },
        { "declared fields differ from the format",
          cgatsText(fullHeader(), "NUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\n"),
          -1, "", -1 },
        { "sets derived, wrong value count",
          cgatsText(fullHeader(), "BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\n"
                                  "BEGIN_DATA\n1 50 2 60 3\nEND_DATA\n"),
          -1, "illegal number of data sets\n", 2 },
        { "more sets than declared",
          cgatsText(fullHeader(), "BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\n"
                                  "NUMBER_OF_SETS 2\nBEGIN_DATA\n1 50 2 60 3 70\nEND_DATA\n"),
          -1, "illegal number of data sets\n", 2 },
        { "quoted set count", cgatsText(fullHeader(), "NUMBER_OF_SETS \"2\"\n"), -1, "", -1 },
        { "text ends inside data",
          cgatsText(fullHeader(), "BEGIN_DATA_FORMAT\nSAMPLE_ID\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\n"),
          -1, "", -1 },
        { "lower-case keyword is illegal but harmless",
          cgatsText(fullHeader() + "originator \"x\"\n", kBody), 0, "illegal keyword: <originator>\n", 2 },
        { "unquoted keyword value",
          cgatsText("ORIGINATOR me\n", kBody), -1, "illegal keyword value for ORIGINATOR in line 3\n", -1 },
        { "data before format",
          cgatsText(fullHeader(), "NUMBER_OF_SETS 1\nBEGIN_DATA\n1\nEND_DATA\n"),
          -1, "BEGIN_DATA_FORMAT is needed before BEGIN_DATA\n", 1 },
        { "zero fields before format",
          cgatsText(fullHeader(), "NUMBER_OF_FIELDS 0\nBEGIN_DATA_FORMAT\nA\nEND_DATA_FORMAT\n"),
          -1, "NUMBER_OF_FIELDS has to be defined before BEGIN_DATA_FORMAT\n", -1 },
        { "zero sets before data",
          cgatsText(fullHeader(), "BEGIN_DATA_FORMAT\nA\nEND_DATA_FORMAT\nNUMBER_OF_SETS 0\nBEGIN_DATA\nEND_DATA\n"),
          -1, "NUMBER_OF_SETS has to be defined before BEGIN_DATA\n", 0 },
        { "number in a data format",
          cgatsText(fullHeader(), "BEGIN_DATA_FORMAT\nA 5\nEND_DATA_FORMAT\n"), -1, "", -1 },
        { "maker header", "Korvelmark Velt lux Reference File\n" + fullHeader() + kBody, 0, "", 2 },
        { "maker header with a wrong word", "Korvelmark Velt lux Reference Filet\n" + fullHeader() + kBody,
          -1, "This is not a valid Velt file\n", -1 },
        { "maker header with a string", "Korvelmark Velt \"lux\" Reference File\n" + fullHeader() + kBody,
          -1, "This is not a valid Velt file\n", -1 },
        { "first token of any kind is skipped", "\"id\"\n" + fullHeader() + kBody, 0, "", 2 },
        // Sound limits for outside input.
        { "absurd set count", cgatsText(fullHeader(), "NUMBER_OF_SETS 999999999999\n"), -1,
          "NUMBER_OF_SETS 999999999999 is out of range\n", -1 },
        { "set count above the limit", cgatsText(fullHeader(), "NUMBER_OF_SETS 200001\n"), -1,
          "NUMBER_OF_SETS 200001 is out of range\n", -1 },
        { "absurd field count", cgatsText(fullHeader(), "NUMBER_OF_FIELDS 5000\n"), -1,
          "NUMBER_OF_FIELDS 5000 is out of range\n", -1 },
        { "fields times sets too large",
          cgatsText(fullHeader(), "NUMBER_OF_FIELDS 2000\nBEGIN_DATA_FORMAT\n" + QByteArray("A ").repeated(2000)
                                      + "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 100000\nBEGIN_DATA\n1\nEND_DATA\n"),
          -1, "too many data values\n", 100000 },
        { "data block with zero fields, sets given",
          cgatsText(fullHeader(), "BEGIN_DATA_FORMAT\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 2\nEND_DATA\n"),
          -1, "DATA_FORMAT defines no field\n", 2 },
        { "data block with zero fields, sets derived",
          cgatsText(fullHeader(), "BEGIN_DATA_FORMAT\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n"),
          -1, "DATA_FORMAT defines no field\n", -1 },
    };
    for (const ParseCase& c : cases) {
        // Adds the case name to a failure message, since every case fails on the same source
        // lines.
        SCOPED_TRACE(c.name);
        Parsed p(c.text);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.parser->parseErrorText, c.errors);
        EXPECT_EQ(p.parser->numberOfSets, c.sets);
    }
}

// Reads and writes cells by column name and by column index; both ways have to reach the same
// cell. Rows and columns count from 0.
TEST(ISO12642_ParserTest, ValuesAndColumns)
{
    Parsed p(cgatsText(fullHeader(), kBody));
    // ASSERT ends the test here on failure, because the lookups below mean nothing without a
    // parsed table.
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.parser->numberOfFields, 2);
    EXPECT_EQ(p.parser->getColumnValue(1, "LAB_L"), "60");
    EXPECT_EQ(p.parser->getColumnValue(0, 0), "1");
    EXPECT_EQ(p.parser->getOrderedColumns(), QStringList({ "SAMPLE_ID", "LAB_L" }));
    EXPECT_EQ(p.parser->keywordValues.value("DESCRIPTOR"), "chart");
    // isNull rather than isEmpty: a keyword that was never given has to differ from one given as
    // an empty string.
    EXPECT_TRUE(p.parser->keywordValues.value("MANUFACTURER").isNull());
    EXPECT_EQ(p.parser->columnIndex("LAB_A"), -1);

    // Out-of-range reads give null strings; writes past a row fail.
    EXPECT_TRUE(p.parser->getColumnValue(-1, 0).isNull());
    // The table has rows 0 and 1 and columns 0 and 1, so index 2 is the first one outside in
    // either direction.
    EXPECT_TRUE(p.parser->getColumnValue(2, 0).isNull());
    EXPECT_TRUE(p.parser->getColumnValue(0, 2).isNull());
    EXPECT_TRUE(p.parser->getColumnValue(0, "NOPE").isNull());
    EXPECT_FALSE(p.parser->setColumnValue(0, 2, "x"));
    EXPECT_FALSE(p.parser->setColumnValue(-1, 0, "x"));
    EXPECT_FALSE(p.parser->setColumnValue(0, "NOPE", "x"));
    // Rows run from 0 to kMaxSets - 1, so this is the first row number that has to be refused,
    // whatever the table holds.
    EXPECT_FALSE(p.parser->setColumnValue(ISO12642_Parser::kMaxSets, 0, "x"));
    // Written by name and read back by index 0, which shows that both refer to one cell.
    EXPECT_TRUE(p.parser->setColumnValue(1, "SAMPLE_ID", "B"));
    EXPECT_EQ(p.parser->getColumnValue(1, 0), "B");
}

// Checks what the constructor alone sets up. parse() isn't called, so the empty buffer plays no
// part in the values.
TEST(ISO12642_ParserTest, ConstructedState)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    ISO12642_QFile_Scanner scanner(&buffer);
    ISO12642_Parser parser(scanner);
    const QStringList columns = parser.getDefinedColumns();
    // Size, first and last entry pin the predefined column list; ASSERT also keeps first() and
    // last() from running on an empty list.
    ASSERT_EQ(columns.size(), 35);
    EXPECT_EQ(columns.first(), "SAMPLE_ID");
    EXPECT_EQ(columns.last(), "STDEV_DE");
    EXPECT_EQ(parser.getStandardKeywords().size(), 17);
    EXPECT_EQ(parser.keywordType("SERIAL"), Keyword::String);
    // 0 is the answer for a name that isn't a known keyword, so it can't serve as a keyword type.
    EXPECT_EQ(parser.keywordType("NOPE"), 0);
    // -1 means not known yet, which keeps an absent count apart from a declared 0.
    EXPECT_EQ(parser.numberOfFields, -1);
    EXPECT_EQ(parser.numberOfSets, -1);
    EXPECT_TRUE(parser.parseErrorText.isEmpty());
}

// Without NUMBER_OF_SETS the table has to grow while values arrive, and the set count is worked
// out from them at the end.
TEST(ISO12642_ParserTest, TableGrowsWithoutSetCount)
{
    QByteArray data;
    // Row i holds i and 2 * i, so a value shows which row it came from: row 149 has 298 in LAB_L.
    for (int i = 0; i < 150; ++i)
        data += QByteArray::number(i) + " " + QByteArray::number(i * 2) + "\n";
    Parsed p(cgatsText(fullHeader(), "BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\nBEGIN_DATA\n"
                                         + data + "END_DATA\n"));
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.parser->numberOfSets, 150);
    // The table holds more rows than there are sets: 200 allocated for 150 filled. Loops over the
    // data have to use numberOfSets, as rows 150 to 199 exist but read as null strings.
    EXPECT_EQ(p.parser->dataRowCount(), 200);
    EXPECT_EQ(p.parser->getColumnValue(149, "LAB_L"), "298");
    EXPECT_TRUE(p.parser->getColumnValue(150, 0).isNull());
    EXPECT_TRUE(p.parser->getColumnValue(199, 1).isNull());
}

// Covers the ways in which a text brings in names of its own, and what happens when a name occurs
// twice.
TEST(ISO12642_ParserTest, KeywordsAndColumns)
{
    // KEYWORD declares a header keyword and a user column.
    Parsed k(cgatsText(fullHeader() + "KEYWORD \"SAMPLE_LOC\"\nSAMPLE_LOC \"A1\"\n", kBody));
    EXPECT_EQ(k.result, 0);
    EXPECT_TRUE(k.parser->parseErrorText.isEmpty());
    EXPECT_EQ(k.parser->keywordValues.value("SAMPLE_LOC"), "A1");
    // The single KEYWORD line puts the name into the user columns and also into the full list of
    // defined columns.
    EXPECT_TRUE(k.parser->getUserColumns().contains("SAMPLE_LOC"));
    EXPECT_TRUE(k.parser->getDefinedColumns().contains("SAMPLE_LOC"));

    // A keyword given twice keeps both values run together.
    Parsed twice(cgatsText("ORIGINATOR \"A\"\nORIGINATOR \"B\"\n", kBody));
    EXPECT_EQ(twice.parser->keywordValues.value("ORIGINATOR"), "AB");

    // Undefined format columns are defined on the fly.
    Parsed onTheFly(cgatsText(fullHeader(), "BEGIN_DATA_FORMAT\nMY_COL\nEND_DATA_FORMAT\n"
                                            "BEGIN_DATA\n1.5e-3\n\"x y\"\nEND_DATA\n"));
    ASSERT_EQ(onTheFly.result, 0);
    // The scanner classes 1.5e-3 as a symbol, not a number, yet the cell keeps the text unchanged.
    // The quoted value keeps its blank and counts as one value, so one column gives two sets.
    EXPECT_EQ(onTheFly.parser->getColumnValue(0, "MY_COL"), "1.5e-3");
    EXPECT_EQ(onTheFly.parser->getColumnValue(1, "MY_COL"), "x y");
    EXPECT_EQ(onTheFly.parser->numberOfSets, 2);

    // A repeated name keeps its last position.
    Parsed repeated(cgatsText(fullHeader(), "BEGIN_DATA_FORMAT\nA B A\nEND_DATA_FORMAT\n"
                                            "BEGIN_DATA\n1 2 3\nEND_DATA\n"));
    ASSERT_EQ(repeated.result, 0);
    // The fields are A, B, A at positions 0, 1, 2. The later A wins, so a lookup by name reads the
    // third value, 3, and position 0 has no name left.
    EXPECT_EQ(repeated.parser->columnIndex("A"), 2);
    EXPECT_EQ(repeated.parser->getOrderedColumns(), QStringList({ QString(), "B" }));
    EXPECT_EQ(repeated.parser->getColumnValue(0, "A"), "3");
}

// Large hostile texts parse in bounded work and memory.
TEST(ISO12642_ParserTest, HostileTextsStayBounded)
{
    // Large enough that work growing with the square of the input would show up as a very long
    // run.
    const int n = 50000;
    QByteArray keywords, repeated, format;
    for (int i = 0; i < n; ++i) {
        keywords += "KEYWORD \"K" + QByteArray::number(i) + "\"\n";
        repeated += "ORIGINATOR \"abcdefgh\"\n";
    }
    // One name more than kMaxFields, so the format is refused at its last column and not earlier
    // for another reason.
    for (int i = 0; i < ISO12642_Parser::kMaxFields + 1; ++i)
        format += "K" + QByteArray::number(i) + " ";

    Parsed many(cgatsText(fullHeader() + keywords, "BEGIN_DATA_FORMAT\n" + format + "\nEND_DATA_FORMAT\n"));
    EXPECT_EQ(many.result, -1);
    EXPECT_EQ(many.parser->parseErrorText, "too many columns in DATA_FORMAT\n");
    // The format reuses names K0, K1 and so on that the KEYWORD lines have declared, so it adds no
    // user column and the count stays at n.
    EXPECT_EQ(many.parser->getUserColumns().size(), n);

    Parsed twice(cgatsText(repeated, kBody));
    EXPECT_EQ(twice.result, 0);
    // Eight letters appended 50000 times give 400000 characters; a dropped or cut value would
    // change the size.
    EXPECT_EQ(twice.parser->keywordValues.value("ORIGINATOR").size(), 8 * n);
}

TEST(ISO12642_ParserTest, MalformedTruncationsFailCleanly)
{
    // Every prefix of a valid text parses without crash or hang; only the whole text succeeds
    // once the data block is complete.
    const QByteArray text = cgatsText(fullHeader() + "KEYWORD \"SAMPLE_LOC\"\n", kBody);
    // The line ends in both search strings keep BEGIN_DATA_FORMAT and END_DATA_FORMAT from
    // matching. Adding 8, the length of END_DATA, puts endData just behind the word and before its
    // line end, because the scanner completes a symbol at the end of the text as well.
    const int endData = text.indexOf("END_DATA\n", text.indexOf("BEGIN_DATA\n")) + 8;
    // Starts with the empty text and includes the full one, hence <=. Cuts fall inside words,
    // quoted strings and numbers too.
    for (int n = 0; n <= text.size(); ++n) {
        SCOPED_TRACE(n);
        Parsed p(text.left(n));
        if (n >= endData)
            EXPECT_EQ(p.result, 0);
        else
            EXPECT_EQ(p.result, -1);
    }
}

} // namespace
