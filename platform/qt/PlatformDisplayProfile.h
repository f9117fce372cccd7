#pragma once

#include <QByteArray>

namespace platform {

// The ICC profile of screen n (0 first): the _ICC_PROFILE property (for n > 0
// _ICC_PROFILE_n) of the X11 root window when there is one and it holds a
// well-formed profile, else the sRGB profile made by LittleCMS. Empty only
// when neither can be had.
QByteArray displayProfileBytes(int screen = 0);

// The property's bytes alone; empty without X11 or without the property.
QByteArray x11RootIccProfile(int screen = 0);

} // namespace platform
