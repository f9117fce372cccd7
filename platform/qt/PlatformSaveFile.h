#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

class QIODevice;

namespace platform {

// Writes a file for the user through QSaveFile: a temporary file in the same
// folder renamed over path on success. A failure (writer false, short write,
// failed commit) leaves the old file and no partial one; error gets why.
bool saveFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);
bool saveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& writer,
                        QString* error = nullptr);

} // namespace platform
