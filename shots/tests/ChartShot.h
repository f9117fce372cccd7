#ifndef CHARTSHOT_H
#define CHARTSHOT_H

#include <array>
#include <string>
#include <vector>

#include "DngWriter.h"

// A colour chart photographed by the test camera of DngWriter: the chart's
// patches on a grey body in a grey surround, under light vignetting and with
// sensor noise, written as a raw DNG. Patch colours are XYZ (D50, Y of the
// perfect white 1); the camera sees them through the DNG's colour matrix.
struct ChartShotScene
{
    int width = 3000;
    int height = 2000;
    int rows = 4;
    int columns = 6;
    // Patch colours, row after row.
    std::vector<std::array<double, 3>> xyz;
    // Width of the chart body as a share of the shot's width.
    double chartWidth = 0.6;
    // Gap between patches and body beyond the outer patches, as shares of the patch side.
    double gap = 0.25;
    double margin = 0.5;
    // Turn of the chart about the shot's centre, degrees clockwise on screen.
    double angle = 0.0;
    // Y of the body and of the surround (neutral greys).
    double body = 0.12;
    double surround = 0.25;
    // Camera value of the perfect white's green channel.
    double exposure = 0.8;
    // XYZ of the light's white (Y 1): the chart's D50 colours are adapted to it
    // (Bradford), and the camera's As Shot neutral is that white's camera values.
    std::array<double, 3> light = { 0.9642, 1.0, 0.8249 };
    // Strength of a hue-dependent term that no matrix models (0: none), as a
    // fraction of the colour's chroma in camera values balanced on the light.
    double hueTerm = 0.0;
    // Brightness lost at the corners, falling off with the squared distance from the centre.
    double vignetting = 0.08;
    // Standard deviation of the noise as a share of the raw range.
    double noise = 0.002;
    unsigned seed = 1;
    // false: Bayer CFA; true: three samples per pixel.
    bool linear = false;
    std::string make = "Ostrel";
    std::string model = "Ostrel TestCam 1";
};

// Patches, body and surround all of the neutral grey of that Y: an even grey
// surface, nothing a chart finder could take for a chart.
void makeEvenGrey(ChartShotScene* scene, double grey = 0.25);

// Writes the shot; false with a reason when it cannot be written.
bool writeChartShotDng(const std::string& path, const ChartShotScene& scene, std::string* error = nullptr);

// The DNG writer's settings that writeChartShotDng uses (size, camera, scene function).
DngFixture chartShotDngSpec(const ChartShotScene& scene);

// Lab (D50) to XYZ (D50, white Y 1).
std::array<double, 3> labToXyzD50(double L, double a, double b);
// XYZ (D50, white Y 1) to 8-bit sRGB (Bradford to D65), clipped.
std::array<int, 3> xyzD50ToSrgb8(const std::array<double, 3>& xyz);

// Colours of a CGATS reference file in file order as XYZ (D50, white Y 1),
// from its LAB_L/LAB_A/LAB_B columns or else its XYZ_X/XYZ_Y/XYZ_Z columns
// (0..100); the sample names of SAMPLE_ID or SAMPLE_LOC in *names when given.
// Empty when the file cannot be read or has neither.
std::vector<std::array<double, 3>> readReferenceXyz(const std::string& path, std::vector<std::string>* names = nullptr);

#endif
