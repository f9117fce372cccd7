#include "Config.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "PlatformFolders.h"
#include "PlatformPaths.h"

namespace {

const char kReferencesSub[] = "References";
const char kIlluminantsSub[] = "Illuminants";
const char kRestoreExtension[] = ".rst";
const char kLogExtension[] = ".log";
// Hex digits of the shot's path hash in its work file names.
const int kPathHashDigits = 8;
// Longest file name (bytes) of the file systems the work folder lies on.
const int kMaxFileNameBytes = 255;

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Work folder + "/" + the shot's complete base name + extension; empty when
// the private work folder cannot be made.
QString workFileName(const QString& shotPath, const char* extension)
{
    const QString work = Config::instance()->vessikPath();
    if (work.isEmpty())
        return QString();
    // Made with mode 0700 and checked (ours, no link) before anything is
    // written into it.
    if (withoutTrailingSlash(platform::privateWorkFolderPath()) != work)
        return QString();
    // Shots of one name in different folders each get their own file.
    const QFileInfo shot(shotPath);
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(shot.absoluteFilePath()), QCryptographicHash::Sha1).toHex();
    const QString tail = QLatin1Char('-') + QString::fromLatin1(hash.left(kPathHashDigits)) + QLatin1String(extension);
    QString base = shot.completeBaseName();
    while (!base.isEmpty() && QFile::encodeName(base + tail).size() > kMaxFileNameBytes)
        base.chop(base.size() > 1 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    return work + QLatin1Char('/') + base + tail;
}

} // namespace

Config* Config::sInstance = nullptr;

Config::Config() = default;

Config* Config::instance()
{
    if (!sInstance)
        sInstance = new Config;
    return sInstance;
}

void Config::setPaths(const QString& tempPath, const QString& templatesPath, const QString& copyright)
{
    Q_UNUSED(tempPath);
    mCopyright = copyright;
    mReferencePath = templatesPath + QLatin1Char('/') + QLatin1String(kReferencesSub);
    mIlluminantsPath = templatesPath + QLatin1Char('/') + QLatin1String(kIlluminantsSub);
    // The path only; the folder is made (private) where a file is written.
    mWorkPath = withoutTrailingSlash(QFile::decodeName(QByteArray::fromStdString(platform::workFolderPath())));
}

void Config::makeRestoreName(const QString& shotPath, QString& result)
{
    result = workFileName(shotPath, kRestoreExtension);
}

void Config::makeLogName(const QString& shotPath, QString& result)
{
    result = workFileName(shotPath, kLogExtension);
}
