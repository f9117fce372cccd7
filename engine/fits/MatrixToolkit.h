// Dense matrices and vectors of doubles for the engine's least-squares fits,
// with the product and an inversion through a singular value decomposition.
#ifndef OSTREL_ENGINE_MATRIXTOOLKIT_H
#define OSTREL_ENGINE_MATRIXTOOLKIT_H

#include <cstdint>

// A matrix of rows x cols doubles in separately allocated rows. One spare row
// and one spare column are allocated beyond the counts (the inversion works
// with indices from 1). rows 0 marks an optional matrix as not set.
struct MATRIX {
    uint16_t rows;
    uint16_t cols;
    double** data; // rows + 1 pointers to rows of cols + 1 doubles
    uint16_t allocRows; // sizes allocated; the counts may be lowered below them
    uint16_t allocCols;
};

// A vector of count doubles (count + 1 allocated).
struct VECTOR {
    int16_t count;
    double* data;
};

// Result codes of the toolkit.
static const short kMatrixNoConvergence = -32759;
static const short kMatrixSizeError = -50; // a matrix too small for the operation, or shared in and out

// New matrix with counts rows and cols. *err is 0, or -108 when an allocation
// failed (rows that failed are null; MatrixDispose still releases the rest),
// or kMatrixSizeError for a negative size. The caller owns the result.
MATRIX* MatrixAllocate(short rows, short cols, short* err);
// Releases every row buffer, the pointer array and the record; null is allowed.
void MatrixDispose(MATRIX* m);

// New vector of count doubles; *err as for MatrixAllocate. The caller owns it.
VECTOR* VectorAllocate(short count, short* err);
void VectorDispose(VECTOR* v);

// R[i][j] = sum over k < inner of A[i][k] * B[k][j] for i < rowsOut, j < colsOut.
// Each size that a matrix cannot hold beeps once; the product is then refused
// with kMatrixSizeError, as it is when R is A or B.
short MulMatrix(MATRIX* A, short inner, MATRIX* B, short colsOut, MATRIX* R, short rowsOut);
// dst[j][i] = src[i][j]; kMatrixSizeError when dst cannot hold the transpose.
short TransposeMatrix(MATRIX* dst, MATRIX* src);
// dst[i][j] = src[i][j] over src's counts; dst's counts are unchanged.
short CopyMatrix(MATRIX* src, MATRIX* dst);
// 1 on the diagonal, 0 elsewhere.
short IdentityMatrix(MATRIX* m);
// Each non-zero value becomes its reciprocal; zeros stay zero.
void InvertWMatrix1(double* values, short count);

// Replaces the square matrix m by V * diag(1/W) * U^T of its decomposition
// m = U W V^T; zero singular values stay zero. The work storage must hold
// at least m's size: w and rv1 vectors, v, ut, diag and prod matrices.
// Returns 0, kMatrixNoConvergence (m is then left in a work state), or
// kMatrixSizeError when m is not square or the work storage is too small.
short InvertMatrixSVD(MATRIX* m, VECTOR* w, VECTOR* rv1, MATRIX* v, MATRIX* ut, MATRIX* diag,
                      MATRIX* prod);

#endif // OSTREL_ENGINE_MATRIXTOOLKIT_H
