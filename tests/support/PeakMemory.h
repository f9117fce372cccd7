#pragma once

// The process's resident memory and its peak, from /proc, to see that a
// refused picture was never decoded.

#include <cstdio>
#include <cstring>

namespace testsupport {

// A line "<key>: <n> kB" of /proc/self/status; -1 when not found.
inline long statusKb(const char* key)
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, key, length) == 0 && line[length] == ':') {
            std::sscanf(line + length + 1, "%ld", &value);
            break;
        }
    }
    std::fclose(file);
    return value;
}

// Sets the peak to what is resident now; false when the kernel refuses.
inline bool resetPeakResident()
{
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (!file)
        return false;
    const bool ok = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && ok;
}

// From a reset to a look at the peak: how far the resident size rose (kB).
class PeakGrowth
{
public:
    PeakGrowth() : m_ok(resetPeakResident()), m_start(statusKb("VmRSS")) {}
    bool available() const { return m_ok && m_start >= 0; }
    long kb() const { return statusKb("VmHWM") - m_start; }

private:
    bool m_ok;
    long m_start;
};

} // namespace testsupport
