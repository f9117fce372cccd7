/*
 * Pins the pass and colour rules for measured patches at their edges, with values just inside and
 * just outside each limit. The rules are called as plain static functions: type and differences go
 * in, and a colour, a band, a verdict or a ratio comes out. Colour patches are judged by delta E
 * in steps, grey patches by lightness, chroma and delta E together. The expected results are
 * written out in tables, so a changed limit shows up as a named case.
 */
#include <gtest/gtest.h>

#include "ox_QualityRules.h"
#include "patchif.h"

namespace {

typedef ox_QualityRules QR;

TEST(QualityRules, ToleranceColoursAtTheBandEdges)
{
    // The name is what SCOPED_TRACE prints on a failure. The band is coarser than the colour: both
    // greens share one band, and so do yellow and orange.
    struct Case {
        const char* name;
        int type;
        double dE, dL, dC;
        QColor colour;
        QR::ToleranceBand band;
    };
    const QColor brightGreen(30, 255, 30), green(0, 240, 0), yellow(255, 255, 0), orange(255, 200, 0),
        red(255, 0, 0);
    // Defaults: lower 5, upper 10; bands end at 3.0, 5.0, 7.2 and 10.0.
    const Case cases[] = {
        { "0", PatchIF::PatchNormal, 0.0, 0, 0, brightGreen, QR::eBandGreen },
        { "2.99", PatchIF::PatchNormal, 2.99, 0, 0, brightGreen, QR::eBandGreen },
        { "3.0", PatchIF::PatchNormal, 3.0, 0, 0, green, QR::eBandGreen },
        { "4.99", PatchIF::PatchNormal, 4.99, 0, 0, green, QR::eBandGreen },
        { "5.0", PatchIF::PatchNormal, 5.0, 0, 0, yellow, QR::eBandYellow },
        { "7.19", PatchIF::PatchNormal, 7.19, 0, 0, yellow, QR::eBandYellow },
        { "7.2", PatchIF::PatchNormal, 7.2, 0, 0, orange, QR::eBandYellow },
        { "9.99", PatchIF::PatchNormal, 9.99, 0, 0, orange, QR::eBandYellow },
        { "10.0", PatchIF::PatchNormal, 10.0, 0, 0, red, QR::eBandRed },
        { "light control is a colour patch", PatchIF::PatchLC, 4.0, 0, 0, green, QR::eBandGreen },
        { "black is a colour patch", PatchIF::PatchBK, 8.0, 0, 0, orange, QR::eBandYellow },
        // Grey balance: |dL| <= 2.5, |dC| <= 2.5 and |dE| <= 3.5.
        { "grey at the limits", PatchIF::PatchGreyBalance, 3.5, -2.5, 2.5, green, QR::eBandGreen },
        { "grey lightness beyond", PatchIF::PatchGreyBalance, 1.0, 2.51, 0.0, red, QR::eBandRed },
        { "grey chroma beyond", PatchIF::PatchGreyBalance, 1.0, 0.0, -2.51, red, QR::eBandRed },
        { "grey delta E beyond", PatchIF::PatchGreyBalance, 3.51, 0.0, 0.0, red, QR::eBandRed },
    };
    // Untouched thresholds, so the table above also fixes the default values. A value equal to a
    // limit falls into the next band for colour patches, but still passes for grey ones.
    const QR::Thresholds defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as red, so the green and yellow cases prove that the function writes the band.
        QR::ToleranceBand band = QR::eBandRed;
        EXPECT_EQ(QR::toleranceColor(c.type, c.dE, c.dL, c.dC, defaults, &band), c.colour);
        EXPECT_EQ(band, c.band);
    }

    // Each grey limit applies to its own difference: lightness 1, chroma 3, delta E 5.
    QR::Thresholds grey;
    // Three different limits, so that a mix-up shows: chroma 2.9 passes against 3 but would fail
    // against the lightness limit of 1.
    grey.neutralLight = 1.0;
    grey.neutralChroma = 3.0;
    grey.neutralDeltaE = 5.0;
    const struct {
        const char* name;
        double dE, dL, dC;
        QColor colour;
    } greyCases[] = {
        { "chroma within its own limit", 3.0, 0.5, 2.9, green },
        { "chroma beyond", 3.1, 0.5, 3.01, red },
        { "lightness beyond its own limit", 1.5, 1.01, 0.0, red },
        { "negative lightness within", 3.0, -1.0, -3.0, green },
        { "delta E beyond", 5.01, 0.0, 0.0, red },
    };
    for (const auto& c : greyCases) {
        SCOPED_TRACE(c.name);
        // The band pointer is left out here; it is optional.
        EXPECT_EQ(QR::toleranceColor(PatchIF::PatchGreyBalance, c.dE, c.dL, c.dC, grey), c.colour);
    }

    // Other thresholds move the bands: lower 2, upper 4 end them at 1.2, 2.0, 2.88 and 4.0.
    QR::Thresholds tight;
    // The inner edges move along with the limits: 0.6 * 2 = 1.2 and 0.72 * 4 = 2.88, as 0.6 * 5 =
    // 3.0 and 0.72 * 10 = 7.2 do with the defaults.
    tight.colorLower = 2.0;
    tight.colorUpper = 4.0;
    EXPECT_EQ(QR::toleranceColor(PatchIF::PatchNormal, 1.19, 0, 0, tight), brightGreen);
    EXPECT_EQ(QR::toleranceColor(PatchIF::PatchNormal, 2.87, 0, 0, tight), yellow);
    EXPECT_EQ(QR::toleranceColor(PatchIF::PatchNormal, 2.88, 0, 0, tight), orange);
    EXPECT_EQ(QR::toleranceColor(PatchIF::PatchNormal, 4.0, 0, 0, tight), red);
}

TEST(QualityRules, MetamorfozePatchCriteria)
{
    struct Case {
        const char* name;
        int type;
        double dE, dL, dC;
        bool passes;
    };
    const Case cases[] = {
        { "grey at 2.0 / 2.0", PatchIF::PatchGreyBalance, 3.0, 2.0, -2.0, true },
        { "grey lightness 2.01", PatchIF::PatchGreyBalance, 3.0, 2.01, 0.0, false },
        { "grey chroma -2.01", PatchIF::PatchGreyBalance, 3.0, 0.0, -2.01, false },
        { "grey judged without delta E", PatchIF::PatchGreyBalance, 25.0, 0.5, 0.5, true },
        { "colour at 10.0", PatchIF::PatchNormal, 10.0, 9.0, 9.0, true },
        { "colour at 10.01", PatchIF::PatchNormal, 10.01, 0.0, 0.0, false },
        { "negative delta E passes", PatchIF::PatchGreyBalance, -1.0, 50.0, 50.0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Limits count as passed. Grey looks at lightness and chroma and colour at delta E alone,
        // while a negative delta E passes before either is looked at.
        EXPECT_EQ(QR::metamorfozePatchPasses(c.type, c.dE, c.dL, c.dC), c.passes);
    }
}

TEST(QualityRules, LightnessRangeRatio)
{
    // Measured 80 and 30 against reference 90 and 40: 100 %.
    EXPECT_DOUBLE_EQ(QR::lightnessRatio(80, 30, 90, 40), 100.0);
    // The accepted range is 80 to 108, both ends included. The ratio is the measured span over the
    // reference span: 50 / 50 = 100 %, but 50 / 70 = 71.43 %, which is too low.
    EXPECT_TRUE(QR::lightnessRatioPasses(100.0));
    // Against 90 and 20: 71.4 %.
    EXPECT_NEAR(QR::lightnessRatio(80, 30, 90, 20), 71.43, 0.01);
    EXPECT_FALSE(QR::lightnessRatioPasses(QR::lightnessRatio(80, 30, 90, 20)));
    EXPECT_TRUE(QR::lightnessRatioPasses(80.0));
    EXPECT_TRUE(QR::lightnessRatioPasses(108.0));
    EXPECT_FALSE(QR::lightnessRatioPasses(108.01));
    EXPECT_FALSE(QR::lightnessRatioPasses(79.99));
    // Equal reference lightnesses give no ratio.
    EXPECT_EQ(QR::lightnessRatio(80, 30, 50, 50), 0.0);

    EXPECT_STREQ(QR::deltaETypeName(0), "dE1976");
    EXPECT_STREQ(QR::deltaETypeName(3), "dE2000L");
    // Types 0 to 3 have names; a number past them gives a text, not a null pointer.
    EXPECT_STREQ(QR::deltaETypeName(4), "unknown");
}

} // namespace
