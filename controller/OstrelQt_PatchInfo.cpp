// The hover card ("qaPatchInfo") and the colour-picker loupe ("qaColorPicker")
// fed by the shot view's reports, the profiling stage of the profiling page,
// and whether the current chart file is an ICC profile.
#include "OstrelQt.h"

#include <QDebug>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QVector>

#include "OstrelQtItems.h"
#include "ox_Job.h"
#include "ox_Settings.h"
#include "ox_ShownNumber.h"
#include "TraceLog.h"

namespace {

// setProfilingStage compares this text exactly; any other stage, an empty one included, counts as
// not quality control.
const char kQualityControlStage[] = "Quality Control";
const int kHexBase = 16;

// Two lower-case hexadecimal digits for 0..255 ("0" before a single digit).
QString int2Hex(int value)
{
    // 10 gives "a" and becomes "0a"; 255 gives "ff" and needs no padding. Without the leading zero
    // colorText would build strings of varying length that are no colour.
    const QString digits = QString::number(value, kHexBase);
    return value < kHexBase ? QLatin1Char('0') + digits : digits;
}

QString colorText(const QColor& color)
{
    // The alpha part is dropped: red 255, green 10, blue 0 reads "#ff0a00".
    return QLatin1Char('#') + int2Hex(color.red()) + int2Hex(color.green()) + int2Hex(color.blue());
}

// One decimal, as the user reads it in the chosen language.
QString oneDecimal(double value) { return ox_shownNumber(value, 1); }

} // namespace

void OstrelQt::catchPatchInfo(bool show, int x, int y, bool isGrey, const QColor& refColor, const QColor& profColor,
                              double refL, double refA, double refB, double refC, double refH, double profL,
                              double profA, double profB, double profC, double profH, double delL, double delA,
                              double delB, double delC, double delH, double delE, double avgDE, double maxDE)
{
    // The loupe takes precedence: while it is visible the hover card is kept hidden, even when the
    // view asks to show it.
    const bool visible = show && !qaColorPicker.value(QStringLiteral("visible")).toBool();
    qaPatchInfo.insert(QStringLiteral("visible"), visible);
    qaPatchInfo.insert(QStringLiteral("x"), x);
    qaPatchInfo.insert(QStringLiteral("y"), y);
    // A hidden card gets only its visibility and position; the readings of the last shown patch
    // stay in the map until the next visible report replaces them.
    if (!visible)
        return;
    qaPatchInfo.insert(QStringLiteral("isGrey"), isGrey);
    qaPatchInfo.insert(QStringLiteral("refColor"), colorText(refColor));
    qaPatchInfo.insert(QStringLiteral("profColor"), colorText(profColor));
    // Each map key stands beside its value, so all of these readings take the same one-decimal
    // form. The average and the maximum are left out because they may have to be blank.
    const struct
    {
        const char* key;
        double value;
    } readings[] = {
        { "refL", refL },   { "refA", refA },   { "refB", refB },   { "refC", refC },   { "refH", refH },
        { "profL", profL }, { "profA", profA }, { "profB", profB }, { "profC", profC }, { "profH", profH },
        { "delL", delL },   { "delA", delA },   { "delB", delB },   { "delC", delC },   { "delH", delH },
        { "delE", delE },
    };
    for (const auto& reading : readings)
        qaPatchInfo.insert(QLatin1String(reading.key), oneDecimal(reading.value));
    // An average or maximum that is zero or negative is published as an empty string instead of a
    // number.
    qaPatchInfo.insert(QStringLiteral("avgDE"), avgDE > 0.0 ? oneDecimal(avgDE) : QString());
    qaPatchInfo.insert(QStringLiteral("maxDE"), maxDE > 0.0 ? oneDecimal(maxDE) : QString());
}

void OstrelQt::catchColorPicker(int x, int y)
{
    // The position is stored before the check, so it stays current while the loupe is hidden.
    qaColorPicker.insert(QStringLiteral("x"), x);
    qaColorPicker.insert(QStringLiteral("y"), y);
    if (!qaColorPicker.value(QStringLiteral("visible")).toBool() || !m_zoomedArea || !m_imageWidget)
        return;
    const QPoint point(x, y);
    const QImage sample = m_imageWidget->zoomedImage(point, m_zoomedArea->getSampleSize());
    // The picker radius is read from the settings at each report, so a changed radius counts from
    // the next one.
    const QVector<double> values = m_imageWidget->relativeRGB(point, ox_Settings::instance()->pickerRadius());
    // Without a shot there is nothing to magnify.
    if (!sample.isNull())
        m_zoomedArea->setPixels(sample, values);
}

void OstrelQt::toggleColorPicker(bool)
{
    // The new state comes from the stored one, not from the argument. A missing entry reads as
    // false, so the first toggle shows the loupe.
    qaColorPicker.insert(QStringLiteral("visible"), !qaColorPicker.value(QStringLiteral("visible")).toBool());
}

void OstrelQt::hideColorPicker() { qaColorPicker.insert(QStringLiteral("visible"), false); }

void OstrelQt::setProfilingStage(QString stage)
{
    profilingStage = stage;
    const bool qualityControl = stage == QLatin1String(kQualityControlStage);
    // catchPatchInfo hides the card while the loupe is visible, so the loupe has to go for patch
    // readings to appear during quality control.
    if (qualityControl)
        hideColorPicker();
    // The stage is already stored above, so getProfilingStage answers correctly even when there is
    // no image widget.
    if (m_imageWidget) {
        m_imageWidget->setGridMovable(!qualityControl);
        m_imageWidget->setLightnessControlVisible(!qualityControl);
        // Quality control compares absolute Lab values; in the other stages they are relative to
        // the white.
        m_imageWidget->setRenderingIntentToLab(qualityControl ? kvlr_ColorWorldIF::eRI_AbsoluteColorimetric
                                                              : kvlr_ColorWorldIF::eRI_RelativeColorimetric);
        // Leaving quality control goes back to the shot's own profile. On entering it the image
        // profile is left alone here; setCompareProfileActiveChecked sets the created or the
        // compared one.
        if (!qualityControl)
            m_imageWidget->setImageProfileFromShot();
    }
    qCDebug(lcTrace) << "PROFILING STAGE:" << stage;
}

QString OstrelQt::getProfilingStage() { return profilingStage; }

// Without a current job the answer is false.
bool OstrelQt::isChartImageFileICC() { return m_currentJob && m_currentJob->isChartImageFileICC(); }
