#include "TargetRec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ColorConversions.h"
#include "ColorRecords.h"
#include "DeltaE.h"
#include "RGBConversions.h"

const float TargetRec::kSquareRatio = 1.25f;
const float TargetRec::kStripRatio = 2.5f;

namespace {

// Colour difference above which a row run ends or a run is not grown into a region.
const float kRunDeltaE = 15.0f;
// Exponent of the preview's RGB on the way to XYZ.
const float kPreviewGamma = 2.2f;
// A seed run needs this length, a grown run kTrailLength.
const int kSeedLength = 5;
const int kTrailLength = 4;
// Saturation (percent) that lets a dark run count as a patch.
const float kSaturatedPercent = 50.0f;
// Lightness (percent) that a saturated grown run still needs.
const float kSaturatedMinL = 10.0f;
// Fill of the bounding box above which a region may be square.
const float kMinFill = 0.5f;
// Entries of the pixel Lab cache (a power of two).
const uint32_t kLabCacheSize = 1u << 18;
const uint32_t kLabCacheUsed = 0x1000000u;
// Upper bounds of the Lab distance (CIE76) per 8-bit step of R, G and B: twice the greatest step found
// over the whole RGB cube.
const float kLabPerStep[3] = { 3.0f, 7.5f, 6.5f };
// Rounding allowance when a bound decides instead of the exact difference.
const float kBoundMargin = 0.05f;

inline int red(uint32_t p) { return static_cast<int>((p >> 16) & 0xffu); }
inline int green(uint32_t p) { return static_cast<int>((p >> 8) & 0xffu); }
inline int blue(uint32_t p) { return static_cast<int>(p & 0xffu); }

// Lab of an 8-bit RGB colour, taken to 16 bits (x 257) for the engine's conversion.
void labOf(float r, float g, float b, float lab[3])
{
    XYZCol xyz;
    RGB162XYZGamma(r * 257.0f, g * 257.0f, b * 257.0f, &xyz.X, &xyz.Y, &xyz.Z, kPreviewGamma, true);
    LABCol out;
    XYZ2Lab(&xyz, &out);
    lab[0] = out.L;
    lab[1] = out.a;
    lab[2] = out.b;
}

float cie94(const float* first, const float* second)
{
    const LABCol a = { first[0], first[1], first[2] };
    const LABCol b = { second[0], second[1], second[2] };
    return DeltaE96(a, b, nullptr);
}

LineColor storedRun(const float mean[3], int start, int end)
{
    LineColor run;
    run.R = mean[0];
    run.G = mean[1];
    run.B = mean[2];
    RGBCol rgb = { mean[0], mean[1], mean[2] };
    RGB2HLS(&rgb, &run.H, &run.L, &run.S);
    run.start = start;
    run.end = end;
    return run;
}

RGBCol meanOf(const LineColor& run) { return RGBCol{ run.R, run.G, run.B }; }

// Box edges of a region before any run is seen.
const int kNoLeft = 99999;
const int kNoRight = 0;

// The square test on a region's pixel sum, box edges and first and last row.
bool squareBox(long long pixelSum, int left, int right, int top, int bottom, float ratio)
{
    const int w = right - left;
    const int h = bottom - top;
    // A flat or empty box has no fill and no side ratio.
    if (w <= 0 || h <= 0)
        return false;
    const float fill =
        static_cast<float>(pixelSum) / static_cast<float>(static_cast<long long>(w) * static_cast<long long>(h));
    if (fill <= kMinFill)
        return false;
    return static_cast<float>(std::max(w, h)) / static_cast<float>(std::min(w, h)) <= ratio;
}

} // namespace

TargetRec::TargetRec() = default;

TargetRec::TargetRec(int width_, int height_, uint32_t* pixels_)
    : pixels(pixels_), width(width_ > 0 ? width_ : 0), height(height_ > 0 ? height_ : 0)
{
    if (!pixels)
        width = height = 0;
    mAutoWhite();
    rowRuns.resize(static_cast<size_t>(height));
    columnRuns.resize(static_cast<size_t>(width));
}

TargetRec::~TargetRec() = default;

void TargetRec::mAutoWhite()
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
    bool found = false;
    uint32_t white = 0;
    for (size_t i = 0; i < total; ++i) {
        const uint32_t p = pixels[i];
        const float brightness = static_cast<float>(red(p) + green(p) + blue(p)) / 3.0f;
        if (brightness < darkest)
            darkest = brightness;
        if (brightness > brightest) {
            brightest = brightness;
            white = p;
            found = true;
        }
    }
    if (found) {
        // A white channel of 0 has no scale: that channel becomes 0 everywhere.
        const int channels[3] = { red(white), green(white), blue(white) };
        for (int c = 0; c < 3; ++c)
            whiteFactor[c] = channels[c] > 0 ? 255.0f / static_cast<float>(channels[c]) : 0.0f;
    }
    for (size_t i = 0; i < total; ++i) {
        const uint32_t p = pixels[i];
        const int in[3] = { red(p), green(p), blue(p) };
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            int v = static_cast<int>(whiteFactor[c] * static_cast<float>(in[c]));
            if (v >= 256)
                v = 255;
            if (v <= 0)
                v = 0;
            out = (out << 8) | static_cast<uint32_t>(v);
        }
        pixels[i] = out;
    }
}

const float* TargetRec::pixelLab(uint32_t rgb)
{
    if (_labCache.empty())
        _labCache.assign(kLabCacheSize, LabEntry{ 0, { 0.0f, 0.0f, 0.0f } });
    const uint32_t key = (rgb & 0xffffffu) | kLabCacheUsed;
    LabEntry& entry = _labCache[(((rgb & 0xffffffu) * 2654435761u) >> 14) & (kLabCacheSize - 1)];
    if (entry.key != key) {
        entry.key = key;
        labOf(static_cast<float>(red(rgb)), static_cast<float>(green(rgb)), static_cast<float>(blue(rgb)),
              entry.lab);
    }
    return entry.lab;
}

void TargetRec::mAnalyzeRow(int row)
{
    if (row < 0 || row >= height || width <= 0)
        return;
    std::vector<LineColor>& runs = rowRuns[static_cast<size_t>(row)];
    runs.clear();
    const uint32_t* line = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);

    float mean[3] = { static_cast<float>(red(line[0])), static_cast<float>(green(line[0])),
                      static_cast<float>(blue(line[0])) };
    // Lab of the mean as it was at labMean; the mean drifts from it as pixels are added.
    float meanLab[3];
    std::copy(pixelLab(line[0]), pixelLab(line[0]) + 3, meanLab);
    float labMean[3] = { mean[0], mean[1], mean[2] };
    float sum[3] = { 0.0f, 0.0f, 0.0f };
    int count = 0;
    int start = 0;
    for (int x = 0; x < width; ++x) {
        const uint32_t p = line[x];
        const float in[3] = { static_cast<float>(red(p)), static_cast<float>(green(p)),
                              static_cast<float>(blue(p)) };
        const float* lab = pixelLab(p);
        bool split = runs.empty() && x == width - 1;
        if (!split) {
            // CIE94 never exceeds the Euclidean Lab distance, and the mean's Lab has moved by at most
            // its drift: below the bound the run certainly goes on, without converting the mean.
            float drift = 0.0f;
            for (int c = 0; c < 3; ++c)
                drift += kLabPerStep[c] * std::fabs(mean[c] - labMean[c]);
            const float d76 = std::sqrt((lab[0] - meanLab[0]) * (lab[0] - meanLab[0]) +
                                        (lab[1] - meanLab[1]) * (lab[1] - meanLab[1]) +
                                        (lab[2] - meanLab[2]) * (lab[2] - meanLab[2]));
            if (d76 + drift > kRunDeltaE - kBoundMargin) {
                if (drift > 0.0f) {
                    labOf(mean[0], mean[1], mean[2], meanLab);
                    std::copy(mean, mean + 3, labMean);
                }
                split = cie94(lab, meanLab) > kRunDeltaE;
            }
        }
        if (split) {
            runs.push_back(storedRun(mean, start, x - 1));
            start = x;
            sum[0] = sum[1] = sum[2] = 0.0f;
            count = 0;
        }
        for (int c = 0; c < 3; ++c)
            sum[c] += in[c];
        ++count;
        for (int c = 0; c < 3; ++c)
            mean[c] = sum[c] / static_cast<float>(count);
        if (count == 1) {
            std::copy(lab, lab + 3, meanLab);
            std::copy(in, in + 3, labMean);
        }
    }
}

float TargetRec::deltaE(const RGBCol& a, const RGBCol& b)
{
    float labA[3];
    float labB[3];
    labOf(a.R, a.G, a.B, labA);
    labOf(b.R, b.G, b.B, labB);
    return cie94(labA, labB);
}

bool TargetRec::mAnalyzeRegion(int row, int x, LineRegion* region, float minL)
{
    if (!region || row < 0 || row >= height)
        return false;
    *region = LineRegion();
    const std::vector<LineColor>& seedRow = rowRuns[static_cast<size_t>(row)];
    const LineColor* seed = nullptr;
    for (const LineColor& run : seedRow)
        if (run.start <= x && x < run.end) {
            seed = &run;
            break;
        }
    // A run touching the left edge may be cut by the frame.
    if (!seed || seed->start == 0)
        return false;
    region->rows.push_back(row);
    region->runs.push_back(*seed);
    if (seed->end - seed->start < kSeedLength)
        return false;
    if (seed->L < minL && seed->S < kSaturatedPercent)
        return false;
    if (row == height - 1)
        return false;

    LineColor current = *seed;
    int pixelCount = 0;
    for (int r = row + 1; r < height; ++r) {
        bool accepted = false;
        for (const LineColor& run : rowRuns[static_cast<size_t>(r)]) {
            if (run.start > current.end || run.end < current.start)
                continue;
            if (run.end - run.start < kTrailLength)
                continue;
            if (!(run.L >= minL || (run.L >= kSaturatedMinL && run.S >= kSaturatedPercent)))
                continue;
            if (deltaE(meanOf(run), meanOf(current)) > kRunDeltaE)
                continue;
            region->rows.push_back(r);
            region->runs.push_back(run);
            pixelCount += run.end - run.start;
            current = run;
            accepted = true;
        }
        if (!accepted || r >= height - 1)
            break;
    }

    finishRegion(region, pixelCount);
    return true;
}

void TargetRec::finishRegion(LineRegion* region, int pixelCount) const
{
    region->square = mIsSquare(*region);
    region->pixelCount = pixelCount;
    const size_t middle = region->runs.size() / 2;
    const LineColor& mid = region->runs[middle];
    region->centerX = static_cast<float>(mid.start + (mid.end - mid.start) / 2);
    region->centerY = static_cast<float>(region->rows[middle]);
    region->right = -1;
    region->down = -1;
    region->offsetX = -1.0f;
    region->offsetY = -1.0f;
}

// Every run of a row starts where the one before ends, so the run holding a run's start is that run, and
// a region takes at most one run per row: a later run of the row cannot overlap the run just taken. A
// region is thus a chain of runs, one per row, and the chain below a run depends only on that run: it is
// worked out once per run and shared by every seed whose chain reaches it. Most chains never make a
// square region (gaps between patches joined through a surround of the same colour reach the bottom of
// the preview); only the square ones are copied into regions.
void TargetRec::mFindSquareRegions(float minL)
{
    _nodes.clear();
    _rowFirstNode.assign(static_cast<size_t>(height) + 1, 0);
    for (int row = 0; row < height; ++row)
        _rowFirstNode[static_cast<size_t>(row) + 1] =
            _rowFirstNode[static_cast<size_t>(row)] + static_cast<int>(rowRuns[static_cast<size_t>(row)].size());
    RunNode blank{};
    blank.next = blank.firstFrom = blank.nextFrom = blank.previousFrom = -1;
    _nodes.assign(static_cast<size_t>(_rowFirstNode.back()), blank);
    for (int row = 0; row < height; ++row)
        for (int node = _rowFirstNode[static_cast<size_t>(row)]; node < _rowFirstNode[static_cast<size_t>(row) + 1];
             ++node)
            _nodes[static_cast<size_t>(node)].row = row;

    for (int row = 0; row < height - 1; ++row) {
        const int first = _rowFirstNode[static_cast<size_t>(row)];
        const int count = _rowFirstNode[static_cast<size_t>(row) + 1] - first;
        for (int k = 0; k < count; ++k) {
            const int node = first + k;
            // The seed tests of mAnalyzeRegion, on the run as it is now (it may have been marked).
            const LineColor& seed = nodeRun(node);
            if (seed.start >= seed.end || seed.start == 0 || seed.end - seed.start < kSeedLength)
                continue;
            if (seed.L < minL && seed.S < kSaturatedPercent)
                continue;
            knowTail(node, minL);
            const RunNode& n = _nodes[static_cast<size_t>(node)];
            const long long pixels = static_cast<long long>(seed.end - seed.start) + n.tailPixels;
            const int left = std::min(std::min(kNoLeft, seed.start), n.tailLeft);
            const int right = std::max(std::max(kNoRight, seed.end), n.tailRight);
            const int bottom = n.tailRuns > 0 ? n.tailBottom : row;
            if (!squareBox(pixels, left, right, row, bottom, ratio))
                continue;
            LineRegion region;
            region.rows.reserve(static_cast<size_t>(n.tailRuns) + 1);
            region.runs.reserve(static_cast<size_t>(n.tailRuns) + 1);
            region.rows.push_back(row);
            region.runs.push_back(seed);
            for (int v = n.next; v >= 0; v = _nodes[static_cast<size_t>(v)].next) {
                region.rows.push_back(_nodes[static_cast<size_t>(v)].row);
                region.runs.push_back(nodeRun(v));
            }
            finishRegion(&region, static_cast<int>(n.tailPixels));
            mSetSegments(region);
            regions.push_back(std::move(region));
        }
    }
    _nodes.clear();
    _nodes.shrink_to_fit();
    _rowFirstNode.clear();
}

const LineColor& TargetRec::nodeRun(int node) const
{
    const int row = _nodes[static_cast<size_t>(node)].row;
    return rowRuns[static_cast<size_t>(row)][static_cast<size_t>(node - _rowFirstNode[static_cast<size_t>(row)])];
}

const float* TargetRec::nodeLab(int node)
{
    RunNode& n = _nodes[static_cast<size_t>(node)];
    if (!n.labKnown) {
        const LineColor& run = nodeRun(node);
        labOf(run.R, run.G, run.B, n.lab);
        n.labKnown = true;
    }
    return n.lab;
}

// The run of the next row that a region whose current run is `node` takes: the first one that overlaps
// it, is long and light enough and within the colour difference of it; -1 when none.
int TargetRec::nextNode(int node, float minL)
{
    RunNode& n = _nodes[static_cast<size_t>(node)];
    if (n.nextKnown)
        return n.next;
    n.nextKnown = true;
    n.next = -1;
    if (n.row + 1 >= height)
        return -1;
    const LineColor& current = nodeRun(node);
    const int first = _rowFirstNode[static_cast<size_t>(n.row) + 1];
    const std::vector<LineColor>& below = rowRuns[static_cast<size_t>(n.row) + 1];
    for (size_t k = 0; k < below.size(); ++k) {
        const LineColor& run = below[k];
        if (run.start > current.end)
            break;
        if (run.end < current.start || run.end - run.start < kTrailLength)
            continue;
        if (!(run.L >= minL || (run.L >= kSaturatedMinL && run.S >= kSaturatedPercent)))
            continue;
        const int candidate = first + static_cast<int>(k);
        if (cie94(nodeLab(candidate), nodeLab(node)) > kRunDeltaE)
            continue;
        n.next = candidate;
        RunNode& to = _nodes[static_cast<size_t>(candidate)];
        n.nextFrom = to.firstFrom;
        n.previousFrom = -1;
        if (to.firstFrom >= 0)
            _nodes[static_cast<size_t>(to.firstFrom)].previousFrom = node;
        to.firstFrom = node;
        break;
    }
    return n.next;
}

void TargetRec::knowTail(int node, float minL)
{
    std::vector<int>& path = _scratch;
    path.clear();
    for (int v = node; !_nodes[static_cast<size_t>(v)].tailKnown;) {
        path.push_back(v);
        v = nextNode(v, minL);
        if (v < 0)
            break;
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        RunNode& a = _nodes[static_cast<size_t>(*it)];
        if (a.next < 0) {
            a.tailRuns = 0;
            a.tailPixels = 0;
            a.tailLeft = std::numeric_limits<int>::max();
            a.tailRight = std::numeric_limits<int>::min();
            a.tailBottom = a.row;
        } else {
            const RunNode& b = _nodes[static_cast<size_t>(a.next)];
            const LineColor& run = nodeRun(a.next);
            a.tailRuns = b.tailRuns + 1;
            a.tailPixels = b.tailPixels + (run.end - run.start);
            a.tailLeft = std::min(run.start, b.tailLeft);
            a.tailRight = std::max(run.end, b.tailRight);
            a.tailBottom = b.tailRuns > 0 ? b.tailBottom : b.row;
        }
        a.tailKnown = true;
    }
}

void TargetRec::unlinkNext(int node)
{
    RunNode& n = _nodes[static_cast<size_t>(node)];
    if (n.nextKnown && n.next >= 0) {
        if (n.previousFrom >= 0)
            _nodes[static_cast<size_t>(n.previousFrom)].nextFrom = n.nextFrom;
        else
            _nodes[static_cast<size_t>(n.next)].firstFrom = n.nextFrom;
        if (n.nextFrom >= 0)
            _nodes[static_cast<size_t>(n.nextFrom)].previousFrom = n.previousFrom;
    }
    n.next = -1;
    n.nextFrom = -1;
    n.previousFrom = -1;
    n.nextKnown = false;
}

// A marked run has a new colour and no longer passes the lightness test: its own next run, the next run of
// the nodes that grew into it and the tails of everything above it are worked out again when asked.
void TargetRec::nodeMarked(int node)
{
    std::vector<int>& stack = _scratch;
    stack.assign(1, node);
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        RunNode& n = _nodes[static_cast<size_t>(v)];
        if (!n.tailKnown)
            continue;
        n.tailKnown = false;
        for (int from = n.firstFrom; from >= 0; from = _nodes[static_cast<size_t>(from)].nextFrom)
            stack.push_back(from);
    }
    RunNode& marked = _nodes[static_cast<size_t>(node)];
    marked.labKnown = false;
    unlinkNext(node);
    while (marked.firstFrom >= 0)
        unlinkNext(marked.firstFrom);
}

bool TargetRec::mIsSquare(const LineRegion& region) const
{
    if (region.runs.empty() || region.rows.size() != region.runs.size())
        return false;
    long long pixelSum = 0;
    int left = kNoLeft;
    int right = kNoRight;
    for (const LineColor& run : region.runs) {
        pixelSum += run.end - run.start;
        left = std::min(left, run.start);
        right = std::max(right, run.end);
    }
    return squareBox(pixelSum, left, right, region.rows.front(), region.rows.back(), ratio);
}

std::vector<LineColor> TargetRec::mGetSegments(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= rowRuns.size())
        return {};
    return rowRuns[static_cast<size_t>(row)];
}

std::vector<LineColor> TargetRec::mGetVertSegments(int column) const
{
    if (column < 0 || static_cast<size_t>(column) >= columnRuns.size())
        return {};
    return columnRuns[static_cast<size_t>(column)];
}

int TargetRec::mNumPixels(const LineRegion& region) const
{
    int sum = 0;
    for (const LineColor& run : region.runs)
        sum += run.end - run.start;
    return sum;
}

bool TargetRec::mPercent25(float a, float b) const
{
    const float lo = std::min(a, b);
    if (!(lo > 0.0f))
        return false;
    return std::max(a, b) / lo <= ratio;
}

void TargetRec::mSetRatio(float r) { ratio = r; }

void TargetRec::mSetSegments(const LineRegion& region)
{
    const size_t n = std::min(region.rows.size(), region.runs.size());
    for (size_t i = 0; i < n; ++i) {
        const int row = region.rows[i];
        if (row < 0 || static_cast<size_t>(row) >= rowRuns.size())
            continue;
        std::vector<LineColor>& runs = rowRuns[static_cast<size_t>(row)];
        for (size_t k = 0; k < runs.size(); ++k)
            if (runs[k].start == region.runs[i].start) {
                runs[k].R = runs[k].G = runs[k].B = 0.0f;
                runs[k].L = 0.0f;
                if (!_nodes.empty())
                    nodeMarked(_rowFirstNode[static_cast<size_t>(row)] + static_cast<int>(k));
            }
    }
}

void TargetRec::mAnalyzeArea(int row, int x, float limit)
{
    if (row < 0 || row >= height || x < 0 || x >= width)
        return;
    const uint32_t* line = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
    float sum[3] = { 0.0f, 0.0f, 0.0f };
    int count = 0;
    RGBCol mean = { static_cast<float>(red(line[x])), static_cast<float>(green(line[x])),
                    static_cast<float>(blue(line[x])) };
    for (int i = x; i < width; ++i) {
        const RGBCol p = { static_cast<float>(red(line[i])), static_cast<float>(green(line[i])),
                           static_cast<float>(blue(line[i])) };
        if (deltaE(p, mean) > limit)
            break;
        sum[0] += p.R;
        sum[1] += p.G;
        sum[2] += p.B;
        ++count;
        mean = RGBCol{ sum[0] / static_cast<float>(count), sum[1] / static_cast<float>(count),
                       sum[2] / static_cast<float>(count) };
    }
}
