// Vector and matrix of the direction-set minimiser.
#ifndef OSTREL_ENGINE_NRVEC_H
#define OSTREL_ENGINE_NRVEC_H

#include <cstddef>
#include <new>

// A vector of `size` values; size is 0 when the allocation failed.
template <class T>
class NRVec {
public:
    int size;
    T* data;

    NRVec() : size(0), data(nullptr) {}
    explicit NRVec(int n) : size(0), data(n > 0 ? new (std::nothrow) T[n]() : nullptr)
    {
        if (data)
            size = n;
    }
    ~NRVec() { delete[] data; }
    NRVec(const NRVec&) = delete;
    NRVec& operator=(const NRVec&) = delete;

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }
};

// A rows x cols matrix: one pointer per row into a single block; both counts
// are 0 when the allocation failed.
template <class T>
class NRMat {
public:
    int rows;
    int cols;
    T** rowPtrs;

    NRMat(int n, int m) : rows(0), cols(0), rowPtrs(nullptr)
    {
        if (n <= 0 || m <= 0)
            return;
        rowPtrs = new (std::nothrow) T*[n];
        T* block = rowPtrs ? new (std::nothrow) T[std::size_t(n) * std::size_t(m)]() : nullptr;
        if (!block) {
            delete[] rowPtrs;
            rowPtrs = nullptr;
            return;
        }
        for (int i = 0; i < n; ++i)
            rowPtrs[i] = block + std::size_t(i) * std::size_t(m);
        rows = n;
        cols = m;
    }
    ~NRMat()
    {
        if (rowPtrs) {
            delete[] rowPtrs[0];
            delete[] rowPtrs;
        }
    }
    NRMat(const NRMat&) = delete;
    NRMat& operator=(const NRMat&) = delete;

    T* operator[](int i) { return rowPtrs[i]; }
    const T* operator[](int i) const { return rowPtrs[i]; }
};

#endif // OSTREL_ENGINE_NRVEC_H
