#ifndef KVLR_COLORPROFILEIF_H
#define KVLR_COLORPROFILEIF_H

#include <list>
#include <set>
#include <vector>

#include <QByteArray>
#include <QString>

#include "kvlr_ColorimetryIF.h"

class QPoint;

// One colour profile, ICC or DNG camera profile (DCP). Objects come from the
// static factories; the caller owns them and deletes them through this type.
class kvlr_ColorProfileIF
{
public:
    // ICC colour-space signatures; the big-endian bytes are the four characters.
    enum eColorSpace : unsigned int {
        eCS_None = 0x20202020, // four spaces: no colour space
        eCS_GRAY = 0x47524159,
        eCS_RGB = 0x52474220,
        eCS_Lab = 0x4C616220,
        eCS_XYZ = 0x58595A20,
        eCS_CMY = 0x434D5920,
        eCS_CMYK = 0x434D594B,
        eCS_5CLR = 0x35434C52,
        eCS_6CLR = 0x36434C52,
        eCS_7CLR = 0x37434C52,
        eCS_8CLR = 0x38434C52,
        eCS_9CLR = 0x39434C52,
        eCS_ACLR = 0x41434C52,
        eCS_BCLR = 0x42434C52,
        eCS_CCLR = 0x43434C52,
        eCS_DCLR = 0x44434C52,
        eCS_ECLR = 0x45434C52,
        eCS_FCLR = 0x46434C52,
        eCS_MCH5 = 0x4D434835,
        eCS_MCH6 = 0x4D434836,
        eCS_MCH7 = 0x4D434837,
        eCS_MCH8 = 0x4D434838
    };

    // ICC device-class signatures as read from the header.
    enum eProfileClass : unsigned int {
        ePC_None = 0x20202020,
        ePC_Input = 0x73636E72,      // 'scnr'
        ePC_Display = 0x6D6E7472,    // 'mntr'
        ePC_Output = 0x70727472,     // 'prtr'
        ePC_ColorSpace = 0x73706163  // 'spac'
    };

    // ICC tag signatures.
    enum eTagID : unsigned int {
        eTag_rXYZ = 0x7258595A,
        eTag_gXYZ = 0x6758595A,
        eTag_bXYZ = 0x6258595A,
        eTag_wtpt = 0x77747074,
        eTag_lumi = 0x6C756D69,
        eTag_chad = 0x63686164,
        eTag_rTRC = 0x72545243,
        eTag_gTRC = 0x67545243,
        eTag_bTRC = 0x62545243,
        eTag_desc = 0x64657363,
        eTag_cprt = 0x63707274,
        eTag_Exif = 0x45786966,
        eTag_wofl = 0x776F666C,
        eTag_targ = 0x74617267
    };

    // The maker's profile folders below the user profile folder.
    enum eProfileType {
        ePT_Base = 0,       // "Korvelmark Profiles/"
        ePT_Monitor = 1,
        ePT_Camera = 2,
        ePT_Scanner = 3,
        ePT_Printer = 4,
        ePT_ColorSpace = 5
    };

    // Platform profile folders; any other value means user.
    enum eProfileDomain {
        ePD_User = 0,
        ePD_Local = 1,
        ePD_System = 2
    };

    // One installed profile: display name and absolute file path.
    struct ProfileListEntry {
        QString name;
        QString path;
        ProfileListEntry(QString const& name_, QString const& path_) : name(name_), path(path_) {}
    };
    typedef std::list<ProfileListEntry> ProfileList;

    virtual ~kvlr_ColorProfileIF() = default;

    virtual bool isDCP() const = 0;
    virtual int lightSource1() const = 0;
    virtual int lightSource2() const = 0;
    virtual QByteArray privateData() const = 0;
    virtual double temperature() const = 0;
    virtual void setTemperature(double kelvin) = 0;
    virtual bool isValid() const = 0;
    virtual eColorSpace dataColorSpace() const = 0;
    virtual eColorSpace profileConnectionSpace() const = 0;
    virtual eProfileClass profileClass() const = 0;
    virtual QString description() const = 0;
    virtual QByteArray buffer() const = 0;
    virtual QString path() const = 0;
    virtual bool save(QString const& dest) const = 0;
    // Columns are the red, green, blue colorants; rows X, Y, Z.
    virtual bool getColorants(double (*m)[3]) const = 0;
    virtual bool getColorants(kvlr_ColorimetryIF::xyzColor* rgb) const = 0;
    virtual bool getColorants(kvlr_ColorimetryIF::xyzColor* r, kvlr_ColorimetryIF::xyzColor* g,
                              kvlr_ColorimetryIF::xyzColor* b) const = 0;
    // Each argument points to three entries (red, green, blue); all but trcs may be null.
    virtual bool getTRCs(std::vector<int>* trcs, double* gammas, bool* isGamma, bool* isLstar) const = 0;
    virtual bool getMatrixTag(eTagID tag, double (*m)[3]) const = 0;
    virtual bool getTextTag(eTagID tag, QString& text) const = 0;
    virtual bool getXYZTag(eTagID tag, kvlr_ColorimetryIF::xyzColor& xyz, int* err = nullptr) const = 0;
    virtual bool setXYZTag(eTagID tag, kvlr_ColorimetryIF::xyzColor const& xyz, int* err = nullptr) = 0;
    virtual bool getTRCTag(eTagID tag, std::vector<int>& table, double* gamma) const = 0;
    virtual bool setTRCTag(eTagID tag, double gamma) = 0;
    // Raw tag bytes; size in: buffer size, out: bytes copied (or the tag size for a null buffer).
    virtual bool getProfileTag(unsigned int sig, unsigned int* size, void* data, int* err = nullptr) = 0;
    virtual bool setProfileTag(unsigned int sig, unsigned int* size, void* data, int* err = nullptr) = 0;

    // Factories: a new object owned by the caller, or null.
    static kvlr_ColorProfileIF* createProfile(QByteArray const& bytes);
    static kvlr_ColorProfileIF* createProfile(QString const& path);
    static kvlr_ColorProfileIF* createProfile(kvlr_ColorProfileIF const& other);
    static kvlr_ColorProfileIF* createXYZProfile();
    static kvlr_ColorProfileIF* createLabProfile();
    static kvlr_ColorProfileIF* createSysProfile();
    static kvlr_ColorProfileIF* createMonitorProfile(QPoint const& globalPos);
    static kvlr_ColorProfileIF* createMonitorProfileFromId(unsigned int displayId);
    static bool getSysProfile(unsigned int displayId, QString* path, int* err = nullptr);
    static bool setSysProfile(unsigned int displayId, QString path, int* err = nullptr);

    // Accepted for compatibility; profiles are always opened the same way.
    static void setOpenModeReadOnly(bool readOnly);
    static void setOverride_XYZ_Profile_Path(QString path);
    static void setOverride_LAB_Profile_Path(QString path);

    static bool isMultiChannelSpace(eColorSpace space);
    static int colorChannelsFromSpace(eColorSpace space);
    static eColorSpace colorSpaceFromChannels(int n);
    static std::set<eColorSpace> colorSpacesFromChannels(int n);

    // Folders end in "/"; empty when the platform has none.
    static QString profileBasePath(eProfileDomain domain);
    static QString profileBasePath_kvlr(eProfileType type);

    // Installed ICC profiles sorted by name; an empty set matches everything.
    static ProfileList getInputProfileList(std::set<eColorSpace> const& spaces);
    static ProfileList getOutputProfileList(std::set<eColorSpace> const& spaces);
    static ProfileList getColorSpaceProfileList(std::set<eColorSpace> const& spaces);
    static ProfileList getProfileList(std::set<eProfileClass> const& classes, std::set<eColorSpace> const& spaces);

    static QString profileSRGBPath();
    static QString profileAdobeRGBPath();
    static QString profileGenericRGBPath();
    static QString profileIsoCoatedCMYKPath();
    static QString profileLabPath();
    static QString profileXYZPath();
};

#endif // KVLR_COLORPROFILEIF_H
