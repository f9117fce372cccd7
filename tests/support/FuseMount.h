#pragma once

// A file system of a test's own, served through /dev/fuse by a forked child
// with plain system calls (the child is a fork of a process with threads).
// Mounting needs root and /dev/fuse; ok() says whether the server runs. A
// subclass answers the requests in answer() and mounts with start() from
// its constructor. When the server ends (at destruction, or on its own after
// a time limit, so that a test of old code ends too) every waiting request
// fails; the mount goes with the object.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Gives this process mounts of its own (for a child that mounts for itself):
// what it mounts then is seen by it alone and goes with it.
inline bool ownMountNamespace()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class FuseMount
{
public:
    virtual ~FuseMount()
    {
        if (m_server > 0) {
            ::kill(m_server, SIGKILL);
            ::waitpid(m_server, nullptr, 0);
        }
        if (m_told >= 0)
            ::close(m_told);
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }

    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool ok() const { return m_server > 0; }
    const std::string& folder() const { return m_folder; }

    // Waits until the server told of something (see tell()).
    bool waitForTold(int milliseconds)
    {
        pollfd p = { m_told, POLLIN, 0 };
        return m_told >= 0 && ::poll(&p, 1, milliseconds) == 1 && (p.revents & POLLIN);
    }

protected:
    FuseMount() = default;

    // Mounts at folder (made if missing) and starts the server, which gives
    // up after limitSeconds.
    void start(const std::string& folder, const char* source, unsigned limitSeconds)
    {
        m_folder = folder;
        ::mkdir(folder.c_str(), 0755);
        const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return;
        char options[128];
        std::snprintf(options, sizeof options, "fd=%d,rootmode=40000,user_id=%u,group_id=%u,allow_other", fd,
                      unsigned(::getuid()), unsigned(::getgid()));
        if (::mount(source, folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options) != 0) {
            ::close(fd);
            return;
        }
        m_mounted = true;
        int told[2];
        if (::pipe2(told, O_CLOEXEC) != 0) {
            ::close(fd);
            return;
        }
        std::fflush(nullptr);
        m_server = ::fork();
        if (m_server == 0) {
            ::close(told[0]);
            m_tell = told[1];
            ::alarm(limitSeconds);
            serve(fd);
            ::_exit(0);
        }
        // Only the server holds the device: when it ends, the mount fails every wait.
        ::close(fd);
        ::close(told[1]);
        m_told = told[0];
    }

    // Answers one request (in the server), or returns false to leave it to
    // the common answers: opens and closes succeed, anything else is not
    // known (ENOSYS). The start of the session is answered before, and
    // requests that take no answer get none.
    virtual bool answer(int fd, const fuse_in_header& header, const char* body, size_t length) = 0;

    // In the server: tells the test once (waitForTold).
    void tell()
    {
        if (m_tell >= 0 && ::write(m_tell, "t", 1) == 1) {
            ::close(m_tell);
            m_tell = -1;
        }
    }

    // An error (errno value) or a body of up to two parts.
    static void reply(int fd, uint64_t unique, int error, const void* body = nullptr, size_t length = 0,
                      const void* more = nullptr, size_t moreLength = 0)
    {
        fuse_out_header header;
        header.len = uint32_t(sizeof header + (error ? 0 : length + moreLength));
        header.error = -error;
        header.unique = unique;
        iovec parts[3] = { { &header, sizeof header },
                           { const_cast<void*>(body), error ? 0 : length },
                           { const_cast<void*>(more), error ? 0 : moreLength } };
        (void)!::writev(fd, parts, 3);
    }

    static void fillAttr(fuse_attr* attr, uint64_t node, bool folder, uint64_t size)
    {
        std::memset(attr, 0, sizeof *attr);
        attr->ino = node;
        attr->nlink = folder ? 2 : 1;
        attr->mode = folder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
        attr->size = size;
        attr->blocks = (size + 511) / 512;
        attr->uid = ::getuid();
        attr->gid = ::getgid();
        attr->blksize = 4096;
    }

private:
    static void answerCommon(int fd, const fuse_in_header& header)
    {
        switch (header.opcode) {
        case FUSE_OPEN:
        case FUSE_OPENDIR: {
            fuse_open_out out;
            std::memset(&out, 0, sizeof out);
            out.fh = 1;
            reply(fd, header.unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_FLUSH:
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FSYNCDIR:
        case FUSE_ACCESS:
            reply(fd, header.unique, 0);
            break;
        default:
            reply(fd, header.unique, ENOSYS);
            break;
        }
    }

    void serve(int fd)
    {
        static char in[FUSE_MIN_READ_BUFFER + 1024 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd, in, sizeof in);
            if (got < 0 && (errno == EINTR || errno == ENOENT))
                continue;
            if (got < ssize_t(sizeof(fuse_in_header)))
                return;
            fuse_in_header header;
            std::memcpy(&header, in, sizeof header);
            const char* body = in + sizeof header;
            const size_t length = size_t(got) - sizeof header;
            switch (header.opcode) {
            case FUSE_INIT: {
                fuse_init_in init;
                std::memset(&init, 0, sizeof init);
                std::memcpy(&init, body, std::min(length, sizeof init.major + sizeof init.minor +
                                                              sizeof init.max_readahead + sizeof init.flags));
                fuse_init_out out;
                std::memset(&out, 0, sizeof out);
                out.major = FUSE_KERNEL_VERSION;
                out.minor = init.minor < FUSE_KERNEL_MINOR_VERSION ? init.minor : FUSE_KERNEL_MINOR_VERSION;
                out.max_readahead = 128 * 1024;
                out.flags = init.flags & FUSE_BIG_WRITES;
                out.max_background = 16;
                out.congestion_threshold = 12;
                out.max_write = 128 * 1024;
                out.time_gran = 1;
                reply(fd, header.unique, 0, &out, sizeof out);
                break;
            }
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
            case FUSE_INTERRUPT:
                break; // no answer expected
            default:
                if (!answer(fd, header, body, length))
                    answerCommon(fd, header);
                break;
            }
        }
    }

    std::string m_folder;
    bool m_mounted = false;
    pid_t m_server = -1;
    int m_told = -1; // the test's end of the server's pipe
    int m_tell = -1; // the server's end
};

} // namespace testsupport
