// Gamut hull, gamut maps and gamut compression of the polynomial model.
#include "PolyData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "AtomicFile.h"
#include "CollectData.h"
#include "ColorConversions.h"
#include "ColorCorrections.h"
#include "ICC_CameraProfile.h"
#include "RGBConversions.h"
#include "WorkFiles.h"

namespace {

const short kOutOfMemory = -108;
const char kHullFileName[] = "ScannerHull.txt";

// The hull: L* 0..100 by 1, hue 0..359 by 1, chroma walk in steps of 0.2.
const int kHullRows = 101;
// One column per whole degree, matching the rounding in getHullIndex; another spacing here would
// break the lookups by L* and hue.
const int kHullHues = 360;
const float kHullChromaStep = 0.2f;
const float kMaxWalkChroma = 128.0f;

// Compression maps: L* 0..100 by 5, hue 0..360 by 10.
const int kMapRows = 21;
// 37 columns in steps of 10 degrees include both 0 and 360.
const int kMapHues = 37;
const float kMapLightnessStep = 5.0f;
const float kMapHueStep = 10.0f;
const int kMapMaxChroma = 128;

// Anchor hues of the compression table (degrees).
const float kAnchorHues[6] = {30.0f, 90.0f, 140.0f, 200.0f, 290.0f, 340.0f};
const float kCompressionPower = 2.0f;

const float kMaxModelXYZ = 200.0f;
const float kHueScale = 3.6f;      // ab2ch hue (0..100) to degrees
const int kNodeScale = 256;        // grid node values 0..256
const int kPointGrid = 9;          // nodes of the synthetic-point grid per axis
const float kOutOfGamutLimit = 0.3f;
const uint32_t kTypeLut8 = FourCharCode('m', 'f', 't', '1');

const char kHueLabel[] = "Hue: ";

float Clip(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The evaluations below are given the full column count as their term count, so the work vector
// must hold at least that many terms.
bool Usable(const MATRIX* m, const VECTOR* terms)
{
    return m && m->data && m->rows >= 3 && m->cols > 0 && terms && terms->data && m->cols <= terms->count;
}

// XYZ (0..1) of an LCh colour, hue in degrees.
XYZCol LChToXYZ(float L, float chroma, float hue, LABCol* lab)
{
    LABCol c;
    c.L = L;
    ch2ab(chroma, hue, &c.a, &c.b);
    XYZCol xyz;
    Lab2XYZ(&c, &xyz);
    if (lab)
        *lab = c;
    // Lab2XYZ works on the 0..100 scale, the XYZ-to-device evaluation on 0..1.
    return {xyz.X / 100.0f, xyz.Y / 100.0f, xyz.Z / 100.0f};
}

// printf("%5.2f") in the C locale.
void AppendChroma(std::string* out, float v)
{
    char buf[64];
    // to_chars ignores the locale, so the file has a decimal point under any system setting.
    const auto res = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 2);
    // Padding fills up to five characters: 1.5 becomes " 1.50", while -1 becomes "-1.00" without a
    // blank. A failed conversion leaves five blanks, which keeps the columns in place.
    const size_t len = res.ec == std::errc() ? size_t(res.ptr - buf) : 0;
    if (len < 5)
        out->append(5 - len, ' ');
    out->append(buf, len);
}

// Chroma starts at -1, the mark for a cell whose boundary has not been found. The walks test for
// it, and 0 could not serve because it is a valid boundary.
void InitEntry(GamutMapEntry* e, float L, float hue)
{
    *e = {L, hue, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

// Zeroes the record first and then puts -1 into grid steps and device channels, so channels that
// the caller does not fill stay distinguishable from a real 0.
G_COLOR NewEntry(int index)
{
    G_COLOR e;
    std::memset(&e, 0, sizeof e);
    e.sampleID = index;
    for (int k = 0; k < kGridStepsCount; ++k)
        e.gridSteps[k] = -1;
    for (int k = 0; k < kMaxDeviceChannels; ++k)
        e.device[k] = -1.0f;
    return e;
}

int Append(CollectData* set, const G_COLOR& entry)
{
    // The old count is kept because it is the index of the new entry once mAppend has grown the
    // set. On failure the code is passed on before an entry is written.
    const int n = set->mCount;
    const int err = set->mAppend(n + 1);
    if (err != 0)
        return err;
    set->mEntries[n] = entry;
    set->mEntries[n].sampleID = n;
    return 0;
}

} // namespace

int getHullIndex(float L, int hueCount, float hue)
{
    // With 360 hues, L* 49.6 and hue 120.2 give 50 * 360 + 120 = 18120. The result is not checked
    // against the map, so callers test it before use.
    return int(L + 0.5f) * hueCount + int(hue + 0.5f);
}

bool myKeepLooking(bool keep, long direction, float value, float limit, bool* found)
{
    *found = false;
    // A direction of 1 or more searches upwards, 0 and below downwards. Reaching the limit exactly
    // already ends the search.
    if ((direction >= 1 && value >= limit) || (direction < 1 && value <= limit)) {
        *found = true;
        return false;
    }
    return keep;
}

short WriteGamutMap(const char* path, GamutMAP* map)
{
    std::string target;
    if (!map || !map->entries || map->lightnessCount <= 0 || map->hueCount <= 0 || !ResolveWorkFile(path, &target))
        return -1;
    std::string text;
    // The text is built completely in memory before the file is written, so running out of memory
    // here leaves an existing file as it was.
    try {
        text = "Gamut Map\n\nLightness\tHue\tChroma\n\n";
        // The file is turned relative to the map: a line holds one hue and runs across the
        // lightness rows, while the entries are stored lightness by lightness.
        for (int h = 0; h < map->hueCount; ++h) {
            text += '\n';
            text += kHueLabel;
            AppendChroma(&text, map->entries[h].hue);
            text += "\t\t";
            for (int row = 0; row < map->lightnessCount; ++row) {
                AppendChroma(&text, map->entries[row * map->hueCount + h].chroma);
                text += '\t';
            }
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return WriteFileAtomically(target.c_str(), text.data(), text.size()) == 0 ? 0 : -1;
}

void PolyData::LCH2RGB(float L, float chroma, float hue, LABCol* lab, RGBCol* rgb, float* outside)
{
    XYZCol xyz = LChToXYZ(L, chroma, hue, lab);
    // Without a usable inverse the colour is reported as black and outside, so a walk along chroma
    // ends at its first step. lab has been filled by then in either case.
    if (!Usable(mInverseTransform, mTerms)) {
        *rgb = {0.0f, 0.0f, 0.0f};
        if (outside)
            *outside = 1.0f;
        return;
    }
    ExecuteTransform(&xyz, rgb, mInverseTransform->data, mTerms->data, mInverseGamma,
                     short(mInverseTransform->cols), outside);
}

short PolyData::mCreateHull(bool /*flag*/, const char* path)
{
    if (!mInverseTransform || mInverseTransform->rows == 0)
        return -1;
    if (!Usable(mInverseTransform, mTerms))
        return -1;
    const int cells = kHullRows * kHullHues;
    GamutMapEntry* entries = static_cast<GamutMapEntry*>(std::malloc(sizeof(GamutMapEntry) * cells));
    if (!entries)
        return -2;
    // The old map is released after the new block has been obtained, so a result of -2 leaves the
    // previous hull usable.
    std::free(mGamutMap.entries);
    mGamutMap.entries = entries;
    mGamutMap.lightnessCount = kHullRows;
    mGamutMap.hueCount = kHullHues;
    // Rounded, because 0.2 has no exact float value and the quotient could fall just below 640 and
    // lose the last step.
    const int steps = int(kMaxWalkChroma / kHullChromaStep + 0.5f);
    for (int row = 0; row < kHullRows; ++row) {
        for (int hue = 0; hue < kHullHues; ++hue) {
            const int index = getHullIndex(float(row), kHullHues, float(hue));
            if (index < 0 || index >= cells)
                return -1;
            GamutMapEntry& e = entries[index];
            InitEntry(&e, float(row), float(hue));
            for (int s = 0; s <= steps; ++s) {
                // Computed from the step number, so rounding errors do not add up over the 640
                // steps.
                const float c = s * kHullChromaStep;
                LABCol lab;
                RGBCol rgb;
                float outside = 0.0f;
                LCH2RGB(float(row), c, float(hue), &lab, &rgb, &outside);
                // The first chroma outside the device range is the boundary. A grey that is itself
                // outside gives 0; a cell that stays inside up to 128 keeps its -1.
                if (outside != 0.0f) {
                    e.chroma = c;
                    e.R = rgb.R;
                    e.G = rgb.G;
                    e.B = rgb.B;
                    break;
                }
            }
        }
    }
    // The map is complete before it is written, so after a failed write the hull is still
    // available in mGamutMap.
    return WriteGamutMap(path && *path ? path : kHullFileName, &mGamutMap);
}

// Compares the boundary chroma at L* with that of the neighbouring row, first towards the farther
// end of the lightness axis. The outputs are set before the last checks, so they may have changed
// even when the result is false.
bool PolyData::mGetHullSearchDir(float* direction, float hue, float L, float* endL)
{
    const GamutMAP& map = mGamutMap;
    if (!map.entries || map.lightnessCount <= 0 || map.hueCount <= 0)
        return false;
    const long cells = long(map.lightnessCount) * map.hueCount;
    const int index0 = getHullIndex(L, map.hueCount, hue);
    if (index0 < 0 || index0 >= cells)
        return false;
    const float c0 = map.entries[index0].chroma;
    const int whole = int(L);
    float dir, end;
    int steps;
    // Starts towards the end with more room: L* 30 looks up to 100, L* 70 down to 0.
    if (L < 50.0f) {
        dir = 1.0f;
        end = 100.0f;
        steps = 100 - whole;
    } else {
        dir = -1.0f;
        end = 0.0f;
        steps = whole;
    }
    *direction = dir;
    *endL = end;
    if (steps <= 0)
        return false;
    const int index1 = getHullIndex(L + dir, map.hueCount, hue);
    if (index1 < 0 || index1 >= cells)
        return false;
    const float c1 = map.entries[index1].chroma;
    // A neighbour without a positive boundary, or with the same one, shows no direction of growth.
    if (c1 <= 0.0f || c1 == c0 || steps == 1)
        return false;
    // The boundary shrinks that way, so both outputs are turned round. At L* 30 with 40 here and
    // 38 one row up, the direction becomes -1 and the end 100 - 100 = 0.
    if (c0 > c1) {
        *direction = -dir;
        *endL = 100.0f - end;
    }
    return true;
}

short PolyData::mComputeGamutMap(GamutMAP* map, uint32_t colorSpace)
{
    if (colorSpace != kSpaceRGB)
        return kResultBadSpace;
    if (!map || !map->entries || map->lightnessCount < 2 || map->hueCount < 2)
        return kResultEmptyOrNotSpectral;
    if (!Usable(mTransform, mTerms))
        return kResultBadIndex;
    // Both ends are included, hence the minimum of two rows and columns: 21 rows give steps of 5,
    // 37 hues steps of 10 degrees.
    const float lightnessStep = 100.0f / float(map->lightnessCount - 1);
    const float hueStep = 360.0f / float(map->hueCount - 1);
    const short terms = short(mTransform->cols);
    for (int row = 0; row < map->lightnessCount; ++row) {
        const float L = row * lightnessStep;
        for (int col = 0; col < map->hueCount; ++col) {
            const float hue = col * hueStep;
            GamutMapEntry& e = map->entries[row * map->hueCount + col];
            InitEntry(&e, L, hue);
            RGBCol rgb = {0.0f, 0.0f, 0.0f};
            // The walk goes on to 128 after the boundary has been found, because the device colour
            // at its end is stored in endR, endG and endB.
            for (int c = 0; c <= kMapMaxChroma; ++c) {
                XYZCol xyz = LChToXYZ(L, float(c), hue, nullptr);
                ExecuteTransform(&xyz, &rgb, mTransform->data, mTerms->data, mGamma, terms, nullptr);
                // A channel at exactly 0 or 1 already counts as leaving, which is stricter than
                // the outside flag used for the hull.
                const bool leaves = rgb.R <= 0.0f || rgb.R >= 1.0f || rgb.G <= 0.0f || rgb.G >= 1.0f ||
                                    rgb.B <= 0.0f || rgb.B >= 1.0f;
                // The test for a negative chroma keeps the first crossing; later steps outside
                // must not overwrite it.
                if (leaves && e.chroma < 0.0f) {
                    e.chroma = float(c);
                    e.R = rgb.R;
                    e.G = rgb.G;
                    e.B = rgb.B;
                }
            }
            // A cell that stays inside gets the end of the walk, so unlike the hull this map holds
            // no -1.
            if (e.chroma < 0.0f)
                e.chroma = float(kMapMaxChroma);
            e.endR = rgb.R;
            e.endG = rgb.G;
            e.endB = rgb.B;
        }
    }
    return 0;
}

namespace {

// Releases the model's gamut map when the compression forms are done.
struct MapRelease {
    GamutMAP* map;
    ~MapRelease()
    {
        std::free(map->entries);
        // Cleared along with the counts, so that later calls see a missing map and do not read or
        // free the released block.
        map->entries = nullptr;
        map->lightnessCount = map->hueCount = 0;
    }
};

// The compression map in model->mGamutMap and its six-entry table.
short CompressionTable(PolyData* model, ColorCorrTable* table)
{
    GamutMAP& map = model->mGamutMap;
    // An earlier map, including a hull from mCreateHull, is given up here. The counts stay 0 if
    // the allocation fails, so no cell can be addressed.
    std::free(map.entries);
    map.lightnessCount = map.hueCount = 0;
    map.entries = static_cast<GamutMapEntry*>(std::malloc(sizeof(GamutMapEntry) * kMapRows * kMapHues));
    if (!map.entries)
        return kOutOfMemory;
    map.lightnessCount = kMapRows;
    map.hueCount = kMapHues;
    // mTransform is applied from XYZ to device values in this walk, so it has to hold coefficients
    // for that direction.
    const MATRIX* m = model->mTransform;
    const short terms = short(m->cols);
    for (int row = 0; row < kMapRows; ++row) {
        for (int col = 0; col < kMapHues; ++col) {
            const float L = row * kMapLightnessStep;
            const float hue = col * kMapHueStep;
            GamutMapEntry& e = map.entries[row * kMapHues + col];
            InitEntry(&e, L, hue);
            RGBCol rgb = {0.0f, 0.0f, 0.0f};
            for (int c = 0; c <= kMapMaxChroma; ++c) {
                XYZCol xyz = LChToXYZ(L, float(c), hue, nullptr);
                float outside = 0.0f;
                ExecuteTransform(&xyz, &rgb, m->data, model->mTerms->data, model->mGamma, terms, &outside);
                if (outside != 0.0f && e.chroma < 0.0f) {
                    e.chroma = float(c);
                    e.R = rgb.R;
                    e.G = rgb.G;
                    e.B = rgb.B;
                }
            }
            e.endR = rgb.R;
            e.endG = rgb.G;
            e.endB = rgb.B;
        }
    }
    std::memset(table, 0, sizeof *table);
    for (int a = 0; a < 6; ++a) {
        // The anchor hues are multiples of the 10 degree step and hit a column exactly: 30 is
        // column 3, 290 column 29.
        const int col = int(kAnchorHues[a] / kMapHueStep);
        // One value per hue stands for the whole lightness range, so the lightness row that
        // reaches furthest decides.
        float largest = -1.0f;
        for (int row = 0; row < kMapRows; ++row)
            largest = std::max(largest, map.entries[row * kMapHues + col].chroma);
        // A hue whose walk never left the gamut is not compressed.
        if (largest < 0.0f)
            largest = kMaxWalkChroma;
        ColorCorrStruct& c = table->entries[a];
        c.fromL = -1.0f;
        c.fromC = -1.0f;
        c.fromHue = kAnchorHues[a];
        c.toHue = kAnchorHues[a];
        c.dL = 0.0f;
        // A largest boundary of 64 gives a scale of 0.5, one of 128 gives 1 and leaves the chroma
        // scale neutral.
        c.chromaScale = largest / kMaxWalkChroma;
        c.power = kCompressionPower;
        c.refChroma = kMaxWalkChroma;
    }
    table->countWord = ColorCorrCountWord(6, 0);
    return 0;
}

} // namespace

short PolyData::mComputeGamutMapping(uint32_t colorSpace, ColorCorrTable* table)
{
    if (colorSpace != kSpaceRGB)
        return kResultBadSpace;
    if (!table || !Usable(mTransform, mTerms))
        return kResultBadIndex;
    // Declared before the table is built, so the map is released on success and on failure alike.
    // A hull held until now is lost with it.
    MapRelease release{&mGamutMap};
    return CompressionTable(this, table);
}

short PolyData::mComputeGamutMap(CLUT* lut, uint32_t colorSpace)
{
    return mComputeGamutMap(lut, nullptr, colorSpace);
}

short PolyData::mComputeGamutMap(CLUT* lut, XYZCol* white, uint32_t colorSpace)
{
    if (colorSpace != kSpaceRGB)
        return kResultBadSpace;
    if (!lut || !lut->clutData || lut->gridPoints < 2 || !Usable(mTransform, mTerms))
        return kResultBadIndex;
    const bool eightBit = lut->type == kTypeLut8;
    // Widened before multiplying, so that a large point count cannot wrap and pass the size test.
    const unsigned long long points = unsigned(lut->gridPoints);
    if (points * points * points * 3 * (eightBit ? 1 : 2) > lut->clutBytes)
        return kResultBadIndex;
    MapRelease release{&mGamutMap};
    ColorCorrTable table;
    const short err = CompressionTable(this, &table);
    if (err != 0)
        return err;
    const int step = kNodeScale / (lut->gridPoints - 1);
    const short terms = short(mTransform->cols);
    // Both pointers start at the same block; the table type decides which one is advanced.
    uint8_t* dst8 = static_cast<uint8_t*>(lut->clutData);
    uint16_t* dst16 = static_cast<uint16_t*>(lut->clutData);
    for (int l = 0; l < lut->gridPoints; ++l)
        for (int a = 0; a < lut->gridPoints; ++a)
            for (int b = 0; b < lut->gridPoints; ++b) {
                // Node values 0..256 become L* 0..100 and a*, b* -128..128. With 17 points the
                // step is 16, and node 8 gives L* 50 or exactly a* = 0, so the neutral axis lies
                // on grid nodes.
                LABCol lab = {float(l * step) / 2.56f, float(a * step - 128), float(b * step - 128)};
                // Compression comes before the conversion, so that the model is asked for colours
                // already drawn in towards the device gamut.
                PD_Lab2Lab(&lab, &table);
                XYZCol xyz;
                if (white)
                    Lab2XYZ(&lab, &xyz, white);
                else
                    Lab2XYZ(&lab, &xyz);
                xyz = {xyz.X / 100.0f, xyz.Y / 100.0f, xyz.Z / 100.0f};
                RGBCol rgb;
                ExecuteTransform(&xyz, &rgb, mTransform->data, mTerms->data, mGamma, terms, nullptr);
                for (float v : {rgb.R, rgb.G, rgb.B}) {
                    // The clamp is needed because converting a negative or too large float to an
                    // unsigned type is undefined. The conversion then truncates: 0.5 is stored as
                    // 127 in 8 bits and as 32767 in 16 bits.
                    const float p = Clip(v * 100.0f, 0.0f, 100.0f);
                    if (eightBit)
                        *dst8++ = uint8_t(p * 255.0f / 100.0f);
                    else
                        *dst16++ = uint16_t(p * 65535.0f / 100.0f);
                }
            }
    return 0;
}

short PolyData::mComputeGamutMapping(uint32_t colorSpace, CollectData* primaries, ColorCorrTable* table)
{
    if (colorSpace != kSpaceRGB)
        return kResultBadSpace;
    if (!primaries || !table || !Usable(mTransform, mTerms))
        return kResultBadIndex;
    // This form builds no map of its own, yet a map held by the model is released at the end here
    // too.
    MapRelease release{&mGamutMap};
    // Also sets the count word to 0. A failed patch lookup returns before the count is written, so
    // entries filled up to then are not counted.
    std::memset(table, 0, sizeof *table);
    const int count = std::min(primaries->mCount, kMaxColorCorrEntries);
    for (int i = 0; i < count; ++i) {
        const G_COLOR& p = primaries->mEntries[i];
        float d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = primaries->mDeviceSpace == kSpaceRGB ? p.device[k] : 255.0f - 2.55f * p.device[k];
        RGBCol rgb = {d[0] / 255.0f, d[1] / 255.0f, d[2] / 255.0f};
        XYZCol raw;
        float outside = 0.0f;
        ExecuteTransform(&rgb, &raw, mTransform->data, mTerms->data, mGamma, short(mTransform->cols), &outside);
        XYZCol xyz = {Clip(raw.X * 100.0f, 0.0f, kMaxModelXYZ), Clip(raw.Y * 100.0f, 0.0f, kMaxModelXYZ),
                      Clip(raw.Z * 100.0f, 0.0f, kMaxModelXYZ)};
        LABCol model;
        XYZ2Lab(&xyz, &model);
        LABCol reference;
        const int err = primaries->mLAB_Entry(i, &reference);
        if (err != 0)
            return short(err);
        float cm, hm, cr, hr;
        ab2ch(model.a, model.b, &cm, &hm);
        ab2ch(reference.a, reference.b, &cr, &hr);
        ColorCorrStruct& c = table->entries[i];
        c.fromL = model.L;
        c.fromC = -1.0f;
        // ab2ch hues run 0..100, the table's hues are in degrees.
        c.fromHue = hm * kHueScale;
        c.dL = reference.L - model.L;
        // A model chroma of 40 against a reference of 50 gives 1.25. A model colour without chroma
        // keeps 1, which avoids a division by zero.
        c.chromaScale = cm > 0.0f ? cr / cm : 1.0f;
        c.toHue = hr * kHueScale;
        c.power = 1.0f;
        c.refChroma = cm;
    }
    table->countWord = ColorCorrCountWord(count, 0);
    return 0;
}

namespace {

// Lab of the alternative transform at device values (0..1).
LABCol AltLab(PolyData* model, RGBCol rgb, float* exponents)
{
    XYZCol raw;
    // Evaluated with the caller's exponents, not with mAltGamma, and without grey correction or
    // colour correction. The model's mTerms is overwritten.
    ExecuteTransform(&rgb, &raw, model->mAltTransform->data, model->mTerms->data, exponents,
                     short(model->mAltTransform->cols));
    XYZCol xyz = {Clip(raw.X * 100.0f, 0.0f, kMaxModelXYZ), Clip(raw.Y * 100.0f, 0.0f, kMaxModelXYZ),
                  Clip(raw.Z * 100.0f, 0.0f, kMaxModelXYZ)};
    LABCol lab;
    XYZ2Lab(&xyz, &lab);
    return lab;
}

short CheckPointArgs(PolyData* model, CollectData* device, CollectData* reference, float* exponents,
                     uint32_t colorSpace)
{
    // The order decides the code: a wrong space is reported first, then a missing alternative
    // transform, and bad arguments last.
    if (colorSpace != kSpaceRGB)
        return kResultBadSpace;
    if (!model->mAltTransform || model->mAltTransform->rows == 0)
        return kPolyNoAltTransform;
    if (!device || !reference || !exponents || !Usable(model->mAltTransform, model->mTerms))
        return kResultBadIndex;
    return 0;
}

// Appends one device patch and its reference patch together, because the fit pairs the two sets by
// position. If the second append fails, the device set is already one patch longer than the
// reference.
int AppendPair(CollectData* device, CollectData* reference, const float values[3], const LABCol& lab)
{
    G_COLOR d = NewEntry(device->mCount);
    for (int k = 0; k < 3; ++k)
        d.device[k] = values[k];
    int err = Append(device, d);
    if (err != 0)
        return err;
    G_COLOR r = NewEntry(reference->mCount);
    r.Lab = lab;
    LABCol copy = lab;
    // XYZ is derived from the same Lab, so both colour fields of the patch agree.
    Lab2XYZ(&copy, &r.XYZ);
    return Append(reference, r);
}

} // namespace

short PolyData::mAddPoints(CollectData* device, CollectData* reference, float* exponents, uint32_t colorSpace)
{
    const short check = CheckPointArgs(this, device, reference, exponents, colorSpace);
    if (check != 0)
        return check;
    const int step = kNodeScale / (kPointGrid - 1);
    for (int r = 0; r < kPointGrid; ++r)
        for (int g = 0; g < kPointGrid; ++g)
            for (int b = 0; b < kPointGrid; ++b) {
                const RGBCol unit = {float(r * step) / kNodeScale, float(g * step) / kNodeScale,
                                     float(b * step) / kNodeScale};
                // The model takes 0..1 and the patch sets hold 0..255: node 4 of the 9 is 128 /
                // 256 = 0.5 and is stored as 127.5.
                const float values[3] = {unit.R * 255.0f, unit.G * 255.0f, unit.B * 255.0f};
                // The device set grows during the loop, so the question is put to the set
                // including the points added so far. Written as a negation so that a NaN result
                // skips the node.
                if (!(device->mOutOfGamut({values[0], values[1], values[2]}) > kOutOfGamutLimit))
                    continue;
                const int err = AppendPair(device, reference, values, AltLab(this, unit, exponents));
                if (err != 0)
                    return short(err);
            }
    return 0;
}

short PolyData::mAddSpecificPoints(CollectData* device, CollectData* points, CollectData* reference,
                                   float* exponents, uint32_t colorSpace)
{
    const short check = CheckPointArgs(this, device, reference, exponents, colorSpace);
    if (check != 0)
        return check;
    if (!points)
        return kResultBadIndex;
    // Read once before the loop. If points and device are the same set, the loop would otherwise
    // chase the patches it appends itself.
    const int count = points->mCount;
    for (int i = 0; i < count; ++i) {
        const float* v = points->mEntries[i].device;
        // Copied out before the append, which may move the entries that v points into when both
        // sets are the same.
        const float values[3] = {v[0], v[1], v[2]};
        const RGBCol unit = {v[0] / kNodeScale, v[1] / kNodeScale, v[2] / kNodeScale};
        const int err = AppendPair(device, reference, values, AltLab(this, unit, exponents));
        if (err != 0)
            return short(err);
    }
    return 0;
}
