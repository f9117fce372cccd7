// Grid count, corners and the special layouts of the chart finder.
#include "TargetRec.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "ChartFinderGeometry.h"

namespace {

// Corner order of the finder: top-left, top-right, bottom-left, bottom-right.
enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

// Step used when no link exists.
const float kNoStep = 9999.0f;
// Link lengths, in least steps, that cut a chain or count one or two missing patches.
const float kCutSteps = 3.5f;
// With a least step of 40, a link of 80 is 2 steps and counts one missing patch, 120 is 3 steps
// and counts two, and 150 is 3.75 steps and is cut.
const float kTwoMissingSteps = 2.5f;
const float kOneMissingSteps = 1.5f;
// The strip's down chain is cut at this many least steps.
const float kStripDownCutSteps = 1.5f;
// Hue window (degrees) of a reference patch, and the 24 x 16 layout's reference hues.
const float kHueWindow = 20.0f;
const float kLeftReferenceHue = 210.0f;
const float kRightReferenceHue = 240.0f;
// 24 x 16 layout in patch steps: the two references lie seven steps apart; the chart reaches 13 steps left
// and up of the first, four right of the second and three below them.
const double kReferenceSteps = 7.0;
// Along the references this makes 13 + 7 + 4 = 24 steps, and across them 13 + 3 = 16.
const double kStepsLeft = 13.0;
const double kStepsRight = 4.0;
const double kStepsUp = 13.0;
const double kStepsDown = 3.0;
// Hues whose saturated runs mFindHuesInRegion collects.
const float kSurveyHues[] = { 0.0f, 60.0f, 120.0f, 180.0f, 240.0f, 270.0f };

ChartPoint centreOf(const LineRegion& region)
{
    return ChartPoint{ region.centerX, region.centerY };
}

// The point of a region's runs nearest to the matching corner of its box; (-1, -1) without runs.
ChartPoint regionCorner(const LineRegion& q, int corner)
{
    const size_t n = std::min(q.runs.size(), q.rows.size());
    if (n == 0)
        return ChartPoint{ -1.0, -1.0 };
    int minStart = q.runs[0].start;
    int maxEnd = q.runs[0].end;
    for (size_t i = 1; i < n; ++i) {
        minStart = std::min(minStart, q.runs[i].start);
        maxEnd = std::max(maxEnd, q.runs[i].end);
    }
    const bool left = corner == kTopLeft || corner == kBottomLeft;
    const bool top = corner == kTopLeft || corner == kTopRight;
    // The target corner takes the outermost x of all runs but its y from the first or last row, so
    // rows must be in ascending order.
    const double tx = left ? minStart : maxEnd;
    const double ty = top ? q.rows.front() : q.rows[n - 1];
    ChartPoint best{ -1.0, -1.0 };
    double bestDistance = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const ChartPoint p{ static_cast<double>(left ? q.runs[i].start : q.runs[i].end),
                            static_cast<double>(q.rows[i]) };
        // The box corner may lie outside a tilted patch, so the nearest run end stands in for it.
        // With a box corner at (10, 5) and run starts (14, 5), (11, 6) and (10, 7), the squared
        // distances are 16, 2 and 4, and (11, 6) is returned.
        const double d = (p.x - tx) * (p.x - tx) + (p.y - ty) * (p.y - ty);
        if (i == 0 || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

// Last region with a run in row y spanning x; -1 when none.
int regionAt(const std::vector<LineRegion>& regions, size_t count, int x, int y)
{
    int found = -1;
    for (size_t r = 0; r < count; ++r) {
        const LineRegion& region = regions[r];
        const size_t n = std::min(region.runs.size(), region.rows.size());
        for (size_t i = 0; i < n; ++i)
            if (region.rows[i] == y && region.runs[i].start <= x && x <= region.runs[i].end) {
                // The break leaves just this region's runs; later regions are still searched and
                // replace the hit.
                found = static_cast<int>(r);
                break;
            }
    }
    return found;
}

bool validIndex(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

// Walks a right (or down) chain, counting missing patches and cutting an overlong link.
// Returns the count; chain receives the regions visited. At most `count` steps, so a loop ends.
int walkChain(std::vector<LineRegion>& regions, size_t count, int start, bool rightChain, float step,
              float cutSteps, std::vector<int>* chain)
{
    // The start region is in the chain even when it has no link, so callers can use front() and
    // back().
    chain->assign(1, start);
    int found = 1;
    int current = start;
    for (size_t steps = 0; steps < count; ++steps) {
        // A reference, so that cutting below writes -1 into the region itself and later walks stop
        // there too.
        int& link = rightChain ? regions[static_cast<size_t>(current)].right
                               : regions[static_cast<size_t>(current)].down;
        if (!validIndex(link, count))
            break;
        const LineRegion& a = regions[static_cast<size_t>(current)];
        const LineRegion& b = regions[static_cast<size_t>(link)];
        const float d = rightChain ? b.centerX - a.centerX : b.centerY - a.centerY;
        // Tested before anything is counted, so a region beyond the cut is neither counted nor put
        // in the chain.
        if (d > cutSteps * step) {
            link = -1;
            break;
        }
        found += 1;
        // The count may exceed the chain's size: three regions with links of 40 and 80 at a step
        // of 40 give 1 + 1 + 2 = 4.
        if (d > kTwoMissingSteps * step)
            found += 2;
        else if (d > kOneMissingSteps * step)
            found += 1;
        current = link;
        chain->push_back(current);
    }
    return found;
}

// Least x step of the right links (or y step of the down links) along a chain; kNoStep when none.
float leastChainStep(const std::vector<LineRegion>& regions, size_t count, int start, bool rightChain)
{
    float least = kNoStep;
    int current = start;
    for (size_t steps = 0; steps < count; ++steps) {
        const LineRegion& a = regions[static_cast<size_t>(current)];
        const int link = rightChain ? a.right : a.down;
        if (!validIndex(link, count))
            break;
        const LineRegion& b = regions[static_cast<size_t>(link)];
        const float d = rightChain ? b.centerX - a.centerX : b.centerY - a.centerY;
        least = std::min(least, d);
        current = link;
    }
    return least;
}

void clearLinks(std::vector<LineRegion>& regions, const std::vector<int>& chain)
{
    // Both directions are cleared, whichever one was walked. The last region keeps its links, and
    // a chain of one changes nothing.
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
        regions[static_cast<size_t>(chain[k])].right = -1;
        regions[static_cast<size_t>(chain[k])].down = -1;
    }
}

} // namespace

// Finds the longest row and column that fit the expected grid, then builds the outer corners from
// them. Overlong links and the links of overfull chains are cleared in group, so a second call
// starts from changed data. When it returns false, x and y are not written, but counts and starts
// already found stay set.
bool TargetRec::mFindMaxRegions(PatchSequence* group, int count, int* columnsFound, int* rowChainStart,
                                int* rowsFound, int* columnChainStart, int expectedColumns, int expectedRows,
                                double* x, double* y)
{
    *columnsFound = 0;
    *rowsFound = 0;
    *rowChainStart = -1;
    *columnChainStart = -1;
    if (!group || count <= 0)
        return false;
    std::vector<LineRegion>& regions = group->regions;
    const size_t n = std::min(static_cast<size_t>(count), regions.size());

    // The least steps over all regions are taken first, because the walks below compare links with
    // them. A direction without links keeps kNoStep, and its walks have nothing to measure.
    float stepX = kNoStep;
    float stepY = kNoStep;
    for (size_t i = 0; i < n; ++i) {
        if (validIndex(regions[i].right, n))
            stepX = std::min(stepX, regions[static_cast<size_t>(regions[i].right)].centerX - regions[i].centerX);
        if (validIndex(regions[i].down, n))
            stepY = std::min(stepY, regions[static_cast<size_t>(regions[i].down)].centerY - regions[i].centerY);
    }

    ChartPoint t0, t1, l0, l1;
    int bestColumns = 0;
    int bestRows = 0;
    std::vector<int> chain;
    for (size_t i = 0; i < n; ++i) {
        const int g = walkChain(regions, n, static_cast<int>(i), true, stepX, kCutSteps, &chain);
        // A row with more patches than the chart has cannot be a chart row; its links are dropped
        // and this region is not tried as a column start.
        if (g > expectedColumns) {
            clearLinks(regions, chain);
            continue;
        }
        if (g > bestColumns) {
            t0 = centreOf(regions[static_cast<size_t>(chain.front())]);
            t1 = centreOf(regions[static_cast<size_t>(chain.back())]);
            bestColumns = g;
            *columnsFound = g;
            *rowChainStart = static_cast<int>(i);
        }
        const int f = walkChain(regions, n, static_cast<int>(i), false, stepY, kCutSteps, &chain);
        // One region that starts both a full row and a full column is taken as the top-left patch,
        // which ends the search. Otherwise the best row and the best column may start at different
        // regions.
        if (g == expectedColumns && f == expectedRows) {
            l0 = centreOf(regions[static_cast<size_t>(chain.front())]);
            l1 = centreOf(regions[static_cast<size_t>(chain.back())]);
            bestRows = f;
            *columnsFound = expectedColumns;
            *rowsFound = expectedRows;
            *rowChainStart = static_cast<int>(i);
            *columnChainStart = static_cast<int>(i);
            break;
        }
        if (f > expectedRows) {
            clearLinks(regions, chain);
        } else if (f > bestRows) {
            l0 = centreOf(regions[static_cast<size_t>(chain.front())]);
            l1 = centreOf(regions[static_cast<size_t>(chain.back())]);
            bestRows = f;
            *rowsFound = f;
            *columnChainStart = static_cast<int>(i);
        }
    }
    if (*columnsFound != expectedColumns || *rowsFound != expectedRows)
        return false;

    // Centres of the corner patches from the top row and the left column.
    if (t0.x == t1.x)
        t0.x += 0.001;
    chartNudgeLine(l0, &l1);
    ChartPoint p;
    if (!chartIntersect(t0, t1, l0, l1, &p))
        return false;
    // p is where the top row's line meets the left column's line, and the corners complete a
    // parallelogram from it. With the row from (100, 50) to (500, 50) and the column from (100,
    // 50) to (100, 350), p is (100, 50) and the bottom right is (100 + 400, 350 + 0) = (500, 350).
    ChartPoint c[4];
    c[kTopLeft] = ChartPoint{ l0.x - (p.x - t0.x), l0.y - (p.y - t0.y) };
    c[kTopRight] = ChartPoint{ l0.x + (t1.x - p.x), l0.y + (t1.y - p.y) };
    c[kBottomLeft] = ChartPoint{ l1.x - (p.x - t0.x), l1.y - (p.y - t0.y) };
    c[kBottomRight] = ChartPoint{ l1.x + (t1.x - p.x), l1.y + (t1.y - p.y) };

    // Each corner goes to the outer edge of its patch, then out by half the gap; a corner that lies in no
    // patch goes out by half a step, to the corner of its grid cell.
    const double halfX = 0.5 * stepX;
    const double halfY = 0.5 * stepY;
    static const double kOutX[4] = { -1.0, 1.0, -1.0, 1.0 };
    static const double kOutY[4] = { -1.0, -1.0, 1.0, 1.0 };
    bool snapped[4] = { false, false, false, false };
    float w = 0.0f;
    for (int k = 0; k < 4; ++k) {
        const double cx = std::trunc(c[k].x);
        const double cy = std::trunc(c[k].y);
        // Converting a double beyond the int range is undefined, so such a value, or NaN, is
        // treated as lying in no patch.
        const bool representable = std::fabs(cx) < 1e9 && std::fabs(cy) < 1e9;
        const int q = representable ? regionAt(regions, n, static_cast<int>(cx), static_cast<int>(cy)) : -1;
        if (q < 0) {
            c[k].x += kOutX[k] * halfX;
            c[k].y += kOutY[k] * halfY;
            continue;
        }
        // The gap comes from the first corner patch that yields one and then serves all snapped
        // corners; a zero lets the next corner try.
        if (w == 0.0f)
            w = mComputeGap(*group, q);
        c[k] = regionCorner(regions[static_cast<size_t>(q)], k);
        snapped[k] = true;
    }
    // A separate pass, because the gap may be found only at a later corner than the first one
    // snapped.
    for (int k = 0; k < 4; ++k) {
        if (w > 0.0f && snapped[k]) {
            c[k].x += kOutX[k] * w;
            c[k].y += kOutY[k] * w;
        }
        x[k] = c[k].x;
        y[k] = c[k].y;
    }
    return true;
}

// Returns half the space between a patch and the next run to its right whose length passes
// mPercent25, measured on the region's middle row. The result is 0 when there is no such run, and
// callers then leave their corners unshifted.
float TargetRec::mComputeGap(const PatchSequence& group, int region) const
{
    if (!validIndex(region, group.regions.size()))
        return 0.0f;
    const LineRegion& q = group.regions[static_cast<size_t>(region)];
    const size_t n = std::min(q.runs.size(), q.rows.size());
    if (n == 0)
        return 0.0f;
    const LineColor& middle = q.runs[n / 2];
    const int row = q.rows[n / 2];
    if (row < 0 || static_cast<size_t>(row) >= rowRuns.size())
        return 0.0f;
    const int length = middle.end - middle.start;
    for (const LineColor& run : rowRuns[static_cast<size_t>(row)]) {
        if (run.start <= middle.end)
            continue;
        const int s = run.end - run.start;
        if (!mPercent25(static_cast<float>(length), static_cast<float>(s)))
            continue;
        const float e = static_cast<float>(run.start - middle.end) * 0.5f;
        // The search ends at the first run that passes. With the patch ending at 120 and a run of
        // length 40 starting at 130, half the gap is 5, less than 40, so 5 is returned.
        return static_cast<float>(s) > e ? e : 0.0f;
    }
    return 0.0f;
}

// Measures a strip from its top-left patch at start: the end of the right chain gives both right
// corners, the end of the down chain the bottom left one. Cut links stay cut in group, and an
// invalid start leaves x and y alone.
void TargetRec::mFindBoundary(PatchSequence* group, int start, int* columnsFound, int* rowsFound, double* x,
                              double* y)
{
    *columnsFound = 0;
    *rowsFound = 0;
    if (!group || !validIndex(start, group->regions.size()))
        return;
    std::vector<LineRegion>& regions = group->regions;
    const size_t n = regions.size();
    const float stepX = leastChainStep(regions, n, start, true);
    ChartPoint c[4];
    c[kTopLeft] = regionCorner(regions[static_cast<size_t>(start)], kTopLeft);

    std::vector<int> chain;
    const int h = walkChain(regions, n, start, true, stepX, kCutSteps, &chain);
    const LineRegion& last = regions[static_cast<size_t>(chain.back())];
    c[kTopRight] = regionCorner(last, kTopRight);
    c[kBottomRight] = regionCorner(last, kBottomRight);

    const float stepY = leastChainStep(regions, n, start, false);
    // A down link above 1.5 steps is cut, so no missing patch is ever added and the result is the
    // number of regions visited.
    const int rows = walkChain(regions, n, start, false, stepY, kStripDownCutSteps, &chain);
    c[kBottomLeft] = regionCorner(regions[static_cast<size_t>(chain.back())], kBottomLeft);
    *columnsFound = h;
    *rowsFound = rows;

    const float gap = mComputeGap(*group, start);
    if (gap > 0.0f) {
        static const double kOutX[4] = { -1.0, 1.0, -1.0, 1.0 };
        static const double kOutY[4] = { -1.0, -1.0, 1.0, 1.0 };
        for (int k = 0; k < 4; ++k) {
            // The shifted corner is held at 0, so a strip at the image's top or left edge gets no
            // negative coordinate.
            c[k].x = std::max(0.0, c[k].x + kOutX[k] * gap);
            c[k].y = std::max(0.0, c[k].y + kOutY[k] * gap);
        }
    }
    for (int k = 0; k < 4; ++k) {
        x[k] = c[k].x;
        y[k] = c[k].y;
    }
}

// Picks the most saturated run near the hue over all groups. On false the three outputs are
// untouched, so callers preset them.
bool TargetRec::mFindHueInRegion(const std::vector<PatchSequence>& groups, float hue, int* group, int* region,
                                 int* run) const
{
    float best = 0.0f;
    bool found = false;
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t r = 0; r < groups[g].regions.size(); ++r) {
            const std::vector<LineColor>& runs = groups[g].regions[r].runs;
            // Both tests are strict: hue 210 accepts runs above 190 and below 230, a run with
            // saturation 0 never matches, and the first of equally saturated runs is kept.
            for (size_t i = 0; i < runs.size(); ++i)
                if (std::fabs(runs[i].H - hue) < kHueWindow && runs[i].S > best) {
                    best = runs[i].S;
                    *group = static_cast<int>(g);
                    *region = static_cast<int>(r);
                    *run = static_cast<int>(i);
                    found = true;
                }
        }
    return found;
}

bool TargetRec::mFindHuesBoundary(const std::vector<PatchSequence>& groups, double* x, double* y) const
{
    int g1 = -1, r1 = -1, i1 = -1;
    int g2 = -1, r2 = -1, i2 = -1;
    if (!mFindHueInRegion(groups, kLeftReferenceHue, &g1, &r1, &i1) ||
        !mFindHueInRegion(groups, kRightReferenceHue, &g2, &r2, &i2))
        return false;
    const ChartPoint p1 = regionCorner(groups[static_cast<size_t>(g1)].regions[static_cast<size_t>(r1)], kBottomLeft);
    const ChartPoint p2 = regionCorner(groups[static_cast<size_t>(g2)].regions[static_cast<size_t>(r2)], kBottomRight);
    // With p2 to the right of p1, u.x is positive and so is nrm.y, which makes nrm point down the
    // image.
    if (p1.x >= p2.x)
        return false;
    // With p1 (300, 400) and p2 (440, 400), u is (20, 0) and nrm (0, 20). The top left becomes
    // (40, 140) and the bottom right (520, 460), a box of 24 by 16 steps; a tilted pair tilts the
    // box with it.
    const ChartPoint u{ (p2.x - p1.x) / kReferenceSteps, (p2.y - p1.y) / kReferenceSteps };
    const ChartPoint nrm{ -u.y, u.x };
    x[kTopLeft] = p1.x - kStepsLeft * u.x - kStepsUp * nrm.x;
    y[kTopLeft] = p1.y - kStepsLeft * u.y - kStepsUp * nrm.y;
    x[kTopRight] = p2.x + kStepsRight * u.x - kStepsUp * nrm.x;
    y[kTopRight] = p2.y + kStepsRight * u.y - kStepsUp * nrm.y;
    x[kBottomLeft] = p1.x - kStepsLeft * u.x + kStepsDown * nrm.x;
    y[kBottomLeft] = p1.y - kStepsLeft * u.y + kStepsDown * nrm.y;
    x[kBottomRight] = p2.x + kStepsRight * u.x + kStepsDown * nrm.x;
    y[kBottomRight] = p2.y + kStepsRight * u.y + kStepsDown * nrm.y;
    return true;
}

bool TargetRec::mFindRegion(const PatchSequence& group, int row, int x, int* region, int* run) const
{
    for (size_t r = 0; r < group.regions.size(); ++r) {
        const LineRegion& q = group.regions[r];
        const size_t n = std::min(q.runs.size(), q.rows.size());
        for (size_t i = 0; i < n; ++i)
            if (q.rows[i] == row && q.runs[i].start <= x && x <= q.runs[i].end) {
                *region = static_cast<int>(r);
                *run = static_cast<int>(i);
                return true;
            }
    }
    return false;
}

bool TargetRec::mFindRegion(const std::vector<PatchSequence>& groups, int row, int x, int* group, int* region,
                            int* run) const
{
    for (size_t g = 0; g < groups.size(); ++g)
        if (mFindRegion(groups[g], row, x, region, run)) {
            *group = static_cast<int>(g);
            return true;
        }
    return false;
}

// Each survey hue votes for the group holding its most saturated run. The group with the most
// votes is returned, the lower index on a tie, or -1 when no hue is found.
int TargetRec::mFindHuesInRegion(const std::vector<PatchSequence>& groups) const
{
    std::vector<int> hits(groups.size(), 0);
    for (float hue : kSurveyHues) {
        int g = -1, r = -1, i = -1;
        if (mFindHueInRegion(groups, hue, &g, &r, &i))
            ++hits[static_cast<size_t>(g)];
    }
    int best = -1;
    for (size_t g = 0; g < hits.size(); ++g)
        if (hits[g] > 0 && (best < 0 || hits[g] > hits[static_cast<size_t>(best)]))
            best = static_cast<int>(g);
    return best;
}

void TargetRec::mSatInPatchSequence(const PatchSequence& group, float* mean, float* maximum) const
{
    double sum = 0.0;
    size_t count = 0;
    float most = 0.0f;
    for (const LineRegion& q : group.regions)
        for (const LineColor& run : q.runs) {
            // Each run weighs the same whatever its length, so the mean is per run and not per
            // pixel.
            sum += run.S;
            ++count;
            most = std::max(most, run.S);
        }
    *mean = count > 0 ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
    *maximum = most;
}

bool TargetRec::mFindHueInPatchSequence(const PatchSequence& group, float hue, int* region, int* run) const
{
    float best = 0.0f;
    bool found = false;
    for (size_t r = 0; r < group.regions.size(); ++r) {
        const std::vector<LineColor>& runs = group.regions[r].runs;
        for (size_t i = 0; i < runs.size(); ++i)
            if (std::fabs(runs[i].H - hue) < kHueWindow && runs[i].S > best) {
                best = runs[i].S;
                *region = static_cast<int>(r);
                *run = static_cast<int>(i);
                found = true;
            }
    }
    return found;
}

// Reports the least link along each chain from region, or -1 where the chain has no link, so that
// kNoStep does not reach the caller.
void TargetRec::mFindDistances(const PatchSequence& group, int region, float* rightStep, float* downStep) const
{
    *rightStep = -1.0f;
    *downStep = -1.0f;
    const size_t n = group.regions.size();
    if (!validIndex(region, n))
        return;
    const float right = leastChainStep(group.regions, n, region, true);
    const float down = leastChainStep(group.regions, n, region, false);
    if (right != kNoStep)
        *rightStep = right;
    if (down != kNoStep)
        *downStep = down;
}

void TargetRec::mMergeRegions(PatchSequence* into, const PatchSequence& from) const
{
    // A vector must not insert a range of its own elements, as growing may invalidate the
    // iterators being read.
    if (!into || into == &from)
        return;
    into->regions.insert(into->regions.end(), from.regions.begin(), from.regions.end());
}
