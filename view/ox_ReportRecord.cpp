/*
 * Puts a report record into its empty state; the constructor runs the same reset, so a cleared
 * record equals a new one.
 */
#include "ox_ReportRecord.h"

ox_ReportRecord::ox_ReportRecord()
{
    clear();
}

void ox_ReportRecord::clear()
{
    profileName.clear();
    profileType.clear();
    deltaEType = 2;
    cameraName.clear();
    shotFileNames.clear();
    exifData.clear();
    patches.clear();
    all = ox_ReportSummary();
    black = ox_ReportSummary();
    lightControl = ox_ReportSummary();
    passed = false;
    metamorfoze = false;
}
