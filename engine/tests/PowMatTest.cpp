/*
 * Exercises a colour model that takes up to nine device channels through offsets, bias, gain and
 * power curves and a matrix to three outputs, and that can fit those parameters to measured
 * patches. The first tests cover packing, evaluation of single patches and scoring of synthetic
 * sets with known differences; the later ones run whole fits. Params owns the parameter arrays and
 * its member p points at them. mInit packs them into mBestVector, while evaluation works from
 * mParams, so a test that evaluates without fitting first assigns mParams or calls mSetVector. The
 * fit tests share a fixture that reloads the chart and resets the global progress and abort state.
 */
#include "PowMat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "ColorConversions.h"
#include "FitTestData.h"

namespace {

// Caller-owned parameter arrays of a fit.
struct Params {
    // Row-major with the channel count as stride: output i and channel j sit at i * n + j. 27
    // elements hold three rows of nine channels.
    double matrix[27] = {};
    double sumOffset[27] = {};
    double inOffset[9] = {};
    double outOffset[9] = {};
    double inBias[9] = {};
    double inGain[9] = {};
    double inGamma[9] = {};
    double outBias[3] = {};
    double outGain[3] = {};
    double outGamma[3] = {};
    OptimParams p;

    // Starts with a model that changes nothing inside 0..1: identity matrix, zero offsets and
    // neutral curves. Ten channels, used by one refusal test, still stay in bounds, as the last
    // diagonal index is 2 * 10 + 2 = 22.
    Params(uint32_t flags, short n)
    {
        // The pointers refer to this object's own arrays, so the object has to outlive each model
        // that was given p, and a copied Params would still point into its source.
        p = {0, n, 0, flags, matrix, sumOffset, inOffset, outOffset, inBias, inGain,
             inGamma, outBias, outGain, outGamma};
        // 0.5 is neutral for bias and gain because 1 / 0.5 - 2 = 0: bias becomes t / 1 and gain
        // becomes (0 - t) / (0 - 1), both equal to t.
        for (int i = 0; i < 9; ++i) {
            inBias[i] = inGain[i] = 0.5;
            inGamma[i] = 1.0;
        }
        for (int i = 0; i < 3; ++i) {
            outBias[i] = outGain[i] = 0.5;
            outGamma[i] = 1.0;
            // Without the guard, n = 0 would put the three ones at indices 0, 1 and 2 of a matrix
            // that has no columns.
            if (n > 0)
                matrix[i * n + i] = 1.0;
        }
    }
};

// Uses EXPECT_EQ because the fatal ASSERT macros need a function that returns void. A failed
// construction is therefore reported, but the caller still gets the model.
std::unique_ptr<PowMat> MakeModel(PROGRESS* progress = nullptr)
{
    // Starts at 1 so that the check also fails when the constructor leaves err untouched.
    short err = 1;
    std::unique_ptr<PowMat> m(new PowMat(progress, &err));
    EXPECT_EQ(err, 0);
    return m;
}

TEST(PowMatModel, PackingFollowsTheFlags)
{
    // Bits 1 to 16, one group each. With the three matrix rows that gives 3 + 16 = 19 groups. The
    // values come to 8 per channel plus 19 fixed ones, so three channels need 8 * 3 + 19 = 43.
    const uint32_t all = 0x1FFFE;
    struct Case {
        const char* name;
        uint32_t flags;
        short n;
        short values;
        short groups;
    };
    // The matrix rows count as three groups even where kFitMatrix is absent or there are no
    // channels. On four channels the restricted row 1 packs three values, giving 4 + 3 + 4 = 11.
    // With no channels, three output offsets and one common bias make 4, and the per-channel gamma
    // group counts but is empty.
    const Case cases[] = {
        {"matrix alone", kFitMatrix, 3, 9, 3},
        {"row 1 restricted on three channels", kFitMatrix | kFitRow1ThreeColumns, 3, 9, 3},
        {"row 1 restricted on four channels", kFitRow1ThreeColumns, 4, 11, 3},
        {"common gamma", kFitMatrix | kFitInGammaCommon, 3, 10, 4},
        {"every group on three channels", all, 3, 43, 19},
        {"no channels: fixed-size groups only", kFitOutOffset | kFitInBiasCommon | kFitInGamma, 0, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = MakeModel();
        Params a(c.flags, c.n);
        ASSERT_EQ(model->mInit(&a.p), 0);
        EXPECT_EQ(a.p.numValues, c.values);
        EXPECT_EQ(a.p.numGroups, c.groups);
        // Unpacking the packed vector into other arrays reproduces the values.
        for (int i = 0; i < 27; ++i)
            a.matrix[i] = i + 1;
        // mInit runs again because mBestVector still holds the start values. The numbers 1 to 27
        // differ from each other, so an element unpacked into the wrong place shows up.
        ASSERT_EQ(model->mInit(&a.p), 0);
        Params b(c.flags, c.n);
        ASSERT_EQ(model->mResults(&b.p, model->mBestVector), 0);
        const int stride = c.n;
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < c.n; ++j) {
                // On four channels this is element 1 * 4 + 3 = 7: a holds 8 there, but the value
                // is not packed, so b is expected to hold 0.
                bool restricted = r == 1 && j >= 3 && (c.flags & kFitRow1ThreeColumns);
                EXPECT_EQ(b.matrix[r * stride + j], restricted ? 0.0 : a.matrix[r * stride + j]);
            }
    }
}

TEST(PowMatModel, PackingRefusesMoreThanTheVectorHolds)
{
    auto model = MakeModel();
    // Every group on nine channels needs 91 values; the vector holds 81.
    Params a(0x1FFFE, 9);
    // A marker that has to survive the call: a refused mInit must not have begun to overwrite the
    // vector.
    model->mBestVector[0] = 42.0;
    EXPECT_EQ(model->mInit(&a.p), kPowMatCountError);
    EXPECT_EQ(model->mBestVector[0], 42.0);
    // Ten channels would need only 30 values, which the vector could hold, so here it is the
    // channel count that is refused. The caller's matrix has room for nine columns.
    Params wide(kFitMatrix, 10);
    EXPECT_EQ(model->mInit(&wide.p), kPowMatCountError);
    // A null array is refused when the flags select its group.
    Params missing(kFitInGamma, 3);
    missing.p.inGamma = nullptr;
    EXPECT_EQ(model->mInit(&missing.p), kPowMatCountError);
    // Per-output groups pack the three outputs, never past their arrays.
    Params perOutput(kFitOutBias | kFitOutGain | kFitOutGamma, 6);
    ASSERT_EQ(model->mInit(&perOutput.p), 0);
    // 3 * 6 matrix values, packed although kFitMatrix is not set, plus three each for bias, gain
    // and gamma.
    EXPECT_EQ(perOutput.p.numValues, 18 + 9);
}

TEST(PowMatModel, SaveAndRestoreAFittedVector)
{
    auto model = MakeModel();
    double v[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0.45};
    // The second argument is 0, yet ten values are taken over: the length follows from the channel
    // count and the flags, nine for the matrix and one for the common exponent.
    ASSERT_EQ(model->mSetVector(v, 0, 3, kFitMatrix | kFitInGammaCommon), 0);
    double back[81] = {};
    int count = 0, n = 0;
    unsigned flags = 0;
    EXPECT_EQ(model->mGetVector(back, &count, &n, &flags), 10);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(flags, unsigned(kFitMatrix | kFitInGammaCommon));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(back[i], v[i]);
    // No OptimParams was given to this model, so mSetVector alone has to leave mParams with usable
    // arrays.
    EXPECT_EQ(model->mParams.inGamma[0], 0.45);
}

TEST(PowMatModel, EvaluationStages)
{
    struct Case {
        const char* name;
        uint32_t flags;
        float in[3];
        float out[3];
    };
    // The matrix stays the identity throughout, so each expected output is the input after the
    // named stage alone. With output exponents 2, 1 and 3, an input of 0.5 gives 0.25, 0.5 and
    // 0.125.
    const Case cases[] = {
        {"identity clamps to 0..1", kFitMatrix, {0.2f, 1.3f, -0.1f}, {0.2f, 1.0f, 0.0f}},
        {"bias and gain 0.5 are neutral", kFitInBias | kFitInGain | kFitOutBias | kFitOutGain,
         {0.2f, 0.5f, 0.8f}, {0.2f, 0.5f, 0.8f}},
        {"common input exponent 2", kFitInGammaCommon, {0.5f, 0.25f, 1.0f}, {0.25f, 0.0625f, 1.0f}},
        {"input offsets", kFitInOffset, {0.1f, 0.2f, 0.3f}, {0.2f, 0.3f, 0.4f}},
        {"sum offsets add to every output", kFitSumOffset, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}},
        {"output exponent per output", kFitOutGamma, {0.5f, 0.5f, 0.5f}, {0.25f, 0.5f, 0.125f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = MakeModel();
        Params a(c.flags, 3);
        // The same non-neutral parameters are set for every case, so a stage that ran without its
        // flag would disturb the other cases' results.
        a.inGamma[0] = 2.0;
        for (int j = 0; j < 3; ++j) {
            a.inOffset[j] = 0.1;
            // All three sum offsets go to each output, so an input of 0.1 becomes 0.1 + 3 * 0.1 =
            // 0.4.
            a.sumOffset[j] = 0.1;
        }
        a.outGamma[0] = 2.0;
        a.outGamma[1] = 1.0;
        a.outGamma[2] = 3.0;
        ASSERT_EQ(model->mInit(&a.p), 0);
        // mInit packs the vector; the evaluation below takes its parameters from mParams, so both
        // are set.
        model->mParams = a.p;
        float in[3] = {c.in[0], c.in[1], c.in[2]};
        float out[3];
        model->mExecuteTransform(3, in, out, c.flags, false);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-6);
    }
}

// Every stage with parameters away from their neutral values, against the
// model written out plainly for one patch.
TEST(PowMatModel, EvaluationFollowsEveryStage)
{
    // Reference bias curve. It keeps 0 and 1 in place and takes 0.5 to k: 0.5 / ((1/k - 2) * 0.5 +
    // 1) = k. Only the upper end is limited here.
    auto bias = [](double t, double k) {
        double r = t / ((1.0 / double(float(k)) - 2.0) * (1.0 - t) + 1.0);
        return r > 1.0 ? 1.0 : r;
    };
    auto gain = [](double t, double k) {
        float v = (1.0f / float(k) - 2.0f) * float(1.0 - 2.0 * t);
        double r = (v - t) / (v - 1.0);
        return r > 1.0 ? 1.0 : r;
    };
    auto clamp = [](double t) { return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t); };
    const uint32_t cases[] = {
        kFitInOffset | kFitInBias | kFitInGain | kFitInGamma | kFitOutOffset,
        kFitInBiasCommon | kFitInGainCommon | kFitInGammaCommon | kFitSumOffset | kFitOutOffsetCommon,
        kFitOutBias | kFitOutGain | kFitOutGamma | kFitSumOffset,
        kFitOutBiasCommon | kFitOutGainCommon | kFitOutGammaCommon | kFitOutOffset,
        kFitInBias | kFitInGainCommon | kFitOutBiasCommon | kFitOutGain,
        // A common gain alone sets the per-channel bias aside.
        kFitInBias | kFitInGainCommon | kFitOutBias | kFitOutGainCommon,
    };
    const float in[3] = {0.15f, 0.55f, 0.9f};
    for (uint32_t flags : cases) {
        SCOPED_TRACE(flags);
        auto model = MakeModel();
        Params a(flags, 3);
        const double m[9] = {0.6, 0.3, 0.1, 0.2, 0.7, 0.05, 0.02, 0.1, 0.8};
        std::copy(m, m + 9, a.matrix);
        // The values differ between channels, so using the wrong index changes the result. Common
        // groups read index 0 of the same arrays, for example 0.35 for a common input bias.
        for (int j = 0; j < 3; ++j) {
            a.inOffset[j] = 0.02 * (j + 1);
            a.sumOffset[j] = -0.01 * j;
            a.outOffset[j] = 0.03 - 0.01 * j;
            a.inBias[j] = 0.35 + 0.1 * j;
            a.inGain[j] = 0.6 - 0.05 * j;
            a.inGamma[j] = 0.8 + 0.3 * j;
            a.outBias[j] = 0.45 + 0.05 * j;
            a.outGain[j] = 0.55 - 0.1 * j;
            a.outGamma[j] = 1.2 - 0.2 * j;
        }
        ASSERT_EQ(model->mInit(&a.p), 0);
        model->mParams = a.p;
        // One common flag, for bias or for gain, switches both curves to common parameters. With
        // kFitInBias and kFitInGainCommon only the gain runs, using inGain[0]. The exponents are
        // chosen separately and do not take part in this switch.
        const bool inCommon = flags & (kFitInBiasCommon | kFitInGainCommon);
        const bool outCommon = flags & (kFitOutBiasCommon | kFitOutGainCommon);
        double stage[3];
        for (int j = 0; j < 3; ++j) {
            double t = in[j];
            if (flags & kFitInOffset)
                t += a.inOffset[j];
            const int k = inCommon ? 0 : j;
            if (inCommon ? (flags & kFitInBiasCommon) : (flags & kFitInBias))
                t = bias(t, a.inBias[k]);
            if (inCommon ? (flags & kFitInGainCommon) : (flags & kFitInGain))
                t = gain(t, a.inGain[k]);
            // Clamped first because an offset or a curve can leave 0..1, and std::pow of a
            // negative base with a fractional exponent is NaN.
            if (flags & (kFitInGammaCommon | kFitInGamma))
                t = std::pow(clamp(t), a.inGamma[(flags & kFitInGammaCommon) ? 0 : j]);
            // Rounded to float before the matrix stage, while the matrix sum itself is accumulated
            // in double.
            stage[j] = float(t);
        }
        float out[3];
        float copy[3] = {in[0], in[1], in[2]};
        model->mExecuteTransform(3, copy, out, flags, false);
        for (int i = 0; i < 3; ++i) {
            double o = 0.0;
            for (int j = 0; j < 3; ++j)
                o += stage[j] * m[i * 3 + j];
            // Adds the total over all channels, -0.01 * (0 + 1 + 2) = -0.03, equally to every
            // output.
            if (flags & kFitSumOffset)
                o += a.sumOffset[0] + a.sumOffset[1] + a.sumOffset[2];
            // The per-output offset takes precedence over the common one when both flags are set.
            if (flags & kFitOutOffset)
                o += a.outOffset[i];
            else if (flags & kFitOutOffsetCommon)
                o += a.outOffset[0];
            // The output curves see only 0..1, so the matrix and offsets have to be finished
            // before this clamp.
            double w = clamp(o);
            const int k = outCommon ? 0 : i;
            if (outCommon ? (flags & kFitOutBiasCommon) : (flags & kFitOutBias))
                w = bias(w, a.outBias[k]);
            if (outCommon ? (flags & kFitOutGainCommon) : (flags & kFitOutGain))
                w = gain(w, a.outGain[k]);
            if (flags & (kFitOutGammaCommon | kFitOutGamma))
                w = std::pow(clamp(w), a.outGamma[(flags & kFitOutGammaCommon) ? 0 : i]);
            EXPECT_NEAR(out[i], w, 1e-6) << "output " << i;
        }
    }
}

TEST(PowMatModel, EvaluationReadsNoMoreInputsThanTheModelHas)
{
    auto model = MakeModel();
    // Exactly sized caller arrays: reading a fourth input would overrun them.
    std::vector<double> matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // One array can stand in for all the others because kFitInOffset is the only flag set and the
    // rest are not selected.
    std::vector<double> three(3, 0.1);
    OptimParams p = {0, 3, 0, kFitInOffset, matrix.data(), three.data(), three.data(), three.data(),
                     three.data(), three.data(), three.data(), three.data(), three.data(), three.data()};
    model->mParams = p;
    float in[9] = {0.1f, 0.2f, 0.3f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f};
    float out[9];
    // Nine inputs are offered to a three-channel model. Only the first three may count: 0.1 + 0.1
    // = 0.2 and 0.3 + 0.1 = 0.4, while the 0.9 values have no matrix column or offset.
    model->mExecuteTransform(9, in, out, kFitInOffset, false);
    EXPECT_NEAR(out[0], 0.2, 1e-6);
    EXPECT_NEAR(out[2], 0.4, 1e-6);
    model->mApplyCurves(9, in, out, kFitInOffset, false);
    EXPECT_NEAR(out[1], 0.3, 1e-6);
}

TEST(PowMatModel, BiasAndGainCurves)
{
    auto model = MakeModel();
    Params a(kFitInBiasCommon, 3);
    a.inBias[0] = 0.25; // 1/k - 2 = 2: t / (2 (1 - t) + 1)
    model->mParams = a.p;
    // 0.5 gives 0.5 / (2 * 0.5 + 1) = 0.25, and both ends of the range must stay where they are.
    // The common flag applies inBias[0] to all three channels.
    float in[3] = {0.5f, 0.0f, 1.0f};
    float out[3];
    model->mExecuteTransform(3, in, out, kFitInBiasCommon, false);
    EXPECT_NEAR(out[0], 0.25, 1e-6);
    EXPECT_NEAR(out[1], 0.0, 1e-6);
    EXPECT_NEAR(out[2], 1.0, 1e-6);
    // Gain: 0.5 maps to 0.5 and 1 to 1 for any parameter.
    a.p.flags = kFitInGainCommon;
    a.inGain[0] = 0.3;
    // The new gain is visible through the shared array, but flags is a field of the struct itself,
    // so the struct is assigned again.
    model->mParams = a.p;
    float in2[3] = {0.5f, 1.0f, 0.25f};
    model->mExecuteTransform(3, in2, out, kFitInGainCommon, false);
    EXPECT_NEAR(out[0], 0.5, 1e-6);
    EXPECT_NEAR(out[1], 1.0, 1e-6);
    EXPECT_LT(out[2], 0.25f);
}

TEST(PowMatModel, TransferCurves)
{
    auto model = MakeModel();
    Params a(kFitMatrix, 3);
    model->mParams = a.p;
    std::vector<unsigned short> ramp(256), step(256, 0);
    // 255 * 257 = 65535, so the ramp spans the full 16-bit range and acts as an identity curve.
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<unsigned short>(i * 257);
    // Only the last step rises, from 0 to 65535. An input of 254.5 / 255 falls midway between the
    // last two entries, so interpolation gives 32767.5 before truncation.
    step[255] = 65535;
    unsigned short* curves[3] = {step.data(), ramp.data(), ramp.data()};
    transferFunction t = {3, 256, curves};
    ASSERT_EQ(model->mSetTransferFunction(&t), 0);
    float in[3] = {254.5f / 255.0f, 1.0f, 0.0f};
    float out[3];
    model->mExecuteTransform(3, in, out, kFitMatrix, false);
    EXPECT_NEAR(out[0], 32767.0 / 65535.0, 1e-6); // halfway, truncated to 16 bits
    EXPECT_NEAR(out[1], 1.0, 1e-6);               // t = 1 reads the last entry
    EXPECT_NEAR(out[2], 0.0, 1e-6);

    // A falling curve with one entry per 16-bit value. A single table serves all three outputs:
    // input 1 reads the last entry, 0, and input 0 reads the first, 65535.
    std::vector<unsigned short> big(65536);
    for (int i = 0; i < 65536; ++i)
        big[i] = static_cast<unsigned short>(65535 - i);
    unsigned short* one[1] = {big.data()};
    transferFunction t16 = {1, 65536, one};
    ASSERT_EQ(model->mSetTransferFunction(&t16), 0);
    float in16[3] = {1.0f, 0.0f, 0.5f};
    model->mExecuteTransform(3, in16, out, kFitMatrix, false);
    EXPECT_NEAR(out[0], 0.0, 1e-6);
    EXPECT_NEAR(out[1], 1.0, 1e-6);

    // Two tables cannot be matched to three outputs; one shared table or one per output is
    // accepted.
    unsigned short* two[2] = {ramp.data(), ramp.data()};
    transferFunction t2 = {2, 256, two};
    EXPECT_EQ(model->mSetTransferFunction(&t2), kPowMatCountError);
    transferFunction noTables = {3, 256, nullptr};
    EXPECT_EQ(model->mSetTransferFunction(&noTables), kPowMatCountError);
    // The model keeps the caller's pointer, so the struct and its tables must stay alive while in
    // use. A refused call leaves the previous curves in place.
    EXPECT_EQ(model->mTransfer, &t16);
    EXPECT_EQ(model->mSetTransferFunction(nullptr), 0);
}

// A set whose model colours (identity, flags 1) differ from the references
// by the given lightness offsets, so that every CIE 1976 difference is known.
std::unique_ptr<CollectData> SetWithDifferences(const std::vector<std::pair<const char*, float>>& rows)
{
    std::unique_ptr<CollectData> set(new CollectData());
    set->mAllocate(int(rows.size()));
    set->mDeviceSpace = kSpaceRGB;
    set->mChannels = 3;
    set->mColorSpace = kSpaceLab;
    set->mColorChannels = 3;
    for (size_t i = 0; i < rows.size(); ++i) {
        G_COLOR& e = set->mEntries[i];
        std::strcpy(e.control, rows[i].first);
        // Red rises by 10 per row, so the patches have different colours.
        e.device[0] = 100.0f + 10.0f * i;
        e.device[1] = 120.0f;
        e.device[2] = 90.0f;
        // The identity model gives device / 255 for each output; times 100 this is the XYZ it
        // predicts for the patch.
        XYZCol xyz = {e.device[0] / 255.0f * 100.0f, e.device[1] / 255.0f * 100.0f,
                      e.device[2] / 255.0f * 100.0f};
        XYZ2LabNoLimit(&xyz, &e.Lab);
        // Only L moves, so the CIE 1976 difference is the size of the offset: 3 here means a
        // difference of 3.
        e.Lab.L -= rows[i].second;
    }
    return set;
}

TEST(PowMatModel, ObjectivesAndTheirBestValues)
{
    // dE 1 normal, 3 "LC", 5 "L1" (overall only), 2 "BK".
    auto set = SetWithDifferences({{"N", 1}, {"LC", 3}, {"L1", 5}, {"BK", 2}});
    struct Case {
        int objective;
        double returned;
        double best;
    };
    // The mean is (1 + 3 + 5 + 2) / 4 = 2.75, with "L1" included. Mixed is half the mean plus half
    // the maximum: 0.5 * 2.75 + 0.5 * 5 = 3.875.
    const double mean = 2.75, mixed = 3.875;
    // Objective 3 adds half the "LC" mean, 0.5 * 3, and objective 4 also half the "BK" mean, 0.5 *
    // 2. Objective 5 returns plain mixed and puts its weighted sum only in mBestWeighted, where
    // the "LC" penalty of 15 enters twice: 2.75 + 15 + 17 = 34.75.
    const Case cases[] = {
        {0, mean, mean},
        {1, 5.0, 5.0},
        {2, mixed, mixed},
        {3, mixed + 1.5, mixed + 1.5},
        {4, mixed + 1.5 + 1.0, mixed + 2.5},
        // LC: 3 + 2*3 (|dL| > 2) + 2*3 (dE > 2.86) = 15; BK: 2.
        {5, mixed, mean + 15 + (2 + 15) + 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objective);
        auto model = MakeModel();
        Params a(kFitMatrix, 3);
        ASSERT_EQ(model->mInit(&a.p), 0);
        model->mParams = a.p;
        // The model borrows the set and does not own it: every case hands the same object to a new
        // model.
        model->mData = set.get();
        model->mDeltaEFormula = 0;
        model->mObjective = c.objective;
        // Copies the packed identity matrix, so mFunc scores exactly the model that the set was
        // built around.
        NRVec<double> v(9);
        for (int i = 0; i < 9; ++i)
            v[i] = model->mBestVector[i];
        EXPECT_NEAR(model->mFunc(v), c.returned, 1e-4);
        // Indexed by objective. Objectives 2, 3 and 4 all record their best value in mBestMixed,
        // including the added terms.
        float best[] = {model->mBestMean, model->mBestMax, model->mBestMixed, model->mBestMixed,
                        model->mBestMixed, model->mBestWeighted};
        EXPECT_NEAR(best[c.objective], c.best, 1e-4);
    }

    // "BK" entries without "LC" entries add nothing for the "LC" term.
    auto noLC = SetWithDifferences({{"N", 1}, {"BK", 2}});
    auto model = MakeModel();
    Params a(kFitMatrix, 3);
    ASSERT_EQ(model->mInit(&a.p), 0);
    model->mParams = a.p;
    model->mData = noLC.get();
    model->mDeltaEFormula = 0;
    model->mObjective = 5;
    NRVec<double> v(9);
    for (int i = 0; i < 9; ++i)
        v[i] = model->mBestVector[i];
    model->mFunc(v);
    // The mean (1 + 2) / 2 = 1.5 plus the "BK" mean 2.
    EXPECT_NEAR(model->mBestWeighted, 1.5 + 2.0, 1e-4);

    // The grey-balance objective: mixed plus the mean of the "GB" entries ("GBW" included).
    auto greys = SetWithDifferences({{"N", 1}, {"GB", 3}, {"GBW", 5}});
    model->mData = greys.get();
    model->mObjective = kPowMatObjectiveGreyBalance;
    // The previous objective left 3.5 here, lower than the 8 expected now, so the stored best is
    // raised to let the new value replace it.
    model->mBestWeighted = 1000.0f;
    // Mean 3 and maximum 5 give mixed 4; the grey entries average (3 + 5) / 2 = 4, for a total of
    // 8.
    EXPECT_NEAR(model->mFunc(v), 0.5 * 3.0 + 0.5 * 5.0 + 4.0, 1e-4);
    EXPECT_NEAR(model->mBestWeighted, 8.0, 1e-4);
}

TEST(PowMatModel, ReportOfTheCurrentModel)
{
    auto set = SetWithDifferences({{"N", 1}, {"LC", 3}, {"L1", 5}});
    auto model = MakeModel();
    Params a(kFitMatrix, 3);
    model->mParams = a.p;
    model->mData = set.get();
    model->mDeltaEFormula = 0;
    // -5 marks fields that are never written, as distinct from -1, which the report uses for a
    // group without entries. stdDevDE is expected to keep its -5.
    DeltaE_Report report = {-5, -5, -5, -5, -5, -5, -5};
    // Shorter than the set of three patches; the count passed along limits how many values are
    // written.
    double perPatch[2] = {0, 0};
    model->mComputeDeltaE(&report, perPatch, 2);
    EXPECT_NEAR(report.meanDE, 3.0, 1e-4);
    EXPECT_NEAR(report.maxDE, 5.0, 1e-4);
    // Only the "LC" patch counts here; including "L1" would give 4.
    EXPECT_NEAR(report.controlMeanDE, 3.0, 1e-4);
    EXPECT_EQ(report.blackMeanDE, -1.0f);
    EXPECT_EQ(report.stdDevDE, -5.0f);
    EXPECT_NEAR(perPatch[1], 3.0, 1e-4);

    // An empty set reports 0, not 0 / 0, and is refused as a fit.
    CollectData empty;
    model->mData = &empty;
    model->mComputeDeltaE(&report, nullptr, 0);
    EXPECT_EQ(report.meanDE, 0.0f);
    EXPECT_EQ(model->mComputeMatrix(&empty, &a.p, &report, nullptr, 0), kResultEmptyOrNotSpectral);
}

// Global because the progress callbacks are plain functions with no context argument. The fixture
// clears all three before each test.
std::vector<int> gProgress;
int gAbortAfter = -1; // polls that answer 0 before the abort; -1 never
int gAbortPolls = 0;

void RecordProgress(int done, int total)
{
    EXPECT_EQ(total, 100);
    gProgress.push_back(done);
}

int AbortPoll()
{
    // With gAbortAfter = 3, polls one to three answer 0 and the fourth answers 1. The counter
    // moves only while an abort is armed, since a negative limit ends the condition first.
    return (gAbortAfter >= 0 && gAbortPolls++ >= gAbortAfter) ? 1 : 0;
}

class PowMatFit : public testing::Test {
protected:
    void SetUp() override
    {
        gProgress.clear();
        gAbortAfter = -1;
        gAbortPolls = 0;
        // Loaded anew for each test because tests may change the entries. A fatal failure here
        // keeps the test body from running.
        mSet = fittest::MergedColorChecker();
        ASSERT_TRUE(mSet);
    }
    std::unique_ptr<CollectData> mSet;
    PROGRESS mProgress = {RecordProgress, AbortPoll, 0, 100, 100};
};

// Camera RGB made through a known matrix and power is fitted back.
TEST_F(PowMatFit, RecoversAKnownCameraModel)
{
    auto model = MakeModel(&mProgress);
    Params a(kFitMatrix | kFitInGammaCommon, 3);
    model->mDeltaEFormula = 2;
    model->mObjective = 0;
    DeltaE_Report report = {-5, -5, -5, -5, -5, -5, -5};
    // One value for each of the chart's 24 patches.
    double perPatch[24];
    ASSERT_EQ(model->mComputeMatrix(mSet.get(), &a.p, &report, perPatch, 24), 0);
    EXPECT_NEAR(report.meanDE, 0.0, 0.05);
    EXPECT_NEAR(report.maxDE, 0.0, 0.2);
    // -1 because the chart has no "LC" entries, whereas -5 would mean the field was not written.
    EXPECT_EQ(report.controlMeanDE, -1.0f);
    EXPECT_NEAR(a.inGamma[0], fittest::kCameraPower, 0.01);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a.matrix[i * 3 + j], fittest::kCameraToXYZ[i][j], 0.01);

    // Progress: iteration 0 reports the range start, iteration 1 reports 20,
    // the values never fall, and convergence reports 100 last.
    ASSERT_GE(gProgress.size(), 3u);
    EXPECT_EQ(gProgress[0], 0);
    EXPECT_EQ(gProgress[1], 20);
    EXPECT_EQ(gProgress.back(), 100);
    for (size_t i = 1; i < gProgress.size(); ++i)
        EXPECT_GE(gProgress[i], gProgress[i - 1]);
}

// An anchored fit gives the anchor's XYZ exactly from its inputs, also where
// the chart's reference says otherwise, with and without output curves, and
// keeps it when the fitted vector is saved and restored.
TEST_F(PowMatFit, AnchorHoldsThroughFitAndRestore)
{
    const int white = 18; // the ColorChecker's white
    // The same division by 255 that turns the chart's device values into model inputs, so the
    // anchor matches the white patch.
    const float in[3] = {mSet->mEntries[white].device[0] / 255.0f, mSet->mEntries[white].device[1] / 255.0f,
                         mSet->mEntries[white].device[2] / 255.0f};
    XYZCol xyz;
    ASSERT_EQ(mSet->mXYZ_Entry(white, &xyz), 0);
    // A pinker white than the reference's.
    const double anchor[3] = {1.03 * xyz.X / 100.0, xyz.Y / 100.0, 0.97 * xyz.Z / 100.0};
    const uint32_t flagSets[] = {kFitMatrix | kFitInGammaCommon,
                                 kFitMatrix | kFitOutOffsetCommon | kFitOutBiasCommon | kFitOutGainCommon
                                     | kFitOutGammaCommon};
    for (uint32_t flags : flagSets) {
        SCOPED_TRACE(flags);
        auto model = MakeModel();
        // Set before the fit, so that the search runs with the constraint in force. The anchor is
        // on the 0..1 scale of the model's outputs, hence the division of XYZ by 100 above.
        model->mSetAnchor(in, 3, anchor);
        Params a(flags, 3);
        model->mDeltaEFormula = 2;
        DeltaE_Report report = {-5, -5, -5, -5, -5, -5, -5};
        ASSERT_EQ(model->mComputeMatrix(mSet.get(), &a.p, &report, nullptr, 0), 0);
        // The rest of the chart follows the moved white without coming apart.
        EXPECT_LT(report.meanDE, 3.0);
        float input[3] = {in[0], in[1], in[2]}, out[3];
        model->mExecuteTransform(3, input, out, flags, false);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], anchor[k], 1e-5) << k;

        double v[kPowMatMaxValues];
        int count = 0, n = 0;
        unsigned f = 0;
        model->mGetVector(v, &count, &n, &f);
        auto restored = MakeModel();
        // The saved vector carries only values, channel count and flags, so the anchor has to be
        // supplied again, here before mSetVector.
        restored->mSetAnchor(in, 3, anchor);
        ASSERT_EQ(restored->mSetVector(v, 0, n, f), 0);
        restored->mExecuteTransform(3, input, out, flags, false);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], anchor[k], 1e-5) << k;
    }
}

TEST_F(PowMatFit, ProgressWithinASubRange)
{
    auto model = MakeModel(&mProgress);
    // The fit's own 0..100 is scaled into this range, so its start is reported as 40 and nothing
    // may pass 60.
    model->mProgressFrom = 40;
    model->mProgressTo = 60;
    Params a(kFitMatrix, 3);
    DeltaE_Report report = {};
    ASSERT_EQ(model->mComputeMatrix(mSet.get(), &a.p, &report, nullptr, 0), 0);
    ASSERT_GE(gProgress.size(), 2u);
    EXPECT_EQ(gProgress[0], 40);
    EXPECT_EQ(gProgress[1], 44); // 40 + 20 * 20 / 100
    for (int v : gProgress) {
        EXPECT_GE(v, 40);
        EXPECT_LE(v, 60);
    }
}

TEST_F(PowMatFit, AbortStopsTheFitAndLeavesTheReport)
{
    struct Case {
        const char* name;
        int answeredPolls;
    };
    const Case cases[] = {{"at once", 0}, {"inside the fit", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case because SetUp runs once per test, not once per loop pass.
        gAbortAfter = c.answeredPolls;
        gAbortPolls = 0;
        auto model = MakeModel(&mProgress);
        Params a(kFitMatrix | kFitInGammaCommon, 3);
        DeltaE_Report report = {-7, -7, -7, -7, -7, -7, -7};
        const DeltaE_Report before = report;
        EXPECT_EQ(model->mComputeMatrix(mSet.get(), &a.p, &report, nullptr, 0), -1);
        // Compares the whole struct, so a change to any field counts, not just to the means.
        EXPECT_EQ(std::memcmp(&report, &before, sizeof(report)), 0);
        // Exactly one poll answered 1: after an abort the fit has to stop without asking again.
        EXPECT_EQ(gAbortPolls, c.answeredPolls + 1);
        if (c.answeredPolls == 0) {
            // No line search ran: the arrays hold the start values.
            EXPECT_EQ(a.inGamma[0], 1.0);
            EXPECT_EQ(a.matrix[0], 1.0);
            EXPECT_EQ(a.matrix[1], 0.0);
        }
    }
}

// Starting at an exact fit, the first pass of line searches finds nothing
// better: iteration 0 reports the range start, then 100 once more.
TEST_F(PowMatFit, ConvergenceInTheFirstIterationReportsCompletion)
{
    auto exact = SetWithDifferences({{"N", 0}, {"LC", 0}, {"N", 0}});
    auto model = MakeModel(&mProgress);
    model->mDeltaEFormula = 0;
    Params a(kFitMatrix, 3);
    DeltaE_Report report = {-5, -5, -5, -5, -5, -5, -5};
    ASSERT_EQ(model->mComputeMatrix(exact.get(), &a.p, &report, nullptr, 0), 0);
    EXPECT_EQ(gProgress, (std::vector<int>{0, 100}));
    EXPECT_EQ(report.meanDE, 0.0f);
    // The "LC" entry makes this a real mean of 0 instead of the -1 of a set without such entries.
    EXPECT_EQ(report.controlMeanDE, 0.0f);
}

// A parameter that no patch reaches leaves the objective flat along its
// direction; the fit still ends and fits the other parameters.
TEST_F(PowMatFit, FlatDirectionDoesNotStopTheFit)
{
    // With the third input at 0, matrix elements 2, 5 and 8 are multiplied by 0, so no value of
    // theirs changes the objective.
    for (int i = 0; i < mSet->mCount; ++i)
        mSet->mEntries[i].device[2] = 0.0f;
    auto model = MakeModel();
    Params a(kFitMatrix, 3);
    DeltaE_Report report = {-5, -5, -5, -5, -5, -5, -5};
    ASSERT_EQ(model->mComputeMatrix(mSet.get(), &a.p, &report, nullptr, 0), 0);
    // Checked on its own so that a NaN or infinite result is reported as such.
    EXPECT_TRUE(std::isfinite(report.meanDE));
    EXPECT_GE(report.meanDE, 0.0f);
    for (double v : a.matrix)
        EXPECT_TRUE(std::isfinite(v));
}

// A model that fitted one set fits the next, from where the first fit
// ended, exactly as a new model would: nothing of the first minimisation's
// points is taken for the second's.
TEST_F(PowMatFit, ASecondFitStartsAfresh)
{
    auto other = fittest::MergedColorChecker();
    ASSERT_TRUE(other);
    // Brighter inputs, limited to the 8-bit range, give the second set a different best fit from
    // the first.
    for (int i = 0; i < other->mCount; ++i)
        for (int j = 0; j < 3; ++j)
            other->mEntries[i].device[j] = std::min(255.0f, other->mEntries[i].device[j] * 1.1f);
    // A lambda returning void so that ASSERT_EQ can be used. A failure there leaves only the
    // lambda, and the test goes on.
    auto fit = [&](PowMat* model, CollectData* set, Params* a, DeltaE_Report* report) {
        model->mDeltaEFormula = 2;
        model->mObjective = 0;
        ASSERT_EQ(model->mComputeMatrix(set, &a->p, report, nullptr, 0), 0);
    };
    auto reused = MakeModel();
    Params first(kFitMatrix | kFitInGammaCommon, 3);
    DeltaE_Report report = {};
    fit(reused.get(), mSet.get(), &first, &report);
    Params second(kFitMatrix | kFitInGammaCommon, 3), fresh(kFitMatrix | kFitInGammaCommon, 3);
    // Both fits start from the first result, so the only difference left between them is what the
    // reused model still holds. These flags use nine matrix values and one exponent; the other
    // parameters are already equal.
    for (Params* p : {&second, &fresh}) {
        std::copy(first.matrix, first.matrix + 9, p->matrix);
        p->inGamma[0] = first.inGamma[0];
    }
    DeltaE_Report secondReport = {}, freshReport = {};
    fit(reused.get(), other.get(), &second, &secondReport);
    auto model = MakeModel();
    fit(model.get(), other.get(), &fresh, &freshReport);
    EXPECT_EQ(secondReport.meanDE, freshReport.meanDE);
    EXPECT_EQ(secondReport.maxDE, freshReport.maxDE);
    // Compared bit by bit, as the same start and data must lead through the same steps; a
    // tolerance could hide leftover state.
    EXPECT_EQ(std::memcmp(second.matrix, fresh.matrix, sizeof second.matrix), 0);
    EXPECT_EQ(second.inGamma[0], fresh.inGamma[0]);
    // Shows that the second fit really moved away from its start; otherwise the equalities above
    // would hold trivially.
    EXPECT_NE(second.inGamma[0], first.inGamma[0]);
}

} // namespace
