/*
 * Makes synthetic chart shots with known patch colours and takes a profiling job through loading,
 * measuring and waiting for the result. Lab reference values become camera colours through the DNG
 * fixture's matrix, and these feed the target texts, a TIFF or DNG of the chart, or the job's
 * patches directly. A loaded shot is measured through the patch grid, while a run is followed by
 * the thread manager's signals. The TIFF pixel callback reads two shared pointers, so only one
 * TIFF can be written at a time.
 */
#include "ProfileTestSupport.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QSize>
#include <QTimer>
#include <QTransform>

#include "Config.h"
#include "DngWriter.h"
#include "PatchGridIF.h"
#include "PlatformFolders.h"
#include "RawImageIF.h"
#include "TestTools.h"
#include "ox_Job.h"
#include "ox_ProfilingThreadMgr.h"
#include "ox_targetInfo.h"
#include "patchif.h"
#include "targetif.h"

namespace profiletest {

namespace {

const int kLoadWaitMs = 60000;
// Camera values are gamma 2.2 encoded bytes.
const double kCameraGamma = 2.2;
// Measured means are 16-bit; 257 per camera byte.
const double kWordPerByte = 257.0;

// The patch under a shot pixel, or -1 in the margin.
int patchAt(const ShotLayout& layout, int x, int y)
{
    const int px = x - layout.margin;
    const int py = y - layout.margin;
    // Negative offsets must be caught before the division, which rounds toward zero and would put
    // -5 into patch 0.
    if (px < 0 || py < 0 || px >= layout.columns * layout.patch || py >= layout.rows * layout.patch)
        return -1;
    // Patches count row by row. With a margin of 10, patches of 20 pixels and 6 columns, pixel
    // (35, 50) has offsets 25 and 40, so row 2, column 1 and index 13.
    return (py / layout.patch) * layout.columns + px / layout.patch;
}

// writeTiff takes a plain function: the shot being written.
const std::vector<Patch>* gTiffPatches = nullptr;
// Both pointers are set only while writeTiff() runs.
const ShotLayout* gTiffLayout = nullptr;

double tiffValue(uint32_t x, uint32_t y, int c)
{
    const int i = patchAt(*gTiffLayout, int(x), int(y));
    // The margin and grid places beyond the last patch are black.
    if (i < 0 || size_t(i) >= gTiffPatches->size())
        return 0.0;
    return std::round((*gTiffPatches)[size_t(i)].rgb[c] * kWordPerByte);
}

} // namespace

QString location(int index, int columns)
{
    // Index 7 with 6 columns gives row B and column 2, so "B02". One letter is used per row, which
    // limits this to 26 rows.
    const QChar row = QLatin1Char(char('A' + index / columns));
    return row + QStringLiteral("%1").arg(index % columns + 1, 2, 10, QLatin1Char('0'));
}

void shootWithTestCamera(std::vector<Patch>* patches, double hueStrength)
{
    const DngFixture camera;
    const auto linear = [&](const cmsCIEXYZ& xyz, double out[3]) {
        const double v[3] = {xyz.X, xyz.Y, xyz.Z};
        for (int r = 0; r < 3; ++r) {
            const float* row = camera.colorMatrix.data() + 3 * r;
            out[r] = row[0] * v[0] + row[1] * v[1] + row[2] * v[2];
        }
    };
    // The camera's response to the D50 white, which the hue term needs beside the patch colour.
    double white[3];
    linear(*cmsD50_XYZ(), white);
    for (Patch& p : *patches) {
        const cmsCIELab lab = {p.lab[0], p.lab[1], p.lab[2]};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
        double lin[3];
        linear(xyz, lin);
        enginerun::AddHueTerm(lin, white, hueStrength);
        // Clamped first, because a negative base with a fractional exponent gives NaN. A linear
        // 0.5 becomes about 186.1; the fraction is kept for the measured values.
        for (int r = 0; r < 3; ++r)
            p.rgb[r] = 255.0 * std::pow(std::min(std::max(lin[r], 0.0), 1.0), 1.0 / kCameraGamma);
    }
}

std::vector<Patch> colorCheckerShot()
{
    std::vector<Patch> patches = enginerun::ColorChecker();
    shootWithTestCamera(&patches);
    return patches;
}

QString definitionText(const std::vector<Patch>& patches, int columns)
{
    QString t = QStringLiteral("IS12642\nORIGINATOR\t\"OstrelRAW tests\"\nKEYWORD\t\"CONTROL\"\n"
                               "NUMBER_OF_FIELDS\t6\nBEGIN_DATA_FORMAT\n"
                               "SAMPLE_ID\tSAMPLE_LOC\tCONTROL\tRGB_R\tRGB_G\tRGB_B\nEND_DATA_FORMAT\n");
    t += QStringLiteral("NUMBER_OF_SETS\t%1\nBEGIN_DATA\n").arg(patches.size());
    for (size_t i = 0; i < patches.size(); ++i) {
        // Sample numbers start at 1 and the colours are rounded to whole bytes here, unlike the
        // patch values themselves.
        t += QStringLiteral("%1\t%2\tN\t%3\t%4\t%5\n")
                 .arg(i + 1)
                 .arg(location(int(i), columns))
                 .arg(int(std::lround(patches[i].rgb[0])))
                 .arg(int(std::lround(patches[i].rgb[1])))
                 .arg(int(std::lround(patches[i].rgb[2])));
    }
    return t + QStringLiteral("END_DATA\n");
}

QString referenceText(const std::vector<Patch>& patches, int columns)
{
    QString t = QStringLiteral("IS12642\nORIGINATOR\t\"OstrelRAW tests\"\nNUMBER_OF_FIELDS\t4\n"
                               "BEGIN_DATA_FORMAT\nSAMPLE_ID\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n");
    t += QStringLiteral("NUMBER_OF_SETS\t%1\nBEGIN_DATA\n").arg(patches.size());
    for (size_t i = 0; i < patches.size(); ++i) {
        // The sample ID is the location, the same text the definition lists as SAMPLE_LOC, so both
        // texts name a patch alike.
        t += location(int(i), columns);
        for (double v : patches[i].lab)
            t += QLatin1Char('\t') + QString::number(v, 'f', 4);
        t += QLatin1Char('\n');
    }
    return t + QStringLiteral("END_DATA\n");
}

ox_targetInfo* chartTarget(const QString& name, const QString& vendor, const std::vector<Patch>& patches, int rows,
                           int columns)
{
    ox_targetInfo* info = new ox_targetInfo;
    info->name = name;
    info->definitionName = name;
    info->targetVendor = vendor;
    info->rows = rows;
    info->columns = columns;
    info->patches = int(patches.size());
    info->pages = 1;
    info->targetDefinition = definitionText(patches, columns);
    // The reference travels as text inside the entry, so no file has to exist. The caller takes
    // over the returned pointer.
    info->referenceData = referenceText(patches, columns);
    return info;
}

void measureDirectly(ox_Job& job, const std::vector<Patch>& patches)
{
    TargetIF* model = job.target();
    for (size_t i = 0; i < patches.size(); ++i) {
        PatchIF* p = model->patch(unsigned(i));
        if (!p)
            continue;
        p->setNumInputChannels(3);
        for (int c = 0; c < 3; ++c) {
            // Stores the values a perfect measurement would give, without image or grid: 255
            // becomes 255 * 257 = 65535.
            p->setSampledColor(c, patches[i].rgb[c] * kWordPerByte);
            p->setSampledShading(c, 0.0);
        }
    }
}

bool writeChartTiff(const QString& path, const std::vector<Patch>& patches, const ShotLayout& layout,
                    bool withCurves)
{
    TiffFixture fixture;
    fixture.width = uint32_t(layout.width());
    fixture.height = uint32_t(layout.height());
    fixture.bits = 16;
    fixture.rowsPerStrip = 8;
    fixture.make = "Ostrel";
    fixture.model = "TestCam TIFF";
    if (withCurves) {
        // An identity curve with one entry for each 16-bit value, so the file carries transfer
        // curves that change no colour.
        std::vector<uint16_t> curve(65536);
        for (size_t i = 0; i < curve.size(); ++i)
            curve[i] = uint16_t(i);
        fixture.transfer = {curve, curve, curve};
    }
    gTiffPatches = &patches;
    gTiffLayout = &layout;
    const bool ok = writeTiff(QFile::encodeName(path).toStdString(), fixture, tiffValue);
    // Cleared at once, since both point at the caller's objects, which may go away after this
    // call.
    gTiffPatches = nullptr;
    gTiffLayout = nullptr;
    return ok;
}

bool writeChartDng(const QString& path, const std::vector<Patch>& patches, const ShotLayout& layout,
                   std::string* error)
{
    DngFixture fixture;
    fixture.width = layout.width();
    fixture.height = layout.height();
    fixture.linear = true;
    fixture.scene = [&patches, layout](int x, int y, int c) {
        const int i = patchAt(layout, x, y);
        if (i < 0 || size_t(i) >= patches.size())
            return 0.0;
        // Undoes the camera gamma because the fixture is linear: 186.1 goes back to about 0.5. The
        // TIFF keeps the encoded values instead.
        return std::pow(patches[size_t(i)].rgb[c] / 255.0, kCameraGamma);
    };
    return writeDng(QFile::encodeName(path).toStdString(), fixture, error);
}

bool loadChartShot(ox_Job& job, const QString& path)
{
    // Both spies listen before the path is set, so signals sent during that call are counted too.
    QSignalSpy loading(&job, &ox_JobIF::chartImageLoading);
    QSignalSpy loaded(&job, &ox_JobIF::chartImageLoaded);
    job.setChartImageFilePath(path);
    const auto ended = [&loading] {
        for (const QList<QVariant>& args : loading) {
            if (!args.at(0).toBool())
                return true;
        }
        return false;
    };
    // A loading signal with false marks the end and may already have arrived, so the list is
    // searched before each wait. The time limit applies to each signal, not to the whole load.
    while (!ended()) {
        if (!loading.wait(kLoadWaitMs))
            return false;
    }
    return !loaded.isEmpty() && loaded.last().at(0).toBool();
}

void measureWithGrid(ox_Job& job, const ShotLayout& layout)
{
    const RawImageIF* raw = job.rawChartImage();
    PatchGridIF* grid = job.patchGrid();
    // The raw image may differ in size from the shot. At half the width, a shot position of 110
    // becomes 55.
    const double sx = double(raw->width()) / layout.width();
    const double sy = double(raw->height()) / layout.height();
    const auto at = [&](int x, int y) { return QPoint(int(std::lround(x * sx)), int(std::lround(y * sy))); };
    const int left = layout.margin, top = layout.margin;
    const int right = layout.margin + layout.columns * layout.patch;
    const int bottom = layout.margin + layout.rows * layout.patch;
    grid->setImageSize(QSize(raw->width(), raw->height()));
    grid->setTargetSize(unsigned(layout.rows), unsigned(layout.columns));
    grid->setCorners(at(left, top), at(right, top), at(left, bottom), at(right, bottom));
    for (int r = 0; r < layout.rows; ++r) {
        for (int c = 0; c < layout.columns; ++c) {
            // The raw points are computed without a patch position, so they must follow the points
            // of the same patch and precede its colour. These calls take the column first, while
            // setTargetSize() takes the rows first.
            grid->calcColorPoints(unsigned(c), unsigned(r), 0.5);
            grid->calcRawColorPoints(QTransform());
            grid->calcColor(unsigned(c), unsigned(r), job.target(), raw, false);
            grid->calcShading(unsigned(c), unsigned(r), job.target(), nullptr);
        }
    }
}

RunResult waitForRun(int timeoutMs)
{
    ox_ProfilingThreadMgr* manager = ox_ProfilingThreadMgr::instance();
    RunResult result;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    const QMetaObject::Connection connections[] = {
        QObject::connect(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationProgress, &loop,
                         [&result](double value) { result.progress.push_back(value); }),
        QObject::connect(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationDone, &loop,
                         [&](const QString& path) {
                             result.end = kDone;
                             result.path = path;
                             loop.quit();
                         }),
        QObject::connect(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationError, &loop,
                         [&](int code) {
                             result.end = kError;
                             result.code = code;
                             loop.quit();
                         }),
        QObject::connect(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationAborted, &loop,
                         [&] {
                             result.end = kAborted;
                             loop.quit();
                         }),
    };
    // Checked after connecting, so a run that ends in between still reaches the handlers. Without
    // a running thread the loop would only end by the timeout.
    if (manager->threadIsRunning())
        loop.exec();
    // The handlers write to local variables and the manager outlives this call, so the connections
    // must go before returning.
    for (const QMetaObject::Connection& c : connections)
        QObject::disconnect(c);
    return result;
}

QStringList runFilesInWorkFolder()
{
    QStringList found;
    // Looks in both folders that may hold a run's input files; an empty list means that none with
    // these endings are left.
    const QString folders[] = {Config::instance()->vessikPath(),
                               QFile::decodeName(QByteArray::fromStdString(platform::processWorkFolderPath()))};
    for (const QString& folder : folders)
        found += QDir(folder).entryList({QStringLiteral("*.cie"), QStringLiteral("*.pix"), QStringLiteral("*.CIE")},
                                        QDir::Files | QDir::Hidden);
    return found;
}

} // namespace profiletest
