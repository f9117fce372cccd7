#include "PlatformFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

// errno is left at err for the caller.
bool fail(std::string* error, const std::string& what, int err)
{
    if (error)
        *error = what + ": " + std::strerror(err);
    errno = err;
    return false;
}

} // namespace

std::string atomicTempName(const std::string& path, unsigned n)
{
    return path + kTempMarker + std::to_string(::getpid()) + "." + std::to_string(n);
}

bool isAtomicTempName(const std::string& name, std::string* path)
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
