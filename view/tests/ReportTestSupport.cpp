/*
 * Builds a ready-made report record from a row count and a camera name, without a shot or a
 * measurement behind it. One loop fills the patch rows and gathers the sum and maximum of delta E,
 * from which the overall statistics are completed. The remaining values are constants, so equal
 * arguments give equal records.
 */
#include "ReportTestSupport.h"

#include <QColor>

namespace reporttest {

ox_ReportRecord record(int count, const QString& cameraName)
{
    ox_ReportRecord r;
    r.profileName = QStringLiteral("Studio Daylight");
    r.profileType = QStringLiteral("DNG");
    r.deltaEType = 2;
    r.cameraName = cameraName;
    r.shotFileNames << QStringLiteral("chart.dng");
    ExifInfo exif;
    exif.exposureTime = ExifInfo::Rational(1, 125);
    exif.fNumber = ExifInfo::Rational(8, 1);
    exif.isoSpeed = 100;
    exif.focalLength = ExifInfo::Rational(50, 1);
    r.exifData << exif;
    double sum = 0.0;
    for (int i = 1; i <= count; ++i) {
        ox_ReportPatch p;
        p.index = i;
        // Pads to two digits without cutting longer numbers: row 7 is "Q07", row 100 is "Q100".
        p.name = QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0'));
        // Six hues repeat: row 1 gets 1/6, row 6 gets 0.
        const double hue = double(i % 6) / 6.0;
        const QColor c = QColor::fromHsvF(hue, 0.8, 0.9);
        p.referenceDisplayColor[0] = c.redF();
        p.referenceDisplayColor[1] = c.greenF();
        p.referenceDisplayColor[2] = c.blueF();
        p.measuredDisplayColor[0] = c.redF() * 0.95;
        p.measuredDisplayColor[1] = c.greenF() * 0.95;
        p.measuredDisplayColor[2] = c.blueF() * 0.95;
        p.deviceColor[0] = 0.25;
        p.deviceColor[1] = 0.5;
        p.deviceColor[2] = 0.75;
        p.referenceLab[0] = 50.0;
        p.referenceLab[1] = 10.0;
        p.referenceLab[2] = -10.0;
        p.measuredLab[0] = 50.5;
        p.measuredLab[1] = 9.5;
        p.measuredLab[2] = -10.25;
        p.deltaE = i / 10.0;
        p.toleranceColor = i % 3 == 0 ? QColor(Qt::red) : QColor(Qt::green);
        p.deltaL = 0.5;
        p.deltaA = -0.5;
        p.deltaB = -0.25;
        p.deltaC = 0.125;
        p.deltaH = 0.0;
        p.passed = i % 3 != 0;
        r.patches << p;
        sum += p.deltaE;
        // Delta E grows with the row number, so the last row holds the maximum.
        r.all.maximum = p.deltaE;
    }
    r.all.count = count;
    // Guards the division for an empty record; 24 rows give 30.0 / 24 = 1.25.
    r.all.mean = count > 0 ? sum / count : 0.0;
    r.all.stdDev = 0.5;
    r.metamorfoze = true;
    r.passed = false;
    return r;
}

} // namespace reporttest
