#ifndef CHARTRENDER_H
#define CHARTRENDER_H

#include <cstdint>
#include <vector>

// A chart of square patches drawn into a 32-bit preview (0xffRRGGBB) for the chart finder tests.
struct ChartScene
{
    int width = 640;
    int height = 480;
    int columns = 6;
    int rows = 4;
    // Patch side and gap between patches, in pixels.
    double patch = 40.0;
    double gap = 12.0;
    // Patch height over width (1 for square patches).
    double aspect = 1.0;
    // Turn about the chart centre, degrees clockwise on screen.
    double angle = 0.0;
    // Chart centre in pixels; negative values centre the chart.
    double centreX = -1.0;
    double centreY = -1.0;
    uint32_t background = 0x000000;
    // Patch colours 0xRRGGBB, row after row; kAbsent draws the background instead.
    std::vector<uint32_t> colours;
    // Standard deviation of the added noise in 8-bit steps; the same seed gives the same picture.
    double noise = 0.0;
    unsigned seed = 1;
    // Samples per pixel side (edge smoothing).
    int supersample = 3;

    static const uint32_t kAbsent = 0xff000000u;
};

std::vector<uint32_t> renderChart(const ChartScene& scene);

// Corners of the chart's patch grid in pixels (top-left, top-right, bottom-left, bottom-right): the outer
// corners of the corner patches moved out by half a gap, or the patch area's own corners.
void chartCorners(const ChartScene& scene, bool halfGapOut, double x[4], double y[4]);

// sRGB colours of the 24 ColorChecker patches (row after row) from the ArgyllCMS reference file, converted
// from Lab with LittleCMS; false when the file is missing or unreadable.
bool colorCheckerColours(std::vector<uint32_t>* colours);

// count distinct colourful patches made from Lab values through LittleCMS.
std::vector<uint32_t> generatedColours(int count);

// 8-bit sRGB of a Lab colour (D50) through LittleCMS.
uint32_t labToSrgb(double L, double a, double b);

#endif
