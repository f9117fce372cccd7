/*
 * Forwards the interface's creation and destruction to the concrete manager, keeping callers free
 * of its header.
 */
#include "ox_ProfilingThreadMgrIF.h"

#include "ox_ProfilingThreadMgr.h"

ox_ProfilingThreadMgrIF* ox_ProfilingThreadMgrIF::instance()
{
    return ox_ProfilingThreadMgr::instance();
}

void ox_ProfilingThreadMgrIF::destroyInstance()
{
    ox_ProfilingThreadMgr::destroyInstance();
}
