/*
 * Rescales the colours of a measured chart so that its white lands on a chosen neutral, and in
 * some modes its black and device values too. Search runs first, because every mapping is derived
 * from the white, black and brightest patches it finds. The mode flags then select one mapping,
 * which changes the patches in place; an error part-way can therefore leave a set altered. The
 * white that describes the mapping and the black found before it are written to the flags last,
 * and only on success.
 */
#include "WhiteBlack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CollectData.h"
#include "ColorConversions.h"
#include "PlatformLocale.h"

namespace {

// D50 white on the scale where Y is 100, followed by its chromaticity.
const float kD50X = 96.422f;
const float kD50Y = 100.0f;
const float kD50Z = 82.521f;
const float kD50x = 0.3457f;
const float kD50y = 0.3585f;

const float kFixedWhiteDevice = 249.0f;
const float kFixedWhiteL = 98.0f;
const int kDeviceMax = 255;

// Where the search found the white, black and brightest patches (-1: none),
// with the white and black colours.
struct WhiteBlack {
    // Indices into the reference; with equal counts they also address the same patch in the
    // measurement.
    int white;
    int black;
    int brightest;
    LABCol whiteLab;
    LABCol blackLab;
    XYZCol whiteXYZ;
    XYZCol blackXYZ;
};

// A set tagged XYZ in one field and Lab in the other satisfies both tests; the callers ask for XYZ
// first, so it is handled as XYZ.
bool IsXYZSet(const CollectData* set)
{
    return set->mDeviceSpace == kSpaceXYZ || set->mColorSpace == kSpaceXYZ;
}

bool IsLabSet(const CollectData* set)
{
    return set->mDeviceSpace == kSpaceLab || set->mColorSpace == kSpaceLab;
}

// The patch's Lab, or the last one found when the patch has none.
LABCol LabOrLast(CollectData* set, int i, LABCol* last)
{
    // The caller's last carries over from patch to patch. In Search a repeated Lab cannot displace
    // the patch it came from, since the lightness tests there are strict.
    LABCol lab;
    if (set->mLAB_Entry(i, &lab) == 0)
        *last = lab;
    return *last;
}

XYZCol XYZOrLast(CollectData* set, int i, XYZCol* last)
{
    XYZCol xyz;
    if (set->mXYZ_Entry(i, &xyz) == 0)
        *last = xyz;
    return *last;
}

// Ink sum with the whole-number truncation after each addition.
int InkSum(const G_COLOR& e, int inks)
{
    float sum = 0.0f;
    // Fractions are lost at each step: four inks at 0.9 sum to 0, not 3.6, so Search still counts
    // such a patch as unprinted.
    for (int c = 0; c < inks; ++c)
        sum = std::trunc(sum + e.device[c]);
    return int(sum);
}

// Finds white, black and brightest over the reference, judging ink sums by
// the measurement's device values. skipIgnored leaves out "I" patches; the
// one-set form passes the same set twice and uses smallest L* as its CMYK black.
int Search(CollectData* measurement, CollectData* reference, bool skipIgnored, bool oneSet,
           WhiteBlack* wb)
{
    const uint32_t space = measurement->mDeviceSpace;
    const bool inks = space == kSpaceCMYK || space == kSpaceCMY;
    // Two sets in another space pass only with four or more channels, and are then judged by
    // lightness like RGB.
    if (!inks && space != kSpaceRGB && (oneSet || measurement->mChannels < 4))
        return kResultBadSpace;
    const int inkCount = space == kSpaceCMYK ? 4 : 3;

    wb->white = wb->black = wb->brightest = -1;
    // The comparisons are strict, so a patch at L* 0 cannot become white or brightest, and one at
    // L* 100 cannot become black.
    float brightestL = 0.0f, whiteL = 0.0f, blackL = 100.0f;
    int blackInk = 0;
    LABCol last = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < reference->mCount; ++i) {
        if (skipIgnored && reference->mEntries[i].control[0] == 'I')
            continue;
        LABCol lab = LabOrLast(reference, i, &last);
        if (lab.L > brightestL) {
            brightestL = lab.L;
            wb->brightest = i;
        }
        // Without inks, white and brightest use the same test and end on the same patch. They can
        // differ only in CMY and CMYK sets.
        if (!inks) {
            if (lab.L > whiteL) {
                whiteL = lab.L;
                wb->white = i;
            }
            if (lab.L < blackL) {
                blackL = lab.L;
                wb->black = i;
            }
            continue;
        }
        if (i >= measurement->mCount)
            continue;
        int ink = InkSum(measurement->mEntries[i], inkCount);
        // The last patch without ink wins as white, whereas for the highest ink sum the first one
        // wins.
        if (ink == 0)
            wb->white = i;
        // A one-set CMY chart does not come here; its black is judged by ink sum.
        if (oneSet && space == kSpaceCMYK) {
            if (lab.L < blackL) {
                blackL = lab.L;
                wb->black = i;
            }
        } else if (ink > blackInk) {
            blackInk = ink;
            wb->black = i;
        }
    }

    last = {0.0f, 0.0f, 0.0f};
    // Stand when no patch was found: a white of L* 0 and a black of L* 100.
    wb->whiteLab = {0.0f, 0.0f, 0.0f};
    wb->blackLab = {100.0f, 0.0f, 0.0f};
    if (wb->white >= 0)
        wb->whiteLab = LabOrLast(reference, wb->white, &last);
    if (wb->black >= 0)
        wb->blackLab = LabOrLast(reference, wb->black, &last);
    Lab2XYZ(&wb->whiteLab, &wb->whiteXYZ);
    Lab2XYZ(&wb->blackLab, &wb->blackXYZ);
    return 0;
}

// Rescales every reference patch by (value - offset) x factor. XYZ sets floor
// at 0; Lab sets rescale the XYZ of their Lab without a floor.
int RescaleXYZ(CollectData* reference, const double factor[3], const double offset[3])
{
    for (int i = 0; i < reference->mCount; ++i) {
        G_COLOR& e = reference->mEntries[i];
        XYZCol xyz;
        // The kind of set is the same for every patch, so a set without colorimetry fails at the
        // first patch, before anything has changed.
        if (IsXYZSet(reference)) {
            xyz = e.XYZ;
            float* v[3] = {&xyz.X, &xyz.Y, &xyz.Z};
            for (int c = 0; c < 3; ++c) {
                *v[c] = float((*v[c] - offset[c]) * factor[c]);
                // A patch darker than the offset would go negative: (5 - 6) x 1.2 = -1.2 becomes
                // 0.
                if (*v[c] <= 0.0f)
                    *v[c] = 0.0f;
            }
        } else if (IsLabSet(reference)) {
            // The stored XYZ is not read for a Lab set; it is replaced by the rescaled value.
            Lab2XYZ(&e.Lab, &xyz);
            float* v[3] = {&xyz.X, &xyz.Y, &xyz.Z};
            for (int c = 0; c < 3; ++c)
                *v[c] = float((*v[c] - offset[c]) * factor[c]);
        } else {
            return kResultNoColorimetry;
        }
        // Lab is recomputed from the new XYZ so that the two stay in step.
        e.XYZ = xyz;
        XYZ2Lab(&e.XYZ, &e.Lab);
    }
    return 0;
}

// One factor for all wavelengths keeps the shape of each spectrum. The callers pass the Y factor
// of their XYZ mapping.
void ScaleSpectra(CollectData* set, double factor)
{
    if (!set->mSpectral)
        return;
    for (int i = 0; i < set->mCount; ++i) {
        SPECTRUM& s = set->mEntries[i].spectrum;
        // A zero step would divide by zero below.
        if (s.step <= 0 || s.end < s.start)
            continue;
        // Both ends count: 380 to 730 in steps of 10 gives 36 values. The limit keeps the loop
        // inside the array.
        int used = std::min((s.end - s.start) / s.step + 1, kMaxSpectralValues);
        for (int k = 0; k < used; ++k)
            s.values[k] *= factor;
    }
}

// q x white / (component - offset) per component, reduced to the smallest
// under maintainHue. A component at the offset keeps the factor 1.
void WhiteFactors(double q, const double white[3], double offset, bool maintainHue, double f[3])
{
    static const double kD50[3] = {kD50X, kD50Y, kD50Z};
    for (int c = 0; c < 3; ++c) {
        double d = white[c] - offset;
        f[c] = d != 0.0 ? q * kD50[c] / d : 1.0;
    }
    if (maintainHue) {
        // One common factor keeps the ratios between X, Y and Z. For a white of 90, 95, 80 with q
        // = 1 and no offset the factors are 1.071, 1.053 and 1.032; taking 1.032 brings Z to D50
        // and leaves X and Y below it.
        double m = std::min(f[0], std::min(f[1], f[2]));
        f[0] = f[1] = f[2] = m;
    }
}

// A zero denominator gives 1, so a missing white or an empty channel leaves values unscaled
// instead of making them infinite.
double Ratio(double numerator, double denominator)
{
    return denominator != 0.0 ? numerator / denominator : 1.0;
}

// Scale factors of the white-to-neutral mapping and the white they give.
void MapWhite(CollectData* reference, const WhiteBlack& wb, XYZCol whiteXYZ, double P, float F,
              bool maintainHue, double f[3], double newWhite[3])
{
    static const double kD50[3] = {kD50X, kD50Y, kD50Z};
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    Lab2XYZ(F, 0.0f, 0.0f, &nx, &ny, &nz);
    // q is the luminance of the target lightness as a fraction: L* 98 gives ((98 + 16) / 116)^3 =
    // 0.949.
    const double q = ny / 100.0;
    const double w[3] = {whiteXYZ.X, whiteXYZ.Y, whiteXYZ.Z};
    WhiteFactors(q, w, P, maintainHue, f);
    // The colour that the factors alone would carry to D50. With q = 0.949, no offset and separate
    // factors, a white Y of 80 gives f[1] = 1.186 and a new white Y of 84.3.
    for (int c = 0; c < 3; ++c)
        newWhite[c] = Ratio(kD50[c], f[c]);

    // Happens only in ink sets, when some patch is lighter than the unprinted one. The white keeps
    // its chromaticity but takes the brightest patch's Y, and the factors are computed again, so
    // that the brightest patch does not end above the target lightness.
    if (wb.brightest >= 0 && wb.brightest != wb.white) {
        LABCol last = {0.0f, 0.0f, 0.0f};
        LABCol brightLab = LabOrLast(reference, wb.brightest, &last);
        XYZCol bright;
        Lab2XYZ(&brightLab, &bright);
        const double r = Ratio(bright.Y, newWhite[1]);
        const double w1[3] = {newWhite[0] * r, newWhite[1] * r, newWhite[2] * r};
        WhiteFactors(q, w1, P, maintainHue, f);
        for (int c = 0; c < 3; ++c)
            newWhite[c] = Ratio(kD50[c] * r, f[c]);
    }
}

// Appends the two neutral anchor points above the white. Their device values
// (both sets) are the measured white's scaled by the anchor's Y over the
// white's Y, at most 255: where a linear camera would put them.
int AppendAnchors(CollectData* measurement, CollectData* reference, const WhiteBlack& wb)
{
    // The first anchor lies halfway to the second in Lab: a white of 96, 2, -4 gives 98, 1, -2.
    const LABCol anchors[2] = {
        {(wb.whiteLab.L + 100.0f) / 2.0f, wb.whiteLab.a / 2.0f, wb.whiteLab.b / 2.0f},
        {100.0f, 0.0f, 0.0f},
    };
    float whiteDevice[3] = {0.0f, 0.0f, 0.0f};
    if (wb.white >= 0 && wb.white < measurement->mCount)
        std::memcpy(whiteDevice, measurement->mEntries[wb.white].device, sizeof(whiteDevice));
    for (const LABCol& anchor : anchors) {
        int err = measurement->mAppend(measurement->mCount + 1);
        if (err != 0)
            return err;
        err = reference->mAppend(reference->mCount + 1);
        if (err != 0)
            return err;
        // Taken after both appends, since a reference from before could dangle if growing a set
        // moves its entries.
        G_COLOR& m = measurement->mEntries[measurement->mCount - 1];
        G_COLOR& r = reference->mEntries[reference->mCount - 1];
        // Zeroing also clears the control text, so an anchor does not carry the "I" mark that
        // Search skips.
        std::memset(&m, 0, sizeof(m));
        std::memset(&r, 0, sizeof(r));
        m.sampleID = measurement->mCount - 1;
        r.sampleID = reference->mCount - 1;
        XYZCol anchorXYZ;
        LABCol lab = anchor;
        Lab2XYZ(&lab, &anchorXYZ);
        // A white of L* 96 has Y = 90.0, so the anchor at L* 100 gets 1.111: device 220 becomes
        // 244.4, and 240 would become 266.6 and is held at 255.
        const double scale = Ratio(anchorXYZ.Y, wb.whiteXYZ.Y);
        for (int c = 0; c < 3; ++c) {
            float v = float(std::min(double(kDeviceMax), whiteDevice[c] * scale));
            m.device[c] = v;
            r.device[c] = v;
        }
        err = reference->mPut_LAB_Entry(reference->mCount - 1, anchor);
        if (err != 0)
            return err;
    }
    return 0;
}

} // namespace

// Maps a pair of sets with equal patch counts. The flags are tested in the order
// mapToD50Chromaticity, mapRelative, mapInXYZ, mapInLab, and only the first one set takes effect.
// With none set the patches stay as they are and D50 is recorded as the white.
int LinData(CollectData** measurementHandle, CollectData** referenceHandle, DATA_FLAGS* flags)
{
    const platform::CNumericScope cNumbers; // log numbers with a decimal point
    CollectData* measurement = *measurementHandle;
    CollectData* reference = *referenceHandle;
    if (measurement->mCount != reference->mCount)
        return kResultCountMismatch;
    WhiteBlack wb;
    int err = Search(measurement, reference, true, false, &wb);
    if (err != 0)
        return err;

    float whiteRGB[3] = {0.0f, 0.0f, 0.0f};
    // Copied now because the mapInXYZ branch can overwrite the white patch's device values.
    if (wb.white >= 0)
        std::memcpy(whiteRGB, measurement->mEntries[wb.white].device, sizeof(whiteRGB));
    std::fprintf(stderr, "white RGB = %5.2f, %5.2f, %5.2f, Lab = %5.2f, %5.2f, %5.2f\n",
                 whiteRGB[0], whiteRGB[1], whiteRGB[2], wb.whiteLab.L, wb.whiteLab.a, wb.whiteLab.b);

    double white[3] = {kD50X, kD50Y, kD50Z};
    if (flags->mapToD50Chromaticity) {
        // A copy, because the loop below also rewrites the white patch itself.
        XYZCol w = wb.white >= 0 ? reference->mEntries[wb.white].XYZ : wb.whiteXYZ;
        float xw = 0.0f, yw = 0.0f, Yw = 0.0f;
        XYZ2xyY(w.X, w.Y, w.Z, &xw, &yw, &Yw);
        // Scaling x and y moves the white's chromaticity onto D50 while Y stays the same. A white
        // at x = 0.36 gives sx = 0.960.
        const double sx = Ratio(kD50x, xw);
        const double sy = Ratio(kD50y, yw);
        XYZCol last = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < reference->mCount; ++i) {
            XYZCol xyz = XYZOrLast(reference, i, &last);
            float x = 0.0f, y = 0.0f, Y = 0.0f;
            XYZ2xyY(xyz.X, xyz.Y, xyz.Z, &x, &y, &Y);
            G_COLOR& e = reference->mEntries[i];
            xyY2XYZ(float(x * sx), float(y * sy), Y, &e.XYZ.X, &e.XYZ.Y, &e.XYZ.Z);
            XYZ2Lab(&e.XYZ, &e.Lab);
        }
        white[0] = w.X;
        white[1] = w.Y;
        white[2] = w.Z;
    } else if (flags->mapRelative) {
        XYZCol w = wb.white >= 0 ? reference->mEntries[wb.white].XYZ : wb.whiteXYZ;
        // Dividing by these ratios puts the white exactly on D50.
        const double r[3] = {w.X / kD50X, w.Y / kD50Y, w.Z / kD50Z};
        XYZCol last = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < reference->mCount; ++i) {
            XYZCol xyz = XYZOrLast(reference, i, &last);
            G_COLOR& e = reference->mEntries[i];
            e.XYZ.X = float(Ratio(xyz.X, r[0]));
            e.XYZ.Y = float(Ratio(xyz.Y, r[1]));
            e.XYZ.Z = float(Ratio(xyz.Z, r[2]));
            XYZ2Lab(&e.XYZ, &e.Lab);
        }
        // Records the ratios themselves, which are near 1, not an XYZ near 100: a white of 90, 95,
        // 80 gives 0.933, 0.95, 0.969.
        std::copy(r, r + 3, white);
    } else if (flags->mapInXYZ) {
        // The largest component of the black is subtracted from all three, so in an XYZ set the
        // black patch reaches 0 in each of them.
        const double P = flags->mapBlackMaintainHue
                             ? std::max(wb.blackXYZ.X, std::max(wb.blackXYZ.Y, wb.blackXYZ.Z))
                             : 0.0;
        XYZCol whiteXYZ = wb.whiteXYZ;
        float F = flags->targetWhiteL;
        // whiteToL100 is tested first and wins when both flags are set.
        if (flags->whiteToL100) {
            F = 100.0f;
        } else if (flags->whiteFixed98) {
            F = kFixedWhiteL;
            // The white patch itself is rewritten before the device values are read below, so the
            // device scaling starts from the fixed value.
            if (wb.white >= 0) {
                for (int c = 0; c < 3; ++c)
                    measurement->mEntries[wb.white].device[c] = kFixedWhiteDevice;
                reference->mEntries[wb.white].Lab = {kFixedWhiteL, 0.0f, 0.0f};
            }
            LABCol fixed = {kFixedWhiteL, 0.0f, 0.0f};
            Lab2XYZ(&fixed, &whiteXYZ);
        }
        double f[3];
        MapWhite(reference, wb, whiteXYZ, P, F, flags->mapWhiteMaintainHue != 0, f, white);

        if (flags->useTargetWhiteRGB) {
            double R = 0.0, G = 0.0, B = 0.0;
            if (wb.white >= 0) {
                R = measurement->mEntries[wb.white].device[0];
                G = measurement->mEntries[wb.white].device[1];
                B = measurement->mEntries[wb.white].device[2];
            }
            const float* t = flags->targetWhiteRGB;
            double s[3];
            if (flags->whiteFixed98) {
                s[0] = Ratio(t[0] * 255.0, R);
                s[1] = Ratio(t[1] * 255.0, G);
                s[2] = Ratio(t[2] * 255.0, B);
            } else {
                // One factor for all channels keeps the device ratios of each patch; it comes from
                // the target's green and the white's largest channel.
                s[0] = s[1] = s[2] = Ratio(t[1] * 255.0, std::max(R, std::max(G, B)));
            }
            std::fprintf(stderr, "map RGB, whiteRGB = %f5.2,%f5.2,%f5.2\n", R, G, B);
            for (int i = 0; i < reference->mCount; ++i)
                for (int c = 0; c < 3; ++c) {
                    // The measurement is the source for both sets, so their device values agree
                    // afterwards.
                    float v = float(measurement->mEntries[i].device[c] * s[c]);
                    measurement->mEntries[i].device[c] = v;
                    reference->mEntries[i].device[c] = v;
                }
        }

        // The anchors go in after the device scaling, so they build on the scaled white, and
        // before RescaleXYZ, so their colours are mapped with the other patches.
        if (flags->whiteToL100) {
            err = AppendAnchors(measurement, reference, wb);
            if (err != 0)
                return err;
        }

        const double offset[3] = {P, P, P};
        err = RescaleXYZ(reference, f, offset);
        if (err != 0)
            return err;
        ScaleSpectra(reference, f[1]);
    } else if (flags->mapInLab) {
        // No white lightness gives no rescaling.
        const float Q = wb.whiteLab.L > 0.0f ? 100.0f / wb.whiteLab.L : 1.0f;
        for (int i = 0; i < reference->mCount; ++i) {
            if (IsXYZSet(reference)) {
                LABCol lab;
                err = reference->mLAB_Entry(i, &lab);
                if (err != 0)
                    return err;
                lab.L *= Q;
                err = reference->mPut_LAB_Entry(i, lab);
                if (err != 0)
                    return err;
            } else if (IsLabSet(reference)) {
                reference->mEntries[i].Lab.L *= Q;
            } else {
                return kResultNoColorimetry;
            }
        }
        LABCol h = {Q, 0.0f, 0.0f};
        XYZCol H;
        Lab2XYZ(&h, &H);
        white[0] = kD50X / (H.X + 1.0);
        white[1] = kD50Y / (H.Y + 1.0);
        white[2] = kD50Z / (H.Z + 1.0);
    }

    for (int c = 0; c < 3; ++c)
        flags->whiteXYZ[c] = float(white[c]);
    // The black as Search found it, before any rescaling.
    flags->blackXYZ[0] = wb.blackXYZ.X;
    flags->blackXYZ[1] = wb.blackXYZ.Y;
    flags->blackXYZ[2] = wb.blackXYZ.Z;
    return 0;
}

// Always applies the D50 division of the relative mapping, whatever the mode flags say, and also
// scales the device values so that the white patch reaches targetWhiteRGB.
int LinData_neutral(CollectData** measurementHandle, CollectData** referenceHandle, DATA_FLAGS* flags)
{
    const platform::CNumericScope cNumbers; // log numbers with a decimal point
    CollectData* measurement = *measurementHandle;
    CollectData* reference = *referenceHandle;
    if (measurement->mCount != reference->mCount)
        return kResultCountMismatch;
    WhiteBlack wb;
    int err = Search(measurement, reference, true, false, &wb);
    if (err != 0)
        return err;

    // Taken by value before the loop divides the white patch too.
    XYZCol stored = wb.white >= 0 ? reference->mEntries[wb.white].XYZ : wb.whiteXYZ;
    const double w[3] = {stored.X / kD50X, stored.Y / kD50Y, stored.Z / kD50Z};
    XYZCol last = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < reference->mCount; ++i) {
        XYZCol xyz = XYZOrLast(reference, i, &last);
        G_COLOR& e = reference->mEntries[i];
        e.XYZ.X = float(Ratio(xyz.X, w[0]));
        e.XYZ.Y = float(Ratio(xyz.Y, w[1]));
        e.XYZ.Z = float(Ratio(xyz.Z, w[2]));
        XYZ2Lab(&e.XYZ, &e.Lab);
    }

    double R = 0.0, G = 0.0, B = 0.0;
    if (wb.white >= 0) {
        R = measurement->mEntries[wb.white].device[0];
        G = measurement->mEntries[wb.white].device[1];
        B = measurement->mEntries[wb.white].device[2];
    }
    const float* t = flags->targetWhiteRGB;
    // Each channel has its own factor, so a tinted white becomes the target in all three: 240 with
    // a target of 255 gives 1.0625. A channel at 0 is left alone.
    const double s[3] = {Ratio(t[0], R), Ratio(t[1], G), Ratio(t[2], B)};
    std::fprintf(stderr, "map RGB, whiteRGB = %f5.2,%f5.2,%f5.2\n", R, G, B);
    for (int i = 0; i < measurement->mCount; ++i)
        for (int c = 0; c < 3; ++c) {
            float v = float(measurement->mEntries[i].device[c] * s[c]);
            measurement->mEntries[i].device[c] = v;
            reference->mEntries[i].device[c] = v;
        }

    // Relates the white to the device scaling as well: w[1] = 0.95 and s[1] = 1.0625 give 89.4.
    flags->whiteXYZ[0] = float(w[0] * 100.0 / s[0]);
    flags->whiteXYZ[1] = float(w[1] * 100.0 / s[1]);
    flags->whiteXYZ[2] = float(w[2] * 100.0 / s[2]);
    flags->blackXYZ[0] = wb.blackXYZ.X;
    flags->blackXYZ[1] = wb.blackXYZ.Y;
    flags->blackXYZ[2] = wb.blackXYZ.Z;
    return 0;
}

// One-set form: the set serves as both measurement and reference, patches marked "I" take part in
// the search, and only the mapInXYZ and mapInLab modes have an effect.
int LinData(CollectData** setHandle, DATA_FLAGS* flags)
{
    CollectData* set = *setHandle;
    WhiteBlack wb;
    int err = Search(set, set, false, true, &wb);
    if (err != 0)
        return err;
    // Cleared so that a value from an earlier run does not remain when no black mapping follows.
    set->mBlackL = 0.0f;

    double white[3] = {kD50X, kD50Y, kD50Z};
    if (flags->mapInXYZ) {
        double f[3];
        // No offset here; the black is handled in a second step, once the white has been scaled.
        MapWhite(set, wb, wb.whiteXYZ, 0.0, flags->targetWhiteL, flags->mapWhiteMaintainHue != 0, f,
                 white);
        const double noOffset[3] = {0.0, 0.0, 0.0};
        err = RescaleXYZ(set, f, noOffset);
        if (err != 0)
            return err;
        ScaleSpectra(set, f[1]);
        if (flags->mapBlackMaintainHue) {
            // The black goes through the same factors as the patches, so the offset below is on
            // their new scale.
            XYZCol black = {float(wb.blackXYZ.X * f[0]), float(wb.blackXYZ.Y * f[1]),
                            float(wb.blackXYZ.Z * f[2])};
            LABCol blackLab;
            XYZ2Lab(&black, &blackLab);
            // A neutral with the black's Y. Since it is proportional to D50, the scaling below is
            // the same for X, Y and Z and neutral colours stay neutral.
            const double off[3] = {kD50X * black.Y / 100.0, black.Y, kD50Z * black.Y / 100.0};
            const double d50[3] = {kD50X, kD50Y, kD50Z};
            const bool labSet = !IsXYZSet(set);
            for (int i = 0; i < set->mCount; ++i) {
                G_COLOR& e = set->mEntries[i];
                if (labSet)
                    Lab2XYZ(&e.Lab, &e.XYZ);
                float* v[3] = {&e.XYZ.X, &e.XYZ.Y, &e.XYZ.Z};
                // Sends the offset to 0 and keeps D50 fixed. A black Y of 2 gives the factor 100 /
                // 98 = 1.0204, so Y = 51 becomes 50 and 100 stays 100.
                for (int c = 0; c < 3; ++c)
                    *v[c] = float((*v[c] - off[c]) * Ratio(d50[c], d50[c] - off[c]));
                if (labSet)
                    XYZ2Lab(&e.XYZ, &e.Lab);
            }
            // The lightness of the black after white scaling but before this subtraction.
            set->mBlackL = blackLab.L;
        }
    } else if (flags->mapInLab) {
        // Stretches L* so that black goes to 0 and white to 100: with 95 and 15 the scale is 1.25,
        // and L* 55 becomes 50. Equal lightnesses would divide by zero, so the scale is then 1.
        const float range = wb.whiteLab.L - wb.blackLab.L;
        const float scale = range != 0.0f ? 100.0f / range : 1.0f;
        for (int i = 0; i < set->mCount; ++i) {
            if (IsXYZSet(set)) {
                LABCol lab;
                err = set->mLAB_Entry(i, &lab);
                if (err != 0)
                    return err;
                lab.L = (lab.L - wb.blackLab.L) * scale;
                err = set->mPut_LAB_Entry(i, lab);
                if (err != 0)
                    return err;
            } else if (IsLabSet(set)) {
                LABCol& lab = set->mEntries[i].Lab;
                lab.L = (lab.L - wb.blackLab.L) * scale;
            } else {
                return kResultNoColorimetry;
            }
        }
        // This mode records the white as found, before the stretch.
        white[0] = wb.whiteXYZ.X;
        white[1] = wb.whiteXYZ.Y;
        white[2] = wb.whiteXYZ.Z;
    }

    for (int c = 0; c < 3; ++c)
        flags->whiteXYZ[c] = float(white[c]);
    // The set keeps its own copy of the white and black, equal to those in the flags.
    set->mWhiteXYZ = {float(white[0]), float(white[1]), float(white[2])};
    flags->blackXYZ[0] = wb.blackXYZ.X;
    flags->blackXYZ[1] = wb.blackXYZ.Y;
    flags->blackXYZ[2] = wb.blackXYZ.Z;
    set->mBlackXYZ = wb.blackXYZ;
    return 0;
}
