/*
 * Writes the duration to standard error; no sound is made.
 */
#include "SysBeep.h"

#include <cstdio>

void SysBeep(short duration)
{
    std::fprintf(stderr, "beep (%d)\n", static_cast<int>(duration));
}
