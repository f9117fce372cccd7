/*
 * Draws a synthetic photograph of a patch chart and writes it out as a picture, along with a
 * recognition template for the same chart. The renderer and the template take their sizes from the
 * same small geometry helpers, so the template's coordinates match the drawn chart body. Each
 * screen sample is mapped back into the chart's frame, where one lookup gives its colour. Finished
 * pixels travel as a plain row-major vector, so callers must pass the matching width and height
 * along with it.
 */
#include "ChartPreview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include <tiffio.h>

#include "ChartRender.h"

namespace {

const double kPi = 3.14159265358979323846;
// Samples per pixel side, for smooth patch edges.
const int kSupersample = 3;

struct TiffCloser
{
    // TIFFClose also flushes buffered strips and writes the directory, so the file is complete
    // only after the owning pointer is destroyed.
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};

double pitchOf(const PreviewChart& c) { return c.patch + c.gap; }
// n patches have n - 1 gaps between them, so one gap comes off the n pitches: 6 columns of 80 with
// gap 16 and margin 20 give 6 * 96 - 16 + 40 = 600.
double bodyWidth(const PreviewChart& c) { return c.columns * pitchOf(c) - c.gap + 2.0 * c.margin; }
double bodyHeight(const PreviewChart& c) { return c.rows * pitchOf(c) - c.gap + 2.0 * c.margin; }

// Colour of the chart at (u, v) in its own frame (origin at the body's top-left); false outside the body.
bool chartColour(const PreviewChart& c, const ChartPreviewScene& s, double u, double v, uint32_t* colour)
{
    // On false *colour stays untouched, so the caller's preset surround survives.
    if (u < 0.0 || v < 0.0 || u >= bodyWidth(c) || v >= bodyHeight(c))
        return false;
    *colour = s.body;
    const double pu = u - c.margin;
    const double pv = v - c.margin;
    // This must come before the casts below: they truncate towards zero, so a pu of -5 would
    // become column 0 and paint the margin as a patch.
    if (pu < 0.0 || pv < 0.0)
        return true;
    const int column = static_cast<int>(pu / pitchOf(c));
    const int row = static_cast<int>(pv / pitchOf(c));
    // The far margin can reach one column too many: with 6 columns of pitch 96 and margin 20, pu
    // runs up to 580, and from 576 on the column is 6.
    if (column >= c.columns || row >= c.rows)
        return true;
    // What is left over inside the pitch cell tells patch from gap. With patch 80 and pitch 96, pu
    // = 300 is 12 into column 3 and hits the patch; pu = 280 is 88 into column 2 and shows the
    // body.
    if (pu - column * pitchOf(c) < c.patch && pv - row * pitchOf(c) < c.patch) {
        const size_t index = static_cast<size_t>(row) * static_cast<size_t>(c.columns) + static_cast<size_t>(column);
        if (index < c.colours.size())
            *colour = c.colours[index];
    }
    return true;
}

} // namespace

std::vector<PreviewChart> previewCharts()
{
    std::vector<PreviewChart> charts(3);
    charts[0].name = "24";
    charts[0].columns = 6;
    charts[0].rows = 4;
    charts[0].patch = 80.0;
    charts[0].gap = 16.0;
    // A failed read may leave some colours behind; the assignment replaces the whole list, so the
    // chart has 24 either way.
    if (!colorCheckerColours(&charts[0].colours))
        charts[0].colours = generatedColours(24);
    charts[1].name = "50";
    charts[1].columns = 10;
    charts[1].rows = 5;
    charts[1].patch = 48.0;
    charts[1].gap = 12.0;
    charts[1].colours = generatedColours(50);
    charts[2].name = "96";
    charts[2].columns = 12;
    charts[2].rows = 8;
    charts[2].patch = 40.0;
    charts[2].gap = 10.0;
    charts[2].colours = generatedColours(96);
    return charts;
}

std::vector<uint32_t> renderPreview(const PreviewChart& chart, const ChartPreviewScene& s)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    std::mt19937 random(s.seed);
    // The distribution requires a positive spread, so 1.0 fills in when noise is off and is then
    // never drawn from. A share of 0.003 becomes 0.765 steps of 255.
    std::normal_distribution<double> noise(0.0, s.noise > 0.0 ? s.noise * 255.0 : 1.0);
    const double a = s.angle * kPi / 180.0;
    const double cosA = std::cos(a);
    const double sinA = std::sin(a);
    const double cx = s.width / 2.0;
    const double cy = s.height / 2.0;
    const double corner2 = cx * cx + cy * cy;
    for (int py = 0; py < s.height; ++py)
        for (int px = 0; px < s.width; ++px) {
            double sum[3] = { 0.0, 0.0, 0.0 };
            for (int sy = 0; sy < kSupersample; ++sy)
                for (int sx = 0; sx < kSupersample; ++sx) {
                    // Samples sit at the centres of the sub-cells, at 1/6, 1/2 and 5/6 of the
                    // pixel.
                    const double dx = px + (sx + 0.5) / kSupersample - cx;
                    const double dy = py + (sy + 0.5) / kSupersample - cy;
                    // Screen to chart frame (the chart is turned clockwise on screen).
                    const double u = dx * cosA + dy * sinA + bodyWidth(chart) / 2.0;
                    // Adding half the body puts the chart's centre at the preview's centre. At 90
                    // degrees a sample 10 right of the centre lands 10 above it in the chart,
                    // which is the clockwise turn.
                    const double v = -dx * sinA + dy * cosA + bodyHeight(chart) / 2.0;
                    uint32_t colour = s.surround;
                    chartColour(chart, s, u, v, &colour);
                    sum[0] += (colour >> 16) & 0xff;
                    sum[1] += (colour >> 8) & 0xff;
                    sum[2] += colour & 0xff;
                }
            const double dx = px + 0.5 - cx;
            const double dy = py + 0.5 - cy;
            // Worked out once for the pixel's centre, not for each sample; with vignetting 0.15
            // the light falls to about 0.85 at the corners.
            const double light = 1.0 - s.vignetting * (dx * dx + dy * dy) / corner2;
            uint32_t out = 0xff000000u;
            for (int c = 0; c < 3; ++c) {
                double v = light * sum[c] / (kSupersample * kSupersample);
                if (s.noise > 0.0)
                    v += noise(random);
                // Noise can push v outside 0..255, and without the clamp the shifted value would
                // spill into the neighbouring channels.
                const int q = static_cast<int>(std::lround(std::min(255.0, std::max(0.0, v))));
                out |= static_cast<uint32_t>(q) << (16 - 8 * c);
            }
            pixels[static_cast<size_t>(py) * static_cast<size_t>(s.width) + static_cast<size_t>(px)] = out;
        }
    return pixels;
}

std::vector<uint32_t> turnPreview(const std::vector<uint32_t>& pixels, int width, int height)
{
    // Pixel (x, y) of the turned picture (height wide) shows (y, height - 1 - x) of the original.
    std::vector<uint32_t> turned(pixels.size());
    // The result is height wide and width high, so callers must swap the two afterwards. Its first
    // pixel is the bottom-left one of the input.
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < height; ++x)
            turned[static_cast<size_t>(y) * static_cast<size_t>(height) + static_cast<size_t>(x)] =
                pixels[static_cast<size_t>(height - 1 - x) * static_cast<size_t>(width) + static_cast<size_t>(y)];
    return turned;
}

bool writePreviewTiff(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height)
{
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "w"));
    if (!tiff)
        return false;
    TIFF* t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(3));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The layout tags have to be set before the first scanline, when libtiff fixes the strip
    // arrangement.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(16));
    std::vector<uint8_t> line(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            for (int c = 0; c < 3; ++c)
                line[static_cast<size_t>(x) * 3 + static_cast<size_t>(c)] = static_cast<uint8_t>(p >> (16 - 8 * c));
        }
        if (TIFFWriteScanline(t, line.data(), static_cast<uint32_t>(y), 0) < 0)
            return false;
    }
    return true;
}

bool writeRecognitionTemplate(const std::string& path, const PreviewChart& c)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "w"));
    // The labels set these limits: two digits hold columns up to 99, and one letter holds rows up
    // to 'A' + 25 = 'Z'.
    if (!file || c.columns < 1 || c.columns > 99 || c.rows < 1 || c.rows > 26)
        return false;
    FILE* f = file.get();
    const double w = bodyWidth(c);
    const double h = bodyHeight(c);
    const double pitch = pitchOf(c);
    // Patches labelled A01 ... (row letter, two-digit column).
    std::fprintf(f, "\nBOXES %d\n", c.columns * c.rows + 1);
    std::fprintf(f, "  F _ _ 0 0  %.2f 0  %.2f %.2f  0 %.2f\n", w, w, h, h);
    std::fprintf(f, "  D ALL ALL _ _ %.2f %.2f  0 0  0 0\n", w, h);
    // One line describes the whole grid: label ranges, patch size, first patch's corner and step.
    // The default 6 x 4 sizes give 01 06, A D, 80, 20 and 96.
    std::fprintf(f, "  Y 01 %02d A %c  %.2f %.2f  %.2f %.2f  %.2f %.2f\n\n", c.columns, 'A' + c.rows - 1, c.patch,
                 c.patch, c.margin, c.margin, pitch, pitch);
    std::fprintf(f, "BOX_SHRINK %.2f\n\nREF_ROTATION 0.0\n\n", c.patch / 8.0);
    std::fprintf(f, "XLIST %d\n", 2 * c.columns);
    // Two entries per column, its left and right edge: 20 and 100, then 116 and 196 for patch 80,
    // gap 16 and margin 20.
    for (int k = 0; k < c.columns; ++k)
        std::fprintf(f, "  %.2f 1.0 1.0\n  %.2f 1.0 1.0\n", c.margin + k * pitch, c.margin + k * pitch + c.patch);
    std::fprintf(f, "\nYLIST %d\n", 2 * c.rows);
    for (int k = 0; k < c.rows; ++k)
        std::fprintf(f, "  %.2f 1.0 1.0\n  %.2f 1.0 1.0\n", c.margin + k * pitch, c.margin + k * pitch + c.patch);
    std::fprintf(f, "\n");
    return std::ferror(f) == 0;
}
