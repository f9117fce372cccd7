/*
 * Checks Patch from the empty state through Lab, XYZ and spectral reference colours to measured
 * channels, device bytes and roles. The spectral tests follow the order of a reference load: set
 * the spectrum, scale percentages to fractions, then resample to the common grid. Other tests fix
 * what reads and stores outside the arrays do, and that a patch keeps a shared context alive.
 */
#include "patch.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ciecolor.h"
#include "csContext.h"
#include "csSpectrum.h"

namespace {

TEST(Patch, NewPatchIsEmpty)
{
    const Patch p;
    EXPECT_TRUE(p.name().isEmpty());
    EXPECT_TRUE(p.control().isEmpty());
    EXPECT_EQ(p.type(), PatchIF::PatchNormal);
    EXPECT_EQ(p.primary(), PatchIF::PrimaryNone);
    EXPECT_EQ(p.lab(0), 0.0);
    EXPECT_EQ(p.xyz(1), 0.0);
    EXPECT_FALSE(p.hasSpectrum());
    EXPECT_EQ(p.spectrum(), nullptr);
    EXPECT_EQ(p.spMin(), 0);
    EXPECT_EQ(p.spMax(), 0);
    EXPECT_EQ(p.spInc(), 0);
    EXPECT_EQ(p.devColor(0), 0);
    EXPECT_EQ(p.sampledColor(0), 0.0);
    EXPECT_EQ(p.sampledC1Tif(0), 0.0);
    EXPECT_EQ(p.sampledShading(0), 0.0);
    EXPECT_EQ(p.numInputChannels(), 0);
    EXPECT_EQ(p.stddev(), 0.0);
    EXPECT_EQ(p.stddevC1Tif(), 0.0);
    EXPECT_EQ(p.stddevShading(), 0.0);
}

TEST(Patch, LabAndXYZReferenceColours)
{
    Patch p;
    p.setLab(50, -12.5, 3);
    EXPECT_FALSE(p.hasSpectrum());
    // A reference colour without a spectrum answers -1 for the grid, while a patch with no
    // reference colour at all answers 0.
    EXPECT_EQ(p.spMin(), -1);
    EXPECT_EQ(p.spMax(), -1);
    EXPECT_EQ(p.spInc(), -1);
    // 50 and -12.5 have exact float forms, so passing through the float fields of CIEColor loses
    // nothing. The 82.521 further down has none and is therefore compared as float.
    EXPECT_DOUBLE_EQ(p.lab(0), 50.0);
    EXPECT_DOUBLE_EQ(p.lab(1), -12.5);
    // CIE: Y = 100 ((L + 16) / 116)^3 above L 8.
    EXPECT_NEAR(p.xyz(1), 18.4187, 1e-3);
    EXPECT_EQ(p.lab(3), 0.0);
    EXPECT_EQ(p.xyz(-1), 0.0);

    // The D50 white of the standard context gives L 100, a and b 0.
    p.setXYZ(96.422, 100, 82.521);
    EXPECT_NEAR(p.lab(0), 100.0, 1e-3);
    EXPECT_NEAR(p.lab(1), 0.0, 1e-3);
    EXPECT_NEAR(p.lab(2), 0.0, 1e-3);
    EXPECT_FLOAT_EQ(float(p.xyz(2)), 82.521f);
}

TEST(Patch, SpectralReferenceColour)
{
    Patch p;
    // The values are percentages despite the name: 95 stands for a reflectance of 0.95, which
    // scaling by 0.01 produces.
    const std::vector<double> ones(36, 95.0);
    p.setSpect(ones.data(), 36, 380, 10, CIEColor::stdContext_);
    ASSERT_TRUE(p.hasSpectrum());
    EXPECT_EQ(p.spMin(), 380);
    EXPECT_EQ(p.spMax(), 730);
    EXPECT_EQ(p.spInc(), 10);

    p.scaleSpect(0.01);
    ASSERT_TRUE(p.hasSpectrum());
    EXPECT_FLOAT_EQ(p.spectrum()->values_[0], 0.95f);
    EXPECT_EQ(p.spMin(), 380);
    EXPECT_EQ(p.spInc(), 10);

    p.normSpect(31, 400, 10);
    EXPECT_EQ(p.spMin(), 400);
    // 31 values from 400 by 10 end at 400 + 30 * 10 = 700.
    EXPECT_EQ(p.spMax(), 700);
    EXPECT_EQ(p.spectrum()->numEntries(), 31u);
    // A flat 95 % reflectance is a neutral of lightness 98 (CIE L of Y 95).
    EXPECT_NEAR(p.lab(0), 116.0 * std::cbrt(0.95) - 16.0, 0.05);
    EXPECT_NEAR(p.lab(1), 0.0, 0.05);

    // scaleSpect leaves non-spectral colours and empty patches alone.
    Patch lab;
    lab.setLab(40, 1, 2);
    lab.scaleSpect(0.01);
    EXPECT_DOUBLE_EQ(lab.lab(0), 40.0);
    Patch empty;
    empty.scaleSpect(0.01);
    empty.normSpect(31, 400, 10);
    EXPECT_FALSE(empty.hasSpectrum());
}

TEST(Patch, SpectralColourKeepsItsContextAlive)
{
    // A reflectance that is not flat, so the illuminant matters.
    std::vector<double> ramp(31);
    for (int k = 0; k < 31; ++k)
        ramp[k] = 0.1 + 0.8 * k / 30.0;

    Patch p;
    std::shared_ptr<csContext> context = std::make_shared<csContext>(csContext::IllumA, csContext::Observer2Degree);
    p.setSpect(ramp.data(), 31, 400, 10, std::shared_ptr<const csContext>(context));
    const double L = p.lab(0), a = p.lab(1), b = p.lab(2);
    // From here the patch holds the only reference to the context. Had it kept just a raw pointer,
    // the next recomputation would read freed memory.
    context.reset();

    // A new colour on the load's context, made after the caller let it go.
    p.scaleSpect(1.0);
    // Factor 1.0 leaves the spectrum as it was, so Lab must come out as before if the same context
    // was used.
    EXPECT_FLOAT_EQ(float(p.lab(0)), float(L));
    EXPECT_FLOAT_EQ(float(p.lab(1)), float(a));
    EXPECT_FLOAT_EQ(float(p.lab(2)), float(b));

    // On the standard context (D50) the same reflectance reads differently.
    p.setContext(nullptr);
    // L is left out because the change of illuminant shows mainly in a and b.
    EXPECT_GT(std::fabs(p.lab(1) - a) + std::fabs(p.lab(2) - b), 1.0);
}

TEST(Patch, MeasuredChannels)
{
    Patch p;
    p.setNumInputChannels(3);
    p.setSampledColor(2, 5.0);
    p.setSampledC1Tif(0, 6.0);
    p.setSampledShading(1, 7.0);
    // Only the count drops; the arrays keep three entries, so index 2 still reads 5.
    p.setNumInputChannels(1);
    EXPECT_EQ(p.numInputChannels(), 1);
    EXPECT_EQ(p.sampledColor(2), 5.0);
    // Growing again copies just the values below the current count of 1. Index 0 survives, while
    // index 2 starts again at 0.
    p.setNumInputChannels(4);
    EXPECT_EQ(p.numInputChannels(), 4);
    EXPECT_EQ(p.sampledColor(2), 0.0);
    EXPECT_EQ(p.sampledC1Tif(0), 6.0);
    EXPECT_EQ(p.sampledShading(1), 0.0);

    // Stores and reads outside the arrays are ignored.
    p.setSampledColor(4, 1.0);
    p.setSampledC1Tif(-1, 1.0);
    p.setSampledShading(100, 1.0);
    // Index 4 is the first one past the four channels; a read outside gives 0 just as a store
    // there does nothing.
    EXPECT_EQ(p.sampledColor(4), 0.0);
    EXPECT_EQ(p.sampledC1Tif(-1), 0.0);
    EXPECT_EQ(p.sampledShading(100), 0.0);

    p.setStddev(1.5);
    p.setStddevC1Tif(2.5);
    p.setStddevShading(3.5);
    EXPECT_EQ(p.stddev(), 1.5);
    EXPECT_EQ(p.stddevC1Tif(), 2.5);
    EXPECT_EQ(p.stddevShading(), 3.5);
}

TEST(Patch, DeviceColourAndRoles)
{
    Patch p;
    p.setNumDevChannels(3);
    p.setDevColor(0, 255);
    p.setDevColor(2, 7);
    // Stores at 3 and -1 lie outside the three bytes and must not disturb them. Channel 1 was
    // never set and keeps its initial 0.
    p.setDevColor(3, 9);
    p.setDevColor(-1, 9);
    EXPECT_EQ(p.devColor(0), 255);
    EXPECT_EQ(p.devColor(1), 0);
    EXPECT_EQ(p.devColor(2), 7);
    EXPECT_EQ(p.devColor(3), 0);

    p.setName(QStringLiteral("A1"));
    p.setControl(QStringLiteral("PB"));
    p.setType(PatchIF::PatchGreyBalance);
    p.setPrimary(PatchIF::PrimaryB);
    // Reads through the interface, as the rest of the program does, to cover the virtual calls.
    const PatchIF& i = p;
    EXPECT_EQ(i.name(), QStringLiteral("A1"));
    EXPECT_EQ(i.control(), QStringLiteral("PB"));
    EXPECT_EQ(i.type(), PatchIF::PatchGreyBalance);
    EXPECT_EQ(i.primary(), PatchIF::PrimaryB);
    i.debug();
}

} // namespace
