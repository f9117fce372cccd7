#include "PlatformFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<unsigned> sTempCounter{0};
const int kMaxTempAttempts = 100;
const char kTempMarker[] = ".tmp";
// Digits of a pid or a counter in a temporary file's name, at most.
const size_t kMaxNumberDigits = 10;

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

// The last failed atomic write: its path and errno.
std::mutex sFailureMutex;
std::string sFailedPath;
int sFailedErrno = 0;

// Bytes asked of read() at a time.
const size_t kReadChunk = size_t(1) << 16;

int resultOfErrno(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG ? ReadFileMissing
                                                                                         : ReadFileFailed;
}

int checkStat(const struct stat& st, uint64_t maxBytes)
{
    if (!S_ISREG(st.st_mode))
        return ReadFileNotRegular;
    if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes)
        return ReadFileTooLarge;
    return ReadFileOk;
}

// errno is left at err for the caller.
bool fail(std::string* error, const std::string& what, int err)
{
    if (error)
        *error = what + ": " + std::strerror(err);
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
    const int opened = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return resultOfErrno(errno);
    struct stat st;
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
        if (!file) {
            ::close(fd);
            r = ReadFileFailed;
        }
    }
    if (result)
        *result = r;
    return file;
}

bool isSameVersion(const FileStamp& a, const FileStamp& b)
{
    return a.isValid() && b.isValid() && a.device == b.device && a.inode == b.inode && a.bytes == b.bytes &&
           a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
}

FileStamp fileStampOf(int fd)
{
    FileStamp stamp;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 0)
        return stamp;
    const int64_t second = 1000000000;
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.bytes = int64_t(st.st_size);
    stamp.modifiedNs = int64_t(st.st_mtim.tv_sec) * second + st.st_mtim.tv_nsec;
    stamp.changedNs = int64_t(st.st_ctim.tv_sec) * second + st.st_ctim.tv_nsec;
    return stamp;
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
        const size_t want = room < kReadChunk ? size_t(room) + 1 : kReadChunk;
        const size_t old = data.size();
        try {
            data.resize(old + want);
        } catch (const std::bad_alloc&) {
            return ReadFileFailed;
        }
        const ssize_t got = ::read(fd, data.data() + old, want);
        if (got < 0 && errno == EINTR) {
            data.resize(old);
            continue;
        }
        if (got < 0)
            return ReadFileFailed;
        data.resize(old + size_t(got));
        if (got == 0)
            break;
    }
    if (data.size() > maxBytes)
        return ReadFileTooLarge;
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
    const size_t marker = name.rfind(kTempMarker);
    if (marker == std::string::npos)
        return false;
    const std::string tail = name.substr(marker + std::strlen(kTempMarker));
    const size_t dot = tail.find('.');
    if (dot == std::string::npos || !isNumber(tail.substr(0, dot)) || !isNumber(tail.substr(dot + 1)))
        return false;
    if (path)
        *path = name.substr(0, marker);
    if (pid)
        *pid = std::strtol(tail.c_str(), nullptr, 10);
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
        if (fd < 0 && errno != EEXIST)
            return fail(error, "cannot create a temporary file beside " + path, errno);
    }
    if (fd < 0)
        return fail(error, "cannot create a temporary file beside " + path, EEXIST);

    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail(error, "cannot write " + tmp, err);
        }
        p += n;
        left -= size_t(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(error, "cannot finish " + tmp, err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail(error, "cannot close " + tmp, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail(error, "cannot rename onto " + path, err);
    }
    return true;
}

} // namespace

bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error)
{
    const bool written = writeAtomic(path, data, size, error);
    const int err = written ? 0 : errno;
    std::lock_guard<std::mutex> lock(sFailureMutex);
    if (!written) {
        sFailedPath = path;
        sFailedErrno = err;
    } else if (sFailedPath == path) {
        sFailedPath.clear();
        sFailedErrno = 0;
    }
    if (!written)
        errno = err;
    return written;
}

int lastAtomicWriteError(const std::string& path)
{
    std::lock_guard<std::mutex> lock(sFailureMutex);
    return sFailedPath == path ? sFailedErrno : 0;
}

} // namespace platform
