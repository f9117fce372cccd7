// Whole-set operations of CollectData: spectral conversions, removal, counting
// and classification, media white and black, grids and ramps.
#include "CollectData.h"

#include <cmath>
#include <cstring>

#include "ColorConversions.h"
#include "Curves.h"
#include "Spectral.h"

namespace {

const float kGridTolerance = 1e-6f;
// Wider than the grid tolerance because mRGBexists compares stored device values with computed
// multiples of a step.
const float kRGBTolerance = 0.01f;
const float kMinGridStep = 1.0f;
// mGetKLevels writes mCount behind the last level start, so one slot of the table must stay free.
const int kMaxKLevels = kKLevelTableSize - 1;   // the last slot holds the end index
// The D50 white on a scale where Y is 100. The stored XYZ must use that scale too for the
// normalising and black steps below.
const float kD50X = 96.422f;
const float kD50Y = 100.0f;
const float kD50Z = 82.521f;

bool controlStarts(const G_COLOR& e, const char* prefix)
{
    return std::strncmp(e.control, prefix, std::strlen(prefix)) == 0;
}

bool isSpectralStep(int step)
{
    return step == 5 || step == 10;
}

int spectralCount(const SPECTRUM& s)
{
    if (s.step <= 0 || s.end < s.start)
        return 0;
    const int n = (s.end - s.start) / s.step + 1;
    return n > kMaxSpectralValues ? kMaxSpectralValues : n;
}

// Keeps loops over the device values within bounds when mChannels is out of range.
int clampChannels(int channels)
{
    return channels < 0 ? 0 : channels > kMaxDeviceChannels ? kMaxDeviceChannels : channels;
}

// n of an 'nCLR' code, 0 for any other code.
int nColorChannels(uint32_t space)
{
    // The top byte is the channel count as an ASCII digit and the lower three must equal those of
    // kSpace2CLR: 6CLR gives 6, CMYK gives 0.
    const char lead = char(space >> 24);
    if ((space & 0x00FFFFFFu) != (kSpace2CLR & 0x00FFFFFFu) || lead < '2' || lead > '8')
        return 0;
    return lead - '0';
}

bool nearValue(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

} // namespace

// ---- Spectral conversions ----------------------------------------------------

namespace {

// With no colorimetric space recorded, XYZ is entered as the device space; otherwise it replaces
// mColorSpace. The colour lookups test both fields, so either way they find the new values.
void markXYZ(CollectData* s)
{
    if (s->mColorSpace == kSpaceNone)
        s->mDeviceSpace = kSpaceXYZ;
    else
        s->mColorSpace = kSpaceXYZ;
}

} // namespace

int CollectData::mSpectralToXYZ()
{
    if (mCount <= 0 || !mSpectral)
        return kResultEmptyOrNotSpectral;
    for (int i = 0; i < mCount; ++i) {
        G_COLOR& e = mEntries[i];
        // A refused step ends the call with the earlier entries already converted and the spaces
        // unchanged.
        if (!isSpectralStep(e.spectrum.step))
            return kResultBadSpace;
        Spectral2XYZLAB(&e.spectrum, &e.XYZ, &e.Lab);
    }
    markXYZ(this);
    return kResultOK;
}

int CollectData::mSpectralToXYZ(SPECTRUM* illuminant, short observer)
{
    if (mCount <= 0 || !mSpectral)
        return kResultEmptyOrNotSpectral;
    // Checked before the loop because observer selects from the Observers table, and so that a
    // refused call changes nothing.
    if (!illuminant || observer < 0 || observer >= kObserverCount)
        return kResultBadSpace;
    for (int i = 0; i < mCount; ++i) {
        G_COLOR& e = mEntries[i];
        Spectral2XYZLAB(&e.spectrum, &e.XYZ, &e.Lab, illuminant, Observers, observer);
    }
    markXYZ(this);
    return kResultOK;
}

int CollectData::mSpectralToXYZ(SPECTRUM* illuminant)
{
    return mSpectralToXYZ(illuminant, short(kObserver2));
}

int CollectData::mSpectralAlign()
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    if (!mSpectral)
        return kResultBadSpace;
    // The common range runs from the latest start to the earliest end, in the coarsest step. 380
    // to 730 by 10 together with 400 to 700 by 5 gives 400 to 700 by 10.
    int start = 0;
    int end = 1000;
    int smallStep = 20;
    int largeStep = 0;
    for (int i = 0; i < mCount; ++i) {
        const SPECTRUM& s = mEntries[i].spectrum;
        if (s.start > start)
            start = s.start;
        if (s.end < end)
            end = s.end;
        if (s.step < smallStep)
            smallStep = s.step;
        if (s.step > largeStep)
            largeStep = s.step;
    }
    // Steps must lie in 5..10 and the ranges must overlap. The test comes before the first
    // conversion, so a refused set stays as it was.
    if (smallStep <= 4 || largeStep > 10 || end < start)
        return kResultBadSpace;
    for (int i = 0; i < mCount; ++i)
        Spectral2Spectral(&mEntries[i].spectrum, short(start), short(end), short(largeStep));
    return kResultOK;
}

int CollectData::mCMYtoRGB()
{
    if (mDeviceSpace != kSpaceCMY)
        return kResultBadSpace;
    // Percent of ink becomes 0..255 of light: 40 gives 60 * 2.55 = 153. mRGBtoCMY goes back with
    // 100 - 153 / 2.55 = 40.
    for (int i = 0; i < mCount; ++i) {
        for (int c = 0; c < 3; ++c)
            mEntries[i].device[c] = (100.0f - mEntries[i].device[c]) * 2.55f;
    }
    mDeviceSpace = kSpaceRGB;
    return kResultOK;
}

int CollectData::mRGBtoCMY()
{
    if (mDeviceSpace != kSpaceRGB)
        return kResultBadSpace;
    for (int i = 0; i < mCount; ++i) {
        for (int c = 0; c < 3; ++c)
            mEntries[i].device[c] = 100.0f - mEntries[i].device[c] / 2.55f;
        // Clears the fourth channel, where mPut_RGB_Entry leaves -1.
        mEntries[i].device[3] = 0.0f;
    }
    mDeviceSpace = kSpaceCMY;
    return kResultOK;
}

int CollectData::mLabToXYZ()
{
    // An L of -1 in the first entry means that the set holds no Lab. The other entries are not
    // looked at, and the spaces stay as they are after the conversion.
    if (mCount <= 0 || mEntries[0].Lab.L == -1.0f)
        return kResultEmptyOrNotSpectral;
    for (int i = 0; i < mCount; ++i)
        Lab2XYZ(&mEntries[i].Lab, &mEntries[i].XYZ);
    return kResultOK;
}

int CollectData::mXYZToLab()
{
    if (mCount <= 0 || mEntries[0].XYZ.X == -1.0f)
        return kResultEmptyOrNotSpectral;
    for (int i = 0; i < mCount; ++i)
        XYZ2Lab(&mEntries[i].XYZ, &mEntries[i].Lab);
    return kResultOK;
}

// ---- Removal, counting and classification -------------------------------------

int CollectData::mDeleteIgnoredEntries()
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    // Kept entries move down over the dropped ones in their old order. The array keeps its size
    // and just mCount shrinks, possibly to 0.
    int kept = 0;
    for (int i = 0; i < mCount; ++i) {
        if (!controlStarts(mEntries[i], "I")) {
            if (kept != i)
                mEntries[kept] = mEntries[i];
            ++kept;
        }
    }
    mCount = kept;
    return kResultOK;
}

int CollectData::mNumLC()
{
    int n = 0;
    for (int i = 0; i < mCount; ++i)
        n += controlStarts(mEntries[i], "LC") ? 1 : 0;
    return n;
}

int CollectData::mNumBlacks()
{
    int n = 0;
    for (int i = 0; i < mCount; ++i)
        n += controlStarts(mEntries[i], "BK") ? 1 : 0;
    return n;
}

int CollectData::mCountPatches(int* count)
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    int n = 0;
    for (int i = 0; i < mCount; ++i)
        n += controlStarts(mEntries[i], "I") ? 0 : 1;
    *count = n;
    return kResultOK;
}

int CollectData::mIsWhite(int i, bool* white)
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    if (i < 0 || i >= mCount)
        return kResultBadIndex;
    const int channels = clampChannels(mChannels);
    // The values are read as ink amounts. The negated test lets negative values pass as no ink,
    // and a set with no channels gives true.
    bool result = true;
    for (int c = 0; c < channels; ++c)
        result = result && !(mEntries[i].device[c] > 0.0f);
    *white = result;
    return kResultOK;
}

namespace {

// Channels above 0 (channel 3 skipped when asked) and the last of them.
void inkedChannels(const G_COLOR& e, int channels, bool skipK, int* count, int* last)
{
    *count = 0;
    *last = -1;
    // With more than one inked channel, last holds the highest of them; with none it stays at -1.
    for (int c = 0; c < channels; ++c) {
        if (skipK && c == 3)
            continue;
        if (e.device[c] > 0.0f) {
            ++*count;
            *last = c;
        }
    }
}

} // namespace

// An entry with no ink also counts as single, with channel -1, so callers that need a real ink
// must check channel too.
int CollectData::mIsSingleColor(int i, bool* single, int* channel)
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    if (i < 0 || i >= mCount)
        return kResultBadIndex;
    int count = 0;
    inkedChannels(mEntries[i], clampChannels(mChannels), false, &count, channel);
    *single = count <= 1;
    return kResultOK;
}

// True for K alone or K with one other ink. K alone gives channel -1, and C with K gives channel
// 0.
int CollectData::mIsSingleKColor(int i, bool* single, int* channel)
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    if (i < 0 || i >= mCount)
        return kResultBadIndex;
    int count = 0;
    inkedChannels(mEntries[i], clampChannels(mChannels), true, &count, channel);
    *single = count <= 1 && mEntries[i].device[3] > 0.0f;
    return kResultOK;
}

// Compares the device values exactly and ignores colorimetry, names and controls. With mChannels
// at 0 there is nothing to compare and two entries always count as equal, so the channel count
// must be set first.
bool CollectData::mIsEqual(G_COLOR* color, int i)
{
    if (!color || i < 0 || i >= mCount)
        return false;
    const int channels = clampChannels(mChannels);
    for (int c = 0; c < channels; ++c) {
        if (mEntries[i].device[c] != color->device[c])
            return false;
    }
    return true;
}

// Returns the first match; index is not written when there is none.
bool CollectData::mExists(G_COLOR* color, int* index)
{
    for (int i = 0; i < mCount; ++i) {
        if (mIsEqual(color, i)) {
            if (index)
                *index = i;
            return true;
        }
    }
    return false;
}

bool CollectData::mRGBexists(RGBCol rgb)
{
    for (int i = 0; i < mCount; ++i) {
        const float* d = mEntries[i].device;
        if (nearValue(d[0], rgb.R, kRGBTolerance) && nearValue(d[1], rgb.G, kRGBTolerance) &&
            nearValue(d[2], rgb.B, kRGBTolerance))
            return true;
    }
    return false;
}

int CollectData::mRemoveDuplicates()
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    // The first of several equal patches stays and the order is kept: A B A C becomes A B C.
    // Measurements and control texts of the later copies are lost with them. Each entry is
    // compared with the kept ones, so the time grows with the square of the count.
    int kept = 0;
    for (int i = 0; i < mCount; ++i) {
        bool duplicate = false;
        for (int k = 0; k < kept && !duplicate; ++k)
            duplicate = mIsEqual(&mEntries[i], k);
        if (!duplicate) {
            if (kept != i)
                mEntries[kept] = mEntries[i];
            ++kept;
        }
    }
    mCount = kept;
    return kResultOK;
}

// Removes the selected entries from the set instead of just clearing their marks. The remaining
// ones are renumbered from 0 in sampleID, and mMaxCount can grow here but does not shrink.
int CollectData::mClearSelection()
{
    int kept = 0;
    for (int i = 0; i < mCount; ++i) {
        if (mEntries[i].flags & kEntryFlagSelected)
            continue;
        if (kept != i)
            mEntries[kept] = mEntries[i];
        mEntries[kept].sampleID = kept;
        ++kept;
    }
    mCount = kept;
    if (kept > mMaxCount)
        mMaxCount = kept;
    return kResultOK;
}

int CollectData::mAddBW_ControlPatches(int n, bool withBlack)
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    // n - 1 is a divisor below, so 1 must be refused.
    if (n < 2)
        return kResultBadSpace;
    const int former = mCount;
    // One white for each full group of n - 1 patches, and as many blacks when asked: 10 patches
    // with n 4 get 3 whites, or 6 control patches with black. The sum is formed in 64 bits so that
    // the limit test works.
    const long long added = static_cast<long long>(former / (n - 1)) * (withBlack ? 2 : 1);
    if (former + added > INT32_MAX)
        return kResultOutOfMemory;
    // mAppend takes the new total. It keeps the former patches at the front and adds the room
    // behind them.
    const int err = mAppend(int(former + added));
    if (err != kResultOK)
        return err;

    G_COLOR white = G_COLOR();
    std::strcpy(white.control, "W");
    white.Lab = {100.0f, 0.0f, 0.0f};
    G_COLOR black = G_COLOR();
    std::strcpy(black.control, "K");
    for (int c = 0; c < 4; ++c)
        black.device[c] = 100.0f;
    black.Lab = {0.0f, 0.0f, 0.0f};

    // p is the next place to fill and src the last patch not yet moved. Patches A B C D with n 3
    // and no black grow to 6 places. D goes to 5 and C to 4, where 3 is a multiple of 3 and takes
    // a white; then B goes to 2, A to 1 and a white to 0, giving W A B W C D.
    int p = mCount - 1;
    int src = former - 1;
    // Former patches move up from the end; control patches fill the gaps below
    // every position p with p - 1 a multiple of n. Nothing unmoved is overwritten.
    while (src >= 0 && p > src) {
        mEntries[p] = mEntries[src--];
        if ((p - 1) % n == 0 && p - 1 > src) {
            mEntries[p - 1] = white;
            if (withBlack && p - 2 > src) {
                mEntries[p - 2] = black;
                p -= 3;
            } else {
                p -= 2;
            }
        } else {
            p -= 1;
        }
    }
    return kResultOK;
}

// ---- Media white and black ---------------------------------------------------

int CollectData::mGetMediaWhiteBlack(XYZCol* whiteXYZ, XYZCol* blackXYZ, LABCol* whiteLab,
                                     LABCol* blackLab, CMYKCol* blackDevice)
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    // The ink count selects the search below: 0 stands for RGB, where lightness alone decides.
    // Other device spaces are refused, even when the set has colorimetry.
    int inks = 0;
    if (mDeviceSpace == kSpaceCMY)
        inks = 3;
    else if (mDeviceSpace == kSpaceCMYK)
        inks = 4;
    else if (nColorChannels(mDeviceSpace) >= 4)
        inks = nColorChannels(mDeviceSpace);
    else if (mDeviceSpace != kSpaceRGB)
        return kResultBadSpace;

    // Start values beyond the real lightness range, so the first entry replaces them in the
    // lightness comparisons.
    LABCol white = {-1.0f, 0.0f, 0.0f};
    LABCol black = {999.0f, 0.0f, 0.0f};
    int blackIndex = -1;
    float largestInk = -1.0f;
    for (int i = 0; i < mCount; ++i) {
        LABCol lab;
        // An entry without colorimetry ends the call before an output or mBlackXYZ is written.
        const int err = mLAB_Entry(i, &lab);
        if (err != kResultOK)
            return err;
        if (inks == 0) {
            if (lab.L > white.L)
                white = lab;
            if (lab.L < black.L)
                black = lab;
            continue;
        }
        float sum = 0.0f;
        for (int c = 0; c < inks; ++c)
            sum += mEntries[i].device[c];
        // Paper is a patch whose ink total is below 1 percent, so 0.4 + 0.3 still counts. The last
        // such patch wins, and without one white keeps its start value.
        if (std::trunc(sum) == 0.0f)
            white = lab;
        // For CMY the black is the patch with the most ink, the first one on a tie. With K or more
        // inks it is the darkest patch, since the largest ink total need not be the darkest there.
        if (inks == 3) {
            if (sum > largestInk) {
                largestInk = sum;
                black = lab;
                blackIndex = i;
            }
        } else if (lab.L < black.L) {
            black = lab;
            blackIndex = i;
        }
    }
    // blackIndex is set for ink sets only, so an RGB set leaves blackDevice unwritten.
    if (blackIndex >= 0 && blackDevice) {
        const float* d = mEntries[blackIndex].device;
        *blackDevice = {d[0], d[1], d[2], d[3]};
    }
    XYZCol wXYZ;
    XYZCol bXYZ;
    Lab2XYZ(&white, &wXYZ);
    Lab2XYZ(&black, &bXYZ);
    if (whiteXYZ)
        *whiteXYZ = wXYZ;
    if (blackXYZ)
        *blackXYZ = bXYZ;
    if (whiteLab)
        *whiteLab = white;
    if (blackLab)
        *blackLab = black;
    // Kept in the set as a side effect, also when the caller passes null for the black.
    mBlackXYZ = bXYZ;
    return kResultOK;
}

// Scales the set so that its media white lands on D50. XYZ is used when either space says so and
// Lab otherwise, and afterwards each entry holds both forms.
int CollectData::mNormalizeToWhite(bool averageXZ)
{
    const bool xyzSet = mDeviceSpace == kSpaceXYZ || mColorSpace == kSpaceXYZ;
    const bool labSet = !xyzSet && (mDeviceSpace == kSpaceLab || mColorSpace == kSpaceLab);
    if (!xyzSet && !labSet)
        return kResultNoColorimetry;
    XYZCol w;
    const int err = mGetMediaWhiteBlack(&w, nullptr, nullptr, nullptr, nullptr);
    if (err != kResultOK)
        return err;
    // The three values are divisors below.
    if (!(w.X > 0.0f) || !(w.Y > 0.0f) || !(w.Z > 0.0f))
        return kResultNoColorimetry;
    const float fy = kD50Y / w.Y;
    float fx = kD50X / w.X;
    float fz = kD50Z / w.Z;
    // Moves the X and Z factors halfway to the Y factor, so part of the paper tint stays: with fy
    // 1.25, an fx of 1.35 becomes 1.30.
    if (averageXZ) {
        fx = (fx + fy) / 2.0f;
        fz = (fz + fy) / 2.0f;
    }
    for (int i = 0; i < mCount; ++i) {
        G_COLOR& e = mEntries[i];
        XYZCol xyz = e.XYZ;
        // In a Lab set the stored XYZ may not match, so it is derived anew before scaling.
        if (labSet)
            Lab2XYZ(&e.Lab, &xyz);
        xyz.X = std::fmax(xyz.X * fx, 0.0f);
        xyz.Y = std::fmax(xyz.Y * fy, 0.0f);
        xyz.Z = std::fmax(xyz.Z * fz, 0.0f);
        e.XYZ = xyz;
        XYZ2Lab(&e.XYZ, &e.Lab);
        // Spectra are scaled by the Y factor alone, so their shape does not change: a white with Y
        // 80 raises the values by 1.25.
        if (mSpectral) {
            const int n = spectralCount(e.spectrum);
            for (int k = 0; k < n; ++k)
                e.spectrum.values[k] *= fy;
        }
    }
    return kResultOK;
}

int CollectData::mGetBlackOffset(XYZCol* offset)
{
    XYZCol white;
    XYZCol black;
    const int err = mGetMediaWhiteBlack(&white, &black, nullptr, nullptr, nullptr);
    if (err != kResultOK)
        return err;
    if (!(white.Y > 0.0f))
        return kResultNoColorimetry;
    // The black luminance relative to the media white, spread over X and Z in the proportions of
    // D50. A black Y of 0.8 under a white Y of 80 gives y 1 and the offset 0.96422, 1, 0.82521.
    const float y = black.Y * 100.0f / white.Y;
    *offset = {kD50X * y / 100.0f, y, kD50Z * y / 100.0f};
    return kResultOK;
}

int CollectData::mExpandBlack(XYZCol black)
{
    const bool xyzSet = mDeviceSpace == kSpaceXYZ || mColorSpace == kSpaceXYZ;
    const bool labSet = !xyzSet && (mDeviceSpace == kSpaceLab || mColorSpace == kSpaceLab);
    if (!xyzSet && !labSet && !mSpectral)
        return kResultNoColorimetry;
    // A black at the white would divide by zero.
    if (black.X == kD50X || black.Y == kD50Y || black.Z == kD50Z)
        return kResultBadSpace;
    for (int i = 0; i < mCount; ++i) {
        G_COLOR& e = mEntries[i];
        XYZCol xyz = e.XYZ;
        if (labSet)
            Lab2XYZ(&e.Lab, &xyz);
        // A straight line that takes black to 0 and leaves D50 where it is. With a black Y of 1, a
        // Y of 50.5 becomes 49.5 * 100 / 99 = 50. Values below black turn negative, and the
        // spectra are not changed.
        xyz.X = (xyz.X - black.X) * kD50X / (kD50X - black.X);
        xyz.Y = (xyz.Y - black.Y) * kD50Y / (kD50Y - black.Y);
        xyz.Z = (xyz.Z - black.Z) * kD50Z / (kD50Z - black.Z);
        e.XYZ = xyz;
        XYZ2Lab(&e.XYZ, &e.Lab);
    }
    return kResultOK;
}

int CollectData::mTranslateL(Curves* curve)
{
    if (!curve)
        return kResultBadSpace;
    short err = 0;
    // Works on a separate curve of the same size, so the swap below is not made in the caller's
    // points.
    Curves inverse(curve->mType, curve->mGamma, curve->mLength, long(curve->mTableMax), &err);
    if (err != 0)
        return err;
    err = curve->mCopy(&inverse);
    if (err != 0)
        return err;
    const int points = inverse.mNumPoints < 0 ? 0
                       : inverse.mNumPoints > kMaxCurvePoints ? kMaxCurvePoints
                                                              : inverse.mNumPoints;
    // Exchanging X and Y of each point turns the curve into its inverse. mCompute has to follow
    // the swap, before mTableMax and mInterpolate are used.
    for (int k = 0; k < points; ++k) {
        const float x = inverse.mX[k];
        inverse.mX[k] = inverse.mY[k];
        inverse.mY[k] = x;
    }
    inverse.mCompute();
    const float scale = inverse.mTableMax / 100.0f;
    if (!(scale > 0.0f))
        return kResultBadSpace;
    for (int i = 0; i < mCount; ++i) {
        LABCol lab = mEntries[i].Lab;
        // L of 0..100 is stretched to a table position and the result brought back to 0..100. With
        // a length of 256, L 50 reads position 127.5; with a table maximum of 255, the result is
        // divided by 2.55.
        lab.L = inverse.mInterpolate(lab.L * float(inverse.mLength - 1) / 100.0f) / scale;
        // Stores the matching XYZ along with the new Lab.
        mPut_LAB_Entry(i, lab);
    }
    return kResultOK;
}

// ---- Grids and ramps -----------------------------------------------------------

int CollectData::mGetKLevels()
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    // The set must start with its first three channels all at 0 or all at 100. That value is the
    // base from which the runs below are counted.
    const float* first = mEntries[0].device;
    float base;
    if (nearValue(first[0], 0.0f, kGridTolerance) && nearValue(first[1], 0.0f, kGridTolerance) &&
        nearValue(first[2], 0.0f, kGridTolerance))
        base = 0.0f;
    else if (nearValue(first[0], 100.0f, kGridTolerance) &&
             nearValue(first[1], 100.0f, kGridTolerance) &&
             nearValue(first[2], 100.0f, kGridTolerance))
        base = 100.0f;
    else
        return kResultNoWhiteOrBlack;

    // Count the levels first so that a refused set stays unchanged.
    int levels = 1;
    // Uses the same test as the filling loop below, so both arrive at the same number of levels.
    float levelK = first[3];
    for (int i = 1; i < mCount; ++i) {
        if (mEntries[i].device[3] > levelK) {
            levelK = mEntries[i].device[3];
            ++levels;
        }
    }
    if (levels > kMaxKLevels)
        return kResultTooManyKLevels;

    int count = 0;
    mKLevelStart[0] = 0;
    mKLevelValue[0] = first[3];
    count = 1;
    // A level begins where K rises above the value of the current level, so the patches must be
    // ordered by rising K. K values 0 0 0 50 50 100 give the starts 0, 3 and 5, and the end index
    // 6 behind them.
    for (int i = 1; i < mCount; ++i) {
        if (mEntries[i].device[3] > mKLevelValue[count - 1]) {
            mKLevelStart[count] = i;
            mKLevelValue[count] = mEntries[i].device[3];
            ++count;
        }
    }
    mKLevelStart[count] = mCount;
    mKLevelCount = int16_t(count);

    for (int level = 0; level < count; ++level) {
        const int i = mKLevelStart[level];
        int smallest = 0;
        // Counts how long each channel stays at the base from the start of the level. In a grid of
        // 3 steps with the first channel changing fastest the runs are 1, 3 and 9. A run of 1
        // tells nothing about the size, so the smallest run from 2 up, here 3, becomes the grid
        // size.
        for (int c = 0; c < 3; ++c) {
            int run = 0;
            while (i + run < mCount && nearValue(mEntries[i + run].device[c], base, kGridTolerance))
                ++run;
            mEntries[i].gridSteps[c] = run;
            if (run >= 2 && (smallest == 0 || run < smallest))
                smallest = run;
        }
        mKLevelGrid[level] = int16_t(smallest);
        // Number of patches in the level, or 0 for the last one.
        mEntries[i].gridSteps[3] = level + 1 < count ? mKLevelStart[level + 1] - i : 0;
    }
    return kResultOK;
}

int CollectData::mFind3DGrid(int* steps)
{
    *steps = -1;
    if (mCount <= 0)
        return kResultOK;
    // This changes the set for good: repeated patches are gone after the call, whether or not a
    // grid is found.
    mRemoveDuplicates();
    // Distances in the third channel from the first patch are tried as grid steps in entry order,
    // and the first one with a complete grid wins.
    const float base = mEntries[0].device[2];
    for (int j = 1; j < mCount; ++j) {
        const float d = mEntries[j].device[2] - base;
        // Steps below 1 would mean more than 256 levels per channel and an
        // endless search through values that all match within the tolerance.
        if (!(d >= kMinGridStep))
            continue;
        bool complete = true;
        for (int a = 0; complete && float(a) * d <= 255.0f; ++a) {
            for (int b = 0; complete && float(b) * d <= 255.0f; ++b) {
                // Each node is a multiple of d, so no rounding error adds up along an axis. The
                // first missing node ends all three loops.
                for (int c = 0; complete && float(c) * d <= 255.0f; ++c)
                    complete = mRGBexists({float(a) * d, float(b) * d, float(c) * d});
            }
        }
        if (complete) {
            *steps = int(std::lround(255.0f / d)) + 1;
            break;
        }
    }
    return kResultOK;
}

namespace {

// True when the set holds a patch without ink and the full-ink patch of channel.
bool rampPresent(const CollectData& s, int channel, bool onlyK, float k)
{
    // Checks the two ends of the ramp and not the steps between them. They may be anywhere in the
    // set.
    const int channels = clampChannels(s.mChannels);
    bool paper = false;
    bool full = false;
    for (int i = 0; i < s.mCount; ++i) {
        const float* d = s.mEntries[i].device;
        // K must equal k exactly, so k should come from the stored values, such as those in
        // mKLevelValue.
        if (onlyK && d[3] != k)
            continue;
        bool noInk = true;
        bool single = true;
        for (int c = 0; c < channels; ++c) {
            if (onlyK && c == 3)
                continue;
            noInk = noInk && !(d[c] > 0.0f);
            if (c == channel)
                single = single && d[c] == 100.0f;
            else
                single = single && d[c] == 0.0f;
        }
        paper = paper || noInk;
        // A channel outside the set cannot have a full patch, so the answer for it is false.
        full = full || (single && channel >= 0 && channel < channels);
    }
    return paper && full;
}

} // namespace

int CollectData::mHaveRamp(int channel, bool* have)
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    *have = rampPresent(*this, channel, false, 0.0f);
    return kResultOK;
}

int CollectData::mHaveKRamp(int channel, float k, bool* have)
{
    if (mCount <= 0)
        return kResultEmptyOrNotSpectral;
    *have = rampPresent(*this, channel, true, k);
    return kResultOK;
}
