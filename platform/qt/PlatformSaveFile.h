#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

class QIODevice;

namespace platform {

// Why a save failed, for the caller's message to the user.
enum class SaveFailure {
    None,
    Link,       // the destination is a symbolic link: nothing is written through it
    NotAFile,   // the destination exists and is no regular file (folder, device, pipe)
    DiskFull,   // no room left on the disk (or the file-size limit reached)
    Other,
};

// Writes a file for the user through QSaveFile: a temporary file in the same
// folder, every byte written and synced, then renamed over path. A
// destination that is a symbolic link or no regular file is refused. A
// failure (writer false, a byte not written or synced, failed commit) leaves
// the old file and no partial one; error gets why, failure its kind and
// errorNumber the errno of the failed call (0 when none tells).
bool saveFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr,
                        SaveFailure* failure = nullptr, int* errorNumber = nullptr);
bool saveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& writer,
                        QString* error = nullptr, SaveFailure* failure = nullptr, int* errorNumber = nullptr);

} // namespace platform
