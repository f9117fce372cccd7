#include "PlatformFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "PlatformFiles.h"

namespace platform {

namespace {

const char kIccSub[] = "/icc/";
const char kLocalIcc[] = "/usr/local/share/color/icc/";
const char kSystemIcc[] = "/usr/share/color/icc/";
const char kCameraIccSub[] = "Korvelmark Profiles/Camera Profiles/";
const char kDcpSub[] = "/OstrelRAW/CameraProfiles/";
const char kStandardIccSub[] = "/OstrelRAW/icc/";
const char kWorkName[] = "tmpostrel";
const mode_t kWorkMode = 0700;
const char kProcessFolderPrefix[] = "/run-";
const char kProcessFolderName[] = "run-";
// Beside each process folder, run-<pid>.lock: held (flock) by its process
// while it runs, holding "<pid> <start>".
const char kLockSuffix[] = ".lock";
// Profiles written through writeFileAtomic: their temporary files are ours.
const char* const kProfileSuffixes[] = { ".dcp", ".icc", ".icm" };
const size_t kMaxPidDigits = 10;
// A copy of the program with the same pid in another PID namespace holds
// run-<pid>.lock: this process then takes run-<pid>-<n>, n from 1 up to this.
const int kMaxProcessFolderTries = 64;
// QSaveFile's temporary file for <file>: <file>.XXXXXX, X a letter.
const size_t kSaveTempRandomLength = 6;
// Field of /proc/<pid>/stat that holds the process's start in clock ticks since boot.
const int kStatStartField = 22;

std::string absoluteEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || v[0] != '/')
        return std::string();
    std::string s(v);
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Creates folder with the work mode when missing; refused when it is a
// symbolic link, not a folder or another user's. A wider mode is narrowed.
bool preparePrivateFolder(const std::string& folder, std::string* error)
{
    if (::mkdir(folder.c_str(), kWorkMode) != 0 && errno != EEXIST)
        return fail(error, "cannot create " + folder + ": " + std::strerror(errno));
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0)
        return fail(error, "cannot inspect " + folder + ": " + std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return fail(error, folder + " is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return fail(error, folder + " is not a folder");
    if (st.st_uid != geteuid())
        return fail(error, folder + " belongs to another user");
    if ((st.st_mode & 07777) != kWorkMode && ::chmod(folder.c_str(), kWorkMode) != 0)
        return fail(error, "cannot restrict " + folder + ": " + std::strerror(errno));
    return true;
}

// The process folder to remove at exit: plain storage, still there when the
// exit handler runs.
std::mutex sProcessFolderMutex;
char sProcessFolder[PATH_MAX] = {};
// The lock of this process's folder, open while the process runs.
int sProcessLock = -1;
// The process that took the folder: a child forked from it shares the lock
// but not the folder.
pid_t sProcessOwner = 0;

// Removes the files of a folder and the folder; nothing below it is followed.
bool removeFolderAt(int parentFd, const char* name)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (DIR* dir = ::fdopendir(fd)) {
        while (const struct dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

// Exit handler: the files of the process folder (it holds no folders), then
// the folder itself. Nothing below it is followed.
void removeProcessFolder()
{
    std::lock_guard<std::mutex> lock(sProcessFolderMutex);
    // Only a folder whose lock this process holds is its own.
    if (!sProcessFolder[0] || sProcessLock < 0 || sProcessOwner != getpid())
        return;
    removeFolderAt(AT_FDCWD, sProcessFolder);
    ::unlink((std::string(sProcessFolder) + kLockSuffix).c_str());
    sProcessFolder[0] = '\0';
    if (sProcessLock >= 0) {
        ::close(sProcessLock);
        sProcessLock = -1;
    }
}

bool allDigits(const std::string& s, size_t maxDigits)
{
    if (s.empty() || s.size() > maxDigits)
        return false;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// When the process started, as kept in /proc/<pid>/stat; empty when unknown.
std::string processStart(long pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return std::string();
    buf[n] = '\0';
    // The command name (field 2) may hold blanks and ")": count from its last ")".
    const char* p = std::strrchr(buf, ')');
    if (!p)
        return std::string();
    for (int field = 2; *p && field < kStatStartField; ++p) {
        if (*p == ' ')
            ++field;
    }
    std::string start;
    while (*p >= '0' && *p <= '9')
        start += *p++;
    return start;
}

bool processAlive(long pid) { return ::kill(pid_t(pid), 0) == 0 || errno == EPERM; }

// Takes the lock of a process folder: the open lock file, or -1 when
// another process holds it or it cannot be made (a link is never followed).
// *err gets 0 for a lock held elsewhere, else the errno of the failure: a
// lock file that cannot be written (a full disk) is no lock of another copy.
int lockProcessFolder(const std::string& folder, int* err)
{
    *err = 0;
    const std::string path = folder + kLockSuffix;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A link or a folder at the name is passed over like a held lock.
        *err = errno == ELOOP || errno == EISDIR ? 0 : errno;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    const std::string text = std::to_string(long(getpid())) + " " + processStart(long(getpid())) + "\n";
    size_t done = 0;
    if (::ftruncate(fd, 0) != 0)
        *err = errno;
    while (*err == 0 && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            *err = n < 0 ? errno : EIO;
        else
            done += size_t(n);
    }
    if (*err != 0) {
        // Held by this process alone: the unfinished lock file goes.
        ::unlink(path.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

// run-<pid>, or run-<pid>-<n> for n > 0.
std::string processFolderCandidate(const std::string& work, int n)
{
    std::string folder = work + kProcessFolderPrefix + std::to_string(long(getpid()));
    if (n > 0)
        folder += "-" + std::to_string(n);
    return folder;
}

// The pid in a process folder's name (run-<pid> or run-<pid>-<n>); 0 for any other name.
long processFolderPid(const std::string& name)
{
    const size_t prefix = std::strlen(kProcessFolderName);
    if (name.compare(0, prefix, kProcessFolderName) != 0)
        return 0;
    const std::string rest = name.substr(prefix);
    const size_t dash = rest.find('-');
    const std::string pid = rest.substr(0, dash);
    if (!allDigits(pid, kMaxPidDigits) || (dash != std::string::npos && !allDigits(rest.substr(dash + 1), kMaxPidDigits)))
        return 0;
    return std::strtol(pid.c_str(), nullptr, 10);
}

// Whether run-<pid> in the work folder is left from a process that is gone:
// its lock is free, and the pid is not running or runs another process (a
// start other than the one stored). Without a lock, only when the pid is not
// running.
bool processFolderIsStale(int workFd, const std::string& folderName, long pid)
{
    const std::string lockName = folderName + kLockSuffix;
    const int lock = ::openat(workFd, lockName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (lock < 0)
        return errno == ENOENT && !processAlive(pid);
    struct stat st;
    bool stale = false;
    if (::fstat(lock, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()
        && ::flock(lock, LOCK_SH | LOCK_NB) == 0) {
        char buf[64];
        const ssize_t n = ::read(lock, buf, sizeof buf - 1);
        std::string stored;
        if (n > 0) {
            buf[n] = '\0';
            const char* start = std::strchr(buf, ' ');
            for (const char* p = start ? start + 1 : ""; *p >= '0' && *p <= '9'; ++p)
                stored += *p;
        }
        stale = !processAlive(pid) || (!stored.empty() && stored != processStart(pid));
    }
    ::close(lock);
    return stale;
}

int removeStaleProcessFolders()
{
    const std::string work = workFolderPath();
    struct stat st;
    if (::lstat(work.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return 0;
    DIR* dir = ::opendir(work.c_str());
    if (!dir)
        return 0;
    const int workFd = ::dirfd(dir);
    int removed = 0;
    const size_t suffix = std::strlen(kLockSuffix);
    while (const struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        // A lock left without its folder is judged as the folder would be.
        const bool lockOnly = name.size() > suffix && name.compare(name.size() - suffix, suffix, kLockSuffix) == 0;
        if (lockOnly)
            name.resize(name.size() - suffix);
        const long pid = processFolderPid(name);
        if (pid <= 0 || pid == long(getpid()))
            continue;
        const int found = ::fstatat(workFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
        if (lockOnly) {
            if (found == 0 || errno != ENOENT)
                continue;
        } else if (found != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
            continue;
        }
        if (!processFolderIsStale(workFd, name, pid))
            continue;
        if (!lockOnly && removeFolderAt(workFd, name.c_str()))
            ++removed;
        const std::string lockName = name + kLockSuffix;
        if (::fstatat(workFd, lockName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && ::unlinkat(workFd, lockName.c_str(), 0) == 0 && lockOnly)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

// Whether name is <profile>.<dcp|icc|icm>.tmp<pid>.<n>, as writeFileAtomic
// names its files; pid gets the writer's pid.
bool isProfileTempName(const std::string& name, long* pid)
{
    std::string profile;
    if (!isAtomicTempName(name, &profile, pid))
        return false;
    for (const char* suffix : kProfileSuffixes) {
        const size_t n = std::strlen(suffix);
        if (profile.size() > n && profile.compare(profile.size() - n, n, suffix) == 0)
            return true;
    }
    return false;
}

// Removes the regular files of this user in folder whose name matches and
// that stale(name, stat) calls stale; returns how many went.
template <typename Matches, typename Stale>
int removeOwnFiles(const std::string& folder, Matches matches, Stale stale)
{
    if (folder.empty())
        return 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    struct stat st;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (!matches(entry->d_name) || ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || !stale(entry->d_name, st))
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

int removeProfileTempFiles(const std::string& folder, time_t startedAt)
{
    return removeOwnFiles(
        folder, [](const char* name) { return isProfileTempName(name, nullptr); },
        [startedAt](const char* name, const struct stat& st) {
            // The writer may still be at work: its pid runs, or the file is recent
            // (a copy of the program in another PID namespace).
            long pid = 0;
            return isProfileTempName(name, &pid) && st.st_mtime < startedAt && pid > 0 && !processAlive(pid);
        });
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

bool isSaveTempName(const std::string& name, const std::string& suffix)
{
    const size_t tail = suffix.size() + 1 + kSaveTempRandomLength;
    if (suffix.empty() || name.size() <= tail || name.compare(name.size() - tail, suffix.size(), suffix) != 0
        || name[name.size() - kSaveTempRandomLength - 1] != '.')
        return false;
    // Qt draws each letter's case at random; a word of one case (".backup",
    // ".BEFORE") is taken for a name the user gave.
    bool upper = false;
    bool lower = false;
    for (size_t i = name.size() - kSaveTempRandomLength; i < name.size(); ++i) {
        if (!isAsciiLetter(name[i]))
            return false;
        upper = upper || (name[i] >= 'A' && name[i] <= 'Z');
        lower = lower || (name[i] >= 'a' && name[i] <= 'z');
    }
    return upper && lower;
}

int removeSaveTempFiles(const std::string& folder, const std::vector<std::string>& suffixes, time_t savedBefore)
{
    return removeOwnFiles(
        folder,
        [&suffixes](const char* name) {
            for (const std::string& suffix : suffixes)
                if (isSaveTempName(name, suffix))
                    return true;
            return false;
        },
        // Such a name carries no pid: only a file left far longer than any save takes is stale.
        [savedBefore](const char*, const struct stat& st) { return st.st_mtime < savedBefore; });
}

std::string homeFolder()
{
    std::string home = absoluteEnv("HOME");
    if (!home.empty())
        return home;
    long bufSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(bufSize > 0 ? size_t(bufSize) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

std::string dataHomeFolder()
{
    std::string data = absoluteEnv("XDG_DATA_HOME");
    if (!data.empty())
        return data;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string userIccFolder()
{
    const std::string data = dataHomeFolder();
    return data.empty() ? std::string() : data + kIccSub;
}

std::string localIccFolder() { return kLocalIcc; }

std::string systemIccFolder() { return kSystemIcc; }

std::string cameraIccProfileFolder()
{
    const std::string user = userIccFolder();
    return user.empty() ? std::string() : user + kCameraIccSub;
}

std::string dcpFolder()
{
    const std::string data = dataHomeFolder();
    return data.empty() ? std::string() : data + kDcpSub;
}

std::string standardIccFolder()
{
    std::string cache = absoluteEnv("XDG_CACHE_HOME");
    if (cache.empty()) {
        const std::string home = homeFolder();
        if (home.empty())
            return std::string();
        cache = home + "/.cache";
    }
    return cache + kStandardIccSub;
}

std::string workFolderPath()
{
    const std::string runtime = absoluteEnv("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime + "/" + kWorkName;
    std::string temp = absoluteEnv("TMPDIR");
    if (temp.empty())
        temp = "/tmp";
    if (temp == "/")
        temp.clear();
    return temp + "/" + kWorkName + "-" + std::to_string(unsigned(getuid()));
}

bool preparePrivateWorkFolder(std::string* path, std::string* error)
{
    const std::string folder = workFolderPath();
    if (!preparePrivateFolder(folder, error))
        return false;
    if (path)
        *path = folder + "/";
    return true;
}

std::string processWorkFolderPath()
{
    const std::string work = workFolderPath();
    {
        std::lock_guard<std::mutex> lock(sProcessFolderMutex);
        const std::string taken = sProcessFolder;
        if (sProcessLock >= 0 && taken.compare(0, work.size() + 1, work + "/") == 0)
            return taken;
    }
    return processFolderCandidate(work, 0);
}

bool prepareProcessWorkFolder(std::string* path, std::string* error)
{
    if (!preparePrivateWorkFolder(nullptr, error))
        return false;
    const std::string work = workFolderPath();
    std::lock_guard<std::mutex> lock(sProcessFolderMutex);
    const std::string taken = sProcessFolder;
    if (sProcessLock >= 0 && taken.compare(0, work.size() + 1, work + "/") == 0) {
        if (!preparePrivateFolder(taken, error))
            return false;
        if (path)
            *path = taken + "/";
        return true;
    }
    // A folder of another work folder (the environment changed) is left to
    // the start clean-up; its lock is let go.
    if (sProcessLock >= 0) {
        ::close(sProcessLock);
        sProcessLock = -1;
    }
    sProcessFolder[0] = '\0';
    for (int n = 0; n <= kMaxProcessFolderTries; ++n) {
        const std::string folder = processFolderCandidate(work, n);
        if (folder.size() + std::strlen(kLockSuffix) >= sizeof sProcessFolder)
            return fail(error, folder + " is too long");
        // A folder whose lock another process holds is that process's.
        int err = 0;
        const int held = lockProcessFolder(folder, &err);
        if (held < 0 && err != 0) {
            fail(error, folder + kLockSuffix + ": " + std::strerror(err));
            errno = err;
            return false;
        }
        if (held < 0)
            continue;
        if (!preparePrivateFolder(folder, error)) {
            ::close(held);
            return false;
        }
        static const bool registered = std::atexit(removeProcessFolder) == 0;
        (void)registered;
        sProcessLock = held;
        sProcessOwner = getpid();
        std::memcpy(sProcessFolder, folder.c_str(), folder.size() + 1);
        if (path)
            *path = folder + "/";
        return true;
    }
    return fail(error, "no free process folder in " + work);
}

int removeLeftovers(time_t startedAt)
{
    return removeStaleProcessFolders() + removeProfileTempFiles(dcpFolder(), startedAt)
           + removeProfileTempFiles(cameraIccProfileFolder(), startedAt);
}

} // namespace platform
