/*
 * Judges measured chart patches: one path turns the colour differences of a patch into a
 * traffic-light colour, the other checks them against the fixed Metamorfoze limits. The traffic
 * light depends on the Thresholds value passed in, which fromSettings can fill, while the
 * Metamorfoze checks use only the constants below. No state is kept between calls, so one
 * Thresholds value can serve a whole chart.
 */
#include "ox_QualityRules.h"

#include <cmath>

#include "ox_Settings.h"
#include "patchif.h"

const double ox_QualityRules::cMetamorfozeGreyLimit = 2.0;
const double ox_QualityRules::cMetamorfozeColorLimit = 10.0;
const double ox_QualityRules::cMetamorfozeMaxAverage = 4.0;
const double ox_QualityRules::cMetamorfozeRatioLow = 80.0;
const double ox_QualityRules::cMetamorfozeRatioHigh = 108.0;

namespace {

// Traffic-light colours (R, G, B).
const QRgb kBrightGreen = qRgb(30, 255, 30);
const QRgb kGreen = qRgb(0, 240, 0);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kOrange = qRgb(255, 200, 0);
const QRgb kRed = qRgb(255, 0, 0);

// Band ends of a colour patch as fractions of the lower threshold; the yellow
// band ends at 0.6 x (0.4 x lower + upper).
const double kBrightGreenShare = 0.6;
const double kYellowLowerShare = 0.4;
const double kYellowShare = 0.6;

const char* const kDeltaETypeNames[] = { "dE1976", "dE1994", "dE2000", "dE2000L" };

// Sets the band together with the colour, so that a return in toleranceColor cannot give one
// without the other; out may be null.
QColor band(QRgb rgb, ox_QualityRules::ToleranceBand b, ox_QualityRules::ToleranceBand* out)
{
    if (out)
        *out = b;
    return QColor(rgb);
}

} // namespace

ox_QualityRules::Thresholds ox_QualityRules::Thresholds::fromSettings()
{
    const ox_Settings* s = ox_Settings::instance();
    Thresholds t;
    t.colorLower = s->colorDeltaEThresholdLower();
    t.colorUpper = s->colorDeltaEThresholdUpper();
    t.neutralDeltaE = s->neutralDeltaEThreshold();
    t.neutralLight = s->neutralLightThreshold();
    t.neutralChroma = s->neutralChromaThreshold();
    return t;
}

QColor ox_QualityRules::toleranceColor(int patchType, double deltaE, double deltaL, double deltaC,
                                       const Thresholds& t, ToleranceBand* out)
{
    if (patchType == PatchIF::PatchGreyBalance) {
        if (std::fabs(deltaL) <= t.neutralLight && std::fabs(deltaC) <= t.neutralChroma
            && std::fabs(deltaE) <= t.neutralDeltaE)
            return band(kGreen, eBandGreen, out);
        return band(kRed, eBandRed, out);
    }
    // With the defaults 5 and 10, bright green ends at 3, green at 5, yellow at (5 x 0.4 + 10) x
    // 0.6 = 7.2 and orange at 10. A limit itself belongs to the next band.
    if (deltaE < t.colorLower * kBrightGreenShare)
        return band(kBrightGreen, eBandGreen, out);
    if (deltaE < t.colorLower)
        return band(kGreen, eBandGreen, out);
    if (deltaE < (t.colorLower * kYellowLowerShare + t.colorUpper) * kYellowShare)
        return band(kYellow, eBandYellow, out);
    // Orange has no switch of its own and reports the yellow band.
    if (deltaE < t.colorUpper)
        return band(kOrange, eBandYellow, out);
    return band(kRed, eBandRed, out);
}

bool ox_QualityRules::metamorfozePatchPasses(int patchType, double deltaE, double deltaL, double deltaC)
{
    if (deltaE < 0.0)
        return true;
    if (patchType == PatchIF::PatchGreyBalance)
        return std::fabs(deltaL) <= cMetamorfozeGreyLimit && std::fabs(deltaC) <= cMetamorfozeGreyLimit;
    return deltaE <= cMetamorfozeColorLimit;
}

double ox_QualityRules::lightnessRatio(double measuredE5, double measuredJ6, double referenceE5, double referenceJ6)
{
    const double range = referenceE5 - referenceJ6;
    // The 0 lies below the low limit of 80, so lightnessRatioPasses rejects it.
    if (range == 0.0)
        return 0.0;
    // Measured 92 and 20 against reference 95 and 15 give 100 x 72 / 80 = 90.
    return 100.0 * (measuredE5 - measuredJ6) / range;
}

bool ox_QualityRules::lightnessRatioPasses(double ratio)
{
    return ratio >= cMetamorfozeRatioLow && ratio <= cMetamorfozeRatioHigh;
}

const char* ox_QualityRules::deltaETypeName(int type)
{
    if (type < 0 || type > 3)
        return "unknown";
    return kDeltaETypeNames[type];
}
