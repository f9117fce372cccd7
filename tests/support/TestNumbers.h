// Numbers in test fixtures and in the output of command-line tools, written and
// read the C way whatever the locale of the test run.
#pragma once

#include <charconv>
#include <locale>
#include <sstream>
#include <string>
#include <system_error>

namespace testnum {

// Like "%.*f" in the C locale.
inline std::string fixed(double value, int decimals = 6)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

// Like strtod in the C locale: the number at text (leading blanks skipped); end,
// when given, receives the first character after it (text itself when there is none).
inline double parse(const char* text, const char** end = nullptr)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    if (*p == '+')
        ++p;
    const char* last = p;
    while (*last)
        ++last;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(p, last, value);
    if (end)
        *end = r.ec == std::errc() ? r.ptr : text;
    return r.ec == std::errc() ? value : 0.0;
}

} // namespace testnum
