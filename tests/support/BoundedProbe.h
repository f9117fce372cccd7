#pragma once

// Runs a probe that might never end (a reader waiting on a FIFO, a parser
// lost in a deep file) in a child process, so that the test stays bounded.

#include <csignal>
#include <cstdio>
#include <functional>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// For exitCodeWithin: wait as long as the probe runs.
constexpr int kNoTimeLimit = 0;

// The probe's return value (0..255) as the child's exit code; -1 when it has
// not ended within seconds (the child is killed then), -2 when no child could
// be made, -3 when the child died by a signal.
inline int exitCodeWithin(const std::function<int()>& probe, int seconds)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(probe());
    if (child < 0)
        return -2;
    int status = 0;
    if (seconds <= kNoTimeLimit) {
        while (::waitpid(child, &status, 0) < 0) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    }
    for (int waited = 0; waited < seconds * 10; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
        ::usleep(100 * 1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

} // namespace testsupport
