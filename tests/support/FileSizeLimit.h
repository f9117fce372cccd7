// Steps run in a child process, their int result coming back through the exit
// status; one whose files cannot grow past a size, as on a full disk: a write
// past it fails (EFBIG, SIGXFSZ ignored) instead of ending the child.
#pragma once

#include <csignal>
#include <functional>

#include <sys/resource.h>

#include "BoundedProbe.h"

namespace testsupport {

// Exit status of a child that could not set the limit.
constexpr int kNoFileSizeLimit = 125;

// Runs step in a child process (a copy of this one); its result (0..124), or
// -1 when the child did not end normally.
inline int runInChildProcess(const std::function<int()>& step)
{
    const int code = exitCodeWithin(step, kNoTimeLimit);
    return code < 0 ? -1 : code;
}

// The step's result (0..124), kNoFileSizeLimit, or -1 when the child did not end normally.
inline int runWithFileSizeLimit(rlim_t bytes, const std::function<int()>& step)
{
    return runInChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
            return kNoFileSizeLimit;
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return kNoFileSizeLimit;
        return step();
    });
}

} // namespace testsupport
