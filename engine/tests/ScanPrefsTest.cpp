/*
 * Tests how CMB_ReadLin_Prefs applies a settings file to the global fLin_Prefs. The fixture enters
 * a fresh directory, puts the global back to its defaults and keeps a copy of them. A test then
 * writes "ScanPrefs", calls the reader and looks at the global. Both the global and the working
 * directory belong to the whole process, so these tests must not run side by side in threads.
 */
#include "ScanPrefs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs each test in a fresh temporary directory, where "ScanPrefs" is looked for.
class ScanPrefsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The old directory must be stored before chdir, because TearDown returns to it.
        ASSERT_NE(getcwd(mOldDir, sizeof(mOldDir)), nullptr);
        // mkdtemp replaces the X characters in place, so the template has to sit in a writable
        // array.
        std::strcpy(mDir, "/tmp/scanprefsXXXXXX");
        ASSERT_NE(mkdtemp(mDir), nullptr);
        ASSERT_EQ(chdir(mDir), 0);
        // Clears the fields that CreateScanDefaults leaves alone, so nothing carries over from an
        // earlier test.
        std::memset(&fLin_Prefs, 0, sizeof(fLin_Prefs));
        CreateScanDefaults();
        GetScanDefaults(&mDefaults);
    }
    void TearDown() override
    {
        // The name is relative, so the file goes before the directory is left; rmdir then needs
        // the directory empty.
        std::remove("ScanPrefs");
        EXPECT_EQ(chdir(mOldDir), 0);
        rmdir(mDir);
    }
    static void Write(const std::string& text)
    {
        // Binary mode keeps CR and LF as given, and "w" drops the content of an earlier call.
        FILE* f = std::fopen("ScanPrefs", "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
        std::fclose(f);
    }
    // Compares raw bytes, so a stray write to any field is noticed.
    static bool Unchanged(const DATA_FLAGS& a, const DATA_FLAGS& b)
    {
        return std::memcmp(&a, &b, sizeof(DATA_FLAGS)) == 0;
    }
    char mOldDir[4096];
    char mDir[64];
    DATA_FLAGS mDefaults;
};

TEST_F(ScanPrefsTest, ResetGivesTheOverrideDefaults)
{
    fLin_Prefs.whiteToL100 = 1; // not part of the reset
    CreateScanDefaults();
    EXPECT_EQ(fLin_Prefs.mapInXYZ, 1);
    EXPECT_EQ(fLin_Prefs.mapWhiteMaintainHue, 1);
    EXPECT_EQ(fLin_Prefs.maintainOriginalGray, 0);
    EXPECT_FLOAT_EQ(fLin_Prefs.targetWhiteL, 98.0f);
    EXPECT_FLOAT_EQ(fLin_Prefs.targetWhiteRGB[2], 255.0f);
    // Later tests take 5 as the sign that no poly_quality line took effect.
    EXPECT_EQ(fLin_Prefs.polyQuality, 5);
    EXPECT_EQ(fLin_Prefs.whiteToL100, 1);
}

TEST_F(ScanPrefsTest, MissingEmptyOrOversizedFileChangesNothing)
{
    CMB_ReadLin_Prefs();
    EXPECT_TRUE(Unchanged(fLin_Prefs, mDefaults));
    Write("");
    CMB_ReadLin_Prefs();
    EXPECT_TRUE(Unchanged(fLin_Prefs, mDefaults));
    std::string big = "BEGIN_DATA\rpoly_quality 2\rEND_DATA\r";
    // The setting at the front is valid, so an unchanged result means the file was refused for its
    // size. 256000 bytes is too much, 255999 is still read.
    big.resize(256000, ' ');
    Write(big);
    CMB_ReadLin_Prefs();
    EXPECT_TRUE(Unchanged(fLin_Prefs, mDefaults));
    big.resize(255999);
    Write(big);
    CMB_ReadLin_Prefs();
    EXPECT_EQ(fLin_Prefs.polyQuality, 2);
}

TEST_F(ScanPrefsTest, SettingLines)
{
    struct Case {
        const char* name;
        const char* text;
        int polyQuality;
        int iterateOnGamma;
        int iterateOnGammaBasic;
        int mapRelative;
    };
    // The defaults are 5, 1, 1 and 0, so a differing number marks what the text changed. CR ends a
    // line: with LF alone the whole text is one BEGIN_DATA line, and its setting is ignored. Any
    // nonzero flag is stored as 1, as 7 shows.
    const Case cases[] = {
        {"quality rounds up", "BEGIN_DATA\rpoly_quality 2.6\rEND_DATA\r", 3, 1, 1, 0},
        {"quality rounds down", "BEGIN_DATA\rpoly_quality\t2.4\rEND_DATA\r", 2, 1, 1, 0},
        {"gamma only", "BEGIN_DATA\riterate_on_gamma 0\rEND_DATA\r", 5, 0, 1, 0},
        {"gamma basic only", "BEGIN_DATA\riterate_on_gamma_basic 0\rEND_DATA\r", 5, 1, 0, 0},
        {"comma and tab separators", "BEGIN_DATA\rmap_relative,\t1\rEND_DATA\r", 5, 1, 1, 1},
        {"CR LF and extra CRs", "BEGIN_DATA\r\n\r\rmap_relative 7\r\nEND_DATA\r\n", 5, 1, 1, 1},
        {"before BEGIN_DATA", "poly_quality 2\rBEGIN_DATA\rEND_DATA\r", 5, 1, 1, 0},
        {"after END_DATA", "BEGIN_DATA\rEND_DATA\rpoly_quality 2\r", 5, 1, 1, 0},
        {"on the BEGIN_DATA line", "BEGIN_DATA poly_quality 2\rEND_DATA\r", 5, 1, 1, 0},
        {"comment", "BEGIN_DATA\r# poly_quality 2\rEND_DATA\r", 5, 1, 1, 0},
        {"LF only is one line", "BEGIN_DATA\npoly_quality 2\nEND_DATA\n", 5, 1, 1, 0},
        {"last line without end", "BEGIN_DATA\rpoly_quality 4", 4, 1, 1, 0},
        {"not a number", "BEGIN_DATA\rpoly_quality abc\rmap_relative x\r", 5, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateScanDefaults();
        // Set by hand so that a 1 from an earlier case cannot pass for a result of this one.
        fLin_Prefs.mapRelative = 0;
        Write(c.text);
        CMB_ReadLin_Prefs();
        EXPECT_EQ(fLin_Prefs.polyQuality, c.polyQuality);
        EXPECT_EQ(fLin_Prefs.iterateOnGamma, c.iterateOnGamma);
        EXPECT_EQ(fLin_Prefs.iterateOnGammaBasic, c.iterateOnGammaBasic);
        EXPECT_EQ(fLin_Prefs.mapRelative, c.mapRelative);
    }
}

TEST_F(ScanPrefsTest, LongKeysAndTextsStayInTheirBuffers)
{
    std::string longKey(300, 'k');
    std::string longText(400, 'p');
    Write("BEGIN_DATA\r" + longKey + " 1\radded_point_file " + longText + "\rEND_DATA\r");
    CMB_ReadLin_Prefs();
    // The text is cut to 255 characters plus the terminator. That it arrives at all shows that
    // reading goes on after the overlong key.
    EXPECT_EQ(std::strlen(fLin_Prefs.addedPointFile), size_t(255));
    EXPECT_EQ(fLin_Prefs.polyQuality, 5);

    // There is no reset in between, so the short name must fully replace the long one.
    Write("BEGIN_DATA\radded_point_file extra.cie\rEND_DATA\r");
    CMB_ReadLin_Prefs();
    EXPECT_STREQ(fLin_Prefs.addedPointFile, "extra.cie");
}

} // namespace
