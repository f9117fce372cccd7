/*
 * Draws a patch grid straight into 32-bit pixels and provides sRGB colours to fill it with. Lab
 * values, whether read from the reference file or generated, go through one LittleCMS transform
 * that is built on first use and then shared. The renderer and the corner calculation both start
 * from the same derived frame, so the reported corners fit the drawn picture; a change to sizes,
 * centre or angle belongs in that frame.
 */
#include "ChartRender.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <lcms2.h>

#include "PlatformLocale.h"

namespace {

const char* const kColorCheckerFile = "/usr/share/color/argyll/ref/ColorChecker.cie";
const double kPi = 3.14159265358979323846;

// Owns the transform for as long as the object lives. Copying is deleted because two owners would
// delete the same handle twice.
struct LabToSrgb
{
    LabToSrgb()
    {
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        if (lab && srgb)
            transform = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
        // A LittleCMS transform does not need its profiles once it is created, so they are closed
        // here even when creation failed.
        if (lab)
            cmsCloseProfile(lab);
        if (srgb)
            cmsCloseProfile(srgb);
    }
    ~LabToSrgb()
    {
        if (transform)
            cmsDeleteTransform(transform);
    }
    LabToSrgb(const LabToSrgb&) = delete;
    LabToSrgb& operator=(const LabToSrgb&) = delete;
    cmsHTRANSFORM transform = nullptr;
};

} // namespace

uint32_t labToSrgb(double L, double a, double b)
{
    static LabToSrgb converter;
    // Without a transform every colour comes out as black instead of failing.
    if (!converter.transform)
        return 0;
    const cmsCIELab lab = { L, a, b };
    uint8_t rgb[3] = { 0, 0, 0 };
    cmsDoTransform(converter.transform, &lab, rgb, 1);
    // The top byte stays 0, so a converted colour can never equal ChartScene::kAbsent.
    return (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | uint32_t(rgb[2]);
}

bool colorCheckerColours(std::vector<uint32_t>* colours)
{
    colours->clear();
    // LittleCMS reads the file's numbers with the C library's locale.
    const platform::CNumericScope cNumbers;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, kColorCheckerFile);
    if (!it8)
        return false;
    static const char kRows[] = "ABCD";
    bool ok = true;
    for (int r = 0; r < 4 && ok; ++r)
        for (int c = 1; c <= 6; ++c) {
            // Builds the names A01 to D06, row letter first, in the row-after-row order that the
            // chart's colour list uses.
            char name[8];
            name[0] = kRows[r];
            name[1] = '0';
            name[2] = static_cast<char>('0' + c);
            name[3] = 0;
            // The text lookup can report a missing entry by returning null, which a plain double
            // could not tell from a real value.
            if (!cmsIT8GetData(it8, name, "LAB_L")) {
                ok = false;
                // This leaves only the column loop; ok ends the row loop, and control still
                // reaches cmsIT8Free.
                break;
            }
            colours->push_back(labToSrgb(cmsIT8GetDataDbl(it8, name, "LAB_L"), cmsIT8GetDataDbl(it8, name, "LAB_A"),
                                         cmsIT8GetDataDbl(it8, name, "LAB_B")));
        }
    cmsIT8Free(it8);
    return ok && colours->size() == 24;
}

std::vector<uint32_t> generatedColours(int count)
{
    std::vector<uint32_t> colours;
    for (int k = 0; k < count; ++k) {
        // 37 shares no factor with 48, nor 13 with 40, so lightness (42 to 89) and chroma (15 to
        // 54) run through all their steps before repeating. Hue moves by 137.5 degrees, which
        // keeps neighbours far apart: k = 1 gives L 79, chroma 28, hue 137.5.
        const double L = 42.0 + (k * 37) % 48;
        const double chroma = 15.0 + (k * 13) % 40;
        const double hue = std::fmod(k * 137.5, 360.0) * kPi / 180.0;
        colours.push_back(labToSrgb(L, chroma * std::cos(hue), chroma * std::sin(hue)));
    }
    return colours;
}

namespace {

struct Frame
{
    double cx, cy, cosA, sinA, areaW, areaH, pitchX, pitchY, patchW, patchH;
};

Frame frameOf(const ChartScene& s)
{
    Frame f;
    f.patchW = s.patch;
    f.patchH = s.patch * s.aspect;
    f.pitchX = f.patchW + s.gap;
    f.pitchY = f.patchH + s.gap;
    // The area ends at the outer patches' edges, with no gap around it: 6 columns of 40 with gap
    // 12 give 6 * 52 - 12 = 300.
    f.areaW = s.columns * f.pitchX - s.gap;
    f.areaH = s.rows * f.pitchY - s.gap;
    // Each axis falls back to the middle on its own, and 0 counts as a real position.
    f.cx = s.centreX >= 0.0 ? s.centreX : s.width / 2.0;
    f.cy = s.centreY >= 0.0 ? s.centreY : s.height / 2.0;
    const double a = s.angle * kPi / 180.0;
    f.cosA = std::cos(a);
    f.sinA = std::sin(a);
    return f;
}

} // namespace

std::vector<uint32_t> renderChart(const ChartScene& s)
{
    const Frame f = frameOf(s);
    std::vector<uint32_t> pixels(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    std::mt19937 random(s.seed);
    std::normal_distribution<double> noise(0.0, s.noise > 0.0 ? s.noise : 1.0);
    // Values below 1 would leave no samples and divide by zero further down.
    const int ss = std::max(1, s.supersample);
    for (int py = 0; py < s.height; ++py)
        for (int px = 0; px < s.width; ++px) {
            double sum[3] = { 0.0, 0.0, 0.0 };
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const double dx = px + (sx + 0.5) / ss - f.cx;
                    const double dy = py + (sy + 0.5) / ss - f.cy;
                    // Screen to chart coordinates (the chart is turned clockwise on screen).
                    const double u = dx * f.cosA + dy * f.sinA + f.areaW / 2.0;
                    const double v = -dx * f.sinA + dy * f.cosA + f.areaH / 2.0;
                    uint32_t colour = s.background;
                    // Besides finding the background, this keeps the casts in range: u stays below
                    // 300 at a pitch of 52, so c is at most 5 and cannot run into the next row.
                    if (u >= 0.0 && v >= 0.0 && u < f.areaW && v < f.areaH) {
                        const int c = static_cast<int>(u / f.pitchX);
                        const int r = static_cast<int>(v / f.pitchY);
                        const bool inPatch = u - c * f.pitchX < f.patchW && v - r * f.pitchY < f.patchH;
                        const size_t index =
                            static_cast<size_t>(r) * static_cast<size_t>(s.columns) + static_cast<size_t>(c);
                        // Gaps, absent patches and entries beyond the list's end all keep the
                        // background.
                        if (inPatch && index < s.colours.size() && s.colours[index] != ChartScene::kAbsent)
                            colour = s.colours[index];
                    }
                    sum[0] += (colour >> 16) & 0xff;
                    sum[1] += (colour >> 8) & 0xff;
                    sum[2] += colour & 0xff;
                }
            uint32_t out = 0xff000000u;
            for (int c = 0; c < 3; ++c) {
                double v = sum[c] / (ss * ss);
                if (s.noise > 0.0)
                    v += noise(random);
                const int q = static_cast<int>(std::lround(std::min(255.0, std::max(0.0, v))));
                out |= static_cast<uint32_t>(q) << (16 - 8 * c);
            }
            pixels[static_cast<size_t>(py) * static_cast<size_t>(s.width) + static_cast<size_t>(px)] = out;
        }
    return pixels;
}

void chartCorners(const ChartScene& s, bool halfGapOut, double x[4], double y[4])
{
    const Frame f = frameOf(s);
    const double out = halfGapOut ? s.gap / 2.0 : 0.0;
    const double hw = f.areaW / 2.0 + out;
    const double hh = f.areaH / 2.0 + out;
    const double u[4] = { -hw, hw, -hw, hw };
    const double v[4] = { -hh, -hh, hh, hh };
    for (int k = 0; k < 4; ++k) {
        // This is the reverse of renderChart's mapping, so the sine terms change sign. The default
        // scene with halfGapOut has half sizes 156 and 104 about (320, 240), which puts the
        // top-left corner at (164, 136).
        x[k] = f.cx + u[k] * f.cosA - v[k] * f.sinA;
        y[k] = f.cy + u[k] * f.sinA + v[k] * f.cosA;
    }
}
