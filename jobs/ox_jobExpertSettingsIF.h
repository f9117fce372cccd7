#ifndef OX_JOBEXPERTSETTINGSIF_H
#define OX_JOBEXPERTSETTINGSIF_H

#include <QString>

#include "csContext.h"

// A job's expert options as texts and as the values the engine takes.
class ox_jobExpertSettingsIF
{
public:
    virtual ~ox_jobExpertSettingsIF() = default;

    // Effective texts of the options; empty for an option the settings lack.
    virtual QString profileTypeCamera() const = 0;
    virtual QString profileTypeC1() const = 0;
    virtual QString profileTypeICC() const = 0;
    virtual QString profileOptimization() const = 0;
    virtual QString qualityControl() const = 0;
    virtual QString shading() const = 0;
    virtual QString batchMode() const = 0;
    virtual QString illuminantCamera() const = 0;
    virtual QString illuminantICC() const = 0;
    virtual QString exposureOffset() const = 0;
    virtual QString whitePoint() const = 0;
    virtual QString connectionSpace() const = 0;
    virtual QString grayWeight() const = 0;
    virtual QString observer() const = 0;
    virtual bool useCustomInfo() const = 0;

    // Decoded values; a text matching no row gives the last row's value.
    virtual int profileTypeCameraVal() const = 0;
    virtual int profileTypeC1Val() const = 0;
    virtual bool profileTypeC1IsPhoto() const = 0;
    virtual bool profileTypeC1IsFilmStd() const = 0;
    virtual int profileTypeICCVal() const = 0;
    virtual int profileOptimizationVal() const = 0;
    virtual int illuminantCameraVal() const = 0;
    virtual csContext::Illuminant illuminantICCVal() const = 0;
    virtual double exposureOffsetVal() const = 0;
    virtual bool connectionSpaceXYZ() const = 0;
    virtual int grayWeightVal() const = 0;
    virtual int observerVal() const = 0;
    virtual bool autoExposureIsOn() const = 0;
};

#endif // OX_JOBEXPERTSETTINGSIF_H
