// Lookup-table content of the matrix model: table shapes and a round trip of
// the written profile through LittleCMS against the model itself.
#include "PowMat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <lcms2.h>

#include "CollectData.h"
#include "ColorConversions.h"
#include "ICC_CameraProfile.h"

namespace {

const double kCamera[9] = {0.7977, 0.1352, 0.0313, 0.2880, 0.7119, 0.0001, 0.0, 0.0, 0.8249};

std::unique_ptr<PowMat> Model(unsigned flags)
{
    short err = 0;
    std::unique_ptr<PowMat> m(new PowMat(nullptr, &err));
    EXPECT_EQ(err, 0);
    m->mParams.numChannels = 3;
    m->mParams.flags = flags;
    std::memcpy(m->mParams.matrix, kCamera, sizeof(kCamera));
    return m;
}

// Counts occurrences of text in s.
int Count(const std::string& s, const std::string& text)
{
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1))
        ++n;
    return n;
}

struct MabTables {
    std::vector<uint16_t> grid;
    std::vector<uint16_t> curves[6];
    uint16_t* a[3];
    uint16_t* b[3];
    CLUT_mAB lut;
    MabTables(int points, int entries)
    {
        std::memset(&lut, 0, sizeof(lut));
        grid.assign(size_t(points) * points * points * 3, 0);
        for (int k = 0; k < 6; ++k)
            curves[k].assign(size_t(entries), 0);
        for (int k = 0; k < 3; ++k) {
            a[k] = curves[k].data();
            b[k] = curves[k + 3].data();
        }
        lut.inputChannels = 3;
        lut.outputChannels = 3;
        lut.aCurveBytes = int16_t(2 * entries);
        lut.bCurveBytes = int16_t(2 * entries);
        lut.gridPoints = int16_t(points);
        lut.aCurves = a;
        lut.bCurves = b;
        lut.clutData = grid.data();
        lut.clutBytes = uint32_t(grid.size() * 2);
    }
};

TEST(PowMatCLUT, LutAtoBGridCoordinates)
{
    struct Case {
        int points;
        int second;
        int last;
    } cases[] = {{32, 2114, 65534}, {33, 2048, 65535}, {2, 65535, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        auto model = Model(kFitMatrix);
        MabTables t(c.points, 2);
        ASSERT_EQ(model->mComputeCLUT_XYZ(&t.lut, kSpaceRGB, 0), 0);
        const int g = c.points;
        // Blue varies fastest, red slowest.
        EXPECT_EQ(t.grid[1 * 3 + 2], c.second);
        EXPECT_EQ(t.grid[size_t(g - 1) * 3 + 2], c.last);
        EXPECT_EQ(t.grid[size_t(g - 1) * g * g * 3 + 0], c.last);
        EXPECT_EQ(t.grid[size_t(g - 1) * g * g * 3 + 2], 0);
        EXPECT_EQ(t.grid.back(), c.last);
    }
    auto model = Model(kFitMatrix);
    MabTables t(32, 2);
    EXPECT_EQ(model->mComputeCLUT_XYZ(&t.lut, kSpaceCMYK, 0), -1);
    t.lut.clutBytes -= 2; // a block too small for the grid is refused
    EXPECT_EQ(model->mComputeCLUT_XYZ(&t.lut, kSpaceRGB, 0), -1);
}

// A 256-entry curve at u (0..1), interpolated as LittleCMS reads it.
double CurveAt(const uint16_t* curve, double u)
{
    const double x = std::min(1.0, std::max(0.0, u)) * 255.0;
    const int i = std::min(254, int(x));
    return (curve[i] + (x - i) * (curve[i + 1] - curve[i])) / 65535.0;
}

// The lutAtoB read stage by stage gives the model's XYZ, held at the D50
// white's X, Y or Z where the model goes beyond it (the model clips at 1).
TEST(PowMatCLUT, LutAtoBCurvesAndMatrix)
{
    const unsigned flags = kFitMatrix | kFitInGammaCommon | kFitOutOffset | kFitSumOffset;
    auto model = Model(flags);
    model->mParams.inGamma[0] = 2.0;
    for (int k = 0; k < 9; ++k)
        model->mParams.matrix[k] *= 1.25; // device 1 gives Y 1.24, clipped to 1
    const double outOffset[3] = {0.01, 0.02, 0.03};
    std::memcpy(model->mParams.outOffset, outOffset, sizeof(outOffset));
    for (int j = 0; j < 3; ++j)
        model->mParams.sumOffset[j] = -0.01;
    MabTables t(2, 256);
    ASSERT_EQ(model->mComputeCLUT_XYZ(&t.lut, kSpaceRGB, 0), 0);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(t.a[c][0], 0);
        EXPECT_EQ(t.a[c][255], 65535);
        EXPECT_EQ(t.a[c][128], uint16_t(std::pow(128.0 / 255.0, 2.0) * 65535.0));
        for (int j = 1; j < 256; ++j)
            ASSERT_GE(t.b[c][j], t.b[c][j - 1]) << j;
    }
    const double white[3] = {0.96422, 1.0, 0.82521};
    const int steps = 24;
    double worst[3] = {0.0, 0.0, 0.0};
    for (int r = 0; r <= steps; ++r)
        for (int g = 0; g <= steps; ++g)
            for (int b = 0; b <= steps; ++b) {
                float in[3] = {float(r) / steps, float(g) / steps, float(b) / steps}, out[3];
                model->mExecuteTransform(3, in, out, flags, false);
                for (int k = 0; k < 3; ++k) {
                    // Matrix and offset on the input stage (the identity grid
                    // between), then the B curve; XYZ sits at half scale.
                    double u = t.lut.offset[k];
                    for (int j = 0; j < 3; ++j)
                        u += t.lut.matrix[3 * k + j] * double(in[j]) * double(in[j]);
                    const double got = 2.0 * CurveAt(t.b[k], u);
                    worst[k] = std::max(worst[k], std::fabs(got - std::min(double(out[k]), white[k])));
                }
            }
    for (int k = 0; k < 3; ++k)
        EXPECT_LT(worst[k], 1e-4) << "output " << k;
}

TEST(PowMatCLUT, TransferCurveReversalIsReportedAcrossCalls)
{
    std::vector<unsigned short> rising(256), falling(256);
    for (int i = 0; i < 256; ++i)
        rising[i] = falling[i] = uint16_t(i * 257);
    falling[100] = falling[99] - 10; // one falling entry
    falling[200] = falling[199] - 10; // and another
    unsigned short* risingCurves[1] = {rising.data()};
    unsigned short* fallingCurves[1] = {falling.data()};
    transferFunction up = {1, 256, risingCurves};
    transferFunction down = {1, 256, fallingCurves};
    auto model = Model(kFitMatrix);
    MabTables t(2, 256);

    ASSERT_EQ(model->mSetTransferFunction(&up), 0);
    ASSERT_EQ(model->mComputeCLUT_XYZ(&t.lut, kSpaceRGB, 0), 0);
    // The curve's values pass into the A curves.
    EXPECT_NEAR(t.a[0][10], rising[10], 1);

    ASSERT_EQ(model->mSetTransferFunction(&down), 0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(model->mComputeCLUT_XYZ(&t.lut, kSpaceRGB, 0), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // Per channel: two falling entries and the drop back to the curve's start
    // (the first one from the previous call's last value).
    EXPECT_EQ(Count(err, "we have a reversal\n"), 3 * 3);
    model->mSetTransferFunction(nullptr);
}

TEST(PowMatCLUT, Lut16InputTablesAndGridShape)
{
    auto model = Model(kFitMatrix | kFitInGammaCommon);
    model->mParams.inGamma[0] = 2.0;
    const int g = 5;
    std::vector<uint16_t> grid(size_t(g) * g * g * 3), tables[3];
    void* tableList[3];
    for (int k = 0; k < 3; ++k) {
        tables[k].assign(256, 0);
        tableList[k] = tables[k].data();
    }
    CLUT lut;
    std::memset(&lut, 0, sizeof(lut));
    lut.type = FourCharCode('m', 'f', 't', '2');
    lut.inputChannels = 3;
    lut.outputChannels = 3;
    lut.inputTableBytes = 512;
    lut.gridPoints = int16_t(g);
    lut.inputTables = tableList;
    lut.clutData = grid.data();
    lut.clutBytes = uint32_t(grid.size() * 2);
    ASSERT_EQ(model->mComputeCLUT_Lab(&lut, kSpaceRGB, 0), 0);
    EXPECT_EQ(model->mTransfer, nullptr);
    EXPECT_EQ(lut.matrix[0], 65536);
    EXPECT_EQ(lut.matrix[1], 0);
    for (int i : {0, 64, 200, 255})
        EXPECT_EQ(tables[1][size_t(i)], uint16_t(std::cbrt(std::pow(i / 255.0, 2.0)) * 65535.0)) << i;
    // Black node, and the white node: the model's XYZ of (1, 1, 1).
    EXPECT_EQ(grid[0], 0);
    EXPECT_EQ(grid[1], 32768);
    EXPECT_EQ(grid[2], 32768);
    XYZCol white = {float(100 * (kCamera[0] + kCamera[1] + kCamera[2])),
                    float(100 * (kCamera[3] + kCamera[4] + kCamera[5])),
                    float(100 * (kCamera[6] + kCamera[7] + kCamera[8]))};
    LABCol lab;
    XYZ2LabNoLimit(&white, &lab);
    const uint16_t* last = &grid[grid.size() - 3];
    // Version 2 Lab as LittleCMS encodes it (L* 100 is 0xFF00).
    const cmsCIELab white2 = {lab.L, lab.a, lab.b};
    cmsUInt16Number words[3];
    cmsFloat2LabEncodedV2(words, &white2);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(last[k], words[k], 1.0) << k;
    // 'GRAY' keeps lightness and drops colour.
    ASSERT_EQ(model->mComputeCLUT_Lab(&lut, FourCharCode('G', 'R', 'A', 'Y'), 0), 0);
    EXPECT_EQ(last[1], 32768);
    EXPECT_EQ(last[2], 32768);
    EXPECT_EQ(model->mComputeCLUT_Lab(&lut, kSpaceCMYK, 0), -1);
}

// A profile made from the model's tables, in memory.
std::vector<unsigned char> WriteProfile(PowMat* model, uint32_t pcs)
{
    PROF_STRUCTURE rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.colorSpace = kSpaceRGB;
    rec.profileClass = FourCharCode('s', 'c', 'n', 'r');
    rec.pcs = pcs;
    rec.mediaWhite = {0.96422f, 1.0f, 0.82521f};
    std::strcpy(rec.description, "model");
    if (pcs == kSpaceLab) {
        rec.a2b0.type = FourCharCode('m', 'f', 't', '2');
        rec.a2b0.inputChannels = 3;
        rec.a2b0.clutData = std::calloc(32 * 32 * 32 * 3, 2);
    } else {
        rec.a2b0Mab.present = 1;
    }
    short err = 0;
    ICC_CamProf_DATA writer(&rec, &err, true);
    EXPECT_EQ(err, 0);
    if (pcs == kSpaceLab)
        EXPECT_EQ(model->mComputeCLUT_Lab(&rec.a2b0, kSpaceRGB, 0), 0);
    else
        EXPECT_EQ(model->mComputeCLUT_XYZ(&rec.a2b0Mab, kSpaceRGB, 0), 0);
    std::vector<unsigned char> bytes(600000);
    unsigned long size = bytes.size();
    EXPECT_EQ(writer.mWriteProfile("unused.icc", FourCharCode('k', 'v', 'l', 'r'), "c", nullptr, nullptr, false,
                                   false, pcs == kSpaceXYZ, bytes.data(), &size),
              0);
    bytes.resize(size);
    return bytes;
}

// The profile reproduces the model with its output stage and a common output
// offset, in both connection spaces.
TEST(PowMatCLUT, ProfileReproducesTheModel)
{
    const unsigned flags = kFitMatrix | kFitOutOffsetCommon | kFitInGammaCommon | kFitOutBiasCommon |
                           kFitOutGainCommon | kFitOutGammaCommon;
    for (uint32_t pcs : {kSpaceLab, kSpaceXYZ}) {
        SCOPED_TRACE(pcs == kSpaceLab ? "Lab lut16" : "XYZ lutAtoB");
        auto model = Model(flags);
        model->mParams.outOffset[0] = 0.03;
        model->mParams.inGamma[0] = 1.8;
        model->mParams.outBias[0] = 0.42;
        model->mParams.outGain[0] = 0.56;
        model->mParams.outGamma[0] = 1.1;
        std::vector<unsigned char> bytes = WriteProfile(model.get(), pcs);
        cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
        ASSERT_NE(profile, nullptr);
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(t, nullptr);
        const float steps[5] = {0.0f, 0.11f, 0.37f, 0.64f, 0.93f};
        double worst = 0.0;
        for (float r : steps)
            for (float g : steps)
                for (float b : steps) {
                    float in[3] = {r, g, b}, out[3];
                    model->mExecuteTransform(3, in, out, flags, false);
                    XYZCol xyz = {100 * out[0], 100 * out[1], 100 * out[2]};
                    LABCol m;
                    XYZ2LabNoLimit(&xyz, &m);
                    const double rgb[3] = {r, g, b};
                    cmsCIELab p;
                    cmsDoTransform(t, rgb, &p, 1);
                    cmsCIELab expected = {m.L, m.a, m.b};
                    worst = std::max(worst, cmsCIE2000DeltaE(&expected, &p, 1, 1, 1));
                }
        EXPECT_LT(worst, 0.5);
        cmsDeleteTransform(t);
        cmsCloseProfile(lab);
        cmsCloseProfile(profile);
    }
}

// The fitted set's white lands on a grid point of every axis, so the lut16
// gives the model's colour of the white, however the model clips above it
// (evenly spaced axes put clipped points into the white's cell: dE00 1.3).
// Where Y clips, X and Z are held at the D50 white's.
TEST(PowMatCLUT, TheFittedWhiteLiesOnAGridPoint)
{
    auto model = Model(kFitMatrix | kFitInGammaCommon);
    model->mParams.inGamma[0] = 1.3;
    for (int k = 0; k < 9; ++k)
        model->mParams.matrix[k] *= 1.25; // device 1 gives Y 1.25, clipped to 1
    const float white[3] = {221.3f, 226.8f, 218.5f};
    CollectData set;
    ASSERT_EQ(set.mAllocate(2), 0);
    set.mDeviceSpace = kSpaceRGB;
    set.mChannels = 3;
    set.mColorSpace = kSpaceLab;
    set.mColorChannels = 3;
    const float grey[3] = {60.0f, 64.0f, 58.0f};
    for (int k = 0; k < 3; ++k) {
        set.mEntries[0].device[k] = grey[k];
        set.mEntries[1].device[k] = white[k];
    }
    set.mEntries[0].Lab = {30.0f, 0.0f, 0.0f};
    set.mEntries[1].Lab = {99.0f, 0.0f, 0.0f};
    model->mData = &set;

    std::vector<unsigned char> bytes = WriteProfile(model.get(), kSpaceLab);
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    ASSERT_NE(profile, nullptr);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    for (const float* device : {white, grey}) {
        float in[3] = {device[0] / 255.0f, device[1] / 255.0f, device[2] / 255.0f}, out[3];
        model->mExecuteTransform(3, in, out, model->mParams.flags, false);
        XYZCol xyz = {100 * out[0], 100 * out[1], 100 * out[2]};
        if (out[1] >= 1.0f) {
            xyz.X = std::min(xyz.X, 96.422f);
            xyz.Z = std::min(xyz.Z, 82.521f);
        }
        LABCol m;
        XYZ2LabNoLimit(&xyz, &m);
        const cmsUInt16Number rgb[3] = {cmsUInt16Number(std::lround(device[0] * 257.0)),
                                        cmsUInt16Number(std::lround(device[1] * 257.0)),
                                        cmsUInt16Number(std::lround(device[2] * 257.0))};
        cmsCIELab p;
        cmsDoTransform(t, rgb, &p, 1);
        cmsCIELab expected = {m.L, m.a, m.b};
        EXPECT_LT(cmsCIE2000DeltaE(&expected, &p, 1, 1, 1), device == white ? 0.02 : 0.1) << device[0];
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
}

TEST(PowMatCLUT, FourChannelLabGridAndPlainGrid)
{
    auto model = Model(kFitMatrix);
    model->mParams.numChannels = 4;
    double four[12] = {0.5, 0.2, 0.1, 0.2, 0.25, 0.6, 0.05, 0.1, 0.02, 0.1, 0.7, 0.18};
    std::memcpy(model->mParams.matrix, four, sizeof(four));
    const int g = 3;
    std::vector<uint16_t> grid(size_t(g) * g * g * g * 3);
    CLUT_mAB lut;
    std::memset(&lut, 0, sizeof(lut));
    lut.gridPoints = int16_t(g);
    lut.clutData = grid.data();
    lut.clutBytes = uint32_t(grid.size() * 2);
    ASSERT_EQ(model->mComputeCLUT_Lab(&lut, kSpace4CLR, 0), 0);
    EXPECT_EQ(lut.matrix[0], 1.0f);
    EXPECT_EQ(grid[0], 0); // all inputs 0: black
    EXPECT_GT(grid[grid.size() - 3], 60000); // all inputs 1: near white
    EXPECT_EQ(model->mComputeCLUT_Lab(&lut, kSpaceCMYK, 0), -1);
}

// The version 4 Lab grid (lutAtoB) holds neutrals at the white: where the
// model's Y has reached the white, X and Z go no further than the D50 white's,
// so every neutral grid point from the white to the top decodes as a* = b* = 0,
// with three and with four device channels.
TEST(PowMatCLUT, LabGridKeepsNeutralsAboveTheWhiteNeutral)
{
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        auto model = Model(kFitMatrix);
        model->mParams.numChannels = short(channels);
        // Device 1 gives Y 1.25: the white is reached at 0.8, X and Z beyond D50's before the top.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < channels; ++c)
                model->mParams.matrix[r * channels + c] = c < 3 ? 1.25 * kCamera[r * 3 + c] : 0.0;
        const int g = 9;
        size_t points = 1;
        for (int c = 0; c < channels; ++c)
            points *= size_t(g);
        std::vector<uint16_t> grid(points * 3);
        CLUT_mAB lut;
        std::memset(&lut, 0, sizeof(lut));
        lut.gridPoints = int16_t(g);
        lut.clutData = grid.data();
        lut.clutBytes = uint32_t(grid.size() * 2);
        ASSERT_EQ(model->mComputeCLUT_Lab(&lut, channels == 3 ? kSpaceRGB : kSpace4CLR, 0), 0);
        int held = 0;
        for (int i = 0; i < g; ++i) {
            // The neutral point (i, i, ...): last channel fastest.
            size_t index = 0;
            for (int c = 0; c < channels; ++c)
                index = index * size_t(g) + size_t(i);
            cmsCIELab lab;
            cmsLabEncoded2Float(&lab, &grid[index * 3]);
            if (lab.L < 99.99)
                continue;
            ++held;
            EXPECT_NEAR(lab.a, 0.0, 0.01) << "point " << i;
            EXPECT_NEAR(lab.b, 0.0, 0.01) << "point " << i;
        }
        EXPECT_EQ(held, 2); // 0.875 and 1
    }
}

} // namespace
