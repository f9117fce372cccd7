#include "kvlr_ColorMatch.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <QDebug>
#include <QImage>

#include "kvlr_ColorImageIF.h"
#include "kvlr_ColorProfileDCPIF.h"
#include "TraceLog.h"

namespace {

typedef kvlr_ColorimetryIF CI;
typedef kvlr_ColorMatchIF::rgbColor rgbColor;
typedef kvlr_ColorMatchIF::XYZColor XYZColor;
typedef kvlr_ColorMatchIF::xyzColor xyzColor;
typedef kvlr_ColorMatchIF::LabColor LabColor;
typedef kvlr_ColorMatchIF::cmykColor cmykColor;

// 'lumi' holds cd/m2; the stored Y is luminance / 100.
const double kLumiScale = 0.01;
const xyzColor kUnitLumi(0.0, 1.0, 0.0);

// Diagnostics: white of the computed Lab values and the test matrices.
const xyzColor kD50White(0.96422, 1.0, 0.82521);
const double kTestGamma = 2.2;
const double kTestMatrixIn[3][3] = {
    { 0.61, 0.205, 0.149 },
    { 0.311, 0.626, 0.063 },
    { 0.019, 0.061, 0.745 },
};
const double kTestMatrixOut[3][3] = {
    { 0.454, 0.353, 0.157 },
    { 0.242, 0.674, 0.084 },
    { 0.015, 0.091, 0.72 },
};
const double kTestGammaOut = 1.0 / 1.8;

// A valid profile owned by the caller, or null.
kvlr_ColorProfileIF* validProfile(kvlr_ColorProfileIF* p)
{
    if (p && !p->isValid()) {
        delete p;
        return nullptr;
    }
    return p;
}

kvlr_ColorProfileIF* profileFrom(QString const& path)
{
    return validProfile(kvlr_ColorProfileIF::createProfile(path));
}

kvlr_ColorProfileIF* profileFrom(kvlr_ColorProfileIF const& other)
{
    return validProfile(kvlr_ColorProfileIF::createProfile(other));
}

void scale(xyzColor& c, double s)
{
    c.x *= s;
    c.y *= s;
    c.z *= s;
}

void apply(double const m[3][3], XYZColor& c)
{
    const double in[3] = { c.X, c.Y, c.Z };
    double out[3];
    CI::mult(m, in, out);
    c = XYZColor(out[0], out[1], out[2]);
}

// The 24 diagnostic colours: white, primaries and secondaries at 1 and 0.5, grey ramp.
std::vector<rgbColor> testColors()
{
    std::vector<rgbColor> c;
    c.emplace_back(1.0, 1.0, 1.0);
    for (double v : { 1.0, 0.5 }) {
        c.emplace_back(v, 0.0, 0.0);
        c.emplace_back(0.0, v, 0.0);
        c.emplace_back(0.0, 0.0, v);
        c.emplace_back(0.0, v, v);
        c.emplace_back(v, 0.0, v);
        c.emplace_back(v, v, 0.0);
    }
    for (int i = 10; i >= 0; --i)
        c.emplace_back(i / 10.0, i / 10.0, i / 10.0);
    return c;
}

void computeXYZ(rgbColor const& c, double gamma, double const m[3][3], double xyz[3])
{
    const double lin[3] = { std::pow(c.r, gamma), std::pow(c.g, gamma), std::pow(c.b, gamma) };
    CI::mult(m, lin, xyz);
}

void printLabHeader(char const* title)
{
    qCDebug(lcTrace, "*** %s ***", title);
    qCDebug(lcTrace, "Num        input RGB            calculated XYZ          calculated Lab            matched Lab         deltaE");
    qCDebug(lcTrace, "----------------------------------------------------------------------------------------------------------");
}

void printLabRow(int i, rgbColor const& c, double const xyz[3], LabColor const& calc, LabColor const& matched)
{
    const double d = std::sqrt((calc.L - matched.L) * (calc.L - matched.L) + (calc.a - matched.a) * (calc.a - matched.a)
                               + (calc.b - matched.b) * (calc.b - matched.b));
    QString line = QString::asprintf("%2ld:", static_cast<long>(i));
    line += QString::asprintf("   %6.2lf %6.2lf %6.2lf", c.r * 255, c.g * 255, c.b * 255);
    line += QString::asprintf("   %6.2lf %6.2lf %6.2lf", xyz[0] * 100, xyz[1] * 100, xyz[2] * 100);
    line += QString::asprintf("   %6.2lf %7.2lf %7.2lf", calc.L, calc.a, calc.b);
    line += QString::asprintf("   %6.2lf %7.2lf %7.2lf", matched.L, matched.a, matched.b);
    line += QString::asprintf("   %6.2lf", d);
    qCDebug(lcTrace).noquote() << line;
}

void printRgbHeader(char const* title)
{
    qCDebug(lcTrace, "*** %s ***", title);
    qCDebug(lcTrace, "Num        input RGB            calculated RGB          matched RGB        errRGB");
    qCDebug(lcTrace, "-------------------------------------------------------------------------------------");
}

rgbColor computeRgb(rgbColor const& c, double gammaIn, double const mIn[3][3], double gammaOut,
                    double const mOut[3][3])
{
    double xyz[3];
    computeXYZ(c, gammaIn, mIn, xyz);
    double rgb[3];
    CI::mult(mOut, xyz, rgb);
    for (double& v : rgb)
        v = std::pow(std::max(v, 0.0), gammaOut);
    return rgbColor(rgb[0], rgb[1], rgb[2]);
}

void printRgbRow(int i, rgbColor const& c, rgbColor const& calc, rgbColor const& matched)
{
    const double d = std::sqrt((calc.r - matched.r) * (calc.r - matched.r) + (calc.g - matched.g) * (calc.g - matched.g)
                               + (calc.b - matched.b) * (calc.b - matched.b));
    QString line = QString::asprintf("%2ld:", static_cast<long>(i));
    line += QString::asprintf("   %6.2lf %6.2lf %6.2lf", c.r * 255, c.g * 255, c.b * 255);
    line += QString::asprintf("   %6.2lf %6.2lf %6.2lf", calc.r * 255, calc.g * 255, calc.b * 255);
    line += QString::asprintf("   %6.2lf %6.2lf %6.2lf", matched.r * 255, matched.g * 255, matched.b * 255);
    line += QString::asprintf("   %6.2lf", d * 255);
    qCDebug(lcTrace).noquote() << line;
}

// A 16-bit PCS word of the diagnostic images.
uint16_t word(double v)
{
    return static_cast<uint16_t>(std::floor(std::min(std::max(v, 0.0), 1.0) * 65535.0 + 0.5));
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

kvlr_ColorMatch::kvlr_ColorMatch()
    : m_xyzProxy(kvlr_ColorProfileIF::createXYZProfile())
{
}

kvlr_ColorMatch::kvlr_ColorMatch(QString const& input, QString const& output, eRenderingIntent intent)
    : m_input(profileFrom(input))
    , m_output(profileFrom(output))
    , m_xyzProxy(kvlr_ColorProfileIF::createXYZProfile())
    , m_intent(intent)
{
    takeSpaces();
}

kvlr_ColorMatch::kvlr_ColorMatch(QString const& input, kvlr_ColorProfileIF const& output, eRenderingIntent intent)
    : m_input(profileFrom(input))
    , m_output(profileFrom(output))
    , m_xyzProxy(kvlr_ColorProfileIF::createXYZProfile())
    , m_intent(intent)
{
    takeSpaces();
}

kvlr_ColorMatch::kvlr_ColorMatch(kvlr_ColorProfileIF const& input, QString const& output, eRenderingIntent intent)
    : m_input(profileFrom(input))
    , m_output(profileFrom(output))
    , m_xyzProxy(kvlr_ColorProfileIF::createXYZProfile())
    , m_intent(intent)
{
    takeSpaces();
}

kvlr_ColorMatch::kvlr_ColorMatch(kvlr_ColorProfileIF const& input, kvlr_ColorProfileIF const& output,
                                 eRenderingIntent intent)
    : m_input(profileFrom(input))
    , m_output(profileFrom(output))
    , m_xyzProxy(kvlr_ColorProfileIF::createXYZProfile())
    , m_intent(intent)
{
    takeSpaces();
}

kvlr_ColorMatch::~kvlr_ColorMatch()
{
    delete m_world;
    delete m_input;
    delete m_output;
    delete m_xyzProxy;
}

// ---- world ----------------------------------------------------------------------------------

void kvlr_ColorMatch::invalidateMatchWorld() const
{
    delete m_world;
    m_world = nullptr;
    CI::setUnity(m_inputChadInverse);
    CI::setUnity(m_outputChad);
    m_inputLumi = kUnitLumi;
    m_outputLumi = kUnitLumi;
}

bool kvlr_ColorMatch::isDcpInput() const
{
    return m_input && m_input->isDCP();
}

void kvlr_ColorMatch::takeSpaces()
{
    if (m_input)
        m_inputSpace = m_input->dataColorSpace();
    if (m_output)
        m_outputSpace = m_output->dataColorSpace();
}

kvlr_ColorProfileIF const* kvlr_ColorMatch::sourceProfile() const
{
    return (m_xyzProxy && isDcpInput()) ? m_xyzProxy : m_input;
}

void kvlr_ColorMatch::updateMatchWorld() const
{
    invalidateMatchWorld();
    kvlr_ColorProfileIF const* source = sourceProfile();
    if (!source || !m_output || !source->isValid() || !m_output->isValid())
        return;
    m_world = kvlr_ColorWorldIF::createMatchWorld(source, m_output, m_intent);

    Matrix3x3 m;
    if (source->getMatrixTag(kvlr_ColorProfileIF::eTag_chad, m) && !CI::invert(m, m_inputChadInverse))
        CI::setUnity(m_inputChadInverse);
    if (!m_output->getMatrixTag(kvlr_ColorProfileIF::eTag_chad, m_outputChad))
        CI::setUnity(m_outputChad);
    xyzColor lumi;
    if (source->getXYZTag(kvlr_ColorProfileIF::eTag_lumi, lumi)) {
        scale(lumi, kLumiScale);
        m_inputLumi = lumi;
    }
    if (m_output->getXYZTag(kvlr_ColorProfileIF::eTag_lumi, lumi)) {
        scale(lumi, kLumiScale);
        m_outputLumi = lumi;
    }
}

bool kvlr_ColorMatch::hasWorld() const
{
    if (!m_world)
        updateMatchWorld();
    return m_world != nullptr;
}

// ---- colour arrays --------------------------------------------------------------------------

bool kvlr_ColorMatch::matchColors(rgbColor* rgb, int count) const
{
    // Camera RGB of a DCP is no colour the XYZ proxy world could take.
    if (!rgb || count < 1 || m_inputSpace != kvlr_ColorProfileIF::eCS_RGB
        || m_outputSpace != kvlr_ColorProfileIF::eCS_RGB || isDcpInput() || !hasWorld())
        return false;
    return m_world->matchColors(rgb, count);
}

bool kvlr_ColorMatch::matchColors(rgbColor const* in, rgbColor* out, int count) const
{
    if (!in || !out || count < 1 || m_inputSpace != kvlr_ColorProfileIF::eCS_RGB
        || m_outputSpace != kvlr_ColorProfileIF::eCS_RGB || isDcpInput() || !hasWorld())
        return false;
    return m_world->matchColors(in, out, count);
}

bool kvlr_ColorMatch::matchColors(rgbColor const* in, XYZColor* out, int count, bool chad, bool lumi) const
{
    if (!in || !out || count < 1 || m_inputSpace != kvlr_ColorProfileIF::eCS_RGB
        || m_outputSpace != kvlr_ColorProfileIF::eCS_XYZ || isDcpInput() || !hasWorld())
        return false;
    if (!m_world->matchColors(in, out, count))
        return false;
    if (chad || lumi) {
        for (int i = 0; i < count; ++i) {
            if (chad)
                apply(m_inputChadInverse, out[i]);
            if (lumi && m_inputLumi.y > 0.0) {
                out[i].X *= m_inputLumi.y;
                out[i].Y *= m_inputLumi.y;
                out[i].Z *= m_inputLumi.y;
            }
        }
    }
    return true;
}

bool kvlr_ColorMatch::matchColors(XYZColor const* in, rgbColor* out, int count, bool chad, bool lumi) const
{
    if (!in || !out || count < 1 || m_inputSpace != kvlr_ColorProfileIF::eCS_XYZ
        || m_outputSpace != kvlr_ColorProfileIF::eCS_RGB || !hasWorld())
        return false;
    if (!chad && !lumi)
        return m_world->matchColors(in, out, count);
    // The caller's array stays as it was.
    std::unique_ptr<XYZColor[]> tmp(new (std::nothrow) XYZColor[static_cast<size_t>(count)]);
    if (!tmp)
        return false;
    for (int i = 0; i < count; ++i) {
        tmp[i] = in[i];
        if (lumi && m_outputLumi.y > 0.0) {
            tmp[i].X /= m_outputLumi.y;
            tmp[i].Y /= m_outputLumi.y;
            tmp[i].Z /= m_outputLumi.y;
        }
        if (chad)
            apply(m_outputChad, tmp[i]);
    }
    return m_world->matchColors(tmp.get(), out, count);
}

bool kvlr_ColorMatch::matchColors(rgbColor const* in, LabColor* out, int count) const
{
    if (!in || !out || count < 1 || m_inputSpace != kvlr_ColorProfileIF::eCS_RGB
        || m_outputSpace != kvlr_ColorProfileIF::eCS_Lab || isDcpInput() || !hasWorld())
        return false;
    return m_world->matchColors(in, out, count);
}

bool kvlr_ColorMatch::matchColors(cmykColor const* in, LabColor* out, int count) const
{
    if (!in || !out || count < 1 || m_inputSpace != kvlr_ColorProfileIF::eCS_CMYK
        || m_outputSpace != kvlr_ColorProfileIF::eCS_Lab || !hasWorld())
        return false;
    return m_world->matchColors(in, out, count);
}

bool kvlr_ColorMatch::matchColors(LabColor const* in, rgbColor* out, int count) const
{
    if (!in || !out || count < 1 || m_inputSpace != kvlr_ColorProfileIF::eCS_Lab
        || m_outputSpace != kvlr_ColorProfileIF::eCS_RGB || !hasWorld())
        return false;
    return m_world->matchColors(in, out, count);
}

bool kvlr_ColorMatch::matchColors(LabColor const* in, cmykColor* out, int count) const
{
    if (!in || !out || count < 1 || m_inputSpace != kvlr_ColorProfileIF::eCS_Lab
        || m_outputSpace != kvlr_ColorProfileIF::eCS_CMYK || !hasWorld())
        return false;
    return m_world->matchColors(in, out, count);
}

// ---- images ---------------------------------------------------------------------------------

bool kvlr_ColorMatch::matchImage(QImage const& src, QImage& dst) const
{
    if (src.depth() != 32 || dst.depth() != 32)
        return false;
    // The destination is written through its pixel pointer: it must not share its data with
    // another image. When src is dst, the wrapper below sees the detached pixels too.
    dst.bits();
    std::unique_ptr<kvlr_ColorImageIF> in(kvlr_ColorImageIF::createColorImage(src, kvlr_ColorProfileIF::eCS_RGB));
    std::unique_ptr<kvlr_ColorImageIF> out(kvlr_ColorImageIF::createColorImage(dst, kvlr_ColorProfileIF::eCS_RGB));
    if (!in || !out)
        return false;
    return matchImage(*in, *out, nullptr);
}

bool kvlr_ColorMatch::matchImage(kvlr_ColorImageIF const& src, kvlr_ColorImageIF& dst, double const* gains) const
{
    if (src.width() != dst.width() || src.height() != dst.height() || m_inputSpace != src.colorSpace()
        || m_outputSpace != dst.colorSpace())
        return false;
    if (!hasWorld())
        return false;
    if (m_xyzProxy && isDcpInput()) {
        auto dcp = dynamic_cast<kvlr_ColorProfileDCPIF const*>(m_input);
        if (!dcp)
            return false;
        std::unique_ptr<kvlr_ColorImageIF> xyz(kvlr_ColorImageIF::createColorImage(
            src.width(), src.height(), kvlr_ColorProfileIF::eCS_XYZ, 16, 3, 0, false));
        if (!xyz || xyz->width() != src.width() || xyz->height() != src.height())
            return false;
        if (!dcp->matchImage(src, *xyz, gains))
            return false;
        return m_world->matchImage(*xyz, dst);
    }
    return m_world->matchImage(src, dst);
}

// ---- settings -------------------------------------------------------------------------------

void kvlr_ColorMatch::replaceProfile(kvlr_ColorProfileIF*& slot, eColorSpace& space, kvlr_ColorProfileIF* profile)
{
    if (!profile)
        return;
    delete slot;
    slot = profile;
    space = profile->dataColorSpace();
    invalidateMatchWorld();
}

void kvlr_ColorMatch::setInputProfile(QString const& path)
{
    replaceProfile(m_input, m_inputSpace, profileFrom(path));
}

void kvlr_ColorMatch::setInputProfile(kvlr_ColorProfileIF const& profile)
{
    replaceProfile(m_input, m_inputSpace, profileFrom(profile));
}

void kvlr_ColorMatch::setOutputProfile(QString const& path)
{
    replaceProfile(m_output, m_outputSpace, profileFrom(path));
}

void kvlr_ColorMatch::setOutputProfile(kvlr_ColorProfileIF const& profile)
{
    replaceProfile(m_output, m_outputSpace, profileFrom(profile));
}

void kvlr_ColorMatch::setRenderingIntent(eRenderingIntent intent)
{
    m_intent = intent;
    invalidateMatchWorld();
}

double kvlr_ColorMatch::temperature() const
{
    return m_input ? m_input->temperature() : 0.0;
}

void kvlr_ColorMatch::setTemperature(double kelvin)
{
    if (!m_input)
        return;
    m_input->setTemperature(kelvin);
    invalidateMatchWorld();
}

bool kvlr_ColorMatch::getInputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor& xyz) const
{
    return m_input && m_input->getXYZTag(tag, xyz);
}

bool kvlr_ColorMatch::setInputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor const& xyz)
{
    if (!m_input)
        return false;
    const bool ok = m_input->setXYZTag(tag, xyz);
    invalidateMatchWorld();
    return ok;
}

bool kvlr_ColorMatch::getOutputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor& xyz) const
{
    return m_output && m_output->getXYZTag(tag, xyz);
}

bool kvlr_ColorMatch::setOutputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor const& xyz)
{
    if (!m_output)
        return false;
    const bool ok = m_output->setXYZTag(tag, xyz);
    invalidateMatchWorld();
    return ok;
}

// ---- diagnostics ----------------------------------------------------------------------------

void kvlr_ColorMatch::test()
{
    std::unique_ptr<kvlr_ColorProfileIF> adobe(profileFrom(kvlr_ColorProfileIF::profileAdobeRGBPath()));
    std::unique_ptr<kvlr_ColorProfileIF> lab(validProfile(kvlr_ColorProfileIF::createLabProfile()));
    std::unique_ptr<kvlr_ColorProfileIF> generic(profileFrom(kvlr_ColorProfileIF::profileGenericRGBPath()));
    if (!adobe || !generic || !lab)
        return;
    std::unique_ptr<kvlr_ColorMatchIF> toLab(
        createColorMatch(*adobe, *lab, kvlr_ColorWorldIF::eRI_RelativeColorimetric));
    std::unique_ptr<kvlr_ColorMatchIF> toRgb(
        createColorMatch(*adobe, *generic, kvlr_ColorWorldIF::eRI_RelativeColorimetric));
    const std::vector<rgbColor> colors = testColors();
    const int n = static_cast<int>(colors.size());
    Matrix3x3 out;
    if (!CI::invert(kTestMatrixOut, out))
        return;
    testMatchColorsLab(toLab.get(), colors.data(), n, kTestGamma, kTestMatrixIn);
    testMatchImageLab(toLab.get(), colors.data(), n, kTestGamma, kTestMatrixIn);
    testMatchColorsRGB(toRgb.get(), colors.data(), n, kTestGamma, kTestMatrixIn, kTestGammaOut, out);
    testMatchImageRGB(toRgb.get(), colors.data(), n, kTestGamma, kTestMatrixIn, kTestGammaOut, out);
}

void kvlr_ColorMatch::testMatchColorsLab(kvlr_ColorMatchIF const* match, rgbColor const* colors, int count,
                                         double gamma, double const (*matrix)[3])
{
    if (!match || !colors)
        return;
    printLabHeader("kvlr_ColorMatch::testMatchColorsLab");
    for (int i = 0; i < count; ++i) {
        double xyz[3];
        computeXYZ(colors[i], gamma, matrix, xyz);
        LabColor calc;
        CI::xyz2lab(xyzColor(xyz[0], xyz[1], xyz[2]), calc, kD50White);
        LabColor matched;
        match->matchColors(&colors[i], &matched, 1);
        printLabRow(i, colors[i], xyz, calc, matched);
    }
}

void kvlr_ColorMatch::testMatchImageLab(kvlr_ColorMatchIF const* match, rgbColor const* colors, int count,
                                        double gamma, double const (*matrix)[3])
{
    if (!match || !colors || count < 1)
        return;
    std::unique_ptr<kvlr_ColorImageIF> rgb(
        kvlr_ColorImageIF::createColorImage(count, 1, kvlr_ColorProfileIF::eCS_RGB, 16, 3, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> lab(
        kvlr_ColorImageIF::createColorImage(count, 1, kvlr_ColorProfileIF::eCS_Lab, 16, 3, 0, false));
    if (!rgb || !lab || rgb->width() != count || lab->width() != count)
        return;
    for (int i = 0; i < count; ++i) {
        const uint16_t w[3] = { word(colors[i].r), word(colors[i].g), word(colors[i].b) };
        for (int c = 0; c < 3; ++c)
            std::memcpy(rgb->data(0, i, c), &w[c], 2);
    }
    match->matchImage(*rgb, *lab, nullptr);
    printLabHeader("kvlr_ColorMatch::testMatchImageLab");
    for (int i = 0; i < count; ++i) {
        double xyz[3];
        computeXYZ(colors[i], gamma, matrix, xyz);
        LabColor calc;
        CI::xyz2lab(xyzColor(xyz[0], xyz[1], xyz[2]), calc, kD50White);
        uint16_t w[3];
        for (int c = 0; c < 3; ++c)
            std::memcpy(&w[c], lab->data(0, i, c), 2);
        const LabColor matched(w[0] / 65535.0 * 100.0, (w[1] - 32768.0) / 32768.0 * 128.0,
                               (w[2] - 32768.0) / 32768.0 * 128.0);
        printLabRow(i, colors[i], xyz, calc, matched);
    }
}

void kvlr_ColorMatch::testMatchColorsRGB(kvlr_ColorMatchIF const* match, rgbColor const* colors, int count,
                                         double gammaIn, double const (*matrixIn)[3], double gammaOut,
                                         double const (*matrixOut)[3])
{
    if (!match || !colors)
        return;
    printRgbHeader("kvlr_ColorMatch::testMatchColorsRGB");
    for (int i = 0; i < count; ++i) {
        const rgbColor calc = computeRgb(colors[i], gammaIn, matrixIn, gammaOut, matrixOut);
        rgbColor matched;
        match->matchColors(&colors[i], &matched, 1);
        printRgbRow(i, colors[i], calc, matched);
    }
}

void kvlr_ColorMatch::testMatchImageRGB(kvlr_ColorMatchIF const* match, rgbColor const* colors, int count,
                                        double gammaIn, double const (*matrixIn)[3], double gammaOut,
                                        double const (*matrixOut)[3])
{
    if (!match || !colors || count < 1)
        return;
    QImage image(count, 1, QImage::Format_ARGB32);
    if (image.isNull())
        return;
    auto byte = [](double v) { return static_cast<unsigned>(std::floor(std::min(std::max(v, 0.0), 1.0) * 255.0 + 0.5)); };
    for (int i = 0; i < count; ++i)
        image.setPixel(i, 0, 0xFF000000u + byte(colors[i].r) * 65536u + byte(colors[i].g) * 256u + byte(colors[i].b));
    match->matchImage(image, image);
    printRgbHeader("kvlr_ColorMatch::testMatchImageRGB");
    for (int i = 0; i < count; ++i) {
        const rgbColor calc = computeRgb(colors[i], gammaIn, matrixIn, gammaOut, matrixOut);
        const QRgb p = image.pixel(i, 0);
        const rgbColor matched(qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0);
        printRgbRow(i, colors[i], calc, matched);
    }
}

void kvlr_ColorMatch::testCMYK()
{
    std::unique_ptr<kvlr_ColorProfileIF> cmyk(profileFrom(kvlr_ColorProfileIF::profileIsoCoatedCMYKPath()));
    std::unique_ptr<kvlr_ColorProfileIF> lab(validProfile(kvlr_ColorProfileIF::createLabProfile()));
    std::unique_ptr<kvlr_ColorProfileIF> adobe(profileFrom(kvlr_ColorProfileIF::profileAdobeRGBPath()));
    if (!cmyk || !lab || !adobe)
        return;
    std::unique_ptr<kvlr_ColorMatchIF> toLab(createColorMatch(*cmyk, *lab, kvlr_ColorWorldIF::eRI_RelativeColorimetric));
    std::unique_ptr<kvlr_ColorMatchIF> toRgb(createColorMatch(*lab, *adobe, kvlr_ColorWorldIF::eRI_RelativeColorimetric));
    std::vector<cmykColor> in;
    in.emplace_back(0.0, 0.0, 0.0, 0.0);
    for (double v : { 1.0, 0.5 }) {
        in.emplace_back(v, 0.0, 0.0, 0.0);
        in.emplace_back(0.0, v, 0.0, 0.0);
        in.emplace_back(0.0, 0.0, v, 0.0);
        in.emplace_back(0.0, 0.0, 0.0, v);
        in.emplace_back(v, v, 0.0, 0.0);
        in.emplace_back(v, 0.0, v, 0.0);
        in.emplace_back(0.0, v, v, 0.0);
        in.emplace_back(v, v, v, 0.0);
    }
    for (int i = 0; i <= 10; ++i)
        in.emplace_back(0.0, 0.0, 0.0, i / 10.0);
    const int n = static_cast<int>(in.size());
    std::vector<LabColor> lab2(in.size());
    std::vector<rgbColor> rgb(in.size());
    toLab->matchColors(in.data(), lab2.data(), n);
    toRgb->matchColors(lab2.data(), rgb.data(), n);
    qCDebug(lcTrace, "Num           input CMYK                  matched Lab              compare RGB");
    for (int i = 0; i < n; ++i) {
        QString line = QString::asprintf("%2ld:", static_cast<long>(i));
        line += QString::asprintf("   %6.2lf %6.2lf %6.2lf %6.2lf", in[i].c, in[i].m, in[i].y, in[i].k);
        line += QString::asprintf("   %6.2lf %7.2lf %7.2lf", lab2[i].L, lab2[i].a, lab2[i].b);
        line += QString::asprintf("   %6.2lf %6.2lf %6.2lf", rgb[i].r * 255, rgb[i].g * 255, rgb[i].b * 255);
        qCDebug(lcTrace).noquote() << line;
    }
}

void kvlr_ColorMatch::dumpImage(char const* name, QImage const& image)
{
    dumpImage(name, image.constBits(), image.width(), image.height(), image.bytesPerLine());
}

void kvlr_ColorMatch::dumpImage(char const* name, uint8_t const* data, int width, int height, int bytesPerLine)
{
    if (!data || width < 1 || height < 1)
        return;
    const int bytesPerPixel = bytesPerLine / width;
    for (int y = 0; y < height; ++y) {
        QString line = QString::asprintf("%s(%d):", name ? name : "", y);
        uint8_t const* row = data + static_cast<int64_t>(y) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            line += QLatin1Char(' ');
            for (int b = 0; b < bytesPerPixel; ++b)
                line += QString::asprintf(" %02X", row[x * bytesPerPixel + b]);
        }
        qCDebug(lcTrace).noquote() << line;
    }
}

void kvlr_ColorMatch::dumpImage(char const* name, kvlr_ColorImageIF const& image)
{
    dumpImage(name, image.data(0, 0, 0), image.width(), image.height(), image.bitsPerChannel(), image.channels(),
              image.rowOffset(), image.columnOffset(), image.channelOffset());
}

void kvlr_ColorMatch::dumpImage(char const* name, uint8_t const* data, int width, int height, int bitsPerChannel,
                                int channels, int64_t rowOffset, int64_t columnOffset, int64_t channelOffset)
{
    if (!data || width < 1 || height < 1 || channels < 1)
        return;
    for (int y = 0; y < height; ++y) {
        QString line = QString::asprintf("%s(%d):", name ? name : "", y);
        for (int x = 0; x < width; ++x) {
            line += QLatin1Char(' ');
            for (int c = 0; c < channels; ++c) {
                uint8_t const* p = data + y * rowOffset + x * columnOffset + c * channelOffset;
                if (bitsPerChannel > 8) {
                    uint16_t w;
                    std::memcpy(&w, p, 2);
                    line += QString::asprintf(" %04X", w);
                } else {
                    line += QString::asprintf(" %02X", *p);
                }
            }
        }
        qCDebug(lcTrace).noquote() << line;
    }
}
