#ifndef OX_JOBEXPERTSETTINGS_H
#define OX_JOBEXPERTSETTINGS_H

#include <QMap>
#include <QString>
#include <QStringList>

#include "ox_jobExpertSettingsIF.h"
#include "ox_settingItem.h"

class QDomElement;

// The eight expert options of a job, keyed by their XML names. Owns its
// items; a copy gets items of its own. GUI thread only.
class ox_jobExpertSettings : public ox_jobExpertSettingsIF
{
public:
    ox_jobExpertSettings();
    ox_jobExpertSettings(const ox_jobExpertSettings& other);
    ox_jobExpertSettings& operator=(const ox_jobExpertSettings& other);
    ~ox_jobExpertSettings() override;

    // Replaces every item by the default table.
    void resetDefaults();
    // Effective value of the item stored under xmlName; empty when none.
    QString getItemValue(const QString& xmlName) const;

    QString profileTypeCamera() const override;
    QString profileTypeC1() const override;
    QString profileTypeICC() const override;
    QString profileOptimization() const override;
    QString qualityControl() const override;
    QString shading() const override;
    QString batchMode() const override;
    QString illuminantCamera() const override;
    QString illuminantICC() const override;
    QString exposureOffset() const override;
    QString whitePoint() const override;
    QString connectionSpace() const override;
    QString grayWeight() const override;
    QString observer() const override;
    bool useCustomInfo() const override;

    int profileTypeCameraVal() const override;
    int profileTypeC1Val() const override;
    bool profileTypeC1IsPhoto() const override;
    bool profileTypeC1IsFilmStd() const override;
    int profileTypeICCVal() const override;
    int profileOptimizationVal() const override;
    int illuminantCameraVal() const override;
    csContext::Illuminant illuminantICCVal() const override;
    double exposureOffsetVal() const override;
    bool connectionSpaceXYZ() const override;
    int grayWeightVal() const override;
    int observerVal() const override;
    bool autoExposureIsOn() const override;

    // Sets the value (temporary when asked) of the first item whose uiName is
    // name; locks are not consulted. Unknown names change nothing.
    void valueChanged(const QString& name, const QString& value, bool temporary);
    // Sets the lock of the first item whose uiName is name, unless fixed.
    void lockChanged(const QString& name, bool locked);
    void clearTemporaries();

    // Lock roll-ups per group (a group without items counts as locked).
    bool allAllLocked() const;
    bool c1iccAllLocked() const;
    bool iccAllLocked() const;
    bool cameraAllLocked() const;
    bool c1AllLocked() const;
    // Whether every item that counts for the given kinds is locked.
    bool isAllLocked(bool ignoreCamera, bool ignoreC1, bool ignoreIcc, bool spectral) const;
    bool removeAllTab() const { return true; }

    // The expert page's XML: "<expertSettings>\n", the shown options in rank
    // order, "</expertSettings>\n". profileKind "DCP", "C1" or "ICC" shows
    // that kind only, empty shows all, anything else none.
    QString makeUIXMLString(bool hideLocked, bool spectral, QString profileKind) const;
    // The ExpertSettings element of job and set files.
    QString makeExportXMLString() const;
    // Reads values and locks from an ExpertSettings element; a missing,
    // repeated or empty element leaves its option as it was.
    void readFromXML(QDomElement element);
    // The first item whose stored value is none of its option's choices (an
    // ICC illuminant may also be one of customIlluminants); null when every
    // value is one of them.
    const ox_settingItem* unlistedItem(const QStringList& customIlluminants) const;

    bool customInfo = false;
    QMap<QString, ox_settingItem*> items;

private:
    void freeItems();
    void copyItemsFrom(const ox_jobExpertSettings& other);
    bool groupAllLocked(const QString& group) const;
};

#endif // OX_JOBEXPERTSETTINGS_H
