#include "PlatformLocale.h"

namespace platform {

namespace {

// The C locale, made once and kept for the life of the process.
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

} // namespace

CNumericScope::CNumericScope()
    : mPrevious(cLocale() != locale_t(0) ? uselocale(cLocale()) : locale_t(0))
{
}

CNumericScope::~CNumericScope()
{
    if (mPrevious != locale_t(0))
        uselocale(mPrevious);
}

} // namespace platform
