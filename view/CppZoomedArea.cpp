#include "CppZoomedArea.h"

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QPainter>
#include <QRect>

#include "OstrelQt.h"
#include "ox_ShownNumber.h"

namespace {

// Side of one sample pixel on screen, in item pixels.
const int kPixelSize = 8;
// Sample cut from the shot, in shot pixels.
const int kSampleSide = 32;
const int kMaxByte = 255;
const int kPercent = 100;
const int kPercentWidth = 5;
const int kHexBase = 16;

// round(value * 255) with halves up, kept within a byte.
unsigned byteOf(const QVector<double>& values, int channel)
{
    if (values.size() <= channel)
        return 0;
    const double scaled = std::floor(values[channel] * kMaxByte + 0.5);
    return unsigned(std::min(double(kMaxByte), std::max(0.0, scaled)));
}

// "%1%" of the percentage in the window's number format, five wide with one decimal and blanks
// before it; empty without that channel.
QString percentText(const QVector<double>& values, int channel)
{
    if (values.size() <= channel)
        return QString();
    return QStringLiteral("%1%").arg(ox_shownNumber(values[channel] * kPercent, 1), kPercentWidth, QLatin1Char(' '));
}

} // namespace

CppZoomedArea::CppZoomedArea(QQuickItem* parent)
    : QQuickPaintedItem(parent),
      magnifiedImage(kSampleSide * kPixelSize, kSampleSide * kPixelSize, QImage::Format_RGB32),
      pixelSize(kPixelSize),
      sampleSize(kSampleSide, kSampleSide)
{
    // Defined contents until the first sample arrives.
    magnifiedImage.fill(Qt::black);
    OstrelSingleton.setZoomedArea(this);
}

CppZoomedArea::~CppZoomedArea()
{
    if (OstrelSingleton.zoomedArea() == this)
        OstrelSingleton.setZoomedArea(nullptr);
}

int CppZoomedArea::getSampleWidth() const { return int(std::lround(sampleSize.width() * double(pixelSize))); }

int CppZoomedArea::getSampleHeight() const { return int(std::lround(sampleSize.height() * double(pixelSize))); }

void CppZoomedArea::setPixels(const QImage& sample, const QVector<double>& values)
{
    sampleImage = sample;
    pixelValues = values;
    updateImage();
    update(QRect());
}

void CppZoomedArea::updateImage()
{
    if (sampleImage.width() != sampleSize.width() || sampleImage.height() != sampleSize.height())
        return;
    magnifiedImage = sampleImage.scaled(getSampleWidth(), getSampleHeight(), Qt::IgnoreAspectRatio,
                                        Qt::FastTransformation);
    // The sample's middle pixel lies under the picked point.
    centerPixel = QPoint(int(std::lround(sampleSize.width() * 0.5)) * pixelSize,
                         int(std::lround(sampleSize.height() * 0.5)) * pixelSize);

    const unsigned word = 0xFF000000u | (byteOf(pixelValues, 0) << 16) | (byteOf(pixelValues, 1) << 8) |
                          byteOf(pixelValues, 2);
    pixelColor = QLatin1Char('#') + QString::number(word, kHexBase);
    pixelRed = percentText(pixelValues, 0);
    pixelGreen = percentText(pixelValues, 1);
    pixelBlue = percentText(pixelValues, 2);
    emit signalPixelChanged();
}

void CppZoomedArea::paint(QPainter* painter)
{
    if (!sampleImage.isNull())
        painter->drawImage(0, 0, magnifiedImage);
}
