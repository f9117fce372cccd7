// The process-wide engine mutex: a full profile run holds it for the whole
// run; the quick profile only tries it and, while a run holds it, returns
// kEngineBusy so that its caller stays dirty and tries again later.
#ifndef OSTREL_ENGINE_ENGINELOCK_H
#define OSTREL_ENGINE_ENGINELOCK_H

#include <mutex>

static const int kEngineBusy = -32742;

std::mutex& EngineMutex();

#endif // OSTREL_ENGINE_ENGINELOCK_H
