/*
 * Fills the shared record fCC, either by deriving its factors from a white and a background or by
 * loading a fixed preset, and separately converts XYZ to RGB with a matrix, without using fCC.
 */
#include "ViewingConditions.h"

#include <algorithm>
#include <cmath>

CC_ViewingConditions fCC;

namespace {

// F, c, FLL, Nc of the surround types 1 to 4, then of any other type.
const float kSurrounds[5][4] = {
    {1.0f, 0.69f, 1.0f, 1.0f},
    {0.9f, 0.59f, 1.0f, 1.0f},
    {0.6f, 0.525f, 1.0f, 0.8f},
    {0.6f, 0.41f, 1.0f, 0.8f},
    {1.0f, 0.69f, 0.0f, 1.0f},
};

const float kConst[3] = {0.333f, 100.0f, 0.333f};
const float kInduction = 0.725f;

// The preset of CC_Test.
const xyYCol kTestWhite = {0.4476f, 0.4074f, 90.0f};
const xyYCol kTestBackground = {0.4476f, 0.4074f, 18.0f};
const float kTestInduction = 1.000304f;
const float kTestN = 0.2f;
const float kTestLA = 18.0f;
const float kTestK = 0.010989011f;
const float kTestFL = 0.4481407f;

void SetConst()
{
    std::copy(kConst, kConst + 3, fCC.ccConst);
}

} // namespace

void CC_SetWhite(xyYCol white, xyYCol background, short surround)
{
    fCC.ccWhite = white;
    fCC.ccBackground = background;
    SetConst();
    // The order matters: ccN feeds ccNbb, and ccLA feeds ccK and then ccFL. With white Y 90 and
    // background Y 18, ccN is 0.2, ccLA is 18 and ccK is 1/91. Both Y values must be above zero,
    // since white.Y and a power of ccN are divisors.
    fCC.ccN = background.Y / white.Y;
    fCC.ccNbb = kInduction / std::pow(fCC.ccN, 0.2f);
    fCC.ccNcb = fCC.ccNbb;
    fCC.ccLA = white.Y / 5.0f;
    fCC.ccK = 1.0f / (5.0f * fCC.ccLA + 1.0f);
    const float k4 = fCC.ccK * fCC.ccK * fCC.ccK * fCC.ccK;
    const float la5 = 5.0f * fCC.ccLA;
    fCC.ccFL = 0.2f * k4 * la5 + 0.1f * (1.0f - k4) * (1.0f - k4) * std::pow(la5, 1.0f / 3.0f);
    const int row = (surround >= 1 && surround <= 4) ? surround - 1 : 4;
    std::copy(kSurrounds[row], kSurrounds[row] + 4, fCC.ccSurround);
}

void CC_Test()
{
    // Nothing is computed here; the constants equal, to rounding, what CC_SetWhite derives from
    // the same white and background.
    fCC.ccNbb = kTestInduction;
    fCC.ccNcb = kTestInduction;
    fCC.ccN = kTestN;
    fCC.ccWhite = kTestWhite;
    fCC.ccBackground = kTestBackground;
    SetConst();
    fCC.ccLA = kTestLA;
    fCC.ccK = kTestK;
    fCC.ccFL = kTestFL;
    std::copy(kSurrounds[0], kSurrounds[0] + 4, fCC.ccSurround);
}

void CC_XYZ2Lab(XYZCol /*xyz*/, LABCol* /*lab*/)
{
}

void CC_XYZ2RGB(XYZCol xyz, RGBCol* out, float* M)
{
    // Dividing by Y drops the luminance: colours with the same X:Y:Z ratio give the same RGB, and
    // y is 1 for a positive Y.
    const float x = std::max(0.0f, xyz.X / xyz.Y);
    const float y = std::max(0.0f, xyz.Y / xyz.Y);
    const float z = std::max(0.0f, xyz.Z / xyz.Y);
    out->R = M[0] * x + M[1] * y + M[2] * z;
    out->G = M[3] * x + M[4] * y + M[5] * z;
    out->B = M[6] * x + M[7] * y + M[8] * z;
}
