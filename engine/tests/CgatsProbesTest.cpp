/*
 * Exercises the small functions that pull one fact out of a chart text file, such as a value, the
 * comment, the header, a channel name, the chart's dimensions or the ink linearization curves. The
 * tests write text into a temporary directory and pass its path to the function under test.
 * Several buffers start with a marker such as "untouched", which shows that a failed call wrote
 * nothing. For a file that cannot be opened the expected result differs: false for the two yes/no
 * probes, -1 for the string, comment and header, 0 for the channel, the dimensions and the
 * linearization.
 */
#include "CgatsProbes.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Curves.h"
#include "SetsTestUtil.h"

namespace {

const char kMissing[] = "/nonexistent/ostrel/probe.txt";

TEST(CgatsProbes, StringExists)
{
    SetsTempDir dir;
    const std::string path = dir.write("a.txt", "CHART X\r\nMaxValue=4095\nend");
    EXPECT_TRUE(StringExists(path.c_str(), "MaxValue"));
    EXPECT_TRUE(StringExists(path.c_str(), "X\r\nMax"));   // spans a line end
    EXPECT_TRUE(StringExists(path.c_str(), "end"));         // at the very end
    // The file ends after "end", so this partial match must stop at the end of the text instead of
    // reading on for the x.
    EXPECT_FALSE(StringExists(path.c_str(), "endx"));
    EXPECT_FALSE(StringExists(kMissing, "X"));
    EXPECT_FALSE(StringExists(dir.write("empty.txt", "").c_str(), "X"));
}

TEST(CgatsProbes, CollectTheString)
{
    // A value ends at a line feed or a tab, and a quoted one also at its closing quote. A carriage
    // return does not end it and so stays in the value. When no end comes before the file does,
    // the call gives -1 and leaves the destination as it was.
    struct Case {
        const char* name;
        const char* text;
        const char* key;
        int result;
        const char* value;
    } cases[] = {
        {"LF", "A\nMaxValue=4095\nB\n", "MaxValue=", 0, "4095"},
        {"CR LF keeps the CR", "A\r\nMaxValue=4095\r\nB\r\n", "MaxValue=", 0, "4095\r"},
        {"quoted", "CameraModel='X 100'\n", "CameraModel=", 0, "X 100"},
        {"quoted value with a tab", "CameraModel='X\t100'\n", "CameraModel=", 0, "X"},
        {"tab right after the key", "Key=\tvalue\n", "Key=", 0, ""},
        {"blanks belong to the value", "Key= a b \n", "Key=", 0, " a b "},
        {"not found", "Key=1\n", "Other=", -1, "untouched"},
        {"value runs to the end", "Key=1", "Key=", -1, "untouched"},
        {"quote runs to the end", "Key='abc", "Key=", -1, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetsTempDir dir;
        const std::string path = dir.write("s.txt", c.text);
        char value[64] = "untouched";
        EXPECT_EQ(CollectTheString(path.c_str(), c.key, value, sizeof(value)), c.result);
        EXPECT_STREQ(value, c.value);
    }
    char value[8] = "keep";
    EXPECT_EQ(CollectTheString(kMissing, "K", value, sizeof(value)), -1);
    EXPECT_STREQ(value, "keep");

    // A value longer than the destination is cut to its capacity.
    SetsTempDir dir;
    const std::string path = dir.write("long.txt", "Key=" + std::string(500, 'v') + "\n");
    char small[6];
    EXPECT_EQ(CollectTheString(path.c_str(), "Key=", small, sizeof(small)), 0);
    EXPECT_STREQ(small, "vvvvv");
}

TEST(CgatsProbes, CollectTheComment)
{
    // The comment starts on the line after BEGIN_COMMENT and runs up to the letters END, so in the
    // second case the two blanks before END and the CR LF pairs remain part of it. Without an END
    // there is no comment, as "last" shows.
    struct Case {
        const char* name;
        const char* text;
        int result;
        const char* value;
    } cases[] = {
        {"first line", "BEGIN_COMMENT\nhello world\nEND_COMMENT\n", 0, "hello world\n"},
        {"later, CR LF and blanks", "X\r\nBEGIN_COMMENT\r\nc1\r\n\r\n  END\r\n", 0, "c1\r\n\r\n  "},
        {"no comment", "X\nY\n", -1, "untouched"},
        {"nothing after the comment line", "BEGIN_COMMENT\nlast\n", -1, "untouched"},
        {"ends on BEGIN_COMMENT", "X\nBEGIN_COMMENT", -1, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetsTempDir dir;
        const std::string path = dir.write("c.txt", c.text);
        char value[64] = "untouched";
        EXPECT_EQ(CollectTheComment(path.c_str(), value, sizeof(value)), c.result);
        EXPECT_STREQ(value, c.value);
    }
    char value[8] = "keep";
    EXPECT_EQ(CollectTheComment(kMissing, value, sizeof(value)), -1);
    EXPECT_STREQ(value, "keep");
    SetsTempDir dir;
    const std::string path =
        dir.write("long.txt", "BEGIN_COMMENT\n" + std::string(300, 'c') + "\nEND_COMMENT\n");
    char small[10];
    EXPECT_EQ(CollectTheComment(path.c_str(), small, sizeof(small)), 0);
    EXPECT_STREQ(small, "ccccccccc");
}

TEST(CgatsProbes, CollectTheHeader)
{
    SetsTempDir dir;
    const std::string path = dir.write("h.cie",
        "IT8.7/2 extra\nORIGINATOR \"Someone\"\nDESCRIPTOR \"Chart 24\"\nCREATED \"May 2012\"\n"
        "MANUFACTURER Maker\nPROD_DATE 2012:5\nSERIAL \"" + std::string(100, 's') + "\"\n"
        "MATERIAL paper\nDESCRIPTOR \"Second\"\nBEGIN_DATA\nMATERIAL late\nEND_DATA\n");
    CD_refHdr h;
    // The header is filled with x so that a field left without a terminator would fail the
    // comparisons below.
    std::memset(&h, 'x', sizeof(h));
    ASSERT_EQ(CollectTheHeader(path.c_str(), &h), 0);
    // The format is the first word of the first line; "extra" is dropped.
    EXPECT_STREQ(h.format, "IT8.7/2");
    EXPECT_STREQ(h.originator, "Someone");
    EXPECT_STREQ(h.descriptor, "Second");   // a later line overwrites
    EXPECT_STREQ(h.created, "May 2012");
    EXPECT_STREQ(h.manufacturer, "Maker");
    EXPECT_STREQ(h.prodDate, "2012:5");
    EXPECT_EQ(std::string(h.serial), std::string(63, 's'));
    EXPECT_STREQ(h.material, "paper");      // lines after BEGIN_DATA are not read
    EXPECT_EQ(CollectTheHeader(kMissing, &h), -1);
}

TEST(CgatsProbes, HasSpectrum)
{
    // A spectral name counts only among the column names of the data format. R_380 on the header
    // line does not count, and a BEGIN_DATA that comes first ends the search before the format is
    // reached.
    struct Case {
        const char* name;
        const char* text;
        bool spectral;
    } cases[] = {
        {"R_ columns", "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID R_380 R_390\nEND_DATA_FORMAT\n", true},
        {"tab nm", "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tnm380\nEND_DATA_FORMAT\n", true},
        {"SPECTRAL_", "X\nBEGIN_DATA_FORMAT\nSPECTRAL_NM_380\nEND_DATA_FORMAT\n", true},
        {"none", "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R\nEND_DATA_FORMAT\nBEGIN_DATA\n", false},
        {"only in the header", "X R_380\nBEGIN_DATA_FORMAT\nSAMPLE_ID\nEND_DATA_FORMAT\n", false},
        {"data before format", "X\nBEGIN_DATA\nBEGIN_DATA_FORMAT\n R_380\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetsTempDir dir;
        EXPECT_EQ(hasSpectrum(dir.write("h.cie", c.text).c_str()), c.spectral);
    }
    EXPECT_FALSE(hasSpectrum(kMissing));
}

TEST(CgatsProbes, CollectTheChannel)
{
    SetsTempDir dir;
    // The 5000 filler characters push COLOR_CHANNEL_3 beyond the searched part of the file, while
    // the first two channels lie within it. Channel numbers passed to the function start at 0, so
    // 0 asks for COLOR_CHANNEL_1.
    const std::string text = "X\nCOLOR_CHANNEL_1 \"Cyan ink\"\nCOLOR_CHANNEL_2 Magenta\n" +
                             std::string(5000, '#') + "\nCOLOR_CHANNEL_3 Late\n";
    const std::string path = dir.write("ch.txt", text);
    char value[16] = "";
    EXPECT_EQ(CollectTheChannel(path.c_str(), 0, value, sizeof(value)), 0);
    // The value stops at a blank even inside quotes, so "Cyan ink" gives Cyan.
    EXPECT_STREQ(value, "Cyan");
    EXPECT_EQ(CollectTheChannel(path.c_str(), 1, value, sizeof(value)), 0);
    EXPECT_STREQ(value, "Magenta");
    EXPECT_EQ(CollectTheChannel(path.c_str(), 2, value, sizeof(value)), -1);   // past 5000 bytes
    // This file holds the key but is just 18 bytes long, and a file this short is expected to give
    // -1.
    EXPECT_EQ(CollectTheChannel(dir.write("short.txt", "COLOR_CHANNEL_1 C\n").c_str(), 0, value,
                                sizeof(value)), -1);
    EXPECT_EQ(CollectTheChannel(kMissing, 0, value, sizeof(value)), 0);
    char small[3];
    EXPECT_EQ(CollectTheChannel(path.c_str(), 1, small, sizeof(small)), 0);
    EXPECT_STREQ(small, "Ma");
}

TEST(CgatsProbes, CollectTargetDims)
{
    // The columns are searched for after the rows. When they stand before the rows, the row count
    // 4 is already stored, the columns keep their -5 and the call gives -1.
    struct Case {
        const char* name;
        const char* text;
        int result;
        int rows;
        int columns;
    } cases[] = {
        {"both", "X\nNUMBER_ROWS\t 4\nNUMBER_COLUMNS 6\n", 0, 4, 6},
        {"columns before rows", "X\nNUMBER_COLUMNS 6\nNUMBER_ROWS 4\n", -1, 4, -5},
        {"no columns", "NUMBER_ROWS 4\n", -1, 4, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetsTempDir dir;
        int rows = -5;
        int columns = -5;
        EXPECT_EQ(CollectTargetDims(dir.write("d.txt", c.text).c_str(), &rows, &columns), c.result);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(columns, c.columns);
    }
    int rows = 0;
    int columns = 0;
    EXPECT_EQ(CollectTargetDims(kMissing, &rows, &columns), 0);
}

TEST(CgatsProbes, CollectTheLin)
{
    SetsTempDir dir;
    short err = 0;
    Curves c(256, &err);
    Curves m(256, &err);
    Curves y(256, &err);
    Curves k(256, &err);
    ASSERT_EQ(err, 0);
    // A curve is a name line followed by a line of x values and a line of y values. Blanks, commas
    // and tabs all separate numbers, and blanks before a curve name are allowed.
    const std::string path = dir.write("lin.txt",
        "X\nLINEARIZATION\nCYAN\n0 50 100\n0 40 100\n  MAGENTA\n0,100\n0,100\nYELLOW\n"
        "0\t100\n0\t100\nBEGIN_DATA\n");
    ASSERT_EQ(CollectTheLin(path.c_str(), &c, &m, &y, &k, false), 0);
    EXPECT_EQ(c.mNumPoints, 3);
    EXPECT_FLOAT_EQ(c.mX[1], 50.0f);
    EXPECT_FLOAT_EQ(c.mY[1], 40.0f);
    EXPECT_NEAR(c.mTable[255], 255.0f, 0.5f);   // computed: the end reaches the top
    EXPECT_EQ(m.mNumPoints, 2);
    EXPECT_EQ(y.mNumPoints, 2);

    // Reading ends with success at BEGIN_DATA even after a single curve, but text that runs out
    // inside the block is an error. Without a LINEARIZATION line there is nothing to read and the
    // result is 0.
    struct Case {
        const char* name;
        const char* text;
        bool wantBlack;
        int result;
    } cases[] = {
        {"no block", "X\nY\n", false, 0},
        {"unknown curve", "LINEARIZATION\nRED\n0 1\n0 1\n", false, -1},
        {"ends inside the block", "LINEARIZATION\nCYAN\n0 100\n0 100\n", false, -1},
        {"black asked for but missing",
         "LINEARIZATION\nCYAN\n0 100\n0 100\nMAGENTA\n0 100\n0 100\nYELLOW\n0 100\n0 100\n", true,
         -1},
        {"stops at BEGIN_DATA", "LINEARIZATION\nCYAN\n0 100\n0 100\nBEGIN_DATA\n", false, 0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        EXPECT_EQ(CollectTheLin(dir.write("l.txt", cs.text).c_str(), &c, &m, &y, &k, cs.wantBlack),
                  cs.result);
    }
    EXPECT_EQ(CollectTheLin(kMissing, &c, &m, &y, &k, true), 0);
}

} // namespace
