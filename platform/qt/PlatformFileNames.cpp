/*
 * Checks single file names and lists names on disk that do not survive Qt's decoding. The folder
 * is read with readdir to get each name's raw bytes.
 */
#include "PlatformFileNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QFile>

namespace platform {

bool isValidFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        // C0 and C1 controls, DEL, and the path separators of both systems.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == '/' || u == '\\')
            return false;
    }
    return true;
}

QStringList undecodableFileNames(const QString& folder, const QString& suffix)
{
    const QByteArray path = QFile::encodeName(folder);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.constData()), ::closedir);
    if (!dir)
        return QStringList();
    std::vector<QByteArray> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        const QString decoded = QFile::decodeName(name);
        // Bytes that come back unchanged from decoding and encoding are skipped; in a UTF-8 locale
        // a lone 0xFF byte does not.
        if (QFile::encodeName(decoded) == name || !decoded.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        struct stat st;
        // The raw bytes are used because the decoded name would not lead back to this file.
        if (::stat((path + '/' + name).constData(), &st) == 0 && S_ISREG(st.st_mode))
            found.push_back(name);
    }
    // readdir promises no order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const QByteArray& name : found)
        names << QFile::decodeName(name);
    return names;
}

} // namespace platform
