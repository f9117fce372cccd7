/*
 * Derives neutral patches, grey curves and secondary-colour patches from measured charts. Both
 * grey-balance extractions split a group of near-neutral patches into the four a*b* quadrants,
 * take the patch nearest the axis in each and blend the four with weights that fall with distance.
 * One takes its groups from a fixed cluster size and reuses the output set as work space, the
 * other takes them from numbered control labels. The curve function turns grey steps into an L*
 * curve and its inverse. Patches are appended to the output, so what it already holds stays in
 * front and takes part in the later steps.
 */
#include "GrayBalanceTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CollectData.h"
#include "Curves.h"
#include "DataPrep.h"
#include "DeviceToolsCodes.h"
#include "SysBeep.h"

namespace {

// Has the same number as kResultTooManyValues, which ExtractGrayCurves returns; the meaning
// depends on the function called.
const int kUnsupportedDeviceSpace = -32756;
const short kBeepTicks = 1;
const float kNoChromaYet = 9999999.0f;   // above every a*^2 + b*^2
const float kMaxDistance = 10000.0f;
const float kMaxDeviceValue = 65535.0f;
const float kMaxGroupChroma = 100.0f;    // members at chroma 100 or more are ignored
const float kChromaWeight = 1000.0f;
const float kDropDistance = 2.0f;        // L* of neighbours after ordering

// The six CMYK secondaries, percent.
const CMYKCol red_cmyk = {0.0f, 100.0f, 100.0f, 0.0f};
const CMYKCol yellow_cmyk = {0.0f, 0.0f, 100.0f, 0.0f};
const CMYKCol green_cmyk = {100.0f, 0.0f, 100.0f, 0.0f};
const CMYKCol cyan_cmyk = {100.0f, 0.0f, 0.0f, 0.0f};
const CMYKCol blue_cmyk = {100.0f, 100.0f, 0.0f, 0.0f};
const CMYKCol magenta_cmyk = {0.0f, 100.0f, 0.0f, 0.0f};
const CMYKCol* const kSecondaries[] = {&red_cmyk, &yellow_cmyk, &green_cmyk, &cyan_cmyk, &blue_cmyk, &magenta_cmyk};

bool controlStarts(const char* control, const char* prefix)
{
    return std::strncmp(control, prefix, std::strlen(prefix)) == 0;
}

void setOutputHeader(const CollectData* source, CollectData* output, int16_t colorChannels)
{
    output->mDeviceSpace = source->mDeviceSpace;
    output->mChannels = source->mChannels;
    output->mColorSpace = kSpaceLab;
    output->mColorChannels = colorChannels;
}

// Appends one zeroed patch; its index in *k.
int appendPatch(CollectData* output, int* k)
{
    *k = output->mCount;
    return output->mAppend(*k + 1);
}

// Quadrants of the a*b* plane, numbered as the cluster search takes them.
int quadrantAB(float a, float b)
{
    // Zero falls on the positive side: a = 3, b = -2 gives 2, and a = -1, b = 0 gives 1.
    return (a < 0.0f ? 0 : 2) + (b < 0.0f ? 0 : 1);
}

// The patch nearest the neutral axis in one quadrant.
struct QuadrantPick {
    float L = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    float device[3] = {0.0f, 0.0f, 0.0f};
    float chroma2 = kNoChromaYet;
    bool found = false;
};

// A group member of the two-set grey balance: device values as gathered.
struct GroupMember {
    float device[4];
    LABCol Lab;
};

// Device values of a grey-balance group member; false for a space it does
// not take.
bool gatherDevice(uint32_t space, const float* in, float* out)
{
    if (space == kSpaceCMY) {
        // Turns ink percent into an RGB-like 0..255 scale running the other way: 0 becomes 255, 40
        // becomes 153 and 100 becomes 0.
        for (int c = 0; c < 3; ++c)
            out[c] = float(255.0 - 2.55 * double(in[c]));
        out[3] = 0.0f;
    } else if (space == kSpaceCMYK) {
        std::copy(in, in + 4, out);
    } else if (space == kSpaceRGB) {
        std::copy(in, in + 3, out);
        // Marks the fourth value as unused; appendGathered writes the same mark into the output
        // patch.
        out[3] = -1.0f;
    } else {
        return false;
    }
    return true;
}

int appendGathered(CollectData* output, uint32_t space, const GroupMember& m)
{
    int k = 0;
    int err = appendPatch(output, &k);
    if (err != 0)
        return err;
    float* d = output->mEntries[k].device;
    const int values = space == kSpaceCMYK ? 4 : 3;
    std::copy(m.device, m.device + values, d);
    if (space == kSpaceRGB)
        d[3] = -1.0f;
    return output->mPut_LAB_Entry(k, m.Lab);
}

// The neutral of one group; false when the group yields nothing.
bool groupNeutral(const std::vector<GroupMember>& group, uint32_t space, GroupMember* out)
{
    if (group.empty())
        return false;
    // An exactly neutral member is taken as it is, the first one winning, and needs no neighbours
    // in the quadrants.
    for (const GroupMember& m : group) {
        if (m.Lab.a == 0.0f && m.Lab.b == 0.0f) {
            *out = m;
            return true;
        }
    }
    int pick[4] = {-1, -1, -1, -1};
    float chroma[4] = {kMaxGroupChroma, kMaxGroupChroma, kMaxGroupChroma, kMaxGroupChroma};
    for (size_t i = 0; i < group.size(); ++i) {
        const LABCol& lab = group[i].Lab;
        const float c = std::sqrt(lab.a * lab.a + lab.b * lab.b);
        const int q = quadrantAB(lab.a, lab.b);
        if (c < chroma[q]) {
            chroma[q] = c;
            pick[q] = int(i);
        }
    }
    double w[4];
    double sum = 0.0;
    for (int q = 0; q < 4; ++q) {
        // The neutral is only interpolated when it is enclosed: one quadrant without a member
        // below chroma 100 makes the whole group yield nothing.
        if (pick[q] < 0)
            return false;
        // Chromas of 2, 4, 4 and 8 give 500, 250, 250 and 125, or 4/9, 2/9, 2/9 and 1/9 after
        // division by the sum. Exact neutrals have returned above, so a chroma of 0 arises only
        // when the squares underflow.
        w[q] = chroma[q] > 0.0f ? kChromaWeight / chroma[q] : 0.0;
        sum += w[q];
    }
    if (!(sum > 0.0))
        return false;
    const int values = space == kSpaceCMYK ? 4 : 3;
    double L = 0.0, a = 0.0, b = 0.0, d[4] = {0.0, 0.0, 0.0, 0.0};
    for (int q = 0; q < 4; ++q) {
        const GroupMember& m = group[size_t(pick[q])];
        const double f = w[q] / sum;
        L += f * m.Lab.L;
        a += f * m.Lab.a;
        b += f * m.Lab.b;
        for (int c = 0; c < values; ++c)
            d[c] += f * m.device[c];
    }
    *out = group[size_t(pick[0])];
    // Lab and the blended channels replace those of the member copied from quadrant 0; a fourth
    // value that is not blended keeps what gatherDevice stored.
    out->Lab = {float(L), float(a), float(b)};
    for (int c = 0; c < values; ++c)
        out->device[c] = float(d[c]);
    return true;
}

} // namespace

// Takes the device values from the measurement and the Lab from the reference at the same index,
// so both sets must be in the same patch order. All "GB" patches are gathered first, then each
// cluster is reduced to one neutral with Lab (Lr, 0, 0), written over the front of the same
// output.
int ExtractGrayBalData(CollectData* measurement, CollectData* reference, CollectData** outputp)
{
    CollectData* output = *outputp;
    setOutputHeader(measurement, output, 3);
    const uint32_t space = measurement->mDeviceSpace;
    const int values = space == kSpaceCMYK ? 4 : (space == kSpaceRGB || space == kSpaceCMY) ? 3 : 0;
    for (int i = 0; i < measurement->mCount; ++i) {
        const G_COLOR& in = measurement->mEntries[i];
        if (!controlStarts(in.control, "GB"))
            continue;
        // Refused before the patch is added, so no half-filled patch stays.
        if (values == 0)
            return kUnsupportedDeviceSpace;
        if (i >= reference->mCount)
            return kResultBadIndex;
        LABCol lab;
        int err = reference->mLAB_Entry(i, &lab);
        if (err != 0)
            return err;
        int k = 0;
        err = appendPatch(output, &k);
        if (err != 0)
            return err;
        G_COLOR& out = output->mEntries[k];
        std::copy(in.device, in.device + values, out.device);
        err = output->mPut_LAB_Entry(k, lab);
        if (err != 0)
            return err;
        std::memcpy(out.control, in.control, sizeof(out.control));
        out.sampleID = k;
    }

    // Cluster size from the position of the first neutral device value.
    int h = 0;
    for (int i = 0; i < output->mCount; ++i) {
        const float* d = output->mEntries[i].device;
        if (d[0] == d[1] && d[1] == d[2]) {
            // A first neutral at index 4 gives h = 2 and a size of 5; 12 gathered patches then
            // make 2 clusters and the last 2 are left out. Without any neutral, h stays 0 and
            // every patch is a cluster of its own.
            h = i / 2;
            break;
        }
    }
    const int size = h * h + 1;
    const int clusters = output->mCount / size;

    // A quadrant left empty keeps what an earlier cluster found there.
    QuadrantPick quadrant[4];
    for (int g = 0; g < clusters; ++g) {
        for (QuadrantPick& q : quadrant) {
            q.chroma2 = kNoChromaYet;
            q.found = false;
        }
        for (int i = g * size; i < g * size + size; ++i) {
            const G_COLOR& e = output->mEntries[i];
            QuadrantPick& q = quadrant[quadrantAB(e.Lab.a, e.Lab.b)];
            const float chroma2 = e.Lab.a * e.Lab.a + e.Lab.b * e.Lab.b;
            if (chroma2 < q.chroma2) {
                q.chroma2 = chroma2;
                q.found = true;
                q.L = e.Lab.L;
                q.a = e.Lab.a;
                q.b = e.Lab.b;
                std::copy(e.device, e.device + 3, q.device);
            }
        }
        // A beep signals each empty quadrant, but the cluster is still computed. In the first
        // cluster such a quadrant contributes its initial zeros.
        for (const QuadrantPick& q : quadrant) {
            if (!q.found)
                SysBeep(kBeepTicks);
        }
        // Weights inverse to the distance from (Lr, 0, 0), Lr the L* of the
        // quadrant a* >= 0, b* < 0.
        const float Lr = quadrant[2].L;
        double D[4];
        double m = kMaxDistance;
        for (int q = 0; q < 4; ++q) {
            const QuadrantPick& p = quadrant[q];
            // D is the squared distance. With D = 4, 4, 8 and 16, m is 4 and the weights are 1, 1,
            // 0.5 and 0.25. Since they are divided by their sum, m cancels out and the cap on it
            // does not alter the result.
            D[q] = double(p.L - Lr) * (p.L - Lr) + double(p.a) * p.a + double(p.b) * p.b;
            m = std::min(m, D[q]);
        }
        double w[4];
        double sum = 0.0;
        for (int q = 0; q < 4; ++q) {
            // A patch on (Lr, 0, 0) itself takes all the weight (no 0 / 0).
            w[q] = m > 0.0 ? m / D[q] : (D[q] == 0.0 ? 1.0 : 0.0);
            sum += w[q];
        }
        float device[3] = {0.0f, 0.0f, 0.0f};
        for (int c = 0; c < 3; ++c) {
            double v = 0.0;
            for (int q = 0; q < 4; ++q)
                v += w[q] / sum * quadrant[q].device[c];
            device[c] = float(std::min(std::max(v, 0.0), double(kMaxDeviceValue)));
        }
        // Writing to entry g while reading is possible because the next cluster starts at (g + 1)
        // * size, which lies beyond g even for size 1.
        std::copy(device, device + 3, output->mEntries[g].device);
        output->mPut_LAB_Entry(g, {Lr, 0.0f, 0.0f});
    }
    // The neutrals occupy entries 0 to clusters - 1, so this is the total the output is to have.
    return output->mAppend(clusters);
}

int ExtractGrayBalScanData(CollectData* set, CollectData** outputp)
{
    CollectData* output = *outputp;
    setOutputHeader(set, output, set->mColorChannels);
    const uint32_t space = set->mDeviceSpace;

    // The numbers must run without a gap: with GB1, GB2 and GB4 the search ends at the missing GB3
    // and GB4 is not read. A group that exists but yields no neutral is skipped without ending the
    // search.
    for (int n = 1;; ++n) {
        char code[kControlSize + 8];
        std::snprintf(code, sizeof(code), "GB%d", n);
        std::vector<GroupMember> group;
        for (int i = 0; i < set->mCount; ++i) {
            const G_COLOR& e = set->mEntries[i];
            // The whole label is compared, so GB1 does not collect the patches of GB10.
            if (std::strcmp(e.control, code) != 0)
                continue;
            GroupMember m;
            if (!gatherDevice(space, e.device, m.device))
                return kUnsupportedDeviceSpace;
            m.Lab = e.Lab;
            group.push_back(m);
        }
        if (group.empty())
            break;
        GroupMember neutral;
        if (groupNeutral(group, space, &neutral)) {
            const int err = appendGathered(output, space, neutral);
            if (err != 0)
                return err;
        }
    }

    // "MAX" patches join the neutrals unreduced, one output patch each, and take part in the
    // ordering below.
    for (int i = 0; i < set->mCount; ++i) {
        const G_COLOR& e = set->mEntries[i];
        if (!controlStarts(e.control, "MAX"))
            continue;
        GroupMember m;
        if (!gatherDevice(space, e.device, m.device))
            return kUnsupportedDeviceSpace;
        m.Lab = e.Lab;
        const int err = appendGathered(output, space, m);
        if (err != 0)
            return err;
    }

    // Lightest first; a patch within 2 L* of the one before is dropped.
    int u = 0;
    // Selection sort in which entries before u are final. With L* 95, 93.5 and 90, the 93.5 is
    // deleted for lying 1.5 below 95, and 90 is then compared with 95 and stays. After a deletion
    // u does not move, so the loop relies on the count having dropped.
    while (u < output->mCount) {
        int best = u;
        float bestL = 0.0f;
        for (int j = u; j < output->mCount; ++j) {
            if (output->mEntries[j].Lab.L > bestL) {
                bestL = output->mEntries[j].Lab.L;
                best = j;
            }
        }
        if (u > 0 && std::fabs(bestL - output->mEntries[u - 1].Lab.L) <= kDropDistance) {
            output->mDeleteEntry(best);
            continue;
        }
        std::swap(output->mEntries[u], output->mEntries[best]);
        ++u;
    }
    return 0;
}

// Collects the grey steps as points of ink percent, or RGB value on a 0..100 scale, against L*.
// For CMYK these are the patches of black alone, otherwise those with three equal channels.
int ExtractGrayCurves(CollectData* set, Curves* curve, Curves* inverse)
{
    std::vector<float> xs;
    std::vector<float> ys;
    for (int i = 0; i < set->mCount; ++i) {
        const G_COLOR& e = set->mEntries[i];
        const float* d = e.device;
        float x;
        if (set->mDeviceSpace == kSpaceRGB && d[0] == d[1] && d[1] == d[2])
            x = d[0] / 2.55f;
        else if (set->mDeviceSpace == kSpaceCMYK && d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f)
            x = d[3];
        else if (set->mDeviceSpace == kSpaceCMY && d[0] == d[1] && d[1] == d[2])
            x = d[0];
        else
            continue;
        // Only a repeat directly after its equal is skipped, the first L* being kept. The set
        // should therefore be ordered so that equal steps are neighbours.
        if (!xs.empty() && xs.back() == x)
            continue;
        xs.push_back(x);
        ys.push_back(e.Lab.L);
    }
    // Tested before anything is written, as mX and mY take no more points than this.
    if (xs.size() > size_t(kMaxCurvePoints))
        return kResultTooManyValues;
    const int n = int(xs.size());
    std::copy(xs.begin(), xs.end(), curve->mX);
    std::copy(ys.begin(), ys.end(), curve->mY);
    curve->mNumPoints = short(n);
    curve->mCompute();
    // Copied after mCompute so that the inverse starts with the computed tables; its points and
    // 16-bit table are then changed below.
    const short err = curve->mCopy(inverse);
    if (err != 0)
        return err;
    for (int k = 0; k < n; ++k)
        std::swap(inverse->mX[k], inverse->mY[k]);
    // The mirrored 16-bit table; the float table stays the curve's.
    const long length = std::min(curve->mLength, inverse->mLength);
    for (long j = 0; j < length; ++j)
        inverse->mTable16[length - 1 - j] = curve->mTable16[j];
    return 0;
}

int ExtractGrayCurves(CollectData* measurement, CollectData* reference, Curves* curve, Curves* inverse)
{
    const int err = MergeData(measurement, reference);
    if (err != 0)
        return err;
    return ExtractGrayCurves(reference, curve, inverse);
}

int ExtractPrimaryCMYKData(CollectData* set, CollectData** outputp)
{
    if (set->mDeviceSpace != kSpaceCMYK)
        return kResultBadSpace;
    CollectData* output = *outputp;
    setOutputHeader(set, output, 3);
    // The outer loop fixes the output order as red, yellow, green, cyan, blue, magenta, whatever
    // the order of the set. Every patch with exactly these values is taken, so repeats stay, and
    // an absent colour leaves no placeholder.
    for (const CMYKCol* secondary : kSecondaries) {
        const float want[4] = {secondary->C, secondary->M, secondary->Y, secondary->K};
        for (int i = 0; i < set->mCount; ++i) {
            const G_COLOR& in = set->mEntries[i];
            if (!std::equal(want, want + 4, in.device))
                continue;
            LABCol lab;
            int err = set->mLAB_Entry(i, &lab);
            if (err != 0)
                return err;
            int k = 0;
            err = appendPatch(output, &k);
            if (err != 0)
                return err;
            G_COLOR& out = output->mEntries[k];
            std::copy(in.device, in.device + 4, out.device);
            err = output->mPut_LAB_Entry(k, lab);
            if (err != 0)
                return err;
            std::memcpy(out.name, in.name, sizeof(out.name));
            std::memcpy(out.control, in.control, sizeof(out.control));
            // Numbered by the place in the output, not by the index in the source set.
            out.sampleID = k;
        }
    }
    return 0;
}

int DeleteData(CollectData** setp, int first, int count)
{
    CollectData* set = *setp;
    // Added in 64 bits so that a large first and count cannot wrap around and pass the test.
    if (int64_t(first) + count > set->mCount)
        return kResultBadIndex;
    // An empty range succeeds even with a negative first, which is only refused when there is
    // something to delete.
    if (count <= 0)
        return 0;
    if (first < 0)
        return kResultBadIndex;
    // Copying forwards is right for this overlap, as the target lies before the source. Deleting 3
    // from index 2 of 10 moves entries 5 to 9 to 2 to 6 and leaves 7.
    std::copy(set->mEntries + first + count, set->mEntries + set->mCount, set->mEntries + first);
    set->mCount -= count;
    return 0;
}
