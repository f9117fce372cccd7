#pragma once

// A FUSE file system that stops answering: it shows one regular file whose
// reads never return, as a network folder whose server went away. Mounting
// needs root and /dev/fuse; ok() says whether it is there. The server is a
// child process; when it ends (at destruction, or on its own after a time
// limit, so that a test of old code ends too) every waiting read fails.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class HungMount
{
public:
    // Mounts at folder (made if missing) a file system that holds fileName of
    // size bytes. The server gives up after limitSeconds.
    HungMount(const std::string& folder, const std::string& fileName, unsigned long long size,
              unsigned limitSeconds = 180)
        : m_folder(folder)
        , m_fileName(fileName)
        , m_size(size)
    {
        ::mkdir(folder.c_str(), 0755);
        const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return;
        char options[128];
        std::snprintf(options, sizeof options, "fd=%d,rootmode=40000,user_id=%u,group_id=%u,allow_other", fd,
                      unsigned(::getuid()), unsigned(::getgid()));
        if (::mount("ostrel-hung", folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options) != 0) {
            ::close(fd);
            return;
        }
        m_mounted = true;
        int readSeen[2];
        if (::pipe2(readSeen, O_CLOEXEC) != 0) {
            ::close(fd);
            return;
        }
        std::fflush(nullptr);
        m_server = ::fork();
        if (m_server == 0) {
            ::close(readSeen[0]);
            ::alarm(limitSeconds);
            serve(fd, readSeen[1]);
            ::_exit(0);
        }
        // Only the server holds the device: when it ends, the mount fails every wait.
        ::close(fd);
        ::close(readSeen[1]);
        m_readSeen = readSeen[0];
    }

    ~HungMount()
    {
        if (m_server > 0) {
            ::kill(m_server, SIGKILL);
            ::waitpid(m_server, nullptr, 0);
        }
        if (m_readSeen >= 0)
            ::close(m_readSeen);
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }

    HungMount(const HungMount&) = delete;
    HungMount& operator=(const HungMount&) = delete;

    bool ok() const { return m_server > 0; }
    std::string filePath() const { return m_folder + "/" + m_fileName; }

    // Waits until a reader asked for the file's bytes (and so waits now).
    bool waitForRead(int milliseconds)
    {
        pollfd p = { m_readSeen, POLLIN, 0 };
        return m_readSeen >= 0 && ::poll(&p, 1, milliseconds) == 1 && (p.revents & POLLIN);
    }

private:
    static const uint64_t kRoot = FUSE_ROOT_ID;
    static const uint64_t kFile = 2;

    void fillAttr(uint64_t node, fuse_attr* attr) const
    {
        std::memset(attr, 0, sizeof *attr);
        attr->ino = node;
        attr->nlink = node == kRoot ? 2 : 1;
        attr->mode = node == kRoot ? (S_IFDIR | 0755) : (S_IFREG | 0644);
        attr->size = node == kRoot ? 0 : m_size;
        attr->blocks = (attr->size + 511) / 512;
        attr->uid = ::getuid();
        attr->gid = ::getgid();
        attr->blksize = 4096;
    }

    static void reply(int fd, uint64_t unique, int error, const void* body, size_t length)
    {
        char out[sizeof(fuse_out_header) + 256];
        fuse_out_header header;
        header.len = uint32_t(sizeof header + (error ? 0 : length));
        header.error = -error;
        header.unique = unique;
        std::memcpy(out, &header, sizeof header);
        if (!error && length)
            std::memcpy(out + sizeof header, body, length);
        (void)!::write(fd, out, header.len);
    }

    // The server's loop: plain system calls only (it runs in a fork of a
    // process with threads).
    void serve(int fd, int readSeen) const
    {
        static char in[FUSE_MIN_READ_BUFFER + 1024 * 1024];
        bool told = false;
        for (;;) {
            const ssize_t got = ::read(fd, in, sizeof in);
            if (got < 0 && (errno == EINTR || errno == ENOENT))
                continue;
            if (got < ssize_t(sizeof(fuse_in_header)))
                return;
            fuse_in_header header;
            std::memcpy(&header, in, sizeof header);
            const char* body = in + sizeof header;
            switch (header.opcode) {
            case FUSE_INIT: {
                fuse_init_in init;
                std::memcpy(&init, body, sizeof init.major + sizeof init.minor);
                fuse_init_out out;
                std::memset(&out, 0, sizeof out);
                out.major = FUSE_KERNEL_VERSION;
                out.minor = init.minor < FUSE_KERNEL_MINOR_VERSION ? init.minor : FUSE_KERNEL_MINOR_VERSION;
                out.max_readahead = 128 * 1024;
                out.max_background = 16;
                out.congestion_threshold = 12;
                out.max_write = 128 * 1024;
                out.time_gran = 1;
                reply(fd, header.unique, 0, &out, sizeof out);
                break;
            }
            case FUSE_LOOKUP: {
                if (header.nodeid != kRoot || m_fileName != body) {
                    reply(fd, header.unique, ENOENT, nullptr, 0);
                    break;
                }
                fuse_entry_out out;
                std::memset(&out, 0, sizeof out);
                out.nodeid = kFile;
                out.entry_valid = 3600;
                out.attr_valid = 3600;
                fillAttr(kFile, &out.attr);
                reply(fd, header.unique, 0, &out, sizeof out);
                break;
            }
            case FUSE_GETATTR: {
                fuse_attr_out out;
                std::memset(&out, 0, sizeof out);
                out.attr_valid = 3600;
                fillAttr(header.nodeid, &out.attr);
                reply(fd, header.unique, 0, &out, sizeof out);
                break;
            }
            case FUSE_OPEN:
            case FUSE_OPENDIR: {
                fuse_open_out out;
                std::memset(&out, 0, sizeof out);
                out.fh = 1;
                reply(fd, header.unique, 0, &out, sizeof out);
                break;
            }
            case FUSE_READ:
                // Never answered: the reader waits as on a server that went away.
                if (!told)
                    told = ::write(readSeen, "r", 1) == 1;
                break;
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
            case FUSE_INTERRUPT:
                break;   // no answer expected
            case FUSE_FLUSH:
            case FUSE_RELEASE:
            case FUSE_RELEASEDIR:
            case FUSE_ACCESS:
                reply(fd, header.unique, 0, nullptr, 0);
                break;
            default:
                reply(fd, header.unique, ENOSYS, nullptr, 0);
                break;
            }
        }
    }

    std::string m_folder;
    std::string m_fileName;
    unsigned long long m_size;
    bool m_mounted = false;
    pid_t m_server = -1;
    int m_readSeen = -1;
};

} // namespace testsupport
