#pragma once

// Small files that decode to huge pictures: PNGs of black pixels, the same
// inside an icon file and as an SVG's embedded image.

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

// Bits written from the lowest up, as deflate packs them.
class DeflateBits
{
public:
    void put(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (m_used == 0)
                m_bytes.append('\0');
            if (value & (1u << i))
                m_bytes[m_bytes.size() - 1] = char(quint8(m_bytes.at(m_bytes.size() - 1)) | (1u << m_used));
            m_used = (m_used + 1) % 8;
        }
    }
    // A Huffman code goes out from its highest bit.
    void putCode(quint32 code, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            put((code >> i) & 1u, 1);
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    int m_used = 0;
};

// A zlib stream of count zero bytes (count >= 1) in one block of fixed codes:
// a literal zero, then copies of the byte before (258 bytes for 13 bits).
inline QByteArray zlibZeros(qint64 count)
{
    DeflateBits bits;
    bits.put(1, 1);          // last block
    bits.put(1, 2);          // fixed codes
    bits.putCode(0x30, 8);   // literal 0
    qint64 left = count - 1;
    while (left > 0) {
        const int length = int(qMin<qint64>(left, 258));
        if (length < 3) {
            for (int i = 0; i < length; ++i)
                bits.putCode(0x30, 8);
        } else if (length == 258) {
            bits.putCode(0xc5, 8);   // code 285
            bits.putCode(0, 5);      // distance 1
        } else {
            // Length codes 257..284 with their extra bits (RFC 1951, 3.2.5).
            static const int kBase[] = { 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                         35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227 };
            static const int kExtra[] = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                          3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5 };
            int k = 27;
            while (kBase[k] > length)
                --k;
            const int symbol = 257 + k;
            if (symbol < 280)
                bits.putCode(quint32(symbol - 256), 7);
            else
                bits.putCode(quint32(0xc0 + symbol - 280), 8);
            bits.put(quint32(length - kBase[k]), kExtra[k]);
            bits.putCode(0, 5);
        }
        left -= length;
    }
    bits.putCode(0, 7);   // end of block
    // Adler-32 of zeros: a stays 1, b adds it once per byte.
    const quint32 adler = (quint32(count % 65521) << 16) | 1u;
    return QByteArray("\x78\x01", 2) + bits.bytes() + pngBigEndian(adler);
}

// A PNG of width x height black pixels in 8-bit RGB: Qt decodes it at four
// bytes a pixel.
inline QByteArray rgbPictureBomb(int width, int height)
{
    const QByteArray header =
        pngBigEndian(quint32(width)) + pngBigEndian(quint32(height)) + QByteArray("\x08\x02\x00\x00\x00", 5);
    const qint64 rows = (qint64(width) * 3 + 1) * height;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlibZeros(rows)) +
           pngChunk("IEND", QByteArray());
}

// An icon file of one entry that holds png; its directory says 256 x 256.
inline QByteArray iconHolding(const QByteArray& png)
{
    auto le16 = [](int v) { return QByteArray(1, char(v & 0xff)) + QByteArray(1, char((v >> 8) & 0xff)); };
    auto le32 = [&](quint32 v) { return le16(int(v & 0xffff)) + le16(int(v >> 16)); };
    const QByteArray directory = le16(0) + le16(1) + le16(1);
    const QByteArray entry = QByteArray(4, '\0') + le16(1) + le16(32) + le32(quint32(png.size())) + le32(6 + 16);
    return directory + entry + png;
}

// An SVG of 100 x 100 that shows an image given by href (a data URI or a path).
inline QByteArray svgShowing(const QByteArray& href)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"100\" height=\"100\"><image width=\"100\" height=\"100\" xlink:href=\"" +
           href + "\"/></svg>";
}

inline QByteArray svgShowingPng(const QByteArray& png)
{
    return svgShowing("data:image/png;base64," + png.toBase64());
}

} // namespace testsupport
