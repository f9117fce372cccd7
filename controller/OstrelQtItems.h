#ifndef OSTRELQTITEMS_H
#define OSTRELQTITEMS_H

// The QML items of the shot view, the loupe and the target icons, and the
// profiling-thread manager. The controller reaches the items through its
// typed item pointers, which are cleared by the items' destructors.
#include "CppImageWidget.h"
#include "CppTargetIconProvider.h"
#include "CppZoomedArea.h"
#include "ox_ProfilingThreadMgrIF.h"

#endif // OSTRELQTITEMS_H
