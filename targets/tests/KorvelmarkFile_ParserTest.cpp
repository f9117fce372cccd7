/*
 * Feeds complete CGATS texts to the parser and checks its return code, its error text and what it
 * kept. A text is a first line, fullHeader(), usually one optional block, and kBody; ParsedText
 * parses it on construction and exposes the result and the parser. A bad block does not make the
 * result negative: the parser notes the reason in parseErrorText and goes on at top level, so the
 * exact order of messages shows where it resumed. The last test cuts one text at each length to
 * separate such recoverable trouble from a file that ends too early.
 */
#include "KorvelmarkFile_Parser.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "CgatsTestSupport.h"
#include "LinearizationParser.h"

namespace {

using Parsed = ParsedText<KorvelmarkFile_Parser>;

// R_380 is one of the columns defined at construction, so this table parses with or without a
// spectrum block in front of it.
const QByteArray kBody = "NUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID R_380\nEND_DATA_FORMAT\n"
                         "NUMBER_OF_SETS 1\nBEGIN_DATA\n1 0.5\nEND_DATA\n";

// The inner text has to end in white space, or its last token would run into END_SPECTRUM.
QByteArray spectrumBlock(const QByteArray& inner)
{
    return "BEGIN_SPECTRUM\n" + inner + "END_SPECTRUM\n";
}

TEST(KorvelmarkFile_ParserTest, ConstructedState)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    ISO12642_QFile_Scanner scanner(&buffer);
    KorvelmarkFile_Parser parser(scanner);
    const QStringList columns = parser.getDefinedColumns();
    // 38 fixed names come first (indices 0 to 37), then R_300 to R_800 in steps of 5: 101 names,
    // 139 together.
    ASSERT_EQ(columns.size(), 139);
    EXPECT_EQ(columns.at(35), "CMY_C");
    EXPECT_EQ(columns.at(38), "R_300");
    EXPECT_EQ(columns.at(137), "R_795");
    EXPECT_EQ(columns.last(), "R_800");
    // -1 marks a spectrum value that has not been read, which keeps it apart from a start of 0.
    EXPECT_EQ(parser.spectrumStart(), -1);
    EXPECT_EQ(parser.spectrumEnd(), -1);
    EXPECT_EQ(parser.spectrumInc(), -1);
    EXPECT_EQ(parser.spectrumCol(), -1);
    EXPECT_FALSE(parser.hasLinearizationForColor("CYAN"));
    EXPECT_TRUE(parser.getPatchPositionsString().isNull());
    EXPECT_EQ(KorvelmarkFile_Parser::colorIndex("BLACK"), 3);
    // Colour names are case-sensitive, and an unknown name gives -1 instead of an index.
    EXPECT_EQ(KorvelmarkFile_Parser::colorIndex("black"), -1);
}

// One spectrum block with the state expected after the whole file is parsed. Values read before an
// error stay set, so start, end and inc also show how far the block was read.
struct SpectrumCase {
    const char* name;
    QByteArray block;
    int result;
    QString errors;
    int start, end, inc;
    // Columns appended after the 139 defined at construction. The end is exclusive: 380 to 730 by
    // 10 gives (730 - 380) / 10 = 35.
    int addedColumns;
};

TEST(KorvelmarkFile_ParserTest, SpectrumBlocks)
{
    // After a failed block the cause comes first, then BEGIN_SPECTRUM as an illegal keyword, then
    // the keywords left over at top level. Numbers left over add no message: after FOO,
    // SPECTRUM_END is reported but its 730 is not. In the case near the integer limit, the second
    // column would be 2147484000, beyond a 32-bit int, so the step must not be added blindly.
    const SpectrumCase cases[] = {
        { "complete block", spectrumBlock("SPECTRUM_START 380\nSPECTRUM_END 730\nSPECTRUM_INC 10\n"),
          0, "", 380, 730, 10, 35 },
        { "start not below end", spectrumBlock("SPECTRUM_START 730\nSPECTRUM_END 380\nSPECTRUM_INC 10\n"),
          0, "", 730, 380, 10, 0 },
        { "increment missing", spectrumBlock("SPECTRUM_START 380\nSPECTRUM_END 730\n"),
          0, "SPECTRUM_INC is undefined\nillegal keyword: <BEGIN_SPECTRUM>\nillegal keyword: <END_SPECTRUM>\n",
          380, 730, -1, 0 },
        { "all missing", spectrumBlock(""), 0,
          "SPECTRUM_START is undefined\nSPECTRUM_END is undefined\nSPECTRUM_INC is undefined\n"
          "illegal keyword: <BEGIN_SPECTRUM>\nillegal keyword: <END_SPECTRUM>\n", -1, -1, -1, 0 },
        { "start twice", spectrumBlock("SPECTRUM_START 380\nSPECTRUM_START 390\n"), 0,
          "SPECTRUM_START is already defined\nillegal keyword: <BEGIN_SPECTRUM>\n"
          // parse() then meets the rest of the block at top level.
          "illegal keyword: <SPECTRUM_START>\nillegal keyword: <END_SPECTRUM>\n", 380, -1, -1, 0 },
        { "float start", spectrumBlock("SPECTRUM_START 380.5\n"), 0,
          "INTEGER required as parameter of SPECTRUM_START\nillegal keyword: <BEGIN_SPECTRUM>\n"
          "illegal keyword: <END_SPECTRUM>\n", -1, -1, -1, 0 },
        // Sound ends of blocks that would otherwise never finish.
        { "zero increment", spectrumBlock("SPECTRUM_START 380\nSPECTRUM_END 730\nSPECTRUM_INC 0\n"), 0,
          "SPECTRUM_INC has to be above 0\nillegal keyword: <BEGIN_SPECTRUM>\nillegal keyword: <END_SPECTRUM>\n",
          380, 730, 0, 0 },
        { "negative increment", spectrumBlock("SPECTRUM_START 380\nSPECTRUM_END 730\nSPECTRUM_INC -5\n"), 0,
          "SPECTRUM_INC has to be above 0\nillegal keyword: <BEGIN_SPECTRUM>\nillegal keyword: <END_SPECTRUM>\n",
          380, 730, -5, 0 },
        { "unknown symbol in block", spectrumBlock("SPECTRUM_START 380\nFOO\nSPECTRUM_END 730\n"), 0,
          "illegal symbol in spectrum block: <FOO>\nillegal keyword: <BEGIN_SPECTRUM>\nillegal keyword: <FOO>\n"
          "illegal keyword: <SPECTRUM_END>\nillegal keyword: <END_SPECTRUM>\n", 380, -1, -1, 0 },
        { "too many columns",
          spectrumBlock("SPECTRUM_START 0\nSPECTRUM_END 2000000000\nSPECTRUM_INC 1\n"), 0,
          "too many spectral columns\nillegal keyword: <BEGIN_SPECTRUM>\nillegal keyword: <END_SPECTRUM>\n",
          0, 2000000000, 1, 0 },
        { "end near the integer limit",
          spectrumBlock("SPECTRUM_START 2147483000\nSPECTRUM_END 2147483647\nSPECTRUM_INC 1000\n"), 0, "",
          2147483000, 2147483647, 1000, 1 },
        { "number ends the block", "BEGIN_SPECTRUM\n5\n", 0, "illegal keyword: <BEGIN_SPECTRUM>\n", -1, -1, -1, 0 },
    };
    for (const SpectrumCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p("IS12642\n" + fullHeader() + c.block + kBody);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.parser->parseErrorText, c.errors);
        EXPECT_EQ(p.parser->spectrumStart(), c.start);
        EXPECT_EQ(p.parser->spectrumEnd(), c.end);
        EXPECT_EQ(p.parser->spectrumInc(), c.inc);
        EXPECT_EQ(p.parser->getDefinedColumns().size(), 139 + c.addedColumns);
    }

    // Blanks replace the line feeds here: tokens need white space between them, not a line each.
    Parsed p("IS12642\n" + fullHeader() + spectrumBlock("SPECTRUM_START 380 SPECTRUM_END 730 SPECTRUM_INC 10 ")
             + kBody);
    const QStringList columns = p.parser->getDefinedColumns();
    // The block appends its columns even where the name exists already, so R_380 is now in the
    // list twice.
    EXPECT_EQ(columns.at(139), "R_380");
    // 720 is the last step below the exclusive end of 730.
    EXPECT_EQ(columns.last(), "R_720");
    EXPECT_EQ(p.parser->getColumnValue(0, "R_380"), "0.5");
}

TEST(KorvelmarkFile_ParserTest, Linearization)
{
    const QByteArray cyan = "CYAN: 0 10 20 30 40 50 60 70 80 90\n";
    {
        SCOPED_TRACE("one colour, block ended by a keyword");
        // A linearization block has no end keyword. NUMBER_OF_FIELDS from kBody ends it and must
        // still be handled as a keyword, or the table after it could not be read.
        Parsed p("IS12642\n" + fullHeader() + "LINEARIZATION:\n" + cyan + kBody);
        EXPECT_EQ(p.result, 0);
        EXPECT_TRUE(p.parser->parseErrorText.isEmpty());
        EXPECT_TRUE(p.parser->hasLinearizationForColor("CYAN"));
        EXPECT_FALSE(p.parser->hasLinearizationForColor("MAGENTA"));
        EXPECT_FALSE(p.parser->hasLinearizationForColor("cyan"));
        EXPECT_DOUBLE_EQ(p.parser->linearizationValue("CYAN", 9), 90.0);
        // An index outside 0 to 9 or an unknown colour reads as 0.0, the same as a stored zero
        // such as CYAN's first value. Only hasLinearizationForColor tells them apart.
        EXPECT_DOUBLE_EQ(p.parser->linearizationValue("CYAN", 10), 0.0);
        EXPECT_DOUBLE_EQ(p.parser->linearizationValue("CYAN", -1), 0.0);
        EXPECT_DOUBLE_EQ(p.parser->linearizationValue("GREEN", 1), 0.0);
    }
    {
        SCOPED_TRACE("nine values, decimal commas, later colour overwrites");
        // The second BLACK line replaces the first value by value. MAGENTA is one value short:
        // NEXT stands where the tenth should be, which ends the block with an error.
        Parsed p("IS12642\n" + fullHeader()
                 + "LINEARIZATION:\nBLACK: 1 2 3 4 5 6 7 8 9 10\nBLACK: 0,5 1,25 2 3 4 5 6 7 8 -9,5\n"
                   "MAGENTA: 1 2 3 4 5 6 7 8 9 NEXT\n"
                 + kBody);
        EXPECT_EQ(p.result, 0);
        EXPECT_EQ(p.parser->parseErrorText,
                  "INTERGER or FLOAT value required as linearization value\n"
                  "illegal keyword: <LINEARIZATION:>\nillegal keyword: <NEXT>\n");
        // 0,5 and 0.5 mean the same number, whatever the locale of the run.
        EXPECT_DOUBLE_EQ(p.parser->linearizationValue("BLACK", 0), 0.5);
        EXPECT_DOUBLE_EQ(p.parser->linearizationValue("BLACK", 1), 1.25);
        EXPECT_DOUBLE_EQ(p.parser->linearizationValue("BLACK", 9), -9.5);
        // The nine values read before the error are kept, and the colour counts as present.
        EXPECT_TRUE(p.parser->hasLinearizationForColor("MAGENTA"));
        EXPECT_DOUBLE_EQ(p.parser->linearizationValue("MAGENTA", 8), 9.0);
    }
    {
        SCOPED_TRACE("linearization parser reads only the block");
        ParsedText<LinearizationParser> p("IS12642\n" + fullHeader() + "LINEARIZATION:\n" + cyan + kBody);
        EXPECT_EQ(p.result, 0);
        EXPECT_DOUBLE_EQ(p.parser->linearizationValue("CYAN", 5), 50.0);
        // No header keyword is stored and the set count keeps its start value of -1, so neither
        // the header nor the table has been taken in.
        EXPECT_TRUE(p.parser->keywordValues.isEmpty());
        EXPECT_EQ(p.parser->numberOfSets, -1);
    }
    {
        SCOPED_TRACE("linearization parser without a block");
        ParsedText<LinearizationParser> p("IS12642\n" + fullHeader() + kBody);
        // A missing block shows only in the result; no error text is added.
        EXPECT_EQ(p.result, -1);
        EXPECT_TRUE(p.parser->parseErrorText.isEmpty());
    }
}

TEST(KorvelmarkFile_ParserTest, PatchPositionsAndPlainFiles)
{
    Parsed p("Korvelmark Velt lux Reference File\n" + fullHeader()
             + "RELATIVE_PATCH_POSITIONS_TR_YF \"0.1 0.2\"\n" + kBody);
    EXPECT_EQ(p.result, 0);
    EXPECT_TRUE(p.parser->parseErrorText.isEmpty());
    EXPECT_EQ(p.parser->getPatchPositionsString(), "0.1 0.2");

    // A number where a quoted string is expected is passed over: the position string stays null
    // and the parse still succeeds.
    Parsed number("IS12642\n" + fullHeader() + "RELATIVE_PATCH_POSITIONS_TR_YF 5\n" + kBody);
    EXPECT_EQ(number.result, 0);
    EXPECT_TRUE(number.parser->getPatchPositionsString().isNull());

    Parsed unknown("IS12642\n" + fullHeader() + "BEGIN_SOMETHING\n" + kBody);
    EXPECT_EQ(unknown.result, 0);
    EXPECT_EQ(unknown.parser->parseErrorText, "illegal keyword: <BEGIN_SOMETHING>\n");
}

TEST(KorvelmarkFile_ParserTest, MalformedSpectrumTruncations)
{
    const QByteArray text = "Korvelmark Velt lux Reference File\n" + fullHeader()
        + spectrumBlock("SPECTRUM_START 380\nSPECTRUM_END 390\nSPECTRUM_INC 10\n")
        + "LINEARIZATION:\nCYAN: 0 10 20 30 40 50 60 70 80 90\n" + kBody;
    // The range includes the empty text (n = 0) and the full one (n = size).
    for (int n = 0; n <= text.size(); ++n) {
        SCOPED_TRACE(n);
        Parsed p(text.left(n));
        // The last character is the line feed after END_DATA, so a text without it is still
        // complete. One character less leaves END_DAT, and that and each shorter text must fail.
        EXPECT_EQ(p.result, n >= text.size() - 1 ? 0 : -1);
    }
}

} // namespace
