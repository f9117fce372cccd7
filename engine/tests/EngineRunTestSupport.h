// Fixtures of the run tests: a private work folder, a synthetic camera and
// CGATS files made from reference Lab values.
#ifndef OSTREL_ENGINE_TESTS_ENGINERUNTESTSUPPORT_H
#define OSTREL_ENGINE_TESTS_ENGINERUNTESTSUPPORT_H

#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "TestNumbers.h"

namespace enginerun {

struct Patch {
    std::string id;
    double lab[3];
    double rgb[3];  // camera values 0..255
};

// How far a camera with a hue term strays from any matrix: a fraction of the
// white-balanced chroma.
const double kHueTermStrength = 0.09;

// Adds to linear camera values a term that no matrix can model, like the
// spectral mismatch of a real sensor: with the values balanced on the white's
// (b = lin / white), chroma c and hue h of b in the plane of equal sums,
// channel k gains white_k x strength x c x cos(2h - 120 k degrees). It
// vanishes on greys (b equal), keeps the sum of b and scales with exposure.
inline void AddHueTerm(double lin[3], const double white[3], double strength)
{
    double b[3];
    for (int k = 0; k < 3; ++k)
        b[k] = lin[k] / white[k];
    const double mean = (b[0] + b[1] + b[2]) / 3.0;
    const double x = b[0] - mean;
    const double y = (b[1] - b[2]) / std::sqrt(3.0);
    const double chroma = std::hypot(x, y);
    if (chroma == 0.0)
        return;
    const double hue = std::atan2(y, x);
    const double third = 2.0 * std::acos(-1.0) / 3.0;
    for (int k = 0; k < 3; ++k)
        lin[k] += white[k] * strength * chroma * std::cos(2.0 * hue - third * k);
}

// Camera: linear RGB = M^-1 XYZ (D50-adapted sRGB primaries), gamma 1/2.2.
inline void CameraRGB(const double lab[3], double rgb[3])
{
    static const double kInv[3][3] = {{3.1338561, -1.6168667, -0.4906146},
                                      {-0.9787684, 1.9161415, 0.0334540},
                                      {0.0719453, -0.2289914, 1.4052427}};
    cmsCIELab l = {lab[0], lab[1], lab[2]};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &l);
    const double v[3] = {xyz.X, xyz.Y, xyz.Z};
    for (int r = 0; r < 3; ++r) {
        double lin = kInv[r][0] * v[0] + kInv[r][1] * v[1] + kInv[r][2] * v[2];
        lin = lin < 0.0 ? 0.0 : (lin > 1.0 ? 1.0 : lin);
        rgb[r] = 255.0 * std::pow(lin, 1.0 / 2.2);
    }
}

inline void LabOfCamera(const double rgb[3], double lab[3])
{
    static const double kM[3][3] = {{0.4360747, 0.3850649, 0.1430804},
                                    {0.2225045, 0.7168786, 0.0606169},
                                    {0.0139322, 0.0971045, 0.7141733}};
    double lin[3];
    for (int i = 0; i < 3; ++i)
        lin[i] = std::pow(rgb[i] / 255.0, 2.2);
    cmsCIEXYZ xyz = {kM[0][0] * lin[0] + kM[0][1] * lin[1] + kM[0][2] * lin[2],
                     kM[1][0] * lin[0] + kM[1][1] * lin[1] + kM[1][2] * lin[2],
                     kM[2][0] * lin[0] + kM[2][1] * lin[1] + kM[2][2] * lin[2]};
    cmsCIELab l;
    cmsXYZ2Lab(cmsD50_XYZ(), &l, &xyz);
    lab[0] = l.L, lab[1] = l.a, lab[2] = l.b;
}

// The ColorChecker reference of ArgyllCMS (argyll-ref).
inline std::vector<Patch> ColorChecker()
{
    std::vector<Patch> out;
    std::ifstream f("/usr/share/color/argyll/ref/ColorChecker.cie");
    std::string line;
    bool data = false;
    while (std::getline(f, line)) {
        if (line.rfind("BEGIN_DATA", 0) == 0 && line.find("FORMAT") == std::string::npos) {
            data = true;
            continue;
        }
        if (line.rfind("END_DATA", 0) == 0 && line.find("FORMAT") == std::string::npos)
            break;
        if (!data)
            continue;
        std::istringstream s(line);
        Patch p;
        s >> p.id >> p.lab[0] >> p.lab[1] >> p.lab[2];
        if (!s)
            continue;
        CameraRGB(p.lab, p.rgb);
        out.push_back(p);
    }
    return out;
}

// n patches spread over the camera's cube, their Lab from the camera.
inline std::vector<Patch> Synthetic(int n)
{
    std::vector<Patch> out;
    for (int i = 0; i < n; ++i) {
        Patch p;
        char id[16];
        std::snprintf(id, sizeof id, "S%03d", i + 1);
        p.id = id;
        // A low-discrepancy walk through the cube, white and black included.
        p.rgb[0] = i == 0 ? 255.0 : (i == 1 ? 4.0 : 4.0 + std::fmod(i * 0.618034, 1.0) * 248.0);
        p.rgb[1] = i == 0 ? 255.0 : (i == 1 ? 4.0 : 4.0 + std::fmod(i * 0.754878, 1.0) * 248.0);
        p.rgb[2] = i == 0 ? 255.0 : (i == 1 ? 4.0 : 4.0 + std::fmod(i * 0.569840, 1.0) * 248.0);
        LabOfCamera(p.rgb, p.lab);
        out.push_back(p);
    }
    return out;
}

inline void WriteReference(const std::string& path, const std::vector<Patch>& patches)
{
    std::ofstream f(path);
    f << "CGATS.17\nORIGINATOR \"test\"\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\n"
         "END_DATA_FORMAT\nNUMBER_OF_SETS "
      << patches.size() << "\nBEGIN_DATA\n";
    for (const Patch& p : patches)
        f << p.id << ' ' << testnum::fixed(p.lab[0], 4) << ' ' << testnum::fixed(p.lab[1], 4) << ' '
          << testnum::fixed(p.lab[2], 4) << '\n';
    f << "END_DATA\n";
}

// With CONTROL codes, one per patch, when controls is not empty.
inline void WriteMeasurement(const std::string& path, const std::vector<Patch>& patches,
                             const std::vector<std::string>& controls)
{
    const bool withControls = !controls.empty();
    std::ofstream f(path);
    f << "CGATS.17\nORIGINATOR \"test\"\n" << (withControls ? "KEYWORD \"CONTROL\"\n" : "")
      << "NUMBER_OF_FIELDS " << (withControls ? 5 : 4)
      << "\nBEGIN_DATA_FORMAT\nSAMPLE_ID " << (withControls ? "CONTROL " : "")
      << "RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS " << patches.size() << "\nBEGIN_DATA\n";
    for (size_t i = 0; i < patches.size(); ++i) {
        const Patch& p = patches[i];
        f << p.id << ' ';
        if (withControls)
            f << controls[i] << ' ';
        f << testnum::fixed(p.rgb[0], 4) << ' ' << testnum::fixed(p.rgb[1], 4) << ' '
          << testnum::fixed(p.rgb[2], 4) << '\n';
    }
    f << "END_DATA\n";
}

inline void WriteMeasurement(const std::string& path, const std::vector<Patch>& patches)
{
    WriteMeasurement(path, patches, {});
}

// An ArgyllCMS .ti3 of the same patches (device values 0..100).
inline void WriteTi3(const std::string& path, const std::vector<Patch>& patches)
{
    std::ofstream f(path);
    f << "CTI3\nDESCRIPTOR \"test\"\nORIGINATOR \"test\"\nDEVICE_CLASS \"INPUT\"\nCOLOR_REP \"RGB_LAB\"\n"
         "NUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
         "NUMBER_OF_SETS "
      << patches.size() << "\nBEGIN_DATA\n";
    int i = 1;
    for (const Patch& p : patches)
        f << i++ << ' ' << testnum::fixed(p.rgb[0] / 2.55) << ' ' << testnum::fixed(p.rgb[1] / 2.55) << ' '
          << testnum::fixed(p.rgb[2] / 2.55) << ' ' << testnum::fixed(p.lab[0], 4) << ' '
          << testnum::fixed(p.lab[1], 4) << ' ' << testnum::fixed(p.lab[2], 4) << '\n';
    f << "END_DATA\n";
}

inline std::string Shell(const std::string& cmd, int* status = nullptr)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int st = pclose(p);
    if (status)
        *status = st;
    return out;
}

inline bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline std::string ReadText(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace enginerun

#endif
