/*
 * Answers the questions that are the same for ICC profiles of any source, using only the virtual
 * tag readers, path() and buffer() of the concrete class. Private data, colorants and tone curves
 * are put together from single tags on each call, so nothing is cached here. The static functions
 * hand creation, path overrides, folders and lists to kvlr_ColorProfile_OSX. Objects made there
 * pass through keepIfValid(), which turns an invalid profile into a null result before the caller
 * sees it.
 */
#include "kvlr_ColorProfile.h"

#include <cmath>

#include <QFile>
#include <QFileInfo>

#include "PlatformReadFile.h"
#include "PlatformSaveFile.h"
#include "kvlr_ColorProfile_OSX.h"

namespace {

// A profile copied by save(), at most.
const qint64 kMaxCopiedProfileSize = qint64(512) << 20;

// The size below counts the ten letters without the closing NUL, since privateData() adds its own
// separators. Change both together.
const char kPrivateDataMarker[] = "Korvelmark";
const int kPrivateDataMarkerSize = 10;

// Text tags that make up the private data, in this order.
const kvlr_ColorProfileIF::eTagID kPrivateTags[] = {
    kvlr_ColorProfileIF::eTag_Exif,
    kvlr_ColorProfileIF::eTag_wofl,
    kvlr_ColorProfileIF::eTag_targ,
};

// The position in this list is the channel index used in getTRCs(), so the order must stay red,
// green, blue.
const kvlr_ColorProfileIF::eTagID kTrcTags[] = {
    kvlr_ColorProfileIF::eTag_rTRC,
    kvlr_ColorProfileIF::eTag_gTRC,
    kvlr_ColorProfileIF::eTag_bTRC,
};

// CIE lightness-to-luminance curve: below u = 0.08 the linear part 100/kappa.
const double kLstarLinearLimit = 0.08;
// The two parts of the curve meet at the limit: 0.08 * 100 / 903.2963 and (0.24 / 1.16)^3 both
// give about 0.008856.
const double kLstarKappa = 903.2962962962963;
const double kTrcMaxEntry = 65535.0;

// Puts the highest byte first, as tag signatures are read: 0x41424344 becomes the four characters
// ABCD.
QByteArray tagSignature(unsigned int tag)
{
    QByteArray sig(4, 0);
    for (int i = 0; i < 4; ++i)
        sig[i] = static_cast<char>((tag >> (24 - 8 * i)) & 0xff);
    return sig;
}

// Canonical paths resolve links and relative parts. A file that does not exist has an empty
// canonical path, so a destination still to be created never counts as the same file.
bool sameFile(QString const& a, QString const& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

// ---- answers shared by every ICC profile ----

bool kvlr_ColorProfile::isDCP() const
{
    return false;
}

int kvlr_ColorProfile::lightSource1() const
{
    return 0;
}

int kvlr_ColorProfile::lightSource2() const
{
    return 0;
}

double kvlr_ColorProfile::temperature() const
{
    return 0.0;
}

void kvlr_ColorProfile::setTemperature(double)
{
}

// Unreadable tags are skipped and the marker goes in only ahead of the first one found, so a
// profile with none of these tags gives an empty array rather than a bare marker.
QByteArray kvlr_ColorProfile::privateData() const
{
    QByteArray out;
    for (eTagID tag : kPrivateTags) {
        QString text;
        if (!getTextTag(tag, text))
            continue;
        if (out.isEmpty())
            out = QByteArray(kPrivateDataMarker, kPrivateDataMarkerSize);
        out += '\0';
        out += tagSignature(tag);
        out += '\0';
        out += text.toUtf8();
    }
    return out;
}

// The file on disk is preferred to the bytes in memory. buffer() serves only when there is no path
// or the file is gone.
bool kvlr_ColorProfile::save(QString const& dest) const
{
    const QString p = path();
    if (!p.isEmpty() && QFileInfo::exists(p)) {
        // Saving onto the profile's own file leaves it as it is.
        if (sameFile(p, dest))
            return true;
        // The source is read whole before the destination is touched, so a failed or oversized
        // read leaves the destination as it was.
        QByteArray bytes;
        if (platform::readRegularFile(p, kMaxCopiedProfileSize, &bytes) != platform::ReadFileOk)
            return false;
        return platform::saveFileAtomically(dest, bytes);
    }
    const QByteArray b = buffer();
    if (b.isEmpty())
        return false;
    return platform::saveFileAtomically(dest, b);
}

bool kvlr_ColorProfile::getColorants(double (*m)[3]) const
{
    if (!m)
        return false;
    kvlr_ColorimetryIF::xyzColor rgb[3];
    if (!getColorants(rgb))
        return false;
    // Colorants become columns and X, Y, Z the rows, so the matrix times (1, 0, 0) gives the red
    // colorant.
    for (int c = 0; c < 3; ++c) {
        m[0][c] = rgb[c].x;
        m[1][c] = rgb[c].y;
        m[2][c] = rgb[c].z;
    }
    return true;
}

bool kvlr_ColorProfile::getColorants(kvlr_ColorimetryIF::xyzColor* rgb) const
{
    if (!rgb)
        return false;
    return getColorants(&rgb[0], &rgb[1], &rgb[2]);
}

// A null pointer skips its colorant. On failure the ones read before it have already been written,
// so the outputs count only when the result is true.
bool kvlr_ColorProfile::getColorants(kvlr_ColorimetryIF::xyzColor* r, kvlr_ColorimetryIF::xyzColor* g,
                                     kvlr_ColorimetryIF::xyzColor* b) const
{
    if (r && !getXYZTag(eTag_rXYZ, *r))
        return false;
    if (g && !getXYZTag(eTag_gXYZ, *g))
        return false;
    if (b && !getXYZTag(eTag_bXYZ, *b))
        return false;
    return true;
}

// trcs must point to three vectors, while the other outputs may be null. Whatever was passed is
// reset first, so a failed call leaves no values from an earlier one in the gamma and flag arrays.
bool kvlr_ColorProfile::getTRCs(std::vector<int>* trcs, double* gammas, bool* isGamma, bool* isLstar) const
{
    for (int c = 0; c < 3; ++c) {
        if (trcs)
            trcs[c].clear();
        if (gammas)
            gammas[c] = 0.0;
        if (isGamma)
            isGamma[c] = false;
        if (isLstar)
            isLstar[c] = false;
    }
    if (!trcs)
        return false;
    double g[3] = { 0.0, 0.0, 0.0 };
    for (int c = 0; c < 3; ++c)
        if (!getTRCTag(kTrcTags[c], trcs[c], &g[c]))
            return false;

    for (int c = 0; c < 3; ++c) {
        // A positive gamma from the tag reader marks a pure power curve, for which neither the
        // estimate nor the L* test below is needed.
        if (g[c] > 0.0) {
            if (gammas)
                gammas[c] = g[c];
            if (isGamma)
                isGamma[c] = true;
            continue;
        }
        std::vector<int> const& v = trcs[c];
        if (v.empty())
            continue;
        const size_t n = v.size() - 1;
        if (gammas && n >= 1) {
            // Ratio of summed log entries to summed log positions, on raw values.
            double s1 = 0.0, s2 = 0.0;
            int count = 0;
            // Position 0 and entries of 0 have no logarithm and are left out. For the table 0, 1,
            // 4 the sums are log 2 and log 4, which gives 2.0.
            for (size_t k = 1; k <= n; ++k) {
                if (v[k] > 0) {
                    s1 += std::log10(static_cast<double>(k));
                    s2 += std::log10(static_cast<double>(v[k]));
                    ++count;
                }
            }
            // A table of two entries has only position 1, whose logarithm is 0. The test on s1
            // then prevents a division by zero and the gamma stays 0.0.
            if (s2 != 0.0 && s1 != 0.0 && count > 0)
                gammas[c] = s2 / s1;
        }
        if (isLstar) {
            // The match is exact after rounding, so one entry off by 1 rules the curve out. With
            // three entries the middle one has u = 0.5 and must be 12071.
            bool match = n >= 1;
            for (size_t j = 0; match && j <= n; ++j) {
                const double u = static_cast<double>(j) / static_cast<double>(n);
                const double y = u <= kLstarLinearLimit ? u * 100.0 / kLstarKappa : std::pow((u + 0.16) / 1.16, 3.0);
                const double expected = std::floor(kTrcMaxEntry * y + 0.5);
                match = v[j] == static_cast<int>(expected);
            }
            isLstar[c] = match;
        }
    }
    return true;
}

// ---- ICC factories ----

namespace {

// Takes ownership of p: an invalid object is deleted here, and null passes through as null.
kvlr_ColorProfile* keepIfValid(kvlr_ColorProfile_OSX* p)
{
    if (p && !p->isValid()) {
        delete p;
        return nullptr;
    }
    return p;
}

} // namespace

kvlr_ColorProfile* kvlr_ColorProfile::createProfile(QByteArray const& bytes)
{
    return keepIfValid(new kvlr_ColorProfile_OSX(bytes));
}

kvlr_ColorProfile* kvlr_ColorProfile::createProfile(QString const& path)
{
    return keepIfValid(new kvlr_ColorProfile_OSX(path));
}

kvlr_ColorProfile* kvlr_ColorProfile::createProfile(kvlr_ColorProfileIF const& other)
{
    return keepIfValid(new kvlr_ColorProfile_OSX(other));
}

kvlr_ColorProfile* kvlr_ColorProfile::createXYZProfile()
{
    return keepIfValid(kvlr_ColorProfile_OSX::createXYZProfile());
}

kvlr_ColorProfile* kvlr_ColorProfile::createLabProfile()
{
    return keepIfValid(kvlr_ColorProfile_OSX::createLabProfile());
}

kvlr_ColorProfile* kvlr_ColorProfile::createSysProfile()
{
    return keepIfValid(kvlr_ColorProfile_OSX::createSysProfile());
}

kvlr_ColorProfile* kvlr_ColorProfile::createMonitorProfile(QPoint const& globalPos)
{
    return keepIfValid(kvlr_ColorProfile_OSX::createMonitorProfile(globalPos));
}

kvlr_ColorProfile* kvlr_ColorProfile::createMonitorProfileFromId(unsigned int displayId)
{
    return keepIfValid(kvlr_ColorProfile_OSX::createMonitorProfileFromId(displayId));
}

// The mode is ignored: calling this changes nothing for ICC profiles.
void kvlr_ColorProfile::setOpenModeReadOnly(bool)
{
}

void kvlr_ColorProfile::setOverride_XYZ_Profile_Path(QString path)
{
    kvlr_ColorProfile_OSX::setOverride_XYZ_Profile_Path(path);
}

void kvlr_ColorProfile::setOverride_LAB_Profile_Path(QString path)
{
    kvlr_ColorProfile_OSX::setOverride_LAB_Profile_Path(path);
}

// ---- folders and lists ----

QString kvlr_ColorProfile::profileBasePath(eProfileDomain domain)
{
    return kvlr_ColorProfile_OSX::profileBasePath(domain);
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfile::getInputProfileList(std::set<eColorSpace> const& spaces)
{
    return kvlr_ColorProfile_OSX::getInputProfileList(spaces);
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfile::getOutputProfileList(std::set<eColorSpace> const& spaces)
{
    return kvlr_ColorProfile_OSX::getOutputProfileList(spaces);
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfile::getColorSpaceProfileList(std::set<eColorSpace> const& spaces)
{
    return kvlr_ColorProfile_OSX::getColorSpaceProfileList(spaces);
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfile::getProfileList(std::set<eProfileClass> const& classes,
                                                                   std::set<eColorSpace> const& spaces)
{
    return kvlr_ColorProfile_OSX::getProfileList(classes, spaces);
}

QString kvlr_ColorProfile::profileSRGBPath()
{
    return kvlr_ColorProfile_OSX::profileSRGBPath();
}

QString kvlr_ColorProfile::profileAdobeRGBPath()
{
    return kvlr_ColorProfile_OSX::profileAdobeRGBPath();
}

QString kvlr_ColorProfile::profileGenericRGBPath()
{
    return kvlr_ColorProfile_OSX::profileGenericRGBPath();
}

QString kvlr_ColorProfile::profileIsoCoatedCMYKPath()
{
    return kvlr_ColorProfile_OSX::profileIsoCoatedCMYKPath();
}

QString kvlr_ColorProfile::profileLabPath()
{
    return kvlr_ColorProfile_OSX::profileLabPath();
}
