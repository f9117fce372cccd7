/*
 * Forwards the interface's static factory and mutex accessor to the base world class, so callers
 * need only the interface header.
 */
#include "kvlr_ColorWorldIF.h"

#include "kvlr_ColorWorld.h"

kvlr_ColorWorldIF* kvlr_ColorWorldIF::createMatchWorld(kvlr_ColorProfileIF const* input,
                                                       kvlr_ColorProfileIF const* output, eRenderingIntent intent)
{
    return kvlr_ColorWorld::createMatchWorld(input, output, intent);
}

QMutex* kvlr_ColorWorldIF::mutex()
{
    return kvlr_ColorWorld::mutex();
}
