#pragma once

#include <locale.h>

namespace platform {

// While it lives, printf-family calls on the constructing thread write C-locale
// numbers (a decimal point), whatever the program's locale: for logs and
// reports that are read back as text.
class CNumericScope
{
public:
    CNumericScope();
    ~CNumericScope();
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t mPrevious;
};

} // namespace platform
