/*
 * Reads regular files within a size bound and replaces files atomically through a temporary file
 * and a rename. Reads by path go through openRegularFile, which checks the name, opens it and
 * checks the descriptor again. A write creates a uniquely named temporary file beside the target,
 * fills it, and passes it to finishAtomicWrite, which syncs, closes and renames it and records the
 * outcome. A caller can guard a path before writing, so that a file changed by someone else is not
 * replaced, and ask on release where the data went. Guards and recorded failures are shared by all
 * threads under one mutex.
 */
#include "PlatformFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Shared by all threads, so two writes in this process get different numbers; the pid in the name
// separates processes.
std::atomic<unsigned> sTempCounter{0};
const int kMaxTempAttempts = 100;
const char kTempMarker[] = ".tmp";
// Digits of a pid or a counter in a temporary file's name, at most.
const size_t kMaxNumberDigits = 10;

// Accepts one to ten decimal digits, enough for a 32-bit value such as 4294967295. The length
// limit also keeps arbitrary long digit strings from passing as temporary names.
bool isNumber(const std::string& s)
{
    if (s.empty() || s.size() > kMaxNumberDigits)
        return false;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Failed atomic writes by path (errno), and guarded paths with what stood
// there and the file their writes made; both under sWritesMutex.
std::mutex sWritesMutex;
std::map<std::string, int> sFailures;
// Failures kept at most; the oldest names go first.
const size_t kMaxKeptFailures = 64;
struct Guard {
    PathState state;
    std::string written;
};
std::map<std::string, Guard> sGuards;
// Free names tried beside a guarded path: " (2)" to " (kMaxBesideNumber)".
const int kMaxBesideNumber = 99;

// Bytes asked of read() at a time.
const size_t kReadChunk = size_t(1) << 16;

// These errors mean the name leads to no file, so they count as missing; anything else, such as
// EACCES, is reported as a failure.
int resultOfErrno(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG ? ReadFileMissing
                                                                                         : ReadFileFailed;
}

int checkStat(const struct stat& st, uint64_t maxBytes)
{
    if (!S_ISREG(st.st_mode))
        return ReadFileNotRegular;
    // The size is signed, so a negative one is ruled out before the cast to unsigned. A file of
    // exactly maxBytes passes.
    if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes)
        return ReadFileTooLarge;
    return ReadFileOk;
}

// errno is left at err for the caller.
bool fail(std::string* error, const std::string& what, int err)
{
    if (error)
        *error = what + ": " + std::strerror(err);
    // Set last, because building the message may itself change errno.
    errno = err;
    return false;
}

} // namespace

int checkRegularFileAt(const char* path, uint64_t maxBytes)
{
    if (!path || !*path)
        return ReadFileMissing;
    struct stat st;
    if (::stat(path, &st) != 0)
        return resultOfErrno(errno);
    return checkStat(st, maxBytes);
}

int openRegularFile(const char* path, uint64_t maxBytes, int* fd)
{
    *fd = -1;
    const int named = checkRegularFileAt(path, maxBytes);
    if (named != ReadFileOk)
        return named;
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO has taken the name since the
    // check. O_NOCTTY stops a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int opened = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return resultOfErrno(errno);
    struct stat st;
    // Looks at the file actually opened, since the name may have come to mean another file after
    // the first check.
    const int checked = ::fstat(opened, &st) != 0 ? ReadFileFailed : checkStat(st, maxBytes);
    if (checked != ReadFileOk) {
        ::close(opened);
        return checked;
    }
    *fd = opened;
    return ReadFileOk;
}

FILE* openRegularFileStream(const char* path, uint64_t maxBytes, int* result)
{
    int fd = -1;
    int r = openRegularFile(path, maxBytes, &fd);
    FILE* file = nullptr;
    if (r == ReadFileOk) {
        file = ::fdopen(fd, "rb");
        // fdopen leaves the descriptor open when it fails, so it is closed here. On success the
        // stream owns it and fclose closes both.
        if (!file) {
            ::close(fd);
            r = ReadFileFailed;
        }
    }
    if (result)
        *result = r;
    return file;
}

namespace {

FileStamp stampOfStat(const struct stat& st)
{
    const int64_t second = 1000000000;
    FileStamp stamp;
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.bytes = int64_t(st.st_size);
    // Seconds and nanoseconds are joined into one count: 2 s and 5 ns become 2000000005.
    stamp.modifiedNs = int64_t(st.st_mtim.tv_sec) * second + st.st_mtim.tv_nsec;
    stamp.changedNs = int64_t(st.st_ctim.tv_sec) * second + st.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

bool isSameVersion(const FileStamp& a, const FileStamp& b)
{
    // Two invalid stamps are not the same version, so a failed stat never looks like an unchanged
    // file.
    return a.isValid() && b.isValid() && a.device == b.device && a.inode == b.inode && a.bytes == b.bytes &&
           a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
}

FileStamp fileStampOf(int fd)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 0)
        return FileStamp();
    return stampOfStat(st);
}

int readFileStamp(const char* path, uint64_t maxBytes, FileStamp* stamp)
{
    *stamp = FileStamp();
    int fd = -1;
    const int opened = openRegularFile(path, maxBytes, &fd);
    if (opened != ReadFileOk)
        return opened;
    *stamp = fileStampOf(fd);
    ::close(fd);
    return stamp->isValid() ? ReadFileOk : ReadFileFailed;
}

int readOpenFile(int fd, uint64_t maxBytes, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    std::vector<uint8_t> data;
    for (;;) {
        if (data.size() > maxBytes)
            return ReadFileTooLarge;
        // One byte more than allowed shows a file that is too large.
        const uint64_t room = maxBytes - data.size();
        // With maxBytes 10 the first read asks for 11 bytes. A file of 11 fills them and is
        // refused on the next pass; a file of 10 leaves room 0, and the next one-byte read returns
        // 0 and ends the loop.
        const size_t want = room < kReadChunk ? size_t(room) + 1 : kReadChunk;
        const size_t old = data.size();
        try {
            data.resize(old + want);
        } catch (const std::bad_alloc&) {
            return ReadFileFailed;
        }
        const ssize_t got = ::read(fd, data.data() + old, want);
        if (got < 0 && errno == EINTR) {
            // Drops the space added for the interrupted read; otherwise its zero bytes would count
            // as file data.
            data.resize(old);
            continue;
        }
        if (got < 0)
            return ReadFileFailed;
        // A read may return less than asked, so the buffer is cut to what really arrived before
        // the end-of-file test.
        data.resize(old + size_t(got));
        if (got == 0)
            break;
    }
    if (data.size() > maxBytes)
        return ReadFileTooLarge;
    // The caller's vector is filled only once the whole file has been read, so it stays empty on
    // every earlier return.
    bytes->swap(data);
    return ReadFileOk;
}

int readRegularFileBytes(const char* path, uint64_t maxBytes, std::vector<uint8_t>* bytes)
{
    bytes->clear();
    int fd = -1;
    const int opened = openRegularFile(path, maxBytes, &fd);
    if (opened != ReadFileOk)
        return opened;
    const int read = readOpenFile(fd, maxBytes, bytes);
    ::close(fd);
    return read;
}

std::string atomicTempName(const std::string& path, unsigned n)
{
    return path + kTempMarker + std::to_string(::getpid()) + "." + std::to_string(n);
}

bool isAtomicTempName(const std::string& name, std::string* path, long* pid)
{
    // The last marker is used, so a target whose own name contains .tmp is still recovered. For
    // a.txt.tmp123.4 the path is a.txt, the tail is 123.4 and the pid is 123.
    const size_t marker = name.rfind(kTempMarker);
    if (marker == std::string::npos)
        return false;
    const std::string tail = name.substr(marker + std::strlen(kTempMarker));
    const size_t dot = tail.find('.');
    // The tail is split at its first dot and both halves must be pure digits, so 123.4.5 is
    // refused because 4.5 is not a number.
    if (dot == std::string::npos || !isNumber(tail.substr(0, dot)) || !isNumber(tail.substr(dot + 1)))
        return false;
    if (path)
        *path = name.substr(0, marker);
    // strtol stops at the dot, so the whole tail can be passed to it.
    if (pid)
        *pid = std::strtol(tail.c_str(), nullptr, 10);
    return true;
}

bool PathState::operator==(const PathState& other) const
{
    // Unlike isSameVersion this does not ask for valid stamps: two states with nothing present
    // hold the same defaults and compare equal.
    return present == other.present && kind == other.kind && stamp.device == other.stamp.device
        && stamp.inode == other.stamp.inode && stamp.bytes == other.stamp.bytes
        && stamp.modifiedNs == other.stamp.modifiedNs && stamp.changedNs == other.stamp.changedNs;
}

PathState pathStateAt(const std::string& path)
{
    PathState state;
    struct stat st;
    // lstat describes a link itself, so replacing a file by a link to it shows up as a change. Any
    // lstat failure gives the state of an empty place.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return state;
    state.present = true;
    state.kind = unsigned(st.st_mode & S_IFMT);
    state.stamp = stampOfStat(st);
    return state;
}

std::string besideName(const std::string& path, int n)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // A dot in a folder name or at the start of the file name begins no extension. So /d/a.tar.gz
    // with 2 gives /d/a.tar (2).gz, /d/.rc gives /d/.rc (2), and /d.x/a gives /d.x/a (2).
    if (dot == std::string::npos || dot <= nameStart)
        dot = path.size();
    return path.substr(0, dot) + " (" + std::to_string(n) + ")" + path.substr(dot);
}

void guardPath(const std::string& path, const PathState& state)
{
    std::lock_guard<std::mutex> lock(sWritesMutex);
    // Guarding a path again replaces the old guard and forgets the file written under it.
    sGuards[path] = Guard{state, std::string()};
    sFailures.erase(path);
}

std::string releasePathGuard(const std::string& path)
{
    std::lock_guard<std::mutex> lock(sWritesMutex);
    const auto it = sGuards.find(path);
    if (it == sGuards.end())
        return std::string();
    // Copied before the erase, which destroys the entry it belongs to.
    const std::string written = it->second.written;
    sGuards.erase(it);
    return written;
}

std::string guardedWrittenPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(sWritesMutex);
    const auto it = sGuards.find(path);
    // An unguarded path, or a guard with no write yet, answers with path itself.
    return it == sGuards.end() || it->second.written.empty() ? path : it->second.written;
}

void recordAtomicWriteError(const std::string& path, int err)
{
    std::lock_guard<std::mutex> lock(sWritesMutex);
    if (err == 0) {
        sFailures.erase(path);
        return;
    }
    // Only a new path makes the map grow, so an entry is dropped only then; a path already listed
    // just gets its new errno.
    if (sFailures.size() >= kMaxKeptFailures && sFailures.find(path) == sFailures.end())
        sFailures.erase(sFailures.begin());
    sFailures[path] = err;
}

namespace {

// Renames from onto to only when nothing stands at to: 0, or the errno
// (EEXIST when something does). Where the file system cannot rename so, a
// hard link does it; without those, what stands at to is looked at first.
int renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These errors say that the kernel or file system does not support the flag. Any other, EEXIST
    // included, is the real answer and is returned at once.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // link refuses an existing name with EEXIST, so it cannot replace a file either. After it,
    // both names point to the same file and the temporary one is removed.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV)
        return errno;
    if (pathStateAt(to).present)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The rename of a finished temporary file onto path: 0 with the file made in
// written, or the errno. A guarded path is replaced only while what stood
// there at the guard is still there (or nothing is); otherwise the file goes
// to the first free name beside it.
int commitRename(const std::string& tmp, const std::string& path, std::string* written)
{
    PathState expected;
    bool guarded = false;
    {
        // The guard is copied out so that the lock is not held during the file system calls that
        // follow.
        std::lock_guard<std::mutex> lock(sWritesMutex);
        const auto it = sGuards.find(path);
        if (it != sGuards.end()) {
            guarded = true;
            expected = it->second.state;
        }
    }
    *written = path;
    if (!guarded)
        return ::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
    const PathState now = pathStateAt(path);
    if (!now.present) {
        const int err = renameNoReplace(tmp, path);
        // EEXIST means something appeared after the look at path, so the search for a name beside
        // it begins. Every other result, success included, is final.
        if (err != EEXIST)
            return err;
    } else if (now == expected) {
        return ::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
    }
    // Reached when path holds something other than the guarded state. For /d/a.png it tries /d/a
    // (2).png, then /d/a (3).png, and so on; a taken name moves on to the next, while a different
    // error ends the search.
    for (int n = 2; n <= kMaxBesideNumber; ++n) {
        *written = besideName(path, n);
        const int err = renameNoReplace(tmp, *written);
        if (err != EEXIST)
            return err;
    }
    return EEXIST;
}

} // namespace

// Takes over fd and tmp: whatever the outcome, the descriptor is closed here, and on failure the
// temporary file is removed.
bool finishAtomicWrite(int fd, const std::string& tmp, const std::string& path, int err, std::string* error)
{
    std::string what = "cannot write " + tmp;
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file. After an earlier write error the sync is skipped.
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
        what = "cannot finish " + tmp;
    }
    // close runs even after a failure, so the descriptor is not leaked, but its error counts only
    // when there was none before. The first cause is the one reported.
    if (::close(fd) != 0 && err == 0) {
        err = errno;
        what = "cannot close " + tmp;
    }
    std::string written;
    if (err == 0) {
        err = commitRename(tmp, path, &written);
        what = "cannot rename onto " + path;
    }
    if (err != 0)
        ::unlink(tmp.c_str());
    recordAtomicWriteError(path, err);
    if (err != 0)
        return fail(error, what, err);
    // recordAtomicWriteError has released the mutex by now; it is not recursive, so it could not
    // be held across that call. The guard is looked up afresh because another thread may have
    // released it meanwhile.
    std::lock_guard<std::mutex> lock(sWritesMutex);
    const auto it = sGuards.find(path);
    if (it != sGuards.end())
        it->second.written = written;
    return true;
}

namespace {

bool writeAtomic(const std::string& path, const void* data, size_t size, std::string* error)
{
    if (path.empty() || path.back() == '/' || (size > 0 && !data))
        return fail(error, "bad argument", EINVAL);

    // A new name per attempt; O_EXCL refuses one that exists. The kernel
    // applies the umask to the mode, as for any file made for the user.
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < kMaxTempAttempts && fd < 0; ++attempt) {
        tmp = atomicTempName(path, sTempCounter.fetch_add(1));
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another attempt. Errors such as a missing folder or lacking
        // rights would come back each time, so they end the write at once.
        if (fd < 0 && errno != EEXIST)
            return fail(error, "cannot create a temporary file beside " + path, errno);
    }
    if (fd < 0)
        return fail(error, "cannot create a temporary file beside " + path, EEXIST);

    const char* p = static_cast<const char*>(data);
    size_t left = size;
    int err = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that accepts nothing has no errno of its own and is reported as EIO, since
        // retrying it could loop forever.
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        // A short write is normal, so the pointer and the remainder advance by what was accepted.
        // With size 0 the loop never runs and an empty file is made.
        p += n;
        left -= size_t(n);
    }
    // Called after a failed write as well, because it closes the descriptor, removes the temporary
    // file and records err.
    return finishAtomicWrite(fd, tmp, path, err, error);
}

} // namespace

bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error)
{
    if (writeAtomic(path, data, size, error))
        return true;
    // Failures before the temporary file was written are kept too.
    const int err = errno;
    // Failures from finishAtomicWrite are already recorded; storing the same errno again changes
    // nothing. errno is put back afterwards because the locking and map work may alter it.
    recordAtomicWriteError(path, err);
    errno = err;
    return false;
}

int lastAtomicWriteError(const std::string& path)
{
    std::lock_guard<std::mutex> lock(sWritesMutex);
    const auto it = sFailures.find(path);
    return it == sFailures.end() ? 0 : it->second;
}

} // namespace platform
