#include "PlatformFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "FailingMount.h"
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

// Two copies with one pid (two PID namespaces sharing the runtime folder):
// the second takes a folder of its own and, at its exit, removes only that.
TEST_F(platform_Folders, ProcessFolderWhoseLockIsHeldElsewhereIsLeftAlone)
{
    std::string work;
    ASSERT_TRUE(platform::preparePrivateWorkFolder(&work));
    int go[2], answer[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(answer), 0);
    std::fflush(nullptr);
    const pid_t copy = fork();
    if (copy == 0) {
        char c = 0;
        if (read(go[0], &c, 1) != 1)
            _exit(2);
        std::string path, error;
        const std::string told = platform::prepareProcessWorkFolder(&path, &error) ? path : "failed: " + error;
        if (write(answer[1], told.data(), told.size()) != ssize_t(told.size()))
            _exit(3);
        // A normal exit, so that the exit handler removes what this copy holds.
        std::exit(0);
    }
    ASSERT_GT(copy, 0);
    // The first copy: run-<pid> with its files, its lock held by this process.
    const std::string first = work + "run-" + std::to_string(copy);
    ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
    writeText(first + "/CamData.CIE", "first copy's run");
    writeText(first + ".lock", std::to_string(copy) + " 1\n");
    const int held = open((first + ".lock").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    char buf[4096] = {};
    const ssize_t n = read(answer[0], buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    ASSERT_EQ(waitpid(copy, nullptr, 0), copy);
    const std::string second(buf, size_t(n));

    EXPECT_EQ(second, first + "-1/");
    EXPECT_TRUE(exists(first + "/CamData.CIE"));
    EXPECT_TRUE(exists(first + ".lock"));
    EXPECT_FALSE(exists(first + "-1"));
    EXPECT_FALSE(exists(first + "-1.lock"));
    close(held);
    for (int fd : { go[0], go[1], answer[0], answer[1] })
        close(fd);
}

// A copy that found run-<pid> held elsewhere keeps to run-<pid>-1: its
// folder path names that one, and a child it forks that ends normally (it
// shares the lock, not the folder) removes nothing.
TEST_F(platform_Folders, CopyOnANumberedFolderKeepsToItsOwn)
{
    std::string work;
    ASSERT_TRUE(platform::preparePrivateWorkFolder(&work));
    int go[2], answer[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(answer), 0);
    std::fflush(nullptr);
    const pid_t copy = fork();
    if (copy == 0) {
        char c = 0;
        if (read(go[0], &c, 1) != 1)
            _exit(2);
        std::string path, error;
        std::string told = platform::prepareProcessWorkFolder(&path, &error) ? path : "failed: " + error;
        told += "|" + platform::processWorkFolderPath() + "|";
        const pid_t child = fork();
        if (child == 0)
            std::exit(0);
        int status = 0;
        told += child > 0 && waitpid(child, &status, 0) == child && exists(path + "kept") ? "kept" : "gone";
        if (write(answer[1], told.data(), told.size()) != ssize_t(told.size()))
            _exit(3);
        std::exit(0);
    }
    ASSERT_GT(copy, 0);
    const std::string first = work + "run-" + std::to_string(copy);
    ASSERT_EQ(mkdir(first.c_str(), 0700), 0);
    writeText(first + ".lock", std::to_string(copy) + " 1\n");
    const int held = open((first + ".lock").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // What the copy will find in its folder: made before it starts, as the folder is its own.
    ASSERT_EQ(mkdir((first + "-1").c_str(), 0700), 0);
    writeText(first + "-1/kept", "the copy's run");
    ASSERT_EQ(write(go[1], "g", 1), 1);
    char buf[4096] = {};
    const ssize_t n = read(answer[0], buf, sizeof buf - 1);
    ASSERT_GT(n, 0);
    ASSERT_EQ(waitpid(copy, nullptr, 0), copy);

    EXPECT_EQ(std::string(buf, size_t(n)), first + "-1/|" + first + "-1|kept");
    // The copy's own exit removed its folder, and only that.
    EXPECT_FALSE(exists(first + "-1"));
    EXPECT_TRUE(exists(first));
    close(held);
    for (int fd : { go[0], go[1], answer[0], answer[1] })
        close(fd);
}

// A link at run-<pid>.lock is never followed: the file it names keeps its bytes.
TEST_F(platform_Folders, ProcessFolderLockIsNeverALink)
{
    std::string work;
    ASSERT_TRUE(platform::preparePrivateWorkFolder(&work));
    const std::string victim = mRoot + "/victim.txt";
    writeText(victim, "the user's notes");
    const std::string own = work + "run-" + std::to_string(getpid());
    ASSERT_EQ(symlink(victim.c_str(), (own + ".lock").c_str()), 0);
    std::string path, error;
    ASSERT_TRUE(platform::prepareProcessWorkFolder(&path, &error)) << error;
    EXPECT_NE(path, own + "/");
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's notes");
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
    // The rename onto the name fails (a folder has it): no save is reported, nothing is left beside it.
    const std::string taken = mRoot + "/taken.dcp";
    ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
    error.clear();
    EXPECT_FALSE(platform::writeFileAtomic(taken, "x", 1, &error));
    EXPECT_NE(error.find("rename"), std::string::npos) << error;
    DIR* dir = opendir(mRoot.c_str());
    ASSERT_TRUE(dir);
    while (const struct dirent* entry = readdir(dir))
        EXPECT_FALSE(platform::isAtomicTempName(entry->d_name)) << entry->d_name;
    closedir(dir);
}

// On a disk that reports an error (EIO) for the written bytes, or only at
// their sync, the atomic write fails with EIO, keeps the old file's bytes and
// leaves no temporary file.
TEST_F(platform_Folders, AtomicWriteOnADiskErrorKeepsTheOldFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a file system of the test's own is mounted by root only";
    using Fault = testsupport::FailingMount::Fault;
    for (const Fault fault : { Fault::Write, Fault::Sync }) {
        SCOPED_TRACE(fault == Fault::Write ? "write fails" : "sync fails");
        testsupport::FailingMount disk(mRoot + "/disk", "Cam Studio.dcp", "the old profile", fault);
        if (!disk.ok())
            GTEST_SKIP() << "no FUSE file system can be mounted here (/dev/fuse)";
        const std::string file = disk.folder() + "/Cam Studio.dcp";
        std::string error;
        errno = 0;
        EXPECT_FALSE(platform::writeFileAtomic(file, "a new profile", 13, &error));
        EXPECT_EQ(errno, EIO) << error;
        EXPECT_EQ(platform::lastAtomicWriteError(file), EIO);
        std::ifstream in(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old profile");
        std::vector<std::string> names;
        DIR* dir = opendir(disk.folder().c_str());
        ASSERT_TRUE(dir);
        while (const struct dirent* entry = readdir(dir))
            names.push_back(entry->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{ ".", "..", "Cam Studio.dcp" }));
    }
}

// A guarded path is replaced only while what stood there at the guard is
// still there or nothing is; anything else there stays, and the file goes to
// the first free "<name> (n)<extension>" beside it.
TEST_F(platform_Folders, AtomicWriteOntoAGuardedPathKeepsWhatWasPutThere)
{
    const std::string file = mRoot + "/Cam Studio.dcp";
    const auto text = [](const std::string& path) {
        std::ifstream in(path);
        std::string s;
        std::getline(in, s);
        return s;
    };
    struct Case {
        const char* name;
        std::function<void()> before; // what stood at the guard
        std::function<void()> during; // what another program did meanwhile
        std::string written;
        std::string atPath;
    };
    const std::string other = mRoot + "/other.txt";
    writeText(other, "other");
    const Case cases[] = {
        { "nothing, nothing", [] {}, [] {}, file, "new" },
        { "a file, left alone", [&] { writeText(file, "old"); }, [] {}, file, "new" },
        { "nothing, a file written", [] {}, [&] { writeText(file, "theirs"); }, mRoot + "/Cam Studio (2).dcp",
          "theirs" },
        { "a file, replaced", [&] { writeText(file, "old"); },
          [&] { ASSERT_TRUE(platform::writeFileAtomic(file, "theirs", 6)); }, mRoot + "/Cam Studio (2).dcp",
          "theirs" },
        { "nothing, a link made", [] {}, [&] { ASSERT_EQ(symlink(other.c_str(), file.c_str()), 0); },
          mRoot + "/Cam Studio (2).dcp", "other" },
        { "a file, removed", [&] { writeText(file, "old"); }, [&] { ASSERT_EQ(unlink(file.c_str()), 0); }, file,
          "new" },
        { "nothing, a file written, (2) taken", [&] { writeText(mRoot + "/Cam Studio (2).dcp", "two"); },
          [&] { writeText(file, "theirs"); }, mRoot + "/Cam Studio (3).dcp", "theirs" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : { "/Cam Studio.dcp", "/Cam Studio (2).dcp", "/Cam Studio (3).dcp" })
            unlink((mRoot + name).c_str());
        c.before();
        platform::guardPath(file, platform::pathStateAt(file));
        c.during();
        EXPECT_TRUE(platform::writeFileAtomic(file, "new", 3));
        EXPECT_EQ(platform::releasePathGuard(file), c.written);
        EXPECT_EQ(text(c.written), "new");
        EXPECT_EQ(text(file), c.atPath);
    }
    // Unguarded, the path is replaced as before.
    EXPECT_TRUE(platform::writeFileAtomic(file, "plain", 5));
    EXPECT_EQ(text(file), "plain");
    EXPECT_EQ(platform::releasePathGuard(file), "");
    EXPECT_EQ(platform::besideName("/a.b/name", 2), "/a.b/name (2)");
    EXPECT_EQ(platform::besideName("/f/.hidden", 4), "/f/.hidden (4)");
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

    // The start removes temporary files older than a minute, and only those
    // whose writer is gone.
    const time_t now = time(nullptr);
    const time_t startedAt = now - 60;
    const time_t old = now - 3600;
    const std::string dcp = platform::dcpFolder();
    const std::string icc = platform::cameraIccProfileFolder();
    ASSERT_EQ(std::system(("mkdir -p '" + dcp + "' '" + icc + "'").c_str()), 0);
    const std::string goneTmp = ".tmp" + std::to_string(gone);
    struct Case {
        std::string path;
        time_t mtime;
        bool removed;
    };
    const Case files[] = {
        { dcp + "Cam.dcp" + goneTmp + ".3", old, true },
        { icc + "Cam Studio.icc" + goneTmp + ".0", old, true },
        { dcp + "Cam.dcp", old, false },
        { dcp + "Cam.dcp" + goneTmp, old, false },
        { dcp + "notes" + goneTmp + ".1", old, false },
        { dcp + "Cam.dcp" + goneTmp + ".1.bak", old, false },
        { outside + "/Cam.dcp" + goneTmp + ".1", old, false },
        // Its writer still runs (another copy writing a profile slowly).
        { dcp + "Live.dcp.tmp" + std::to_string(running) + ".0", old, false },
        // Written within the last minute: a copy in another PID namespace may be writing it now.
        { dcp + "Recent.icc" + goneTmp + ".4", now - 10, false },
        { dcp + "New.dcp" + goneTmp + ".2", now, false },
    };
    for (const Case& c : files)
        writeText(c.path, "x", c.mtime);
    ASSERT_EQ(symlink((outside + "/Cam.dcp" + goneTmp + ".1").c_str(), (dcp + "Link.dcp" + goneTmp + ".1").c_str()), 0);

    EXPECT_EQ(platform::removeLeftovers(startedAt), 4);

    EXPECT_FALSE(exists(goneFolder));
    EXPECT_FALSE(exists(goneFolder + ".lock"));
    EXPECT_FALSE(exists(reusedFolder));
    EXPECT_FALSE(exists(reusedFolder + ".lock"));
    for (const std::string& kept : { runningFolder + "/CamData.CIE", heldFolder, heldFolder + ".lock",
                                     work + "run-12x/CamData.CIE", work + "notes.txt", work + "run-999999998",
                                     outside + "/CamData.CIE", own, dcp + "Link.dcp" + goneTmp + ".1" }) {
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

// Numbered process folders are judged as run-<pid> is: a gone process's go
// with their locks, a running process's or a held one stays.
TEST_F(platform_Folders, NumberedFoldersOfGoneProcessesAreRemovedAtStart)
{
    std::string work;
    ASSERT_TRUE(platform::preparePrivateWorkFolder(&work));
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
    const std::string goneBase = work + "run-" + std::to_string(gone);
    const std::string runningBase = work + "run-" + std::to_string(running);
    struct Case {
        std::string folder;
        bool lock;
        bool removed;
    };
    const Case cases[] = {
        { goneBase + "-1", true, true },
        { goneBase + "-64", false, true },
        { runningBase + "-2", false, false },
        // Held by a process of another PID namespace.
        { goneBase + "-2", true, false },
        // Not our names.
        { goneBase + "-1x", true, false },
        { goneBase + "-", false, false },
        { goneBase + "--1", false, false },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(mkdir(c.folder.c_str(), 0700), 0) << c.folder;
        writeText(c.folder + "/CamData.CIE", "x");
        if (c.lock)
            writeText(c.folder + ".lock", std::to_string(gone) + " 1\n");
    }
    const int held = open((goneBase + "-2.lock").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // A lock left without its folder.
    writeText(goneBase + "-3.lock", std::to_string(gone) + " 1\n");

    EXPECT_EQ(platform::removeLeftovers(time(nullptr) - 60), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(exists(c.folder), !c.removed);
        if (c.lock) {
            EXPECT_EQ(exists(c.folder + ".lock"), !c.removed);
        }
    }
    EXPECT_FALSE(exists(goneBase + "-3.lock"));
    close(held);
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
}

} // namespace
