#pragma once

// A FUSE file system that stops answering: it shows one regular file whose
// reads never return, as a network folder whose server went away. Mounting
// needs root and /dev/fuse; ok() says whether it is there. When the server
// ends (at destruction, or on its own after a time limit) every waiting read
// fails.

#include <string>

#include "FuseMount.h"

namespace testsupport {

class HungMount : public FuseMount
{
public:
    // Mounts at folder (made if missing) a file system that holds fileName of
    // size bytes. The server gives up after limitSeconds.
    HungMount(const std::string& folder, const std::string& fileName, unsigned long long size,
              unsigned limitSeconds = 180)
        : m_fileName(fileName)
        , m_size(size)
    {
        start(folder, "ostrel-hung", limitSeconds);
    }

    std::string filePath() const { return folder() + "/" + m_fileName; }

    // Waits until a reader asked for the file's bytes (and so waits now).
    bool waitForRead(int milliseconds) { return waitForTold(milliseconds); }

private:
    static const uint64_t kRoot = FUSE_ROOT_ID;
    static const uint64_t kFile = 2;

    bool answer(int fd, const fuse_in_header& header, const char* body, size_t) override
    {
        switch (header.opcode) {
        case FUSE_LOOKUP: {
            if (header.nodeid != kRoot || m_fileName != body) {
                reply(fd, header.unique, ENOENT);
                return true;
            }
            fuse_entry_out out;
            std::memset(&out, 0, sizeof out);
            out.nodeid = kFile;
            out.entry_valid = 3600;
            out.attr_valid = 3600;
            fillAttr(&out.attr, kFile, false, m_size);
            reply(fd, header.unique, 0, &out, sizeof out);
            return true;
        }
        case FUSE_GETATTR: {
            fuse_attr_out out;
            std::memset(&out, 0, sizeof out);
            out.attr_valid = 3600;
            fillAttr(&out.attr, header.nodeid, header.nodeid == kRoot, header.nodeid == kRoot ? 0 : m_size);
            reply(fd, header.unique, 0, &out, sizeof out);
            return true;
        }
        case FUSE_READ:
            // Never answered: the reader waits as on a server that went away.
            tell();
            return true;
        default:
            return false;
        }
    }

    std::string m_fileName;
    unsigned long long m_size;
};

} // namespace testsupport
