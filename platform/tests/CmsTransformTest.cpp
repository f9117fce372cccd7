/*
 * Checks colour transforms by their results: known colours against CIE formulas and published
 * numbers, the 16-bit encodings, the rendering intents, the cache, use from several threads and
 * the codes for refused requests. The fixture makes an sRGB, a Lab and an XYZ profile for each
 * test and watches the LittleCMS error count. Tests either create a transform directly or get a
 * shared one from the cache, whose contents outlive a single test.
 */
#include "CmsTransform.h"

#include <cmath>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "CmsProfile.h"
#include "CmsStatus.h"
#include "CmsTags.h"

namespace {

const uint32_t kRgb = CmsSig('R', 'G', 'B', ' ');

// Makes the profiles afresh for each test; if one can't be made, the fatal assertion in SetUp
// keeps the test body from running. A test that expects a LittleCMS error has to set mErrors again
// before TearDown compares the counts.
class platform_CmsTransform : public testing::Test {
protected:
    void SetUp() override
    {
        mErrors = CmsErrorCount();
        mSrgb = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
        mLab = CmsProfile::makeLab(4, "Generic Lab Profile", "", nullptr);
        mXyz = CmsProfile::makeXyz("Generic XYZ Profile", "", nullptr);
        ASSERT_TRUE(mSrgb && mLab && mXyz);
    }
    void TearDown() override { EXPECT_EQ(CmsErrorCount(), mErrors) << "unexpected LittleCMS error"; }

    // sRGB 16-bit to Lab doubles at one intent.
    std::vector<double> toLab(const CmsProfile& rgb, const std::vector<uint16_t>& in, int intent)
    {
        std::shared_ptr<const CmsTransform> t = CmsTransform::create(
            rgb, *mLab, CmsDeviceFormat(kRgb, 2), CmsLabFormat(CmsEncoding::LabDouble), intent, CmsQualityBest);
        EXPECT_TRUE(t);
        // One double per input sample, three to a pixel. If no transform could be made, the zeros
        // are returned and the failure is already recorded.
        std::vector<double> out(in.size());
        if (t) {
            EXPECT_EQ(t->apply(in.data(), out.data(), in.size() / 3), CmsOk);
        }
        return out;
    }

    unsigned long mErrors = 0;
    std::unique_ptr<CmsProfile> mSrgb, mLab, mXyz;
};

// CIE lightness of sRGB grey levels, from the sRGB curve and L* formula.
double lightnessOfSrgb(double v)
{
    // Undoes the sRGB curve. For 128 / 255 the linear value is about 0.216, which the next line
    // turns into a lightness of about 53.59.
    const double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    return lin > 216.0 / 24389.0 ? 116.0 * std::cbrt(lin) - 16.0 : lin * 24389.0 / 27.0;
}

TEST_F(platform_CmsTransform, SrgbToLabAgreesWithPublishedValues)
{
    // White, black, mid grey and red. 32896 is 128 * 257, so as a fraction of 65535 it is exactly
    // 128 / 255, the value given to lightnessOfSrgb below.
    const std::vector<uint16_t> in = {65535, 65535, 65535, 0, 0, 0, 32896, 32896, 32896, 65535, 0, 0};
    const std::vector<double> lab = toLab(*mSrgb, in, 1);
    EXPECT_NEAR(lab[0], 100.0, 0.01);
    EXPECT_NEAR(lab[1], 0.0, 0.01);
    EXPECT_NEAR(lab[2], 0.0, 0.01);
    EXPECT_NEAR(lab[3], 0.0, 0.01);
    EXPECT_NEAR(lab[6], lightnessOfSrgb(128.0 / 255.0), 0.05);
    EXPECT_NEAR(lab[7], 0.0, 0.05);
    EXPECT_NEAR(lab[8], 0.0, 0.05);
    // sRGB red in D50 Lab (Bradford-adapted): 54.29, 80.80, 69.89.
    EXPECT_NEAR(lab[9], 54.29, 0.3);
    EXPECT_NEAR(lab[10], 80.80, 0.5);
    EXPECT_NEAR(lab[11], 69.89, 0.5);
}

TEST_F(platform_CmsTransform, SixteenBitEncodingsOfLabAndXyz)
{
    const uint16_t white[3] = {65535, 65535, 65535};
    uint16_t lab[3] = {};
    std::shared_ptr<const CmsTransform> t = CmsTransform::create(
        *mSrgb, *mLab, CmsDeviceFormat(kRgb, 2), CmsLabFormat(CmsEncoding::Lab16), 1, CmsQualityBest);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->apply(white, lab, 1), CmsOk);
    // L 100 is 65535; a, b 0 are 32768.
    EXPECT_NEAR(lab[0], 65535, 2);
    EXPECT_NEAR(lab[1], 32768, 2);
    EXPECT_NEAR(lab[2], 32768, 2);

    uint16_t xyz[3] = {};
    t = CmsTransform::create(*mSrgb, *mXyz, CmsDeviceFormat(kRgb, 2), CmsXyzFormat(CmsEncoding::Xyz16), 1,
                             CmsQualityBest);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->apply(white, xyz, 1), CmsOk);
    // D50 white 96.42, 100, 82.49 with 65535 standing for 200.
    EXPECT_NEAR(xyz[0] * 200.0 / 65535.0, 96.42, 0.05);
    EXPECT_NEAR(xyz[1] * 200.0 / 65535.0, 100.0, 0.05);
    EXPECT_NEAR(xyz[2] * 200.0 / 65535.0, 82.49, 0.05);

    // Lab words through the Lab profile come back unchanged, in place.
    uint16_t words[] = {65535, 32768, 32768, 0, 32768, 32768, 30000, 20000, 45000};
    // Copied beforehand because the transform overwrites words: input and output are the same
    // buffer.
    const std::vector<uint16_t> expected(std::begin(words), std::end(words));
    t = CmsTransform::create(*mLab, *mLab, CmsLabFormat(CmsEncoding::Lab16), CmsLabFormat(CmsEncoding::Lab16), 1,
                             CmsQualityNormal);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->apply(words, words, 3), CmsOk);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(words[i], expected[i], 1) << i;
}

// Checks the mapping of intents first as a number and then by its effect on colours. Anything
// outside 0 to 3 must act as 0.
TEST_F(platform_CmsTransform, IntentsIndexATableAndOthersActAsPerceptual)
{
    struct Case {
        int intent;
        int applied;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}, {1000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intent);
        EXPECT_EQ(CmsTransform::intentIndex(c.intent), c.applied);
    }

    // Absolute colorimetric keeps the media white: a D65 'wtpt' written into
    // the profile reaches the next transform.
    CmsProfile rgb = *mSrgb;
    const double d65[3] = {0.9505, 1.0, 1.0890};
    std::vector<uint8_t> tag(20, 0);
    CmsPutU32(tag.data(), CmsSig('X', 'Y', 'Z', ' '));
    // Stores each value as signed 16.16 fixed point, rounded to nearest: 0.9505 * 65536 is
    // 62291.97 and becomes 62292.
    for (int i = 0; i < 3; ++i)
        CmsPutU32(tag.data() + 8 + 4 * i, uint32_t(int32_t(std::floor(d65[i] * 65536.0 + 0.5))));
    ASSERT_EQ(rgb.writeTag(CmsSig('w', 't', 'p', 't'), tag.data(), tag.size()), CmsOk);

    const std::vector<uint16_t> white = {65535, 65535, 65535};
    const std::vector<double> rel = toLab(rgb, white, 1);
    // Intent 3 keeps the colour of the medium, so the same white that is neutral at intent 1 now
    // comes out bluish.
    const std::vector<double> abs = toLab(rgb, white, 3);
    EXPECT_NEAR(rel[0], 100.0, 0.01);
    EXPECT_NEAR(rel[1], 0.0, 0.01);
    // Lab of D65 against the D50 white, from the CIE formula.
    auto f = [](double t) { return std::cbrt(t); };
    const double w50[3] = {0.9642, 1.0, 0.8249};
    EXPECT_NEAR(abs[0], 100.0, 0.05);
    // The cube root alone is enough, as these ratios lie far above the formula's linear part.
    // Expected are about -2.38 here and -19.40 for b.
    EXPECT_NEAR(abs[1], 500.0 * (f(d65[0] / w50[0]) - f(1.0)), 0.1);
    EXPECT_NEAR(abs[2], 200.0 * (f(1.0) - f(d65[2] / w50[2])), 0.1);

    // Out-of-range intents give what perceptual gives.
    const std::vector<uint16_t> colours = {1000, 30000, 60000, 50000, 2000, 9000};
    EXPECT_EQ(toLab(*mSrgb, colours, 4), toLab(*mSrgb, colours, 0));
    EXPECT_EQ(toLab(*mSrgb, colours, -1), toLab(*mSrgb, colours, 0));
}

TEST_F(platform_CmsTransform, CacheReturnsTheSameTransformUntilTheBytesChange)
{
    // The cache is shared by the whole process, so entries from earlier tests are dropped first.
    CmsTransform::clearCache();
    const CmsFormat in = CmsDeviceFormat(kRgb, 2);
    const CmsFormat out = CmsLabFormat(CmsEncoding::LabDouble);
    // Held to the end of the test, so its address can't be reused by a later transform and the
    // comparisons by pointer stay meaningful.
    std::shared_ptr<const CmsTransform> a = CmsTransform::cached(*mSrgb, *mLab, in, out, 1, CmsQualityBest);
    std::shared_ptr<const CmsTransform> b = CmsTransform::cached(*mSrgb, *mLab, in, out, 1, CmsQualityBest);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    // Same bytes in another object share the entry.
    CmsProfile copy = *mSrgb;
    EXPECT_EQ(CmsTransform::cached(copy, *mLab, in, out, 1, CmsQualityBest), a);
    // Another intent, another format, changed bytes: new entries.
    EXPECT_NE(CmsTransform::cached(*mSrgb, *mLab, in, out, 3, CmsQualityBest), a);
    EXPECT_NE(CmsTransform::cached(*mSrgb, *mLab, CmsDeviceFormat(kRgb, 1), out, 1, CmsQualityBest), a);
    CmsHeader h = copy.header();
    // Changes a header field only. The requested intent stays 1, so a new entry shows that the key
    // follows the profile's bytes.
    h.renderingIntent = 2;
    ASSERT_EQ(copy.setHeader(h), CmsOk);
    EXPECT_NE(CmsTransform::cached(copy, *mLab, in, out, 1, CmsQualityBest), a);

    // The cache stays bounded.
    for (int i = 0; i < 40; ++i) {
        // Gives different bytes on each round, 40 profiles in all, which is more than the 32
        // entries allowed.
        h.renderingIntent = uint32_t(i);
        ASSERT_EQ(copy.setHeader(h), CmsOk);
        ASSERT_TRUE(CmsTransform::cached(copy, *mLab, in, out, 1, CmsQualityBest));
    }
    EXPECT_LE(CmsTransform::cacheSize(), 32u);
}

TEST_F(platform_CmsTransform, OneTransformServesSeveralThreads)
{
    std::shared_ptr<const CmsTransform> t = CmsTransform::cached(
        *mSrgb, *mLab, CmsDeviceFormat(kRgb, 2), CmsLabFormat(CmsEncoding::Lab16), 0, CmsQualityBest);
    ASSERT_TRUE(t);
    std::vector<uint16_t> in(3 * 4096);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint16_t((i * 7919) & 0xFFFF);
    std::vector<uint16_t> expected(in.size());
    // The reference result, computed before other threads use the transform.
    ASSERT_EQ(t->apply(in.data(), expected.data(), 4096), CmsOk);
    // Sized in full before the threads start, so no buffer moves while one is writing to it, and
    // each thread has its own.
    std::vector<std::vector<uint16_t>> results(4, std::vector<uint16_t>(in.size()));
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&t, &in, &r] { t->apply(in.data(), r.data(), 4096); });
    for (auto& th : threads)
        th.join();
    for (const auto& r : results)
        EXPECT_EQ(r, expected);
}

TEST_F(platform_CmsTransform, RefusedRequestsGiveCodesAndTheLogKeepsLittleCmsText)
{
    int status = 0;
    // Formats that do not fit their space are refused before LittleCMS.
    EXPECT_FALSE(CmsTransform::create(*mSrgb, *mLab, CmsLabFormat(CmsEncoding::Lab16), CmsDeviceFormat(kRgb, 2), 0,
                                      0, &status));
    EXPECT_EQ(status, CmsErrBadArgument);
    EXPECT_FALSE(CmsTransform::create({mSrgb.get()}, {0}, CmsDeviceFormat(kRgb, 2),
                                      CmsLabFormat(CmsEncoding::Lab16), 0, &status));
    EXPECT_EQ(status, CmsErrBadArgument);

    // The format has to match the profile's colour space: CMYK samples can't feed an RGB profile.
    EXPECT_FALSE(CmsTransform::create(*mSrgb, *mLab, CmsDeviceFormat(CmsSig('C', 'M', 'Y', 'K'), 2),
                                      CmsLabFormat(CmsEncoding::Lab16), 0, 0, &status));
    EXPECT_EQ(status, CmsErrBadArgument);

    // A red colorant of the wrong type: LittleCMS refuses and says why.
    CmsProfile broken = *mSrgb;
    std::vector<uint8_t> textTag(20, 0);
    CmsPutU32(textTag.data(), CmsSig('t', 'e', 'x', 't'));
    // Accepted, since writeTag doesn't compare a tag's type with its signature. The fault shows
    // only when a transform is built.
    ASSERT_EQ(broken.writeTag(CmsSig('r', 'X', 'Y', 'Z'), textTag.data(), textTag.size()), CmsOk);
    // Empties the last error, so the code and text read below must come from the next call.
    CmsClearLastError();
    EXPECT_FALSE(CmsTransform::create(broken, *mLab, CmsDeviceFormat(kRgb, 2), CmsLabFormat(CmsEncoding::Lab16), 0,
                                      0, &status));
    EXPECT_EQ(status, CmsErrTransform);
    unsigned code = 0;
    std::string text;
    EXPECT_TRUE(CmsLastError(&code, &text));
    EXPECT_NE(code, 0u);
    EXPECT_FALSE(text.empty());
    mErrors = CmsErrorCount();  // that error was expected
}

} // namespace
