#include <ctime>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QString>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "Config.h"
#include "DngWriter.h"
#include "HungMount.h"
#include "JobTestSupport.h"
#include "PeakMemory.h"
#include "PictureBomb.h"
#include "PlatformFiles.h"
#include "PlatformPaths.h"
#include "TestTools.h"
#include "kvlr_ColorCurve.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_LoadImageWorker.h"
#include "ox_targetInfo.h"

namespace {

const int kWaitMs = 60000;

// The signals of a job's chart-image and Capture One loads.
struct Spies
{
    explicit Spies(ox_Job& job)
        : loading(&job, &ox_JobIF::chartImageLoading)
        , loaded(&job, &ox_JobIF::chartImageLoaded)
        , progress(&job, &ox_JobIF::chartImageProgress)
        , c1Loaded(&job, &ox_JobIF::chartC1TifLoaded)
        , c1Progress(&job, &ox_JobIF::chartC1TifProgress)
    {
    }

    int finishedLoads() const
    {
        int n = 0;
        for (const QList<QVariant>& args : loading)
            n += args.at(0).toBool() ? 0 : 1;
        return n;
    }
    // Waits until n chart-image loads have ended.
    bool waitForLoads(int n)
    {
        while (finishedLoads() < n) {
            if (!loading.wait(kWaitMs))
                return false;
        }
        return true;
    }
    bool waitForC1()
    {
        const int before = c1Loaded.count();
        return c1Loaded.wait(kWaitMs) && c1Loaded.count() > before;
    }

    QSignalSpy loading;
    QSignalSpy loaded;
    QSignalSpy progress;
    QSignalSpy c1Loaded;
    QSignalSpy c1Progress;
};

std::string dngPath(const QString& folder, const char* name, int width = 600, int height = 400,
                    const char* model = "Ostrel TestCam 1")
{
    DngFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.model = model;
    const std::string path = (folder + QLatin1Char('/') + QLatin1String(name)).toStdString();
    std::string error;
    EXPECT_TRUE(writeDng(path, fixture, &error)) << error;
    return path;
}

QByteArray chartText(const QByteArray& header = QByteArray())
{
    QByteArray t = "CGATS.17\nORIGINATOR \"tests\"\n" + header;
    t += "NUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tRGB_R\tRGB_G\tRGB_B\nEND_DATA_FORMAT\n";
    t += "NUMBER_OF_SETS 24\nBEGIN_DATA\n";
    for (int i = 0; i < 24; ++i)
        t += QByteArray::number(i + 1) + "\t" + QByteArray::number(10 * i) + "\t" + QByteArray::number(200 - 5 * i)
             + "\t" + QByteArray::number(100) + "\n";
    t += "END_DATA\n";
    return t;
}

// An sRGB input profile whose 'targ' tag holds text (a text type: signature, reserved word, characters).
bool writeProfileWithChart(const QString& path, const QByteArray& chart)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (!profile)
        return false;
    bool ok = true;
    if (!chart.isEmpty()) {
        QByteArray tag("text", 4);
        tag.append(QByteArray(4, '\0'));
        tag.append(chart);
        tag.append('\0');
        ok = cmsWriteRawTag(profile, static_cast<cmsTagSignature>(0x74617267), tag.constData(),
                            static_cast<cmsUInt32Number>(tag.size()));
    }
    ok = ok && cmsSaveProfileToFile(profile, QFile::encodeName(path).constData());
    cmsCloseProfile(profile);
    return ok;
}

double tiffValue(uint32_t x, uint32_t, int c)
{
    return (x * 7 + static_cast<uint32_t>(c) * 50) % 255;
}

// A Capture One TIFF of the given camera and size; without curves it has no transfer function.
std::string tiffPath(const QString& folder, const char* name, const char* model, int width, int height,
                     bool curves)
{
    TiffFixture fixture;
    fixture.width = static_cast<uint32_t>(width);
    fixture.height = static_cast<uint32_t>(height);
    fixture.make = "Ostrel";
    fixture.model = model;
    if (curves) {
        std::vector<uint16_t> curve(256);
        for (int i = 0; i < 256; ++i)
            curve[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 257);
        fixture.transfer = { curve, curve, curve };
    }
    const std::string path = (folder + QLatin1Char('/') + QLatin1String(name)).toStdString();
    EXPECT_TRUE(writeTiff(path, fixture, tiffValue));
    return path;
}

class JobLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = jobtest::freshFolder(QStringLiteral("load"));
        curves = folder + QStringLiteral("/Film Curves");
        Config::instance()->setPaths(QDir::tempPath(), ox_Application::templatesDirPath(), QStringLiteral("(c)"));
        newJob();
    }

    void newJob()
    {
        spies.reset();
        job.reset(new ox_Job(curves, QDir::tempPath()));
        job->setHumandReadableJobName(QStringLiteral("Studio"));
        job->m_targets.setTargetInfo(jobtest::colorCheckerTarget(QStringLiteral("ColorChecker 24 ")));
        spies.reset(new Spies(*job));
    }

    // Loads the chart shot and waits for its end; the success flag.
    bool loadChart(const QString& path)
    {
        const int before = spies->finishedLoads();
        job->setChartImageFilePath(path);
        if (!spies->waitForLoads(before + 1))
            return false;
        return spies->loaded.last().at(0).toBool();
    }

    QStringList workFiles() const
    {
        return QDir(platform::privateWorkFolderPath()).entryList(QStringList(QStringLiteral("Korvelmark*")), QDir::Files);
    }

    QString folder;
    QString curves;
    std::unique_ptr<ox_Job> job;
    std::unique_ptr<Spies> spies;
};

TEST_F(JobLoad, RawShotInTheBackground)
{
    const QString path = QString::fromStdString(dngPath(folder, "shot.dng"));
    job->setChartImageFilePath(path);
    ASSERT_EQ(spies->loading.count(), 1);
    EXPECT_TRUE(spies->loading.at(0).at(0).toBool());
    ASSERT_TRUE(spies->waitForLoads(1));

    ASSERT_EQ(spies->loaded.count(), 1);
    EXPECT_TRUE(spies->loaded.at(0).at(0).toBool());
    EXPECT_EQ(spies->loaded.at(0).at(1).toString(), QString());
    // Progress from 0 up to the display pictures, then 1.0 once more when the result is filed.
    ASSERT_GE(spies->progress.count(), 3);
    EXPECT_EQ(spies->progress.first().at(0).toDouble(), 0.0);
    double last = 0.0;
    for (const QList<QVariant>& args : spies->progress) {
        EXPECT_GE(args.at(0).toDouble(), last);
        last = args.at(0).toDouble();
    }
    EXPECT_EQ(spies->progress.at(spies->progress.count() - 2).at(0).toDouble(), 0.99);
    EXPECT_EQ(last, 1.0);

    EXPECT_TRUE(job->isRawImages());
    EXPECT_TRUE(job->isRawImage());
    EXPECT_FALSE(job->isC1Images());
    EXPECT_EQ(job->cameraMake(), QStringLiteral("Ostrel"));
    EXPECT_EQ(job->cameraName(), QStringLiteral("Ostrel TestCam 1"));
    EXPECT_EQ(job->cameraUniqueName(), QStringLiteral("Ostrel TestCam 1 Unique"));
    EXPECT_EQ(job->imageOrgSize(), QSize(600, 400));
    EXPECT_FALSE(job->chartPixmap().isNull());
    EXPECT_FALSE(job->chartPixmapPretty().isNull());
    EXPECT_EQ(job->rawChartImage()->width(), 600);
    // Defaults of a raw shot: a DCP named after camera, blank and job.
    EXPECT_EQ(job->profileName(), QStringLiteral("Ostrel TestCam 1 Studio"));
    EXPECT_EQ(job->profilePrefix(), QString());
    EXPECT_EQ(job->profileExtension(), QStringLiteral("dcp"));
    EXPECT_EQ(job->profileTypeString(), QStringLiteral("DNG"));
    EXPECT_EQ(job->chartImageFileName(-1), QStringLiteral("shot.dng"));

    const QString info = job->imageInfoXml();
    for (const char* part : { "<fileName>shot.dng</fileName>", "<exposureTime>1/125</exposureTime>",
                              "<fNumber>5.6</fNumber>", "<isoSpeed>200</isoSpeed>", "<focalLength>50</focalLength>" })
        EXPECT_TRUE(info.contains(QLatin1String(part))) << part << "\n" << qPrintable(info);
    const QString infoPath = folder + QStringLiteral("/imageInfo.xml");
    ASSERT_TRUE(jobtest::writeFile(infoPath, info.toUtf8()));
    QString lint;
    EXPECT_TRUE(jobtest::xmllintAccepts(infoPath, &lint)) << qPrintable(lint);

    // The film curve applies to raw shots in Capture One mode only: the built-in curve A without a file.
    EXPECT_EQ(job->gammaCurve(), nullptr);
    job->setC1InsteadOfDCP(true);
    ASSERT_NE(job->gammaCurve(), nullptr);
    EXPECT_NEAR(job->gammaCurve()->apply(8596 / 65535.0, 1.0), 85 / 255.0, 1e-6);
    EXPECT_EQ(job->gammaLut(), nullptr);
    kvlr_BezierLut lut;
    lut.addPoint(0.0, 0.0);
    lut.addPoint(50.0, 70.0);
    lut.addPoint(100.0, 100.0);
    job->setGammaLut(lut);
    ASSERT_NE(job->gammaLut(), nullptr);
    EXPECT_EQ(job->gammaLut()->tableLength(), 256);
    kvlr_Spline1 spline;
    spline.addPoint(0.0, 0.0);
    spline.addPoint(0.5, 0.25);
    spline.addPoint(1.0, 1.0);
    job->setGammaCurve(spline);
    EXPECT_NEAR(job->gammaCurve()->apply(0.5, 1.0), 0.25, 1e-9);

    // A profile name that is set stays on the next load; the extension follows the kind of job.
    job->setProfileName(QStringLiteral("Mine"));
    ASSERT_TRUE(loadChart(path));
    EXPECT_EQ(job->profileName(), QStringLiteral("Mine"));
    EXPECT_EQ(job->profileExtension(), QStringLiteral("icc"));
    EXPECT_EQ(job->profileTypeString(), QStringLiteral("ICC for Capture One"));
}

// The job made with a profile name and two shots loads both.
TEST_F(JobLoad, JobMadeWithShots)
{
    const QString chart = QString::fromStdString(dngPath(folder, "made.dng"));
    const QString white = QString::fromStdString(dngPath(folder, "made-white.dng"));
    std::unique_ptr<ox_JobIF> made(ox_JobIF::create(curves, QDir::tempPath(), QStringLiteral("Given"), chart, white));
    QSignalSpy loading(made.get(), &ox_JobIF::chartImageLoading);
    EXPECT_FALSE(made->whitePixmap().isNull());
    ASSERT_TRUE(loading.wait(kWaitMs));
    while (loading.count() < 1 || loading.last().at(0).toBool())
        ASSERT_TRUE(loading.wait(kWaitMs));
    EXPECT_FALSE(made->chartPixmap().isNull());
    EXPECT_EQ(made->profileName(), QStringLiteral("Given"));
    EXPECT_EQ(made->chartImageFilePath(-1), chart);
}

TEST_F(JobLoad, CaptureOneModeFindsTheFilmCurve)
{
    job->setC1InsteadOfDCP(true);
    const QString path = QString::fromStdString(dngPath(folder, "c1.dng"));
    ASSERT_TRUE(loadChart(path));
    EXPECT_EQ(spies->loaded.last().at(1).toString(), QStringLiteral("OstrelTestCam1"));
    EXPECT_EQ(job->profileName(), QStringLiteral("OstrelTestCam1-Studio"));
    EXPECT_EQ(job->profilePrefix(), QStringLiteral("OstrelTestCam1-"));
    EXPECT_EQ(job->profileExtension(), QStringLiteral("icc"));
    EXPECT_EQ(job->gammaLut(), nullptr);

    kvlr_ColorCurve curve;
    curve.setType(QStringLiteral("n"));
    curve.setRanges(0.0, 1.0, 0.0, 1.0, 0);
    curve.addPoint(0.0, 0.0, 0);
    curve.addPoint(0.5, 0.7, 0);
    curve.addPoint(1.0, 1.0, 0);
    ASSERT_TRUE(job->writeFilmCurve(curve, job->cameraName()));
    ASSERT_TRUE(loadChart(path));
    EXPECT_EQ(spies->loaded.last().at(1).toString(), QString());
    ASSERT_NE(job->gammaLut(), nullptr);
    // The curve is stored transposed: it undoes the film curve.
    ASSERT_NE(job->gammaCurve(), nullptr);
    EXPECT_NEAR(job->gammaCurve()->apply(0.7, 1.0), 0.5, 1e-6);
}

TEST_F(JobLoad, ChartTextFileAndProfile)
{
    const QString text = folder + QStringLiteral("/chart.txt");
    ASSERT_TRUE(jobtest::writeFile(text, chartText()));
    ASSERT_TRUE(loadChart(text));
    // 6 x 4 patches of 100 pixels inside a 20-pixel border.
    EXPECT_EQ(job->imageSize(), QSize(640, 440));
    EXPECT_FALSE(job->isRawImages());
    EXPECT_EQ(job->profileExtension(), QStringLiteral("icc"));
    EXPECT_EQ(job->profileTypeString(), QStringLiteral("ICC"));
    EXPECT_EQ(job->gammaCurve(), nullptr);

    const QString dcpText = folder + QStringLiteral("/dcpchart.txt");
    ASSERT_TRUE(jobtest::writeFile(dcpText, chartText("DESCRIPTOR \"Chart for a DCP Profile\"\n")));
    ASSERT_TRUE(loadChart(dcpText));
    EXPECT_EQ(job->profileExtension(), QStringLiteral("dcp"));
    EXPECT_EQ(job->profileTypeString(), QStringLiteral("DNG"));

    const QString profile = folder + QStringLiteral("/chart.icc");
    ASSERT_TRUE(writeProfileWithChart(profile, chartText()));
    ASSERT_TRUE(loadChart(profile));
    EXPECT_EQ(job->imageSize(), QSize(640, 440));
    EXPECT_EQ(job->profileExtension(), QStringLiteral("icc"));

    // No chart in the profile, a DCP, a text that is no chart: failed loads.
    const QString plainProfile = folder + QStringLiteral("/plain.icc");
    ASSERT_TRUE(writeProfileWithChart(plainProfile, QByteArray()));
    const QString badText = folder + QStringLiteral("/bad.txt");
    ASSERT_TRUE(jobtest::writeFile(badText, "no chart here"));
    const QString dcp = folder + QStringLiteral("/camera.dcp");
    ASSERT_TRUE(jobtest::writeFile(dcp, "IIRC\x08\0\0\0"));
    // A 'targ' tag above the 16 MiB cap is not read.
    const QString hugeProfile = folder + QStringLiteral("/huge.icc");
    QByteArray huge = chartText();
    huge.append(QByteArray(16 * 1024 * 1024, '#'));
    ASSERT_TRUE(writeProfileWithChart(hugeProfile, huge));
    for (const QString& path : { plainProfile, badText, dcp, hugeProfile }) {
        SCOPED_TRACE(qPrintable(path));
        EXPECT_FALSE(loadChart(path));
        EXPECT_TRUE(job->chartPixmap().isNull());
    }
    // The work files of the loads are gone.
    EXPECT_EQ(workFiles(), QStringList());
}

TEST_F(JobLoad, FailedLoadKeepsTheProfileName)
{
    job->setProfileName(QStringLiteral("Kept"));
    ASSERT_TRUE(jobtest::writeFile(folder + QStringLiteral("/junk.NEF"), QByteArray(4096, 'j')));
    for (const char* name : { "missing.NEF", "junk.NEF" }) {
        SCOPED_TRACE(name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        EXPECT_FALSE(loadChart(path));
        EXPECT_EQ(spies->loaded.last().at(1).toString(), QString());
        EXPECT_EQ(job->profileName(), QStringLiteral("Kept"));
        EXPECT_TRUE(job->chartPixmap().isNull());
        EXPECT_EQ(job->chartImageFilePath(-1), path);
    }
}

// A result is filed under the target that is current when it arrives.
TEST_F(JobLoad, ResultFiledUnderTheCurrentTarget)
{
    const QString path = QString::fromStdString(dngPath(folder, "moved.dng"));
    job->setChartImageFilePath(path);
    job->selectTarget(1);
    ASSERT_TRUE(spies->waitForLoads(1));
    ASSERT_TRUE(spies->loaded.last().at(0).toBool());
    EXPECT_EQ(job->imageOrgSize(), QSize(600, 400));
    EXPECT_EQ(job->chartImageFilePath(-1), QString());
    EXPECT_EQ(job->chartImageFilePath(0), path);
    job->selectTarget(0);
    EXPECT_TRUE(job->chartPixmap().isNull());
    EXPECT_EQ(job->exifInfos().size(), 2);
}

// The second path cancels the first load; the retry loads the second shot.
TEST_F(JobLoad, BackToBackLoads)
{
    const QString first = QString::fromStdString(dngPath(folder, "first.dng", 3000, 2000));
    const QString second = QString::fromStdString(dngPath(folder, "second.dng", 600, 400, "Second Cam"));
    job->setChartImageFilePath(first);
    job->setChartImageFilePath(second);
    ASSERT_TRUE(spies->waitForLoads(2));
    ASSERT_EQ(spies->loaded.count(), 2);
    EXPECT_FALSE(spies->loaded.at(0).at(0).toBool());
    EXPECT_EQ(spies->loaded.at(0).at(1).toString(), QString());
    EXPECT_TRUE(spies->loaded.at(1).at(0).toBool());
    QList<bool> loading;
    for (const QList<QVariant>& args : spies->loading)
        loading << args.at(0).toBool();
    EXPECT_EQ(loading, (QList<bool>{ true, false, true, false }));
    EXPECT_EQ(job->cameraModel(), QStringLiteral("Second Cam"));
    EXPECT_EQ(job->chartImageFileName(-1), QStringLiteral("second.dng"));
}

// A job that goes away during a load cancels it and waits for its worker.
TEST_F(JobLoad, JobDestroyedDuringLoad)
{
    const QString path = QString::fromStdString(dngPath(folder, "big.dng", 3000, 2000));
    job->setChartImageFilePath(path);
    job->setChartC1TifFilePath(QString::fromStdString(tiffPath(folder, "c1.tif", "Ostrel TestCam 1", 600, 400, true)));
    spies.reset();
    job.reset();
    SUCCEED();
}

TEST_F(JobLoad, CaptureOneTiffCheck)
{
    ASSERT_TRUE(loadChart(QString::fromStdString(dngPath(folder, "chart.dng"))));
    struct Case
    {
        const char* name;
        std::string path;
        int code;
        int keptWidth; // width of the Capture One TIFF the job holds afterwards
    } cases[] = {
        { "not loaded", (folder + QStringLiteral("/missing.tif")).toStdString(), 1, 0 },
        { "no transfer function", tiffPath(folder, "plain.tif", "Ostrel TestCam 1", 600, 400, false), 2, 0 },
        { "another camera", tiffPath(folder, "other.tif", "Other Cam", 600, 400, true), 3, 0 },
        { "cropped", tiffPath(folder, "crop.tif", "Ostrel TestCam 1", 600, 300, true), 4, 0 },
        { "aspect within 0.5 %", tiffPath(folder, "near.tif", "testcam 1", 600, 402, true), 0, 600 },
        { "accepted", tiffPath(folder, "c1.tif", "Ostrel TestCam 1", 300, 200, true), 0, 300 },
        { "a failed one keeps the last", tiffPath(folder, "crop2.tif", "Ostrel TestCam 1", 300, 100, true), 4, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job->setChartC1TifFilePath(QString::fromStdString(c.path));
        ASSERT_TRUE(spies->waitForC1());
        EXPECT_EQ(spies->c1Loaded.last().at(0).toInt(), c.code);
        EXPECT_EQ(job->chartC1TifFilePath(), QString::fromStdString(c.path));
        EXPECT_EQ(job->rawChartC1Tif()->width(), c.code == 0 ? c.keptWidth : 0);
    }
}

// A Capture One TIFF is read as a TIFF or as a plain PNG, JPEG or BMP; an icon
// named .tif and a picture larger than any camera gives are refused as
// unreadable without being decoded. A small PNG named .tif is decoded (and has
// no film curve).
TEST_F(JobLoad, CaptureOneDropDecodesOnlyPlainPicturesWithinTheirSize)
{
    QImage small(60, 40, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray smallPng;
    QBuffer buffer(&smallPng);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "PNG"));
    struct Case {
        const char* name;
        QByteArray bytes;
        int code;
    };
    const Case cases[] = {
        { "icon whose entry is a PNG of 64 megapixels", testsupport::iconHolding(testsupport::rgbPictureBomb(8000, 8000)),
          1 },
        { "PNG of 169 megapixels", testsupport::rgbPictureBomb(13000, 13000), 1 },
        { "small PNG", smallPng, 2 },
    };
    const long kDecodedKb = 128 * 1024;  // far below any of the refused pictures decoded
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 4 * 1024 * 1024);
        const QString path = folder + QStringLiteral("/c1 drop.tif");
        ASSERT_TRUE(jobtest::writeFile(path, c.bytes));
        testsupport::PeakGrowth growth;
        job->setChartC1TifFilePath(path);
        ASSERT_TRUE(spies->waitForC1());
        EXPECT_EQ(spies->c1Loaded.last().at(0).toInt(), c.code);
        if (growth.available() && c.code == 1) {
            EXPECT_LT(growth.kb(), kDecodedKb);
        }
    }
}

// Quitting ends the jobs: one whose shot lies on a folder whose server stopped
// answering goes at once, its read left to end on its own.
// A job going away does not wait for a shot whose read hangs, and that read
// holds up no later load: the next job's raw shot loads.
TEST_F(JobLoad, JobGoesWhileItsShotHangsInARead)
{
    testsupport::HungMount mount((folder + QStringLiteral("/hung")).toStdString(), "chart.dng", 1 << 20);
    if (!mount.ok())
        GTEST_SKIP() << "no FUSE mount here (needs root and /dev/fuse)";
    job->setChartImageFilePath(QString::fromStdString(mount.filePath()));
    ASSERT_TRUE(mount.waitForRead(kWaitMs));
    QElapsedTimer timer;
    timer.start();
    spies.reset();
    job.reset();
    EXPECT_LT(timer.elapsed(), 30000);

    newJob();
    ASSERT_TRUE(loadChart(QString::fromStdString(dngPath(folder, "next.dng"))));
    EXPECT_EQ(job->rawChartImage()->width(), 600);
}

// A Capture One TIFF before any chart shot: the job has no camera name, so the camera differs.
TEST_F(JobLoad, CaptureOneTiffBeforeChartShot)
{
    job->setChartC1TifFilePath(QString::fromStdString(tiffPath(folder, "early.tif", "Ostrel TestCam 1", 600, 400, true)));
    ASSERT_TRUE(spies->waitForC1());
    EXPECT_EQ(spies->c1Loaded.last().at(0).toInt(), 3);
}

TEST_F(JobLoad, WhiteShotLoadsAtOnce)
{
    const QString path = QString::fromStdString(dngPath(folder, "white.dng"));
    job->setWhiteImageFilePath(path);
    EXPECT_EQ(job->whiteImageFileName(), QStringLiteral("white.dng"));
    EXPECT_FALSE(job->whitePixmap().isNull());
    EXPECT_EQ(job->rawWhiteImage()->width(), 600);
    EXPECT_EQ(job->loadShading(), 2);
    EXPECT_EQ(spies->loading.count(), 0);
    job->setWhiteImageFilePath(folder + QStringLiteral("/missing.dng"));
    EXPECT_EQ(job->loadShading(), 1);
}

// A FIFO, a device or a folder named like a shot is refused at once, says
// what it is and leaves the target's shots; a good shot loads next.
TEST_F(JobLoad, ShotThatIsNoRegularFileIsRefusedAtOnce)
{
    const QString fifo = folder + QStringLiteral("/x.dng");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.dng")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/folder.dng")));
    ox_targetInfo* target = job->m_targets.at(0);
    ASSERT_TRUE(target);
    for (const char* name : { "x.dng", "zero.dng", "folder.dng" }) {
        SCOPED_TRACE(name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        target->addShot(path);
        const int before = spies->finishedLoads();
        QElapsedTimer timer;
        timer.start();
        job->setChartImageFilePath(path);
        while (spies->finishedLoads() <= before && timer.elapsed() < 10000)
            spies->loading.wait(200);
        const bool ended = spies->finishedLoads() > before;
        if (!ended) {
            // A reader waiting in open() ends when a writer comes and goes.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            spies->waitForLoads(before + 1);
        }
        EXPECT_TRUE(ended);
        EXPECT_FALSE(spies->loaded.last().at(0).toBool());
        EXPECT_EQ(job->chartImageLoadFailure(), int(ox_LoadImageWorker::FailureNotRegular));
        EXPECT_FALSE(target->shots.contains(path));
    }
    EXPECT_TRUE(loadChart(QString::fromStdString(dngPath(folder, "good.dng"))));
}

TEST_F(JobLoad, PatchGridFileOfAShot)
{
    const QString path = QString::fromStdString(dngPath(folder, "grid.dng"));
    EXPECT_FALSE(job->loadPatchGrid(0));
    ASSERT_TRUE(loadChart(path));
    PatchGridIF* grid = job->patchGrid();
    grid->setImageSize(job->chartPixmap().size());
    grid->setTargetSize(4, 6);
    grid->setCorners(QPoint(10, 12), QPoint(580, 15), QPoint(12, 390), QPoint(585, 388));
    job->savePatchGrid(0);
    QString restore;
    Config::makeRestoreName(path, restore);
    ASSERT_TRUE(QFileInfo::exists(restore)) << qPrintable(restore);

    job->resetPatchGrid();
    EXPECT_EQ(grid->pos(0), QPoint(0, 0));
    EXPECT_FALSE(job->loadPatchGrid(90));
    ASSERT_TRUE(job->loadPatchGrid(0));
    EXPECT_EQ(grid->pos(0), QPoint(10, 12));
    EXPECT_EQ(grid->pos(4), QPoint(585, 388));

    // A shot of the same file name and size elsewhere has a grid of its own:
    // the first one's is not taken, and each keeps its own once placed.
    const QString other = jobtest::freshFolder(QStringLiteral("load-other"));
    const QString sameName = QString::fromStdString(dngPath(other, "grid.dng"));
    ASSERT_TRUE(loadChart(sameName));
    job->resetPatchGrid();
    EXPECT_FALSE(job->loadPatchGrid(0));
    EXPECT_EQ(grid->pos(0), QPoint(0, 0));
    grid->setCorners(QPoint(40, 30), QPoint(500, 35), QPoint(45, 350), QPoint(505, 340));
    job->savePatchGrid(0);
    ASSERT_TRUE(loadChart(path));
    ASSERT_TRUE(job->loadPatchGrid(0));
    EXPECT_EQ(grid->pos(0), QPoint(10, 12));
    ASSERT_TRUE(loadChart(sameName));
    ASSERT_TRUE(job->loadPatchGrid(0));
    EXPECT_EQ(grid->pos(0), QPoint(40, 30));

    // The shot written anew in its place is another shot, and so is a grid
    // file of an earlier version that does not record its shot.
    const QDateTime before = QFileInfo(path).lastModified();
    {
        QFile shot(path);
        ASSERT_TRUE(shot.open(QIODevice::ReadWrite));
        ASSERT_TRUE(shot.setFileTime(before.addSecs(60), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(loadChart(path));
    job->resetPatchGrid();
    EXPECT_FALSE(job->loadPatchGrid(0));
    EXPECT_EQ(grid->pos(0), QPoint(0, 0));
    ASSERT_TRUE(grid->saveToFile(restore, QStringLiteral("grid.dng"), 0, false));
    EXPECT_FALSE(job->loadPatchGrid(0));
}

// The picture carries the version of the file it was read from; a file
// written while it is read (here with its own bytes, at the first progress of
// the decode) leaves the picture without one, so no grid is ever kept for it.
TEST_F(JobLoad, PictureCarriesTheVersionOfItsFile)
{
    const QString path = QString::fromStdString(dngPath(folder, "version.dng"));
    const QByteArray name = QFile::encodeName(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    for (const bool written : { false, true }) {
        SCOPED_TRACE(written ? "written while read" : "left alone");
        // An hour back: the write below gives another modification time however coarse the clock.
        struct timespec times[2];
        ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &times[0]), 0);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);

        Image target;
        ox_LoadImageWorker worker(target, path, folder, false, 6, 4);
        bool rewritten = false;
        QObject::connect(&worker, &ox_LoadImageWorker::progress, [&](double value) {
            if (written && !rewritten && value > 0.0 && value < 0.9) {
                QFile shot(path);
                rewritten = shot.open(QIODevice::WriteOnly) && shot.write(bytes) == bytes.size();
            }
        });
        QSignalSpy success(&worker, &ox_LoadImageWorker::success);
        worker.loadImage();
        ASSERT_EQ(success.count(), 1);
        ASSERT_TRUE(success.first().at(0).toBool());
        ASSERT_TRUE(worker.deliver());
        EXPECT_EQ(rewritten, written);

        platform::FileStamp now;
        ASSERT_EQ(platform::readFileStamp(name.constData(), uint64_t(ox_LoadImageWorker::kMaxShotFileSize), &now),
                  int(platform::ReadFileOk));
        EXPECT_EQ(target.source.isValid(), !written);
        EXPECT_EQ(platform::isSameVersion(target.source, now), !written);
    }
}

} // namespace
