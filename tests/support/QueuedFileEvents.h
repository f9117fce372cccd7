#pragma once

// The events an inotify descriptor (opened non-blocking) has queued: each
// with its watch, its mask and the name of the entry (empty when none).

#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

struct FileEvent
{
    int watch;
    uint32_t mask;
    std::string name;
};

inline std::vector<FileEvent> queuedFileEvents(int fd)
{
    std::vector<FileEvent> events;
    alignas(struct inotify_event) char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buf + at);
            events.push_back({ event->wd, event->mask, event->len ? std::string(event->name) : std::string() });
            at += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
    return events;
}

} // namespace testsupport
