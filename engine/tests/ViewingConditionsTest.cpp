/*
 * Derives viewing conditions from a white, a background and a surround type and compares them with
 * a preset and a table of surround figures, then checks the XYZ to RGB step through a caller's
 * matrix.
 */
#include "ViewingConditions.h"

#include <gtest/gtest.h>

TEST(ViewingConditions, SetWhiteMatchesThePresetAndSurrounds)
{
    CC_Test();
    // A copy is needed because the CC_SetWhite calls below overwrite the global fCC.
    const CC_ViewingConditions preset = fCC;
    EXPECT_FLOAT_EQ(preset.ccN, 0.2f);
    CC_SetWhite(preset.ccWhite, preset.ccBackground, 1);
    EXPECT_NEAR(fCC.ccN, preset.ccN, 1e-6);
    EXPECT_NEAR(fCC.ccNbb, 1.000304f, 1e-6);
    EXPECT_EQ(fCC.ccNcb, fCC.ccNbb);
    EXPECT_NEAR(fCC.ccLA, preset.ccLA, 1e-5);
    EXPECT_NEAR(fCC.ccK, preset.ccK, 1e-8);
    EXPECT_NEAR(fCC.ccFL, preset.ccFL, 1e-6);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(fCC.ccSurround[k], preset.ccSurround[k]);
    EXPECT_EQ(fCC.ccConst[1], 100.0f);

    struct Case {
        short type;
        float F, c, FLL, Nc;
    };
    // Types 0 and 7 give the figures of type 1 except that FLL is 0.
    const Case surrounds[] = {
        {1, 1.0f, 0.69f, 1.0f, 1.0f}, {2, 0.9f, 0.59f, 1.0f, 1.0f}, {3, 0.6f, 0.525f, 1.0f, 0.8f},
        {4, 0.6f, 0.41f, 1.0f, 0.8f}, {0, 1.0f, 0.69f, 0.0f, 1.0f}, {7, 1.0f, 0.69f, 0.0f, 1.0f},
    };
    for (const Case& c : surrounds) {
        SCOPED_TRACE(c.type);
        CC_SetWhite(preset.ccWhite, preset.ccBackground, c.type);
        EXPECT_EQ(fCC.ccSurround[0], c.F);
        EXPECT_EQ(fCC.ccSurround[1], c.c);
        EXPECT_EQ(fCC.ccSurround[2], c.FLL);
        EXPECT_EQ(fCC.ccSurround[3], c.Nc);
    }

    // XYZ to RGB through the caller's matrix, on Y-relative values.
    float M[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    RGBCol rgb;
    // X gives 50 / 100 * 1 = 0.5 and Y gives 100 / 100 * 2 = 2; Z would give -0.3 and is floored
    // at 0.
    CC_XYZ2RGB({50.0f, 100.0f, -10.0f}, &rgb, M);
    EXPECT_FLOAT_EQ(rgb.R, 0.5f);
    EXPECT_FLOAT_EQ(rgb.G, 2.0f);
    EXPECT_FLOAT_EQ(rgb.B, 0.0f);
}
