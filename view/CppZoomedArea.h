#ifndef CPPZOOMEDAREA_H
#define CPPZOOMEDAREA_H

#include <QImage>
#include <QPoint>
#include <QQuickPaintedItem>
#include <QSize>
#include <QString>
#include <QVector>

// The colour picker's loupe (QML type CppZoomedArea, module "CppZoomedArea"
// 1.0): paints a 32 by 32 sample of the shown shot enlarged eight times
// without smoothing and publishes the picked colour as a colour text and as
// red, green and blue percentages. The controller hands it the sample and the
// colour; the constructor stores the item in the controller. GUI thread only.
class CppZoomedArea : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(int pixelSize READ getPixelSize NOTIFY signalPixelChanged)
    Q_PROPERTY(QString pixelColor READ getPixelColor NOTIFY signalPixelChanged)
    Q_PROPERTY(int sampleWidth READ getSampleWidth NOTIFY signalPixelChanged)
    Q_PROPERTY(int sampleHeight READ getSampleHeight NOTIFY signalPixelChanged)
    Q_PROPERTY(int centerPixelx READ getCenterPixelx NOTIFY signalPixelChanged)
    Q_PROPERTY(int centerPixely READ getCenterPixely NOTIFY signalPixelChanged)
    Q_PROPERTY(QString pixelRed READ getPixelRed NOTIFY signalPixelChanged)
    Q_PROPERTY(QString pixelGreen READ getPixelGreen NOTIFY signalPixelChanged)
    Q_PROPERTY(QString pixelBlue READ getPixelBlue NOTIFY signalPixelChanged)

public:
    explicit CppZoomedArea(QQuickItem* parent = nullptr);
    // Leaves the controller's loupe pointer null when it points here.
    ~CppZoomedArea() override;

    // Keeps copies of the sample and of the colour (red, green, blue in 0..1,
    // fewer for a point outside the shot), updates the image and the texts and
    // repaints.
    void setPixels(const QImage& sample, const QVector<double>& values);
    // Magnified image, centre and texts from the stored sample and values;
    // a sample of another size than getSampleSize() changes nothing.
    void updateImage();
    void paint(QPainter* painter) override;

    int getPixelSize() const { return pixelSize; }
    QString getPixelColor() const { return pixelColor; }
    int getSampleWidth() const;
    int getSampleHeight() const;
    int getCenterPixelx() const { return centerPixel.x(); }
    int getCenterPixely() const { return centerPixel.y(); }
    QString getPixelRed() const { return pixelRed; }
    QString getPixelGreen() const { return pixelGreen; }
    QString getPixelBlue() const { return pixelBlue; }
    // Size of the sample in shot pixels that the loupe expects.
    QSize getSampleSize() const { return sampleSize; }
    const QImage& getMagnifiedImage() const { return magnifiedImage; }

signals:
    void signalPixelChanged();

private:
    QImage magnifiedImage;
    int pixelSize;
    QSize sampleSize;
    QString pixelColor;
    QPoint centerPixel;
    QString pixelRed;
    QString pixelGreen;
    QString pixelBlue;
    QImage sampleImage;
    QVector<double> pixelValues;
};

#endif // CPPZOOMEDAREA_H
