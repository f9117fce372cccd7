#include "PlatformFolders.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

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

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void writeText(const std::string& path, const std::string& text, time_t mtime = 0)
{
    std::ofstream(path) << text;
    if (mtime) {
        struct utimbuf times = { mtime, mtime };
        utime(path.c_str(), &times);
    }
}

// At start, the process folders of processes that are gone and old temporary
// profile files go; folders of running processes, other names and links stay.
TEST_F(platform_Folders, LeftoversOfGoneProcessesAreRemovedAtStart)
{
    std::string work, own;
    ASSERT_TRUE(platform::preparePrivateWorkFolder(&work));
    ASSERT_TRUE(platform::prepareProcessWorkFolder(&own));
    // A pid that is gone: a child that ended and was reaped. A running one: a child that waits.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const pid_t running = fork();
    if (running == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(running, 0);
    const pid_t other = fork();
    if (other == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(other, 0);
    const std::string goneFolder = work + "run-" + std::to_string(gone);
    const std::string runningFolder = work + "run-" + std::to_string(running);
    const std::string reusedFolder = work + "run-" + std::to_string(other);
    const std::string outside = mRoot + "/outside";
    for (const std::string& folder : { goneFolder, runningFolder, reusedFolder, work + "run-12x", outside }) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        writeText(folder + "/CamData.CIE", "x");
    }
    writeText(goneFolder + ".lock", std::to_string(gone) + " 1\n");
    // The pid runs another process than the one that made the folder, and nobody holds its lock.
    writeText(reusedFolder + ".lock", std::to_string(other) + " 1\n");
    // A lock that is held keeps a folder even when its stored start does not match.
    const std::string heldFolder = work + "run-999999999";
    ASSERT_EQ(mkdir(heldFolder.c_str(), 0700), 0);
    writeText(heldFolder + ".lock", "999999999 1\n");
    const int held = open((heldFolder + ".lock").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    writeText(work + "notes.txt", "keep");
    ASSERT_EQ(symlink(outside.c_str(), (work + "run-999999998").c_str()), 0);

    const time_t now = time(nullptr);
    const time_t old = now - 3600;
    const std::string dcp = platform::dcpFolder();
    const std::string icc = platform::cameraIccProfileFolder();
    ASSERT_EQ(std::system(("mkdir -p '" + dcp + "' '" + icc + "'").c_str()), 0);
    struct Case {
        std::string path;
        bool removed;
    };
    const Case files[] = {
        { dcp + "Cam.dcp.tmp" + std::to_string(gone) + ".3", true },
        { icc + "Cam Studio.icc.tmp12.0", true },
        { dcp + "Cam.dcp", false },
        { dcp + "Cam.dcp.tmp12", false },
        { dcp + "notes.tmp12.1", false },
        { dcp + "Cam.dcp.tmp12.1.bak", false },
        { outside + "/Cam.dcp.tmp12.1", false },
    };
    for (const Case& c : files)
        writeText(c.path, "x", old);
    // Written during this run: another copy may be writing it now.
    writeText(dcp + "New.dcp.tmp12.2", "x");
    ASSERT_EQ(symlink((outside + "/Cam.dcp.tmp12.1").c_str(), (dcp + "Link.dcp.tmp12.1").c_str()), 0);

    EXPECT_EQ(platform::removeLeftovers(now), 4);

    EXPECT_FALSE(exists(goneFolder));
    EXPECT_FALSE(exists(goneFolder + ".lock"));
    EXPECT_FALSE(exists(reusedFolder));
    EXPECT_FALSE(exists(reusedFolder + ".lock"));
    for (const std::string& kept : { runningFolder + "/CamData.CIE", heldFolder, heldFolder + ".lock",
                                     work + "run-12x/CamData.CIE", work + "notes.txt", work + "run-999999998",
                                     outside + "/CamData.CIE", own, dcp + "New.dcp.tmp12.2",
                                     dcp + "Link.dcp.tmp12.1" }) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(exists(kept));
    }
    for (const Case& c : files) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(exists(c.path), !c.removed);
    }
    close(held);
    kill(running, SIGKILL);
    kill(other, SIGKILL);
    waitpid(running, nullptr, 0);
    waitpid(other, nullptr, 0);
}

} // namespace
