/*
 * Finds the ICC profile of a screen, first in an X11 root window property, then as a generated
 * sRGB profile. displayProfileBytes accepts what x11RootIccProfile reads only if CmsProfile can
 * parse it. Without OSTREL_HAVE_X11 the X11 step yields an empty array, so sRGB is used.
 */
#include "PlatformDisplayProfile.h"

#include <cstdlib>
#include <memory>

#ifdef OSTREL_HAVE_X11
#include <QX11Info>

#include <xcb/xcb.h>
#endif

#include "CmsProfile.h"

namespace platform {

#ifdef OSTREL_HAVE_X11
namespace {

const char kIccAtom[] = "_ICC_PROFILE";
const uint32_t kMaxPropertyWords = 16u << 20;  // 64 MiB in 32-bit units

// xcb replies come from malloc, so unique_ptr has to release them with free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

#endif

QByteArray x11RootIccProfile(int screen)
{
#ifndef OSTREL_HAVE_X11
    Q_UNUSED(screen);
    return QByteArray();
#else
    if (screen < 0 || !QX11Info::isPlatformX11())
        return QByteArray();
    xcb_connection_t* c = QX11Info::connection();
    if (!c)
        return QByteArray();
    // Screen 0 has the bare name; screen 2 asks for _ICC_PROFILE_2.
    const QByteArray name = screen == 0 ? QByteArray(kIccAtom) : QByteArray(kIccAtom) + '_' + QByteArray::number(screen);
    // The 1 is only_if_exists: a name nobody has interned gives XCB_ATOM_NONE instead of creating
    // an atom.
    const xcb_intern_atom_cookie_t ac = xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData());
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> atom(xcb_intern_atom_reply(c, ac, nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return QByteArray();
    const xcb_get_property_cookie_t pc = xcb_get_property(c, 0, xcb_window_t(QX11Info::appRootWindow()),
                                                          atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                          kMaxPropertyWords);
    std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> prop(xcb_get_property_reply(c, pc, nullptr));
    // Nonzero bytes_after means the property exceeds the 64 MiB requested; a truncated profile is
    // refused.
    if (!prop || prop->format != 8 || prop->bytes_after != 0)
        return QByteArray();
    const int length = xcb_get_property_value_length(prop.get());
    if (length <= 0)
        return QByteArray();
    return QByteArray(static_cast<const char*>(xcb_get_property_value(prop.get())), length);
#endif
}

QByteArray displayProfileBytes(int screen)
{
    const QByteArray x11 = x11RootIccProfile(screen);
    if (!x11.isEmpty() && CmsProfile::fromBytes(x11.constData(), size_t(x11.size())))
        return x11;
    std::unique_ptr<CmsProfile> srgb = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    if (!srgb)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(srgb->bytes().data()), int(srgb->bytes().size()));
}

} // namespace platform
