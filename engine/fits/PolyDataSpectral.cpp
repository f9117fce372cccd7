// The spectral form of the polynomial model and its matrix files.
#include "PolyData.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "AtomicFile.h"
#include "CollectData.h"
#include "ColorConversions.h"
#include "ICC_CameraProfile.h"
#include "ICC_Bytes.h"
#include "PlatformFiles.h"
#include "PolyDataTables.h"
#include "Spectral.h"
#include "WorkFiles.h"

namespace {

const short kOutOfMemory = -108;
const short kFileError = -1;
// ReadSmallFile hands this limit to the opener and then checks the measured size against it, so a
// matrix file of 256000 bytes or more is refused before its buffer is allocated.
const long kMaxMatrixFileBytes = 255999;
const float kMaxBandPercent = 200.0f;
const float kMaxModelXYZ = 200.0f;
const int kNodeScale = 256;  // node values 0..256
const int kMatrixFileStep = 5; // nm between the samples of a spectral matrix file
const int kMatrixDecimals = 6; // "%lf"

// Lets a MatrixPtr hand its matrix back through MatrixDispose on each early return, so the error
// paths below need no clean-up code.
struct MatrixDeleter {
    void operator()(MATRIX* m) const { MatrixDispose(m); }
};
typedef std::unique_ptr<MATRIX, MatrixDeleter> MatrixPtr;

// Callers test *err rather than the pointer: an allocation that yields no matrix but reports no
// error is turned into kOutOfMemory here.
MatrixPtr Allocate(int rows, int cols, short* err)
{
    // The limit comes before the casts to short below, which could not hold a larger count.
    if (rows > 32767 || cols > 32767) {
        *err = kMatrixSizeError;
        return MatrixPtr();
    }
    MatrixPtr m(MatrixAllocate(short(rows), short(cols), err));
    if (*err == 0 && !m)
        *err = kOutOfMemory;
    return m;
}

// Bands of a spectrum's range; 0 when it has none the record can hold.
int BandCount(const SPECTRUM& s)
{
    // Rejecting a step of zero or less protects the division below. A range of 380 to 730 in steps
    // of 10 gives 350 / 10 + 1 = 36 bands, both ends included.
    if (s.step <= 0 || s.end < s.start)
        return 0;
    const int n = (s.end - s.start) / s.step + 1;
    return n <= kMaxSpectralValues ? n : 0;
}

float Clip(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Column i of the device design from a patch: values / 255; every channel
// from five channels on, else the first three (CMYK as RGB).
void DeviceColumn(const CollectData* set, int i, MATRIX* D)
{
    // In the CMYK branch the values are percentages and K darkens the other three: C = 20 and K =
    // 50 give 80 * 50 / 100 = 40, times 2.55 is 102, and 102 / 255 is stored as 0.4.
    const float* v = set->mEntries[i].device;
    // D has one row per polynomial term, usually more than there are channels, so the column is
    // cleared first and rows without a channel stay 0.
    for (int r = 0; r < D->rows; ++r)
        D->data[r][i] = 0.0;
    if (set->mChannels >= 5) {
        for (int r = 0; r < set->mChannels && r < kMaxDeviceChannels && r < D->rows; ++r)
            D->data[r][i] = v[r] / 255.0;
    } else if (set->mDeviceSpace == kSpaceCMYK) {
        for (int r = 0; r < 3 && r < D->rows; ++r)
            D->data[r][i] = float((100.0f - v[r]) * (100.0f - v[3]) / 100.0f * 2.55f) / 255.0;
    } else {
        for (int r = 0; r < 3 && r < D->rows; ++r)
            D->data[r][i] = v[r] / 255.0;
    }
}

// printf("%lf") in the C locale.
void AppendFixed(std::string* out, double v)
{
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, so the conversion fits.
    char buf[400];
    // std::to_chars ignores the locale, so the decimal separator stays a point and mReadMatrix can
    // parse it with std::from_chars.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, kMatrixDecimals);
    if (res.ec == std::errc())
        out->append(buf, size_t(res.ptr - buf));
}

// The length is compared first, so memcmp stays inside a line that has no terminating zero of its
// own.
bool StartsWith(const char* line, size_t length, const char* word)
{
    const size_t n = std::strlen(word);
    return length >= n && std::memcmp(line, word, n) == 0;
}

// Writing the bound as i + n <= length avoids the unsigned wrap that length - n would give for a
// key shorter than the word.
bool Contains(const char* text, size_t length, const char* word)
{
    const size_t n = std::strlen(word);
    for (size_t i = 0; i + n <= length; ++i)
        if (std::memcmp(text + i, word, n) == 0)
            return true;
    return false;
}

// Either character ends a line, so a CR LF pair reads as a line followed by an empty one, which
// the header loop of mReadMatrix passes over.
bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The whole file, refused above the size limit.
short ReadSmallFile(const std::string& path, std::string* text)
{
    FILE* f = platform::openRegularFileStream(path.c_str(), kMaxMatrixFileBytes);
    if (!f)
        return kFileError;
    // From here on the stream is closed on each return, including the early ones.
    std::unique_ptr<FILE, int (*)(FILE*)> file(f, std::fclose);
    if (std::fseek(f, 0, SEEK_END) != 0)
        return kFileError;
    const long size = std::ftell(f);
    if (size < 0 || size > kMaxMatrixFileBytes || std::fseek(f, 0, SEEK_SET) != 0)
        return kFileError;
    try {
        text->assign(size_t(size), '\0');
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    // An empty file skips the read and succeeds with empty text; mReadMatrix then rejects it
    // because BEGIN_DATA is missing.
    if (size > 0 && std::fread(&(*text)[0], 1, size_t(size), f) != size_t(size))
        return kFileError;
    return 0;
}

} // namespace

// Fits the matrix M that takes device terms to spectral terms by least squares, M = S * Dl' *
// inverse(Dl * Dl'), where Dl' is the transpose. The result goes to mTransform, and the fitted
// spectra are then compared with the reference patches. Patches are paired by index, so the device
// set may hold more patches than the reference but not fewer.
short PolyData::mComputePolySpectral(CollectData* device, CollectData* reference, float* exponents,
                                     DeltaE_Report* report, int deltaEType, bool withInverse)
{
    if (!device || !reference || !exponents)
        return kMatrixSizeError;
    if (!reference->mSpectral)
        return kPolyNotSpectral;
    const int T = mNumTerms;
    const int N = reference->mCount;
    if (N <= 0 || !reference->mEntries)
        return kResultEmptyOrNotSpectral;
    if (device->mCount < N)
        return kResultCountMismatch;
    const SPECTRUM& first = reference->mEntries[0].spectrum;
    // The first reference patch sets the band count and range for the whole fit.
    const int B = BandCount(first);
    // One design row per band: a model of fewer terms cannot hold the spectra.
    if (B == 0 || T < B || T > mAllocTerms || !mTransform || N > 32767)
        return kMatrixSizeError;
    // Finds the smallest degree at which B variables give at least T terms; GenerateDMatrix needs
    // it to extend the B measured rows of S.
    short degree = 1;
    while (PolyTermCount(short(B), degree) < T)
        ++degree;

    short err = 0;
    MatrixPtr S = Allocate(T, N, &err);
    if (err != 0)
        return err;
    MatrixPtr D = Allocate(T, N, &err);
    if (err != 0)
        return err;
    for (int i = 0; i < N; ++i) {
        const SPECTRUM& s = reference->mEntries[i].spectrum;
        // Spectra are percentages and are fitted as fractions. Bands are matched by index, and a
        // band that this patch lacks counts as 0.
        for (int k = 0; k < B; ++k)
            S->data[k][i] = (k < BandCount(s) ? s.values[k] : 0.0) / 100.0;
        DeviceColumn(device, i, D.get());
    }
    GenerateDMatrix(S.get(), short(B), degree);

    MatrixPtr Dl = Allocate(T, N, &err);
    if (err != 0)
        return err;
    MatrixPtr Dt = Allocate(N, T, &err);
    if (err != 0)
        return err;
    MatrixPtr A = Allocate(T, T, &err);
    if (err != 0)
        return err;
    MatrixPtr Bm = Allocate(T, T, &err);
    if (err != 0)
        return err;
    MatrixPtr P = Allocate(T, N, &err);
    if (err != 0)
        return err;

    ApplyGamma(D.get(), Dl.get(), exponents, mChannels, mDegree);
    // The model keeps the first three exponents; further ones are used by this call through the
    // argument alone.
    for (int r = 0; r < 3; ++r)
        mGamma[r] = exponents[r];
    const short t = short(T), n = short(N);
    // Normal equations with one term and two patches: Dl = {1, 2} and S = {2, 4} give S * Dl' = 10
    // and Dl * Dl' = 5, so M = 10 * 0.2 = 2.
    TransposeMatrix(Dt.get(), Dl.get());
    if ((err = MulMatrix(S.get(), n, Dt.get(), t, Bm.get(), t)) != 0)
        return err;
    if ((err = MulMatrix(Dl.get(), n, Dt.get(), t, A.get(), t)) != 0)
        return err;
    // The inverse replaces A in place. mTransform has not been written yet, so a matrix that
    // cannot be inverted leaves the earlier transform as it was.
    if ((err = mGetInverseMatrix(A.get())) != 0)
        return err;
    // The storage may be larger than this model, so the used size is set before the product is
    // written into it.
    mTransform->rows = t;
    mTransform->cols = t;
    if ((err = MulMatrix(Bm.get(), t, A.get(), t, mTransform, t)) != 0)
        return err;
    // P holds the model's own prediction for the N patches and feeds the report below.
    if ((err = MulMatrix(mTransform, t, Dl.get(), n, P.get(), t)) != 0)
        return err;
    if (withInverse) {
        if (mInverseTransform->allocRows < t || mInverseTransform->allocCols < t)
            return kMatrixSizeError;
        mInverseTransform->rows = t;
        mInverseTransform->cols = t;
        // mGetInverseMatrix overwrites its argument, so it gets a copy and mTransform survives.
        // The copy goes row by row because data is an array of row pointers.
        for (int r = 0; r < T; ++r)
            std::memcpy(mInverseTransform->data[r], mTransform->data[r], sizeof(double) * size_t(T));
        if ((err = mGetInverseMatrix(mInverseTransform)) != 0)
            return err;
    }

    // The copy supplies the range that Spectral2XYZLAB needs; the loop replaces its first B values
    // for each patch.
    SPECTRUM fitted = first;
    float sum = 0.0f, maxDE = 0.0f;
    for (int i = 0; i < N; ++i) {
        LABCol ref;
        // An error here ends the call with the report unfilled, although the transform has already
        // been stored.
        const int e = reference->mLAB_Entry(i, &ref);
        if (e != 0)
            return short(e);
        for (int k = 0; k < B; ++k)
            fitted.values[k] = P->data[k][i] * 100.0;
        XYZCol xyz;
        LABCol lab;
        Spectral2XYZLAB(&fitted, &xyz, &lab);
        const float dE = deltaE_T(lab, ref, deltaEType);
        maxDE = std::max(maxDE, dE);
        sum += dE;
    }
    if (report) {
        report->maxDE = maxDE;
        report->meanDE = sum / float(N);
    }
    return 0;
}

// Device values (0..255 scale) of count colours, channels per colour, to spectra.
static short DeviceToSpectra(PolyData* model, int channels, long count, float* exponents, SPECTRUM* spectra,
                             float (*value)(const void* colours, long i, int channel), const void* colours)
{
    // Missing arguments or an empty list count as success with nothing written, so callers cannot
    // tell them from a completed conversion by the return value.
    if (!spectra || !exponents || count <= 0 || !model->mTransform)
        return 0;
    // The term count is cut to the size of the stored matrix, which keeps the product below inside
    // it.
    const int T = std::min<int>(model->mNumTerms, std::min(model->mTransform->rows, model->mTransform->cols));
    if (T <= 0)
        return 0;
    short err = 0;
    MatrixPtr D = Allocate(T, 1, &err);
    if (err != 0)
        return err;
    MatrixPtr Dl = Allocate(T, 1, &err);
    if (err != 0)
        return err;
    // The caller sets start, end and step on the first spectrum; this copy spreads them to the
    // others. If that range is invalid, BandCount gives 0 and no band values are written.
    const SPECTRUM range = spectra[0];
    const int bands = std::min(T, BandCount(range));
    for (long i = 0; i < count; ++i) {
        for (int r = 0; r < T; ++r)
            D->data[r][0] = r < channels ? value(colours, i, r) / 255.0 : 0.0;
        ApplyGamma(D.get(), Dl.get(), exponents, short(channels), model->mDegree);
        SPECTRUM& out = spectra[i];
        out.start = range.start;
        out.end = range.end;
        out.step = range.step;
        // The first rows of the transform are the bands themselves, so the rows for higher terms
        // are skipped. A sum of 0.45 becomes 45 percent.
        for (int k = 0; k < bands; ++k) {
            double v = 0.0;
            for (int c = 0; c < T; ++c)
                v += model->mTransform->data[k][c] * Dl->data[c][0];
            out.values[k] = Clip(float(v * 100.0), 0.0f, kMaxBandPercent);
        }
    }
    return 0;
}

short PolyData::mRGB2Spectral(RGBCol* colours, SPECTRUM* spectra, long count, float* exponents)
{
    if (!colours)
        return 0;
    // A lambda without captures converts to the plain function pointer DeviceToSpectra takes,
    // which lets one loop serve both colour types.
    auto value = [](const void* c, long i, int channel) {
        const RGBCol& rgb = static_cast<const RGBCol*>(c)[i];
        return channel == 0 ? rgb.R : (channel == 1 ? rgb.G : rgb.B);
    };
    return DeviceToSpectra(this, 3, count, exponents, spectra, value, colours);
}

short PolyData::mMulti2Spectral(MCCol* colours, SPECTRUM* spectra, long count, float* exponents)
{
    if (!colours)
        return 0;
    auto value = [](const void* c, long i, int channel) { return static_cast<const MCCol*>(c)[i].v[channel]; };
    // The clamp keeps the channel index inside the v array of an MCCol.
    const int channels = std::max(1, std::min<int>(mChannels, kMaxDeviceChannels));
    return DeviceToSpectra(this, channels, count, exponents, spectra, value, colours);
}

namespace {

// Calls f(r, g, b) with the node values of a grid, R slowest.
template <class F>
void ForEachNode(int points, F f)
{
    // Needs at least two points, which both callers check, or this divides by zero. With 17 points
    // the step is 16 and the nodes run 0, 16, ... 256.
    const int step = kNodeScale / (points - 1);
    for (int r = 0; r < points; ++r)
        for (int g = 0; g < points; ++g)
            for (int b = 0; b < points; ++b)
                f(float(r * step), float(g * step), float(b * step));
}

unsigned long long NodeCount(int points)
{
    // Casting the first factor makes the whole product 64 bits wide: 2048 points per axis give
    // 8589934592 nodes, beyond 32 bits.
    return (unsigned long long)points * points * points;
}

} // namespace

// Fills the table with one 16-bit value per band at each grid node. The caller's spectrum supplies
// the range, serves as the working buffer and is left holding the last node converted.
short PolyData::mComputeSpectralCLUT(SPECTRUM* spectrum, CLUT* lut, float* exponents, uint32_t colorSpace,
                                     bool /*flag*/)
{
    if (colorSpace != kSpaceRGB)
        return kResultBadSpace;
    if (!spectrum || !lut || !lut->clutData || lut->gridPoints < 2 || !exponents)
        return kResultBadIndex;
    const int bands = std::max(1, BandCount(*spectrum));
    // The room is checked once, ahead of a fill that has no bound of its own: 17 points and 36
    // bands need 4913 * 36 * 2 = 353736 bytes.
    if (NodeCount(lut->gridPoints) * bands * sizeof(uint16_t) > lut->clutBytes)
        return kResultBadIndex;
    uint16_t* dst = static_cast<uint16_t*>(lut->clutData);
    short err = 0;
    ForEachNode(lut->gridPoints, [&](float r, float g, float b) {
        // ForEachNode cannot be stopped from inside, so after an error the remaining nodes are
        // passed over.
        if (err != 0)
            return;
        RGBCol rgb = {r, g, b};
        err = mRGB2Spectral(&rgb, spectrum, 1, exponents);
        for (int k = 0; k < bands; ++k)
            *dst++ = uint16_t(Clip(float(spectrum->values[k]), 0.0f, 1.0f) * 65535.0f);
    });
    return err;
}

// Fills the table with encoded Lab values by way of spectrum, XYZ and grey correction at each
// node. Three 16-bit values per node are needed, so 17 points take 29478 bytes.
short PolyData::mComputeCLUTSpectral(SPECTRUM* spectrum, CLUT* lut, float* exponents, uint32_t colorSpace,
                                     bool /*flag*/)
{
    if (colorSpace != kSpaceRGB)
        return kResultBadSpace;
    if (!spectrum || !lut || !lut->clutData || lut->gridPoints < 2 || !exponents)
        return kResultBadIndex;
    if (NodeCount(lut->gridPoints) * 3 * sizeof(uint16_t) > lut->clutBytes)
        return kResultBadIndex;
    uint16_t* dst = static_cast<uint16_t*>(lut->clutData);
    short err = 0;
    ForEachNode(lut->gridPoints, [&](float r, float g, float b) {
        if (err != 0)
            return;
        RGBCol rgb = {r, g, b};
        err = mRGB2Spectral(&rgb, spectrum, 1, exponents);
        XYZCol xyz;
        LABCol lab;
        Spectral2XYZLAB(spectrum, &xyz, &lab);
        // The clip brings XYZ into the 0..200 range that PolyGreyCorrect works on. The correction
        // changes XYZ, so Lab is computed again afterwards.
        xyz = {Clip(xyz.X, 0.0f, kMaxModelXYZ), Clip(xyz.Y, 0.0f, kMaxModelXYZ), Clip(xyz.Z, 0.0f, kMaxModelXYZ)};
        PolyGreyCorrect(mGrayCorrection, &xyz);
        XYZ2Lab(&xyz, &lab);
        ICC_EncodeLabV2(lab, dst);
        dst += 3;
    });
    return err;
}

short PolyData::mWriteMatrix(MATRIX* m, const char* path)
{
    std::string target;
    if (!m || !m->data || !ResolveWorkFile(path, &target))
        return kFileError;
    std::string text;
    try {
        // mReadMatrix looks for these keys and the BEGIN_DATA line. A tab follows each value, the
        // last of a row included.
        text = "PolyMatrix\n\nROWS\t" + std::to_string(m->rows) + "\nCOLS\t" + std::to_string(m->cols) +
               "\n\nBEGIN_DATA\n";
        for (int r = 0; r < m->rows; ++r) {
            for (int c = 0; c < m->cols; ++c) {
                // Six decimals limit what survives a round trip: 0.0000004 is written as 0.000000.
                AppendFixed(&text, m->data[r][c]);
                text += '\t';
            }
            text += '\n';
        }
        text += "END_DATA\n";
    } catch (const std::bad_alloc&) {
        return kFileError;
    }
    return WriteFileAtomically(target.c_str(), text.data(), text.size()) == 0 ? 0 : kFileError;
}

// Saves the matrix as a spectral measurement set: each column becomes a patch and each row a band.
short PolyData::mWriteMatrix(SPECTRUM* spectrum, MATRIX* m, const char* path)
{
    std::string target;
    if (!spectrum || !m || !m->data || !ResolveWorkFile(path, &target))
        return kFileError;
    if (m->rows > kMaxSpectralValues)
        return kResultTooManySpectral;
    if (m->rows == 0 || m->cols == 0)
        return kResultEmptyOrNotSpectral;
    std::unique_ptr<CollectData> set(new (std::nothrow) CollectData());
    if (!set)
        return kOutOfMemory;
    int err = set->mAllocate(m->cols);
    if (err != 0)
        return short(err);
    set->mSpectral = true;
    set->mDeviceSpace = kSpaceNone;
    set->mColorSpace = kSpaceNone;
    for (int c = 0; c < m->cols; ++c) {
        G_COLOR& e = set->mEntries[c];
        e.sampleID = c;
        // Names count from 1 while sampleID counts from 0.
        std::snprintf(e.name, kPatchNameSize, "%d", c + 1);
        SPECTRUM& s = e.spectrum;
        s.start = spectrum->start;
        // Of the given spectrum only the start is used. With 36 rows from 380, the range ends at
        // 380 + 35 * 5 = 555.
        s.step = kMatrixFileStep;
        s.end = s.start + (m->rows - 1) * kMatrixFileStep;
        for (int k = 0; k < m->rows; ++k)
            s.values[k] = m->data[k][c];
    }
    return short(set->mSave(target.c_str(), kSaveSampleID | kSaveSpectral, 0, nullptr));
}

short PolyData::mReadMatrix(MATRIX** matrix, const char* path)
{
    std::string source;
    if (!matrix || !ResolveWorkFile(path, &source))
        return kFileError;
    std::string text;
    const short read = ReadSmallFile(source, &text);
    if (read != 0)
        return read;
    // The caller's old matrix is released once the file has been read. A read error above leaves
    // it in place, while a parse error below leaves *matrix null.
    MatrixDispose(*matrix);
    *matrix = nullptr;

    const char* p = text.c_str();
    const char* end = p + text.size();
    long rows = 0, cols = 0;
    // Header lines up to "BEGIN_DATA".
    bool inData = false;
    while (p < end && !inData) {
        const char* lineEnd = p;
        while (lineEnd < end && !IsLineEnd(*lineEnd))
            ++lineEnd;
        const size_t length = size_t(lineEnd - p);
        if (StartsWith(p, length, "BEGIN_DATA")) {
            inData = true;
        } else {
            // Splits a header line into key and number. For "ROWS", a tab and "12", the key length
            // is 4 and parsing starts at index 5; std::from_chars skips no blanks itself, so the
            // separators are skipped here.
            size_t k = 0;
            while (k < length && p[k] != ',' && p[k] != '\t' && p[k] != ' ')
                ++k;
            const size_t keyLength = k;
            while (k < length && (p[k] == ',' || p[k] == '\t' || p[k] == ' '))
                ++k;
            long value = 0;
            // Lines without a number after the key, such as the title, are ignored. If a key
            // appears twice, the later value wins.
            if (std::from_chars(p + k, lineEnd, value).ec == std::errc()) {
                if (Contains(p, keyLength, "ROWS"))
                    rows = value;
                else if (Contains(p, keyLength, "COLS"))
                    cols = value;
            }
        }
        p = lineEnd;
        if (p < end && IsLineEnd(*p))
            ++p;
    }
    if (!inData)
        return kFileError;
    // Each value takes two characters at least: counts beyond that are not in the file.
    if (rows < 0 || cols < 0 || rows > 32767 || cols > 32767 || rows * cols > long(text.size()))
        return kFileError;

    // Comment lines before the first row.
    while (p < end) {
        while (p < end && IsLineEnd(*p))
            ++p;
        if (p < end && *p == '#') {
            while (p < end && !IsLineEnd(*p))
                ++p;
            continue;
        }
        break;
    }
    short err = 0;
    // The new matrix stays owned here until all values are in, so a bad value frees it and the
    // caller does not get a partly filled one.
    MatrixPtr m = Allocate(int(rows), int(cols), &err);
    if (err != 0)
        return err;
    for (long r = 0; r < rows; ++r) {
        for (long c = 0; c < cols; ++c) {
            // Tabs are not skipped here, so an empty field between two tabs fails to parse and the
            // file is refused.
            while (p < end && (*p == ' ' || IsLineEnd(*p)))
                ++p;
            // Reaching the end marker early means fewer values than ROWS * COLS. Text after the
            // last expected value is not examined.
            if (p >= end || StartsWith(p, size_t(end - p), "END_DATA"))
                return kFileError;
            double v = 0.0;
            const auto res = std::from_chars(p, end, v);
            if (res.ec != std::errc())
                return kFileError;
            m->data[r][c] = v;
            p = res.ptr;
            // Moves past the rest of the field and one separator. At a row's end this takes the
            // trailing tab, and the skip above takes the line end.
            while (p < end && *p != '\t' && !IsLineEnd(*p))
                ++p;
            if (p < end)
                ++p;
        }
    }
    *matrix = m.release();
    return 0;
}
