#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

enum ReadFileResult : int {
    ReadFileOk = 0,
    ReadFileMissing = 1,     // nothing there, or a dangling link
    ReadFileNotRegular = 2,  // a folder, FIFO, device or socket
    ReadFileTooLarge = 3,    // more bytes than the bound of its kind
    ReadFileFailed = 4,      // open or read refused (rights, I/O error)
    ReadFileBadXml = 5,      // XML beyond its bounds (depth, nodes, text) or with a DTD
    ReadFileMalformed = 6    // XML that is not well-formed (cut short, two roots, ...)
};

// The read gate for every file read by path. What path names, links
// followed: ReadFileOk for a regular file of at most maxBytes. Opens nothing.
int checkRegularFileAt(const char* path, uint64_t maxBytes);
// Opens a regular file of at most maxBytes for reading. The name is checked
// first (no device is ever opened), the open does not wait and the open
// descriptor is checked again, so a FIFO put in its place is refused, never
// waited on. *fd gets the descriptor (the caller closes it) or -1.
int openRegularFile(const char* path, uint64_t maxBytes, int* fd);
// openRegularFile as a stdio stream ("rb", the caller closes it); null on any
// failure, with the ReadFileResult in result (optional).
FILE* openRegularFileStream(const char* path, uint64_t maxBytes, int* result = nullptr);
// Reads the whole file from an open descriptor, refusing more than maxBytes
// (a file that grows while it is read is cut at maxBytes + 1 and refused).
int readOpenFile(int fd, uint64_t maxBytes, std::vector<uint8_t>* bytes);
// openRegularFile, then readOpenFile; bytes is left empty on any failure.
int readRegularFileBytes(const char* path, uint64_t maxBytes, std::vector<uint8_t>* bytes);

// One version of a file: where it lies (device, inode), its size and the
// times of its last write and last change, to the nanosecond. Writing the file
// or putting another file at its name gives another stamp even when size and
// modification time are kept, since the change time cannot be set back.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t bytes = -1; // -1: no stamp
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;

    bool isValid() const { return bytes >= 0; }
};
// Both stamps valid and of one version of one file.
bool isSameVersion(const FileStamp& a, const FileStamp& b);
// The stamp of an open descriptor; an invalid stamp when fstat fails.
FileStamp fileStampOf(int fd);
// The stamp of the regular file at path, taken on the descriptor that
// openRegularFile gives; *stamp is invalid on any failure.
int readFileStamp(const char* path, uint64_t maxBytes, FileStamp* stamp);

// Writes data to a temporary file in the target's folder, syncs it and
// renames it over path. A failure removes the temporary file, leaves any old
// file untouched and returns false with a reason in error (optional).
bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
// Why the last atomic write of path in this process failed, from any thread:
// its errno (ENOSPC for a full disk), or 0 when it succeeded or none was made.
int lastAtomicWriteError(const std::string& path);

// The end of every atomic write: syncs and closes fd (the finished temporary
// file tmp), then renames tmp onto path; err (not 0) is an earlier failure of
// the write. Any failure removes tmp, leaves path untouched and returns false
// with errno set; the outcome is kept for lastAtomicWriteError. A guarded
// path (below) is checked right before the rename.
bool finishAtomicWrite(int fd, const std::string& tmp, const std::string& path, int err, std::string* error = nullptr);
// Keeps err as the outcome of a write of path that ended before its rename.
void recordAtomicWriteError(const std::string& path, int err);

// What stands at a path, without following a link at its end.
struct PathState {
    bool present = false;
    unsigned kind = 0; // the file-type bits of st_mode
    FileStamp stamp;   // of the entry itself (a link's own)
    bool operator==(const PathState& other) const;
    bool operator!=(const PathState& other) const { return !(*this == other); }
};
PathState pathStateAt(const std::string& path);

// From now on an atomic write's rename onto path takes place only while what
// stands there is still state; when it changed (another program wrote it, a
// link was made), the new file is kept beside it under a free name (see
// besideName) and the file at path is left as it is. Clears the path's last
// write error.
void guardPath(const std::string& path, const PathState& state);
// Ends the guard of path; returns the file the guarded writes really made
// (path, or the name beside it), empty when none was made.
std::string releasePathGuard(const std::string& path);
// The file a guarded write of path made so far: the name beside it where the
// write went there, else path; for reading the new file back by its name.
std::string guardedWrittenPath(const std::string& path);
// "<stem> (n)<extension>" in the folder of path, the extension being the
// part of the file name from its last dot (none for a name without one).
std::string besideName(const std::string& path, int n);

// The temporary file an atomic write of path uses: <path>.tmp<pid>.<n>.
std::string atomicTempName(const std::string& path, unsigned n);
// Whether name has the form of atomicTempName's result (any pid and n);
// path (optional) gets the path it was made for, pid (optional) the pid of
// the process that made it.
bool isAtomicTempName(const std::string& name, std::string* path = nullptr, long* pid = nullptr);

} // namespace platform
