/*
 * Simulates a camera shot of a patch chart and hands it over as a DNG description. Patch colours
 * are XYZ values under D50, read from a text table or set to one even grey; they are adapted to
 * the scene's light, sent through the fixture's colour matrix and scaled by the exposure. That
 * work is done once per colour, and the results are captured in a function that returns the value
 * of one pixel and channel. The function keeps no changing state, so pixels may be asked for in
 * any order and give the same picture.
 */
#include "ChartShot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace {

const double kPi = 3.14159265358979323846;
// D50 white of the Lab conversions.
const double kWhiteD50[3] = { 0.9642, 1.0, 0.8249 };
// Bradford adaptation D50 -> D65 followed by XYZ (D65) -> linear sRGB.
const double kBradfordD50ToD65[3][3] = { { 0.9555766, -0.0230393, 0.0631636 },
                                         { -0.0282895, 1.0099416, 0.0210077 },
                                         { 0.0122982, -0.0204830, 1.3299098 } };
const double kXyzD65ToSrgb[3][3] = { { 3.2404542, -1.5371385, -0.4985314 },
                                     { -0.9692660, 1.8760108, 0.0415560 },
                                     { 0.0556434, -0.2040259, 1.0572252 } };

// Matrix times column vector, so in nested calls the inner matrix acts first.
std::array<double, 3> multiply(const double m[3][3], const std::array<double, 3>& v)
{
    return { m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
             m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2] };
}

// Linear Bradford adaptation of XYZ under white `from` to XYZ under white `to`.
std::array<double, 3> bradford(const std::array<double, 3>& xyz, const double from[3], const double to[3])
{
    static const double kCone[3][3] = { { 0.8951, 0.2664, -0.1614 },
                                        { -0.7502, 1.7135, 0.0367 },
                                        { 0.0389, -0.0685, 1.0296 } };
    static const double kConeInverse[3][3] = { { 0.9869929, -0.1470543, 0.1599627 },
                                               { 0.4323053, 0.5183603, 0.0492912 },
                                               { -0.0085287, 0.0400428, 0.9684867 } };
    const std::array<double, 3> a = multiply(kCone, { from[0], from[1], from[2] });
    const std::array<double, 3> b = multiply(kCone, { to[0], to[1], to[2] });
    std::array<double, 3> lms = multiply(kCone, xyz);
    // Scales each cone response by target white over source white, so `from` itself maps to `to`,
    // up to the rounding of the inverse matrix. The source white's responses must not be zero.
    for (int k = 0; k < 3; ++k)
        lms[size_t(k)] *= b[size_t(k)] / a[size_t(k)];
    return multiply(kConeInverse, lms);
}

// Camera values gain a term that vanishes on greys and turns with twice the hue
// of the values balanced on the light's white (b = c / white): channel k gains
// white_k x strength x chroma x cos(2 hue - 120 k degrees).
void addHueTerm(std::array<double, 3>& c, const std::array<double, 3>& white, double strength)
{
    double b[3];
    for (int k = 0; k < 3; ++k)
        b[k] = c[size_t(k)] / white[size_t(k)];
    const double mean = (b[0] + b[1] + b[2]) / 3.0;
    const double x = b[0] - mean;
    const double y = (b[1] - b[2]) / std::sqrt(3.0);
    const double chroma = std::hypot(x, y);
    // A grey has three equal balanced values and no hue to turn with. A rounding residue that
    // slips past adds a term just as tiny.
    if (chroma == 0.0)
        return;
    // For balanced values (1, 0, 0) the mean is 1/3, chroma 2/3 and hue 0: red gains 0.667 x
    // strength, while green and blue each lose 0.333 x strength. The three balanced changes cancel
    // out, so the mean stays.
    const double hue = std::atan2(y, x);
    for (int k = 0; k < 3; ++k)
        c[size_t(k)] += white[size_t(k)] * strength * chroma * std::cos(2.0 * hue - 2.0 * kPi / 3.0 * k);
}

double labInverse(double t)
{
    const double d = 6.0 / 29.0;
    // The cube and the straight line meet at t = 6/29, where both give (6/29)^3. At t = 4/29,
    // which is L = 0 on the grey axis, the line gives exactly 0.
    return t > d ? t * t * t : 3.0 * d * d * (t - 4.0 / 29.0);
}

// Noise with roughly a normal spread of 1, the same for the same pixel and seed.
double noiseAt(unsigned seed, int x, int y, int c)
{
    // x fills the high half and y the low half; the casts through uint32_t stop a negative
    // coordinate from spreading its sign bits over the other. The channel goes in from bit 61,
    // which x reaches only at 2^29.
    uint64_t h = uint64_t(seed) * 0x9E3779B97F4A7C15ull ^ (uint64_t(uint32_t(x)) << 32 | uint32_t(y)) ^
                 (uint64_t(c) << 61);
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) {
        // h carries over between rounds, so the four numbers differ. Unsigned overflow in the
        // products wraps by definition, and the mixing relies on it.
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        // The low 24 bits give a number from 0 up to but not including 1, so the final result
        // stays within about 3.46 either way.
        sum += double(h & 0xffffff) / double(0x1000000);
    }
    // Four uniforms: mean 2, variance 1/3.
    return (sum - 2.0) * std::sqrt(3.0);
}

// Whitespace-separated tokens of a CGATS line; quoted texts lose their quotes.
std::vector<std::string> tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::string current;
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"') {
            // The quote mark only switches the mode and does not end a token: "Sample A" 12 gives
            // the two tokens Sample A and 12.
            quoted = !quoted;
            continue;
        }
        // Counting '\r' as a blank makes files with Windows line ends read the same.
        if (!quoted && (ch == ' ' || ch == '\t' || ch == '\r')) {
            if (!current.empty())
                out.push_back(current);
            current.clear();
            continue;
        }
        current += ch;
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

bool number(const std::string& text, double* value)
{
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, *value);
    // The whole text has to be used up, so 12x is refused, and so is an empty text. from_chars
    // ignores the locale, so the decimal sign is a point everywhere.
    return r.ec == std::errc() && r.ptr == end;
}

} // namespace

std::array<double, 3> labToXyzD50(double L, double a, double b)
{
    // L = 100 with a = b = 0 makes all three arguments 1 and returns the D50 white itself, so Y
    // runs on a scale where white is 1.
    const double fy = (L + 16.0) / 116.0;
    return { kWhiteD50[0] * labInverse(fy + a / 500.0), kWhiteD50[1] * labInverse(fy),
             kWhiteD50[2] * labInverse(fy - b / 200.0) };
}

std::array<int, 3> xyzD50ToSrgb8(const std::array<double, 3>& xyz)
{
    const std::array<double, 3> rgb = multiply(kXyzD65ToSrgb, multiply(kBradfordD50ToD65, xyz));
    std::array<int, 3> out{};
    for (int c = 0; c < 3; ++c) {
        // Colours outside sRGB give channels below 0 or above 1; clipping them keeps the result in
        // 0..255. A linear 0.18 comes out as 118.
        const double v = std::clamp(rgb[size_t(c)], 0.0, 1.0);
        const double g = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
        out[size_t(c)] = int(std::lround(g * 255.0));
    }
    return out;
}

// Reads line by line, switching between the format block, which names the columns, and the data
// block, which is read by those names. The format block must come first, or the columns are still
// -1 and the first data row ends the read. Failure shows as an empty list and leaves *names
// unchanged.
std::vector<std::array<double, 3>> readReferenceXyz(const std::string& path, std::vector<std::string>* names)
{
    std::ifstream in(path);
    if (!in)
        return {};
    std::vector<std::string> fields;
    std::vector<std::array<double, 3>> colours;
    std::vector<std::string> sampleNames;
    bool inFormat = false;
    bool inData = false;
    int lab[3] = { -1, -1, -1 };
    int xyz[3] = { -1, -1, -1 };
    int id = -1;
    int loc = -1;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> t = tokens(line);
        // tokens() returns no empty strings here, so t[0][0] exists once t is not empty.
        if (t.empty() || t[0][0] == '#')
            continue;
        if (t[0] == "BEGIN_DATA_FORMAT") {
            inFormat = true;
            continue;
        }
        // Tested before the inFormat branch below, which would otherwise collect this keyword as a
        // field name.
        if (t[0] == "END_DATA_FORMAT") {
            inFormat = false;
            // Column positions are looked up once here; a field that is not listed keeps -1.
            for (size_t i = 0; i < fields.size(); ++i) {
                const std::string& f = fields[i];
                const char* const labNames[3] = { "LAB_L", "LAB_A", "LAB_B" };
                const char* const xyzNames[3] = { "XYZ_X", "XYZ_Y", "XYZ_Z" };
                for (int k = 0; k < 3; ++k) {
                    if (f == labNames[k])
                        lab[k] = int(i);
                    if (f == xyzNames[k])
                        xyz[k] = int(i);
                }
                if (f == "SAMPLE_ID")
                    id = int(i);
                if (f == "SAMPLE_LOC")
                    loc = int(i);
            }
            continue;
        }
        if (inFormat) {
            fields.insert(fields.end(), t.begin(), t.end());
            continue;
        }
        if (t[0] == "BEGIN_DATA") {
            inData = true;
            continue;
        }
        // Stops at the end of the first data table, so later ones are not read.
        if (t[0] == "END_DATA")
            break;
        if (!inData)
            continue;
        // Lab wins when all three of its columns exist; XYZ is used only otherwise.
        const bool useLab = lab[0] >= 0 && lab[1] >= 0 && lab[2] >= 0;
        const int* columns = useLab ? lab : xyz;
        double v[3];
        for (int k = 0; k < 3; ++k) {
            // One short row or unreadable number discards the whole table, so callers never get a
            // list with patches missing in the middle.
            if (columns[k] < 0 || size_t(columns[k]) >= t.size() || !number(t[size_t(columns[k])], &v[k]))
                return {};
        }
        // The file's XYZ values are divided by 100, so 41.5 becomes 0.415, to share the scale of
        // labToXyzD50, where white has Y = 1.
        colours.push_back(useLab ? labToXyzD50(v[0], v[1], v[2])
                                 : std::array<double, 3>{ v[0] / 100.0, v[1] / 100.0, v[2] / 100.0 });
        // The location is preferred to the sample id. A name is stored for each colour, if only an
        // empty one, so both lists keep the same indices.
        const int nameColumn = loc >= 0 ? loc : id;
        sampleNames.push_back(nameColumn >= 0 && size_t(nameColumn) < t.size() ? t[size_t(nameColumn)] : std::string());
    }
    if (names)
        *names = sampleNames;
    return colours;
}

// Gives patches, body and surround the same grey, so the chart vanishes into an even field. Rows
// and columns must be set beforehand, because they fix the length of the patch list.
void makeEvenGrey(ChartShotScene* scene, double grey)
{
    scene->body = grey;
    scene->surround = grey;
    scene->xyz.assign(size_t(scene->rows * scene->columns),
                      { kWhiteD50[0] * grey, kWhiteD50[1] * grey, kWhiteD50[2] * grey });
}

DngFixture chartShotDngSpec(const ChartShotScene& scene)
{
    DngFixture dng;
    dng.width = scene.width;
    dng.height = scene.height;
    dng.linear = scene.linear;
    dng.make = scene.make;
    dng.model = scene.model;
    dng.uniqueModel = scene.model;

    // Camera values of every patch and of the two greys.
    const std::array<float, 9> m = dng.colorMatrix;
    const double m3[3][3] = { { m[0], m[1], m[2] }, { m[3], m[4], m[5] }, { m[6], m[7], m[8] } };
    const double light[3] = { scene.light[0], scene.light[1], scene.light[2] };
    // The camera's response to the light itself, used three times below: for the neutral, for the
    // exposure and as the white of the hue term.
    const std::array<double, 3> lightCamera = multiply(m3, scene.light);
    for (int k = 0; k < 3; ++k)
        dng.asShotNeutral[size_t(k)] = float(lightCamera[size_t(k)] / lightCamera[1]);
    // Dividing by the light's green response makes a white patch with Y = 1 reach exactly
    // scene.exposure in green.
    const double scale = scene.exposure / lightCamera[1];
    auto camera = [&](const std::array<double, 3>& xyz) {
        std::array<double, 3> c = multiply(m3, bradford(xyz, kWhiteD50, light));
        if (scene.hueTerm != 0.0)
            addHueTerm(c, lightCamera, scene.hueTerm);
        // Only the lower end is cut here. Values above 1 are kept until the pixel function,
        // because vignetting may still bring them back into range.
        for (double& v : c)
            v = std::max(0.0, v * scale);
        return c;
    };
    auto grey = [&](double y) { return camera({ kWhiteD50[0] * y, y, kWhiteD50[2] * y }); };
    std::vector<std::array<double, 3>> patches;
    for (const std::array<double, 3>& xyz : scene.xyz)
        patches.push_back(camera(xyz));
    const std::array<double, 3> body = grey(scene.body);
    const std::array<double, 3> surround = grey(scene.surround);

    // Chart geometry in the chart's own frame, in shot pixels.
    const double unitsWide = scene.columns + (scene.columns - 1) * scene.gap + 2.0 * scene.margin;
    // Counted in patch sides, as gap and margin are shares of a side. For example, 6 columns with
    // gap 0.2 and margin 0.5 are 6 + 1 + 1 = 8 units wide; a chart 3200 pixels wide then has sides
    // of 400.
    const double unitsHigh = scene.rows + (scene.rows - 1) * scene.gap + 2.0 * scene.margin;
    const double side = scene.chartWidth * scene.width / unitsWide;
    const double bodyW = unitsWide * side;
    const double bodyH = unitsHigh * side;
    const double pitch = side * (1.0 + scene.gap);
    const double cx = scene.width / 2.0;
    const double cy = scene.height / 2.0;
    const double cosA = std::cos(scene.angle * kPi / 180.0);
    const double sinA = std::sin(scene.angle * kPi / 180.0);
    const double radius2 = cx * cx + cy * cy;
    const int rows = scene.rows;
    const int columns = scene.columns;
    const double margin = scene.margin * side;
    const double vignetting = scene.vignetting;
    const double noise = scene.noise;
    const unsigned seed = scene.seed;

    // Captures by value and uses only the locals above, so the function owns its colours and sizes
    // and stays valid after the scene is gone.
    dng.scene = [=](int x, int y, int c) {
        const double dx = x + 0.5 - cx;
        const double dy = y + 0.5 - cy;
        // Into the chart's frame: undo the clockwise turn.
        const double u = cosA * dx + sinA * dy + bodyW / 2.0;
        const double v = -sinA * dx + cosA * dy + bodyH / 2.0;
        double value;
        if (u < 0.0 || v < 0.0 || u >= bodyW || v >= bodyH) {
            value = surround[size_t(c)];
        } else {
            value = body[size_t(c)];
            const double pu = u - margin;
            const double pv = v - margin;
            // Needed before the casts, which would round small negative offsets to column or row 0
            // and draw patches into the margin.
            if (pu >= 0.0 && pv >= 0.0) {
                const int column = int(pu / pitch);
                const int row = int(pv / pitch);
                const size_t index = size_t(row) * size_t(columns) + size_t(column);
                // The column test matters even when the index is in range: one column too far
                // would otherwise pick the first patch of the next row.
                if (column < columns && row < rows && pu - column * pitch < side && pv - row * pitch < side &&
                    index < patches.size())
                    value = patches[index][size_t(c)];
            }
        }
        value *= 1.0 - vignetting * (dx * dx + dy * dy) / radius2;
        // Added after the vignetting, so the noise is equally strong in the centre and at the dark
        // corners.
        if (noise > 0.0)
            value += noise * noiseAt(seed, x, y, c);
        return std::clamp(value, 0.0, 1.0);
    };
    return dng;
}

bool writeChartShotDng(const std::string& path, const ChartShotScene& scene, std::string* error)
{
    // Checked before the description is built, since its geometry divides by sizes that come from
    // these numbers. error may be null when no message is wanted.
    if (scene.rows <= 0 || scene.columns <= 0 || scene.width <= 0 || scene.height <= 0) {
        if (error)
            *error = "empty chart or shot";
        return false;
    }
    return writeDng(path, chartShotDngSpec(scene), error);
}
