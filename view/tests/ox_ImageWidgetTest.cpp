/*
 * Drives the image view without a window: the tests set a size and a pixmap, call the paint and
 * mouse handlers directly, and read back scale, offset, cache and picked colours. Painting is part
 * of the set-up, since the tests read the fitted scale and the centred offset after a first paint.
 * A view point p and an image point are linked by (p - offset) / scale, and most position checks
 * rest on that. Test images are gradients whose colours encode the pixel position, and the raw
 * twin holds the same colours in 16 bits, so picked values show which pixel was read.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "RawImageIF.h"
#include "ViewTestSupport.h"
#include "kvlr_ColorMatchIF.h"
#include "kvlr_ColorProfileIF.h"
#include "ox_ImagePatchGridWidget.h"
#include "ox_Job.h"
#include "ox_targetInfo.h"

namespace {

// The view with its quick-profile state in reach.
class TestView : public ox_ImagePatchGridWidget
{
public:
    // Returned by reference so that a test can put the state to a known value first and then see
    // whether a call changes it.
    bool& quickProfileDirty() { return m_quickProfileDirty; }
    double& quickProfileBestDeltaE() { return m_quickProfileBestDeltaE; }
    QPoint offset() const { return m_offset; }
};

// An image whose pixel (x, y) has red x, green y and blue (x + y) mod 256.
QImage gradient(int width, int height)
{
    // Format_RGB32 stores one 32-bit QRgb per pixel, which is what makes the cast of the scan line
    // below valid.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    return image;
}

// A 16-bit raw image holding the same colours as the image, times 257.
std::unique_ptr<RawImageIF> rawOf(const QImage& image)
{
    // Three 16-bit channels per pixel, interleaved; the caller owns the result. If create gives
    // null, the loop is skipped and null is returned.
    std::unique_ptr<RawImageIF> raw(RawImageIF::create(unsigned(image.width()), unsigned(image.height()), 3, 16,
                                                       nullptr, nullptr, nullptr, 0, 0));
    for (int y = 0; raw && y < image.height(); ++y) {
        uint16_t* out = raw->scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // 255 * 257 = 65535, so an 8-bit value keeps its exact share of full scale: 200
            // becomes 51400, and 51400 / 65535 = 200 / 255. The tests can therefore compare raw
            // and shown colours within 1e-9.
            out[3 * x] = uint16_t(qRed(px) * 257);
            out[3 * x + 1] = uint16_t(qGreen(px) * 257);
            out[3 * x + 2] = uint16_t(qBlue(px) * 257);
        }
    }
    return raw;
}

void paintOnce(ox_ImageWidget& view)
{
    // The canvas is thrown away unread. The call is made for what painting changes in the view,
    // such as the fitted scale, the offset and the cached part.
    QImage canvas(int(view.width()), int(view.height()), QImage::Format_ARGB32);
    QPainter painter(&canvas);
    view.paint(&painter);
}

TEST(ImageWidget, RotationNormalisesAndAnEqualAngleChangesNothing)
{
    TestView view;
    struct Case {
        int angle;
        int shown;
    };
    // Angles are brought into 0 to 359 by whole turns: -90 + 360 = 270, 450 - 360 = 90, -450 + 720
    // = 270. The last case leaves the view at 270, which the equal-angle check below relies on.
    for (const Case& c : { Case{ -90, 270 }, Case{ 450, 90 }, Case{ 720, 0 }, Case{ -450, 270 } }) {
        view.setRotationAngle(c.angle);
        EXPECT_EQ(view.rotationAngle(), c.shown) << c.angle;
    }
    // Values that a real rotation would overwrite, so that their survival proves that setting 270
    // again did nothing.
    view.quickProfileDirty() = false;
    view.quickProfileBestDeltaE() = 2.5;
    view.setRotationAngle(270);
    EXPECT_FALSE(view.quickProfileDirty());
    EXPECT_EQ(view.quickProfileBestDeltaE(), 2.5);
    // 270 + 90 = 360 wraps to 0. A real change marks the quick profile dirty and puts the best
    // delta E back to its starting limit.
    view.setRotateCW();
    EXPECT_EQ(view.rotationAngle(), 0);
    EXPECT_TRUE(view.quickProfileDirty());
    EXPECT_EQ(view.quickProfileBestDeltaE(), ox_ImageWidget::c_quickDeltaELimit);
    view.setRotateCCW();
    EXPECT_EQ(view.rotationAngle(), 270);
}

TEST(ImageWidget, StartupFitAndZoomLimits)
{
    TestView view;
    // Without a pixmap the size is the invalid QSize(-1, -1), not 0 x 0.
    EXPECT_EQ(view.pixmapSize(), QSize(-1, -1));
    view.setWidth(1000);
    view.setHeight(800);
    const QPixmap pixmap = QPixmap::fromImage(gradient(3000, 2000));
    view.setPixmap(&pixmap);
    EXPECT_EQ(view.pixmapSize(), QSize(3000, 2000));
    paintOnce(view);
    // At 1 / 1.25^4 the image is still wider than the view.
    EXPECT_DOUBLE_EQ(view.scaleFactor(), 1.0 / std::pow(1.25, 5));
    // 1.25^5 is about 3.052, so 3000 / 3.052 gives 983 and 2000 / 3.052 gives 655. One step less,
    // 3000 / 2.441 = 1228, would not fit into 1000. The free space is halved and cut to whole
    // pixels: 17 / 2 gives 8, 145 / 2 gives 72.
    EXPECT_EQ(view.scaledImageSize(), QSize(983, 655));
    // Centred.
    EXPECT_EQ(view.offset(), QPoint(8, 72));

    // 3.5 lies less than one zoom step below the upper limit, so the step must stop at 4.0 instead
    // of passing it.
    view.setScaleFactor(3.5);
    view.setIncZoom();
    EXPECT_EQ(view.scaleFactor(), 4.0);
    // Taken at the limit: a further step changes neither the scale nor the cached part.
    const QRect cached = view.cachedRect();
    view.setIncZoom();
    EXPECT_EQ(view.scaleFactor(), 4.0);
    EXPECT_EQ(view.cachedRect(), cached);
    // The same at the lower end, where the step down from 0.06 stops at 0.05.
    view.setScaleFactor(0.06);
    view.setDecZoom();
    EXPECT_EQ(view.scaleFactor(), 0.05);
    // A zoom step keeps the image point under the view's centre in place.
    view.setScaleFactor(0.5);
    // The image point under the view's centre. Offsets are whole pixels, and at scale 0.5 one view
    // pixel spans two image pixels, hence the tolerance of 2.0 below.
    const QPointF centreImage = (QPointF(500, 400) - QPointF(view.offset())) / view.scaleFactor();
    view.setIncZoom();
    const QPointF after = (QPointF(500, 400) - QPointF(view.offset())) / view.scaleFactor();
    EXPECT_NEAR(after.x(), centreImage.x(), 2.0);
    EXPECT_NEAR(after.y(), centreImage.y(), 2.0);

    TestView small;
    small.setWidth(10);
    small.setHeight(10);
    // A null pixmap has no size to fit, and the automatic scale falls back to 1.0.
    const QPixmap empty;
    small.setPixmap(&empty);
    EXPECT_EQ(small.autoScaleFactor(), 1.0);
}

TEST(ImageWidget, FactorsAndPickingAtTheEdges)
{
    TestView view;
    struct Case {
        QVector<double> factors;
        bool pointer;
    };
    // A pointer is handed out for exactly three factors, one per channel; lists of 0, 2 and 4
    // entries give null.
    for (const Case& c : { Case{ {}, false }, Case{ { 1.0, 2.0 }, false }, Case{ { 1.0, 2.0, 3.0 }, true },
                           Case{ { 1.0, 2.0, 3.0, 4.0 }, false } }) {
        view.setImageRGBFactor(c.factors);
        EXPECT_EQ(view.imageRGBFactorPtr() != nullptr, c.pointer) << c.factors.size();
    }

    // Column 0 red, the rest black; the view shows it 1:1 at (0, 0).
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = 0; y < 100; ++y)
        image.setPixel(0, y, qRgb(255, 0, 0));
    const QPixmap pixmap = QPixmap::fromImage(image);
    view.setWidth(100);
    view.setHeight(100);
    view.setPixmap(&pixmap);
    paintOnce(view);
    // Fatal checks, because the points below are used as view and image coordinates at once, which
    // holds just at scale 1.0 and offset (0, 0).
    ASSERT_EQ(view.scaleFactor(), 1.0);
    ASSERT_EQ(view.offset(), QPoint(0, 0));
    // 25 samples, three of each row on the red column (two repeat the edge).
    const QVector<double> rgb = view.relativeRGB(QPoint(0, 0), 2);
    ASSERT_EQ(rgb.size(), 3);
    // Radius 2 makes a 5 x 5 square, and means run from 0 to 1: 15 of the 25 samples are full red,
    // so 15 / 25 = 0.6.
    EXPECT_DOUBLE_EQ(rgb[0], 0.6);
    EXPECT_DOUBLE_EQ(rgb[1], 0.0);
    // x = 100 is one past the last column. The picked point itself is not moved to the edge, as
    // its neighbours are, but gives an empty result.
    EXPECT_TRUE(view.relativeRGB(QPoint(100, 5), 2).isEmpty());
    // A negative radius still yields a colour, here the black around column 5.
    EXPECT_EQ(view.relativeRGB(QPoint(5, 5), -1), (QVector<double>{ 0.0, 0.0, 0.0 }));
    // A radius from a hand-edited settings file: the square is bounded, so any
    // radius past the bound gives one mean (the red share would grow with the
    // radius), and the largest int neither overflows nor takes for ever.
    const QVector<double> wide = view.relativeRGB(QPoint(50, 50), 1000);
    ASSERT_EQ(wide.size(), 3);
    EXPECT_GT(wide[0], 0.0);
    EXPECT_EQ(view.relativeRGB(QPoint(50, 50), 3000), wide);
    EXPECT_EQ(view.relativeRGB(QPoint(50, 50), std::numeric_limits<int>::max()), wide);
    // No raw data: no camera values.
    EXPECT_TRUE(view.relativeRaw(QPoint(5, 5)).isEmpty());

    // A loupe cut at the corner: the part outside the image keeps the background.
    const QImage cut = view.zoomedImage(QPoint(0, 0), QSize(10, 10));
    ASSERT_EQ(cut.size(), QSize(10, 10));
    EXPECT_EQ(cut.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(cut.pixel(6, 6), qRgb(0, 0, 0));
    EXPECT_EQ(cut.pixel(1, 1), ox_ImageWidget::contentBgrColor.rgb());
}

// The camera values under a view point are those of the pixel shown there, at every angle.
TEST(ImageWidget, RawValuesFollowTheShownPixelsAtEveryAngle)
{
    // Within 8 x 6 pixels no two share both red and green, so a wrong turn or a mirrored axis
    // reads a visibly different value.
    const QImage image = gradient(8, 6);
    // Declared outside the loop so that it outlives the views, which get a plain pointer to it.
    const std::unique_ptr<RawImageIF> raw = rawOf(image);
    const QPixmap pixmap = QPixmap::fromImage(image);
    for (int angle : { 0, 90, 180, 270 }) {
        SCOPED_TRACE(angle);
        TestView view;
        // A square view has room for the image lying (8 x 6) and standing (6 x 8).
        view.setWidth(8);
        view.setHeight(8);
        view.setRotationAngle(angle);
        view.setPixmap(&pixmap, raw.get());
        paintOnce(view);
        // Set after the paint, so that the fit at first painting cannot replace it; at 1:1 each
        // shown pixel is one image pixel.
        view.setScaleFactor(1.0);
        const QSize shown = view.scaledImageSize();
        ASSERT_EQ(shown, angle % 180 ? QSize(6, 8) : QSize(8, 6));
        int checked = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                // The shown image need not start at the view's corner, so the offset turns an
                // image position into a view point.
                const QPoint p = view.offset() + QPoint(x, y);
                const QVector<double> values = view.relativeRaw(p);
                // Radius 0 reads the single pixel without averaging, which is what the raw value
                // can be compared with.
                const QVector<double> rgb = view.relativeRGB(p, 0);
                ASSERT_EQ(values.size(), 3);
                ASSERT_EQ(rgb.size(), 3);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(values[c], rgb[c], 1e-9) << x << "," << y;
                ++checked;
            }
        EXPECT_EQ(checked, 48);
    }
}

// At zoom 4.0 a 4000 x 2667 shot is cached around the visible part only, and panning
// moves that part along.
TEST(ImageWidget, HighZoomCachesTheVisiblePart)
{
    const QImage image = gradient(4000, 2667);
    const std::unique_ptr<RawImageIF> raw = rawOf(image);
    const QPixmap pixmap = QPixmap::fromImage(image);
    TestView view;
    view.setWidth(1000);
    view.setHeight(800);
    view.setImageMovable(true);
    view.setPixmap(&pixmap, raw.get());
    paintOnce(view);
    view.setScaleFactor(4.0);
    paintOnce(view);
    // The whole image at this scale would be about 171 million pixels, some 680 MB at 4 bytes
    // each. The cache is therefore held to at most twice the view in both directions, 2000 x 1600.
    EXPECT_EQ(view.scaledImageSize(), QSize(16000, 10668));
    // The offset is where the image's corner lies in the view, so its negative is the view's
    // corner in scaled image coordinates, the system cachedRect uses.
    const QRect visible(-view.offset(), QSize(1000, 800));
    EXPECT_TRUE(view.cachedRect().contains(visible));
    EXPECT_LE(qint64(view.cachedRect().width()) * view.cachedRect().height(), qint64(2000) * 1600);

    // Pan far to the left and up with the mouse: the cache follows.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(900, 700), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The press sets the point from which the moves are measured, so it has to come first. The
    // three moves add up to (4500, 3600).
    view.mousePressEvent(&press);
    for (int step = 1; step <= 3; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(900 + 1500 * step, 700 + 1200 * step), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        view.mouseMoveEvent(&move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5400, 4300), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    view.mouseReleaseEvent(&release);
    paintOnce(view);
    const QRect moved(-view.offset(), QSize(1000, 800));
    // Cut to the image, because a pan may bring space beyond its edge into view, and there is
    // nothing to cache there.
    EXPECT_TRUE(view.cachedRect().contains(moved & QRect(QPoint(0, 0), view.scaledImageSize())));
    // Picking reads the right pixel, also far outside the cached part.
    const QPoint corner = moved.topLeft();
    // Points in scaled image coordinates. Dividing by the scale of 4 gives the image pixel:
    // (15990, 10660) is pixel (3997, 2665), so red is 3997 mod 256 = 157 and green 2665 mod 256 =
    // 105.
    for (const QPoint& q : { corner + QPoint(10, 10), corner + QPoint(990, 790), QPoint(100, 100),
                             QPoint(15990, 10660) }) {
        ASSERT_TRUE(QRect(QPoint(0, 0), view.scaledImageSize()).contains(q));
        const QVector<double> values = view.relativeRaw(q + view.offset());
        ASSERT_EQ(values.size(), 3);
        const int x = q.x() / 4;
        const int y = q.y() / 4;
        EXPECT_NEAR(values[0], (x % 256) / 255.0, 1e-9);
        EXPECT_NEAR(values[1], (y % 256) / 255.0, 1e-9);
    }
}

TEST(ImageWidget, ShowsTheShotThroughTheImageProfile)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(200, 120, 40));
    const std::unique_ptr<RawImageIF> raw = rawOf(image);
    const QPixmap pixmap = QPixmap::fromImage(image);
    TestView view;
    view.setWidth(40);
    view.setHeight(30);
    // With sRGB as default and as image profile the conversion should change next to nothing; the
    // tolerance of 2 levels leaves room for rounding in the transform.
    view.setDefaultRGBProfilePath(kvlr_ColorProfileIF::profileSRGBPath());
    view.setPixmap(&pixmap, raw.get());
    // A profile that is not sRGB changes the shown colours; sRGB keeps them.
    const QByteArray srgb = viewtest::srgbProfileBytes();
    std::unique_ptr<kvlr_ColorProfileIF> profile(kvlr_ColorProfileIF::createProfile(srgb));
    ASSERT_TRUE(profile);
    view.setImageProfile(*profile);
    ASSERT_TRUE(view.colorMatchToMonitor());
    ASSERT_TRUE(view.colorMatchToDefault());
    QImage canvas(40, 30, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    view.paint(&painter);
    // Ends painting before the canvas is read.
    painter.end();
    const QRgb shown = canvas.pixel(20, 15);
    EXPECT_NEAR(qRed(shown), 200, 2);
    EXPECT_NEAR(qGreen(shown), 120, 2);
    EXPECT_NEAR(qBlue(shown), 40, 2);
    const QVector<double> picked = view.relativeRGB(QPoint(20, 15), 1);
    ASSERT_EQ(picked.size(), 3);
    EXPECT_NEAR(picked[0] * 255.0, 200, 2);

    // Dropping the profile also drops the colour match built from it.
    view.clearImageProfile();
    EXPECT_FALSE(view.imageProfile());
    EXPECT_FALSE(view.colorMatchToMonitor());
}

TEST(ImageWidget, PanningAndDrops)
{
    TestView view;
    view.setWidth(200);
    view.setHeight(200);
    const QPixmap pixmap = QPixmap::fromImage(gradient(100, 100));
    view.setPixmap(&pixmap);
    paintOnce(view);
    const QPoint start = view.offset();
    // Not movable: the press is ignored.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Preset to accepted, so that a false afterwards can only come from the handler ignoring the
    // press.
    press.setAccepted(true);
    view.mousePressEvent(&press);
    EXPECT_FALSE(press.isAccepted());
    view.setImageMovable(true);
    view.mousePressEvent(&press);
    QMouseEvent move(QEvent::MouseMove, QPointF(62.4, 41.6), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    view.mouseMoveEvent(&move);
    // The move is (12.4, -8.4) and is rounded to whole pixels. Cutting 41.6 to 41 before
    // subtracting would give -9 instead of -8.
    EXPECT_EQ(view.offset(), start + QPoint(12, -8));
    EXPECT_EQ(view.visiblePos(QPoint(10, 10)), QPointF(view.offset()) + QPointF(10, 10) * view.scaleFactor());

    // The spy records from here on, so it must exist before the drop.
    QSignalSpy dropped(&view, &ox_ImageWidget::signalFileDropped);
    // The drop event keeps just a pointer to the mime data, which must therefore live as long as
    // the event.
    QMimeData file;
    file.setText(QStringLiteral("file:///tmp/some%20shot.dng"));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    view.dropEvent(&drop);
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).toString(), QStringLiteral("/tmp/some shot.dng"));
    QMimeData web;
    web.setText(QStringLiteral("https://example.org/shot.dng"));
    QDropEvent other(QPointF(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    view.dropEvent(&other);
    // Still the one signal from the local file: a web address is not passed on.
    EXPECT_EQ(dropped.count(), 1);
}

// A view whose job goes away forgets it: nothing later reaches the deleted job.
TEST(ImageWidget, LosingTheJobClearsIt)
{
    std::unique_ptr<ox_Job> job = viewtest::makeJob(
        viewtest::generatedTarget(QStringLiteral("Lost"), 2, 3, viewtest::generatedLab(6, 2), 2),
        jobtest::freshFolder(QStringLiteral("view")));
    TestView view;
    view.setWidth(50);
    view.setHeight(50);
    view.setJob(job.get());
    EXPECT_EQ(view.job(), job.get());
    const QPixmap pixmap = QPixmap::fromImage(gradient(30, 20));
    view.setPixmap(&pixmap);
    // Set to clean first, so that the dirty flag seen after the reset comes from losing the job.
    view.quickProfileDirty() = false;
    job.reset();
    EXPECT_EQ(view.job(), nullptr);
    EXPECT_TRUE(view.quickProfileDirty());
    paintOnce(view);
    // A start value that is no result, so that -1 shows the call wrote its answer for "no job".
    float score = 5.0f;
    view.doMeasurement(&score);
    EXPECT_EQ(score, -1.0f);
    view.setRotationAngle(90);
    EXPECT_EQ(view.rotationAngle(), 90);
}

} // namespace
