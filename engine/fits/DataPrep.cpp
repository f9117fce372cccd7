/*
 * Joins a measured patch set with its reference set and picks patches out of the pair by the first
 * letters of their control codes. The three extractions share one path: they set the output's
 * header from the measurement, scan the measurement for matching codes and append each match with
 * the Lab of the reference patch at the same index. Both sets must therefore list their patches in
 * the same order. Control patches are then checked for their L* spread, and grey-balance patches
 * are sorted by L*.
 */
#include "DataPrep.h"

#include <cstring>
#include <utility>

#include "CollectData.h"

namespace {

const int kControlSpread = -2;
const int kUnsupportedDeviceSpace = -32756;
const float kMaxControlSpread = 2.5f;

// The kind decides in AppendPatch which device spaces are taken, whether CMY values are converted
// and whether spectra are copied.
enum class Extraction { Control, Primary, GrayBalance };

bool Begins(const char* control, const char* code)
{
    return std::strncmp(control, code, std::strlen(code)) == 0;
}

// Device values each extraction copies from a measurement in this space;
// 0 when it does not take the space.
int DeviceValuesFor(uint32_t space, Extraction kind)
{
    if (space == kSpaceRGB || space == kSpaceCMY)
        return 3;
    if (space == kSpaceCMYK)
        return 4;
    if (kind == Extraction::Control &&
        (space == kSpace4CLR || space == kSpace5CLR || space == kSpace6CLR))
        return 3;
    return 0;
}

// The output is a Lab set whatever colour space the reference has, because AppendPatch stores
// every colour as Lab.
void SetOutputHeader(CollectData* measurement, CollectData* output)
{
    output->mDeviceSpace = measurement->mDeviceSpace;
    output->mChannels = measurement->mChannels;
    output->mColorSpace = kSpaceLab;
    output->mColorChannels = 3;
}

// Appends measurement patch i with the Lab of reference patch i.
int AppendPatch(CollectData* measurement, CollectData* reference, int i, CollectData* output,
                Extraction kind)
{
    const int k = output->mCount;
    // The set grows before the patch is checked, so a failure further down leaves this entry in
    // the output; after an error the set is incomplete.
    int err = output->mAppend(k + 1);
    if (err != 0)
        return err;
    G_COLOR& out = output->mEntries[k];
    const G_COLOR& in = measurement->mEntries[i];

    const int values = DeviceValuesFor(measurement->mDeviceSpace, kind);
    if (values == 0)
        return kUnsupportedDeviceSpace;
    for (int c = 0; c < values; ++c) {
        // Grey-balance CMY is turned into an inverted 0 to 255 scale: 0 becomes 255, 40 becomes
        // 153 and 100 becomes 0. The other kinds copy CMY unchanged.
        if (kind == Extraction::GrayBalance && measurement->mDeviceSpace == kSpaceCMY)
            out.device[c] = float(255.0 - 2.55 * double(in.device[c]));
        else
            out.device[c] = in.device[c];
    }

    // The measurement may hold more patches than the reference, so i is tested before any
    // reference entry is read.
    if (i < 0 || i >= reference->mCount)
        return kResultBadIndex;
    if (kind == Extraction::GrayBalance && reference->mSpectral)
        out.spectrum = reference->mEntries[i].spectrum;
    LABCol lab;
    err = reference->mLAB_Entry(i, &lab);
    if (err != 0)
        return err;
    err = output->mPut_LAB_Entry(k, lab);
    if (err != 0)
        return err;
    std::memcpy(out.control, in.control, sizeof(out.control));
    std::memcpy(out.name, in.name, sizeof(out.name));
    // The ID is the position in extraction order. The grey-balance sort swaps whole entries, so
    // there it still tells where a patch stood before sorting.
    out.sampleID = k;
    return 0;
}

} // namespace

int MergeData(CollectData* measurement, CollectData* reference)
{
    // Patches are paired by index alone, so the counts must agree before anything is written.
    if (measurement->mCount != reference->mCount)
        return kResultCountMismatch;
    for (int i = 0; i < measurement->mCount; ++i) {
        G_COLOR& dst = reference->mEntries[i];
        const G_COLOR& src = measurement->mEntries[i];
        std::memcpy(dst.device, src.device, sizeof(dst.device));
        std::memcpy(dst.control, src.control, sizeof(dst.control));
    }
    // This must come before the device space is replaced below: a reference without a colour space
    // keeps its old device space as its colour space.
    if (reference->mColorSpace == kSpaceNone)
        reference->mColorSpace = reference->mDeviceSpace;
    reference->mDeviceSpace = measurement->mDeviceSpace;
    reference->mChannels = measurement->mChannels;
    return 0;
}

int ExtractControlData(CollectData* measurement, CollectData* reference, CollectData** output)
{
    CollectData* out = *output;
    SetOutputHeader(measurement, out);
    for (int i = 0; i < measurement->mCount; ++i) {
        if (!Begins(measurement->mEntries[i].control, "LC"))
            continue;
        int err = AppendPatch(measurement, reference, i, out, Extraction::Control);
        if (err != 0)
            return err;
    }
    // With no LC patch these start values remain, 0 - 1000 = -1000 is below the limit, and the
    // result is 0.
    float largest = 0.0f, smallest = 1000.0f;
    for (int k = 0; k < out->mCount; ++k) {
        LABCol lab;
        int err = out->mLAB_Entry(k, &lab);
        if (err != 0)
            return err;
        if (lab.L > largest)
            largest = lab.L;
        if (lab.L < smallest)
            smallest = lab.L;
    }
    // L* from 50.0 to 52.5 still gives 0, while 50.0 to 52.6 gives -2.
    return (largest - smallest > kMaxControlSpread) ? kControlSpread : 0;
}

int ExtractPrimaryData(CollectData* measurement, CollectData* reference, CollectData** output)
{
    static const char* const kSevenPrimaries[] = {"PR", "PO", "PY", "PG", "PC", "PB", "PM"};
    static const char* const kSixPrimaries[] = {"PR", "PY", "PG", "PC", "PB", "PM"};

    CollectData* out = *output;
    SetOutputHeader(measurement, out);
    int16_t n = 0;
    for (int i = 0; i < measurement->mCount; ++i)
        if (measurement->mEntries[i].control[0] == 'P')
            ++n;
    if (n == 0)
        return 0;
    // Exactly seven P codes select the order with orange in second place; with any other count PO
    // patches are not extracted.
    const char* const* order = (n == 7) ? kSevenPrimaries : kSixPrimaries;
    const int orderSize = (n == 7) ? 7 : 6;
    for (int k = 0; k < n && k < orderSize; ++k) {
        // One full scan per code gives the output the order of the code table; patches that share
        // a code keep their measured order.
        for (int i = 0; i < measurement->mCount; ++i) {
            if (!Begins(measurement->mEntries[i].control, order[k]))
                continue;
            int err = AppendPatch(measurement, reference, i, out, Extraction::Primary);
            if (err != 0)
                return err;
        }
    }
    return 0;
}

int ExtractGrayBalScanData(CollectData* measurement, CollectData* reference, CollectData** output)
{
    CollectData* out = *output;
    SetOutputHeader(measurement, out);
    for (int i = 0; i < measurement->mCount; ++i) {
        if (!Begins(measurement->mEntries[i].control, "GB"))
            continue;
        int err = AppendPatch(measurement, reference, i, out, Extraction::GrayBalance);
        if (err != 0)
            return err;
    }
    // Lightest first; the first of equal L* values is taken first.
    for (int i = 0; i < out->mCount; ++i) {
        int best = i;
        // An entry with L* of 0 or less never beats this start value, so when none is above 0 the
        // entry at i stays.
        float bestL = 0.0f;
        for (int j = i; j < out->mCount; ++j) {
            LABCol lab;
            int err = out->mLAB_Entry(j, &lab);
            if (err != 0)
                return err;
            if (lab.L > bestL) {
                bestL = lab.L;
                best = j;
            }
        }
        // L* values 20, 80, 50 become 80, 20, 50 after the first pass and 80, 50, 20 after the
        // second.
        if (best != i)
            std::swap(out->mEntries[i], out->mEntries[best]);
    }
    return 0;
}
