#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// A name that becomes a file name (job, set, profile, illuminant, curve):
// refused when empty, "." or "..", or holding "/", "\", NUL or a control
// character.
bool isValidFileName(const QString& name);

// The files of folder (regular, links resolved) whose names end in suffix
// (any case) but are no text in the system's encoding: Qt's folder listings
// leave them out. Each name is given as far as it decodes, in byte order.
QStringList undecodableFileNames(const QString& folder, const QString& suffix);

} // namespace platform
