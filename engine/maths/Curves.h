// One-dimensional tone curve: a gamma curve or a smooth curve through up to
// 100 control points (0..100 scale), tabulated into a float table and a
// 16-bit table of a chosen length and range.
#ifndef OSTREL_ENGINE_CURVES_H
#define OSTREL_ENGINE_CURVES_H

static const int kMaxCurvePoints = 100;

class Curves {
public:
    // Control-point curve (type 0), mTableMax = length - 1. *err: 0 or -108.
    Curves(long length, short* err);
    // mTableMax = length - 1. *err: 0 or -108.
    Curves(short type, float gamma, long length, short* err);
    Curves(short type, float gamma, long length, long tableMax, short* err);
    ~Curves();

    Curves(const Curves&) = delete;
    Curves& operator=(const Curves&) = delete;

    // Identity curve through five points; (re)allocates both tables. 0 or -108.
    short mInit();
    void mCompute();
    // With global set, rebuilds the tables as one Bezier curve over all points.
    void mCompute(bool global);
    // Copies up to kMaxCurvePoints points and recomputes; a negative count counts as 0.
    void mControls(float* x, float* y, short count);
    // Copies this curve into dst, growing dst's tables when they are shorter. 0 or -108.
    short mCopy(Curves* dst);
    // Float table at a fractional index, clamped to the table.
    float mInterpolate(float i);
    void mDispose();

    float mGamma;
    short mType;
    float mX[kMaxCurvePoints + 1];
    float mY[kMaxCurvePoints];
    long mLength;
    short mNumPoints;
    float mXMin;
    float mXMax;
    float mYMin;
    float mYMax;
    float mOutMin;
    float mOutMax;
    float mTableMin;
    float mTableMax;
    unsigned short* mTable16;
    float* mTable;

private:
    void computeControlPoints();
    void computeGlobal();
    void computeTable16(bool withGamma);
    short allocateTables(long length);
};

// Inverts src[i] into dst[i]; returns the last curve's length.
long InvertCurves(Curves** src, Curves** dst, short count);
// Turns each curve by 180 degrees in place. 0 or -108.
short FlipCurves(Curves** c, short count);

#endif // OSTREL_ENGINE_CURVES_H
