#ifndef TARGETREC_H
#define TARGETREC_H

#include <cstdint>
#include <vector>

struct RGBCol;

// One run of similar colour in a preview row.
struct LineColor
{
    // Running mean colour of the run, 0..255.
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    // Hue in degrees, lightness and saturation in percent of the mean colour.
    float H = 0.0f;
    float L = 0.0f;
    float S = 0.0f;
    // First and last x of the run, inclusive.
    int start = 0;
    int end = 0;
};

// A patch candidate grown down from one run.
struct LineRegion
{
    bool square = false;
    // Sum of the run lengths below the seed run.
    int pixelCount = 0;
    float centerX = 0.0f;
    float centerY = 0.0f;
    // Vector to the neighbour linked last.
    float offsetX = -1.0f;
    float offsetY = -1.0f;
    // Region indices within the group; -1 = none. Angles in degrees, -180..180.
    int right = -1;
    float rightAngle = 0.0f;
    int down = -1;
    float downAngle = 0.0f;
    // Row of each run, parallel to runs, in the order added.
    std::vector<int> rows;
    std::vector<LineColor> runs;
};

// A group of regions of similar size.
struct PatchSequence
{
    // Regions added after the first.
    int count = 0;
    // Pixel count of the group's first region.
    int referenceSize = 0;
    int averageSize = 0;
    std::vector<LineRegion> regions;
};

// Working state of one chart search over a 32-bit preview (0xAARRGGBB, rows without padding).
class TargetRec
{
public:
    // Largest side ratios of a square patch.
    static const float kSquareRatio;
    static const float kStripRatio;

    TargetRec();
    // Keeps the caller's pixels, white-balances them in place and prepares one run list per row and column.
    TargetRec(int width, int height, uint32_t* pixels);
    ~TargetRec();

    // White balance against the brightest pixel; rewrites the preview with alpha 0.
    void mAutoWhite();
    // Cuts one row into runs of similar colour.
    void mAnalyzeRow(int row);
    // CIE94 difference of two 8-bit RGB colours.
    static float deltaE(const RGBCol& a, const RGBCol& b);
    // Grows a region from the run of `row` containing x; true when grown (it may still not be square).
    bool mAnalyzeRegion(int row, int x, LineRegion* region, float minL);
    // Grows a region from every run of the rows, top to bottom and left to right, as mAnalyzeRegion does,
    // appends the square ones to regions and marks their runs as used. The rows must be cut by mAnalyzeRow.
    void mFindSquareRegions(float minL);
    // Filled and nearly square.
    bool mIsSquare(const LineRegion& region) const;

    std::vector<LineColor> mGetSegments(int row) const;
    std::vector<LineColor> mGetVertSegments(int column) const;
    int mNumPixels(const LineRegion& region) const;
    // max(a, b) / min(a, b) within the ratio.
    bool mPercent25(float a, float b) const;
    void mSetRatio(float r);
    // Marks the row runs that start where one of the region's runs starts as used.
    void mSetSegments(const LineRegion& region);
    // Walks along a row while the colour stays within limit of the running mean; keeps no result.
    void mAnalyzeArea(int row, int x, float limit);

    // Counts the grid along the links; on an exact match computes the corners in pixels (true when written).
    bool mFindMaxRegions(PatchSequence* group, int count, int* columnsFound, int* rowChainStart, int* rowsFound,
                         int* columnChainStart, int expectedColumns, int expectedRows, double* x, double* y);
    // Half the gap to the next similar run right of the region's middle run; 0 when none.
    float mComputeGap(const PatchSequence& group, int region) const;
    // Corners of the one-row strip, in pixels.
    void mFindBoundary(PatchSequence* group, int start, int* columnsFound, int* rowsFound, double* x, double* y);
    // Corners of the 24 x 16 layout from its two reference patches, in pixels; false when not written.
    bool mFindHuesBoundary(const std::vector<PatchSequence>& groups, double* x, double* y) const;
    // Most saturated run within 20 degrees of hue; false when none.
    bool mFindHueInRegion(const std::vector<PatchSequence>& groups, float hue, int* group, int* region,
                          int* run) const;

    bool mFindRegion(const PatchSequence& group, int row, int x, int* region, int* run) const;
    bool mFindRegion(const std::vector<PatchSequence>& groups, int row, int x, int* group, int* region,
                     int* run) const;
    // Group holding most of the saturated runs near six hues; -1 when none.
    int mFindHuesInRegion(const std::vector<PatchSequence>& groups) const;
    void mSatInPatchSequence(const PatchSequence& group, float* mean, float* maximum) const;
    bool mFindHueInPatchSequence(const PatchSequence& group, float hue, int* region, int* run) const;
    // Least x step along the right chain and least y step along the down chain; -1 without a step.
    void mFindDistances(const PatchSequence& group, int region, float* rightStep, float* downStep) const;
    void mMergeRegions(PatchSequence* into, const PatchSequence& from) const;

    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::vector<std::vector<LineColor>> rowRuns;
    std::vector<std::vector<LineColor>> columnRuns;
    std::vector<LineRegion> regions;
    float darkest = 255.0f;
    float brightest = 0.0f;
    float whiteFactor[3] = { 1.0f, 1.0f, 1.0f };
    float ratio = kSquareRatio;

private:
    // One row run as the current run of a growing region: its Lab, the run it grows into in the next row,
    // and the extent of the region's rest below it. Nodes are numbered row after row; what a node knows
    // holds until a run is marked as used.
    struct RunNode
    {
        float lab[3];
        int row;
        // Node grown into in the next row (-1 none), and the list of nodes growing into this one.
        int next;
        int firstFrom;
        int nextFrom;
        int previousFrom;
        // Rest of the region below this run: runs, pixels, least start, greatest end, last row.
        int tailRuns;
        long long tailPixels;
        int tailLeft;
        int tailRight;
        int tailBottom;
        bool labKnown;
        bool nextKnown;
        bool tailKnown;
    };
    void finishRegion(LineRegion* region, int pixelCount) const;
    const LineColor& nodeRun(int node) const;
    const float* nodeLab(int node);
    int nextNode(int node, float minL);
    void knowTail(int node, float minL);
    void unlinkNext(int node);
    void nodeMarked(int node);
    std::vector<RunNode> _nodes;
    std::vector<int> _rowFirstNode;
    std::vector<int> _scratch;

    struct LabEntry
    {
        uint32_t key;
        float lab[3];
    };
    // Lab of 8-bit pixels, direct-mapped by colour.
    const float* pixelLab(uint32_t rgb);
    std::vector<LabEntry> _labCache;
};

#endif
