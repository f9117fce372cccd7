#include "target.h"

#include <cmath>
#include <memory>

#include <QBuffer>

#include <gtest/gtest.h>

#include "ChartTestSupport.h"
#include "csSpectrum.h"
#include "patch.h"

using namespace charttest;

namespace {

struct LabRow {
    const char* id;
    float L, a, b;
};

// ColorChecker.cie of argyll-ref, first and last of each row.
const LabRow kColorChecker[] = {
    {"A01", 37.99f, 13.56f, 14.06f},  {"A06", 70.72f, -33.40f, -0.20f}, {"B01", 62.66f, 36.07f, 57.10f},
    {"B06", 71.94f, 19.36f, 67.86f},  {"C01", 28.78f, 14.18f, -50.30f}, {"C06", 51.04f, -28.63f, -28.64f},
    {"D01", 96.54f, -0.43f, 1.19f},   {"D06", 20.46f, -0.08f, -0.97f},
};

TEST(TargetLoad, ColorCheckerWithArgyllReference)
{
    Target t;
    ASSERT_EQ(loadChart(t, colorCheckerDefinition(), colorCheckerReference(), 4, 6), 0) << qPrintable(t.parseError());
    EXPECT_TRUE(t.parseError().isEmpty());
    EXPECT_EQ(t.referenceLines(), 24);
    EXPECT_EQ(t.definitionLines(), 24);
    EXPECT_EQ(t.rows(), 4);
    EXPECT_EQ(t.columns(), 6);

    for (const LabRow& row : kColorChecker) {
        SCOPED_TRACE(row.id);
        const unsigned r = unsigned(row.id[0] - 'A');
        const unsigned c = unsigned(row.id[2] - '1');
        const PatchIF* p = t.patch(c, r);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name(), QLatin1String(row.id));
        EXPECT_FLOAT_EQ(float(p->lab(0)), row.L);
        EXPECT_FLOAT_EQ(float(p->lab(1)), row.a);
        EXPECT_FLOAT_EQ(float(p->lab(2)), row.b);
        EXPECT_FALSE(p->hasSpectrum());
    }
    // Roles and device colours from the definition.
    const PatchIF* blue = t.patch(0, 2);
    EXPECT_EQ(blue->control(), QStringLiteral("PB"));
    EXPECT_EQ(blue->primary(), PatchIF::PrimaryB);
    EXPECT_EQ(blue->type(), PatchIF::PatchNormal);
    EXPECT_EQ(blue->devColor(0), 56);
    EXPECT_EQ(blue->devColor(2), 150);
    EXPECT_EQ(t.patch(0, 3)->type(), PatchIF::PatchGreyBalance);
    EXPECT_EQ(t.patch(0, 3)->primary(), PatchIF::PrimaryGBW);
    EXPECT_EQ(t.patch(5, 3)->control(), QStringLiteral("GB"));
    EXPECT_EQ(t.patch(5, 2)->primary(), PatchIF::PrimaryC);
}

} // namespace
