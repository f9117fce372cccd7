#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "IccTestUtil.h"
#include "ProfileFolders.h"

namespace {

std::string profilePath(int kind)
{
    char* p = getProfilePath(kind);
    const std::string s = p ? p : "<null>";
    std::free(p);
    return s;
}

std::string utf16(const char* text)
{
    uint16_t* units = nullptr;
    const long n = newUTF16FromMultiByte(&units, text);
    std::string out;
    for (long i = 0; i < n; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X ", units[i]);
        out += buf;
    }
    std::free(units);
    return out;
}

} // namespace

TEST(ProfileFolders, FolderByKind)
{
    icctest::TempHome home;
    const std::string user = home.iccFolder();
    const std::string maker = user + "Korvelmark Profiles/";

    // The user folder is created when missing.
    EXPECT_EQ(user, profilePath(kProfileFolderUser));
    EXPECT_TRUE(icctest::exists(user));
    // The camera folder is created; another maker subfolder only when present.
    EXPECT_EQ(maker + "Camera Profiles/", profilePath(kProfileFolderCamera));
    EXPECT_EQ(user, profilePath(kProfileFolderPrinter));
    ASSERT_EQ(0, ::mkdir((maker + "Printer Profiles").c_str(), 0755));
    EXPECT_EQ(maker + "Printer Profiles/", profilePath(kProfileFolderPrinter));
    EXPECT_EQ(user, profilePath(99));
    // Writability is tested without leaving a probe file.
    EXPECT_TRUE(icctest::listFolder(maker + "Camera Profiles").empty());
    EXPECT_TRUE(icctest::listFolder(maker + "Printer Profiles").empty());

    // A maker subfolder that cannot take files (here a plain file in its
    // place, which stops root as well) is not used.
    ASSERT_EQ(0, ::rmdir((maker + "Printer Profiles").c_str()));
    icctest::writeFile(maker + "Printer Profiles", "x");
    EXPECT_EQ(user, profilePath(kProfileFolderPrinter));
}

TEST(ProfileFolders, NoFolderMeansNoCurrentDirectory)
{
    icctest::TempHome home;
    // The data folder lies below a plain file: no profile folder can be made.
    icctest::writeFile(home.root() + "/plain", "x");
    ::setenv("XDG_DATA_HOME", (home.root() + "/plain/data").c_str(), 1);
    EXPECT_EQ("<null>", profilePath(kProfileFolderCamera));

    char cwd[4096];
    ASSERT_NE(nullptr, ::getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, ::chdir(home.root().c_str()));
    FILE* f = reinterpret_cast<FILE*>(&home);
    EXPECT_EQ(1, Create_ICC_File(&f, "bare.icc", 0, true, kProfileFolderCamera));
    EXPECT_EQ(nullptr, f);
    EXPECT_EQ(std::vector<std::string> {"plain"}, icctest::listFolder(home.root()));
    ASSERT_EQ(0, ::chdir(cwd));
}

TEST(ProfileFolders, FilesReplaceTheTargetOnlyWhenKept)
{
    icctest::TempHome home;
    const std::string target = home.root() + "/out.icc";

    enum Close { kDiscard, kKeep, kPlainClose, kMarkedThenClosed };
    struct Case {
        const char* name;
        Close close;
        const char* expected;
    };
    const Case cases[]
        = {{"discarded", kDiscard, "old"}, {"marked failed, then fclose", kMarkedThenClosed, "old"},
            {"kept", kKeep, "new bytes"}, {"plain fclose commits", kPlainClose, "new bytes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        icctest::writeFile(target, "old");
        FILE* f = nullptr;
        // A name with "/" is used as it is, whatever the kind and flag.
        ASSERT_EQ(0, Create_ICC_File(&f, target.c_str(), 0, true, kProfileFolderCamera));
        ASSERT_NE(nullptr, f);
        ASSERT_EQ(9u, std::fwrite("new bytes", 1, 9, f));
        ASSERT_EQ(0, std::fflush(f));
        // Until closed, the target keeps its old bytes.
        const auto before = icctest::readFile(target);
        EXPECT_EQ("old", std::string(before.begin(), before.end()));
        switch (c.close) {
        case kDiscard:
            EXPECT_EQ(0, Close_ICC_File(f, false));
            break;
        case kKeep:
            EXPECT_EQ(0, Close_ICC_File(f, true));
            break;
        case kPlainClose:
            EXPECT_EQ(0, std::fclose(f));
            break;
        case kMarkedThenClosed:
            Discard_ICC_File(f);
            std::fclose(f);
            break;
        }
        const auto after = icctest::readFile(target);
        EXPECT_EQ(c.expected, std::string(after.begin(), after.end()));
        EXPECT_EQ(std::vector<std::string> {"out.icc"}, icctest::listFolder(home.root()));
    }

    // A bare name goes to the camera folder.
    FILE* f = nullptr;
    ASSERT_EQ(0, Create_ICC_File(&f, "cam.icc", 0, true, kProfileFolderCamera));
    EXPECT_EQ(0, Close_ICC_File(f, true));
    EXPECT_TRUE(icctest::exists(home.iccFolder() + "Korvelmark Profiles/Camera Profiles/cam.icc"));

    // Bare names that cannot be file names of their own.
    for (const char* bad : {"..", ".", "a\x01b.icc", "a\\b.icc", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(1, Create_ICC_File(&f, bad, 0, true, kProfileFolderCamera));
        EXPECT_EQ(nullptr, f);
    }
    EXPECT_EQ(std::vector<std::string> {"cam.icc"},
        icctest::listFolder(home.iccFolder() + "Korvelmark Profiles/Camera Profiles"));

    // A folder that does not exist cannot take the file.
    EXPECT_EQ(1, Create_ICC_File(&f, (home.root() + "/none/x.icc").c_str(), 0, true, 3));
    EXPECT_EQ(nullptr, f);

    // The rename onto the name fails (a folder took the name while the profile was written): the
    // close says so and leaves nothing beside it.
    const std::string taken = home.root() + "/taken.icc";
    ASSERT_EQ(0, Create_ICC_File(&f, taken.c_str(), 0, true, kProfileFolderCamera));
    ASSERT_EQ(9u, std::fwrite("new bytes", 1, 9, f));
    ASSERT_EQ(0, ::mkdir(taken.c_str(), 0700));
    EXPECT_EQ(1, Close_ICC_File(f, true));
    for (const std::string& name : icctest::listFolder(home.root()))
        EXPECT_EQ(std::string::npos, name.find("taken.icc.tmp")) << name;
}

TEST(ProfileFolders, Utf16FromUtf8OrLatin1)
{
    struct Case {
        const char* name;
        const char* text;
        const char* units;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"null", nullptr, ""},
        {"ascii", "Ab", "0041 0062 "},
        {"utf-8 copyright sign", "\xC2\xA9 K", "00A9 0020 004B "},
        {"latin-1 copyright sign", "\xA9 K", "00A9 0020 004B "},
        {"euro sign", "\xE2\x82\xAC", "20AC "},
        {"outside the BMP", "\xF0\x9F\x8E\xA8", "D83C DFA8 "},
        {"overlong slash is not UTF-8", "\xC0\xAF", "00C0 00AF "},
        {"cut sequence", "a\xE2\x82", "0061 00E2 0082 "},
        {"surrogate is not UTF-8", "\xED\xA0\x80", "00ED 00A0 0080 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.units, utf16(c.text));
    }
    EXPECT_EQ(0, newUTF16FromMultiByte(nullptr, "abc"));
}
