// CGATS writers of CollectData: the text is built in memory, locale-free, and
// written through a temporary file, so a failed write leaves no partial file.
#include "CollectData.h"

#include <charconv>
#include <cstring>
#include <new>
#include <string>

#include "AtomicFile.h"
#include "ColorConversions.h"

namespace {

// Most R_ columns the flag-driven mSave accepts; a set with more is refused. The other spectral
// writer stops its heading at kMaxSpectralValues instead.
const int kMaxWrittenSpectral = 119;

// printf("%<width>.<precision>f") in the C locale.
void appendFixed(std::string* out, double v, int width, int precision)
{
    // The largest double has 309 digits before the point, so 400 bytes also hold the sign, the
    // point and the 4 decimals that are the most used here.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, precision);
    // A failed conversion counts as length 0, so the column is still there but holds blanks.
    const size_t len = res.ec == std::errc() ? size_t(res.ptr - buf) : 0;
    // The width is a minimum and longer text is not cut: with width 6 and precision 3, 5 becomes
    // one blank and 5.000, while 100 becomes 100.000.
    if (len < size_t(width))
        out->append(size_t(width) - len, ' ');
    out->append(buf, len);
}

// Three colour components as "%6.3f\t" each.
void appendTriple(std::string* out, double a, double b, double c)
{
    for (double v : {a, b, c}) {
        appendFixed(out, v, 6, 3);
        *out += "\t";
    }
}

// printf("%d") and printf("%0<width>d").
void appendInt(std::string* out, long long v, int zeroWidth = 0)
{
    char buf[32];
    const bool negative = v < 0;
    // Subtracting from 0 in unsigned arithmetic gives the magnitude even of the smallest long
    // long, whose signed negation would overflow.
    const unsigned long long mag = negative ? 0ULL - (unsigned long long)v : (unsigned long long)v;
    const auto res = std::to_chars(buf, buf + sizeof(buf), mag);
    const int digits = int(res.ptr - buf);
    if (negative)
        out->push_back('-');
    // The sign counts towards the width, as in printf: -7 with width 4 gives a pad of 2 and the
    // text -007.
    const int pad = zeroWidth - digits - (negative ? 1 : 0);
    if (pad > 0)
        out->append(size_t(pad), '0');
    out->append(buf, size_t(digits));
}

// printf("%04X").
void appendHex4(std::string* out, int v)
{
    char buf[16];
    // The cast makes a negative number come out as its two's complement pattern instead of with a
    // minus sign. Since to_chars writes lower case, 26 goes from 1a to 1A and then to 001A.
    const auto res = std::to_chars(buf, buf + sizeof(buf), (unsigned)v, 16);
    const int digits = int(res.ptr - buf);
    for (int k = 0; k < digits; ++k) {
        if (buf[k] >= 'a' && buf[k] <= 'f')
            buf[k] = char(buf[k] - 'a' + 'A');
    }
    if (digits < 4)
        out->append(size_t(4 - digits), '0');
    out->append(buf, size_t(digits));
}

// Stops at the NUL or at capacity, whichever comes first, so a field filled to its last byte is
// not read past its end.
void appendText(std::string* out, const char* text, size_t capacity)
{
    out->append(text, strnlen(text, capacity));
}

// Number of spectral values a spectrum holds, 0 for an unusable geometry.
int spectralCount(const SPECTRUM& s)
{
    // This test has to come first because a step of 0 would divide by zero below.
    if (s.step <= 0 || s.end < s.start)
        return 0;
    // Both ends count, hence the + 1: 380 to 730 in steps of 10 gives 350 / 10 + 1 = 36 values.
    const long long n = (static_cast<long long>(s.end) - s.start) / s.step + 1;
    return n > kMaxSpectralValues ? kMaxSpectralValues : int(n);
}

bool isIgnored(const G_COLOR& e)
{
    return e.control[0] == 'I';
}

// The writers call this with the finished text, so an error met while building it returns before
// path is touched.
int writeText(const char* path, const std::string& text)
{
    return WriteFileAtomically(path, text.data(), text.size());
}

} // namespace

// Writes the columns chosen by flags in a fixed order, which the heading block and the row loop
// each spell out. A column added, moved or dropped in one must change in the other too, or values
// end up under the wrong heading. The numbers are written as stored, with no check that the set
// really has them.
int CollectData::mSave(const char* path, int flags, int commentNumber, const char* extraLine)
{
    if (mCount <= 0 || !mEntries)
        return kResultEmptyOrNotSpectral;
    try {
        // Kept within 0..kMaxDeviceChannels because it bounds the loops over the device values
        // below.
        const int channels = mChannels < 0 ? 0
                             : mChannels > kMaxDeviceChannels ? kMaxDeviceChannels : mChannels;
        // Extra KEYWORD columns are the last mKeywordCount channels.
        const int keywordColumns = mKeywordCount < 0 ? 0
                                   : mKeywordCount > channels ? channels : mKeywordCount;
        // With 6 channels and 2 keyword columns these are channels 4 and 5. Their names are looked
        // up by channel, in mColumnNames[4] and mColumnNames[5].
        const int firstKeyword = channels - keywordColumns;
        const int firstExtra = (flags & (kSaveRGB | kSaveCMY)) ? 3 : 4;
        // The first entry decides whether spectra are written and which wavelengths head the
        // columns, while each row follows its own entry. The entries must therefore share one
        // geometry, as mSpectralAlign gives them.
        const SPECTRUM& first = mEntries[0].spectrum;
        const bool spectral = (flags & kSaveSpectral) && first.end > 0;

        std::string t;
        t += "Reference File\n\nKEYWORD\tCONTROL\nKEYWORD\tSAMPLE_LOC\n";
        if (flags & kSaveKeywordColumns) {
            for (int k = firstKeyword; k < channels; ++k) {
                t += "KEYWORD\t";
                appendText(&t, mColumnNames[k], kColumnNameSize);
                t += "\n";
            }
            t += "\n";
        }
        t += "PATCHES ";
        appendInt(&t, mCount);
        t += "\n\n";
        if (commentNumber > 0) {
            t += "\nBEGIN_COMMENT\n";
            appendInt(&t, commentNumber);
            t += "\nEND_COMMENT\n";
        }
        if (extraLine) {
            t += "\n";
            t += extraLine;
            t += "\n";
        }

        t += "\nBEGIN_DATA_FORMAT\n";
        if (flags & kSaveSampleID)
            t += "SAMPLE_ID\t";
        if (flags & kSaveSampleLoc)
            t += "SAMPLE_LOC\t";
        if (flags & kSaveControl)
            t += "CONTROL\t";
        if (flags & kSaveCMYK)
            t += "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\t";
        if (flags & kSaveCMY)
            t += "CMY_C\tCMY_M\tCMY_Y\t";
        if (flags & kSaveRGB)
            t += "RGB_R\tRGB_G\tRGB_B\t";
        // MCH0 is channel 3 and is named just for RGB or CMY, where that channel is not already
        // the K column. The others are channel k + 3: a CMYK set with 6 channels gets MCH1 and
        // MCH2, which matches a row loop over channels 4 and 5.
        if (flags & kSaveExtraChannels) {
            static const char* const kExtraNames[] = {"MCH0\t", "MCH1\t", "MCH2\t", "MCH3\t",
                                                      "MCH4\t"};
            if ((flags & (kSaveRGB | kSaveCMY)) && channels > 3)
                t += kExtraNames[0];
            for (int k = 1; k < 5; ++k) {
                if (channels > k + 3)
                    t += kExtraNames[k];
            }
        }
        if (flags & kSaveDE2000)
            t += "DE2000\t";
        if (flags & kSaveKeywordColumns) {
            for (int k = firstKeyword; k < channels; ++k) {
                appendText(&t, mColumnNames[k], kColumnNameSize);
                t += "\t";
            }
        }
        if (spectral) {
            // A step of 0 or less would keep the heading loop below from ending.
            if (first.step <= 0)
                return kResultTooManySpectral;
            // A range that ends before it starts counts as 0 and gets no columns. 300 to 900 in
            // steps of 5 gives 121 and is refused.
            const long long count =
                first.end >= first.start
                    ? (static_cast<long long>(first.end) - first.start) / first.step + 1 : 0;
            if (count > kMaxWrittenSpectral)
                return kResultTooManySpectral;
            for (long long w = first.start; w <= first.end; w += first.step) {
                t += "R_";
                appendInt(&t, w);
                t += "\t";
            }
        }
        if (flags & kSaveXYZ)
            t += "XYZ_X\tXYZ_Y\tXYZ_Z\t";
        if (flags & kSaveLab)
            t += "LAB_L\tLAB_A\tLAB_B\t";
        if (flags & kSaveLCh)
            t += "LCH_L\tLCH_C\tLCH_H\t";
        t += "\nEND_DATA_FORMAT\n\nBEGIN_DATA\n";

        for (int i = 0; i < mCount; ++i) {
            const G_COLOR& e = mEntries[i];
            // The position used for unnamed entries runs on over skipped ones, so the written
            // numbers can have gaps.
            if ((flags & kSaveSkipIgnored) && isIgnored(e))
                continue;
            if (flags & kSaveSampleID) {
                appendInt(&t, e.sampleID, 4);
                t += "\t";
            }
            if (flags & kSaveSampleLoc) {
                if (e.name[0])
                    appendText(&t, e.name, sizeof(e.name));
                else
                    appendInt(&t, i + 1);
                t += "\t";
            }
            if (flags & kSaveControl) {
                // The N goes to the file alone; the entry keeps its blank control.
                if (e.control[0])
                    appendText(&t, e.control, sizeof(e.control));
                else
                    t += "N";
                t += "\t";
            }
            if (flags & kSaveCMYK) {
                for (int k = 0; k < 4; ++k) {
                    appendFixed(&t, e.device[k], 5, 2);
                    t += "\t";
                }
            }
            if (flags & kSaveCMY) {
                for (int k = 0; k < 3; ++k) {
                    appendFixed(&t, e.device[k], 5, 2);
                    t += "\t";
                }
            }
            if (flags & kSaveRGB) {
                for (int k = 0; k < 3; ++k) {
                    appendFixed(&t, e.device[k], 5, 2);
                    t += "\t";
                }
            }
            if (flags & kSaveExtraChannels) {
                for (int k = firstExtra; k < channels; ++k) {
                    appendFixed(&t, e.device[k], 5, 2);
                    t += "\t";
                }
            }
            if (flags & kSaveDE2000) {
                appendFixed(&t, e.dE, 5, 2);
                t += "\t";
            }
            if (flags & kSaveKeywordColumns) {
                for (int k = firstKeyword; k < channels; ++k) {
                    appendFixed(&t, e.device[k], 5, 2);
                    t += "\t";
                }
            }
            if (spectral) {
                const int n = spectralCount(e.spectrum);
                for (int k = 0; k < n; ++k) {
                    appendFixed(&t, e.spectrum.values[k], 7, 4);
                    t += "\t";
                }
            }
            if (flags & kSaveXYZ) {
                appendTriple(&t, e.XYZ.X, e.XYZ.Y, e.XYZ.Z);
            }
            if (flags & kSaveLab) {
                appendTriple(&t, e.Lab.L, e.Lab.a, e.Lab.b);
            }
            if (flags & kSaveLCh) {
                appendTriple(&t, e.LCh.L, e.LCh.C, e.LCh.h);
            }
            t += "\n";
        }
        t += "END_DATA\n";
        return writeText(path, t);
    } catch (const std::bad_alloc&) {
        return kResultOutOfMemory;
    }
}

// Picks the fields from the spaces of the set: RGB device values when the device space is RGB,
// even if colorimetry is present, otherwise XYZ and Lab. Rows are named C0, C1 and so on after the
// index.
int CollectData::mSave(const char* path)
{
    if (mCount <= 0 || !mEntries)
        return kResultEmptyOrNotSpectral;
    const bool rgb = mDeviceSpace == kSpaceRGB;
    const bool colorimetric = mDeviceSpace == kSpaceXYZ || mDeviceSpace == kSpaceLab ||
                              mColorSpace == kSpaceXYZ || mColorSpace == kSpaceLab;
    if (!rgb && !colorimetric)
        return kResultBadSpace;
    try {
        std::string t = "Reference File\n";
        if (rgb) {
            t += "NUMBER_OF_FIELDS\t4\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tRGB_R\tRGB_G\tRGB_B\r"
                 "END_DATA_FORMAT\n\n";
        } else {
            t += "NUMBER_OF_FIELDS\t7\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tXYZ_X\tXYZ_Y\tXYZ_Z\t"
                 "LAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n\n";
        }
        t += "BEGIN_DATA\n";
        for (int i = 0; i < mCount; ++i) {
            t += "C";
            appendInt(&t, i);
            if (rgb) {
                for (int k = 0; k < 3; ++k) {
                    t += "\t";
                    appendFixed(&t, mEntries[i].device[k], 5, 2);
                }
            } else {
                // mXYZ_Entry delivers XYZ whichever colorimetric form the set holds, and Lab is
                // derived from that XYZ, so the two triples agree.
                XYZCol xyz;
                const int err = mXYZ_Entry(i, &xyz);
                if (err != kResultOK)
                    return err;
                LABCol lab;
                XYZ2Lab(&xyz, &lab);
                const float values[6] = {xyz.X, xyz.Y, xyz.Z, lab.L, lab.a, lab.b};
                for (float v : values) {
                    t += "\t";
                    appendFixed(&t, v, 5, 2);
                }
            }
            t += "\n";
        }
        t += "END_DATA\n";
        return writeText(path, t);
    } catch (const std::bad_alloc&) {
        return kResultOutOfMemory;
    }
}

// Fixed layout of CMYK, spectrum if present, XYZ and Lab. The int does nothing except select this
// overload. XYZ and Lab are written as stored, not converted as in mSave(path), so both must be
// filled in beforehand.
int CollectData::mSave(const char* path, int /*flag*/)
{
    if (mCount <= 0 || !mEntries)
        return kResultEmptyOrNotSpectral;
    try {
        const SPECTRUM& first = mEntries[0].spectrum;
        const bool spectral = first.end >= 1;
        std::string t = "Reference File\n\nKEYWORD\tSAMPLE_LOC\nKEYWORD\tCONTROL\nPATCHES ";
        appendInt(&t, mCount);
        t += "\n\n";
        // The 13 fields are 3 for identification, 4 for CMYK, 3 for XYZ and 3 for Lab. The
        // spectral branch writes no field count.
        if (!spectral) {
            t += "NUMBER_OF_FIELDS\t13\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_LOC\tCONTROL\t"
                 "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B\n"
                 "END_DATA_FORMAT\n\n";
        } else {
            t += "\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_LOC\tCONTROL\tCMYK_C\tCMYK_M\tCMYK_Y\t"
                 "CMYK_K\t";
            if (first.step > 0) {
                int written = 0;
                // Ends at the last wavelength or after kMaxSpectralValues columns, the same cap
                // that spectralCount puts on the rows.
                for (long long w = first.start;
                     w <= first.end && written < kMaxSpectralValues; w += first.step, ++written) {
                    t += "R_";
                    appendInt(&t, w);
                    t += "\t";
                }
            }
            t += "XYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n\n";
        }
        t += "BEGIN_DATA\n";
        for (int i = 0; i < mCount; ++i) {
            G_COLOR& e = mEntries[i];
            // This changes the set as well as the file: after a spectral save, blank controls hold
            // N. A save without spectra leaves them blank.
            if (spectral && !e.control[0])
                std::strcpy(e.control, "N");
            // A named entry gets its 1-based position and its name. An unnamed one gets its
            // 0-based index twice, in hex and in decimal: index 26 is written as 001A and 26.
            if (e.name[0]) {
                appendInt(&t, i + 1);
                t += "\t";
                appendText(&t, e.name, sizeof(e.name));
            } else {
                appendHex4(&t, i);
                t += "\t";
                appendInt(&t, i);
            }
            t += "\t";
            appendText(&t, e.control, sizeof(e.control));
            t += "\t";
            for (int k = 0; k < 4; ++k) {
                appendFixed(&t, e.device[k], 3, 0);
                t += "\t";
            }
            if (spectral) {
                const int n = spectralCount(e.spectrum);
                for (int k = 0; k < n; ++k) {
                    appendFixed(&t, e.spectrum.values[k], 7, 4);
                    t += "\t";
                }
            }
            const float values[6] = {e.XYZ.X, e.XYZ.Y, e.XYZ.Z, e.Lab.L, e.Lab.a, e.Lab.b};
            for (int k = 0; k < 6; ++k) {
                appendFixed(&t, values[k], 5, 2);
                // The last value carries the line end itself, so these rows have no trailing tab.
                t += k < 5 ? "\t" : "\n";
            }
        }
        t += "END_DATA\n";
        return writeText(path, t);
    } catch (const std::bad_alloc&) {
        return kResultOutOfMemory;
    }
}
