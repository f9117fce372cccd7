// Entry of the chart finder: regions, size groups, neighbour links and corners.
#include "CalculateMask.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "ChartFinderGeometry.h"
#include "RGBConversions.h"
#include "TargetDef.h"
#include "TargetRec.h"

namespace {

// Layouts with methods or settings of their own.
const int kStripColumns = 21;
const int kStripRows = 1;
// This layout takes its corners from mFindHuesBoundary and skips the neighbour walk.
const int kHueLayoutColumns = 24;
const int kHueLayoutRows = 16;
const int kTallColumns = 28;
const int kTallRows = 40;
const int kTallRowsUsed = 20;
// Layouts whose dark patches need a minimum lightness (percent) of 1 instead of 20.
const int kDarkLayouts[][2] = { { 15, 15 }, { 20, 12 } };
// Passed to mFindSquareRegions as the lowest lightness, unless the layout is listed in
// kDarkLayouts.
const float kMinLightness = 20.0f;
const float kDarkMinLightness = 1.0f;
// Regions whose sizes differ by at most this factor share a group.
const double kGroupSizeRatio = 1.4;
// Groups with fewer members than min(largest count, this) are dropped.
const int kGroupCountCap = 12;
// Groups whose average size is below this share of the largest average are dropped.
const double kGroupAverageShare = 0.7;
// A linked neighbour lies within this many degrees of the grid direction.
const float kLinkAngle = 10.0f;
// A first region turned beyond these windows marks a turned chart.
const float kLevelAngle = 5.0f;
// Around 90 because y grows downwards: a chart turned by 7 degrees has a right angle of 7 and a
// down angle of 97, both outside their windows.
const float kUprightLow = 85.0f;
const float kUprightHigh = 95.0f;
// Normalised corners further than this outside 0..1 are not written.
const double kCornerMargin = 1.0;

// Index of a corner in the point arrays and in the caller's x and y. The order runs row by row,
// not around the chart: 2 is bottom left and 3 bottom right.
enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

// Direction of a vector in degrees, with angles from 180 up folded to negative ones. A step right
// that rises a little gives -2 instead of 358, so a plain difference from a right angle near 0
// works.
float angleOf(float dx, float dy)
{
    float chroma = 0.0f;
    float h = 0.0f;
    ab2ch_360(dx, dy, &chroma, &h);
    return h >= 180.0f ? h - 360.0f : h;
}

// Compares larger to smaller, so the order of the arguments does not matter: 100 and 140 match,
// 100 and 141 do not. A size of zero or less matches nothing, not even itself.
bool similarSize(int a, int b)
{
    const int lo = std::min(a, b);
    if (lo <= 0)
        return false;
    const float quotient = static_cast<float>(std::max(a, b)) / static_cast<float>(lo);
    return static_cast<double>(quotient) <= kGroupSizeRatio;
}

// Size groups of the regions, filtered by count and size and merged into one.
std::vector<PatchSequence> groupRegions(const std::vector<LineRegion>& regions)
{
    std::vector<PatchSequence> groups;
    for (const LineRegion& region : regions) {
        bool placed = false;
        // The first group that fits wins, and the comparison is with the region that opened the
        // group. Sizes 100, 140 and 190 in this order give two groups: 190 is too far from 100,
        // although it is close to 140. The result therefore depends on the order of the regions.
        for (PatchSequence& group : groups)
            if (similarSize(group.referenceSize, region.pixelCount)) {
                group.regions.push_back(region);
                ++group.count;
                placed = true;
                break;
            }
        if (!placed) {
            groups.emplace_back();
            groups.back().referenceSize = region.pixelCount;
            groups.back().regions.push_back(region);
        }
    }
    int maxCount = 0;
    for (PatchSequence& group : groups) {
        long long sum = 0;
        for (const LineRegion& region : group.regions)
            sum += region.pixelCount;
        // A group has at least the region that opened it, so the division is defined; the sum is
        // 64-bit because many large regions could overflow an int.
        group.averageSize = static_cast<int>(sum / static_cast<long long>(group.regions.size()));
        maxCount = std::max(maxCount, group.count);
    }
    // Counts of 40, 11 and 3 give a limit of 12 and leave the first; counts of 9 and 4 give a
    // limit of 9. The largest group meets its own limit, so it survives.
    const int least = std::min(maxCount, kGroupCountCap);
    // The index stays put after an erase, because the next group has moved into its place.
    for (size_t i = 0; i < groups.size() && groups.size() > 1;) {
        if (groups[i].count < least)
            groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // Taken after the count filter, so a few huge regions that were just dropped, such as a
    // background, do not raise the limit. With a largest average of 1000, groups below 700 go.
    int maxAverage = 0;
    for (const PatchSequence& group : groups)
        maxAverage = std::max(maxAverage, group.averageSize);
    for (size_t i = 0; i < groups.size() && groups.size() > 1;) {
        if (groups[i].averageSize < kGroupAverageShare * maxAverage)
            groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // Just the regions are joined. The first group's count, averageSize and referenceSize keep
    // their values from before the merge, so use regions.size() for the number of regions.
    while (groups.size() > 1) {
        groups[0].regions.insert(groups[0].regions.end(), groups[1].regions.begin(), groups[1].regions.end());
        groups.erase(groups.begin() + 1);
    }
    return groups;
}

// Writes corners given in pixels, normalised, when every value is finite and near the preview.
void writeCorners(const ChartPoint* c, int width, int height, double* x, double* y)
{
    // Collected locally first, so the caller's arrays receive all four corners or stay untouched.
    // With a width of 800, x may lie between -800 and 1600 pixels. Width and height must not be
    // zero, which CalculateMask checks at its start.
    double nx[4];
    double ny[4];
    for (int k = 0; k < 4; ++k) {
        nx[k] = c[k].x / width;
        ny[k] = c[k].y / height;
        const bool usable = std::isfinite(nx[k]) && std::isfinite(ny[k]) && nx[k] >= -kCornerMargin &&
                            nx[k] <= 1.0 + kCornerMargin && ny[k] >= -kCornerMargin && ny[k] <= 1.0 + kCornerMargin;
        if (!usable)
            return;
    }
    for (int k = 0; k < 4; ++k) {
        x[k] = nx[k];
        y[k] = ny[k];
    }
}

// Corners when the grid count does not match: the extreme run ends of a turned chart, else the edges
// through the run ends nearest to the preview's sides. False when two edges are parallel.
bool fallbackCorners(const PatchSequence& group, int width, int height, ChartPoint* c)
{
    const LineRegion& first = group.regions.front();
    // Both directions must be off; one tilted link alone does not make the chart count as turned.
    const bool turned = (first.rightAngle < -kLevelAngle || first.rightAngle > kLevelAngle) &&
                        (first.downAngle < kUprightLow || first.downAngle > kUprightHigh);
    if (turned) {
        bool any = false;
        int topRow = 0, bottomRow = 0, maxEnd = 0, minStart = 0;
        for (const LineRegion& q : group.regions) {
            // Entries of runs and rows with the same index belong together; the shorter length
            // guards against a list that is longer than the other.
            const size_t n = std::min(q.runs.size(), q.rows.size());
            for (size_t i = 0; i < n; ++i) {
                const LineColor& run = q.runs[i];
                const int row = q.rows[i];
                // The first run sets all four corners; later ones replace a corner when they reach
                // strictly further, so the earliest of equal runs stays. The corners are the start
                // of the topmost run, the end furthest right, the start furthest left and the end
                // of the lowest run.
                if (!any || row < topRow) {
                    topRow = row;
                    c[kTopLeft] = ChartPoint{ static_cast<double>(run.start), static_cast<double>(row) };
                }
                if (!any || run.end > maxEnd) {
                    maxEnd = run.end;
                    c[kTopRight] = ChartPoint{ static_cast<double>(run.end), static_cast<double>(row) };
                }
                if (!any || run.start < minStart) {
                    minStart = run.start;
                    c[kBottomLeft] = ChartPoint{ static_cast<double>(run.start), static_cast<double>(row) };
                }
                if (!any || row > bottomRow) {
                    bottomRow = row;
                    c[kBottomRight] = ChartPoint{ static_cast<double>(run.end), static_cast<double>(row) };
                }
                any = true;
            }
        }
        return any;
    }

    // The eight edge points: left-top, top-left, right-top, top-right, left-bottom, bottom-left,
    // right-bottom, bottom-right.
    enum { kLeftTop, kTopLeftPt, kRightTop, kTopRightPt, kLeftBottom, kBottomLeftPt, kRightBottom, kBottomRightPt };
    ChartPoint pt[8];
    // Smallest distance so far for each edge point, valid once the matching entry of seen is set.
    double best[8] = {};
    bool seen[8] = { false, false, false, false, false, false, false, false };
    const double w = width;
    const double h = height;
    for (const LineRegion& q : group.regions) {
        const size_t n = std::min(q.runs.size(), q.rows.size());
        for (size_t i = 0; i < n; ++i) {
            const double s = q.runs[i].start;
            const double e = q.runs[i].end;
            const int rowInt = q.rows[i];
            const double row = rowInt;
            // An integer division: row 7 gives 3, and the left-top point is then placed at row 6.
            const double halfRow = rowInt / 2;
            // Each corner is measured twice with different weights, to get one point for each of
            // the two edges that meet there. In a preview of 100 by 100, a run ending at 98 in row
            // 80 scores 20.4 for right-bottom and 40.0 for bottom-right; one ending at 80 in row
            // 98 scores the reverse. Each therefore becomes the point of the edge it lies along.
            const double d[8] = {
                std::sqrt(s * s + halfRow * halfRow),
                std::sqrt(e * e + (2.0 * row) * (2.0 * row)),
                std::sqrt((2.0 * w - e) * (2.0 * w - e) + row * row),
                std::sqrt((w - e) * (w - e) + (2.0 * row) * (2.0 * row)),
                std::sqrt((2.0 * s) * (2.0 * s) + (h - row) * (h - row)),
                std::sqrt(s * s + (2.0 * (h - row)) * (2.0 * (h - row))),
                std::sqrt((2.0 * (w - e)) * (2.0 * (w - e)) + (h - row) * (h - row)),
                std::sqrt((w - e) * (w - e) + (2.0 * (h - row)) * (2.0 * (h - row))),
            };
            const ChartPoint at[8] = {
                { s, 2.0 * halfRow }, { s, row }, { e, row }, { e, row },
                { s, row },           { s, row }, { e, row }, { e, row },
            };
            for (int k = 0; k < 8; ++k)
                if (!seen[k] || d[k] < best[k]) {
                    best[k] = d[k];
                    pt[k] = at[k];
                    seen[k] = true;
                }
        }
    }
    // The first run fills all eight points at once, so one flag tells whether there was a run at
    // all.
    if (!seen[0])
        return false;
    ChartPoint top0 = pt[kTopLeftPt], top1 = pt[kTopRightPt];
    ChartPoint left0 = pt[kLeftTop], left1 = pt[kLeftBottom];
    ChartPoint right0 = pt[kRightTop], right1 = pt[kRightBottom];
    ChartPoint bottom0 = pt[kBottomLeftPt], bottom1 = pt[kBottomRightPt];
    chartNudgeLine(top0, &top1);
    chartNudgeLine(left0, &left1);
    chartNudgeLine(right0, &right1);
    chartNudgeLine(bottom0, &bottom1);
    // Stops at the first pair of parallel edges, when some entries of c may already be set. The
    // points must not be used after false.
    return chartIntersect(top0, top1, left0, left1, &c[kTopLeft]) &&
           chartIntersect(top0, top1, right0, right1, &c[kTopRight]) &&
           chartIntersect(bottom0, bottom1, left0, left1, &c[kBottomLeft]) &&
           chartIntersect(bottom0, bottom1, right0, right1, &c[kBottomRight]);
}

// One step of the neighbour walk: the region whose candidates are being tried.
struct WalkFrame
{
    int region;
    // Next candidate to try; -1 means that the end of the region's chain has not been looked up
    // yet.
    int next;
    // Shortest right and down links this frame has made, so that a nearer candidate found later
    // replaces a farther one.
    float bestRight;
    float bestDown;
};

} // namespace

// Links each region it reaches to its nearest neighbour to the right and below, by index into
// group->regions. With estimate set, it first derives the grid's two directions from all pairs and
// stores them in layout; without it, it relies on the angles an earlier call left there. A start
// or count out of range changes nothing.
void findRightAndDownRegions(PatchSequence* group, int start, int count, bool estimate, TargetDef* layout)
{
    if (!group || !layout || count <= 0)
        return;
    std::vector<LineRegion>& regions = group->regions;
    // Indexes at or above n count as no link throughout the walk, so each access stays within the
    // vector.
    const int n = static_cast<int>(std::min(static_cast<size_t>(count), regions.size()));
    if (start < 0 || start >= n)
        return;

    if (estimate) {
        float bestDown = FLT_MAX;
        float bestRight = FLT_MAX;
        float downX = 0.0f, downY = 0.0f, rightX = 0.0f, rightY = 0.0f;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                if (i == j)
                    continue;
                const LineRegion& a = regions[static_cast<size_t>(i)];
                const LineRegion& b = regions[static_cast<size_t>(j)];
                const float dx = b.centerX - a.centerX;
                const float dy = b.centerY - a.centerY;
                // Skips most backward pairs, since the same two regions also come up in the other
                // order. A step of (-5, -20) is dropped, while (-3, 20) stays, because the columns
                // of a turned chart may lean to the left.
                if ((b.centerX < a.centerX && dx > dy) || (b.centerY < a.centerY && dy > dx))
                    continue;
                const float length = std::sqrt(dx * dx + dy * dy);
                // The steeper steps compete for down, the flatter ones for right; an exact
                // diagonal counts as right. The shortest one is taken, as it joins direct
                // neighbours.
                if (length < bestDown && std::fabs(dy) > std::fabs(dx)) {
                    bestDown = length;
                    downX = dx;
                    downY = dy;
                } else if (length < bestRight && dx >= 0.0f && std::fabs(dx) >= std::fabs(dy)) {
                    bestRight = length;
                    rightX = dx;
                    rightY = dy;
                }
            }
        layout->rightX = rightX;
        layout->rightY = rightY;
        layout->downX = downX;
        layout->downY = downY;
        layout->rightAngle = angleOf(rightX, rightY);
        layout->downAngle = angleOf(downX, downY);
    }
    const float rightAngle = layout->rightAngle;
    const float downAngle = layout->downAngle;

    // The walk keeps its own stack: one frame per region whose candidates are being tried, at most n + 1
    // deep; a chain of links is followed for at most n steps, so linked loops end too.
    std::vector<WalkFrame> stack;
    stack.reserve(static_cast<size_t>(n) + 1);
    stack.push_back(WalkFrame{ start, -1, FLT_MAX, FLT_MAX });
    while (!stack.empty()) {
        // The reference stays valid because the push comes last in a round, after its final use.
        WalkFrame& frame = stack.back();
        if (frame.next < 0) {
            int a = frame.region;
            // Goes right where there is a link and down otherwise, to the region where the chain
            // ends. The walk extends chains at their end instead of linking an inner region anew.
            for (int steps = 0; steps <= n; ++steps) {
                const LineRegion& r = regions[static_cast<size_t>(a)];
                if (r.right >= 0 && r.right < n)
                    a = r.right;
                else if (r.down >= 0 && r.down < n)
                    a = r.down;
                else
                    break;
            }
            const LineRegion& end = regions[static_cast<size_t>(a)];
            // A chain without a repeat has at most n - 1 links, so one that still goes on after n
            // + 1 steps is a loop with no end to extend.
            if ((end.right >= 0 && end.right < n) || (end.down >= 0 && end.down < n)) {
                stack.pop_back();
                continue;
            }
            // From here on the frame stands for the end of the chain, which may be another region
            // than the one pushed.
            frame.region = a;
            frame.next = 0;
        }
        if (frame.next >= n) {
            stack.pop_back();
            continue;
        }
        // Advanced before a push, so the frame goes on with the following candidate once the
        // deeper walk is done.
        const int i = frame.next++;
        const int a = frame.region;
        if (i == a)
            continue;
        LineRegion& from = regions[static_cast<size_t>(a)];
        const LineRegion& to = regions[static_cast<size_t>(i)];
        const float vx = to.centerX - from.centerX;
        const float vy = to.centerY - from.centerY;
        const float h = angleOf(vx, vy);
        const float l = std::sqrt(vx * vx + vy * vy);
        bool linked = false;
        if (std::fabs(h - rightAngle) < kLinkAngle) {
            if (l < frame.bestRight) {
                from.right = i;
                // Both directions share this offset, so it holds the vector of the link made last,
                // be it right or down.
                from.offsetX = vx;
                from.offsetY = vy;
                from.rightAngle = h;
                frame.bestRight = l;
                linked = true;
            }
        } else if (l < frame.bestDown && std::fabs(h - downAngle) < kLinkAngle) {
            from.down = i;
            from.offsetX = vx;
            from.offsetY = vy;
            from.downAngle = h;
            frame.bestDown = l;
            linked = true;
        }
        // At full depth the link is kept but not followed; CalculateMask later starts walks from
        // regions that are still without links.
        if (linked && stack.size() <= static_cast<size_t>(n))
            stack.push_back(WalkFrame{ i, -1, FLT_MAX, FLT_MAX });
    }
}

// Finds the chart's four corners in the preview and writes them to x and y as fractions of width
// and height, in the order of Corner. It returns -1 for unusable arguments or fewer than two
// regions, and 0 otherwise, even if no corners were found. x and y are then unchanged, so a caller
// has to preset them to tell the cases apart. Both need room for four values.
int CalculateMask(uint32_t* pixels, int width, int height, double* x, double* y, int cornerCount, int rows,
                  int columns)
{
    (void)cornerCount;
    if (!pixels || !x || !y || width <= 0 || height <= 0)
        return -1;
    const int rowsUsed = columns == kTallColumns && rows == kTallRows ? kTallRowsUsed : rows;
    TargetDef layout(columns, rows);
    TargetRec rec(width, height, pixels);
    const bool strip = columns == kStripColumns && rowsUsed == kStripRows;
    if (strip)
        rec.mSetRatio(TargetRec::kStripRatio);
    float minL = kMinLightness;
    for (const auto& dark : kDarkLayouts)
        if (columns == dark[0] && rowsUsed == dark[1])
            minL = kDarkMinLightness;

    for (int row = 0; row < height; ++row)
        rec.mAnalyzeRow(row);
    rec.mFindSquareRegions(minL);
    // One region has no neighbour to give a direction. The check also ensures that groupRegions
    // returns a group, so front() below is valid.
    if (rec.regions.size() < 2)
        return -1;

    std::vector<PatchSequence> groups = groupRegions(rec.regions);
    // The group holds copies of the regions, so the links and angles set below do not show in
    // rec.regions.
    PatchSequence& group = groups.front();
    const int n = static_cast<int>(group.regions.size());
    ChartPoint c[4];

    if (columns == kHueLayoutColumns && rowsUsed == kHueLayoutRows) {
        double px[4], py[4];
        if (rec.mFindHuesBoundary(groups, px, py)) {
            for (int k = 0; k < 4; ++k)
                c[k] = ChartPoint{ px[k], py[k] };
            writeCorners(c, width, height, x, y);
        }
        return 0;
    }

    // Start at the region with the run start nearest to the preview's origin.
    int start = 0;
    // Distance from the origin to the nearest run start so far; of equal distances the earlier
    // region stays.
    double nearest = 0.0;
    bool any = false;
    for (int r = 0; r < n; ++r) {
        const LineRegion& q = group.regions[static_cast<size_t>(r)];
        const size_t count = std::min(q.runs.size(), q.rows.size());
        for (size_t i = 0; i < count; ++i) {
            const double d = std::hypot(static_cast<double>(q.runs[i].start), static_cast<double>(q.rows[i]));
            if (!any || d < nearest) {
                nearest = d;
                start = r;
                any = true;
            }
        }
    }
    findRightAndDownRegions(&group, start, n, true, &layout);
    // Regions the first walk left unlinked start walks of their own. The centres do not change, so a new
    // estimate would give the same directions: they are estimated once, keeping this loop from n cubed.
    for (int r = 0; r < n; ++r) {
        const LineRegion& q = group.regions[static_cast<size_t>(r)];
        if (q.right != -1 || q.down != -1)
            continue;
        // A start region without any link is no use to mFindBoundary, so the next one takes over,
        // and the last is followed by region 0. If that one has no link either, the loop meets it
        // next and moves on again.
        if (r == start)
            start = (r + 1) % n;
        findRightAndDownRegions(&group, r, n, false, &layout);
    }

    if (strip) {
        double px[4], py[4];
        int columnsFound = 0;
        int rowsFound = 0;
        rec.mFindBoundary(&group, start, &columnsFound, &rowsFound, px, py);
        // Nothing found leaves the corners unwritten and keeps the divisions below from dividing
        // by zero.
        if (columnsFound <= 0)
            return 0;
        const double v = columnsFound;
        const ChartPoint top{ px[kTopRight] - px[kTopLeft], py[kTopRight] - py[kTopLeft] };
        const ChartPoint bottom{ px[kBottomRight] - px[kBottomLeft], py[kBottomRight] - py[kBottomLeft] };
        // Steps missing on the left once the right end is moved out by one. With 18 columns found
        // between x 100 and 460, a step is 20: the right corner goes to 480 and the left one back
        // two steps to 60. The result spans 420, which is 21 steps.
        const double before = (kStripColumns - 1) - v;
        c[kTopRight] = ChartPoint{ px[kTopRight] + top.x / v, py[kTopRight] + top.y / v };
        c[kBottomRight] = ChartPoint{ px[kBottomRight] + bottom.x / v, py[kBottomRight] + bottom.y / v };
        c[kTopLeft] = ChartPoint{ px[kTopLeft] - top.x * before / v, py[kTopLeft] - top.y * before / v };
        c[kBottomLeft] = ChartPoint{ px[kBottomLeft] - bottom.x * before / v, py[kBottomLeft] - bottom.y * before / v };
        writeCorners(c, width, height, x, y);
        return 0;
    }

    double px[4], py[4];
    int columnsFound = 0;
    int rowsFound = 0;
    int rowChainStart = -1;
    int columnChainStart = -1;
    const bool computed = rec.mFindMaxRegions(&group, n, &columnsFound, &rowChainStart, &rowsFound,
                                              &columnChainStart, layout.columns, layout.rows, px, py);
    // The corners count when the grid found has exactly the layout's size. If it has but no
    // corners could be computed, nothing is written, and the fallback is not tried.
    if (columnsFound == layout.columns && rowsFound == layout.rows) {
        if (computed) {
            for (int k = 0; k < 4; ++k)
                c[k] = ChartPoint{ px[k], py[k] };
            writeCorners(c, width, height, x, y);
        }
        return 0;
    }
    // Reached when the counts differ, for example because patches were missed; the corners then
    // come from the outermost runs instead of the links.
    if (fallbackCorners(group, width, height, c))
        writeCorners(c, width, height, x, y);
    return 0;
}
