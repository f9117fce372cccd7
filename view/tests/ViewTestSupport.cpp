/*
 * Makes synthetic chart shots together with the targets and jobs that measure them. One list of
 * Lab colours feeds both sides: writeChartTiff paints it into a picture, and generatedTarget
 * writes it as reference text. makeJob wraps the target in a job, loadShot brings the picture in,
 * and placeGrid then lays the grid with the geometry that ChartShot used for drawing. The picture
 * reaches the TIFF writer through file-level variables, so two charts must not be written at the
 * same time.
 */
#include "ViewTestSupport.h"

#include <cmath>

#include <QDir>
#include <QSignalSpy>
#include <QStringList>

#include <lcms2.h>

#include "Config.h"
#include "PatchGridIF.h"
#include "PlatformLocale.h"
#include "TestTools.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_targetInfo.h"

namespace viewtest {

namespace {

const char kColorCheckerFile[] = "/usr/share/color/argyll/ref/ColorChecker.cie";
// Limit for each single wait for a signal, not for the whole load.
const int kLoadWaitMs = 60000;
// 16-bit sample used in all three channels, about 4.6 % of full scale.
const uint16_t kGround = 3000;

// Lab (D50) to sRGB through LittleCMS, relative colorimetric; 16-bit or 8-bit output.
class LabToSrgb
{
public:
    explicit LabToSrgb(cmsUInt32Number format)
    {
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        // Without both profiles there is no transform, and convert() then does nothing. The
        // profiles can be closed below because the finished transform no longer needs them.
        if (lab && srgb)
            m_transform = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, format, INTENT_RELATIVE_COLORIMETRIC, 0);
        if (lab)
            cmsCloseProfile(lab);
        if (srgb)
            cmsCloseProfile(srgb);
    }
    ~LabToSrgb()
    {
        if (m_transform)
            cmsDeleteTransform(m_transform);
    }
    // A copy would delete the same transform a second time.
    LabToSrgb(const LabToSrgb&) = delete;
    LabToSrgb& operator=(const LabToSrgb&) = delete;

    // Writes three samples of the width chosen by the constructor's format. Without a transform,
    // out stays untouched, which is why the callers preset it to zero.
    void convert(const Lab& in, void* out) const
    {
        const cmsCIELab lab = { in.L, in.a, in.b };
        if (m_transform)
            cmsDoTransform(m_transform, &lab, out, 1);
    }

private:
    cmsHTRANSFORM m_transform = nullptr;
};

// The picture handed to writeTiff, which takes a plain function.
const std::vector<uint16_t>* sPixels = nullptr;
uint32_t sWidth = 0;

// Looks up one sample in interleaved RGB rows. With a width of 408, x = 2, y = 1, c = 1 gives (408
// + 2) * 3 + 1 = 1231.
double pixelValue(uint32_t x, uint32_t y, int c)
{
    return (*sPixels)[(size_t(y) * sWidth + x) * 3 + size_t(c)];
}

} // namespace

std::vector<Lab> colorCheckerLab()
{
    std::vector<Lab> result;
    // LittleCMS reads the file's numbers with the C library's locale.
    const platform::CNumericScope cNumbers;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, kColorCheckerFile);
    // An unreadable reference file gives an empty list, so callers have to check the size.
    if (!it8)
        return result;
    for (const char row : { 'A', 'B', 'C', 'D' })
        for (int c = 1; c <= 6; ++c) {
            const char name[4] = { row, '0', char('0' + c), 0 };
            result.push_back({ cmsIT8GetDataDbl(it8, name, "LAB_L"), cmsIT8GetDataDbl(it8, name, "LAB_A"),
                               cmsIT8GetDataDbl(it8, name, "LAB_B") });
        }
    cmsIT8Free(it8);
    return result;
}

std::vector<Lab> generatedLab(int count, int greys)
{
    std::vector<Lab> colours;
    const int coloured = count - greys;
    for (int k = 0; k < coloured; ++k) {
        // The steps 37 and 13 share no factor with 45 and 30, so lightness runs through 35 to 79
        // and chroma through 10 to 39 before either repeats. For k = 1 this gives L 72, chroma 23
        // and hue 137.5 degrees.
        const double L = 35.0 + (k * 37) % 45;
        const double chroma = 10.0 + (k * 13) % 30;
        const double hue = std::fmod(k * 137.5, 360.0) * M_PI / 180.0;
        colours.push_back({ L, chroma * std::cos(hue), chroma * std::sin(hue) });
    }
    // Even steps from 95 down to 25: four greys get 95, 71.67, 48.33 and 25. The max() avoids
    // dividing by zero for a single grey, which gets 95.
    for (int k = 0; k < greys; ++k)
        colours.push_back({ 95.0 - k * (70.0 / std::max(greys - 1, 1)), 0.0, 0.0 });
    return colours;
}

// The grid starts half a gap outside the first patch, so each cell is patch + gap wide. With the
// default sizes the corners span (24, 24) to (384, 264), and the first patch begins 6 pixels
// inside its cell. The index is not checked and must be 0 to 3.
QPoint ChartShot::corner(int i) const
{
    const int x0 = margin - gap / 2;
    const int y0 = margin - gap / 2;
    const int x1 = x0 + columns * (patch + gap);
    const int y1 = y0 + rows * (patch + gap);
    const QPoint corners[4] = { QPoint(x0, y0), QPoint(x1, y0), QPoint(x0, y1), QPoint(x1, y1) };
    return corners[i];
}

QPoint ChartShot::centre(int column, int row) const
{
    return QPoint(margin + column * (patch + gap) + patch / 2, margin + row * (patch + gap) + patch / 2);
}

bool writeChartTiff(const QString& path, const ChartShot& shot)
{
    const LabToSrgb toSrgb(TYPE_RGB_16);
    std::vector<uint16_t> pixels(size_t(shot.width()) * size_t(shot.height()) * 3, kGround);
    for (int r = 0; r < shot.rows; ++r)
        for (int c = 0; c < shot.columns; ++c) {
            const size_t index = size_t(r) * size_t(shot.columns) + size_t(c);
            // Patches without a colour in the list keep the ground colour.
            if (index >= shot.lab.size())
                continue;
            uint16_t rgb[3] = { 0, 0, 0 };
            toSrgb.convert(shot.lab[index], rgb);
            const QPoint topLeft(shot.margin + c * (shot.patch + shot.gap), shot.margin + r * (shot.patch + shot.gap));
            for (int y = 0; y < shot.patch; ++y)
                for (int x = 0; x < shot.patch; ++x) {
                    uint16_t* px = &pixels[(size_t(topLeft.y() + y) * size_t(shot.width()) + size_t(topLeft.x() + x)) * 3];
                    std::copy(rgb, rgb + 3, px);
                }
        }
    TiffFixture fixture;
    fixture.width = uint32_t(shot.width());
    fixture.height = uint32_t(shot.height());
    fixture.samples = 3;
    fixture.bits = 16;
    fixture.rowsPerStrip = 64;
    fixture.make = "Ostrel";
    fixture.model = "Ostrel ChartCam";
    const QByteArray icc = srgbProfileBytes();
    fixture.icc.assign(icc.begin(), icc.end());
    // pixelValue reads the local buffer through this pointer, so it is set just before writing and
    // cleared afterwards, before the buffer goes away.
    sPixels = &pixels;
    sWidth = fixture.width;
    const bool ok = writeTiff(path.toStdString(), fixture, pixelValue);
    sPixels = nullptr;
    return ok;
}

QByteArray srgbProfileBytes()
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (!srgb)
        return QByteArray();
    cmsUInt32Number size = 0;
    QByteArray bytes;
    // The first call, without a buffer, only reports the size needed; the second fills the bytes.
    // A failure in either leaves the result empty.
    if (cmsSaveProfileToMem(srgb, nullptr, &size) && size > 0) {
        bytes.resize(int(size));
        if (!cmsSaveProfileToMem(srgb, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(srgb);
    return bytes;
}

QRgb srgbOf(const Lab& lab)
{
    // Built at the first call and kept, since tests convert many single colours.
    static const LabToSrgb toSrgb(TYPE_RGB_8);
    uint8_t rgb[3] = { 0, 0, 0 };
    toSrgb.convert(lab, rgb);
    return qRgb(rgb[0], rgb[1], rgb[2]);
}

// Needs at least rows * columns entries in lab, which is indexed unchecked. The caller receives a
// new object and has to hand it on, normally to makeJob.
ox_targetInfo* generatedTarget(const QString& name, int rows, int columns, const std::vector<Lab>& lab, int greys,
                               const QStringList& codes)
{
    const int count = rows * columns;
    QString definition = QStringLiteral("IS12642\nORIGINATOR \"view tests\"\nDESCRIPTOR \"generated\"\n"
                                        "CREATED \"2026\"\nKEYWORD \"CONTROL\"\nNUMBER_OF_FIELDS 3\n"
                                        "BEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_LOC\tCONTROL\nEND_DATA_FORMAT\n"
                                        "NUMBER_OF_SETS %1\nBEGIN_DATA\n")
                             .arg(count);
    QString reference = QStringLiteral("CGATS.17\nORIGINATOR \"view tests\"\nDESCRIPTOR \"generated\"\n"
                                       "CREATED \"2026\"\nNUMBER_OF_FIELDS 4\n"
                                       "BEGIN_DATA_FORMAT\nSAMPLE_ID\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n"
                                       "NUMBER_OF_SETS %1\nBEGIN_DATA\n")
                            .arg(count);
    for (int i = 0; i < count; ++i) {
        // Row letter and column number from 1: with six columns, index 7 becomes "B2". The same
        // name keys the reference rows, so both texts must use it. Rows beyond 26 would run past
        // "Z".
        const QString location = QStringLiteral("%1%2").arg(QChar('A' + i / columns)).arg(i % columns + 1);
        // A given code wins; patches beyond the list fall back to the default. With 24 patches and
        // 4 greys, indices 20 to 23 get "GB".
        const QString code = i < codes.size() ? codes.at(i) : QLatin1String(i >= count - greys ? "GB" : "N");
        definition += QStringLiteral("%1\t%2\t%3\n").arg(i + 1).arg(location).arg(code);
        const Lab& v = lab[size_t(i)];
        reference += QStringLiteral("%1\t%2\t%3\t%4\n")
                         .arg(location)
                         .arg(v.L, 0, 'f', 4)
                         .arg(v.a, 0, 'f', 4)
                         .arg(v.b, 0, 'f', 4);
    }
    definition += QStringLiteral("END_DATA\n");
    reference += QStringLiteral("END_DATA\n");

    ox_targetInfo* info = new ox_targetInfo;
    info->name = name;
    info->definitionName = name;
    info->targetVendor = QStringLiteral("Ostrel");
    info->rows = rows;
    info->columns = columns;
    info->patches = count;
    info->pages = 1;
    info->targetDefinition = definition;
    info->referenceData = reference;
    return info;
}

std::unique_ptr<ox_Job> makeJob(ox_targetInfo* target, const QString& folder)
{
    // The configuration is a shared instance, so these paths stay set after the job is gone.
    Config::instance()->setPaths(QDir::tempPath(), ox_Application::templatesDirPath(), QStringLiteral("(c) tests"));
    std::unique_ptr<ox_Job> job(new ox_Job(folder + QStringLiteral("/Film Curves"), QDir::tempPath()));
    job->setHumandReadableJobName(QStringLiteral("View"));
    job->m_targets.setTargetInfo(target);
    return job;
}

bool loadShot(ox_Job& job, const QString& path)
{
    // Both spies are attached before the path is set, so that no signal of the load is missed.
    QSignalSpy loading(&job, &ox_JobIF::chartImageLoading);
    QSignalSpy loaded(&job, &ox_JobIF::chartImageLoaded);
    job.setChartImageFilePath(path);
    // The load is over once a chartImageLoading signal carries false. Recorded signals are
    // searched before each wait, because wait() only notices new ones.
    auto finished = [&] {
        for (const QList<QVariant>& args : loading)
            if (!args.at(0).toBool())
                return true;
        return false;
    };
    while (!finished()) {
        if (!loading.wait(kLoadWaitMs))
            return false;
    }
    // The chart model is loaded only if the last chartImageLoaded signal reported success.
    return !loaded.isEmpty() && loaded.last().at(0).toBool() && job.updateTarget();
}

void placeGrid(ox_Job& job, const ChartShot& shot)
{
    PatchGridIF* grid = job.patchGrid();
    // Rows and columns must match those of the drawn shot, or the cells between the corners would
    // not fall on its patches.
    grid->setTargetSize(unsigned(shot.rows), unsigned(shot.columns));
    grid->setCorners(shot.corner(0), shot.corner(1), shot.corner(2), shot.corner(3));
}

} // namespace viewtest
