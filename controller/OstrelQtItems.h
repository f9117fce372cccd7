#ifndef OSTRELQTITEMS_H
#define OSTRELQTITEMS_H

// The QML items of the shot view, the loupe and the target icons, and the
// profiling-thread manager, each where its module provides it. Start-up
// registers the items it finds; the controller reaches them through its typed
// item pointers, which stay null while an item does not exist and are cleared
// by the items' destructors.
#if __has_include("CppImageWidget.h")
#include "CppImageWidget.h"
#define OSTREL_HAVE_WORKBENCH_ITEM 1
#endif
#if __has_include("CppZoomedArea.h")
#include "CppZoomedArea.h"
#define OSTREL_HAVE_LOUPE_ITEM 1
#endif
#if __has_include("CppTargetIconProvider.h")
#include "CppTargetIconProvider.h"
#define OSTREL_HAVE_TARGET_ICONS 1
#endif
#if __has_include("ox_ProfilingThreadMgrIF.h")
#include "ox_ProfilingThreadMgrIF.h"
#define OSTREL_HAVE_PROFILING_MANAGER 1
#endif

#endif // OSTRELQTITEMS_H
