/*
 * Feeds byte strings to ISO12642_QFile_Scanner and checks the tokens, their text, the line count
 * and the single characters it returns. Each test opens a QBuffer, hands its address to the
 * scanner and calls scan() until END_OF_TEXT, reading the token's text or line number after each
 * call because both describe the latest token. The buffer is declared before the scanner so that
 * it outlives it. Parser behaviour isn't involved here: words without a token of their own, such
 * as ORIGINATOR, simply come back as SYMBOL.
 */
#include "ISO12642_QFile_Scanner.h"

#include <string>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

namespace {

using Tok = std::pair<int, std::string>;
using S = ISO12642_Scanner;

// Collects type and text of each token up to the end of the text. END_OF_TEXT itself isn't stored,
// so an empty list means that the text held no complete token.
std::vector<Tok> scanAll(const QByteArray& text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    ISO12642_QFile_Scanner scanner(&buffer);
    std::vector<Tok> tokens;
    // The bound turns a scanner that never reaches the end into a failed comparison instead of a
    // hang. A text with more than 10000 tokens would be cut off here.
    for (int guard = 0; guard < 10000; ++guard) {
        const int t = scanner.scan();
        if (t == S::END_OF_TEXT)
            break;
        // The pair holds a std::string, so the characters are copied before the next scan()
        // changes the scanner's text.
        tokens.emplace_back(t, scanner.dataAsCharPtr());
    }
    return tokens;
}

// One text with its full token list, in order.
struct ScanCase {
    const char* name;
    QByteArray text;
    std::vector<Tok> expected;
};

TEST(ISO12642_ScannerTest, TokensOfTexts)
{
    // Literals such as "12\xe4" "3" are split on purpose: a hex escape takes in all hex digits
    // that follow, so the 3 would become part of it. In 1.2.3 the second point ends the number 1.2
    // and is then skipped as punctuation, which leaves the integer 3.
    const ScanCase cases[] = {
        { "empty device", QByteArray(), {} },
        { "only blanks and comment", QByteArray(" \t\r\n# comment \"x\"\n"), {} },
        { "symbol at end without line end", QByteArray("ABC"), { { S::SYMBOL, "ABC" } } },
        { "open string at end", QByteArray("\"abc def"), {} },
        { "string keeps everything", QByteArray("\"a # b\nc\""), { { S::STRING, "a # b\nc" } } },
        { "decimal comma", QByteArray("12,5 "), { { S::FLOAT, "12.5" } } },
        { "second point", QByteArray("1.2.3 "), { { S::FLOAT, "1.2" }, { S::INTEGER, "3" } } },
        { "exponent is a symbol", QByteArray("1.5e-3 "), { { S::SYMBOL, "1.5e-3" } } },
        { "digits then letters", QByteArray("12AB "), { { S::SYMBOL, "12AB" } } },
        { "minus then letters", QByteArray("-abc "), { { S::SYMBOL, "-abc" } } },
        { "plus sign ignored", QByteArray("+5 "), { { S::INTEGER, "5" } } },
        { "negative number", QByteArray("-12.25 "), { { S::FLOAT, "-12.25" } } },
        { "lone minus", QByteArray("- x"), { { S::INTEGER, "-" }, { S::SYMBOL, "x" } } },
        { "point dropped in symbol", QByteArray("CGATS.17\n"), { { S::SYMBOL, "CGATS17" } } },
        { "keyword any case", QByteArray("begin_data\n"), { { S::BEGIN_DATA, "begin_data" } } },
        { "keyword before comment", QByteArray("BEGIN_DATA# rest 1 2\n3"),
          { { S::BEGIN_DATA, "BEGIN_DATA" }, { S::INTEGER, "3" } } },
        { "comma dropped after keyword", QByteArray("END_DATA,\n"), { { S::END_DATA, "END_DATA" } } },
        { "comma and digit make a symbol", QByteArray("END_DATA,5\n"), { { S::SYMBOL, "END_DATA5" } } },
        { "all keywords",
          QByteArray("IS12642 NUMBER_OF_FIELDS BEGIN_DATA_FORMAT END_DATA_FORMAT NUMBER_OF_SETS "
                     "BEGIN_DATA END_DATA KEYWORD ORIGINATOR\n"),
          { { S::IS12642, "IS12642" }, { S::NUMBER_OF_FIELDS, "NUMBER_OF_FIELDS" },
            { S::BEGIN_DATA_FORMAT, "BEGIN_DATA_FORMAT" }, { S::END_DATA_FORMAT, "END_DATA_FORMAT" },
            { S::NUMBER_OF_SETS, "NUMBER_OF_SETS" }, { S::BEGIN_DATA, "BEGIN_DATA" },
            { S::END_DATA, "END_DATA" }, { S::KEYWORD, "KEYWORD" }, { S::SYMBOL, "ORIGINATOR" } } },
        { "high bytes end numbers and vanish",
          QByteArray("12\xe4" "3 4.5\xfc" "6 -\xb0 A\xe4" "B \xe9x"),
          { { S::INTEGER, "12" }, { S::INTEGER, "3" }, { S::FLOAT, "4.5" }, { S::INTEGER, "6" },
            { S::INTEGER, "-" }, { S::SYMBOL, "AB" }, { S::SYMBOL, "x" } } },
        { "punctuation ignored at start", QByteArray("./(,x)\n"), { { S::SYMBOL, "x" } } },
        { "symbol starters", QByteArray("$a %b :c _d\n"),
          { { S::SYMBOL, "$a" }, { S::SYMBOL, "%b" }, { S::SYMBOL, ":c" }, { S::SYMBOL, "_d" } } },
        { "string ends a number", QByteArray("7\"s\""), { { S::INTEGER, "7" }, { S::STRING, "s" } } },
        { "0xFF reads as newline", QByteArray("A\xff" "B\n"), { { S::SYMBOL, "A" }, { S::SYMBOL, "B" } } },
        { "second 0xFF ends text, unfinished token dropped", QByteArray("A\xff" "B\xff" "C\n"),
          { { S::SYMBOL, "A" } } },
        { "second 0xFF after a whole token", QByteArray("A\xff" "B \xff" "C\n"),
          { { S::SYMBOL, "A" }, { S::SYMBOL, "B" } } },
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanAll(c.text), c.expected);
    }
}

// A caller may go on scanning after the end; it gets END_OF_TEXT again and an empty token text,
// not the last symbol.
TEST(ISO12642_ScannerTest, EndOfTextStaysEnd)
{
    QBuffer buffer;
    buffer.setData(QByteArray("X"));
    buffer.open(QIODevice::ReadOnly);
    ISO12642_QFile_Scanner scanner(&buffer);
    EXPECT_EQ(scanner.scan(), S::SYMBOL);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scanner.scan(), S::END_OF_TEXT);
    EXPECT_STREQ(scanner.dataAsCharPtr(), "");
}

// The line number is that of the reading position after a token, not of the token itself. A token
// closed by a line end therefore reports the following line.
TEST(ISO12642_ScannerTest, LineNumbers)
{
    struct LineCase {
        const char* name;
        QByteArray text;
        std::vector<int> lines; // line number after each token
    };
    // In the LF CR case X is closed by the line feed and gives 2. The carriage return after it
    // belongs to the same line end, Y's own line end gives 3, the second of the two carriage
    // returns gives 4, and Z's line feed 5. In the first case Z has no line end, yet 4 is
    // reported, since the end of the text reads as one.
    const LineCase cases[] = {
        { "CR LF counts once", QByteArray("X\r\nY\nZ"), { 2, 3, 4 } },
        { "LF CR counts once", QByteArray("X\n\rY\r\rZ\n"), { 2, 3, 5 } },
        { "line ends in strings and comments", QByteArray("\"a\nb\" # c\r\nQ\n"), { 2, 4 } },
        { "first token on line 1", QByteArray("A B\n"), { 1, 2 } },
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.text);
        buffer.open(QIODevice::ReadOnly);
        ISO12642_QFile_Scanner scanner(&buffer);
        std::vector<int> lines;
        while (scanner.scan() != S::END_OF_TEXT)
            lines.push_back(scanner.lineNumber());
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(ISO12642_ScannerTest, UngetCharAndKeywordLookup)
{
    QBuffer buffer;
    buffer.setData(QByteArray("b"));
    buffer.open(QIODevice::ReadOnly);
    ISO12642_QFile_Scanner scanner(&buffer);
    // 0 means the character was taken back. The two refused bytes must not disturb it, which the
    // next getChar() shows.
    EXPECT_EQ(scanner.ungetChar('a'), 0);
    EXPECT_EQ(scanner.ungetChar(char(0x80)), -1);
    EXPECT_EQ(scanner.ungetChar(char(0xFF)), -1);
    EXPECT_EQ(scanner.getChar(), 'a'); // still the first pushed-back character
    EXPECT_EQ(scanner.getChar(), 'b');
    // The text has no line end; the scanner supplies one before reporting -1, and this is what
    // closes a last symbol.
    EXPECT_EQ(scanner.getChar(), '\n');
    EXPECT_EQ(scanner.getChar(), -1);

    // The lookup ignores case but needs the whole word: BEGIN_DAT is no keyword.
    EXPECT_EQ(S::symbol2Token("Number_Of_Sets"), S::NUMBER_OF_SETS);
    EXPECT_EQ(S::symbol2Token("keyword"), S::KEYWORD);
    EXPECT_EQ(S::symbol2Token("BEGIN_DAT"), S::SYMBOL);
    EXPECT_EQ(S::symbol2Token("ORIGINATOR"), S::SYMBOL);
}

// The result joins a name for the token type passed in with the text of the latest scanned token.
TEST(ISO12642_ScannerTest, Token2Symbol)
{
    QBuffer buffer;
    // With its label and brackets the long symbol would take 160 characters, more than the 99
    // expected below, so it exercises the cut.
    buffer.setData(QByteArray("42 NUMBER_OF_SETS ") + QByteArray(150, 'x') + "\n");
    buffer.open(QIODevice::ReadOnly);
    ISO12642_QFile_Scanner scanner(&buffer);
    ASSERT_EQ(scanner.scan(), S::INTEGER);
    EXPECT_STREQ(scanner.token2Symbol(S::INTEGER), "<Integer>(42)");
    // For a type without a name the brackets hold the type's number, not the token text 42.
    EXPECT_STREQ(scanner.token2Symbol(S::Token_t(13)), "unknown(13)");
    // The argument needn't match the latest token: the name changes, the text stays 42.
    EXPECT_STREQ(scanner.token2Symbol(S::END_OF_TEXT), "<end-of-input>(42)");
    ASSERT_EQ(scanner.scan(), S::NUMBER_OF_SETS);
    EXPECT_STREQ(scanner.token2Symbol(S::NUMBER_OF_SETS), "NUMBER_OF_SETS(NUMBER_OF_SETS)");
    ASSERT_EQ(scanner.scan(), S::SYMBOL);
    const std::string longText = scanner.token2Symbol(S::SYMBOL);
    EXPECT_EQ(longText.size(), 99u);
    EXPECT_EQ(longText.substr(0, 9), "<Symbol>(");
}

} // namespace
