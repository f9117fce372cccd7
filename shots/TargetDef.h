#ifndef TARGETDEF_H
#define TARGETDEF_H

#include <vector>

struct LineRegion;

// One cell of the expected chart layout.
struct TargetCell
{
    LineRegion* region = nullptr;
    int patch = 0;
    int column = -1;
    int row = -1;
    bool free = true;
};

// The expected layout of one search, with the grid directions of its last neighbour estimate.
class TargetDef
{
public:
    TargetDef();
    // Cells for columns x rows, row after row; none for an empty or oversized layout.
    TargetDef(int columns, int rows);
    ~TargetDef();

    // Stores column and row in the cell (column, row), the index when >= 0 and the region when given.
    void mSetPatch(int column, int row, LineRegion* region, int index);

    int columns = -1;
    int rows = -1;
    int count = 0;
    std::vector<TargetCell> cells;
    // Right and down vectors between patch centres (pixels) and their angles (degrees, -180..180).
    float rightX = 0.0f;
    float rightY = 0.0f;
    float downX = 0.0f;
    float downY = 0.0f;
    float rightAngle = 0.0f;
    float downAngle = 0.0f;
};

#endif
