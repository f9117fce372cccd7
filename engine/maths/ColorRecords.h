// Plain colour records, patch entries, colour-space codes and result codes of
// the profile engine. Records are copied by value and carry no behaviour.
#ifndef OSTREL_ENGINE_COLORRECORDS_H
#define OSTREL_ENGINE_COLORRECORDS_H

#include <cstdint>

// CIE XYZ on the 0..100 scale (Y of the perfect white is 100).
struct XYZCol {
    float X;
    float Y;
    float Z;
};

// CIELAB.
struct LABCol {
    float L;
    float a;
    float b;
};

// Device RGB, 0..255 wherever patch sets hold it.
struct RGBCol {
    float R;
    float G;
    float B;
};

// Lightness, chroma, hue.
struct LCHCol {
    float L;
    float C;
    float h;
};

// Ink percentages 0..100; also the four Status densities.
struct CMYKCol {
    float C;
    float M;
    float Y;
    float K;
};

// Hue in degrees, saturation, value.
struct HSVCol {
    float H;
    float S;
    float V;
};

// Chromaticity and luminance.
struct xyYCol {
    float x;
    float y;
    float Y;
};

// Seven-colour split of an RGB value.
struct RYGCBMKCol {
    float R;
    float Y;
    float G;
    float C;
    float B;
    float M;
    float K;
};

static const int kMaxDeviceChannels = 9;

// Multichannel device colour, one float per device channel.
struct MCCol {
    float v[kMaxDeviceChannels];
};

static const int kMaxSpectralValues = 120;

// One sampled spectrum: value k belongs to start + k * step (nm);
// (end - start) / step + 1 values are in use.
struct SPECTRUM {
    int32_t start;
    int32_t end;
    int32_t step;
    double values[kMaxSpectralValues];
};

static const int kMaxLutPairs = 100;

// One (x, y) pair of a FLOAT_LUT.
struct FLOAT_PAIR {
    float x;
    float y;
};

// One-dimensional lookup table: `count` pairs in ascending x.
struct FLOAT_LUT {
    int16_t count;
    FLOAT_PAIR pairs[kMaxLutPairs];
};

static const int kPatchNameSize = 32;
static const int kControlSize = 12;
static const int kGridStepsCount = 9;

// One patch entry.
struct G_COLOR {
    char name[kPatchNameSize];       // NUL-ended, empty when there is none
    char control[kControlSize];      // CONTROL code, NUL-ended
    int32_t sampleID;                // counted from 0 once read; -1 unset
    int32_t gridSteps[kGridStepsCount]; // per-channel run lengths; -1 unset
    float device[kMaxDeviceChannels];   // -1.0 for a channel not in use
    XYZCol XYZ;                      // 0..100
    LABCol Lab;                      // against D50
    LCHCol LCh;                      // as read from a file
    float dE;                        // stored colour difference
    SPECTRUM spectrum;               // valid when the set is spectral
    int32_t flags;                   // see kEntryFlag...
};

// G_COLOR::flags bits.
static const int32_t kEntryFlagSelected = 1 << 0;   // selected for removal
static const int32_t kEntryFlagWedgeSmoothed = 1 << 3;

// Four-character colour-space codes, most significant byte first.
constexpr uint32_t FourCharCode(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
           (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}

static const uint32_t kSpaceNone = FourCharCode(' ', ' ', ' ', ' ');
static const uint32_t kSpaceRGB = FourCharCode('R', 'G', 'B', ' ');
static const uint32_t kSpaceCMYK = FourCharCode('C', 'M', 'Y', 'K');
static const uint32_t kSpaceCMY = FourCharCode('C', 'M', 'Y', ' ');
static const uint32_t kSpaceLab = FourCharCode('L', 'a', 'b', ' ');
static const uint32_t kSpaceXYZ = FourCharCode('X', 'Y', 'Z', ' ');
static const uint32_t kSpaceLch = FourCharCode('L', 'c', 'h', ' ');
static const uint32_t kSpace2CLR = FourCharCode('2', 'C', 'L', 'R');
static const uint32_t kSpace3CLR = FourCharCode('3', 'C', 'L', 'R');
static const uint32_t kSpace4CLR = FourCharCode('4', 'C', 'L', 'R');
static const uint32_t kSpace5CLR = FourCharCode('5', 'C', 'L', 'R');
static const uint32_t kSpace6CLR = FourCharCode('6', 'C', 'L', 'R');
static const uint32_t kSpace7CLR = FourCharCode('7', 'C', 'L', 'R');
static const uint32_t kSpace8CLR = FourCharCode('8', 'C', 'L', 'R');

// Result codes: 16-bit signed values widened to int; 0 is success.
enum EngineResult : int {
    kResultOK = 0,
    kResultFileError = -1,              // open, size, read or write failed; text ends inside a block
    kResultOutOfMemory = -108,
    kResultTooManySpectral = -32756,    // more spectral values than the writer handles
    kResultNoWhiteOrBlack = -32758,     // first entry neither paper white nor full black
    kResultTooManyKLevels = -32760,
    kResultEmptyOrNotSpectral = -32761, // empty set, or spectral operation on a non-spectral set
    kResultBadIndex = -32764,
    kResultBadSpace = -32765,           // not defined for the colour space, or unusable spectral step
    kResultNoColorimetry = -32766,
    kResultCountMismatch = -32767
};

#endif // OSTREL_ENGINE_COLORRECORDS_H
