/*
 * Refuses a null or empty path and turns the platform write's result into 0 or -1.
 */
#include "AtomicFile.h"

#include "PlatformFiles.h"

int WriteFileAtomically(const char* path, const char* data, size_t size)
{
    if (!path || !*path)
        return -1;
    return platform::writeFileAtomic(path, data, size) ? 0 : -1;
}
