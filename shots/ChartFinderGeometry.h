#ifndef CHARTFINDERGEOMETRY_H
#define CHARTFINDERGEOMETRY_H

#include <cmath>

// A point of the chart finder, in preview pixels.
struct ChartPoint
{
    double x = 0.0;
    double y = 0.0;
};

// Moves the second point by 0.001 in x when both share an x, as the corner search does for its lines.
inline void chartNudgeLine(const ChartPoint& first, ChartPoint* second)
{
    if (first.x == second->x)
        second->x += 0.001;
}

// Intersection of the line through a0, a1 with the line through b0, b1; false for parallel or
// degenerate lines and for a result that is not finite.
inline bool chartIntersect(const ChartPoint& a0, const ChartPoint& a1, const ChartPoint& b0, const ChartPoint& b1,
                           ChartPoint* out)
{
    const double ax = a1.x - a0.x;
    const double ay = a1.y - a0.y;
    const double bx = b1.x - b0.x;
    const double by = b1.y - b0.y;
    const double det = ax * by - ay * bx;
    const double scale = std::hypot(ax, ay) * std::hypot(bx, by);
    if (!(scale > 0.0) || !(std::fabs(det) > 1e-12 * scale))
        return false;
    const double t = ((b0.x - a0.x) * by - (b0.y - a0.y) * bx) / det;
    const ChartPoint p = { a0.x + t * ax, a0.y + t * ay };
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    *out = p;
    return true;
}

#endif
