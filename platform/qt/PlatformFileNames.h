#pragma once

#include <QString>

namespace platform {

// A name that becomes a file name (job, set, profile, illuminant, curve):
// refused when empty, "." or "..", or holding "/", "\", NUL or a control
// character.
bool isValidFileName(const QString& name);

} // namespace platform
