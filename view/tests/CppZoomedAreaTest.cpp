// The loupe: magnified sample, centre square, colour and percentage texts.
#include <QColor>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "CppZoomedArea.h"

namespace {

// A 32 by 32 black sample whose pixel (16, 16) is red.
QImage redCentreSample(QSize size = QSize(32, 32))
{
    QImage sample(size, QImage::Format_RGB32);
    sample.fill(Qt::black);
    // An even side has no exact middle; index 16 of 0..31 is the lower right of the four middle
    // pixels, the one the loupe takes as its centre.
    sample.setPixel(16, 16, qRgb(255, 0, 0));
    return sample;
}

TEST(CppZoomedArea, FixedSizesBeforeAnySample)
{
    // The sizes hold without a sample: 32 sample pixels of 8 screen pixels each make 256.
    CppZoomedArea loupe;
    EXPECT_EQ(loupe.getPixelSize(), 8);
    EXPECT_EQ(loupe.getSampleWidth(), 256);
    EXPECT_EQ(loupe.getSampleHeight(), 256);
    EXPECT_EQ(loupe.getCenterPixelx(), 0);
    EXPECT_EQ(loupe.getCenterPixely(), 0);
    EXPECT_TRUE(loupe.getPixelColor().isEmpty());
    EXPECT_EQ(loupe.property("sampleWidth").toInt(), 256);

    // Nothing is painted before the first sample.
    QImage canvas(256, 256, QImage::Format_RGB32);
    // White appears neither in the black and red sample nor in an untouched loupe's expected
    // output, so a changed pixel would reveal painting.
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is read.
        QPainter painter(&canvas);
        loupe.paint(&painter);
    }
    EXPECT_EQ(canvas.pixel(128, 128), qRgb(255, 255, 255));
}

TEST(CppZoomedArea, ColourAndPercentTexts)
{
    struct Case
    {
        const char* name;
        QVector<double> values;
        const char* color;
        const char* red;
        const char* green;
        const char* blue;
    };
    // The colour is #AARRGGBB with each channel clamped to 0..1 and rounded: 0.25 x 255 = 63.75
    // gives 64, hex 40. The texts keep the unclamped value, so 1.5 reads 150.0%, and are padded on
    // the left to six characters. A missing value counts as 0 in the colour but leaves its text
    // empty.
    const Case cases[] = {
        { "three values", { 0.5, 0.25, 1.0 }, "#ff8040ff", " 50.0%", " 25.0%", "100.0%" },
        { "two values", { 1.0, 0.0 }, "#ffff0000", "100.0%", "  0.0%", "" },
        { "no value", {}, "#ff000000", "", "", "" },
        { "out of range clamps", { 1.5, -0.2, 0.999 }, "#ffff00ff", "150.0%", "-20.0%", " 99.9%" },
        // A German window writes a decimal comma.
        { "German", { 0.978, 0.0, 1.0 }, "#fff900ff", " 97,8%", "  0,0%", "100,0%" },
    };
    // Holds the default locale, which is process-wide, so that it can be put back for the tests
    // that follow. The checks in the loop are EXPECTs, which do not leave the function, so a
    // failed one still reaches the restore.
    const QLocale before;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QLocale::setDefault(QLatin1String(k.name) == QLatin1String("German") ? QLocale(QLocale::German, QLocale::Germany)
                                                                             : QLocale(QLocale::English));
        CppZoomedArea loupe;
        // The spy must exist before setPixels, since it counts only signals sent after it is
        // connected.
        QSignalSpy changed(&loupe, &CppZoomedArea::signalPixelChanged);
        loupe.setPixels(redCentreSample(), k.values);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(loupe.getPixelColor(), QLatin1String(k.color));
        EXPECT_EQ(loupe.getPixelRed(), QLatin1String(k.red));
        EXPECT_EQ(loupe.getPixelGreen(), QLatin1String(k.green));
        EXPECT_EQ(loupe.getPixelBlue(), QLatin1String(k.blue));
        EXPECT_EQ(loupe.property("pixelColor").toString(), QLatin1String(k.color));
    }
    QLocale::setDefault(before);
}

TEST(CppZoomedArea, CentrePixelBecomesAnEightPixelBlock)
{
    CppZoomedArea loupe;
    loupe.setPixels(redCentreSample(), { 1.0, 0.0, 0.0 });
    // Sample index 16 times 8 screen pixels gives 128, the top left corner of the magnified centre
    // pixel.
    EXPECT_EQ(loupe.getCenterPixelx(), 128);
    EXPECT_EQ(loupe.getCenterPixely(), 128);

    QImage canvas(256, 256, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        loupe.paint(&painter);
    }
    // The stored magnified image and the painted canvas must agree. The cast gives both list
    // elements one pointer type, without which the list's type could not be deduced.
    for (const QImage* image : { &loupe.getMagnifiedImage(), static_cast<const QImage*>(&canvas) }) {
        ASSERT_EQ(image->size(), QSize(256, 256));
        // The red block spans 128..135 in both directions. Its corners must be pure red and the
        // pixels just outside, at 127 and 136, pure black, which rules out smoothing and a shift
        // by one.
        EXPECT_EQ(QColor(image->pixel(128, 128)), QColor(Qt::red));
        EXPECT_EQ(QColor(image->pixel(135, 135)), QColor(Qt::red));
        EXPECT_EQ(QColor(image->pixel(127, 128)), QColor(Qt::black));
        EXPECT_EQ(QColor(image->pixel(136, 135)), QColor(Qt::black));
        EXPECT_EQ(QColor(image->pixel(128, 136)), QColor(Qt::black));
    }

    // A sample of another size leaves everything as it was and says nothing.
    QSignalSpy changed(&loupe, &CppZoomedArea::signalPixelChanged);
    // One column short of the required 32 by 32 is enough for the sample to be refused.
    QImage other(31, 32, QImage::Format_RGB32);
    other.fill(Qt::green);
    loupe.setPixels(other, { 0.0, 1.0, 0.0 });
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(loupe.getPixelColor(), QStringLiteral("#ffff0000"));
    // This test sets no locale, so either decimal sign is removed before comparing: "  0.0%" and "
    // 0,0%" both become "  00%".
    EXPECT_EQ(loupe.getPixelGreen().remove(QLatin1Char(',')).remove(QLatin1Char('.')), QStringLiteral("  00%"));
    // Point (130, 130) lies inside the centre block; it would be green had the refused sample been
    // taken.
    EXPECT_EQ(QColor(loupe.getMagnifiedImage().pixel(130, 130)), QColor(Qt::red));
}

} // namespace
