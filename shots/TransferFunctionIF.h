#ifndef TRANSFERFUNCTIONIF_H
#define TRANSFERFUNCTIONIF_H

#include <cstdint>

// Tone curves of a rendered image: none, one, or one per colour channel, of one common length.
class TransferFunctionIF
{
public:
    virtual ~TransferFunctionIF() = default;
    virtual void clear() = 0;
    virtual int count() const = 0;
    virtual int size() const = 0;
    // Curve i for 0 <= i < count(), else null.
    virtual const uint16_t* transferFunction(int i) const = 0;
};

#endif
