// The profile content record: defaults, tables, copies and the chart text.
#include "ICC_CameraProfile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "PlatformFiles.h"

namespace {

// ICC signatures of the two older table types: 'mft2' tables hold 16-bit entries, 'mft1' tables
// hold bytes. mInit sizes the tables by the first, and mAllocate chooses their fill by the second.
const uint32_t kTypeLut16 = FourCharCode('m', 'f', 't', '2');
const uint32_t kTypeLut8 = FourCharCode('m', 'f', 't', '1');

const int kDefaultGridPoints = 32;
// A chart text kept in a profile's 'targ' tag, at most.
const uint64_t kMaxTargetTextBytes = 16u * 1024u * 1024u;
// Two points per axis are just the corners of the cube. That is enough for a linear mapping,
// because interpolation between corners reproduces it.
const int kXyzGridPoints = 2;
const int kCurveBytes = 512; // 256 16-bit entries
const int kLut8TableBytes = 256;
const int kLut16TableBytes = 512;
const int kOutputChannels = 3;
const float kGammaScale = 1000.0f; // one-entry tone curves hold gamma x 1000
const uint16_t kUnitGamma = 1000;

// The D50 white over 65536.
const XYZCol kMinimumBlack = {0.0014713f, 0.0015259f, 0.0012592f};

// Inputs and grid points of a lutAtoB by data colour space; rows with 0
// points take the default grid.
struct MabShape {
    uint32_t space;
    int inputs;
    int gridPoints;
};
// More inputs get fewer points, as the size grows with the power of the inputs: 7 points over 6
// inputs take 7^6 x 6 = 705894 bytes, while 32 points over 3 inputs take 196608.
const MabShape kMabShapes[] = {
    {kSpaceRGB, 3, 0},
    {kSpace6CLR, 6, 7},
    {kSpace5CLR, 5, 12},
    {kSpace4CLR, 4, 17},
};

// Inputs of a lut8 / lut16 by data colour space.
struct LutShape {
    uint32_t space;
    int inputs;
};
const LutShape kLutShapes[] = {
    {kSpaceRGB, 3},
    {kSpaceCMY, 3},
    {kSpace3CLR, 3},
    {kSpace4CLR, 4},
    {kSpace5CLR, 5},
    {kSpace6CLR, 6},
    {kSpace7CLR, 7},
    {kSpace8CLR, 8},
};

// points^inputs x bytesPerPoint, saturated at the largest 32-bit size.
uint32_t gridBytes(int points, int inputs, int bytesPerPoint)
{
    uint64_t n = uint64_t(bytesPerPoint);
    for (int i = 0; i < inputs; ++i) {
        // Testing after each factor keeps the 64-bit product from overflowing. 32 points, 6 inputs
        // and 3 bytes give 3221225472, which still fits; with 6 bytes per point the result is
        // UINT32_MAX.
        n *= uint64_t(points);
        if (n > UINT32_MAX)
            return UINT32_MAX;
    }
    return uint32_t(n);
}

void fillRamp16(uint16_t* table, int entries)
{
    // A single entry would divide 0 by 0 in the formula below. For 256 entries the step is 65535 /
    // 255 = 257, so the ramp runs 0, 257, 514 up to 65535.
    if (entries == 1) {
        table[0] = 0;
        return;
    }
    for (int k = 0; k < entries; ++k)
        table[k] = uint16_t(std::lround(double(k) * 65535.0 / double(entries - 1)));
}

// One identity table of the given bytes: a lut8 table holds the bytes 0..255,
// any other a 16-bit ramp.
void* newRampTable(int bytes, bool eightBit)
{
    if (bytes <= 0)
        return nullptr;
    void* table = std::malloc(size_t(bytes));
    if (!table)
        return nullptr;
    if (eightBit) {
        unsigned char* t = static_cast<unsigned char*>(table);
        for (int k = 0; k < bytes; ++k)
            t[k] = (unsigned char)(k);
    } else {
        // Clearing first gives an odd last byte, or a table of one byte, a defined value, since
        // the ramp only covers whole 16-bit entries.
        std::memset(table, 0, size_t(bytes));
        if (bytes >= 2)
            fillRamp16(static_cast<uint16_t*>(table), bytes / 2);
    }
    return table;
}

// A list of count identity curves; false when memory is short (the list and
// the curves made so far stay in *list for the caller to release).
bool allocCurveList(uint16_t*** list, int count, int bytes)
{
    if (count <= 0)
        return true;
    // An existing list is kept and only its empty slots are filled, so a repeated call adds what
    // is missing. The count must then be the one the list was made with. calloc matters here:
    // unfilled slots stay null and can be passed to free after a failure.
    if (!*list) {
        *list = static_cast<uint16_t**>(std::calloc(size_t(count), sizeof(uint16_t*)));
        if (!*list)
            return false;
    }
    for (int i = 0; i < count; ++i) {
        if ((*list)[i] || bytes <= 0)
            continue;
        (*list)[i] = static_cast<uint16_t*>(newRampTable(bytes, false));
        if (!(*list)[i])
            return false;
    }
    return true;
}

// Works like allocCurveList, including the partial list left behind on failure, but can also make
// byte tables.
bool allocTableList(void*** list, int count, int bytes, bool eightBit)
{
    if (count <= 0)
        return true;
    if (!*list) {
        *list = static_cast<void**>(std::calloc(size_t(count), sizeof(void*)));
        if (!*list)
            return false;
    }
    for (int i = 0; i < count; ++i) {
        if ((*list)[i] || bytes <= 0)
            continue;
        (*list)[i] = newRampTable(bytes, eightBit);
        if (!(*list)[i])
            return false;
    }
    return true;
}

// The count must equal the one used for allocation: a smaller one leaks curves, a larger one reads
// past the list. Nulling the list lets the call be repeated.
void freeCurveList(uint16_t*** list, int count)
{
    if (!*list)
        return;
    for (int i = 0; i < count; ++i)
        std::free((*list)[i]);
    std::free(*list);
    *list = nullptr;
}

void freeTableList(void*** list, int count)
{
    if (!*list)
        return;
    for (int i = 0; i < count; ++i)
        std::free((*list)[i]);
    std::free(*list);
    *list = nullptr;
}

// A curves are counted by inputs, B and M curves by outputs, so the channel counts must not change
// between allocation and this call.
void disposeMab(CLUT_mAB* t)
{
    freeCurveList(&t->bCurves, t->outputChannels);
    freeCurveList(&t->mCurves, t->outputChannels);
    freeCurveList(&t->aCurves, t->inputChannels);
    std::free(t->clutData);
    t->clutData = nullptr;
}

void disposeClut(CLUT* t)
{
    freeTableList(&t->inputTables, t->inputChannels);
    freeTableList(&t->outputTables, t->outputChannels);
    std::free(t->clutData);
    t->clutData = nullptr;
}

void setMabShape(CLUT_mAB* t, uint32_t space, int defaultPoints)
{
    // A colour space without a row ends with no inputs and a zero-byte grid, so mAllocate makes
    // neither A curves nor a grid for it. The three outputs are still set, and B and M curves are
    // still made.
    t->inputChannels = 0;
    t->gridPoints = 0;
    t->clutBytes = 0;
    for (const MabShape& s : kMabShapes) {
        if (s.space == space) {
            t->inputChannels = int16_t(s.inputs);
            t->gridPoints = int16_t(s.gridPoints ? s.gridPoints : defaultPoints);
            t->clutBytes = gridBytes(t->gridPoints, s.inputs, kOutputChannels * 2);
        }
    }
    t->aCurveBytes = kCurveBytes;
    t->bCurveBytes = kCurveBytes;
    t->outputChannels = kOutputChannels;
}

// Reads a whole file into a new NUL-ended text: 0 also when the file cannot
// be opened or sized (*text unchanged), -108, -1 short read.
short readWholeText(const char* path, char** text)
{
    if (!path)
        return 0;
    FILE* f = platform::openRegularFileStream(path, kMaxTargetTextBytes);
    if (!f)
        return 0;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    char* data = static_cast<char*>(std::malloc(size_t(size) + 1));
    if (!data) {
        std::fclose(f);
        return -108;
    }
    const size_t got = std::fread(data, 1, size_t(size), f);
    std::fclose(f);
    // A short read drops the new buffer and leaves the caller's earlier text in place.
    if (got != size_t(size)) {
        std::free(data);
        return -1;
    }
    data[size] = '\0';
    // The old text is released only once the new one is complete. It must therefore be null or
    // come from malloc.
    std::free(*text);
    *text = data;
    return 0;
}

} // namespace

ICC_CamProf_DATA::ICC_CamProf_DATA()
    : profile(nullptr)
    , makeAndModel()
{
}

ICC_CamProf_DATA::ICC_CamProf_DATA(PROF_STRUCTURE* p, short* error)
    : ICC_CamProf_DATA(p, error, false)
{
}

// The error is 0 for a null profile. After -108 the buffers already made stay attached to the
// profile, and the destructor releases them.
ICC_CamProf_DATA::ICC_CamProf_DATA(PROF_STRUCTURE* p, short* error, bool fullXyzGrid)
    : profile(p)
    , makeAndModel()
{
    short result = 0;
    if (profile) {
        mInit(fullXyzGrid);
        result = mAllocate();
    }
    if (error)
        *error = result;
}

ICC_CamProf_DATA::ICC_CamProf_DATA(PROF_STRUCTURE* p, bool prepared, short* error)
    : profile(p)
    , makeAndModel()
{
    // A prepared profile is taken over as it stands. On this path *error is not written, so the
    // caller must set it beforehand.
    if (prepared || !profile)
        return;
    mInit(false);
    const short result = mAllocate();
    if (error)
        *error = result;
}

// Releases the buffers hanging from the profile but not the PROF_STRUCTURE itself, which has to
// outlive this object.
ICC_CamProf_DATA::~ICC_CamProf_DATA() { mDispose(); }

// Sets defaults and table sizes but allocates nothing. The caller must already have set the colour
// space, the table type and the lutAtoB present flags. Buffer pointers in the tables and tone
// curves are not reset here, so they must arrive null or owned by malloc.
void ICC_CamProf_DATA::mInit(bool fullXyzGrid)
{
    if (!profile)
        return;
    PROF_STRUCTURE& p = *profile;
    p.spareShort = 0;
    p.spareFlag = 0;
    p.minimumBlack = kMinimumBlack;
    for (int i = 0; i < 3; ++i) {
        p.colorant[i].X = i == 0 ? 1.0f : 0.0f;
        p.colorant[i].Y = i == 1 ? 1.0f : 0.0f;
        p.colorant[i].Z = i == 2 ? 1.0f : 0.0f;
    }
    p.mediaBlack = XYZCol {0.0f, 0.0f, 0.0f};
    makeAndModel = CameraMakeAndModel();

    if (p.pcs == 0 || p.pcs == kSpaceNone)
        p.pcs = kSpaceLab;
    // For RGB with 16-bit values the small XYZ grid takes 2^3 x 6 = 48 bytes, against 196608 for
    // the default. Rows of kMabShapes with their own point count ignore this value.
    const int g = (p.pcs == kSpaceXYZ && !fullXyzGrid) ? kXyzGridPoints : kDefaultGridPoints;

    if (p.a2b0Mab.present) {
        setMabShape(&p.a2b0Mab, p.colorSpace, g);
        if (p.a2b1Mab.present)
            setMabShape(&p.a2b1Mab, p.colorSpace, g);
    } else {
        CLUT& t = p.a2b0;
        // Without a matching row the table keeps the dimensions it came with, unlike setMabShape,
        // which zeroes them.
        for (const LutShape& s : kLutShapes) {
            if (s.space != p.colorSpace)
                continue;
            const bool lut16 = t.type == kTypeLut16;
            t.inputChannels = int16_t(s.inputs);
            t.outputChannels = kOutputChannels;
            t.gridPoints = int16_t(g);
            t.inputTableBytes = int16_t(lut16 ? kLut16TableBytes : kLut8TableBytes);
            t.outputTableBytes = t.inputTableBytes;
            t.clutBytes = gridBytes(g, s.inputs, kOutputChannels * (lut16 ? 2 : 1));
        }
    }

    // The flags are cleared after sizing, so mHasA2B0_Tbl and its siblings take effect only when
    // called after mInit. The lutAtoB flags are left alone because mAllocate still branches on
    // them.
    CLUT* luts[] = {&p.a2b0, &p.b2a0, &p.a2b1, &p.b2a1, &p.a2b2, &p.b2a2, &p.gamut, &p.preview[0],
        &p.preview[1], &p.preview[2]};
    for (CLUT* t : luts)
        t->present = 0;
    std::memset(p.spareShorts, 0, sizeof p.spareShorts);
    std::memset(p.spareWords, 0, sizeof p.spareWords);
    p.spareWords[0] = 65535;
    p.spareWords[1] = 65535;
    // The pointer is dropped without a free, so a profile must not own a chart text when it gets
    // here.
    p.targetText = nullptr;
    p.spareTexts[0] = nullptr;
    p.spareTexts[1] = nullptr;
    p.spareWord = 0;
}

// Fills in the buffers that are still missing, using the sizes from mInit. It returns -108 when
// memory is short and leaves partial results for mDispose.
short ICC_CamProf_DATA::mAllocate()
{
    if (!profile)
        return 0;
    PROF_STRUCTURE& p = *profile;
    // mInit has just cleared this flag when a constructor calls, so the grid is made only by a
    // later call with the flag set. Its contents are not initialised.
    if (p.a2b0.present && !p.a2b0.clutData && p.a2b0.clutBytes > 0) {
        p.a2b0.clutData = std::malloc(p.a2b0.clutBytes);
        if (!p.a2b0.clutData)
            return -108;
    }
    for (int i = 0; i < 3; ++i) {
        if (!p.trc[i]) {
            p.trc[i] = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t)));
            if (!p.trc[i])
                return -108;
        }
        // An existing curve buffer is reused, but its count and first entry go back to gamma 1.0,
        // so custom tone curves must be set after this call.
        p.trcCount[i] = 1;
        p.trc[i][0] = kUnitGamma;
    }
    if (p.a2b0Mab.present) {
        CLUT_mAB& t = p.a2b0Mab;
        if (!t.clutData && t.clutBytes > 0) {
            t.clutData = static_cast<uint16_t*>(std::malloc(t.clutBytes));
            if (!t.clutData)
                return -108;
        }
        if (!allocCurveList(&t.bCurves, t.outputChannels, t.bCurveBytes)
            || !allocCurveList(&t.mCurves, t.outputChannels, t.bCurveBytes)
            || !allocCurveList(&t.aCurves, t.inputChannels, t.aCurveBytes))
            return -108;
        // The second table receives curves only; no grid is allocated for it here.
        if (p.a2b1Mab.present) {
            CLUT_mAB& u = p.a2b1Mab;
            if (!allocCurveList(&u.bCurves, u.outputChannels, u.bCurveBytes)
                || !allocCurveList(&u.mCurves, u.outputChannels, u.bCurveBytes)
                || !allocCurveList(&u.aCurves, u.inputChannels, u.aCurveBytes))
                return -108;
        }
    } else {
        CLUT& t = p.a2b0;
        const bool eightBit = t.type == kTypeLut8;
        if (!allocTableList(&t.inputTables, t.inputChannels, t.inputTableBytes, eightBit)
            || !allocTableList(&t.outputTables, t.outputChannels, t.outputTableBytes, eightBit))
            return -108;
    }
    // The copies come last because they duplicate the tables and grid of a2b0, which must exist by
    // then.
    if (p.a2b1.present) {
        const short result = CopyCLUT(&p.a2b0, &p.a2b1);
        if (result)
            return result;
    }
    if (p.a2b2.present) {
        const short result = CopyCLUT(&p.a2b0, &p.a2b2);
        if (result)
            return result;
    }
    return 0;
}

void ICC_CamProf_DATA::mDispose()
{
    if (!profile)
        return;
    PROF_STRUCTURE& p = *profile;
    // All tables are released whatever their present flags say, since a flag may have been
    // switched off after allocation. Pointers are nulled, so a second call frees nothing twice.
    disposeMab(&p.a2b0Mab);
    disposeMab(&p.a2b1Mab);
    CLUT* luts[] = {&p.a2b0, &p.b2a0, &p.a2b1, &p.b2a1, &p.a2b2, &p.b2a2, &p.gamut, &p.preview[0],
        &p.preview[1], &p.preview[2]};
    for (CLUT* t : luts)
        disposeClut(t);
    for (int i = 0; i < 3; ++i) {
        std::free(p.trc[i]);
        p.trc[i] = nullptr;
        p.trcCount[i] = 0;
    }
    std::free(p.targetText);
    p.targetText = nullptr;
}

// Changes only the flag: switching it on allocates no grid, and switching it off releases none.
void ICC_CamProf_DATA::mHasA2B0_Tbl(bool on)
{
    if (profile)
        profile->a2b0.present = on ? 1 : 0;
}

void ICC_CamProf_DATA::mHasA2B1_Tbl(bool on)
{
    if (profile)
        profile->a2b1.present = on ? 1 : 0;
}

void ICC_CamProf_DATA::mHasA2B2_Tbl(bool on)
{
    if (profile)
        profile->a2b2.present = on ? 1 : 0;
}

void ICC_CamProf_DATA::mSetMakeAndModel(const CameraMakeAndModel& m) { makeAndModel = m; }

short ICC_CamProf_DATA::mSetTarget(const char* path)
{
    if (!profile)
        return 0;
    return readWholeText(path, &profile->targetText);
}

// Does the same as mSetTarget for callers that hold only the profile. The text then belongs to the
// profile and is freed by mDispose.
short ICC_Set_Scanner_Target(PROF_STRUCTURE* profile, const char* path)
{
    if (!profile)
        return 0;
    return readWholeText(path, &profile->targetText);
}

// Builds an RGB to XYZ table from three parts: A curves from the tone curve gammas, an identity
// grid, and the profile's matrix. Only the grid must be allocated beforehand; missing A curves are
// skipped.
short ICC_CamProf_DATA::mSetCLUT_XYZ(CLUT_mAB* content, uint32_t colorSpace)
{
    if (colorSpace != kSpaceRGB)
        return -1;
    if (!profile || !content)
        return kICCBadContent;
    const int g = content->gridPoints;
    // The grid must hold g^3 points of three 16-bit values.
    if (g < 2 || !content->clutData || content->outputChannels != 3
        || uint64_t(content->clutBytes) < uint64_t(g) * g * g * 6)
        return kICCBadContent;

    // The 16-bit ICC encoding of XYZ puts 1.0 at 32768, half of full scale, hence the factor of
    // one half.
    for (int i = 0; i < 9; ++i)
        content->matrix[i] = profile->matrix[i] * 0.5f;
    content->offset[0] = content->offset[1] = content->offset[2] = 0.0f;

    // The check for g < 2 above prevents a division by zero. Two points give a step of 65536, and
    // the second value is clamped to 65535; 32 points give 2114 and end at 65534.
    const long step = 65536 / (g - 1);
    uint16_t* out = content->clutData;
    int nr = 0;
    // The point counters matter when the step is rounded down a lot. With 1000 points the step is
    // 65, and the value limit alone would allow 1009 rounds and overrun the grid. Red varies
    // slowest and blue fastest.
    for (long r = 0; r < 65537 && nr < g; r += step, ++nr) {
        int ng = 0;
        for (long gg = 0; gg < 65537 && ng < g; gg += step, ++ng) {
            int nb = 0;
            for (long b = 0; b < 65537 && nb < g; b += step, ++nb) {
                *out++ = uint16_t(r > 65535 ? 65535 : r);
                *out++ = uint16_t(gg > 65535 ? 65535 : gg);
                *out++ = uint16_t(b > 65535 ? 65535 : b);
            }
        }
    }

    const int n = content->aCurveBytes / 2;
    // At least two entries are needed, because the curve position is divided by n - 1.
    if (content->aCurves && n >= 2) {
        const int inputs = content->inputChannels < 3 ? content->inputChannels : 3;
        for (int i = 0; i < inputs; ++i) {
            uint16_t* curve = content->aCurves[i];
            if (!curve)
                continue;
            // The first entry is read as gamma x 1000, so 2000 means 2.0; a missing curve counts
            // as linear. At gamma 2.0, entry 51 of 256 becomes 0.2^2 x 65535 = 2621 after
            // truncation.
            const double gamma = (profile->trc[i] && profile->trcCount[i] > 0)
                ? double(profile->trc[i][0]) / double(kGammaScale)
                : 1.0;
            for (int j = 0; j < n; ++j)
                curve[j] = uint16_t(std::pow(double(j) / double(n - 1), gamma) * 65535.0);
        }
    }
    return 0;
}

// Makes a deep copy, so both tables can be disposed of separately. The two must be different
// objects, and the destination must own no buffers, because its pointers are overwritten without
// being freed.
short CopyCLUT(const CLUT* source, CLUT* d)
{
    if (!source || !d)
        return 0;
    d->type = source->type;
    d->reserved[0] = source->reserved[0];
    d->reserved[1] = source->reserved[1];
    d->inputChannels = source->inputChannels;
    d->outputChannels = source->outputChannels;
    d->inputTableBytes = source->inputTableBytes;
    d->outputTableBytes = source->outputTableBytes;
    d->gridPoints = source->gridPoints;
    d->clutBytes = source->clutBytes;
    std::memcpy(d->matrix, source->matrix, sizeof d->matrix);
    d->spareFlag = source->spareFlag;
    d->spareWords[0] = source->spareWords[0];
    d->spareWords[1] = source->spareWords[1];
    // The copy takes over the source's flag, so copying an absent table marks the destination
    // absent too.
    d->present = source->present;
    // Nulling these before the first allocation keeps the destination disposable if a later step
    // returns -108.
    d->inputTables = nullptr;
    d->outputTables = nullptr;
    d->clutData = nullptr;

    struct ListCopy {
        void** from;
        void*** to;
        int count;
        int bytes;
    };
    const ListCopy lists[] = {
        {source->inputTables, &d->inputTables, source->inputChannels, source->inputTableBytes},
        {source->outputTables, &d->outputTables, source->outputChannels, source->outputTableBytes},
    };
    for (const ListCopy& l : lists) {
        if (!l.from || l.count <= 0)
            continue;
        *l.to = static_cast<void**>(std::calloc(size_t(l.count), sizeof(void*)));
        if (!*l.to)
            return -108;
        for (int i = 0; i < l.count; ++i) {
            // Null source tables stay null in the copy, as calloc left them.
            if (!l.from[i] || l.bytes <= 0)
                continue;
            (*l.to)[i] = std::malloc(size_t(l.bytes));
            if (!(*l.to)[i])
                return -108;
            std::memcpy((*l.to)[i], l.from[i], size_t(l.bytes));
        }
    }
    if (source->clutData && source->clutBytes > 0) {
        d->clutData = std::malloc(source->clutBytes);
        if (!d->clutData)
            return -108;
        std::memcpy(d->clutData, source->clutData, source->clutBytes);
    }
    return 0;
}
