/*
 * Builds the concrete Illuminant behind the abstract interface, so code that makes or copies one
 * needs only the interface header.
 */
#include "IlluminantIF.h"

#include "Illuminant.h"

IlluminantIF* IlluminantIF::create()
{
    return new Illuminant();
}

IlluminantIF* IlluminantIF::create(const IlluminantIF& other)
{
    const Illuminant* source = dynamic_cast<const Illuminant*>(&other);
    if (!source)
        return nullptr;
    return new Illuminant(*source);
}

IlluminantIF::IlluminantIF() = default;

IlluminantIF::~IlluminantIF() = default;
