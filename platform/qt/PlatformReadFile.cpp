#include "PlatformReadFile.h"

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

const char* const kResultTexts[] = {
    "read", "missing", "not a regular file", "too large", "cannot be read", "XML too deep or with a DTD",
    "XML not well-formed",
};

// Settings files hold a few lists and values.
const qint64 kMaxSettingsFileSize = 4 * 1024 * 1024;

QMutex& asideMutex()
{
    static QMutex mutex;
    return mutex;
}

QStringList& asideList()
{
    static QStringList list;
    return list;
}

// Added to the name of a file set aside.
const char kAsideSuffix[] = ".set-aside";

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
    QStringList paths;
    if (!application.isEmpty())
        paths << config + QLatin1Char('/') + organization + QLatin1Char('/') + application + QLatin1String(".conf");
    paths << config + QLatin1Char('/') + organization + QLatin1String(".conf");
    return paths;
}

} // namespace

int checkRegularFile(const QString& path, qint64 maxBytes)
{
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
    file->setFileName(path);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ReadFileFailed;
    }
    return ReadFileOk;
}

int checkXml(const QByteArray& bytes, int maxDepth)
{
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return ReadFileBadXml;
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                return ReadFileBadXml;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return reader.hasError() ? ReadFileMalformed : ReadFileOk;
}

int readXmlFile(const QString& path, qint64 maxBytes, QByteArray* bytes)
{
    const int result = readRegularFile(path, maxBytes, bytes);
    if (result != ReadFileOk)
        return result;
    const int xml = checkXml(*bytes);
    if (xml != ReadFileOk)
        bytes->clear();
    return xml;
}

bool setAsideUnreadableFile(const QString& path, qint64 maxBytes, QString* asidePath)
{
    const int result = checkRegularFile(path, maxBytes);
    if (result != ReadFileNotRegular && result != ReadFileTooLarge)
        return false;
    // The entry itself is renamed (a link stays a link); nothing is opened.
    QString aside = path + QLatin1String(kAsideSuffix);
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QLatin1String(kAsideSuffix) + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return false;
    if (asidePath)
        *asidePath = aside;
    QMutexLocker lock(&asideMutex());
    asideList() << path;
    return true;
}

bool setAsideUnreadableSettings(const QString& organization, const QString& application)
{
    bool any = false;
    for (const QString& path : settingsFilePaths(organization, application)) {
        QString aside;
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
    const int count = int(sizeof(kResultTexts) / sizeof(kResultTexts[0]));
    return result >= 0 && result < count ? kResultTexts[result] : kResultTexts[ReadFileFailed];
}

} // namespace platform
