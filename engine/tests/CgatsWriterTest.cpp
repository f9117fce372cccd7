#include "CollectData.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "CgatsReader.h"
#include "SetsTestUtil.h"

namespace {

const char kHeader[] = "Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\n";

std::unique_ptr<CollectData> rgbSet(int n)
{
    std::unique_ptr<CollectData> s(new CollectData);
    EXPECT_EQ(s->mAllocate(n), 0);
    s->mDeviceSpace = kSpaceRGB;
    s->mColorSpace = kSpaceLab;
    s->mChannels = 3;
    for (int i = 0; i < n; ++i) {
        G_COLOR& e = s->mEntries[i];
        e.sampleID = i;
        e.device[0] = 10.0f * float(i + 1);
        e.device[1] = 2.5f;
        e.device[2] = 255.0f;
        e.Lab = {50.0f + float(i), -1.25f, 3.0f};
        e.XYZ = {20.0f, 21.0f, 22.5f};
    }
    return s;
}

TEST(CgatsWriter, CamDataLayoutIsByteExact)
{
    auto s = rgbSet(2);
    std::strcpy(s->mEntries[0].name, "A1");
    std::strcpy(s->mEntries[0].control, "LC");
    SetsTempDir dir;
    const std::string path = dir.file("CamData.CIE");
    ASSERT_EQ(s->mSave(path.c_str(), 0x431, -1, "DESCRIPTOR \"Cam X\"\n"), 0);
    const std::string want = std::string(kHeader) +
        "PATCHES 2\n\n"
        "\nDESCRIPTOR \"Cam X\"\n\n"
        "\nBEGIN_DATA_FORMAT\n"
        "SAMPLE_LOC\tCONTROL\tRGB_R\tRGB_G\tRGB_B\tLAB_L\tLAB_A\tLAB_B\t"
        "\nEND_DATA_FORMAT\n\n"
        "BEGIN_DATA\n"
        "A1\tLC\t10.00\t 2.50\t255.00\t50.000\t-1.250\t 3.000\t\n"
        "2\tN\t20.00\t 2.50\t255.00\t51.000\t-1.250\t 3.000\t\n"
        "END_DATA\n";
    EXPECT_EQ(SetsReadFile(path), want);
    EXPECT_EQ(dir.entries().size(), 1u);   // no temporary file left
}

TEST(CgatsWriter, OutLayoutSkipsIgnoredPatches)
{
    auto s = rgbSet(3);
    std::strcpy(s->mEntries[1].control, "I");
    s->mEntries[0].sampleID = 7;
    s->mEntries[2].sampleID = -1;
    std::strcpy(s->mEntries[2].name, "Z9");
    SetsTempDir dir;
    const std::string path = dir.file("ref_out.cie");
    ASSERT_EQ(s->mSave(path.c_str(), 0x2013, -1, nullptr), 0);
    const std::string want = std::string(kHeader) +
        "PATCHES 3\n\n"
        "\nBEGIN_DATA_FORMAT\n"
        "SAMPLE_ID\tSAMPLE_LOC\tLAB_L\tLAB_A\tLAB_B\t"
        "\nEND_DATA_FORMAT\n\n"
        "BEGIN_DATA\n"
        "0007\t1\t50.000\t-1.250\t 3.000\t\n"
        "-001\tZ9\t52.000\t-1.250\t 3.000\t\n"
        "END_DATA\n";
    EXPECT_EQ(SetsReadFile(path), want);
}

TEST(CgatsWriter, CommentKeywordsAndExtraChannels)
{
    struct Case {
        const char* name;
        uint32_t space;
        int channels;
        int flags;
        const char* columns;
    } cases[] = {
        {"CMYK, six channels", kSpaceCMYK, 6, 0x140,
         "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tMCH1\tMCH2\t"},
        {"RGB, five channels", kSpaceRGB, 5, 0x120, "RGB_R\tRGB_G\tRGB_B\tMCH0\tMCH1\t"},
        {"CMY, nine channels", kSpaceCMY, 9, 0x180,
         "CMY_C\tCMY_M\tCMY_Y\tMCH0\tMCH1\tMCH2\tMCH3\tMCH4\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = rgbSet(1);
        s->mDeviceSpace = c.space;
        s->mChannels = int16_t(c.channels);
        for (int k = 0; k < kMaxDeviceChannels; ++k)
            s->mEntries[0].device[k] = float(k);
        SetsTempDir dir;
        const std::string path = dir.file("x.cie");
        ASSERT_EQ(s->mSave(path.c_str(), c.flags, -1, nullptr), 0);
        const std::string text = SetsReadFile(path);
        EXPECT_NE(text.find(std::string("\nBEGIN_DATA_FORMAT\n") + c.columns + "\nEND_DATA_FORMAT"),
                  std::string::npos) << text;
        // One value per channel after the named colour channels.
        const int first = (c.flags & 0xA0) ? 3 : 4;
        std::string values;
        for (int k = 0; k < c.channels; ++k) {
            if (k < (c.space == kSpaceCMYK ? 4 : 3) || k >= first)
                values += " " + std::to_string(k) + ".00\t";
        }
        EXPECT_NE(text.find("BEGIN_DATA\n" + values + "\nEND_DATA"), std::string::npos) << text;
    }

    // Comment number, a KEYWORD column and DE2000.
    auto s = rgbSet(1);
    s->mChannels = 4;
    s->mKeywordCount = 1;
    std::strcpy(s->mColumnNames[3], "MY_COL");
    s->mEntries[0].device[3] = 7.5f;
    s->mEntries[0].dE = 1.234f;
    SetsTempDir dir;
    const std::string path = dir.file("k.cie");
    ASSERT_EQ(s->mSave(path.c_str(), 0x1000 | 0x800 | 0x20, 12, nullptr), 0);
    EXPECT_EQ(SetsReadFile(path), std::string(kHeader) +
              "KEYWORD\tMY_COL\n\nPATCHES 1\n\n\nBEGIN_COMMENT\n12\nEND_COMMENT\n"
              "\nBEGIN_DATA_FORMAT\nRGB_R\tRGB_G\tRGB_B\tDE2000\tMY_COL\t\nEND_DATA_FORMAT\n\n"
              "BEGIN_DATA\n10.00\t 2.50\t255.00\t 1.23\t 7.50\t\nEND_DATA\n");
}

TEST(CgatsWriter, KeywordColumnsBeyondChannelsAreCut)
{
    auto s = rgbSet(1);
    s->mChannels = 1;
    s->mKeywordCount = 4;
    std::strcpy(s->mColumnNames[0], "ONLY");
    SetsTempDir dir;
    const std::string path = dir.file("k.cie");
    ASSERT_EQ(s->mSave(path.c_str(), 0x1000, -1, nullptr), 0);
    const std::string text = SetsReadFile(path);
    EXPECT_NE(text.find("KEYWORD\tONLY\n\nPATCHES 1"), std::string::npos) << text;
    EXPECT_NE(text.find("BEGIN_DATA\n10.00\t\nEND_DATA"), std::string::npos) << text;
}

void fillSpectra(CollectData* s, int start, int end, int step, double value)
{
    s->mSpectral = true;
    for (int i = 0; i < s->mCount; ++i) {
        SPECTRUM& sp = s->mEntries[i].spectrum;
        sp.start = start;
        sp.end = end;
        sp.step = step;
        for (int k = 0; k <= (end - start) / step; ++k)
            sp.values[k] = value;
    }
}

TEST(CgatsWriter, SpectralColumns)
{
    auto s = rgbSet(2);
    fillSpectra(s.get(), 380, 730, 10, 123.4567);
    SetsTempDir dir;
    const std::string path = dir.file("s.cie");
    ASSERT_EQ(s->mSave(path.c_str(), 0x4, -1, nullptr), 0);
    const std::string text = SetsReadFile(path);
    std::string cols;
    std::string values;
    for (int w = 380; w <= 730; w += 10) {
        cols += "R_" + std::to_string(w) + "\t";
        values += "123.4567\t";
    }
    EXPECT_NE(text.find("\nBEGIN_DATA_FORMAT\n" + cols + "\nEND_DATA_FORMAT"), std::string::npos);
    EXPECT_NE(text.find("BEGIN_DATA\n" + values + "\n" + values + "\nEND_DATA\n"),
              std::string::npos);

    // 120 values are refused and no file is left behind; the old file stays.
    auto big = rgbSet(1);
    fillSpectra(big.get(), 300, 895, 5, 150.0);
    EXPECT_EQ(big->mSave(path.c_str(), 0x4 | 0x1, -1, nullptr), -32756);
    EXPECT_EQ(SetsReadFile(path), text);
    EXPECT_EQ(dir.entries().size(), 1u);
    const std::string fresh = dir.file("fresh.cie");
    EXPECT_EQ(big->mSave(fresh.c_str(), 0x4, -1, nullptr), -32756);
    EXPECT_FALSE(SetsFileExists(fresh));

    // 119 values of 100 % or more with other columns: a line far beyond 1000 characters.
    auto wide = rgbSet(1);
    fillSpectra(wide.get(), 300, 890, 5, 100000.0);
    std::strcpy(wide->mEntries[0].name, std::string(31, 'n').c_str());
    ASSERT_EQ(wide->mSave(fresh.c_str(), 0x7FF, 3, "EXTRA"), 0);
    EXPECT_GT(SetsReadFile(fresh).size(), 119u * 12u);
}

TEST(CgatsWriter, FailuresLeaveNoFile)
{
    CollectData empty;
    SetsTempDir dir;
    const std::string path = dir.file("e.cie");
    EXPECT_EQ(empty.mSave(path.c_str(), 0x431, -1, nullptr), -32761);
    EXPECT_EQ(empty.mSave(path.c_str()), -32761);
    EXPECT_EQ(empty.mSave(path.c_str(), 0), -32761);
    EXPECT_FALSE(SetsFileExists(path));

    auto s = rgbSet(1);
    EXPECT_EQ(s->mSave((dir.path() + "/missing/x.cie").c_str(), 0x431, -1, nullptr), -1);
    // The target is a folder: the rename fails and the temporary file is removed.
    const std::string folder = dir.file("folder.cie");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(s->mSave(folder.c_str(), 0x431, -1, nullptr), -1);
    EXPECT_EQ(dir.entries().size(), 1u);
    rmdir(folder.c_str());
}

TEST(CgatsWriter, WrittenFileReadsBack)
{
    auto s = rgbSet(3);
    std::strcpy(s->mEntries[0].name, "A1");
    std::strcpy(s->mEntries[1].name, "B2");
    std::strcpy(s->mEntries[2].name, "C3");
    std::strcpy(s->mEntries[1].control, "GB");
    s->mEntries[2].device[0] = 0.125f;
    s->mEntries[2].Lab = {12.345f, -67.891f, 23.456f};
    SetsTempDir dir;
    const std::string path = dir.file("rt.pix");
    ASSERT_EQ(s->mSave(path.c_str(), 0x431, -1, nullptr), 0);
    CollectData back;
    CollectData* p = &back;
    ASSERT_EQ(CollectTheData(path.c_str(), &p), 0);
    ASSERT_EQ(back.mCount, 3);
    EXPECT_EQ(back.mDeviceSpace, kSpaceRGB);
    EXPECT_EQ(back.mColorSpace, kSpaceLab);
    EXPECT_EQ(back.mChannels, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const G_COLOR& a = s->mEntries[i];
        const G_COLOR& b = back.mEntries[i];
        EXPECT_STREQ(b.name, a.name);
        EXPECT_STREQ(b.control, a.control[0] ? a.control : "N");
        EXPECT_EQ(b.sampleID, i);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(b.device[k], a.device[k], 0.0051f);   // two decimals
        EXPECT_NEAR(b.Lab.L, a.Lab.L, 0.0005f);
        EXPECT_NEAR(b.Lab.a, a.Lab.a, 0.0005f);
        EXPECT_NEAR(b.Lab.b, a.Lab.b, 0.0005f);
    }

    // A spectral set through the writer and the reader keeps its spectra.
    auto sp = rgbSet(2);
    fillSpectra(sp.get(), 380, 730, 10, 42.125);
    sp->mEntries[1].spectrum.values[5] = 77.5;
    const std::string spath = dir.file("rt.cie");
    ASSERT_EQ(sp->mSave(spath.c_str(), 0x2 | 0x1 | 0x4, -1, nullptr), 0);
    CollectData sback;
    CollectData* sp2 = &sback;
    ASSERT_EQ(CollectTheData(spath.c_str(), &sp2), 0);
    ASSERT_TRUE(sback.mSpectral);
    EXPECT_EQ(sback.mEntries[1].spectrum.start, 380);
    EXPECT_EQ(sback.mEntries[1].spectrum.end, 730);
    EXPECT_DOUBLE_EQ(sback.mEntries[1].spectrum.values[5], 77.5);
    EXPECT_DOUBLE_EQ(sback.mEntries[0].spectrum.values[35], 42.125);
}

TEST(CgatsWriter, FixedLayouts)
{
    auto s = rgbSet(2);
    SetsTempDir dir;
    const std::string path = dir.file("f.cie");
    ASSERT_EQ(s->mSave(path.c_str()), 0);
    EXPECT_EQ(SetsReadFile(path),
              "Reference File\nNUMBER_OF_FIELDS\t4\nBEGIN_DATA_FORMAT\n"
              "SAMPLE_ID\tRGB_R\tRGB_G\tRGB_B\rEND_DATA_FORMAT\n\nBEGIN_DATA\n"
              "C0\t10.00\t 2.50\t255.00\nC1\t20.00\t 2.50\t255.00\nEND_DATA\n");

    auto lab = rgbSet(1);
    lab->mDeviceSpace = kSpaceXYZ;
    lab->mColorSpace = kSpaceNone;
    lab->mEntries[0].XYZ = {96.422f, 100.0f, 82.521f};
    ASSERT_EQ(lab->mSave(path.c_str()), 0);
    EXPECT_EQ(SetsReadFile(path),
              "Reference File\nNUMBER_OF_FIELDS\t7\nBEGIN_DATA_FORMAT\n"
              "SAMPLE_ID\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n\n"
              "BEGIN_DATA\nC0\t96.42\t100.00\t82.52\t100.00\t 0.00\t 0.00\nEND_DATA\n");

    lab->mDeviceSpace = kSpaceCMYK;
    EXPECT_EQ(lab->mSave(path.c_str()), -32765);

    auto cmyk = rgbSet(2);
    cmyk->mDeviceSpace = kSpaceCMYK;
    std::strcpy(cmyk->mEntries[0].name, "P1");
    std::strcpy(cmyk->mEntries[0].control, "N");
    for (int i = 0; i < 2; ++i)
        cmyk->mEntries[i].device[3] = 49.5f;
    ASSERT_EQ(cmyk->mSave(path.c_str(), 1), 0);
    EXPECT_EQ(SetsReadFile(path),
              "Reference File\n\nKEYWORD\tSAMPLE_LOC\nKEYWORD\tCONTROL\nPATCHES 2\n\n"
              "NUMBER_OF_FIELDS\t13\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_LOC\tCONTROL\tCMYK_C\t"
              "CMYK_M\tCMYK_Y\tCMYK_K\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n\n"
              "BEGIN_DATA\n"
              "1\tP1\tN\t 10\t  2\t255\t 50\t20.00\t21.00\t22.50\t50.00\t-1.25\t 3.00\n"
              "0001\t1\t\t 20\t  2\t255\t 50\t20.00\t21.00\t22.50\t51.00\t-1.25\t 3.00\n"
              "END_DATA\n");

    // With spectra an empty control code becomes "N" in the set.
    auto spectralSet = rgbSet(1);
    fillSpectra(spectralSet.get(), 400, 420, 10, 5.0);
    spectralSet->mEntries[0].device[3] = 0.0f;
    spectralSet->mEntries[0].sampleID = 11;
    ASSERT_EQ(spectralSet->mSave(path.c_str(), 0), 0);
    EXPECT_STREQ(spectralSet->mEntries[0].control, "N");
    EXPECT_EQ(SetsReadFile(path),
              "Reference File\n\nKEYWORD\tSAMPLE_LOC\nKEYWORD\tCONTROL\nPATCHES 1\n\n"
              "\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_LOC\tCONTROL\tCMYK_C\tCMYK_M\tCMYK_Y\t"
              "CMYK_K\tR_400\tR_410\tR_420\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B\n"
              "END_DATA_FORMAT\n\nBEGIN_DATA\n"
              "0000\t0\tN\t 10\t  2\t255\t  0\t 5.0000\t 5.0000\t 5.0000\t20.00\t21.00\t22.50\t"
              "50.00\t-1.25\t 3.00\nEND_DATA\n");
}

// The tests run under a locale with a decimal comma.
TEST(CgatsLocale, NumbersIgnoreTheDecimalComma)
{
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    auto s = rgbSet(1);
    s->mEntries[0].device[0] = 10.5f;
    s->mEntries[0].Lab = {50.125f, -3.5f, 0.25f};
    SetsTempDir dir;
    const std::string path = dir.file("l.pix");
    ASSERT_EQ(s->mSave(path.c_str(), 0x431, -1, nullptr), 0);
    EXPECT_NE(SetsReadFile(path).find("1\tN\t10.50\t 2.50\t255.00\t50.125\t-3.500\t 0.250\t\n"),
              std::string::npos);
    CollectData back;
    CollectData* p = &back;
    ASSERT_EQ(CollectTheData(path.c_str(), &p), 0);
    ASSERT_EQ(back.mCount, 1);
    EXPECT_EQ(back.mEntries[0].device[0], 10.5f);
    EXPECT_EQ(back.mEntries[0].Lab.L, 50.125f);
    EXPECT_EQ(back.mEntries[0].Lab.a, -3.5f);
}

} // namespace
