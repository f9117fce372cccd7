#ifndef OX_QUALITYRULES_H
#define OX_QUALITYRULES_H

#include <QColor>

// The quality rules of the patch check: the traffic-light colour of a patch
// from the user's thresholds and the Metamorfoze criteria. Static members only.
class ox_QualityRules
{
public:
    // The user's thresholds; the defaults are the settings' defaults.
    struct Thresholds {
        double colorLower = 5.0;
        double colorUpper = 10.0;
        double neutralDeltaE = 3.5;
        double neutralLight = 2.5;
        double neutralChroma = 2.5;
        // The five thresholds as the settings hold them now.
        static Thresholds fromSettings();
    };

    // Which colour switch a tolerance colour belongs to.
    enum ToleranceBand { eBandGreen = 0, eBandYellow = 1, eBandRed = 2 };

    // Metamorfoze limits: grey-patch lightness and chroma, other patches' delta E,
    // the mean delta E of a chart and the lightness-range ratio.
    static const double cMetamorfozeGreyLimit;
    static const double cMetamorfozeColorLimit;
    static const double cMetamorfozeMaxAverage;
    static const double cMetamorfozeRatioLow;
    static const double cMetamorfozeRatioHigh;

    ox_QualityRules() = delete;

    // Colour of a patch (type: PatchIF::PatchType) with its band; a grey-balance patch is
    // green or red by the neutral thresholds, any other by its delta E against the colour bands.
    static QColor toleranceColor(int patchType, double deltaE, double deltaL, double deltaC, const Thresholds& t,
                                 ToleranceBand* band = nullptr);

    // A negative delta E passes; grey balance needs |dL| and |dC| <= 2, others delta E <= 10.
    static bool metamorfozePatchPasses(int patchType, double deltaE, double deltaL, double deltaC);
    // 100 x (measured E5 - measured J6) / (reference E5 - reference J6); 0 when the
    // reference lightnesses are equal.
    static double lightnessRatio(double measuredE5, double measuredJ6, double referenceE5, double referenceJ6);
    // 80 <= ratio <= 108.
    static bool lightnessRatioPasses(double ratio);
    // "dE1976", "dE1994", "dE2000", "dE2000L" for 0..3, else "unknown".
    static const char* deltaETypeName(int type);
};

#endif // OX_QUALITYRULES_H
