/*
 * Builds platform colour worlds for callers of the interface, handing out only valid ones, and
 * holds the mutex that the conversions lock.
 */
#include "kvlr_ColorWorld.h"

#include <new>

#include "kvlr_ColorProfile_OSX.h"
#include "kvlr_ColorWorld_OSX.h"

QMutex kvlr_ColorWorld::sMutex;

kvlr_ColorWorldIF* kvlr_ColorWorld::createMatchWorld(kvlr_ColorProfileIF const* input,
                                                     kvlr_ColorProfileIF const* output, eRenderingIntent intent)
{
    // A null profile, or one of another class, casts to null, which leaves the world invalid.
    auto in = dynamic_cast<kvlr_ColorProfile_OSX const*>(input);
    auto out = dynamic_cast<kvlr_ColorProfile_OSX const*>(output);
    kvlr_ColorWorld_OSX* world = new (std::nothrow) kvlr_ColorWorld_OSX(in, out, intent);
    if (world && !world->isValid()) {
        delete world;
        world = nullptr;
    }
    return world;
}

QMutex* kvlr_ColorWorld::mutex()
{
    return &sMutex;
}
