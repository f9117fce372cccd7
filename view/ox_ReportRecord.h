#ifndef OX_REPORTRECORD_H
#define OX_REPORTRECORD_H

#include <QString>
#include <QStringList>
#include <QVector>

#include "ExifInfo.h"
#include "ox_ReportPatch.h"

// Mean, maximum, standard deviation and count of the colour differences of
// a group of report rows.
struct ox_ReportSummary
{
    double mean = 0.0;
    double maximum = 0.0;
    double stdDev = 0.0;
    int count = 0;
};

// The data of one profile report: what the job says about the shot and the
// profile, one row per evaluated patch and the summaries. A copyable value.
class ox_ReportRecord
{
public:
    ox_ReportRecord();

    // Empty texts, lists and rows; colour-difference type 2; numbers and flags 0 / false.
    void clear();

    QString profileName;
    QString profileType;
    // 0 "ΔE 76", 1 "ΔE 94", 2 "ΔE 2000", 3 "ΔE 2000L".
    int deltaEType = 2;
    QString cameraName;
    QStringList shotFileNames;
    QVector<ExifInfo> exifData;
    QVector<ox_ReportPatch> patches;
    ox_ReportSummary all;
    // Patch type "BK", printed as "Reflection".
    ox_ReportSummary black;
    // Patch type "LC", printed as "Uniformity".
    ox_ReportSummary lightControl;
    bool passed = false;
    bool metamorfoze = false;
};

#endif // OX_REPORTRECORD_H
