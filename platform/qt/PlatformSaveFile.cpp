#include "PlatformSaveFile.h"

#include <QSaveFile>

namespace platform {

bool saveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& writer, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!writer || !writer(file)) {
        file.cancelWriting();
        if (error)
            *error = file.error() != QFileDevice::NoError ? file.errorString()
                                                           : QStringLiteral("writing was refused");
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool saveFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    return saveFileAtomically(
        path, [&data](QIODevice& out) { return out.write(data) == data.size(); }, error);
}

} // namespace platform
