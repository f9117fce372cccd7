#ifndef DNGWRITER_H
#define DNGWRITER_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Writes uncompressed DNG files from known scene values, for tests and synthetic chart shots.
struct DngFixture
{
    int width = 600;
    int height = 400;
    // false: a Bayer CFA with `cfa`; true: linear raw with three samples per pixel.
    bool linear = false;
    // Colours of the 2 x 2 CFA cell, row by row (0 red, 1 green, 2 blue).
    std::array<uint8_t, 4> cfa = { 0, 1, 1, 2 };
    uint16_t black = 256;
    uint16_t white = 16383;
    std::string make = "Ostrel";
    std::string model = "Ostrel TestCam 1";
    std::string uniqueModel = "Ostrel TestCam 1 Unique";
    // XYZ to camera, row by row.
    std::array<float, 9> colorMatrix = { 0.75f, -0.25f, -0.06f, -0.40f, 1.20f, 0.20f, -0.05f, 0.15f, 0.60f };
    // Camera values of the light's white (AsShotNeutral).
    std::array<float, 3> asShotNeutral = { 0.5f, 1.0f, 0.7f };
    double exposureTime = 1.0 / 125.0;
    double fNumber = 5.6;
    int iso = 200;
    double focalLength = 50.0;
    // TIFF orientation (1 upright, 6 rotated 90 degrees clockwise, 8 counter-clockwise, 3 upside down).
    int orientation = 1;
    // Linear scene value 0 to 1 of channel c at pixel (x, y); null gives a default pattern.
    std::function<double(int x, int y, int c)> scene;
};

// Stored raw value for a scene value: black + v x (white - black), rounded and clipped.
uint16_t dngRawValue(const DngFixture& fixture, double v);
// The default scene: six horizontal bands of distinct colours over a gentle ramp.
double dngDefaultScene(const DngFixture& fixture, int x, int y, int c);

// False with a reason when the file cannot be written.
bool writeDng(const std::string& path, const DngFixture& fixture, std::string* error = nullptr);

#endif
