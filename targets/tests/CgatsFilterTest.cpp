/*
 * Runs short chart texts through the strong and the mild repair and compares the results character
 * for character, then looks at the string helpers and at the log, word list and blocks of a
 * CgatsFilter. The table-driven cases use two wrappers that hand over the text with its full
 * length. Tests on a filter object load a text with lade, call cgats_korrigieren_ and afterwards
 * read log(), woerter() or messungen(). Other tests pass repaired texts on to
 * KorvelmarkFile_Parser or try very long, truncated and noisy input. Each test builds its own
 * texts and filters, so the tests don't depend on their order.
 */
#include "CgatsFilter.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QByteArray>

#include <gtest/gtest.h>

#include "CgatsTestSupport.h"
#include "KorvelmarkFile_Parser.h"

namespace {

// The block that the strong repair puts below the identifier line; the mild repair leaves it out.
// Its last line is empty, so the expected texts go straight on with the next line of the chart.
const std::string kKommentar = "# hier kommt ein langer Kommentar.. \n# ... bis hier\n\n";

// The length goes along separately, so a text with a NUL inside reaches the filter whole and the
// filter itself decides where to stop.
std::string maxRepair(const std::string& text)
{
    return cgats_max_korrigieren(text.c_str(), text.size());
}

std::string mildRepair(const std::string& text)
{
    return cgats_korrigieren(text.c_str(), text.size());
}

// The texts are std::string and not char pointers because one case has a NUL in the middle, which
// needs an explicit length: 16 characters for "IS12642\nFOO\0BAR\n".
struct FilterCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Where an inserted line goes depends on what the text already has. A KEYWORD line for an unknown
// field goes above an existing NUMBER_OF_FIELDS line, otherwise directly below the first line and
// so above the comment block. Such an insertion moves the lines after it: in the case with the
// field XX the recorded NUMBER_OF_SETS line slides down by one and must still be the one that
// changes from 5 to 2.
TEST(CgatsFilterTest, StrongRepair)
{
    // Counts come from the lines found, without blank ones: the rows 1, 2, an empty line, 3 and 4
    // turn "NUMBER_OF_SETS 3" into 4. A count that is equal as a number stays as written, such as
    // 2.0 for two fields. In data rows 0,5 becomes 0.5, and what isn't a plain number gets quotes,
    // which includes 1e-3 and 12:30, while +5 and .5 stay bare. A line feed followed by a carriage
    // return is two line ends, hence the empty line between B and C.
    const FilterCase cases[] = {
        { "empty text", "", "" },
        { "identifier line kept", "IS12642\n", "IS12642\n" + kKommentar },
        { "14-character identifier kept", "ISO12642-2_ABC", "ISO12642-2_ABC\n" + kKommentar },
        { "other identifier commented out", "CGATS.17\n", "IS12642\n" + kKommentar + "# CGATS.17\n" },
        { "identifier with comment commented out", "IS12642 # x\n", "IS12642\n" + kKommentar + "# IS12642 # x\n" },
        { "line ends made uniform", "IS12642\r\nA\rB\n\rC",
          "IS12642\n" + kKommentar + "# A\n# B\n\n# C\n" },
        { "date line", "IS12642\nDate: 1,2,2020\n", "IS12642\n" + kKommentar + "CREATED \"\" # 1,2,2020\n" },
        { "header values quoted",
          "IS12642\nDESCRIPTOR My chart\nORIGINATOR \nCREATED \"t\"\nMANUFACTURER \"\"x\"\"\n",
          "IS12642\n" + kKommentar + "DESCRIPTOR \"My chart\"\nORIGINATOR \"\"\nCREATED \"t\"\nMANUFACTURER \"x\"\n" },
        { "number sign inside a quoted value is no comment",
          "IS12642\nORIGINATOR \"Strip #2 layout\"\nDESCRIPTOR Strip # note\n",
          "IS12642\n" + kKommentar + "ORIGINATOR \"Strip #2 layout\"\nDESCRIPTOR \"Strip\" # note\n" },
        { "header keyword without value position stays", "IS12642\nORIGINATOR\nKEYWORD\n",
          "IS12642\n" + kKommentar + "ORIGINATOR\nKEYWORD\n" },
        { "unknown and comment lines", "IS12642\nFOO bar\n\n# note\nGRAY_BALANCE 1\nCMY Target x\nCMYK Target y\n",
          "IS12642\n" + kKommentar + "# FOO bar\n\n# note\n# GRAY_BALANCE 1\n# CMY Target x\n# CMYK Target y\n" },
        { "field name spellings",
          "IS12642\nBEGIN_DATA_FORMAT\nSampleID Sample_Name Lab_L Lab_a Lab_b Yxy_Y\nEND_DATA_FORMAT\n",
          "IS12642\n" + kKommentar
              + "NUMBER_OF_FIELDS 6\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B XYY_CAPY\n"
                "END_DATA_FORMAT\n" },
        { "bare column line gets a format block", "IS12642\nSAMPLE_ID\tC\tM\tY\tK\n",
          "IS12642\n" + kKommentar
              + "NUMBER_OF_FIELDS 5\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\nEND_DATA_FORMAT\n" },
        { "unknown field declared, spectral names unified",
          "IS12642\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\nMYFIELD nm380 SPECTRAL_390\nEND_DATA_FORMAT\n",
          "IS12642\n" + kKommentar
              + "KEYWORD \"MYFIELD\"\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\nMYFIELD R_380 R_390\nEND_DATA_FORMAT\n" },
        { "unknown field without count line goes after the first line",
          "IS12642\nBEGIN_DATA_FORMAT\nSAMPLE_ID FOO\nEND_DATA_FORMAT\n",
          "IS12642\nKEYWORD \"FOO\"\n" + kKommentar
              + "NUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID FOO\nEND_DATA_FORMAT\n" },
        { "names on the block lines are not counted",
          "IS12642\nBEGIN_DATA_FORMAT SAMPLE_ID\nLAB_L\nEND_DATA_FORMAT LAB_A\n",
          "IS12642\n" + kKommentar + "NUMBER_OF_FIELDS 1\nBEGIN_DATA_FORMAT SAMPLE_ID\nLAB_L\nEND_DATA_FORMAT LAB_A\n" },
        { "set count corrected, comment kept",
          "IS12642\nNUMBER_OF_SETS 3 # old\nBEGIN_DATA\n1\n2\n\n3\n4\nEND_DATA\n",
          "IS12642\n" + kKommentar + "NUMBER_OF_SETS 4# old\nBEGIN_DATA\n1\n2\n\n3\n4\nEND_DATA\n" },
        { "field count corrected", "IS12642\nNUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\n",
          "IS12642\n" + kKommentar + "NUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\n" },
        { "right counts stay", "IS12642\nNUMBER_OF_FIELDS 2.0\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\n",
          "IS12642\n" + kKommentar + "NUMBER_OF_FIELDS 2.0\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\n" },
        { "data rows: commas, quotes, rows without words",
          "IS12642\nBEGIN_DATA\nA1 0,5 red\n-- ## x\n  \n7 +5 .5 1e-3 12:30\nEND_DATA\n",
          "IS12642\n" + kKommentar
              + "NUMBER_OF_SETS 3\nBEGIN_DATA\n\"A1\" 0.5 \"red\"\n\"--\" ## x\n  \n7 +5 .5 \"1e-3\" \"12:30\"\nEND_DATA\n" },
        { "already quoted values stay", "IS12642\nBEGIN_DATA\n\"A1\" \"x y\" 3\nEND_DATA\n",
          "IS12642\n" + kKommentar + "NUMBER_OF_SETS 1\nBEGIN_DATA\n\"A1\" \"x y\" 3\nEND_DATA\n" },
        { "two blocks each get counts",
          "IS12642\nBEGIN_DATA_FORMAT\nA\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n"
          "BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\n3 4\nEND_DATA\n",
          "IS12642\nKEYWORD \"A\"\n" + kKommentar
              + "NUMBER_OF_FIELDS 1\nBEGIN_DATA_FORMAT\nA\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1\nEND_DATA\n"
                "NUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\n"
                "BEGIN_DATA\n1 2\n3 4\nEND_DATA\n" },
        { "keyword line above a recorded set count",
          "IS12642\nNUMBER_OF_FIELDS 1\nNUMBER_OF_SETS 5\nBEGIN_DATA_FORMAT\nXX\nEND_DATA_FORMAT\nBEGIN_DATA\n1\n2\nEND_DATA\n",
          "IS12642\n" + kKommentar
              + "KEYWORD \"XX\"\nNUMBER_OF_FIELDS 1\nNUMBER_OF_SETS 2\nBEGIN_DATA_FORMAT\nXX\nEND_DATA_FORMAT\n"
                "BEGIN_DATA\n1\n2\nEND_DATA\n" },
        { "text after a NUL is ignored", std::string("IS12642\nFOO\0BAR\n", 16), "IS12642\n" + kKommentar + "# FOO\n" },
    };
    for (const FilterCase& c : cases) {
        // Puts the name of the case into a failure message; as the check below is an EXPECT, the
        // remaining cases still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(maxRepair(c.input), c.expected);
    }
}

TEST(CgatsFilterTest, MildRepair)
{
    // The mild repair differs in three ways: a missing identifier becomes CGATS.17 and not
    // IS12642, no comment block is added, and words in data rows such as A1 and red stay without
    // quotes. Unknown lines are still commented out and header values still quoted.
    const FilterCase cases[] = {
        { "empty text", "", "" },
        { "line ends made uniform", "A\r\nB\rD", "CGATS.17\n# A\n# B\n# D\n" },
        { "identifier kept, no comment", "IS12642\nDESCRIPTOR My chart\n", "IS12642\nDESCRIPTOR \"My chart\"\n" },
        { "data rows keep their words, commas become points",
          "IS12642\nNUMBER_OF_SETS 1\nBEGIN_DATA\nA1 0,5 red\nEND_DATA\n",
          "IS12642\nNUMBER_OF_SETS 1\nBEGIN_DATA\nA1 0.5 red\nEND_DATA\n" },
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mildRepair(c.input), c.expected);
    }
}

TEST(CgatsFilterTest, RepairOfOwnOutput)
{
    // Repair isn't idempotent. The first run turns CBTD into CBTD___, and the second finds CBTD
    // again in its own output, adds three more underscores and inserts a second comment block.
    // Code that repairs a text twice therefore gets a different text.
    const std::string once = maxRepair("IS12642\nDESCRIPTOR \"CBTD\"\n");
    EXPECT_EQ(once, "IS12642\n" + kKommentar + "DESCRIPTOR \"CBTD___\"\n");
    EXPECT_EQ(maxRepair(once), "IS12642\n" + kKommentar + kKommentar + "DESCRIPTOR \"CBTD______\"\n");
}

TEST(CgatsFilterTest, StringFunctions)
{
    std::string s = "aXbXc";
    // The return value is the number of replacements. The search goes on behind the inserted text;
    // if it looked at "XX" again, it would find X without end.
    EXPECT_EQ(suchenErsetzen(s, "X", "XX", 0), 2);
    EXPECT_EQ(s, "aXXbXXc");
    s = "aXbXc";
    // The search starts at index 2, so the X at index 1 stays and the one at index 3 is replaced.
    EXPECT_EQ(suchenErsetzen(s, std::string("X"), std::string("-"), 2), 1);
    EXPECT_EQ(s, "aXb-c");
    // An empty search text matches nothing, and a start behind the end of the string, as in the
    // next check, finds nothing either; both leave the string alone.
    EXPECT_EQ(suchenErsetzen(s, "", "y", 0), 0);
    EXPECT_EQ(suchenErsetzen(s, "b", "", 99), 0);

    std::string text = "a\n\nb\nc";
    // Empty lines are kept as entries and a last line without a line feed counts too. A line feed
    // at the very end, as in the next check, opens no further entry.
    EXPECT_EQ(zeilenNachVector(text), (std::vector<std::string>{ "a", "", "b", "c" }));
    text = "a\n";
    EXPECT_EQ(zeilenNachVector(text), (std::vector<std::string>{ "a" }));
    // The NUL ends the text: b is still returned, c is lost.
    text = std::string("a\nb\0c\n", 6);
    EXPECT_EQ(zeilenNachVector(text), (std::vector<std::string>{ "a", "b" }));

    std::string w = "BEGIN_DATA_FORMAT BEGIN_DATA\tx";
    // The hit at 0 is rejected because "_FORMAT" follows it; the first is 17 characters long and a
    // space follows, so the free-standing word begins at 18. A tab ends a word just as a space
    // does.
    EXPECT_EQ(sucheWort(w, "BEGIN_DATA", 0), 18);
    EXPECT_EQ(sucheWort(w, "BEGIN_DATA_FORMAT", 0), 0);
    EXPECT_EQ(sucheWort(w, "x", 0), 29);
    EXPECT_EQ(sucheWort(w, "BEGIN", 0), -1);
    // The character in front isn't looked at: DATA is found at 18 + 6 = 24 although an underscore
    // precedes it. BEGIN above fails because an underscore follows it.
    EXPECT_EQ(sucheWort(w, "DATA", 20), 24);
}

TEST(CgatsFilterTest, MembersAndLog)
{
    CgatsFilter f;
    // The return value is a code for the kind of line. Several of these lines hold two known
    // names, which pins down the one that decides: KEYWORD wins over the DESCRIPTOR it declares,
    // and GRAY_BALANCE together with CMY Target gives 4, the same code as an empty line.
    EXPECT_EQ(f.sucheSchluesselwort_("KEYWORD \"DESCRIPTOR\""), 1);
    EXPECT_EQ(f.sucheSchluesselwort_("DESCRIPTOR \"SAMPLE_ID\""), 3);
    EXPECT_EQ(f.sucheSchluesselwort_("SERIAL x"), 2);
    EXPECT_EQ(f.sucheSchluesselwort_("NUMBER_OF_SETS 5"), 0);
    EXPECT_EQ(f.sucheSchluesselwort_("GRAY_BALANCE CMY Target"), 4);
    EXPECT_EQ(f.sucheSchluesselwort_("CMY Daily Target"), 6);
    EXPECT_EQ(f.sucheSchluesselwort_("CMYK Target"), 7);
    EXPECT_EQ(f.sucheSchluesselwort_(""), 4);

    std::vector<std::string> list{ "b", "a", "b", "c", "a" };
    // Returns how many entries were dropped, here 5 - 3 = 2. The list comes back sorted, not in
    // order of first appearance, which would be b, a, c.
    EXPECT_EQ(f.zeilenOhneDuplikate_(list), 2);
    EXPECT_EQ(list, (std::vector<std::string>{ "a", "b", "c" }));

    // With this flag set the row itself gets the quotes, while the returned list holds the bare
    // words. Quotes already in the row stay, so ""x becomes """x".
    f.anfuehrungszeichen_ = true;
    std::string row = "A1 \"\"x 0,5";
    EXPECT_EQ(f.unterscheideZiffernWorte_(row), (std::vector<std::string>{ "A1", "x", "0.5" }));
    EXPECT_EQ(row, "\"A1\" \"\"\"x\" 0.5");

    const std::string text = "IS12642\r\nKEYWORD \"MY_KEY\"\nBEGIN_DATA_FORMAT\nSAMPLE_ID MY_KEY OTHER\nEND_DATA_FORMAT\n";
    CgatsFilter g;
    // lade has to come before cgats_korrigieren_, which works on the loaded text and fills the log
    // in the order of its steps.
    g.lade(text.c_str(), text.size());
    g.cgats_korrigieren_();
    std::vector<std::string> texts;
    for (const CgatsFilter::Log& l : g.log())
        texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{ "LF CR substituted", "new key word found: MY_KEY",
                                                "new key word added OTHER", "missing NUMBER_OF_FIELDS inserted" }));
    // MY_KEY is declared by a KEYWORD line in the text and joins the word list. OTHER just gets a
    // KEYWORD line written for it and doesn't join the list.
    EXPECT_NE(std::find(g.woerter().begin(), g.woerter().end(), "MY_KEY"), g.woerter().end());
    EXPECT_EQ(std::find(g.woerter().begin(), g.woerter().end(), "OTHER"), g.woerter().end());
    // A format block without data before the next one, and a second BEGIN_DATA.
    const std::string blocks = "IS12642\nBEGIN_DATA_FORMAT\nLAB_L\nEND_DATA_FORMAT\nBEGIN_DATA_FORMAT\nLAB_A\n"
                               "END_DATA_FORMAT\nBEGIN_DATA\n1\nBEGIN_DATA\n2\nEND_DATA\n";
    CgatsFilter b;
    b.lade(blocks.c_str(), blocks.size());
    // The text keeps both format blocks, each with its own field count. The set count is placed
    // above the second BEGIN_DATA and is 3, since the rows from the first one on are 1, BEGIN_DATA
    // and 2.
    EXPECT_EQ(b.cgats_korrigieren_(),
              "IS12642\nNUMBER_OF_FIELDS 1\nBEGIN_DATA_FORMAT\nLAB_L\nEND_DATA_FORMAT\nNUMBER_OF_FIELDS 1\n"
              "BEGIN_DATA_FORMAT\nLAB_A\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nNUMBER_OF_SETS 3\nBEGIN_DATA\n2\nEND_DATA\n");
    std::vector<std::string> blockTexts;
    for (const CgatsFilter::Log& l : b.log())
        blockTexts.push_back(l.text);
    EXPECT_EQ(blockTexts, (std::vector<std::string>{ "missing NUMBER_OF_FIELDS inserted",
                                                     "more field blocks than date blocks: erase",
                                                     "missing NUMBER_OF_FIELDS inserted",
                                                     "oops zwei mal BEGIN_DATA  Zeile",
                                                     "missing NUMBER_OF_SETS inserted" }));
    // ASSERT and not EXPECT, because the checks below index into the list. The format block
    // without data was erased from it, so entry 0 pairs LAB_A with the data.
    ASSERT_EQ(b.messungen().size(), 2u);
    EXPECT_EQ(b.messungen()[0].formatzeilen, (std::vector<std::string>{ "LAB_A" }));
    // The second BEGIN_DATA line counts as a data row.
    EXPECT_EQ(b.messungen()[0].datenzeilen, (std::vector<std::string>{ "1", "BEGIN_DATA", "2" }));

    // lade takes at most the given length.
    CgatsFilter h;
    // Seven characters end just before the line feed, so FOO isn't read; the output gets its line
    // feed all the same.
    h.lade("IS12642\nFOO", 7);
    EXPECT_EQ(h.cgats_korrigieren_(), "IS12642\n");
}

// Loosely written texts become texts the parser accepts.
TEST(CgatsFilterTest, RepairedTextsParse)
{
    // column and lastValue name a cell of the last set, so a lost row or a shifted column shows up
    // as a wrong value.
    struct ParseCase {
        const char* name;
        std::string input;
        int sets;
        const char* column;
        const char* lastValue;
    };
    const ParseCase cases[] = {
        { "bare column line, tabs, commas, counts missing",
          "CGATS.17\r\nORIGINATOR Me\r\nDESCRIPTOR My chart\r\nDate: 1.1.2020\r\nSampleID\tLab_L\tLab_a\tLab_b\r\n"
          "BEGIN_DATA\r\nA1\t50,5\t1,5\t-2\r\nA2\t60\t0\t0\r\nEND_DATA\r\n",
          2, "LAB_A", "0" },
        { "unknown columns, wrong counts, spectral names",
          "IS12642\nORIGINATOR \"x\"\nDESCRIPTOR \"y\"\nCREATED \"z\"\nNUMBER_OF_FIELDS 9\nBEGIN_DATA_FORMAT\n"
          "SAMPLE_ID PATCH_NAME nm380 nm390\nEND_DATA_FORMAT\nNUMBER_OF_SETS 9\nBEGIN_DATA\n1 red 0,1 0,2\n2 blue 0.3 0.4\n"
          "3 green 0.5 0.6\nEND_DATA\n",
          3, "R_390", "0.6" },
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string repaired = maxRepair(c.input);
        ParsedText<KorvelmarkFile_Parser> p(QByteArray::fromStdString(repaired));
        // On failure the parser's message and the whole repaired text are printed, since the fault
        // may lie in either step.
        EXPECT_EQ(p.result, 0) << p.parser->parseErrorText.toStdString() << repaired;
        EXPECT_TRUE(p.parser->parseErrorText.isEmpty()) << p.parser->parseErrorText.toStdString();
        EXPECT_EQ(p.parser->numberOfSets, c.sets);
        // In the second case the column nm390 is looked up by its repaired name R_390, and row
        // index 3 - 1 = 2 holds 0.6.
        EXPECT_EQ(p.parser->getColumnValue(c.sets - 1, c.column), c.lastValue);
    }
}

// Counts hits that don't overlap, as the search resumes behind each one. what must not be empty,
// or the search would stay in place and not end.
size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size()))
        ++n;
    return n;
}

// Large hostile texts are repaired in bounded work: line insertions are capped and
// replacements and quoting run in one pass (a quadratic repair would time the test out).
TEST(CgatsFilterTest, HostileTextsStayBounded)
{
    // Each of the five texts below repeats one costly element 20000 times, so each one strains a
    // different part of the repair.
    const int n = 20000;
    std::string unknownNames = "IS12642\nBEGIN_DATA_FORMAT\n";
    std::string bareColumnLines = "IS12642\n";
    std::string manyKeywords = "IS12642\n";
    std::string longRow = "IS12642\nBEGIN_DATA\n";
    std::string renames = "IS12642\nDESCRIPTOR \"";
    for (int i = 0; i < n; ++i) {
        unknownNames += "U" + std::to_string(i) + " ";
        bareColumnLines += "SAMPLE_ID\tLAB_L\n";
        manyKeywords += "KEYWORD \"K" + std::to_string(i) + "Z\"\n";
        longRow += "a,b ";
        renames += "CBTD";
    }
    unknownNames += "\nEND_DATA_FORMAT\n";
    longRow += "\nEND_DATA\n";
    renames += "\"\n";

    const std::string a = maxRepair(unknownNames);
    // The number of added KEYWORD lines is capped, but the field count still covers all 20000
    // names.
    EXPECT_EQ(countOf(a, "KEYWORD \""), size_t(CgatsFilter::kMaxKeywordZeilen));
    EXPECT_NE(a.find("NUMBER_OF_FIELDS 20000\n"), std::string::npos);

    const std::string b = maxRepair(bareColumnLines);
    // Wrapping a bare column line takes three inserted lines, NUMBER_OF_FIELDS, BEGIN_DATA_FORMAT
    // and END_DATA_FORMAT, hence the division by 3. Column lines beyond the cap remain without a
    // block, so SAMPLE_ID still occurs n times.
    EXPECT_EQ(countOf(b, "BEGIN_DATA_FORMAT\n"), size_t((CgatsFilter::kMaxEingefuegteZeilen - 1) / 3));
    EXPECT_EQ(countOf(b, "SAMPLE_ID\t"), size_t(n));

    CgatsFilter f;
    f.lade(manyKeywords.c_str(), manyKeywords.size());
    f.cgats_korrigieren_();
    EXPECT_EQ(f.woerter().size(), size_t(CgatsFilter::kMaxWoerter));

    const std::string c = maxRepair(longRow);
    EXPECT_EQ(countOf(c, "\"a.b\""), size_t(n));
    const std::string d = maxRepair(renames);
    EXPECT_EQ(countOf(d, "CBTD___"), size_t(n));
}

TEST(CgatsFilterTest, MalformedInputEndsWithText)
{
    // Truncations and byte noise of a loose text: the filter always returns text ending in a line feed.
    const std::string text =
        "CGATS.17\r\nORIGINATOR Me\r\nKEYWORD \"X\r\nSAMPLE_ID\tC\tM\r\nNUMBER_OF_SETS 2\r\nBEGIN_DATA\r\n"
        "A1\t1,5\t\"x\r\nEND_DATA\r\nBEGIN_DATA_FORMAT\r\nEND_DATA_FORMAT\r\nEND_DATA\r\n\"\"\"\r\n";
    // Cuts the text at every length from 0 to its full size, so line ends, quotes and keywords are
    // also split in the middle. An empty text gives an empty result and is left out of the line
    // feed check.
    for (size_t n = 0; n <= text.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string out = maxRepair(text.substr(0, n));
        if (n > 0) {
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(out.back(), '\n');
        }
        ParsedText<KorvelmarkFile_Parser> p(QByteArray::fromStdString(out));
        // Even the complete text has no valid structure, so the parser has to refuse every
        // repaired prefix.
        EXPECT_EQ(p.result, -1);
    }
    std::string noise;
    // 7919 is odd, so 256 successive values of i give every byte value once. 0 is replaced by 1
    // because a NUL would end the text early.
    for (int i = 0; i < 4096; ++i)
        noise += char((i * 7919 + 13) % 256 == 0 ? 1 : (i * 7919 + 13) % 256);
    EXPECT_FALSE(maxRepair(noise).empty());
    EXPECT_FALSE(mildRepair(noise).empty());
}

} // namespace
