/*
 * Owns up to three equally long heap copies of 16-bit curves. One constructor does the copying,
 * also for copy construction and assignment, and clear() frees everything, so a failed allocation
 * leaves an empty object instead of throwing.
 */
#include "TransferFunction.h"

#include <cstring>
#include <new>
#include <utility>

TransferFunction::TransferFunction(int size, const uint16_t* first, const uint16_t* second, const uint16_t* third)
{
    if (!first || size < 1)
        return;
    const uint16_t* given[3] = { first, second, third };
    // A null second curve ends the count at 1 even if a third is given, so the stored curves have
    // no gaps.
    const int count = !second ? 1 : !third ? 2 : 3;
    for (int i = 0; i < count; ++i) {
        _curves[i] = new (std::nothrow) uint16_t[static_cast<size_t>(size)];
        if (!_curves[i]) {
            clear();
            return;
        }
        std::memcpy(_curves[i], given[i], static_cast<size_t>(size) * sizeof(uint16_t));
        _count = i + 1;
    }
    _size = size;
}

// An empty source passes a null first curve, which makes the copy empty too.
TransferFunction::TransferFunction(const TransferFunction& other)
    : TransferFunction(other._size, other.transferFunction(0), other.transferFunction(1), other.transferFunction(2))
{
}

TransferFunction& TransferFunction::operator=(TransferFunction other)
{
    swap(other);
    return *this;
}

TransferFunction::~TransferFunction()
{
    clear();
}

void TransferFunction::swap(TransferFunction& other) noexcept
{
    std::swap(_count, other._count);
    std::swap(_size, other._size);
    std::swap(_curves, other._curves);
}

void TransferFunction::clear()
{
    for (uint16_t*& curve : _curves) {
        delete[] curve;
        curve = nullptr;
    }
    _count = 0;
    _size = 0;
}

const uint16_t* TransferFunction::transferFunction(int i) const
{
    if (i < 0 || i >= _count)
        return nullptr;
    return _curves[i];
}
