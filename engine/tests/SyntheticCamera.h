// Charts of ArgyllCMS's reference files seen by a synthetic camera whose data
// a matrix and per-channel curves fit exactly, and profiles scored through
// LittleCMS against the charts' reference values.
#ifndef OSTREL_ENGINE_TESTS_SYNTHETICCAMERA_H
#define OSTREL_ENGINE_TESTS_SYNTHETICCAMERA_H

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EngineRunTestSupport.h"
#include "TestNumbers.h"

namespace synthcam {

using enginerun::AddHueTerm;
using enginerun::kHueTermStrength;
using enginerun::Patch;

const char kArgyllRef[] = "/usr/share/color/argyll/ref/";

// The charts: their reference file and, for the ColorChecker SG, only the
// 96 patches inside its grey border.
struct Chart {
    const char* name;  // an identifier
    const char* file;
    bool innerOnly;
};
const Chart kCharts[] = {
    {"ColorChecker24", "ColorChecker.cie", false},
    {"ColorCheckerSG96", "ColorCheckerSG.ti2", true},
    {"CMPDigitalTarget4_570", "CMP_Digital_Target-4.cie", false},
};
const int kChartCount = int(sizeof kCharts / sizeof kCharts[0]);

// Linear camera RGB to XYZ (D50, white Y 1): wide primaries, so that every
// surface colour of the charts has positive camera values.
const double kCameraToXYZ[3][3] = {
    {0.7977, 0.1352, 0.0313},
    {0.2880, 0.7119, 0.0001},
    {0.0000, 0.0000, 0.8249},
};
// Each channel's device value is 255 bias(linear / kExposure, k) with the
// bias curve t / ((1/k - 2)(1 - t) + 1) of the channel's k.
const double kCameraBias[3] = {0.55, 0.5, 0.45};
const double kExposure = 1.08;

inline double CameraCurve(double t, double k)
{
    return t / ((1.0 / k - 2.0) * (1.0 - t) + 1.0);
}

// A second camera: the same with a per-channel exponent on each curve's
// output, which a matrix and curves fit only closely.
const double kGammaCameraExponents[3] = {1.1, 1.0, 0.9};

inline bool Inner(const std::string& loc)
{
    // Columns B..M and rows 02..09 of the SG's 14 x 10 layout.
    if (loc.size() != 3 || loc[0] < 'B' || loc[0] > 'M')
        return false;
    const int row = std::atoi(loc.c_str() + 1);
    return row >= 2 && row <= 9;
}

// The patches of an ArgyllCMS reference file (CGATS with LAB_ or XYZ_
// fields); empty when the file cannot be read.
inline std::vector<Patch> ReadChart(const Chart& chart)
{
    std::vector<Patch> out;
    std::ifstream f(std::string(kArgyllRef) + chart.file);
    std::string line;
    std::vector<std::string> fields;
    bool format = false, data = false;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string first;
        s >> first;
        if (first == "BEGIN_DATA_FORMAT") {
            format = true;
            continue;
        }
        if (first == "END_DATA_FORMAT") {
            format = false;
            continue;
        }
        if (format) {
            for (std::string w = first; !w.empty(); w.clear(), s >> w)
                fields.push_back(w);
            continue;
        }
        if (first == "BEGIN_DATA") {
            data = true;
            continue;
        }
        if (first == "END_DATA")
            break;
        if (!data || first.empty())
            continue;
        std::vector<std::string> values{first};
        for (std::string w; s >> w;)
            values.push_back(w);
        if (values.size() < fields.size())
            continue;
        Patch p;
        double lab[3] = {0, 0, 0}, xyz[3] = {0, 0, 0};
        bool hasLab = false;
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string v = values[i];
            v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
            const std::string& name = fields[i];
            if (name == "SAMPLE_LOC" || (name == "SAMPLE_ID" && p.id.empty()))
                p.id = v;
            for (int k = 0; k < 3; ++k) {
                if (name == std::string("LAB_") + "LAB"[k]) {
                    lab[k] = testnum::parse(v.c_str());
                    hasLab = true;
                }
                if (name == std::string("XYZ_") + "XYZ"[k])
                    xyz[k] = testnum::parse(v.c_str());
            }
        }
        if (chart.innerOnly && !Inner(p.id))
            continue;
        if (!hasLab) {
            cmsCIEXYZ x = {xyz[0] / 100.0, xyz[1] / 100.0, xyz[2] / 100.0};
            cmsCIELab l;
            cmsXYZ2Lab(cmsD50_XYZ(), &l, &x);
            lab[0] = l.L, lab[1] = l.a, lab[2] = l.b;
        }
        std::copy(lab, lab + 3, p.lab);
        out.push_back(p);
    }
    return out;
}

// The chart white: the first patch of the greatest L*.
inline size_t WhiteOf(const std::vector<Patch>& patches)
{
    size_t white = 0;
    for (size_t i = 1; i < patches.size(); ++i)
        if (patches[i].lab[0] > patches[white].lab[0])
            white = i;
    return white;
}

// Linear camera values of a Lab colour (D50): kCameraToXYZ inverted.
inline void CameraLinear(const double lab[3], double lin[3])
{
    double m[3][3];
    const double(&a)[3][3] = kCameraToXYZ;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1])
        - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            m[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
        }
    cmsCIELab l = {lab[0], lab[1], lab[2]};
    cmsCIEXYZ x;
    cmsLab2XYZ(cmsD50_XYZ(), &x, &l);
    const double v[3] = {x.X, x.Y, x.Z};
    for (int r = 0; r < 3; ++r)
        lin[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
}

// The camera's device values (0..255) of each patch, with exponents (three,
// or none for 1) on the curves; false when a patch lies outside the camera's
// range.
inline bool SeeChart(std::vector<Patch>* patches, const double* exponents = nullptr)
{
    bool inside = true;
    for (Patch& p : *patches) {
        double lin[3];
        CameraLinear(p.lab, lin);
        for (int r = 0; r < 3; ++r) {
            lin[r] /= kExposure;
            if (lin[r] <= 0.0 || lin[r] >= 1.0)
                inside = false;
            const double v = CameraCurve(std::min(1.0, std::max(0.0, lin[r])), kCameraBias[r]);
            p.rgb[r] = 255.0 * (exponents ? std::pow(v, exponents[r]) : v);
        }
    }
    return inside;
}

// The chart as a raw converter hands it over: the linear camera values with a
// hue term of the given strength (0: none), white-balanced on the chart white
// and scaled so that the white reads whiteLevel of full scale (0..255 values).
// False when a patch lies outside the camera's range.
inline bool SeeChartBalanced(std::vector<Patch>* patches, double hueStrength, double whiteLevel)
{
    double white[3];
    CameraLinear((*patches)[WhiteOf(*patches)].lab, white);
    bool inside = true;
    for (Patch& p : *patches) {
        double lin[3];
        CameraLinear(p.lab, lin);
        AddHueTerm(lin, white, hueStrength);
        for (int r = 0; r < 3; ++r) {
            const double v = whiteLevel * lin[r] / white[r];
            if (v <= 0.0 || v >= 1.0)
                inside = false;
            p.rgb[r] = 255.0 * std::min(1.0, std::max(0.0, v));
        }
    }
    return inside;
}

// The patches as ArgyllCMS's colprof reads an input device's data
// (device values 0..100).
inline void WriteColprofTi3(const std::string& path, const std::vector<Patch>& patches)
{
    std::ofstream f(path);
    f << "CTI3\nDESCRIPTOR \"synthetic camera\"\nORIGINATOR \"test\"\nKEYWORD \"DEVICE_CLASS\"\n"
         "DEVICE_CLASS \"INPUT\"\nKEYWORD \"COLOR_REP\"\nCOLOR_REP \"LAB_RGB\"\nNUMBER_OF_FIELDS 7\n"
         "BEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS "
      << patches.size() << "\nBEGIN_DATA\n";
    int i = 1;
    for (const Patch& p : patches) {
        f << i++;
        for (int k = 0; k < 3; ++k)
            f << ' ' << testnum::fixed(p.rgb[k] / 2.55, 6);
        for (int k = 0; k < 3; ++k)
            f << ' ' << testnum::fixed(p.lab[k], 4);
        f << '\n';
    }
    f << "END_DATA\n";
}

// A grey of a chart: reference chroma below 3 and L* 20 to 95.
inline bool IsGrey(const Patch& p)
{
    return std::hypot(p.lab[1], p.lab[2]) < 3.0 && p.lab[0] >= 20.0 && p.lab[0] <= 95.0;
}

struct Score {
    double mean = -1.0;
    double max = -1.0;
    double white = -1.0;
    double greyA = -1.0; // largest |a*| difference over the greys
    double greyB = -1.0; // largest |b*| difference over the greys
    std::string worst;
};

// CIEDE2000 of each patch's device values through the profile (absolute
// colorimetric, 16-bit device values) against its reference Lab, and the
// greys' casts.
inline Score ScoreProfile(const std::string& path, const std::vector<Patch>& patches)
{
    Score s;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile)
        return s;
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                         cmsFLAGS_NOOPTIMIZE);
    if (t) {
        const size_t white = WhiteOf(patches);
        s.mean = s.max = s.greyA = s.greyB = 0.0;
        for (size_t i = 0; i < patches.size(); ++i) {
            const Patch& p = patches[i];
            cmsUInt16Number rgb[3];
            for (int k = 0; k < 3; ++k)
                rgb[k] = cmsUInt16Number(std::lround(p.rgb[k] * 257.0));
            cmsCIELab got, want = {p.lab[0], p.lab[1], p.lab[2]};
            cmsDoTransform(t, rgb, &got, 1);
            const double d = cmsCIE2000DeltaE(&got, &want, 1.0, 1.0, 1.0);
            s.mean += d / double(patches.size());
            if (d > s.max) {
                s.max = d;
                s.worst = p.id;
            }
            if (i == white)
                s.white = d;
            if (IsGrey(p)) {
                s.greyA = std::max(s.greyA, std::fabs(got.a - want.a));
                s.greyB = std::max(s.greyB, std::fabs(got.b - want.b));
            }
        }
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
    return s;
}


// A neutral ramp (R = G = B) from a device level (0..1) to the top of the
// range through the profile, as a raw converter reads it (relative or
// absolute colorimetric, 16-bit device values).
struct Ramp {
    double whiteA = -1.0; // |a*| and |b*| at the first step
    double whiteB = -1.0;
    double maxA = -1.0;   // largest |a*| and |b*|
    double maxB = -1.0;
    double fall = -1.0;   // largest fall of L* from one step to the next
    double topL = -1.0;   // L* at the top
};

inline Ramp NeutralRamp(const std::string& path, double from, int intent)
{
    Ramp r;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile)
        return r;
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_RGB_16, lab, TYPE_Lab_DBL, cmsUInt32Number(intent),
                                         cmsFLAGS_NOOPTIMIZE);
    if (t) {
        r.maxA = r.maxB = r.fall = 0.0;
        const int steps = 200;
        for (int i = 0; i <= steps; ++i) {
            const double v = from + (1.0 - from) * i / steps;
            const cmsUInt16Number n = cmsUInt16Number(std::lround(v * 65535.0));
            const cmsUInt16Number rgb[3] = {n, n, n};
            cmsCIELab got;
            cmsDoTransform(t, rgb, &got, 1);
            if (i == 0) {
                r.whiteA = std::fabs(got.a);
                r.whiteB = std::fabs(got.b);
            } else {
                r.fall = std::max(r.fall, r.topL - got.L);
            }
            r.maxA = std::max(r.maxA, std::fabs(got.a));
            r.maxB = std::max(r.maxB, std::fabs(got.b));
            r.topL = got.L;
        }
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
    return r;
}

} // namespace synthcam

#endif // OSTREL_ENGINE_TESTS_SYNTHETICCAMERA_H
