#include "PlatformFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<unsigned> sTempCounter{0};
const int kMaxTempAttempts = 100;

bool fail(std::string* error, const std::string& what, int err)
{
    if (error)
        *error = what + ": " + std::strerror(err);
    return false;
}

} // namespace

bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error)
{
    if (path.empty() || path.back() == '/' || (size > 0 && !data))
        return fail(error, "bad argument", EINVAL);

    // A new name per attempt; O_EXCL refuses one that exists. The kernel
    // applies the umask to the mode, as for any file made for the user.
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < kMaxTempAttempts && fd < 0; ++attempt) {
        tmp = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(sTempCounter.fetch_add(1));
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

} // namespace platform
