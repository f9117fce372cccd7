/*
 * Replaces a file in one step by writing a temporary file beside it, flushing that to disk and
 * renaming it over the target, so readers find the old bytes or the new ones; 0 means done, -1
 * failed.
 */
#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> sTempCounter{0};

const int kMaxTempAttempts = 100;

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // An interrupted call is repeated; a short write continues with the rest.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

int WriteFileAtomically(const char* path, const char* data, size_t size)
{
    if (!path || !*path)
        return -1;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < kMaxTempAttempts && fd < 0; ++attempt) {
        // Process id and counter keep names apart, and the shared folder keeps the rename within
        // one file system.
        temp = std::string(path) + ".tmp" + std::to_string(::getpid()) + "." +
               std::to_string(sTempCounter.fetch_add(1));
        // The mode is filtered by the umask like that of any new file.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        return -1;
    bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
    // Closes even after a failed write, so the descriptor is released.
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path) == 0)
        return 0;
    ::unlink(temp.c_str());
    return -1;
}
