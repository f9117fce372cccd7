#pragma once

// A whole PNG of width x height black pixels at one bit each: a small file
// that decodes to a huge picture.

#include <QByteArray>
#include <QtGlobal>

namespace testsupport {

inline quint32 pngCrc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

inline QByteArray pngBigEndian(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

inline QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type) + data;
    return pngBigEndian(quint32(data.size())) + typed + pngBigEndian(pngCrc32(typed));
}

inline QByteArray pictureBomb(int width, int height)
{
    // Width, height, one bit per sample, grey, deflate, no filter choice, no interlace.
    const QByteArray header =
        pngBigEndian(quint32(width)) + pngBigEndian(quint32(height)) + QByteArray("\x01\x00\x00\x00\x00", 5);
    // Each row: filter byte 0, then width bits of zero.
    const QByteArray rows(int((qint64(width + 7) / 8 + 1) * height), '\0');
    // qCompress gives a zlib stream after a four-byte length.
    const QByteArray stream = qCompress(rows, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", stream) +
           pngChunk("IEND", QByteArray());
}

} // namespace testsupport
