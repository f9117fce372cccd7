/*
 * Sends device values through an ICC profile and measures how far the resulting colours lie from
 * the reference colours. Each entry point reads the profile's connection space, sets up the
 * matching device-to-XYZ or device-to-Lab world with absolute intent, converts the patches and
 * takes the world down again. The world is global state in the ColorSync helpers, so no other code
 * may set up or dispose the same world while a check runs. Both connection spaces end in Lab,
 * which is what the difference formulas compare. Rows go to stderr, and the checks over a whole
 * set also gather statistics for the report.
 */
#include "CheckICC_ScanProfile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CmsStatus.h"
#include "CollectData.h"
#include "ColorConversions.h"
#include "ColorSync_Utils.h"
#include "DeltaE.h"
#include "PlatformFiles.h"
#include "PlatformLocale.h"
#include "ProfileFolders.h"
#include "RGBConversions.h"

namespace {

const char kReportHeader[] =
    "\nDeltaE Report\n   index cntl   calc. L         A         B       meas. L         A         B           "
    "dE00         Ldif          Cdif          Hdif\n\n";
const char kPatchHeader[] =
    "index cntl   calc. L         A         B       meas. L         A         B           dE00         Ldif   "
    "       Cdif          Hdif\n";
// PrintLine passes the same twelve arguments to this format and to kMemoryLine, so both must keep
// the same conversions in the same order; only the tabs differ.
const char kPathLine[] = "  %5d\t%s\t\t%6.2lf\t\t%6.2lf\t\t%6.2lf\t\t\t%6.2lf\t\t%6.2lf\t\t%6.2lf\t\t\t%6.2lf\t\t\t%6.2lf"
                         "\t\t\t%6.2lf\t\t\t%6.2lf\n";
const char kMemoryLine[] =
    "  %5d\t%s\t%6.2lf\t%6.2lf\t%6.2lf\t\t%6.2lf\t%6.2lf\t%6.2lf\t\t%6.2lf\t\t%6.2lf\t\t%6.2lf\t\t%6.2lf\n";
const int kCameraFolder = 3;
// In ICC numbering 3 is absolute colorimetric, which keeps the media white in the result instead
// of mapping it to D50.
const short kAbsoluteIntent = 3;

// On the scale where Y of white is 100, the scale CS_DecodeXYZ delivers; reference XYZ values have
// to use it too.
XYZCol D50() { return XYZCol{96.422f, 100.0f, 82.521f}; }

bool Ignored(const char* control) { return control[0] == 'I'; }
// An empty control string is no grey patch: the first test fails on the terminator, so the second
// character is not read.
bool Grey(const char* control) { return control[0] == 'G' && control[1] == 'B'; }

// The difference of one formula; false for a formula outside 0 to 3.
bool Difference(int formula, const LABCol& calc, const LABCol& meas, float* dE)
{
    // Every case writes *dE, the default too, because both callers go on using the value after a
    // false return.
    switch (formula) {
    case 0:
        *dE = DeltaE(calc, meas, nullptr);
        return true;
    case 1:
        *dE = DeltaE96(calc, meas, nullptr);
        return true;
    case 2:
        *dE = DeltaE2000(calc, meas, nullptr, false);
        return true;
    case 3:
        *dE = DeltaE2000L(calc, meas, nullptr);
        return true;
    default:
        *dE = 0.0f;
        return false;
    }
}

// The reference colour of an entry as Lab; false when the set holds neither
// Lab nor XYZ.
bool MeasuredLab(const CollectData* set, const G_COLOR& e, LABCol* lab)
{
    // Lab wins when the two space fields name both Lab and XYZ, which saves a conversion.
    if (set->mDeviceSpace == kSpaceLab || set->mColorSpace == kSpaceLab) {
        *lab = e.Lab;
        return true;
    }
    if (set->mDeviceSpace == kSpaceXYZ || set->mColorSpace == kSpaceXYZ) {
        // The same D50 white as in Calculate, so that both sides of the comparison refer to one
        // white.
        XYZCol xyz = e.XYZ, white = D50();
        XYZ2LabNoLimit(&xyz, lab, &white);
        return true;
    }
    return false;
}

uint16_t DeviceWord(float v)
{
    // Maps 0 to 255 onto the full word range: 255 * 257 = 65535 and 128 * 257 = 32896.
    const double w = double(v) * 257.0;
    // Written as a negated test so that NaN becomes 0 along with zero and negative values.
    if (!(w > 0.0))
        return 0;
    return w >= 65535.0 ? uint16_t(65535) : uint16_t(w);
}

// The device values of an entry through the current world.
int Calculate(bool xyz, const G_COLOR& e, XYZCol* calcXYZ, LABCol* calcLab)
{
    // The record is converted in place: it holds device words before the call and the encoded
    // colour after it.
    CMColor c = {{DeviceWord(e.device[0]), DeviceWord(e.device[1]), DeviceWord(e.device[2]), 0}};
    // The matching world must have been set up before. Without one these calls report success and
    // leave the device words in c, which would then be decoded as a colour.
    const int st = xyz ? CS_Device2XYZ(&c, &c, 1) : CS_Device2Lab(&c, &c, 1);
    if (st != 0)
        return st;
    // Both outputs are filled on either road; the space the profile does not deliver is derived
    // from the other.
    if (xyz) {
        CS_DecodeXYZ(c, calcXYZ);
        XYZCol white = D50();
        XYZ2LabNoLimit(calcXYZ, calcLab, &white);
    } else {
        CS_DecodeLab(c, calcLab);
        Lab2XYZ(calcLab, calcXYZ);
    }
    return 0;
}

void PrintLine(const char* format, int index, const char* control, const LABCol& calc, const LABCol& meas,
               float dE)
{
    const platform::CNumericScope cNumbers; // report rows are read back as text
    float cc, hc, cm, hm;
    ab2ch_360(calc.a, calc.b, &cc, &hc);
    ab2ch_360(meas.a, meas.b, &cm, &hm);
    // Hue is an angle, so a step across 0 has to be unwrapped: calculated 350 and measured 10 give
    // -340, which becomes 20.
    double dh = double(hm) - double(hc);
    if (dh < -180.0)
        dh += 360.0;
    // The L, chroma and hue differences are measured minus calculated, so a positive L difference
    // means that the profile came out too dark.
    std::fprintf(stderr, format, index, control, double(calc.L), double(calc.a), double(calc.b), double(meas.L),
                 double(meas.a), double(meas.b), double(dE), double(meas.L - calc.L), double(cm - cc), dh);
}

// Running sums are enough for mean and deviation, so no list of differences is kept. Grey patches
// count in the general sums as well as in their own.
struct Stats {
    double sum = 0.0;
    double squares = 0.0;
    int count = 0;
    double greySum = 0.0;
    int greyCount = 0;
};

void Finish(const Stats& s, DeltaE_Report* r)
{
    const double n = s.count;
    r->meanDE = s.count > 0 ? float(s.sum / n) : 0.0f;
    // Sample deviation with n - 1: differences 1 and 3 give (10 * 2 - 16) / (1 * 2) = 2, root
    // 1.41. The max keeps a tiny negative rounding result out of the root.
    r->stdDevDE = s.count > 1 ? float(std::sqrt(std::max(0.0, (s.squares * n - s.sum * s.sum) / ((n - 1) * n))))
                              : 0.0f;
    if (s.greyCount > 0)
        r->greyMeanDE = float(s.greySum / s.greyCount);
}

// Walks the patches; reference null means the measurement set holds both.
int CheckSet(bool xyz, CollectData* measurement, CollectData* reference, int formula, DeltaE_Report* report,
             const char* lineFormat)
{
    std::fputs(kReportHeader, stderr);
    // The maxima are only ever raised in the loop, so they must start at 0. A return before Finish
    // leaves meanDE and stdDevDE as the caller had them.
    report->maxDE = 0.0f;
    report->greyMeanDE = 0.0f;
    report->greyMaxDE = 0.0f;
    const CollectData* refSet = reference ? reference : measurement;
    Stats s;
    for (int i = 0; i < measurement->mCount; ++i) {
        // A reference, not a copy: the dE stored below lands in the caller's measurement set.
        G_COLOR& e = measurement->mEntries[i];
        // Patches beyond the reference have nothing to compare with.
        if (i >= refSet->mCount)
            break;
        XYZCol calcXYZ;
        LABCol calc, meas;
        int st = Calculate(xyz, e, &calcXYZ, &calc);
        if (st != 0)
            return st;
        if (!MeasuredLab(refSet, refSet->mEntries[i], &meas))
            return kResultNoColorimetry;
        // Tested after both conversions, so an ignored patch can still end the run with an error.
        // It gets no dE, no row and no share in the statistics.
        if (Ignored(e.control))
            continue;
        float dE;
        if (Difference(formula, calc, meas, &dE))
            e.dE = dE;
        if (dE > report->maxDE)
            report->maxDE = dE;
        if (Grey(e.control)) {
            s.greySum += dE;
            ++s.greyCount;
            if (dE > report->greyMaxDE)
                report->greyMaxDE = dE;
        }
        s.sum += dE;
        s.squares += double(dE) * dE;
        ++s.count;
        // Rows are numbered from 1 by position in the set, so ignored patches leave gaps.
        PrintLine(lineFormat, i + 1, e.control, calc, meas, dE);
    }
    Finish(s, report);
    return 0;
}

int ConnectionSpace(CMProfileRef ref, bool* xyz)
{
    CmsHeader h;
    const int st = CMGetProfileHeader(ref, &h);
    // Any connection space other than XYZ is handled as Lab.
    if (st == 0)
        *xyz = h.connectionSpace == kSpaceXYZ;
    return st;
}

} // namespace

int CheckICC_ScanProfile(const char* profile, CollectData* measurement, CollectData* reference, int formula,
                         DeltaE_Report* report, char* copyright)
{
    if (!profile || !*profile || !measurement || !reference || !report)
        return kResultFileError;
    const char* slash = std::strrchr(profile, '/');
    const char* display = slash ? slash + 1 : profile;
    std::string path;
    if (slash) {
        path = profile;
    } else {
        char* folder = getProfilePath(kCameraFolder);
        if (!folder)
            return kResultFileError;
        // Name and folder are joined as they are, so the folder string has to bring its own final
        // separator. The folder buffer belongs to this function and is freed once copied.
        path = std::string(folder) + profile;
        std::free(folder);
    }
    // The written profile, where it went beside its name.
    path = platform::guardedWrittenPath(path);

    CMProfileRef ref = nullptr;
    int st = CS_OpenProfilePath(path.c_str(), &ref);
    bool xyz = false;
    if (st == 0)
        st = ConnectionSpace(ref, &xyz);
    if (st != 0) {
        CMCloseProfile(ref);
        return st;
    }
    std::fprintf(stderr, "Profile %s, connection space = %s\n", display, xyz ? "XYZ" : "Lab");
    uint32_t space = 0;
    st = xyz ? CS_InitDevice2XYZ(path.c_str(), &space, copyright, kAbsoluteIntent)
             : CS_InitDevice2Lab(path.c_str(), &space, copyright, kAbsoluteIntent);
    if (st == 0)
        st = CheckSet(xyz, measurement, reference, formula, report, kPathLine);
    // Reached after a failed init or check too, so the world does not outlive the call.
    xyz ? CS_DeInitDevice2XYZ() : CS_DeInitDevice2Lab();
    CMCloseProfile(ref);
    return st;
}

int CheckICC_ScanProfile(unsigned char* profile, unsigned long size, CollectData* set, int formula,
                         DeltaE_Report* report, char* copyright)
{
    if (!profile || !set || !report)
        return kResultFileError;
    CMProfileLocation loc = {cmPtrBasedProfile, nullptr, profile, size};
    CMProfileRef ref = nullptr;
    int st = CMOpenProfile(&ref, &loc);
    bool xyz = false;
    if (st == 0)
        st = ConnectionSpace(ref, &xyz);
    // Needed only for the header; the init call below opens the same memory block again by itself.
    CMCloseProfile(ref);
    if (st != 0)
        return st;
    uint32_t space = 0;
    st = xyz ? CS_InitDevice2XYZ(profile, size, &space, copyright, kAbsoluteIntent)
             : CS_InitDevice2Lab(profile, size, &space, copyright, kAbsoluteIntent);
    if (st == 0)
        st = CheckSet(xyz, set, nullptr, formula, report, kMemoryLine);
    xyz ? CS_DeInitDevice2XYZ() : CS_DeInitDevice2Lab();
    return st;
}

int CheckICC_ScanProfile(unsigned char* profile, unsigned long size, G_COLOR* in, G_COLOR* out, int formula,
                         char* copyright)
{
    if (!profile || !in || !out)
        return kResultFileError;
    CMProfileLocation loc = {cmPtrBasedProfile, nullptr, profile, size};
    CMProfileRef ref = nullptr;
    int st = CMOpenProfile(&ref, &loc);
    bool xyz = false;
    if (st == 0)
        st = ConnectionSpace(ref, &xyz);
    CMCloseProfile(ref);
    if (st != 0)
        return st;
    uint32_t space = 0;
    st = xyz ? CS_InitDevice2XYZ(profile, size, &space, copyright, kAbsoluteIntent)
             : CS_InitDevice2Lab(profile, size, &space, copyright, kAbsoluteIntent);
    if (st == 0) {
        // The full copy comes first, so fields that are not recalculated, such as the control
        // string, carry over to out.
        std::fputs(kPatchHeader, stderr);
        *out = *in;
        XYZCol calcXYZ;
        LABCol calc;
        st = Calculate(xyz, *in, &calcXYZ, &calc);
        if (st == 0) {
            if (xyz)
                out->XYZ = calcXYZ;
            // in and out must be different records: this line would otherwise overwrite the
            // reference Lab that is compared just below.
            out->Lab = calc;
            float dE;
            if (Difference(formula, calc, in->Lab, &dE))
                out->dE = dE;
            PrintLine(kMemoryLine, in->sampleID, in->control, calc, in->Lab, dE);
        }
    }
    xyz ? CS_DeInitDevice2XYZ() : CS_DeInitDevice2Lab();
    return st;
}
