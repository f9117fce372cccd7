/*
 * Fits PolyData to synthetic pairs of camera values and spectra, then checks its predictions, the
 * grids filled from it and its matrix text files. The fitted tests share FittedModel, and their
 * expected values come from TrueSpectrum. The fit and every later prediction must get the same
 * exponents, because each call takes them as an argument. The fixture points XDG_RUNTIME_DIR at a
 * new folder for each test, so files written under a bare name end up there and disappear with it.
 */
#include "PolyData.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "CgatsReader.h"
#include "ICC_Bytes.h"
#include "CollectData.h"
#include "ColorConversions.h"
#include "DeltaE.h"
#include "ICC_CameraProfile.h"
#include "ICC_Bytes.h"
#include "SpectralFitData.h"

namespace {

using spectralfit::kBands;

// A MATRIX comes from MatrixAllocate and has to go back through MatrixDispose, not delete.
// unique_ptr skips the call when it holds null.
struct MatrixDeleter {
    void operator()(MATRIX* m) const { MatrixDispose(m); }
};
typedef std::unique_ptr<MATRIX, MatrixDeleter> MatrixPtr;

// A file that cannot be opened gives an empty string, so a missing file shows up as a text
// mismatch in the caller.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode passes CR and CR LF through unchanged, which the line-end cases of MatrixFileReader
// depend on. The stream closes on return, so the text is on disk before the reader opens it.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The work folder of the tests lives in a temporary runtime folder.
class PolyDataSpectral : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/polyspectralXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Copied before setenv runs, since changing the environment may invalidate the pointer
        // getenv returned.
        mOldRuntime = old ? old : "";
        // Tells a variable that was unset from one that was set to an empty string; mOldRuntime is
        // empty in both cases.
        mHadRuntime = old != nullptr;
        setenv("XDG_RUNTIME_DIR", mDir.c_str(), 1);
    }
    void TearDown() override
    {
        if (mHadRuntime)
            setenv("XDG_RUNTIME_DIR", mOldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        // Removes the folder with its contents, because the tests leave files in it and also a
        // tmpostrel subfolder.
        std::string cmd = "rm -rf '" + mDir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string mDir;
    std::string mOldRuntime;
    bool mHadRuntime = false;
};

// Returns null when either the constructor or the fit reports an error, so callers assert on the
// pointer. Degree 5 on three channels has 55 terms, enough for 31 bands. The training sets are
// destroyed on return, so callers predict without them.
std::unique_ptr<PolyData> FittedModel(DeltaE_Report* report)
{
    std::unique_ptr<CollectData> device, reference;
    spectralfit::MakeSets(140, &device, &reference);
    short err = 0;
    std::unique_ptr<PolyData> model(new PolyData(5, &err));
    if (err != 0)
        return nullptr;
    float ex[kPolyExponents];
    std::fill(ex, ex + kPolyExponents, 1.0f);
    // Just the three device channels carry the power law; the remaining exponents stay at the
    // neutral 1.
    std::fill(ex, ex + 3, spectralfit::kSpectralPower);
    if (model->mComputePolySpectral(device.get(), reference.get(), ex, report, 2, false) != 0)
        return nullptr;
    return model;
}

} // namespace

TEST_F(PolyDataSpectral, FitPredictsTheSpectraOfItsCamera)
{
    DeltaE_Report report = {};
    std::unique_ptr<PolyData> model = FittedModel(&report);
    ASSERT_TRUE(model);
    EXPECT_LT(report.meanDE, 0.01f);
    EXPECT_LT(report.maxDE, 0.05f);
    // The fit stores the exponents it was given, so the model records which linearisation its
    // coefficients belong to.
    EXPECT_EQ(model->mGamma[0], spectralfit::kSpectralPower);

    // New colours, the same law.
    float ex[kPolyExponents];
    std::fill(ex, ex + kPolyExponents, 1.0f);
    std::fill(ex, ex + 3, spectralfit::kSpectralPower);
    // Device values run from 0 to 255. Black is included because a power law and the lower clamp
    // both meet at 0.
    RGBCol colours[3] = {{200.0f, 30.0f, 90.0f}, {10.0f, 250.0f, 128.0f}, {0.0f, 0.0f, 0.0f}};
    SPECTRUM out[3] = {};
    // The grid is set in the first element only. The loop below expects 400 and 700 in all three,
    // so the call must copy the first grid to the others.
    out[0].start = 400;
    out[0].end = 700;
    out[0].step = 10;
    ASSERT_EQ(model->mRGB2Spectral(colours, out, 3, ex), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].start, 400);
        EXPECT_EQ(out[i].end, 700);
        SPECTRUM truth = {};
        const float device[3] = {colours[i].R, colours[i].G, colours[i].B};
        spectralfit::TrueSpectrum(device, &truth);
        for (int k = 0; k < kBands; ++k)
            EXPECT_NEAR(out[i].values[k], truth.values[k], 0.05) << "band " << k;
    }

    // The multichannel form reads the model's channels from MCCol.
    MCCol multi = {{200.0f, 30.0f, 90.0f}};
    // Copying out[0] brings its grid along, 400 to 700 in steps of 10, which the call needs as its
    // template.
    SPECTRUM m[1] = {out[0]};
    ASSERT_EQ(model->mMulti2Spectral(&multi, m, 1, ex), 0);
    for (int k = 0; k < kBands; ++k)
        EXPECT_DOUBLE_EQ(m[0].values[k], out[0].values[k]);
}

TEST_F(PolyDataSpectral, FitRefusals)
{
    std::unique_ptr<CollectData> device, reference;
    spectralfit::MakeSets(60, &device, &reference);
    float ex[kPolyExponents];
    std::fill(ex, ex + kPolyExponents, 1.0f);
    short err = 0;

    // Not spectral: refused at once, nothing changed.
    PolyData model(5, &err);
    ASSERT_EQ(err, 0);
    // Marker values in the coefficients, the exponents and the report show that the refusal comes
    // before anything is written.
    model.mTransform->data[0][0] = 42.0;
    model.mGamma[0] = 3.0f;
    reference->mSpectral = false;
    DeltaE_Report report = {};
    report.meanDE = -1.0f;
    EXPECT_EQ(model.mComputePolySpectral(device.get(), reference.get(), ex, &report, 2, false), -32756);
    EXPECT_EQ(model.mTransform->data[0][0], 42.0);
    EXPECT_EQ(model.mGamma[0], 3.0f);
    EXPECT_EQ(report.meanDE, -1.0f);
    // Set back to spectral so that the next two refusals can only come from the term count and the
    // patch count.
    reference->mSpectral = true;

    // Three terms cannot carry 31 bands.
    PolyData small(1, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(small.mComputePolySpectral(device.get(), reference.get(), ex, &report, 2, false), kMatrixSizeError);

    // A device set shorter than the reference.
    device->mCount = 10;
    // The device set now claims 10 patches against 60 in the reference, so the patches can no
    // longer be paired by index.
    EXPECT_EQ(model.mComputePolySpectral(device.get(), reference.get(), ex, &report, 2, false), kResultCountMismatch);
}

TEST_F(PolyDataSpectral, PredictionsAreClampedToTheTemplateRange)
{
    short err = 0;
    PolyData model(1, &err);
    ASSERT_EQ(err, 0);
    // Three terms, three bands: band k = 300 * r, -50 * g, 0.5 * b (in percent).
    const double rows[3][3] = {{3.0, 0, 0}, {0, -0.5, 0}, {0, 0, 0.005}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            model.mTransform->data[r][c] = rows[r][c];
    float ex[kPolyExponents];
    std::fill(ex, ex + kPolyExponents, 1.0f);
    // Device 255 becomes 1.0 in each channel, so each band equals its diagonal coefficient times
    // 100: 300, -50 and 0.5. The first is cut to 200 and the second raised to 0.
    RGBCol white = {255.0f, 255.0f, 255.0f};
    SPECTRUM out = {};
    out.start = 400;
    out.end = 430; // four bands: the fourth has no model row and is left alone
    out.step = 10;
    // A marker in the fourth band; it has to survive the call.
    out.values[3] = 7.0;
    ASSERT_EQ(model.mRGB2Spectral(&white, &out, 1, ex), 0);
    EXPECT_DOUBLE_EQ(out.values[0], 200.0);
    EXPECT_DOUBLE_EQ(out.values[1], 0.0);
    EXPECT_NEAR(out.values[2], 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(out.values[3], 7.0);

    // Spectral grid: the node of value 256 predicts 0.5 percent in band 2,
    // stored as 0.5 of 65535.
    const double scale = 255.0 / 256.0;
    // The top node is 256, not 255, so it enters the model as 256/255. The factor 255/256 cancels
    // that: 0.005 * 100 = 0.5, and 0.5 * 65535 = 32767.5 is cut to 32767. Without it the word
    // would be 32896.
    model.mTransform->data[2][2] = 0.005 * scale;
    CLUT lut = {};
    lut.gridPoints = 2;
    // Two points on three axes make 8 nodes, each with the template's 4 bands of 2 bytes: 64
    // bytes. The grid below owns the memory, lut just points to it.
    lut.clutBytes = 8 * 4 * sizeof(uint16_t);
    std::unique_ptr<uint16_t[]> grid(new uint16_t[8 * 4]());
    lut.clutData = grid.get();
    SPECTRUM templ = out;
    ASSERT_EQ(model.mComputeSpectralCLUT(&templ, &lut, ex, kSpaceRGB, false), 0);
    // Nodes are ordered with blue fastest and red slowest, so (1, 1, 1) is node 7 and (0, 0, 1) is
    // node 1.
    const uint16_t* last = grid.get() + 7 * 4; // node (256, 256, 256)
    EXPECT_EQ(last[0], 65535);
    EXPECT_EQ(last[1], 0);
    EXPECT_EQ(last[2], 32767);
    const uint16_t* blue = grid.get() + 1 * 4; // node (0, 0, 256)
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[2], 32767);

    EXPECT_EQ(model.mComputeSpectralCLUT(&templ, &lut, ex, kSpaceCMYK, false), kResultBadSpace);
    EXPECT_EQ(model.mComputeCLUTSpectral(&templ, &lut, ex, kSpaceLab, false), kResultBadSpace);
    // At 63 bytes the block is one byte short of the grid, and the call has to refuse it instead
    // of writing past the end.
    lut.clutBytes = 8 * 4 * sizeof(uint16_t) - 1;
    EXPECT_EQ(model.mComputeSpectralCLUT(&templ, &lut, ex, kSpaceRGB, false), kResultBadIndex);
}

// Fills a Lab grid by way of predicted spectra and compares each node with the Lab of the true
// spectrum at the same device value.
TEST_F(PolyDataSpectral, LabGridThroughSpectraFollowsTheCamera)
{
    DeltaE_Report report = {};
    std::unique_ptr<PolyData> model = FittedModel(&report);
    ASSERT_TRUE(model);
    float ex[kPolyExponents];
    std::fill(ex, ex + kPolyExponents, 1.0f);
    std::fill(ex, ex + 3, spectralfit::kSpectralPower);
    const int points = 5;
    CLUT lut = {};
    lut.gridPoints = points;
    lut.clutBytes = points * points * points * 3 * sizeof(uint16_t);
    std::unique_ptr<uint16_t[]> grid(new uint16_t[points * points * points * 3]());
    lut.clutData = grid.get();
    SPECTRUM templ = {};
    templ.start = 400;
    templ.end = 700;
    templ.step = 10;
    ASSERT_EQ(model->mComputeCLUTSpectral(&templ, &lut, ex, kSpaceRGB, false), 0);
    // Five points give a step of 64 and nodes at 0, 64, 128, 192 and 256. The top node is 256 here
    // too, so the true spectrum must be taken at 256 and not at 255.
    const int step = 256 / (points - 1);
    for (int r = 0; r < points; ++r)
        for (int g = 0; g < points; ++g)
            for (int b = 0; b < points; ++b) {
                SCOPED_TRACE(testing::Message() << r << " " << g << " " << b);
                const float device[3] = {float(r * step), float(g * step), float(b * step)};
                SPECTRUM truth = {};
                spectralfit::TrueSpectrum(device, &truth);
                XYZCol xyz;
                LABCol lab;
                Spectral2XYZLAB(&truth, &xyz, &lab);
                // Three words per node, blue fastest: node (1, 2, 3) is (1 * 5 + 2) * 5 + 3 = 38
                // and starts at word 114.
                const uint16_t* node = grid.get() + ((r * points + g) * points + b) * 3;
                LABCol got;
                ICC_DecodeLabV2(node, &got);
                EXPECT_LT(DeltaE2000(got, lab, nullptr, false), 0.1f);
            }
}

TEST_F(PolyDataSpectral, MatrixFileRoundTrip)
{
    short err = 0;
    MatrixPtr m(MatrixAllocate(3, 2, &err));
    ASSERT_EQ(err, 0);
    // Chosen for the six decimals of the file: 0.0000004 is written as 0.000000 and 2/3 as
    // 0.666667. Both stay within half a unit of the last digit, hence the 5e-7 tolerance after
    // reading back.
    const double values[3][2] = {{1.5, -0.25}, {1234567.125, 0.0000004}, {-3.0, 2.0 / 3.0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            m->data[r][c] = values[r][c];
    short perr = 0;
    PolyData model(1, &perr);
    // A bare name goes to the private work folder.
    ASSERT_EQ(model.mWriteMatrix(m.get(), "RGB2Spectrum.txt"), 0);
    const std::string path = mDir + "/tmpostrel/RGB2Spectrum.txt";
    EXPECT_EQ(ReadText(path),
              "PolyMatrix\n\nROWS\t3\nCOLS\t2\n\nBEGIN_DATA\n"
              "1.500000\t-0.250000\t\n1234567.125000\t0.000000\t\n-3.000000\t0.666667\t\nEND_DATA\n");

    MATRIX* read = nullptr;
    ASSERT_EQ(model.mReadMatrix(&read, "RGB2Spectrum.txt"), 0);
    // The matrix handed back by mReadMatrix belongs to the caller, so it goes into a holder
    // straight away.
    MatrixPtr back(read);
    ASSERT_EQ(back->rows, 3);
    ASSERT_EQ(back->cols, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(back->data[r][c], values[r][c], 5e-7);
}

TEST_F(PolyDataSpectral, MatrixFileReader)
{
    short perr = 0;
    PolyData model(1, &perr);
    // The size and last value are compared only when code is 0. The last value sits in the bottom
    // right corner, so it comes out right only if the rows and columns before it were counted
    // properly.
    struct Case {
        const char* name;
        std::string text;
        short code;
        int rows, cols;
        double last;
    };
    // A valid 1 x 1 file. The last two cases pad it with line feeds to test the size limit:
    // 255,999 bytes are read, 256,000 are refused.
    const std::string big = "PolyMatrix\nROWS\t1\nCOLS\t1\nBEGIN_DATA\n1\t\nEND_DATA\n";
    const Case cases[] = {
        {"comment before the first row", "PolyMatrix\n\nROWS\t2\nCOLS\t2\n\nBEGIN_DATA\n# note\n1\t2\t\n3\t4\t\nEND_DATA\n",
         0, 2, 2, 4.0},
        {"CR line ends, comma and blank keys", "PolyMatrix\r\rROWS,1\rCOLS 3\r\rBEGIN_DATA\r0.5\t-1e-3\t7\t\rEND_DATA\r",
         0, 1, 3, 7.0},
        {"CR LF line ends", "PolyMatrix\r\nROWS\t2\r\nCOLS\t1\r\nBEGIN_DATA\r\n5\t\r\n6\t\r\nEND_DATA\r\n", 0, 2, 1, 6.0},
        {"no data part", "PolyMatrix\nROWS\t2\nCOLS\t2\n", -1, 0, 0, 0.0},
        {"data ends early", "PolyMatrix\nROWS\t2\nCOLS\t2\nBEGIN_DATA\n1\t2\t\n3\t\nEND_DATA\n", -1, 0, 0, 0.0},
        {"text instead of a number", "PolyMatrix\nROWS\t1\nCOLS\t2\nBEGIN_DATA\n1\tx\t\nEND_DATA\n", -1, 0, 0, 0.0},
        {"counts the file cannot hold", "PolyMatrix\nROWS\t30000\nCOLS\t30000\nBEGIN_DATA\n1\t\nEND_DATA\n", -1, 0, 0,
         0.0},
        {"negative count", "PolyMatrix\nROWS\t-2\nCOLS\t2\nBEGIN_DATA\n1\t\nEND_DATA\n", -1, 0, 0, 0.0},
        {"256,000 bytes", big + std::string(256000 - big.size(), '\n'), -1, 0, 0, 0.0},
        {"255,999 bytes", big + std::string(255999 - big.size(), '\n'), 0, 1, 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = mDir + "/matrix.txt";
        WriteText(path, c.text);
        short err = 0;
        // The reader is given an existing 1 x 1 matrix, so every case also covers a call whose
        // output pointer is already in use.
        MATRIX* m = MatrixAllocate(1, 1, &err);
        ASSERT_EQ(err, 0);
        const short code = model.mReadMatrix(&m, path.c_str());
        // Taken over after the call and not before, because mReadMatrix may have changed the
        // pointer.
        MatrixPtr held(m);
        EXPECT_EQ(code, c.code);
        if (code == 0) {
            ASSERT_TRUE(m);
            EXPECT_EQ(m->rows, c.rows);
            EXPECT_EQ(m->cols, c.cols);
            EXPECT_DOUBLE_EQ(m->data[c.rows - 1][c.cols - 1], c.last);
        }
    }
    MATRIX* none = nullptr;
    EXPECT_EQ(model.mReadMatrix(&none, (mDir + "/missing.txt").c_str()), -1);
    EXPECT_EQ(model.mReadMatrix(&none, nullptr), -1);
}

TEST_F(PolyDataSpectral, SpectralMatrixFileReadsBackAsPatches)
{
    short err = 0;
    MatrixPtr m(MatrixAllocate(4, 3, &err));
    ASSERT_EQ(err, 0);
    // Each value names its place: row 2 of column 1 holds 12.5. Swapping rows and columns would
    // therefore change what is read back.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            m->data[r][c] = 10.0 * c + r + 0.5;
    PolyData model(1, &err);
    // Only the start wavelength is given. The file comes back with a step of 5, so four rows end
    // at 380 + 3 * 5 = 395.
    SPECTRUM start = {};
    start.start = 380;
    const std::string path = mDir + "/spectral.cie";
    ASSERT_EQ(model.mWriteMatrix(&start, m.get(), path.c_str()), 0);
    std::unique_ptr<CollectData> set(new CollectData());
    CollectData* p = set.get();
    ASSERT_EQ(CollectTheData(path.c_str(), &p), 0);
    // Columns are patches and rows are bands, so a 4 x 3 matrix reads back as three patches of
    // four bands.
    ASSERT_EQ(set->mCount, 3);
    ASSERT_TRUE(set->mSpectral);
    for (int c = 0; c < 3; ++c) {
        const SPECTRUM& s = set->mEntries[c].spectrum;
        EXPECT_EQ(s.start, 380);
        EXPECT_EQ(s.step, 5);
        EXPECT_EQ(s.end, 395);
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(s.values[r], m->data[r][c], 1e-3);
    }
}
