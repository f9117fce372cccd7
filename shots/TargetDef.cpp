/*
 * Sizes a row-major grid of chart cells at construction, then fills single cells in place,
 * ignoring positions outside it.
 */
#include "TargetDef.h"

#include <cstddef>

namespace {

// Charts have a few hundred patches; a larger layout gets no cells.
const long long kMaxCells = 1 << 20;

} // namespace

TargetDef::TargetDef() = default;

TargetDef::TargetDef(int columns_, int rows_) : columns(columns_), rows(rows_)
{
    // Widened before multiplying, so large int arguments cannot overflow ahead of the limit test.
    const long long cellCount = static_cast<long long>(columns) * static_cast<long long>(rows);
    if (columns > 0 && rows > 0 && cellCount <= kMaxCells)
        cells.resize(static_cast<size_t>(cellCount));
}

TargetDef::~TargetDef() = default;

void TargetDef::mSetPatch(int column, int row, LineRegion* region, int index)
{
    if (column < 0 || row < 0 || column >= columns || row >= rows)
        return;
    const size_t at = static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(columns);
    // An oversized layout keeps its columns and rows but has no cells, so the range test above can
    // pass.
    if (at >= cells.size())
        return;
    TargetCell& cell = cells[at];
    cell.column = column;
    cell.row = row;
    if (index >= 0)
        cell.patch = index;
    if (region)
        cell.region = region;
}
