#ifndef KVLR_COLORPROFILEDCPIF_H
#define KVLR_COLORPROFILEDCPIF_H

#include "kvlr_ColorProfileIF.h"

class kvlr_ColorImageIF;

// DNG camera profile: the profile interface plus camera RGB to XYZ image conversion.
class kvlr_ColorProfileDCPIF : public kvlr_ColorProfileIF
{
public:
    ~kvlr_ColorProfileDCPIF() override = default;

    // Converts camera RGB in src to 16-bit XYZ in dst; wbGains may be null.
    virtual bool matchImage(kvlr_ColorImageIF const& src, kvlr_ColorImageIF& dst, double const* wbGains) const = 0;

    // Folder from which raw converters read camera profiles, ending in "/".
    static QString dcpProfileBasePath();
    // The readable "*.dcp" files of that folder, sorted by name.
    static ProfileList getDcpProfileList();
};

#endif // KVLR_COLORPROFILEDCPIF_H
