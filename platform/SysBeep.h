#pragma once

// The system beep: one line on standard error. The duration is in ticks and
// only reported.
void SysBeep(short duration);
