/*
 * Plays a small flat file system from memory: the kernel's requests arrive in answer(), which
 * finds the node by id or name, changes or reads it, and replies. The nodes live in a fixed array
 * that only grows, and a removed file is just marked as absent, so its id still resolves for a
 * program that has it open. File contents aren't stored, apart from the bytes given at the start;
 * for other files the size is all that is known. The chosen fault matters in two places, the write
 * and the fsync request.
 */
#pragma once

// A FUSE folder on a disk that fails as a damaged one does: the file put in
// it at the start can be read, files can be made, linked, renamed and
// removed, but every write of file data fails with EIO (Fault::Write), or the
// writes succeed and every fsync fails with EIO (Fault::Sync). Files made
// there read as zeros of their written size. Mounting needs root and
// /dev/fuse; ok() says whether it is there.

#include <string>

#include <dirent.h>

#include "FuseMount.h"

namespace testsupport {

class FailingMount : public FuseMount
{
public:
    enum class Fault { Write, Sync };

    // Mounts at folder (made if missing) a folder that holds fileName with
    // bytes (no file when fileName is empty).
    FailingMount(const std::string& folder, const std::string& fileName, const std::string& bytes, Fault fault,
                 unsigned limitSeconds = 180)
        : m_bytes(bytes)
        , m_fault(fault)
    {
        // The name must leave room for its end mark, so it can have 255 bytes at most; with a
        // longer one the folder starts empty. The node has to be in place before start(), because
        // answers are made from the array.
        if (!fileName.empty() && fileName.size() < sizeof m_nodes[0].name) {
            Node& node = m_nodes[m_count++];
            std::memcpy(node.name, fileName.c_str(), fileName.size() + 1);
            node.size = bytes.size();
            node.original = true;
        }
        start(folder, "ostrel-failing", limitSeconds);
    }

private:
    struct Node
    {
        // 255 bytes and the end mark, which agrees with the name length reported for FUSE_STATFS.
        char name[256] = {};
        uint64_t size = 0;
        // Cleared by a removal or when a rename replaces the file. The node keeps its place, and
        // named() and the folder listing skip it.
        bool present = true;
        bool original = false; // holds m_bytes; the others read as zeros
    };
    // Node ids: the root's, then 2 + the index in m_nodes (never used again).
    static const uint64_t kRoot = FUSE_ROOT_ID;
    // Counts the files ever made, not those present, since places aren't used again. Once 256 are
    // taken, making or linking a file fails with ENOSPC.
    static const unsigned kMaxNodes = 256;
    static const uint32_t kNoReplace = 1; // RENAME_NOREPLACE

    // Id 2 is index 0. The lower bound is tested first because id - 2 would wrap around for 0 and
    // 1. Absent nodes are found too, which open files rely on.
    Node* node(uint64_t id) { return id >= 2 && id - 2 < m_count ? &m_nodes[id - 2] : nullptr; }

    // The root is the one folder, so another parent finds nothing. Absent nodes are passed over,
    // which lets a name be used again after its file was removed.
    Node* named(uint64_t parent, const char* name)
    {
        for (unsigned i = 0; parent == kRoot && i < m_count; ++i) {
            if (m_nodes[i].present && std::strcmp(m_nodes[i].name, name) == 0)
                return &m_nodes[i];
        }
        return nullptr;
    }

    void entry(fuse_entry_out* out, const Node& n)
    {
        std::memset(out, 0, sizeof *out);
        // The id comes from the position in the array, so n must be an element of m_nodes and not
        // a copy. The zeroed cache times make the kernel ask again instead of trusting old
        // answers.
        out->nodeid = uint64_t(&n - m_nodes) + 2;
        fillAttr(&out->attr, out->nodeid, false, n.size);
    }

    void attr(int fd, uint64_t unique, uint64_t id)
    {
        const Node* n = node(id);
        // The root has no node and is reported as a folder of size 0. An id that is neither the
        // root's nor in the array gives ENOENT.
        if (id != kRoot && !n) {
            reply(fd, unique, ENOENT);
            return;
        }
        fuse_attr_out out;
        std::memset(&out, 0, sizeof out);
        fillAttr(&out.attr, id, id == kRoot, n ? n->size : 0);
        reply(fd, unique, 0, &out, sizeof out);
    }

    // Moves the entry from onto to (replacing what is there, unless
    // noReplace): 0 or the errno.
    int rename(uint64_t parent, const char* from, uint64_t newParent, const char* to, bool noReplace)
    {
        Node* source = named(parent, from);
        if (!source || newParent != kRoot)
            return ENOENT;
        if (std::strlen(to) >= sizeof source->name)
            return ENAMETOOLONG;
        // The old target is marked absent before the source takes its name, so two present nodes
        // never share one. Renaming a file to its own name must not remove it, hence the
        // comparison. The source keeps its id.
        if (Node* target = named(newParent, to)) {
            if (noReplace)
                return EEXIST;
            if (target != source)
                target->present = false;
        }
        std::memcpy(source->name, to, std::strlen(to) + 1);
        return 0;
    }

    void listFolder(int fd, const fuse_in_header& header, const fuse_read_in& in)
    {
        // The one buffer is shared by successive calls, so its content must be sent before the
        // next listing begins.
        static char out[64 * 1024];
        size_t used = 0;
        const size_t room = std::min(size_t(in.size), sizeof out);
        // Entries: ".", "..", then the nodes present, by their index.
        for (uint64_t at = in.offset; at < 2 + m_count; ++at) {
            const Node* n = at >= 2 ? &m_nodes[at - 2] : nullptr;
            if (n && !n->present)
                continue;
            const char* name = n ? n->name : (at == 0 ? "." : "..");
            const size_t nameLength = std::strlen(name);
            // Entries are padded to a multiple of 8 bytes: a five-letter name takes 24 + 5 = 29,
            // rounded up to 32.
            const size_t size = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + nameLength);
            // What doesn't fit is left for the next request. An empty reply tells the kernel that
            // the listing is over.
            if (used + size > room)
                break;
            fuse_dirent dirent;
            dirent.ino = n ? at : kRoot;
            // The kernel hands this back as the offset of the next request, so it has to name the
            // position after this entry.
            dirent.off = at + 1;
            dirent.namelen = uint32_t(nameLength);
            dirent.type = n ? DT_REG : DT_DIR;
            std::memset(out + used, 0, size);
            std::memcpy(out + used, &dirent, FUSE_NAME_OFFSET);
            std::memcpy(out + used + FUSE_NAME_OFFSET, name, nameLength);
            used += size;
        }
        reply(fd, header.unique, 0, out, used);
    }

    bool answer(int fd, const fuse_in_header& header, const char* body, size_t) override
    {
        static const char zeros[128 * 1024] = {};
        switch (header.opcode) {
        case FUSE_LOOKUP: {
            const Node* n = named(header.nodeid, body);
            if (!n) {
                reply(fd, header.unique, ENOENT);
                break;
            }
            fuse_entry_out out;
            entry(&out, *n);
            reply(fd, header.unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_GETATTR:
            attr(fd, header.unique, header.nodeid);
            break;
        case FUSE_SETATTR: {
            fuse_setattr_in in;
            // The request structures are copied out of body instead of being read in place, so
            // nothing depends on how body is aligned.
            std::memcpy(&in, body, sizeof in);
            Node* n = node(header.nodeid);
            // Just the size can be changed. Other attributes are ignored, and the reply shows the
            // current state as if the call had succeeded.
            if (n && (in.valid & FATTR_SIZE))
                n->size = in.size;
            attr(fd, header.unique, header.nodeid);
            break;
        }
        case FUSE_CREATE: {
            // The file name follows the fixed structure and ends with a zero byte.
            const char* name = body + sizeof(fuse_create_in);
            if (named(header.nodeid, name)) {
                reply(fd, header.unique, EEXIST);
                break;
            }
            if (header.nodeid != kRoot || m_count == kMaxNodes || std::strlen(name) >= sizeof m_nodes[0].name) {
                reply(fd, header.unique, ENOSPC);
                break;
            }
            Node& n = m_nodes[m_count++];
            std::memcpy(n.name, name, std::strlen(name) + 1);
            struct
            {
                fuse_entry_out entry;
                fuse_open_out open;
            } out;
            std::memset(&out, 0, sizeof out);
            entry(&out.entry, n);
            // One fixed handle will do, since reads and writes find their file by the node id in
            // the header.
            out.open.fh = 1;
            reply(fd, header.unique, 0, &out.entry, sizeof out.entry, &out.open, sizeof out.open);
            break;
        }
        case FUSE_READ: {
            fuse_read_in in;
            std::memcpy(&in, body, sizeof in);
            const Node* n = node(header.nodeid);
            if (!n) {
                reply(fd, header.unique, EIO);
                break;
            }
            // Keeps the start within the file, so the subtraction below can't wrap. With a size of
            // 10, an offset of 4 and 4096 bytes wanted, from is 4 and count 6; an offset past the
            // end gives 0 bytes.
            const uint64_t from = std::min<uint64_t>(in.offset, n->size);
            const size_t count = size_t(std::min<uint64_t>({ uint64_t(in.size), n->size - from, sizeof zeros }));
            // The range check keeps the read inside m_bytes, also when the file has been made
            // longer than its first content.
            const char* bytes = n->original && from + count <= m_bytes.size() ? m_bytes.data() + from : zeros;
            reply(fd, header.unique, 0, bytes, count);
            break;
        }
        case FUSE_READDIR: {
            fuse_read_in in;
            std::memcpy(&in, body, sizeof in);
            listFolder(fd, header, in);
            break;
        }
        case FUSE_WRITE: {
            fuse_write_in in;
            std::memcpy(&in, body, sizeof in);
            Node* n = node(header.nodeid);
            if (m_fault == Fault::Write || !n) {
                reply(fd, header.unique, EIO);
                break;
            }
            // Writing 4 bytes at offset 8 of a 10-byte file makes it 12 long; a write inside the
            // file leaves the size alone.
            n->size = std::max<uint64_t>(n->size, in.offset + in.size);
            // The new data isn't kept, so from now on the whole file reads as zeros, including
            // parts that weren't written.
            n->original = false;
            fuse_write_out out;
            std::memset(&out, 0, sizeof out);
            out.size = in.size;
            reply(fd, header.unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_LINK: {
            // A second name: a node of its own with the same bytes.
            fuse_link_in in;
            std::memcpy(&in, body, sizeof in);
            const char* name = body + sizeof in;
            const Node* from = node(in.oldnodeid);
            if (!from || header.nodeid != kRoot || named(header.nodeid, name)) {
                // The source is judged first: an unknown one gives ENOENT, otherwise a taken name
                // or a parent other than the root gives EEXIST.
                reply(fd, header.unique, from ? EEXIST : ENOENT);
                break;
            }
            if (m_count == kMaxNodes || std::strlen(name) >= sizeof m_nodes[0].name) {
                reply(fd, header.unique, ENOSPC);
                break;
            }
            Node& n = m_nodes[m_count++];
            // Copies size and origin along with the name, which is replaced next. From here on the
            // two are separate, so a write through one name doesn't show under the other.
            n = *from;
            std::memcpy(n.name, name, std::strlen(name) + 1);
            fuse_entry_out out;
            entry(&out, n);
            reply(fd, header.unique, 0, &out, sizeof out);
            break;
        }
        case FUSE_FSYNC:
            // With Fault::Sync the earlier writes were reported as successful, so a program learns
            // of the failure only if it checks the result of fsync.
            reply(fd, header.unique, m_fault == Fault::Sync ? EIO : 0);
            break;
        case FUSE_UNLINK: {
            Node* n = named(header.nodeid, body);
            if (n)
                n->present = false;
            reply(fd, header.unique, n ? 0 : ENOENT);
            break;
        }
        case FUSE_RENAME: {
            fuse_rename_in in;
            std::memcpy(&in, body, sizeof in);
            const char* from = body + sizeof in;
            // The two names follow each other, each ended by a zero byte, so the new one starts
            // right behind the old one's end.
            reply(fd, header.unique, rename(header.nodeid, from, in.newdir, from + std::strlen(from) + 1, false));
            break;
        }
        case FUSE_RENAME2: {
            fuse_rename2_in in;
            std::memcpy(&in, body, sizeof in);
            const char* from = body + sizeof in;
            // No-replace is the one flag supported. Others, such as an exchange of two files, are
            // refused with EINVAL instead of being carried out as a plain rename.
            if (in.flags & ~kNoReplace) {
                reply(fd, header.unique, EINVAL);
                break;
            }
            reply(fd, header.unique,
                  rename(header.nodeid, from, in.newdir, from + std::strlen(from) + 1, in.flags != 0));
            break;
        }
        case FUSE_STATFS: {
            fuse_statfs_out out;
            std::memset(&out, 0, sizeof out);
            // Blocks of 4096 bytes make 4 GiB free, so a program that checks for space first still
            // gets as far as the failing write.
            out.st.blocks = out.st.bfree = out.st.bavail = 1 << 20;
            out.st.files = out.st.ffree = 1 << 16;
            out.st.bsize = out.st.frsize = 4096;
            out.st.namelen = 255;
            reply(fd, header.unique, 0, &out, sizeof out);
            break;
        }
        default:
            // Tells the caller that no reply was sent for this request.
            return false;
        }
        return true;
    }

    std::string m_bytes;
    Fault m_fault;
    Node m_nodes[kMaxNodes];
    // Number of places used in m_nodes, absent files included. It never goes down, which keeps the
    // ids stable.
    unsigned m_count = 0;
};

} // namespace testsupport
