#pragma once

#include <QByteArray>
#include <QString>

// The one gate for files read from the user's folders: only a regular file
// (links followed) within the bound of its kind is opened, and XML is checked
// by a streaming pass before any DOM is built from it.
namespace platform {

enum ReadFileResult : int {
    ReadFileOk = 0,
    ReadFileMissing = 1,     // nothing there, or a dangling link
    ReadFileNotRegular = 2,  // a folder, FIFO, device or socket
    ReadFileTooLarge = 3,    // more bytes than the bound of its kind
    ReadFileFailed = 4,      // open or read refused (rights, I/O error)
    ReadFileBadXml = 5       // malformed or cut short, nested too deep, or with a DTD
};

// Deepest element nesting taken in an XML file; the program's files need
// about ten levels.
const int kMaxXmlDepth = 64;

// What path names, links followed: ReadFileOk for a regular file of at most
// maxBytes. Opens nothing.
int checkRegularFile(const QString& path, qint64 maxBytes);

// Reads a regular file of at most maxBytes whole into bytes. The file is
// opened without waiting and checked again on the open descriptor, so a FIFO
// or device put in its place is refused, never waited on.
int readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes);

// The streaming check: well-formed to its end, no DTD (and so no entity
// declarations), elements nested at most maxDepth deep.
bool isSafeXml(const QByteArray& bytes, int maxDepth = kMaxXmlDepth);

// readRegularFile, then isSafeXml (ReadFileBadXml); bytes is left empty on
// any failure.
int readXmlFile(const QString& path, qint64 maxBytes, QByteArray* bytes);

// A file at path that is no regular file (a FIFO, device or folder, links
// followed) or larger than maxBytes is renamed to
// "<path>.set-aside" (or "...set-aside2", ...), so that a reader that cannot be
// given a bound (QSettings) starts afresh. True when it was set aside.
bool setAsideUnreadableFile(const QString& path, qint64 maxBytes, QString* asidePath = nullptr);

// A short English reason for the log.
const char* readFileResultText(int result);

} // namespace platform
