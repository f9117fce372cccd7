#ifndef KVLR_COLORWORLD_H
#define KVLR_COLORWORLD_H

#include <QMutex>

#include "kvlr_ColorWorldIF.h"

// Base of the colour worlds; owns the process-wide colour-world mutex.
class kvlr_ColorWorld : public kvlr_ColorWorldIF
{
public:
    ~kvlr_ColorWorld() override {}

    // A new world owned by the caller, or null.
    static kvlr_ColorWorldIF* createMatchWorld(kvlr_ColorProfileIF const* input, kvlr_ColorProfileIF const* output,
                                               eRenderingIntent intent);
    static QMutex* mutex();

    // Non-recursive; held only around each platform call.
    static QMutex sMutex;
};

#endif // KVLR_COLORWORLD_H
