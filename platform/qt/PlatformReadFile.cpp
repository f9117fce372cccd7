/*
 * Reads files whole, or opens them for streaming, through the platform layer's checks, and vets
 * XML before a caller parses it. Results travel as ReadFile codes, and each step goes on only
 * after ReadFileOk: readXmlFile runs readRegularFile, then checkXml, which counts attributes on
 * the raw bytes before it starts the stream reader. A second path renames unfit files out of the
 * way and notes their names in a process-wide list behind a mutex; it has to run before another
 * reader opens those files.
 */
#include "PlatformReadFile.h"

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace platform {

namespace {

// Indexed by result code in readFileResultText, so the texts must stand in the order of the codes'
// values.
const char* const kResultTexts[] = {
    "read", "missing", "not a regular file", "too large", "cannot be read", "XML beyond its bounds or with a DTD",
    "XML not well-formed",
};

// Settings files hold a few lists and values.
const qint64 kMaxSettingsFileSize = 4 * 1024 * 1024;

QMutex& asideMutex()
{
    static QMutex mutex;
    return mutex;
}

// Use only with asideMutex held; filesSetAside returns a copy taken under the lock.
QStringList& asideList()
{
    static QStringList list;
    return list;
}

// Added to the name of a file set aside.
const char kAsideSuffix[] = ".set-aside";

// Closes the descriptor on every way out of a scope. Copying is deleted because two owners would
// close the same number twice, and the second close could hit a descriptor opened in between.
class FdCloser {
public:
    explicit FdCloser(int fd) : mFd(fd) {}
    ~FdCloser()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int mFd;
};

// The settings files that QSettings (INI format, user scope) reads for an
// organisation and application: <config>/<org>/<app>.conf and
// <config>/<org>.conf, under $XDG_CONFIG_HOME (default ~/.config).
QStringList settingsFilePaths(const QString& organization, const QString& application)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty() || organization.isEmpty())
        return QStringList();
    // The application's own file comes first; without an application name only the organisation's
    // file is listed.
    QStringList paths;
    if (!application.isEmpty())
        paths << config + QLatin1Char('/') + organization + QLatin1Char('/') + application + QLatin1String(".conf");
    paths << config + QLatin1Char('/') + organization + QLatin1String(".conf");
    return paths;
}

// Whether no start tag holds more than maxAttributes attributes, counted on
// the bytes (each "=" outside quotes) before the stream reader sees them: its
// check for repeated attributes takes a time that grows with their square.
// Comments, CDATA sections and processing instructions are skipped; what is
// not well-formed is left to the reader.
bool attributesWithin(const QByteArray& bytes, int maxAttributes)
{
    struct Skipped {
        const char* open;
        const char* close;
    };
    static const Skipped kSkipped[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    const int size = bytes.size();
    const char* data = bytes.constData();
    int at = bytes.indexOf('<');
    while (at >= 0 && at < size) {
        bool skipped = false;
        for (const Skipped& k : kSkipped) {
            const size_t length = std::strlen(k.open);
            // The length is tested first so that memcmp stays within the buffer near its end.
            if (size_t(size - at) >= length && std::memcmp(data + at, k.open, length) == 0) {
                const int close = bytes.indexOf(k.close, at + int(std::strlen(k.open)));
                // An unclosed section runs to the end of the data, so no start tag can follow it;
                // the stream reader reports the fault.
                if (close < 0)
                    return true;
                at = bytes.indexOf('<', close + int(std::strlen(k.close)));
                skipped = true;
                break;
            }
        }
        if (skipped)
            continue;
        // Only the quote character that opened a value closes it. For <a x="1=2" y='3'> the count
        // is 2: the "=" within the first value is passed over.
        int count = 0;
        char quote = 0;
        int i = at + 1;
        for (; i < size; ++i) {
            const char c = data[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (++count > maxAttributes)
                    return false;
            } else if (c == '>' || c == '<') {
                break;
            }
        }
        // A "<" inside a tag may begin the next tag, so the scan resumes on it rather than after
        // it. When the data ran out, i + 1 lies past the end, nothing is found and the loop stops.
        at = bytes.indexOf('<', i < size && data[i] == '<' ? i : i + 1);
    }
    return true;
}

} // namespace

int checkRegularFile(const QString& path, qint64 maxBytes)
{
    // A negative bound counts as 0; cast directly to unsigned it would become a huge limit.
    return checkRegularFileAt(QFile::encodeName(path).constData(), maxBytes < 0 ? 0 : uint64_t(maxBytes));
}

int readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes)
{
    bytes->clear();
    const uint64_t limit = maxBytes < 0 ? 0 : uint64_t(maxBytes);
    int fd = -1;
    const int opened = openRegularFile(QFile::encodeName(path).constData(), limit, &fd);
    if (opened != ReadFileOk)
        return opened;
    FdCloser closer(fd);
    std::vector<uint8_t> data;
    // The limit is passed again because a file can grow after it was checked at opening.
    const int read = readOpenFile(fd, limit, &data);
    if (read != ReadFileOk)
        return read;
    *bytes = QByteArray(reinterpret_cast<const char*>(data.data()), int(data.size()));
    return ReadFileOk;
}

int openRegularFile(const QString& path, qint64 maxBytes, QFile* file)
{
    int fd = -1;
    const int opened = openRegularFile(QFile::encodeName(path).constData(), maxBytes < 0 ? 0 : uint64_t(maxBytes), &fd);
    if (opened != ReadFileOk)
        return opened;
    // The name only serves fileName(): the data comes from the descriptor already checked, as
    // opening the path again could meet another file.
    file->setFileName(path);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ReadFileFailed;
    }
    return ReadFileOk;
}

int checkXml(const QByteArray& bytes, const XmlBounds& bounds)
{
    // A count in the loop below would come too late, since the reader hands over a start tag only
    // after parsing all its attributes.
    if (!attributesWithin(bytes, bounds.maxAttributes))
        return ReadFileBadXml;
    QXmlStreamReader reader(bytes);
    int depth = 0;
    qint64 nodes = 0;
    // atEnd() is also true after an error, so a malformed document leaves the loop and is told
    // apart by hasError() below.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return ReadFileBadXml;
        case QXmlStreamReader::StartElement: {
            if (++depth > bounds.maxDepth)
                return ReadFileBadXml;
            const QXmlStreamAttributes attributes = reader.attributes();
            // The element and its attributes count together: <a x="1">t</a> gives 2 here and 1
            // more for its text, so 3 nodes.
            nodes += 1 + attributes.size();
            for (const QXmlStreamAttribute& attribute : attributes) {
                if (attribute.value().size() > bounds.maxTextLength)
                    return ReadFileBadXml;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // White space is held to the length bound too, although it adds no node.
            if (reader.text().size() > bounds.maxTextLength)
                return ReadFileBadXml;
            if (!reader.isWhitespace())
                ++nodes;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            if (reader.text().size() > bounds.maxTextLength)
                return ReadFileBadXml;
            ++nodes;
            break;
        default:
            break;
        }
        // Tested after each token, so one start tag can carry the count past the bound before it
        // is seen; the 64-bit count does not overflow there even with maxNodes at INT_MAX.
        if (nodes > bounds.maxNodes)
            return ReadFileBadXml;
    }
    return reader.hasError() ? ReadFileMalformed : ReadFileOk;
}

int readXmlFile(const QString& path, qint64 maxBytes, QByteArray* bytes, const XmlBounds& bounds)
{
    const int result = readRegularFile(path, maxBytes, bytes);
    if (result != ReadFileOk)
        return result;
    const int xml = checkXml(*bytes, bounds);
    if (xml != ReadFileOk)
        bytes->clear();
    return xml;
}

bool setAsideUnreadableFile(const QString& path, qint64 maxBytes, QString* asidePath)
{
    // Only these two results lead to a rename; a file that is missing, cannot be checked or is fit
    // to read stays where it is.
    const int result = checkRegularFile(path, maxBytes);
    if (result != ReadFileNotRegular && result != ReadFileTooLarge)
        return false;
    // The entry itself is renamed (a link stays a link); nothing is opened.
    QString aside = path + QLatin1String(kAsideSuffix);
    // exists() follows links and is false for a dangling one, hence the second test: rename()
    // would silently replace an entry of that name. If "a.conf.set-aside" is taken,
    // "a.conf.set-aside2" is tried next.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QLatin1String(kAsideSuffix) + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return false;
    if (asidePath)
        *asidePath = aside;
    // Reached only after the rename succeeded; the list keeps the original name, while asidePath
    // gives the new one.
    QMutexLocker lock(&asideMutex());
    asideList() << path;
    return true;
}

bool setAsideUnreadableSettings(const QString& organization, const QString& application)
{
    bool any = false;
    for (const QString& path : settingsFilePaths(organization, application)) {
        QString aside;
        // Each path is tried whatever happened to the one before, so both files can be set aside
        // in one call.
        if (setAsideUnreadableFile(path, kMaxSettingsFileSize, &aside)) {
            qWarning().noquote() << "settings file" << path << "set aside as" << aside
                                 << "(no regular file of a settings file's size); the defaults are used";
            any = true;
        }
    }
    return any;
}

QStringList filesSetAside()
{
    QMutexLocker lock(&asideMutex());
    return asideList();
}

const char* readFileResultText(int result)
{
    // A code outside the table gets the text of ReadFileFailed, which keeps the index within the
    // array.
    const int count = int(sizeof(kResultTexts) / sizeof(kResultTexts[0]));
    return result >= 0 && result < count ? kResultTexts[result] : kResultTexts[ReadFileFailed];
}

} // namespace platform
