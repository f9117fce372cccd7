/*
 * Builds the 8-bit display pictures from the decoded samples in rawImage. A plain picture is made
 * for any kind, and a 16-bit raw decode also gets a pretty one, stretched per channel between its
 * extreme values and gamma-curved. The stretch parameters stay in the pretty members, so
 * convertToPrettyColor can later map single colors the same way; it refuses until
 * createPixmapFromRawImage has set them. The rawImage, kind and isRaw members must be filled in
 * before the pictures are made.
 */
#include "Image.h"

#include <cmath>
#include <vector>

#include <QDebug>

#include "nColor2RGB.h"
#include "TraceLog.h"

namespace {

const double kPrettyExponent = 1.0 / 2.2;
// Colorants of the separated preview, as 8-bit sRGB: cyan, magenta, yellow, black.
const int kSeparatedColorants[4][3] = {
    { 0, 255, 255 },
    { 255, 0, 255 },
    { 255, 255, 0 },
    { 40, 40, 40 },
};

// Negative bases are raised to 0 because pow of a negative number with a fractional exponent is
// NaN. With minimum 1000, maximum 5000 and exponent 1/2.2, the sample 3000 gives 0.5 and then
// about 0.73, which the table stores as 186.
double stretch(double v, int minimum, double scale, double exponent)
{
    const double base = (v - minimum) * scale;
    return std::pow(base > 0.0 ? base : 0.0, exponent);
}

int roundHalfAway(double v)
{
    return static_cast<int>(v < 0.0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

uint8_t floatTo8Bit(float v)
{
    // Written as a negation so that NaN also ends up as 0 and never reaches the cast.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Sample c of a pixel as a fraction of full scale; channels the image lacks are 0.
double fraction(const RawImage& raw, int x, int y, int c)
{
    if (c >= raw.channels())
        return 0.0;
    switch (raw.type()) {
    case 1: return raw.at8(x, y, c) / 255.0;
    case 2: return raw.at(x, y, c) / 65535.0;
    case 3: return raw.atFP(x, y, c);
    default: return 0.0;
    }
}

// 8-bit display value of sample c; channels the image lacks are 0.
uint8_t display8(const RawImage& raw, int x, int y, int c)
{
    if (c >= raw.channels())
        return 0;
    switch (raw.type()) {
    case 1: return static_cast<uint8_t>(raw.at8(x, y, c));
    case 2: return static_cast<uint8_t>(raw.atto8(x, y, c));
    case 3: return floatTo8Bit(raw.atFP(x, y, c));
    default: return 0;
    }
}

} // namespace

void Image::createPixmapFromRawImage()
{
    const int width = rawImage.width();
    const int height = rawImage.height();
    QImage display(width, height, QImage::Format_RGB32);
    // A null picture of nonzero size means its memory could not be had; the earlier pictures are
    // then kept. An empty rawImage passes this test and ends with empty pictures.
    if (display.isNull() && width > 0 && height > 0)
        return;
    QImage pretty;

    int minima[3] = { 0, 0, 0 };
    int maxima[3] = { 0, 0, 0 };
    if (isRaw && rawImage.type() == 2 && rawImage.extremeValues(minima, maxima, 3)) {
        for (int c = 0; c < 3; ++c) {
            // A constant channel has no range to stretch: it shows its level on the full scale.
            const bool flat = maxima[c] <= minima[c];
            // A channel that is 1000 throughout gets minimum 0 and scale 1/65535, so it shows as
            // 38 of 255 and the division by a zero range is avoided.
            prettyMin[c] = flat ? 0 : minima[c];
            prettyMax[c] = maxima[c];
            prettyScale[c] = flat ? 1.0 / 65535.0 : 1.0 / (maxima[c] - minima[c]);
        }
        prettyExponent = kPrettyExponent;
        prettyMapped = true;
        pretty = QImage(width, height, QImage::Format_RGB32);
        if (pretty.isNull() && width > 0 && height > 0)
            return;
    }

    // Stretch tables of 16-bit samples, one per channel.
    std::vector<uint8_t> prettyTable;
    // The tables replace a pow call per sample with a lookup.
    if (!pretty.isNull()) {
        // Samples lie between each channel's minimum and maximum; other entries stay 0.
        prettyTable.assign(3 * 65536, 0);
        for (int c = 0; c < 3; ++c)
            for (int v = prettyMin[c]; v <= prettyMax[c]; ++v)
                prettyTable[static_cast<size_t>(c) * 65536 + static_cast<size_t>(v)] = static_cast<uint8_t>(
                    roundHalfAway(stretch(v, prettyMin[c], prettyScale[c], prettyExponent) * 255.0));
    }

    nColor2RGB separated(4);
    for (unsigned int i = 0; i < 4; ++i)
        separated.setPrimary(i, kSeparatedColorants[i][0], kSeparatedColorants[i][1], kSeparatedColorants[i][2]);

    // The row loop still runs for these kinds, drawing nothing but reporting progress and honoring
    // a cancel.
    if (kind != KindRGB && kind != KindSeparated) {
        qCDebug(lcTrace, "wrong _rawImageType!");
        display.fill(Qt::black);
    }
    const int channels = rawImage.channels();
    for (int y = 0; y < height; ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(display.scanLine(y));
        if (kind == KindSeparated) {
            for (int x = 0; x < width; ++x) {
                double coverage[4];
                for (int c = 0; c < 4; ++c)
                    coverage[c] = fraction(rawImage, x, y, c);
                int r = 0;
                int g = 0;
                int b = 0;
                separated.convert(coverage, r, g, b);
                out[x] = qRgb(r, g, b);
            }
        } else if (kind == KindRGB) {
            if (rawImage.type() == 2 && channels >= 3 && !pretty.isNull()) {
                // One pass gives both pictures.
                const uint16_t* in = rawImage.scanLine(y);
                QRgb* outPretty = reinterpret_cast<QRgb*>(pretty.scanLine(y));
                // The three tables lie one after the other, 65536 entries apart, so a sample is
                // itself the index.
                const uint8_t* t0 = prettyTable.data();
                const uint8_t* t1 = t0 + 65536;
                const uint8_t* t2 = t1 + 65536;
                for (int x = 0; x < width; ++x, in += channels) {
                    out[x] = qRgb(in[0] >> 8, in[1] >> 8, in[2] >> 8);
                    outPretty[x] = qRgb(t0[in[0]], t1[in[1]], t2[in[2]]);
                }
            } else if (rawImage.type() == 2 && channels >= 3) {
                const uint16_t* in = rawImage.scanLine(y);
                for (int x = 0; x < width; ++x, in += channels)
                    out[x] = qRgb(in[0] >> 8, in[1] >> 8, in[2] >> 8);
            } else if (rawImage.type() == 1 && channels >= 3) {
                const uint8_t* in = rawImage.scanLine8(y);
                for (int x = 0; x < width; ++x, in += channels)
                    out[x] = qRgb(in[0], in[1], in[2]);
            } else {
                // Takes float samples and images with fewer than three channels; a one-channel
                // image therefore appears in red, as its green and blue are 0.
                for (int x = 0; x < width; ++x)
                    out[x] = qRgb(display8(rawImage, x, y, 0), display8(rawImage, x, y, 1),
                                  display8(rawImage, x, y, 2));
            }
        }
        // Continues from where decoding stopped: with the end values 0.5 and 1.0 and 100 rows, the
        // 50th row reports 0.75.
        reportProgress(decodeEndProgress + (y + 1.0) / height * (pixmapEndProgress - decodeEndProgress));
        if (cancelRequested())
            return;
    }
    // Assigned once all rows are done, so a cancel leaves both earlier pictures in place, although
    // the stretch parameters may already be new.
    pixmap = display;
    prettyPixmap = pretty;
}

// Takes fractions of full scale and multiplies them by 65535, because prettyMin and prettyScale
// are in 16-bit sample units. Results are not limited at the top: a value above the channel's
// maximum comes out greater than 1.
bool Image::convertToPrettyColor(double* values, int count) const
{
    if (count > 3 || !values || !prettyMapped || rawImage.channels() < count)
        return false;
    for (int c = 0; c < count; ++c)
        values[c] = stretch(values[c] * 65535.0, prettyMin[c], prettyScale[c], prettyExponent);
    return true;
}
