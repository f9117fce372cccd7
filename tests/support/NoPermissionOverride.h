// While it lives, the calling thread has no power to override file
// permissions (root's CAP_DAC_OVERRIDE): a read-only folder stops root as it
// stops any user. Nothing changes for a user without it.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

class NoPermissionOverride
{
public:
    NoPermissionOverride()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = { m_saved[0], m_saved[1] };
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~NoPermissionOverride()
    {
        if (m_lowered) {
            m_header.version = _LINUX_CAPABILITY_VERSION_3;
            syscall(SYS_capset, &m_header, m_saved);
        }
    }
    NoPermissionOverride(const NoPermissionOverride&) = delete;
    NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

private:
    __user_cap_header_struct m_header{ _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

} // namespace testsupport
