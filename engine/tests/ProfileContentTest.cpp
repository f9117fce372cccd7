/*
 * Checks how ICC_CamProf_DATA sizes, allocates, fills, copies and releases the tables hung on a
 * PROF_STRUCTURE. A test zeroes a Record, sets colour space, pcs and table kind, then either
 * attaches it to a default-built writer and calls mInit alone, or passes it to the constructor,
 * which also allocates. Those fields come first because sizes and buffers follow from them; gammas
 * and marker values go in afterwards, as setup would overwrite them. The struct is declared before
 * its writer, so it still exists when the writer is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ICC_CameraProfile.h"
#include "IccTestUtil.h"

namespace {

const uint32_t kLut16 = FourCharCode('m', 'f', 't', '2');
const uint32_t kLut8 = FourCharCode('m', 'f', 't', '1');

// One input for mInit with the shape it must produce. The mab flag decides whether a2b0Mab or a2b0
// is set up and checked.
struct ShapeCase {
    const char* name;
    uint32_t space;
    uint32_t pcs;
    bool mab;
    uint32_t lutType;
    // Matters for the RGB to XYZ mAB case: off gives 2 points and 2^3 x 6 = 48 bytes, on gives 32
    // points and 32^3 x 6 = 196608 bytes.
    bool fullXyzGrid;
    int inputs;
    int gridPoints;
    uint32_t clutBytes;
    // Bytes for a single channel, so the figure stays 512 (256 entries of 2 bytes) from 3 up to 6
    // inputs and drops to 256 for one-byte lut8 entries.
    int tableBytes; // A curves or input tables
};

// Sizes follow from points^inputs x 3 outputs x bytes per value.
const ShapeCase kShapes[] = {
    {"xyz mAB small grid", kSpaceRGB, kSpaceXYZ, true, 0, false, 3, 2, 48, 512},
    {"xyz mAB full grid", kSpaceRGB, kSpaceXYZ, true, 0, true, 3, 32, 196608, 512},
    {"lab mAB", kSpaceRGB, kSpaceLab, true, 0, false, 3, 32, 196608, 512},
    {"4CLR mAB", kSpace4CLR, kSpaceLab, true, 0, false, 4, 17, 83521 * 6, 512},
    {"5CLR mAB", kSpace5CLR, kSpaceLab, true, 0, false, 5, 12, 248832 * 6, 512},
    {"6CLR mAB", kSpace6CLR, kSpaceXYZ, true, 0, false, 6, 7, 117649 * 6, 512},
    {"lut16 RGB", kSpaceRGB, kSpaceLab, false, kLut16, false, 3, 32, 32768 * 6, 512},
    {"lut8 CMY", kSpaceCMY, kSpaceLab, false, kLut8, false, 3, 32, 32768 * 3, 256},
    {"lut16 4CLR xyz", kSpace4CLR, kSpaceXYZ, false, kLut16, false, 4, 2, 16 * 6, 512},
};

// Starts all fields at zero, so a test sets just what it is about and a null pointer means nothing
// has been allocated.
class Record {
public:
    Record() { std::memset(&p, 0, sizeof p); }
    PROF_STRUCTURE p;
};

} // namespace

TEST(ProfileContent, InitShapesByColourSpace)
{
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        Record r;
        r.p.colorSpace = c.space;
        r.p.pcs = c.pcs;
        r.p.a2b0Mab.present = c.mab;
        r.p.a2b0.type = c.lutType;
        ICC_CamProf_DATA writer;
        writer.profile = &r.p;
        writer.mInit(c.fullXyzGrid);
        if (c.mab) {
            EXPECT_EQ(c.inputs, r.p.a2b0Mab.inputChannels);
            EXPECT_EQ(3, r.p.a2b0Mab.outputChannels);
            EXPECT_EQ(c.gridPoints, r.p.a2b0Mab.gridPoints);
            EXPECT_EQ(c.clutBytes, r.p.a2b0Mab.clutBytes);
            EXPECT_EQ(c.tableBytes, r.p.a2b0Mab.aCurveBytes);
            EXPECT_EQ(c.tableBytes, r.p.a2b0Mab.bCurveBytes);
        } else {
            EXPECT_EQ(c.inputs, r.p.a2b0.inputChannels);
            EXPECT_EQ(3, r.p.a2b0.outputChannels);
            EXPECT_EQ(c.gridPoints, r.p.a2b0.gridPoints);
            EXPECT_EQ(c.clutBytes, r.p.a2b0.clutBytes);
            EXPECT_EQ(c.tableBytes, r.p.a2b0.inputTableBytes);
            EXPECT_EQ(c.tableBytes, r.p.a2b0.outputTableBytes);
        }
        writer.profile = nullptr; // nothing allocated
    }
}

// Fields are preset with wrong values to show that mInit overwrites them rather than filling in
// what is still zero.
TEST(ProfileContent, InitDefaults)
{
    Record r;
    r.p.a2b0.present = 1;
    r.p.a2b1.present = 1;
    r.p.colorant[0] = XYZCol {5, 5, 5};
    ICC_CamProf_DATA writer;
    writer.profile = &r.p;
    writer.mInit(false);
    EXPECT_EQ(kSpaceLab, r.p.pcs); // pcs zero becomes Lab
    EXPECT_EQ(0, r.p.a2b0.present);
    EXPECT_EQ(0, r.p.a2b1.present);
    EXPECT_FLOAT_EQ(1.0f, r.p.colorant[0].X);
    EXPECT_FLOAT_EQ(0.0f, r.p.colorant[0].Y);
    EXPECT_FLOAT_EQ(1.0f, r.p.colorant[2].Z);
    // 96.422 / 65536 is about 0.00147; on a 0..1 scale it would be a hundred times smaller, which
    // the tolerance of 1e-6 tells apart.
    EXPECT_NEAR(96.422 / 65536, r.p.minimumBlack.X, 1e-6); // 0..100 scale
    EXPECT_EQ(65535u, r.p.spareWords[0]);
    EXPECT_EQ(65535u, r.p.spareWords[1]);
    EXPECT_EQ(0u, r.p.spareWords[2]);
    writer.profile = nullptr;

    Record blank;
    blank.p.pcs = kSpaceNone;
    writer.profile = &blank.p;
    writer.mInit(true);
    EXPECT_EQ(kSpaceLab, blank.p.pcs);
    writer.profile = nullptr;
}

TEST(ProfileContent, AllocateGivesIdentityRamps)
{
    Record r;
    r.p.colorSpace = kSpaceRGB;
    r.p.pcs = kSpaceXYZ;
    r.p.a2b0Mab.present = 1;
    r.p.a2b1Mab.present = 1;
    // Starts nonzero so that a 0 afterwards proves the constructor reported success.
    short error = 1;
    {
        // The inner scope makes the destructor run before the pointer checks that follow it.
        ICC_CamProf_DATA writer(&r.p, &error);
        ASSERT_EQ(0, error);
        const CLUT_mAB& m = r.p.a2b0Mab;
        ASSERT_NE(nullptr, m.clutData);
        for (uint16_t** list : {m.aCurves, m.bCurves, m.mCurves}) {
            ASSERT_NE(nullptr, list);
            for (int i = 0; i < 3; ++i) {
                // The factor 257 spreads 0..255 over the full 16-bit range: 255 x 257 = 65535.
                for (int k = 0; k < 256; ++k)
                    ASSERT_EQ(uint16_t(k * 257), list[i][k]);
            }
        }
        ASSERT_NE(nullptr, r.p.a2b1Mab.aCurves);
        EXPECT_EQ(nullptr, r.p.a2b1Mab.clutData); // its grid is not obtained
        // A count of 1 means the single entry is a gamma times 1000, so 1000 stands for a linear
        // curve.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(1u, r.p.trcCount[i]);
            EXPECT_EQ(1000, r.p.trc[i][0]);
        }
    }
    // The destructor released everything (leak check) and cleared the pointers.
    EXPECT_EQ(nullptr, r.p.a2b0Mab.clutData);
    EXPECT_EQ(nullptr, r.p.trc[0]);

    Record lut8;
    lut8.p.colorSpace = kSpaceRGB;
    lut8.p.a2b0.type = kLut8;
    ICC_CamProf_DATA writer8(&lut8.p, &error);
    ASSERT_EQ(0, error);
    const unsigned char* t = static_cast<const unsigned char*>(lut8.p.a2b0.inputTables[2]);
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(k, t[k]);
}

TEST(ProfileContent, CopyCLUTIsDeep)
{
    Record r;
    r.p.colorSpace = kSpaceRGB;
    r.p.a2b0.type = kLut16;
    ICC_CamProf_DATA writer(&r.p, nullptr, true);
    // The byte count was already worked out by the constructor. Zeroed memory gives the later
    // memcmp defined bytes throughout.
    r.p.a2b0.clutData = std::calloc(r.p.a2b0.clutBytes, 1);
    ASSERT_NE(nullptr, r.p.a2b0.clutData);
    // Marker values that setup would not produce: entry 3 of a fresh ramp is 3 x 257 = 771, so
    // finding 4321 in a copy proves the table was copied and not rebuilt.
    static_cast<uint16_t*>(r.p.a2b0.clutData)[7] = 1234;
    static_cast<uint16_t*>(r.p.a2b0.inputTables[1])[3] = 4321;
    r.p.a2b0.matrix[4] = 77;

    // A2B1 and A2B2 are copies of A2B0 when wanted.
    writer.mHasA2B1_Tbl(true);
    writer.mHasA2B2_Tbl(true);
    r.p.a2b0.present = 1;
    ASSERT_EQ(0, writer.mAllocate());
    for (const CLUT* copy : {&r.p.a2b1, &r.p.a2b2}) {
        // Equal contents at different addresses are what make the copy deep; a shared buffer would
        // pass the comparisons below but fail here.
        ASSERT_NE(r.p.a2b0.clutData, copy->clutData);
        ASSERT_NE(r.p.a2b0.inputTables[1], copy->inputTables[1]);
        EXPECT_EQ(0, std::memcmp(r.p.a2b0.clutData, copy->clutData, copy->clutBytes));
        EXPECT_EQ(4321, static_cast<uint16_t*>(copy->inputTables[1])[3]);
        EXPECT_EQ(77, copy->matrix[4]);
        EXPECT_EQ(r.p.a2b0.gridPoints, copy->gridPoints);
    }
}

TEST(ProfileContent, SetCLUTXYZFillsIdentityGridAndGammaCurves)
{
    struct Case {
        const char* name;
        bool fullGrid;
        int points;
        uint16_t gamma1000;
    };
    const Case cases[]
        = {{"2 points gamma 1", false, 2, 1000}, {"32 points gamma 2.2", true, 32, 2200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record r;
        r.p.colorSpace = kSpaceRGB;
        r.p.pcs = kSpaceXYZ;
        r.p.a2b0Mab.present = 1;
        for (int i = 0; i < 9; ++i)
            r.p.matrix[i] = float(i + 1);
        short error = 1;
        ICC_CamProf_DATA writer(&r.p, &error, c.fullGrid);
        ASSERT_EQ(0, error);
        ASSERT_EQ(c.points, r.p.a2b0Mab.gridPoints);
        // Set after construction, because allocation writes 1000 into these entries.
        for (int i = 0; i < 3; ++i)
            r.p.trc[i][0] = c.gamma1000;
        ASSERT_EQ(0, writer.mSetCLUT_XYZ(&r.p.a2b0Mab, kSpaceRGB));
        const CLUT_mAB& m = r.p.a2b0Mab;
        // The profile matrix holds 1 to 9, so element 4 is 5 and arrives halved as 2.5.
        EXPECT_FLOAT_EQ(2.5f, m.matrix[4]);
        EXPECT_FLOAT_EQ(0.0f, m.offset[2]);
        const int g = c.points;
        const uint16_t* d = m.clutData;
        // First and last node, and the node (last, 0, 1) with b fastest.
        EXPECT_EQ(0, d[0]);
        const size_t last = (size_t(g) * g * g - 1) * 3;
        // Grid values are multiples of a whole-number step. With 32 points the step is 65536 / 31
        // = 2114 and the last node 31 x 2114 = 65534; with 2 points the step of 65536 is capped at
        // 65535.
        EXPECT_EQ(65535 - (g == 32 ? 1 : 0), d[last]);
        // With 2 points this is ((1 x 2 + 0) x 2 + 1) x 3 = 15. Its outputs must be the top value,
        // 0 and one step, which fixes the order of both nodes and channels.
        const size_t node = ((size_t(g - 1) * g + 0) * g + 1) * 3;
        EXPECT_EQ(d[last], d[node]);
        EXPECT_EQ(0, d[node + 1]);
        EXPECT_EQ(std::min(65535, 65536 / (g - 1)), d[node + 2]);
        // A curves: (j / 255) ^ gamma x 65535.
        const double gamma = c.gamma1000 / 1000.0;
        EXPECT_EQ(65535, m.aCurves[0][255]);
        // The product is truncated, not rounded: with gamma 2.2 entry 128 is about 14386.
        EXPECT_EQ(uint16_t(std::pow(128 / 255.0, gamma) * 65535.0), m.aCurves[2][128]);
        EXPECT_EQ(257, m.bCurves[0][1]); // B curves keep their ramps
    }
}

TEST(ProfileContent, SetCLUTXYZRefusesOtherSpacesAndBadGrids)
{
    Record r;
    r.p.colorSpace = kSpaceRGB;
    r.p.pcs = kSpaceXYZ;
    r.p.a2b0Mab.present = 1;
    ICC_CamProf_DATA writer(&r.p, nullptr);
    // A marker that shows a refused call has not touched the grid.
    r.p.a2b0Mab.clutData[0] = 99;
    EXPECT_EQ(-1, writer.mSetCLUT_XYZ(&r.p.a2b0Mab, kSpaceCMYK));
    EXPECT_EQ(99, r.p.a2b0Mab.clutData[0]);
    // A grid too small for its points would be overrun.
    r.p.a2b0Mab.gridPoints = 33;
    // 33 points would take 33^3 x 6 = 215622 bytes, so the count has to be refused before the
    // first write.
    EXPECT_EQ(kICCBadContent, writer.mSetCLUT_XYZ(&r.p.a2b0Mab, kSpaceRGB));
    EXPECT_EQ(99, r.p.a2b0Mab.clutData[0]);
}

TEST(ProfileContent, SetTargetReadsWholeFile)
{
    icctest::TempHome home;
    Record r;
    ICC_CamProf_DATA writer;
    writer.profile = &r.p;
    // An unreadable target is not an error: the call returns 0 and the text stays null, whereas an
    // empty file gives an empty string.
    EXPECT_EQ(0, writer.mSetTarget((home.root() + "/missing.cie").c_str()));
    EXPECT_EQ(nullptr, r.p.targetText);

    icctest::writeFile(home.root() + "/empty.cie", "");
    EXPECT_EQ(0, writer.mSetTarget((home.root() + "/empty.cie").c_str()));
    ASSERT_NE(nullptr, r.p.targetText);
    EXPECT_STREQ("", r.p.targetText);

    const std::string text = "CGATS.17\nBEGIN_DATA\n1 2 3\nEND_DATA\n";
    icctest::writeFile(home.root() + "/t.cie", text);
    // The free function works on the same struct, which already holds the empty text, so this also
    // covers replacing one target with another.
    EXPECT_EQ(0, ICC_Set_Scanner_Target(&r.p, (home.root() + "/t.cie").c_str()));
    EXPECT_EQ(text, r.p.targetText);
    writer.mDispose();
    EXPECT_EQ(nullptr, r.p.targetText);
}
