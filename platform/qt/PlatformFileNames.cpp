#include "PlatformFileNames.h"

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

} // namespace platform
