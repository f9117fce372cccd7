#ifndef KVLR_COLORPROFILE_OSX_H
#define KVLR_COLORPROFILE_OSX_H

#include <memory>
#include <set>
#include <vector>

#include <QByteArray>
#include <QString>

#include "kvlr_ColorProfile.h"

class CmsProfile;
struct CmsHeader;
class QPoint;

// The ICC profile over the platform colour management (CmsProfile): opened
// from a file or from bytes of its own, with the location it came from.
class kvlr_ColorProfile_OSX : public kvlr_ColorProfile
{
public:
    // Where the profile lives: kind 0 none, 5 a file path, 6 a memory buffer
    // (the object's own bytes).
    enum eLocationKind { eLoc_None = 0, eLoc_Path = 5, eLoc_Buffer = 6 };
    struct ProfileLocation {
        short kind = eLoc_None;
        QString path;
        const char* bufferAddress = nullptr;
        unsigned int bufferSize = 0;
    };

    // One installed profile as the folder iteration reports it (from its
    // header and description tag alone).
    struct ProfileInfo {
        QString path;
        unsigned long profileClass;
        unsigned long colorSpace;
        QString description;  // empty when the profile has none that reads
    };

    explicit kvlr_ColorProfile_OSX(QByteArray const& bytes);
    explicit kvlr_ColorProfile_OSX(QString const& path);
    // A copy of a platform profile's bytes, held in memory.
    explicit kvlr_ColorProfile_OSX(CmsProfile const* ref);
    // The same file opened again, or a second copy of the bytes; empty for a
    // DCP or an invalid profile.
    explicit kvlr_ColorProfile_OSX(kvlr_ColorProfileIF const& other);
    ~kvlr_ColorProfile_OSX() override;

    kvlr_ColorProfile_OSX(kvlr_ColorProfile_OSX const&) = delete;
    kvlr_ColorProfile_OSX& operator=(kvlr_ColorProfile_OSX const&) = delete;

    bool isValid() const override;
    eColorSpace dataColorSpace() const override;
    eColorSpace profileConnectionSpace() const override;
    eProfileClass profileClass() const override;
    QString description() const override;
    QByteArray buffer() const override;
    QString path() const override;
    bool getMatrixTag(eTagID tag, double (*m)[3]) const override;
    bool getTextTag(eTagID tag, QString& text) const override;
    // err: 0 read, 1 shorter than 20 bytes, 2 no memory, 3 not 'XYZ ', else
    // the platform status (CmsStatus).
    bool getXYZTag(eTagID tag, kvlr_ColorimetryIF::xyzColor& xyz, int* err = nullptr) const override;
    bool setXYZTag(eTagID tag, kvlr_ColorimetryIF::xyzColor const& xyz, int* err = nullptr) override;
    bool getTRCTag(eTagID tag, std::vector<int>& table, double* gamma) const override;
    bool setTRCTag(eTagID tag, double gamma) override;
    // A null data gives the size; a buffer smaller than the tag gives false
    // with *size = the needed size and err CmsErrSmallBuffer.
    bool getProfileTag(unsigned int sig, unsigned int* size, void* data, int* err = nullptr) override;
    // Replaces the tag and writes the profile back to its file or buffer.
    bool setProfileTag(unsigned int sig, unsigned int* size, void* data, int* err = nullptr) override;
    virtual void swap(kvlr_ColorProfile_OSX& other);

    bool isValidPathBased() const;
    bool isValidBufferBased() const;
    // The platform profile, owned by this object; null when nothing is open.
    CmsProfile* profileRef() const;
    ProfileLocation profileLoc() const;
    void clearProfileLoc();
    // Closes the platform profile.
    void clearProfileRef();
    bool getHeader(CmsHeader* header) const;

    static unsigned long TagID(eTagID tag);
    static eTagID TagID(unsigned long tag);
    static unsigned long ColorSpace(eColorSpace space);
    static eColorSpace ColorSpace(unsigned long space);
    static unsigned long ProfileClass(eProfileClass cls);
    static eProfileClass ProfileClass(unsigned long cls);
    static std::set<unsigned long> ColorSpaces(std::set<eColorSpace> const& spaces);
    static std::set<eColorSpace> ColorSpaces(std::set<unsigned long> const& spaces);
    static std::set<unsigned long> ProfileClasses(std::set<eProfileClass> const& classes);
    static std::set<eProfileClass> ProfileClasses(std::set<unsigned long> const& classes);

    // Installed profiles and platform profile folders.
    static QString profileBasePath(kvlr_ColorProfileIF::eProfileDomain domain);
    static QString profileBasePath_User();
    static QString profileBasePath_Local();
    static QString profileBasePath_System();
    // The folder without its trailing "/" into buf; 0 or a CmsStatus.
    static short profileBasePath(short domain, char* buf, unsigned long size);
    static QStringList getProfilePathList(std::set<unsigned long> const& classes,
                                          std::set<unsigned long> const& spaces);
    static ProfileList getProfileList(std::set<unsigned long> const& classes, std::set<unsigned long> const& spaces);
    static ProfileList getProfileList(std::set<eProfileClass> const& classes, std::set<eColorSpace> const& spaces);
    static ProfileList getInputProfileList(std::set<eColorSpace> const& spaces);
    static ProfileList getOutputProfileList(std::set<eColorSpace> const& spaces);
    static ProfileList getColorSpaceProfileList(std::set<eColorSpace> const& spaces);
    static std::vector<ProfileInfo> getProfileInfoList();

    static kvlr_ColorProfile_OSX* createXYZProfile();
    static kvlr_ColorProfile_OSX* createLabProfile();
    static std::unique_ptr<CmsProfile> getXYZProfileRef();
    static std::unique_ptr<CmsProfile> getLabProfileRef();
    static kvlr_ColorProfile_OSX* createSysProfile();
    static std::unique_ptr<CmsProfile> getSysProfileRef();
    static kvlr_ColorProfile_OSX* createMonitorProfile(QPoint const& globalPos);
    static std::unique_ptr<CmsProfile> getMonitorProfileRef(QPoint const& globalPos);
    static kvlr_ColorProfile_OSX* createMonitorProfileFromId(unsigned int displayId);
    static std::unique_ptr<CmsProfile> getMonitorProfileRefFromId(unsigned int displayId);
    static bool getSysProfile(unsigned int displayId, QString* path, int* err = nullptr);
    static bool setSysProfile(unsigned int displayId, QString path, int* err = nullptr);

    static void setOverride_XYZ_Profile_Path(QString path);
    static void setOverride_LAB_Profile_Path(QString path);

    static QString profileSRGBPath();
    static QString profileAdobeRGBPath();
    static QString profileGenericRGBPath();
    static QString profileIsoCoatedCMYKPath();
    static QString profileXYZPath();
    static QString profileLabPath();

private:
    kvlr_ColorProfile_OSX();
    void open();
    void clear();
    // The tag's bytes into out; 0 or a CmsStatus.
    int readTag(unsigned int sig, std::vector<unsigned char>* out) const;
    int update();

    QByteArray m_bytes;
    ProfileLocation m_location;
    std::unique_ptr<CmsProfile> m_ref;

    // Override paths and folder caches; guarded by one mutex in the .cpp.
    static QString m_override_XYZ_Profile_Path;
    static QString m_override_LAB_Profile_Path;
    static QString m_profileBasePath_User;
    static QString m_profileBasePath_Local;
    static QString m_profileBasePath_System;
};

void swap(kvlr_ColorProfile_OSX& a, kvlr_ColorProfile_OSX& b);

#endif // KVLR_COLORPROFILE_OSX_H
