/*
 * Chooses between the ICC and the DCP implementation of a profile, and answers questions about
 * colour spaces from constant tables. The createProfile overloads look at the leading bytes, the
 * path suffix or the source object and hand over to one of the two classes. The other factories,
 * the lists and the standard paths pass straight to the ICC side. The tables indexed by channel
 * count must keep their order, since the lookups subtract 5 from the count.
 */
#include "kvlr_ColorProfileIF.h"

#include <QFileInfo>

#include "kvlr_ColorProfile.h"
#include "kvlr_ColorProfileDCP.h"
#include "kvlr_ColorProfile_OSX.h"

namespace {

// Byte-order mark and magic of a DCP; the byte factory needs more than these four bytes.
const char kDcpMagic[] = "IIRC";
// Leaves out the array's terminating zero, which must not take part in the comparison.
const int kDcpMagicSize = 4;

const QString kDcpSuffix = QStringLiteral(".dcp");

// multiChannel is true from five channels up, so CMYK with its four does not count as
// multi-channel.
struct SpaceRow {
    kvlr_ColorProfileIF::eColorSpace space;
    int channels;
    bool multiChannel;
};

// Scanned from the top by both lookups. The nCLR and MCHn signatures have rows of their own, so
// 6CLR and MCH6 both report 6 channels.
const SpaceRow kSpaces[] = {
    { kvlr_ColorProfileIF::eCS_GRAY, 1, false }, { kvlr_ColorProfileIF::eCS_RGB, 3, false },
    { kvlr_ColorProfileIF::eCS_Lab, 3, false },  { kvlr_ColorProfileIF::eCS_XYZ, 3, false },
    { kvlr_ColorProfileIF::eCS_CMY, 3, false },  { kvlr_ColorProfileIF::eCS_CMYK, 4, false },
    { kvlr_ColorProfileIF::eCS_5CLR, 5, true },  { kvlr_ColorProfileIF::eCS_6CLR, 6, true },
    { kvlr_ColorProfileIF::eCS_7CLR, 7, true },  { kvlr_ColorProfileIF::eCS_8CLR, 8, true },
    { kvlr_ColorProfileIF::eCS_9CLR, 9, true },  { kvlr_ColorProfileIF::eCS_ACLR, 10, true },
    { kvlr_ColorProfileIF::eCS_BCLR, 11, true }, { kvlr_ColorProfileIF::eCS_CCLR, 12, true },
    { kvlr_ColorProfileIF::eCS_DCLR, 13, true }, { kvlr_ColorProfileIF::eCS_ECLR, 14, true },
    { kvlr_ColorProfileIF::eCS_FCLR, 15, true }, { kvlr_ColorProfileIF::eCS_MCH5, 5, true },
    { kvlr_ColorProfileIF::eCS_MCH6, 6, true },  { kvlr_ColorProfileIF::eCS_MCH7, 7, true },
    { kvlr_ColorProfileIF::eCS_MCH8, 8, true },
};

// n-colour spaces by channel count, index 5 .. 15.
const kvlr_ColorProfileIF::eColorSpace kNClr[] = {
    kvlr_ColorProfileIF::eCS_5CLR, kvlr_ColorProfileIF::eCS_6CLR, kvlr_ColorProfileIF::eCS_7CLR,
    kvlr_ColorProfileIF::eCS_8CLR, kvlr_ColorProfileIF::eCS_9CLR, kvlr_ColorProfileIF::eCS_ACLR,
    kvlr_ColorProfileIF::eCS_BCLR, kvlr_ColorProfileIF::eCS_CCLR, kvlr_ColorProfileIF::eCS_DCLR,
    kvlr_ColorProfileIF::eCS_ECLR, kvlr_ColorProfileIF::eCS_FCLR,
};
// Covers 5 to 8 channels with the same offset as kNClr, so index n - 5 picks matching entries from
// both.
const kvlr_ColorProfileIF::eColorSpace kMch[] = {
    kvlr_ColorProfileIF::eCS_MCH5, kvlr_ColorProfileIF::eCS_MCH6, kvlr_ColorProfileIF::eCS_MCH7,
    kvlr_ColorProfileIF::eCS_MCH8,
};

// The maker's folders below the user profile folder, by eProfileType.
const char* const kMakerFolders[] = {
    "Korvelmark Profiles/",
    "Korvelmark Profiles/Monitor Profiles/",
    "Korvelmark Profiles/Camera Profiles/",
    "Korvelmark Profiles/Scanner Profiles/",
    "Korvelmark Profiles/Printer Profiles/",
    "Korvelmark Profiles/ColorSpace Profiles/",
};

} // namespace

// ---- factories ----

kvlr_ColorProfileIF* kvlr_ColorProfileIF::createProfile(QByteArray const& bytes)
{
    // The prefix only picks the class. The chosen factory still decides whether the bytes form a
    // profile, and there is no second try with the other class.
    if (bytes.size() > kDcpMagicSize && bytes.startsWith(QByteArray(kDcpMagic, kDcpMagicSize)))
        return kvlr_ColorProfileDCP::createProfile(bytes);
    return kvlr_ColorProfile::createProfile(bytes);
}

kvlr_ColorProfileIF* kvlr_ColorProfileIF::createProfile(QString const& path)
{
    // The name alone decides, without opening the file, and case matters: camera.dcp goes to the
    // DCP class, camera.DCP to the ICC class.
    if (path.endsWith(kDcpSuffix, Qt::CaseSensitive))
        return kvlr_ColorProfileDCP::createProfile(path);
    return kvlr_ColorProfile::createProfile(path);
}

kvlr_ColorProfileIF* kvlr_ColorProfileIF::createProfile(kvlr_ColorProfileIF const& other)
{
    // The object names its own family, so copying does not turn an ICC profile into a DCP one or
    // back.
    if (other.isDCP())
        return kvlr_ColorProfileDCP::createProfile(other);
    return kvlr_ColorProfile::createProfile(other);
}

kvlr_ColorProfileIF* kvlr_ColorProfileIF::createXYZProfile()
{
    return kvlr_ColorProfile::createXYZProfile();
}

kvlr_ColorProfileIF* kvlr_ColorProfileIF::createLabProfile()
{
    return kvlr_ColorProfile::createLabProfile();
}

kvlr_ColorProfileIF* kvlr_ColorProfileIF::createSysProfile()
{
    return kvlr_ColorProfile::createSysProfile();
}

kvlr_ColorProfileIF* kvlr_ColorProfileIF::createMonitorProfile(QPoint const& globalPos)
{
    return kvlr_ColorProfile::createMonitorProfile(globalPos);
}

kvlr_ColorProfileIF* kvlr_ColorProfileIF::createMonitorProfileFromId(unsigned int displayId)
{
    return kvlr_ColorProfile::createMonitorProfileFromId(displayId);
}

bool kvlr_ColorProfileIF::getSysProfile(unsigned int displayId, QString* path, int* err)
{
    // There is no file to name for a display, so this returns false and err carries the reason.
    return kvlr_ColorProfile_OSX::getSysProfile(displayId, path, err);
}

bool kvlr_ColorProfileIF::setSysProfile(unsigned int displayId, QString path, int* err)
{
    return kvlr_ColorProfile_OSX::setSysProfile(displayId, path, err);
}

void kvlr_ColorProfileIF::setOpenModeReadOnly(bool readOnly)
{
    kvlr_ColorProfile::setOpenModeReadOnly(readOnly);
}

void kvlr_ColorProfileIF::setOverride_XYZ_Profile_Path(QString path)
{
    kvlr_ColorProfile::setOverride_XYZ_Profile_Path(path);
}

void kvlr_ColorProfileIF::setOverride_LAB_Profile_Path(QString path)
{
    kvlr_ColorProfile::setOverride_LAB_Profile_Path(path);
}

// ---- colour spaces ----

bool kvlr_ColorProfileIF::isMultiChannelSpace(eColorSpace space)
{
    for (SpaceRow const& row : kSpaces)
        if (row.space == space)
            return row.multiChannel;
    return false;
}

int kvlr_ColorProfileIF::colorChannelsFromSpace(eColorSpace space)
{
    for (SpaceRow const& row : kSpaces)
        if (row.space == space)
            return row.channels;
    // Zero marks a signature outside the table, eCS_None included, so test for it before using the
    // count as a size.
    return 0;
}

kvlr_ColorProfileIF::eColorSpace kvlr_ColorProfileIF::colorSpaceFromChannels(int n)
{
    if (n == 1)
        return eCS_GRAY;
    // n = 10 gives index 5, eCS_ACLR; the range check keeps the index inside the table.
    if (n >= 5 && n <= 15)
        return kNClr[n - 5];
    // 2, 3 and 4 channels name no single space.
    return eCS_None;
}

std::set<kvlr_ColorProfileIF::eColorSpace> kvlr_ColorProfileIF::colorSpacesFromChannels(int n)
{
    if (n == 1)
        return { eCS_GRAY };
    if (n == 3)
        return { eCS_XYZ, eCS_Lab, eCS_RGB, eCS_CMY };
    if (n == 4)
        return { eCS_CMYK };
    // These counts have two signatures and a profile may carry either: 6 gives eCS_MCH6 and
    // eCS_6CLR.
    if (n >= 5 && n <= 8)
        return { kMch[n - 5], kNClr[n - 5] };
    if (n >= 9 && n <= 15)
        return { kNClr[n - 5] };
    // Holds eCS_None instead of being empty, because the list functions take an empty set as no
    // filter and would return profiles of all spaces.
    return { eCS_None };
}

// ---- folders and lists ----

QString kvlr_ColorProfileIF::profileBasePath(eProfileDomain domain)
{
    return kvlr_ColorProfile::profileBasePath(domain);
}

QString kvlr_ColorProfileIF::profileBasePath_kvlr(eProfileType type)
{
    const QString base = profileBasePath(ePD_User);
    const int index = static_cast<int>(type);
    const int count = static_cast<int>(sizeof kMakerFolders / sizeof kMakerFolders[0]);
    // A value cast from outside the enum would index past the folder names, so it gets the plain
    // user folder.
    if (index < 0 || index >= count)
        return base;
    const QString folder = base + QString::fromLatin1(kMakerFolders[index]);
    // The maker's folder is not created here; while it is missing, callers get the user folder
    // itself.
    return QFileInfo::exists(folder) ? folder : base;
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfileIF::getInputProfileList(std::set<eColorSpace> const& spaces)
{
    return kvlr_ColorProfile::getInputProfileList(spaces);
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfileIF::getOutputProfileList(std::set<eColorSpace> const& spaces)
{
    return kvlr_ColorProfile::getOutputProfileList(spaces);
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfileIF::getColorSpaceProfileList(std::set<eColorSpace> const& spaces)
{
    return kvlr_ColorProfile::getColorSpaceProfileList(spaces);
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfileIF::getProfileList(std::set<eProfileClass> const& classes,
                                                                     std::set<eColorSpace> const& spaces)
{
    return kvlr_ColorProfile::getProfileList(classes, spaces);
}

QString kvlr_ColorProfileIF::profileSRGBPath()
{
    return kvlr_ColorProfile::profileSRGBPath();
}

QString kvlr_ColorProfileIF::profileAdobeRGBPath()
{
    return kvlr_ColorProfile::profileAdobeRGBPath();
}

QString kvlr_ColorProfileIF::profileGenericRGBPath()
{
    return kvlr_ColorProfile::profileGenericRGBPath();
}

QString kvlr_ColorProfileIF::profileIsoCoatedCMYKPath()
{
    return kvlr_ColorProfile::profileIsoCoatedCMYKPath();
}

QString kvlr_ColorProfileIF::profileLabPath()
{
    return kvlr_ColorProfile::profileLabPath();
}

QString kvlr_ColorProfileIF::profileXYZPath()
{
    return kvlr_ColorProfile_OSX::profileXYZPath();
}
