// Powell's direction-set minimisation of PowMat::mFunc, with line searches by
// bracketing and Brent's method.
#include "PowMat.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

const short kOutOfMemory = -108;
const int kAborted = -1;

const int kPowellMaxIter = 200;
// Lets the stopping test in mPowell pass when both function values are zero and the ftol term
// vanishes.
const double kPowellTiny = 1e-25;
const double kProgressExponent = 0.3;

const double kGold = 1.618034;       // golden ratio step of the bracketing
const double kGoldLimit = 100.0;     // largest parabolic step factor
const double kBracketTiny = 1e-20;   // smallest parabola denominator

const int kBrentMaxIter = 100;
const double kBrentGolden = 0.381966;
const double kBrentZeps = 2.220446049250313e-19; // double epsilon x 1e-3
// Relative to the step x along the line, not to p.
const double kLinminTolerance = 1e-8;

// A zero sign counts as positive, so a nonzero magnitude never becomes zero; mMnbrak divides by
// the result and mBrent steps by it.
double WithSign(double magnitude, double sign)
{
    return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

} // namespace

// Points are compared byte by byte, so only an exact repeat is a hit, and 0.0 and -0.0 count as
// different points.
double PowMat::mMemoFunc(const NRVec<double>& v)
{
    if (mMemo && v.size <= kPowMatMaxValues) {
        const size_t bytes = sizeof(double) * size_t(v.size);
        for (int k = 0; k < mMemo->used; ++k)
            if (mMemo->size[k] == v.size && std::memcmp(mMemo->point[k], v.data, bytes) == 0)
                return mMemo->value[k];
    }
    const double value = mFunc(v);
    mRemember(v, value);
    return value;
}

// The memo is a ring: a full one overwrites its oldest point, while used stops at kPoints and
// bounds the search in mMemoFunc.
void PowMat::mRemember(const NRVec<double>& v, double value)
{
    if (!mMemo || v.size > kPowMatMaxValues)
        return;
    TrialMemo& m = *mMemo;
    const int k = m.next;
    m.size[k] = v.size;
    m.value[k] = value;
    if (v.size > 0)
        std::memcpy(m.point[k], v.data, sizeof(double) * size_t(v.size));
    m.next = (k + 1) % TrialMemo::kPoints;
    if (m.used < TrialMemo::kPoints)
        ++m.used;
}

// The columns of xi are the search directions. A pass minimises along each in turn, then may
// replace one with the pass's overall displacement. p and xi change in place, so an abort or
// memory failure can leave them partly advanced. Reaching the iteration limit also returns 0, with
// the last p and fret.
int PowMat::mPowell(NRVec<double>& p, NRMat<double>& xi, double ftol, int& iter, double& fret)
{
    const int n = p.size;
    NRVec<double> pt(n), ptt(n), xit(n);
    if (n > 0 && (pt.size != n || ptt.size != n || xit.size != n))
        return kOutOfMemory;

    // Without room for the memo every point is evaluated.
    mMemo.reset(new (std::nothrow) TrialMemo());
    fret = mMemoFunc(p);
    for (int j = 0; j < n; ++j)
        pt[j] = p[j];

    for (iter = 0;; ++iter) {
        if (mProgress && mProgress->progressProc) {
            // The exponent weights early passes: iter 1 gives 0.005^0.3 = 0.204, so q = 20, and
            // iter 50 gives q = 65. In a range of 50 to 100 the latter reports 82.
            int q = int(100.0 * std::pow(iter / double(kPowellMaxIter), kProgressExponent));
            int value = int((mProgressTo - mProgressFrom) * q / 100.0 + mProgressFrom);
            mProgress->progressProc(value, 100);
        }
        if (mProgress && mProgress->abortProc && mProgress->abortProc() != 0)
            return kAborted;

        double fp = fret;
        double del = 0.0;
        int ibig = 0;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                xit[j] = xi[j][i];
            double fptt = fret;
            int err = mLinmin(p, xit, fret);
            if (err != 0)
                return err;
            // One-based, so that ibig = 0 can mean no direction lowered the function.
            if (fptt - fret > del) {
                del = fptt - fret;
                ibig = i + 1;
            }
        }

        if (2.0 * (fp - fret) <= ftol * (std::fabs(fp) + std::fabs(fret)) + kPowellTiny) {
            if (mProgressTo == 100 && mProgress && mProgress->progressProc)
                mProgress->progressProc(100, 100);
            return 0;
        }
        if (iter == kPowellMaxIter) {
            std::fputs("powell exceeding maximum iterations.\n", stderr);
            return 0;
        }

        // ptt repeats the pass's whole move beyond p. pt is overwritten last because both other
        // lines need the pass's starting point.
        for (int j = 0; j < n; ++j) {
            ptt[j] = 2.0 * p[j] - pt[j];
            xit[j] = p[j] - pt[j];
            pt[j] = p[j];
        }
        double fptt = mMemoFunc(ptt);
        if (fptt < fp) {
            double a = fp - fret - del;
            double b = fp - fptt;
            // Negative t makes the new direction worth a search. With fp = 10, fret = 6, del = 3
            // and fptt = 5, a = 1 and b = 5, so t = 6 - 75 = -69.
            double t = 2.0 * (fp - 2.0 * fret + fptt) * a * a - del * b * b;
            if (t < 0.0) {
                int err = mLinmin(p, xit, fret);
                if (err != 0)
                    return err;
                // The direction with the largest drop goes, because it is likely a large part of
                // the new one, and keeping both would push the set towards linear dependence.
                if (ibig > 0) {
                    for (int j = 0; j < n; ++j) {
                        xi[j][ibig - 1] = xi[j][n - 1];
                        xi[j][n - 1] = xit[j];
                    }
                }
            }
        }
    }
}

// Moves p to the minimum along xi and leaves in xi the displacement made. mF1dim takes only x, so
// the line reaches it through mLinePoint and mLineDir, which are valid only during this call.
int PowMat::mLinmin(NRVec<double>& p, NRVec<double>& xi, double& fret)
{
    const int n = p.size;
    mLineSize = n;
    NRVec<double>* point = new (std::nothrow) NRVec<double>(n);
    NRVec<double>* dir = new (std::nothrow) NRVec<double>(n);
    if (!point || !dir || point->size != n || dir->size != n) {
        delete point;
        delete dir;
        return kOutOfMemory;
    }
    for (int j = 0; j < n; ++j) {
        (*point)[j] = p[j];
        (*dir)[j] = xi[j];
    }
    mLinePoint = point;
    mLineDir = dir;

    double ax = 0.0, xx = 1.0, bx = 0.0, fa = 0.0, fx = 0.0, fb = 0.0;
    mMnbrak(ax, xx, bx, fa, fx, fb);
    double xmin = 0.0;
    fret = mBrent(ax, xx, bx, kLinminTolerance, xmin);
    for (int j = 0; j < n; ++j) {
        xi[j] *= xmin;
        p[j] += xi[j];
    }
    // The next line search starts at x = 0, which is this p, so its first value can come from the
    // memo.
    mRemember(p, fret);

    mLinePoint = nullptr;
    mLineDir = nullptr;
    delete point;
    delete dir;
    return 0;
}

// Widens the interval downhill until fb is no longer above fc. bx then lies between ax and cx, but
// ax may be the larger end, which mBrent sorts out.
void PowMat::mMnbrak(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc)
{
    fa = mF1dim(ax);
    fb = mF1dim(bx);
    if (fb > fa) {
        std::swap(ax, bx);
        std::swap(fa, fb);
    }
    cx = bx + kGold * (bx - ax);
    fc = mF1dim(cx);
    while (fb > fc) {
        double r = (bx - ax) * (fb - fc);
        double q = (bx - cx) * (fb - fa);
        double denom = std::fabs(q - r) > kBracketTiny ? std::fabs(q - r) : kBracketTiny;
        // Extremum of the parabola through the three points. For (x - 5)^2 from 0 and 1, cx is
        // 2.618 and u is 5; the step beyond it is 8.854, and the bracket ends as 2.618, 5, 8.854.
        double u = bx - ((bx - cx) * q - (bx - ax) * r) / (2.0 * WithSign(denom, q - r));
        double ulim = bx + kGoldLimit * (cx - bx);
        double fu;
        if ((bx - u) * (u - cx) > 0.0) {
            fu = mF1dim(u);
            if (fu < fc) {
                ax = bx;
                bx = u;
                fa = fb;
                fb = fu;
                return;
            }
            if (fu > fb) {
                cx = u;
                fc = fu;
                return;
            }
            u = cx + kGold * (cx - bx);
            fu = mF1dim(u);
        } else if ((cx - u) * (u - ulim) > 0.0) {
            fu = mF1dim(u);
            if (fu < fc) {
                bx = cx;
                cx = u;
                u = cx + kGold * (cx - bx);
                fb = fc;
                fc = fu;
                fu = mF1dim(u);
            }
        } else if ((u - ulim) * (ulim - cx) >= 0.0) {
            u = ulim;
            fu = mF1dim(u);
        } else {
            u = cx + kGold * (cx - bx);
            fu = mF1dim(u);
        }
        ax = bx;
        bx = cx;
        cx = u;
        fa = fb;
        fb = fc;
        fc = fu;
    }
}

// Keeps the minimum between a and b; x is the best point so far, w the second best and v the
// previous w.
double PowMat::mBrent(double ax, double bx, double cx, double tol, double& xmin)
{
    double a = ax < cx ? ax : cx;
    double b = ax > cx ? ax : cx;
    double x = bx, w = bx, v = bx;
    double fx = mF1dim(x);
    double fw = fx, fv = fx;
    double d = 0.0, e = 0.0;

    for (int iter = 0; iter < kBrentMaxIter; ++iter) {
        double xm = 0.5 * (a + b);
        double tol1 = tol * std::fabs(x) + kBrentZeps;
        double tol2 = 2.0 * tol1;
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
            xmin = x;
            return fx;
        }
        bool golden = true;
        // e is the step before last. It starts at 0, so the first step is a golden section.
        if (std::fabs(e) > tol1) {
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            q = std::fabs(q);
            double etemp = e;
            e = d;
            // A parabolic step must stay inside the bracket and be under half the step before
            // last, which forces the steps to shrink.
            if (!(std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x))) {
                golden = false;
                d = p / q;
                double u = x + d;
                if (u - a < tol2 || b - u < tol2)
                    d = WithSign(tol1, xm - x);
            }
        }
        if (golden) {
            // Cuts into the larger part: with a = 0, b = 2.618 and x = 1, e is 1.618 and u becomes
            // 1.618.
            e = (x >= xm) ? a - x : b - x;
            d = kBrentGolden * e;
        }
        double u = (std::fabs(d) >= tol1) ? x + d : x + WithSign(tol1, d);
        double fu = mF1dim(u);
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w;
            w = x;
            x = u;
            fv = fw;
            fw = fx;
            fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    std::fputs("Too many iterations in brent", stderr);
    xmin = x;
    return fx;
}

// Works only while mLinmin has the line set. A failed allocation returns the largest double, so
// the point looks worst, and it is not stored in the memo.
double PowMat::mF1dim(double x)
{
    NRVec<double> trial(mLineSize);
    if (mLineSize > 0 && trial.size != mLineSize)
        return std::numeric_limits<double>::max();
    for (int j = 0; j < mLineSize; ++j)
        trial[j] = (*mLinePoint)[j] + x * (*mLineDir)[j];
    return mMemoFunc(trial);
}
