#ifndef OX_REPORTPATCH_H
#define OX_REPORTPATCH_H

#include <QColor>
#include <QString>

// One evaluated patch of a profile report. Colours in display form are 0..1;
// device colour is the chart-image sample over 65535.
class ox_ReportPatch
{
public:
    int index = 0; // 1-based row number
    QString name;
    double deviceColor[3] = { 0.0, 0.0, 0.0 };
    double measuredLab[3] = { 0.0, 0.0, 0.0 };
    double measuredDisplayColor[3] = { 0.0, 0.0, 0.0 };
    double referenceLab[3] = { 0.0, 0.0, 0.0 };
    double referenceDisplayColor[3] = { 0.0, 0.0, 0.0 };
    double deltaE = 0.0;
    QColor toleranceColor;
    // Lightness, a*, b*, chroma and hue parts: measured minus reference.
    double deltaL = 0.0;
    double deltaA = 0.0;
    double deltaB = 0.0;
    double deltaC = 0.0;
    double deltaH = 0.0;
    // The patch meets its Metamorfoze criterion.
    bool passed = false;
    // A grey-balance patch: the white-balance patch or a grey.
    bool neutral = false;
};

#endif // OX_REPORTPATCH_H
