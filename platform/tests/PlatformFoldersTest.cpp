#include "PlatformFolders.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PlatformFiles.h"

namespace {

// Points HOME and the XDG variables at a fresh temporary folder.
class platform_Folders : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/platformXXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        mRoot = tmpl;
        setenv("HOME", (mRoot + "/home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        setenv("XDG_RUNTIME_DIR", (mRoot + "/run").c_str(), 1);
        ASSERT_EQ(mkdir((mRoot + "/run").c_str(), 0700), 0);
    }
    void TearDown() override
    {
        const std::string cmd = "rm -rf '" + mRoot + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string mRoot;
};

TEST_F(platform_Folders, FoldersFollowHomeAndXdg)
{
    struct Case {
        const char* name;
        const char* dataHome;  // null: unset
        std::string expectedData;
    };
    const Case cases[] = {
        {"unset", nullptr, mRoot + "/home/.local/share"},
        {"absolute", "/DATA", mRoot + "/data"},
        {"relative is ignored", "rel/data", mRoot + "/home/.local/share"},
        {"empty is ignored", "", mRoot + "/home/.local/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.dataHome)
            unsetenv("XDG_DATA_HOME");
        else if (std::string(c.dataHome) == "/DATA")
            setenv("XDG_DATA_HOME", (mRoot + "/data/").c_str(), 1);
        else
            setenv("XDG_DATA_HOME", c.dataHome, 1);
        EXPECT_EQ(platform::dataHomeFolder(), c.expectedData);
        EXPECT_EQ(platform::userIccFolder(), c.expectedData + "/icc/");
        EXPECT_EQ(platform::cameraIccProfileFolder(),
                  c.expectedData + "/icc/Korvelmark Profiles/Camera Profiles/");
        EXPECT_EQ(platform::dcpFolder(), c.expectedData + "/OstrelRAW/CameraProfiles/");
    }
    EXPECT_EQ(platform::localIccFolder(), "/usr/local/share/color/icc/");
    EXPECT_EQ(platform::systemIccFolder(), "/usr/share/color/icc/");
}

TEST_F(platform_Folders, WorkFolderIsPrivate)
{
    const std::string expected = mRoot + "/run/tmpostrel";
    std::string path, error;
    ASSERT_TRUE(platform::preparePrivateWorkFolder(&path, &error)) << error;
    EXPECT_EQ(path, expected + "/");
    struct stat st;
    ASSERT_EQ(lstat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // A wider mode of our own folder is narrowed.
    ASSERT_EQ(chmod(expected.c_str(), 0755), 0);
    ASSERT_TRUE(platform::preparePrivateWorkFolder(&path, &error));
    ASSERT_EQ(lstat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Without XDG_RUNTIME_DIR: the temp folder with the user id.
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", (mRoot + "/run").c_str(), 1);
    EXPECT_EQ(platform::workFolderPath(), mRoot + "/run/tmpostrel-" + std::to_string(getuid()));
    unsetenv("TMPDIR");
}

TEST_F(platform_Folders, WorkFolderRefusesLinksFilesAndOtherUsers)
{
    const std::string work = mRoot + "/run/tmpostrel";
    const std::string elsewhere = mRoot + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), work.c_str()), 0);
    std::string path = "unchanged", error;
    EXPECT_FALSE(platform::preparePrivateWorkFolder(&path, &error));
    EXPECT_EQ(path, "unchanged");
    EXPECT_NE(error.find("symbolic link"), std::string::npos);

    ASSERT_EQ(unlink(work.c_str()), 0);
    std::ofstream(work) << "x";
    EXPECT_FALSE(platform::preparePrivateWorkFolder(&path, &error));
    ASSERT_EQ(unlink(work.c_str()), 0);

    if (geteuid() == 0) {
        ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
        ASSERT_EQ(chown(work.c_str(), 12345, 12345), 0);
        EXPECT_FALSE(platform::preparePrivateWorkFolder(&path, &error));
        EXPECT_NE(error.find("another user"), std::string::npos);
    }
}

TEST_F(platform_Folders, ProcessFolderIsPrivateInsideTheWorkFolder)
{
    const std::string expected = mRoot + "/run/tmpostrel/run-" + std::to_string(getpid());
    EXPECT_EQ(platform::processWorkFolderPath(), expected);
    std::string path, error;
    ASSERT_TRUE(platform::prepareProcessWorkFolder(&path, &error)) << error;
    EXPECT_EQ(path, expected + "/");
    struct stat st;
    ASSERT_EQ(lstat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Checked as the work folder is: no link, no file in its place.
    const std::string elsewhere = mRoot + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(rmdir(expected.c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), expected.c_str()), 0);
    path = "unchanged";
    EXPECT_FALSE(platform::prepareProcessWorkFolder(&path, &error));
    EXPECT_EQ(path, "unchanged");
    EXPECT_NE(error.find("symbolic link"), std::string::npos);
    ASSERT_EQ(unlink(expected.c_str()), 0);
    std::ofstream(expected) << "x";
    EXPECT_FALSE(platform::prepareProcessWorkFolder(&path, &error));
}

TEST_F(platform_Folders, AtomicWriteReplacesOrLeavesTheOldFile)
{
    const std::string file = mRoot + "/f.txt";
    ASSERT_TRUE(platform::writeFileAtomic(file, "old", 3));
    ASSERT_TRUE(platform::writeFileAtomic(file, "new!", 4));
    std::ifstream in(file);
    std::string s;
    in >> s;
    EXPECT_EQ(s, "new!");
    std::string error;
    EXPECT_FALSE(platform::writeFileAtomic(mRoot + "/nope/f.txt", "x", 1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(platform::writeFileAtomic(mRoot + "/", "x", 1));
}

} // namespace
