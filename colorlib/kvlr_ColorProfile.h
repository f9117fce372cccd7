#ifndef KVLR_COLORPROFILE_H
#define KVLR_COLORPROFILE_H

#include "kvlr_ColorProfileIF.h"

// Base of every ICC profile: the operations answered once from the tag
// readers of the concrete class (private data, saving, colorants, tone curves).
class kvlr_ColorProfile : public kvlr_ColorProfileIF
{
public:
    ~kvlr_ColorProfile() override = default;

    bool isDCP() const override;
    int lightSource1() const override;
    int lightSource2() const override;
    // "Korvelmark" and each readable 'Exif', 'wofl', 'targ' text tag, NUL-separated.
    QByteArray privateData() const override;
    double temperature() const override;
    void setTemperature(double kelvin) override;
    // Copies the profile's file, or writes its bytes, to dest through a temporary file.
    bool save(QString const& dest) const override;
    bool getColorants(double (*m)[3]) const override;
    bool getColorants(kvlr_ColorimetryIF::xyzColor* rgb) const override;
    bool getColorants(kvlr_ColorimetryIF::xyzColor* r, kvlr_ColorimetryIF::xyzColor* g,
                      kvlr_ColorimetryIF::xyzColor* b) const override;
    bool getTRCs(std::vector<int>* trcs, double* gammas, bool* isGamma, bool* isLstar) const override;

    // ICC factories: a valid new object owned by the caller, or null.
    static kvlr_ColorProfile* createProfile(QByteArray const& bytes);
    static kvlr_ColorProfile* createProfile(QString const& path);
    static kvlr_ColorProfile* createProfile(kvlr_ColorProfileIF const& other);
    static kvlr_ColorProfile* createXYZProfile();
    static kvlr_ColorProfile* createLabProfile();
    static kvlr_ColorProfile* createSysProfile();
    static kvlr_ColorProfile* createMonitorProfile(QPoint const& globalPos);
    static kvlr_ColorProfile* createMonitorProfileFromId(unsigned int displayId);

    static void setOpenModeReadOnly(bool readOnly);
    static void setOverride_XYZ_Profile_Path(QString path);
    static void setOverride_LAB_Profile_Path(QString path);

    static QString profileBasePath(eProfileDomain domain);
    static ProfileList getInputProfileList(std::set<eColorSpace> const& spaces);
    static ProfileList getOutputProfileList(std::set<eColorSpace> const& spaces);
    static ProfileList getColorSpaceProfileList(std::set<eColorSpace> const& spaces);
    static ProfileList getProfileList(std::set<eProfileClass> const& classes, std::set<eColorSpace> const& spaces);
    static QString profileSRGBPath();
    static QString profileAdobeRGBPath();
    static QString profileGenericRGBPath();
    static QString profileIsoCoatedCMYKPath();
    static QString profileLabPath();

protected:
    kvlr_ColorProfile() = default;
    kvlr_ColorProfile(kvlr_ColorProfile const&) = default;
    kvlr_ColorProfile& operator=(kvlr_ColorProfile const&) = default;
};

#endif // KVLR_COLORPROFILE_H
