#ifndef SHOTS_TESTTOOLS_H
#define SHOTS_TESTTOOLS_H

#include <cstdint>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

// Runs a program without a shell; true when it exits with 0. Output goes to *output when given.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);
bool toolAvailable(const QString& program);

// A TIFF read whole through libtiff (contiguous 8/16-bit samples or 32-bit floats as raw bytes).
struct TiffPixels
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 0;
    uint16_t bits = 0;
    std::vector<uint8_t> bytes;
    uint16_t at16(uint32_t x, uint32_t y, int c) const;
    uint8_t at8(uint32_t x, uint32_t y, int c) const;
};
bool readTiff(const std::string& path, TiffPixels* pixels);

// Test TIFF description written with libtiff.
struct TiffFixture
{
    uint32_t width = 64;
    uint32_t height = 48;
    uint16_t samples = 3;
    uint16_t bits = 8;
    uint16_t sampleFormat = 1;
    uint16_t photometric = 2;
    uint16_t extraSamples = 0;
    uint16_t planar = 1;
    uint32_t rowsPerStrip = 16;
    bool tiled = false;
    std::string make;
    std::string model;
    std::vector<uint8_t> icc;
    // 0, 1 or 3 curves of 2^bits entries.
    std::vector<std::vector<uint16_t>> transfer;
    bool bigEndian = false;
    // EXIF values written into an EXIF directory when exposureTime > 0.
    double exposureTime = 0.0;
    double fNumber = 0.0;
    int iso = 0;
    double focalLength = 0.0;
};
// Sample value function: (x, y, c) -> value stored with the sample's width.
bool writeTiff(const std::string& path, const TiffFixture& fixture, double (*value)(uint32_t x, uint32_t y, int c));

std::vector<uint8_t> readFileBytes(const std::string& path);
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

#endif
