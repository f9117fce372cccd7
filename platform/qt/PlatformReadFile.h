#pragma once

#include <climits>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "PlatformFiles.h"

class QFile;

// The one gate for files read from the user's folders: only a regular file
// (links followed) within the bound of its kind is opened, and XML is checked
// by a streaming pass before any DOM is built from it.
namespace platform {

// Deepest element nesting taken in an XML file; the program's files need
// about ten levels.
const int kMaxXmlDepth = 64;

// Most attributes taken in one start tag; the program's files write one.
const int kMaxXmlAttributes = 1000;

// What the streaming check lets through: the nesting depth, the attributes
// of one start tag, the nodes a DOM would hold (elements, attributes, texts
// that are not white space, comments, processing instructions) and the
// characters of one text or attribute value.
struct XmlBounds {
    int maxDepth = kMaxXmlDepth;
    int maxAttributes = kMaxXmlAttributes;
    int maxNodes = INT_MAX;
    int maxTextLength = INT_MAX;
};

// What path names, links followed: ReadFileOk for a regular file of at most
// maxBytes. Opens nothing.
int checkRegularFile(const QString& path, qint64 maxBytes);

// Reads a regular file of at most maxBytes whole into bytes. The file is
// opened without waiting and checked again on the open descriptor, so a FIFO
// or device put in its place is refused, never waited on.
int readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes);
// Opens a regular file of at most maxBytes through the same checks into file
// (read only; the file owns the descriptor), for readers that stream.
int openRegularFile(const QString& path, qint64 maxBytes, QFile* file);

// The streaming check: ReadFileOk for a document well-formed to its end
// with no DTD (and so no entity declarations) and within bounds;
// ReadFileBadXml for a DTD or a bound passed before any other fault, else
// ReadFileMalformed.
int checkXml(const QByteArray& bytes, const XmlBounds& bounds = XmlBounds());
inline bool isSafeXml(const QByteArray& bytes, const XmlBounds& bounds = XmlBounds())
{
    return checkXml(bytes, bounds) == ReadFileOk;
}

// readRegularFile, then checkXml; bytes is left empty on any failure.
int readXmlFile(const QString& path, qint64 maxBytes, QByteArray* bytes, const XmlBounds& bounds = XmlBounds());

// A file at path that is no regular file (a FIFO, device or folder, links
// followed) or larger than maxBytes is renamed to
// "<path>.set-aside" (or "...set-aside2", ...), so that a reader that cannot be
// given a bound (QSettings) starts afresh. True when it was set aside.
bool setAsideUnreadableFile(const QString& path, qint64 maxBytes, QString* asidePath = nullptr);

// Sets aside the settings files that QSettings (INI format, user scope)
// reads for an organisation and application (<config>/<org>/<app>.conf and
// <config>/<org>.conf, under $XDG_CONFIG_HOME, default ~/.config) that are
// no regular file of a settings file's size (before any QSettings opens
// them, so that none waits on a FIFO); true when one was set aside.
bool setAsideUnreadableSettings(const QString& organization, const QString& application);
// The files set aside by this process so far, as they were named.
QStringList filesSetAside();

// A short English reason for the log.
const char* readFileResultText(int result);

} // namespace platform
