/*
 * Keeps the standard ICC profiles as files in a cache folder and makes one anew when it cannot be
 * loaded. standardProfilePath first asks a table shared by the process whether the file was
 * already checked, then tries to load it, and otherwise lets make build the profile in memory and
 * saves it atomically. The path is returned even when making or saving failed, so it does not
 * prove that the file exists.
 */
#include "PlatformStandardProfiles.h"

#include <memory>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include "CmsProfile.h"
#include "PlatformFolders.h"
#include "PlatformReadFile.h"
#include "PlatformSaveFile.h"

namespace platform {

namespace {

// Indexed by the value of StandardProfile, so the order must match the enum; kProfileCount sizes
// the table of checked flags and must cover the same values.
const char* const kFileNames[] = {"sRGB Profile.icc", "AdobeRGB1998.icc", "Generic RGB Profile.icc",
                                  "Generic Lab Profile.icc", "Generic XYZ Profile.icc"};
const int kProfileCount = 5;
const int kLabVersion = 4;
// The standard profiles are a few kilobytes.
const qint64 kMaxCachedProfileSize = 1024 * 1024;

std::unique_ptr<CmsProfile> make(StandardProfile which)
{
    switch (which) {
    case StandardProfile::SRGB:
        return CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    case StandardProfile::AdobeRGB1998:
        return CmsProfile::makeStandardRgb(CmsStandardRgb::AdobeRGB1998);
    case StandardProfile::GenericRGB:
        return CmsProfile::makeStandardRgb(CmsStandardRgb::GenericRGB);
    case StandardProfile::GenericLab:
        return CmsProfile::makeLab(kLabVersion, "Generic Lab Profile", std::string());
    case StandardProfile::GenericXYZ:
        return CmsProfile::makeXyz("Generic XYZ Profile", std::string());
    }
    return nullptr;
}

} // namespace

QString standardProfileFileName(StandardProfile which)
{
    return QString::fromLatin1(kFileNames[int(which)]);
}

QString standardProfileFolderPath()
{
    return QFile::decodeName(QByteArray::fromStdString(standardIccFolder()));
}

QString standardProfilePath(StandardProfile which)
{
    const QString folder = standardProfileFolderPath();
    // Without a folder the bare file name is returned, and nothing is read or written.
    if (folder.isEmpty())
        return standardProfileFileName(which);
    const QString path = folder + standardProfileFileName(which);

    // Checked once per folder and profile in a process.
    static QMutex mutex;
    static QString checkedFolder;
    static bool checked[kProfileCount] = {};
    // Held to the end, through loading and saving, so that two threads do not make the same
    // profile at once: the second waits, then finds the flag set.
    QMutexLocker lock(&mutex);
    // The flags hold for one folder only; a changed folder clears them, as its files have not been
    // checked.
    if (checkedFolder != folder) {
        checkedFolder = folder;
        for (bool& c : checked)
            c = false;
    }
    if (checked[int(which)])
        return path;
    // A damaged regular file within the size bound is not set aside but replaced by the save
    // below.
    if (!CmsProfile::fromFile(QFile::encodeName(path).toStdString())) {
        // A FIFO, device or folder in the cache is set aside, so that a fresh
        // profile can be made in its place.
        QString aside;
        if (setAsideUnreadableFile(path, kMaxCachedProfileSize, &aside))
            qWarning().noquote() << "cached profile" << path << "set aside as" << aside << "(no regular file)";
        std::unique_ptr<CmsProfile> p = make(which);
        if (!p || !QDir().mkpath(folder))
            return path;
        const QByteArray bytes(reinterpret_cast<const char*>(p->bytes().data()), int(p->bytes().size()));
        if (!saveFileAtomically(path, bytes))
            return path;
    }
    // The early returns above skip this, so after a failure the next call tries again.
    checked[int(which)] = true;
    return path;
}

} // namespace platform
