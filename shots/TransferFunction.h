#ifndef TRANSFERFUNCTION_H
#define TRANSFERFUNCTION_H

#include "TransferFunctionIF.h"

class TransferFunction : public TransferFunctionIF
{
public:
    TransferFunction() = default;
    // Copies size entries of each given curve. Empty when first is null, size is below 1
    // or the tables cannot be allocated.
    TransferFunction(int size, const uint16_t* first, const uint16_t* second, const uint16_t* third);
    TransferFunction(const TransferFunction& other);
    TransferFunction& operator=(TransferFunction other);
    ~TransferFunction() override;

    void swap(TransferFunction& other) noexcept;

    void clear() override;
    int count() const override { return _count; }
    int size() const override { return _size; }
    const uint16_t* transferFunction(int i) const override;

private:
    int _count = 0;
    int _size = 0;
    uint16_t* _curves[3] = { nullptr, nullptr, nullptr };
};

#endif
