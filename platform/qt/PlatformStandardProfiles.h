#pragma once

#include <QString>

namespace platform {

// Standard profiles made by LittleCMS (RGB spaces from primaries and curves,
// the generic Lab and XYZ profiles).
enum class StandardProfile { SRGB, AdobeRGB1998, GenericRGB, GenericLab, GenericXYZ };

// "sRGB Profile.icc", "AdobeRGB1998.icc", "Generic RGB Profile.icc",
// "Generic Lab Profile.icc", "Generic XYZ Profile.icc".
QString standardProfileFileName(StandardProfile which);
// The folder of the standard profiles, ending in "/" (empty without home).
QString standardProfileFolderPath();
// The profile's path in that folder. The file is made there (through a
// temporary file) when it is missing or not a profile; safe from several
// threads. The path is returned even when the file could not be made.
QString standardProfilePath(StandardProfile which);

} // namespace platform
