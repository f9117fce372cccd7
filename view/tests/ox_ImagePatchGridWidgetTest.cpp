#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <cmath>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <QDir>
#include <QFile>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <lcms2.h>

#include "DngWriter.h"
#include "EngineLock.h"
#include "JobTestSupport.h"
#include "PatchGridIF.h"
#include "TestTools.h"
#include "ViewTestSupport.h"
#include "kvlr_ColorCurve.h"
#include "kvlr_Spline1.h"
#include "kvlr_ColorProfileIF.h"
#include "ox_ImagePatchGridWidget.h"
#include "ox_Job.h"
#include "ox_jobExpertSettings.h"
#include "ox_settingItem.h"
#include "ox_targetInfo.h"
#include "patchif.h"
#include "targetif.h"

namespace {

using viewtest::Lab;

class TestView : public ox_ImagePatchGridWidget
{
public:
    using ox_ImagePatchGridWidget::reorderedFitsBetter;
    bool& quickProfileDirty() { return m_quickProfileDirty; }
    double quickProfileBestDeltaE() const { return m_quickProfileBestDeltaE; }
    bool deltaSwitches() const
    {
        return m_deltaColorsEnabled && m_greenDeltaColorsEnabled && m_yellowDeltaColorsEnabled
               && m_redDeltaColorsEnabled;
    }
};

const char* const kNames[24] = { "A01", "A02", "A03", "A04", "A05", "A06", "B01", "B02", "B03", "B04", "B05", "B06",
                                 "C01", "C02", "C03", "C04", "C05", "C06", "D01", "D02", "D03", "D04", "D05", "D06" };

int indexOf(const char* name)
{
    for (int i = 0; i < 24; ++i)
        if (std::string(kNames[i]) == name)
            return i;
    return -1;
}

// Holds the engine mutex on a thread of its own, like a running profile.
class FullRun
{
public:
    FullRun()
        : m_thread([this] {
            std::unique_lock<std::mutex> engine(EngineMutex());
            std::unique_lock<std::mutex> lock(m_mutex);
            m_holding = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_done; });
        })
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_holding; });
    }
    ~FullRun()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_done = false;
    std::thread m_thread;
};

class ChartView : public ::testing::Test
{
protected:
    // The ColorChecker shot with the given lightness shifts (patch name, delta L), loaded,
    // its grid placed and handed to a fresh view.
    void load(const std::vector<std::pair<const char*, double>>& shifts = {})
    {
        reference = viewtest::colorCheckerLab();
        ASSERT_EQ(reference.size(), 24u);
        shot.lab = reference;
        for (const auto& s : shifts)
            shot.lab[size_t(indexOf(s.first))].L += s.second;
        loadTarget(jobtest::colorCheckerTarget(QStringLiteral("ColorChecker 24")));
    }

    // A generated chart of 4 x 6 patches whose last `greys` are grey balance ("GB").
    void loadGenerated(int greys)
    {
        reference = viewtest::generatedLab(24, greys);
        shot.lab = reference;
        loadTarget(viewtest::generatedTarget(QStringLiteral("Generated"), 4, 6, reference, greys));
    }

    void loadTarget(ox_targetInfo* target)
    {
        path = jobtest::freshFolder(QStringLiteral("shot")) + QStringLiteral("/chart.tif");
        ASSERT_TRUE(viewtest::writeChartTiff(path, shot));
        job = viewtest::makeJob(target, jobtest::freshFolder(QStringLiteral("view")));
        ASSERT_TRUE(viewtest::loadShot(*job, path));
        viewtest::placeGrid(*job, shot);
        view.reset(new TestView);
        view->setWidth(shot.width());
        view->setHeight(shot.height());
        view->setDefaultRGBProfilePath(kvlr_ColorProfileIF::profileSRGBPath());
        view->setGridMovable(true);
        view->setImageMovable(true);
        view->setMeasurementEnabled(true);
        view->setJob(job.get());
        pixmap = job->chartPixmap();
        pretty = job->chartPixmapPretty();
        view->setPixmap(&pixmap, job->rawChartImage(), &pretty);
    }

    // A fresh view of the job's shot as loaded, measuring, without a pretty picture.
    void showRawShot()
    {
        view.reset(new TestView);
        view->setWidth(shot.width());
        view->setHeight(shot.height());
        view->setDefaultRGBProfilePath(kvlr_ColorProfileIF::profileSRGBPath());
        view->setMeasurementEnabled(true);
        view->setJob(job.get());
        pixmap = job->chartPixmap();
        view->setPixmap(&pixmap, job->rawChartImage(), nullptr);
    }

    QImage paint()
    {
        QImage canvas(shot.width(), shot.height(), QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        view->paint(&painter);
        return canvas;
    }

    // The shot's embedded sRGB profile as the profile under test, Lab relative to its white.
    void useShotProfile()
    {
        view->setRenderingIntentToLab(kvlr_ColorWorldIF::eRI_RelativeColorimetric);
        std::unique_ptr<kvlr_ColorProfileIF> profile(kvlr_ColorProfileIF::createProfile(viewtest::srgbProfileBytes()));
        ASSERT_TRUE(profile);
        view->setImageProfile(*profile);
    }

    void setQualityControl(const QString& value)
    {
        // No expert item offers quality control yet: the job's settings take one directly.
        ox_jobExpertSettings* settings = job->expertSettings();
        delete settings->items.take(QStringLiteral("ExpertQualityControl"));
        settings->items.insert(QStringLiteral("ExpertQualityControl"),
                               new ox_settingItem(value, false, false, QStringLiteral("ExpertQualityControl"),
                                                  QStringLiteral("qualityControl"), QStringLiteral("itemAll"), 9));
    }

    void useDeltaE76()
    {
        job->expertSettings()->valueChanged(QStringLiteral("profileOptimization"), QString::fromUtf8("\xCE\x94" "E 76"),
                                            false);
    }

    viewtest::ChartShot shot;
    std::vector<Lab> reference;
    QString path;
    std::unique_ptr<ox_Job> job;
    std::unique_ptr<TestView> view;
    QPixmap pixmap;
    QPixmap pretty;
};

QByteArray runWithInput(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return QByteArray();
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return QByteArray();
    return process.readAll();
}

double labValue(const QByteArray& text, const char* key)
{
    const int at = text.lastIndexOf(key);
    if (at < 0)
        return NAN;
    return text.mid(at + int(std::strlen(key))).split(' ').first().trimmed().toDouble();
}

// The measurement samples every patch and shows the shot through a quick profile whose bytes
// are a valid ICC input profile; the painted patches carry their own colours.
TEST_F(ChartView, MeasuresAndShowsTheQuickProfile)
{
    load();
    float score = -2.0f;
    view->doMeasurement(&score);
    EXPECT_GE(score, 0.0f);
    EXPECT_LT(score, 2.0f);
    EXPECT_FALSE(view->quickProfileDirty());
    EXPECT_DOUBLE_EQ(view->quickProfileBestDeltaE(), double(score));
    // Two equally good orders of a chart without a corner layout: the normal order stays.
    EXPECT_EQ(job->target()->patch(0u, 0u)->name(), QStringLiteral("A01"));
    EXPECT_NEAR(job->target()->patch(0u, 0u)->lab(0), reference[0].L, 1e-4);

    const QByteArray bytes = view->quickProfileBytes();
    ASSERT_GT(bytes.size(), 128);
    const QString icc = jobtest::freshFolder(QStringLiteral("quick")) + QStringLiteral("/quick.icc");
    ASSERT_TRUE(jobtest::writeFile(icc, bytes));
    // Debian's iccdump (argyll 2.3) refuses version 4 headers; exiftool reads the header.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        << "exiftool is missing (Debian package libimage-exiftool-perl)";
    const QByteArray header = runWithInput(
        QStringLiteral("exiftool"),
        { QStringLiteral("-s"), QStringLiteral("-ProfileClass"), QStringLiteral("-ProfileVersion"),
          QStringLiteral("-ColorSpaceData"), QStringLiteral("-ProfileConnectionSpace"),
          QStringLiteral("-ProfileDescription"), icc },
        QByteArray());
    for (const char* line : { "ProfileClass                    : Input Device Profile",
                              "ProfileVersion                  : 4.3.0", "ColorSpaceData                  : RGB\n",
                              "ProfileConnectionSpace          : XYZ\n",
                              "ProfileDescription              : QuickProfile" })
        EXPECT_TRUE(header.contains(line)) << line << "\n" << header.constData();

    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("transicc")).isEmpty())
        << "transicc is missing (Debian package liblcms2-utils)";
    // Patch A02 through the quick profile lands near its reference.
    const TargetIF* target = job->target();
    const PatchIF* a02 = const_cast<TargetIF*>(target)->patch(1u, 0u);
    QByteArray rgb;
    for (int c = 0; c < 3; ++c)
        rgb += QByteArray::number(a02->sampledColor(c) / 257.0, 'f', 3) + "\n";
    const QByteArray lab = runWithInput(QStringLiteral("transicc"),
                                        { QStringLiteral("-i") + icc, QStringLiteral("-o*Lab"), QStringLiteral("-t1") }, rgb);
    EXPECT_NEAR(labValue(lab, "L*="), reference[1].L, 3.0) << lab.constData();
    EXPECT_NEAR(labValue(lab, "a*="), reference[1].a, 4.0) << lab.constData();
    EXPECT_NEAR(labValue(lab, "b*="), reference[1].b, 4.0) << lab.constData();

    // The painted patches: each sampling area filled with the patch's colour through the quick profile.
    const QImage canvas = paint();
    int close = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) {
            const QRgb want = viewtest::srgbOf(shot.lab[size_t(r * 6 + c)]);
            const QRgb got = canvas.pixel(shot.centre(c, r));
            const int d = std::max({ std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                     std::abs(qBlue(got) - qBlue(want)) });
            close += d <= 12 ? 1 : 0;
        }
    EXPECT_GE(close, 22);
    // The grid outline inverts what lies below it (the dark ground there).
    const int x = (shot.corner(0).x() + shot.corner(1).x()) / 2;
    const int y = shot.corner(0).y();
    EXPECT_GT(std::max(qGray(canvas.pixel(x, y - 1)), qGray(canvas.pixel(x, y))), 100);
    EXPECT_LT(qGray(canvas.pixel(x, y - 4)), 60);
}

// A new measurement rebuilds the statistics and the report record from its samples.
TEST_F(ChartView, MeasuringAgainRebuildsTheRecord)
{
    load();
    view->doMeasurement();
    useShotProfile();
    ASSERT_EQ(view->reportRecord().patches.size(), 24);
    const double before = view->reportRecord().all.mean;

    // The grid moved one column to the right: every patch samples its neighbour.
    const QPoint step = shot.centre(1, 0) - shot.centre(0, 0);
    job->patchGrid()->setCorners(shot.corner(0) + step, shot.corner(1) + step, shot.corner(2) + step,
                                 shot.corner(3) + step);
    view->doMeasurement();
    const ox_ReportRecord& record = view->reportRecord();
    ASSERT_FALSE(record.patches.isEmpty());
    EXPECT_GT(record.all.mean, before + 5.0);
    const ox_Statistics* statistics = nullptr;
    view->statistics(&statistics, nullptr, nullptr);
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->count(), record.patches.size());
    TargetIF* target = job->target();
    for (const ox_ReportPatch& row : record.patches) {
        SCOPED_TRACE(row.name.toStdString());
        const int i = indexOf(row.name.toLatin1().constData());
        ASSERT_GE(i, 0);
        const PatchIF* patch = target->patch(unsigned(i % 6), unsigned(i / 6));
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(row.deviceColor[k], patch->sampledColor(k) / 65535.0);
    }
}

// With the shot's own sRGB profile under test, every patch has its row, numbered in grid order,
// and its traffic-light colour by its delta E.
TEST_F(ChartView, ReportRecordRowsAndColourBands)
{
    // Lightness shifts (delta E 76 equals |delta L| for them) into each band.
    load({ { "A02", -1.5 }, { "A05", -4.0 }, { "B01", -6.0 }, { "B03", -8.5 }, { "A06", -12.0 }, { "D03", -2.0 },
           { "D04", -3.0 } });
    useDeltaE76();
    view->doMeasurement();
    useShotProfile();
    const ox_ReportRecord& record = view->reportRecord();
    ASSERT_EQ(record.patches.size(), 24);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(kNames[i]);
        const ox_ReportPatch& row = record.patches.at(i);
        EXPECT_EQ(row.index, i + 1);
        EXPECT_EQ(row.name, QLatin1String(kNames[i]));
        EXPECT_NEAR(row.referenceLab[0], reference[size_t(i)].L, 1e-4);
        EXPECT_NEAR(row.deviceColor[0] * 255.0, qRed(viewtest::srgbOf(shot.lab[size_t(i)])), 1.0);
        const QRgb shown = viewtest::srgbOf({ row.measuredLab[0], row.measuredLab[1], row.measuredLab[2] });
        EXPECT_NEAR(row.measuredDisplayColor[0] * 255.0, qRed(shown), 1.5);
        EXPECT_NEAR(row.deltaA, row.measuredLab[1] - row.referenceLab[1], 1e-9);
    }
    struct Band {
        const char* name;
        double deltaE;
        QColor colour;
    };
    const Band bands[] = {
        { "A02", 1.5, QColor(30, 255, 30) }, { "A05", 4.0, QColor(0, 240, 0) },  { "B01", 6.0, QColor(255, 255, 0) },
        { "B03", 8.5, QColor(255, 200, 0) }, { "A06", 12.0, QColor(255, 0, 0) }, { "D03", 2.0, QColor(0, 240, 0) },
        { "D04", 3.0, QColor(255, 0, 0) },
    };
    for (const Band& b : bands) {
        SCOPED_TRACE(b.name);
        const ox_ReportPatch& row = record.patches.at(indexOf(b.name));
        EXPECT_NEAR(row.deltaE, b.deltaE, 0.05);
        EXPECT_NEAR(row.deltaL, -b.deltaE, 0.05);
        EXPECT_EQ(row.toleranceColor, b.colour);
    }
    EXPECT_EQ(record.deltaEType, 0);
    EXPECT_EQ(record.all.count, 24);
    EXPECT_EQ(record.black.count, 0);
    EXPECT_EQ(record.lightControl.count, 0);
    EXPECT_GT(record.all.mean, 1.0);
    EXPECT_NEAR(record.all.maximum, 12.0, 0.05);
    EXPECT_EQ(record.shotFileNames, QStringList(QStringLiteral("chart.tif")));

    const ox_Statistics* statistics = nullptr;
    bool passed = false, checked = true;
    view->statistics(&statistics, &passed, &checked);
    ASSERT_TRUE(statistics);
    EXPECT_EQ(statistics->count(), 24);
    EXPECT_NEAR(statistics->maximum(), 12.0, 0.05);
    EXPECT_TRUE(passed);
    EXPECT_FALSE(checked);
}

// The quality report reaches standard error once per measurement, not on every paint.
TEST_F(ChartView, StderrReportOncePerMeasurement)
{
    load();
    useShotProfile();
    testing::internal::CaptureStderr();
    view->doMeasurement();
    paint();
    paint();
    const std::string first = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    paint();
    const std::string none = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    view->doMeasurement();
    paint();
    const std::string second = testing::internal::GetCapturedStderr();

    std::istringstream lines(first);
    std::string line;
    int headers = 0, rules = 0, rows = 0, statistics = 0, other = 0;
    const QRegularExpression row(QStringLiteral(
        "^[A-D]0[1-6] +[A-Z]+ ( +[0-9]+\\.[0-9]{2}){3}( +-?[0-9]+\\.[0-9]{2}){6} +[0-9]+\\.[0-9]{2}$"));
    const QRegularExpression stats(QStringLiteral(
        "^Statistics: deltaE = [0-9]+\\.[0-9]{2} \\.\\.\\. [0-9]+\\.[0-9]{2} \\.\\.\\. [0-9]+\\.[0-9]{2}$"));
    while (std::getline(lines, line)) {
        if (line.rfind("white RGB = ", 0) == 0)
            continue; // the engine's own line of each quick profile
        if (line == "ID    CTL       measured RGB          matched to Lab         reference Lab       deltaE")
            ++headers;
        else if (line == "---   ---   --------------------   --------------------   --------------------   ------")
            ++rules;
        else if (row.match(QString::fromStdString(line)).hasMatch())
            ++rows;
        else if (stats.match(QString::fromStdString(line)).hasMatch())
            ++statistics;
        else
            ++other;
    }
    EXPECT_EQ(headers, 1) << first;
    EXPECT_EQ(rules, 1);
    EXPECT_EQ(rows, 24) << first;
    EXPECT_EQ(statistics, 1);
    EXPECT_EQ(other, 0) << first;
    EXPECT_EQ(none, "");
    EXPECT_NE(second.find("Statistics: deltaE"), std::string::npos);
}

// A quick profile is not computed beside a full run: it stays due and comes with the next paint.
TEST_F(ChartView, QuickProfileWaitsWhileAFullRunHoldsTheEngine)
{
    load();
    {
        FullRun run;
        float score = 5.0f;
        view->doMeasurement(&score);
        EXPECT_EQ(score, -1.0f);
        EXPECT_TRUE(view->quickProfileBytes().isEmpty());
        EXPECT_TRUE(view->quickProfileDirty());
        paint();
        EXPECT_TRUE(view->quickProfileBytes().isEmpty());
        EXPECT_TRUE(view->quickProfileDirty());
    }
    paint();
    EXPECT_FALSE(view->quickProfileBytes().isEmpty());
    EXPECT_FALSE(view->quickProfileDirty());
    EXPECT_LT(view->quickProfileBestDeltaE(), 2.0);
}

// Only a better quick profile replaces the shown one; a new shot starts from the limit again.
TEST_F(ChartView, QuickProfileInstallRule)
{
    load();
    view->doMeasurement();
    const QByteArray first = view->quickProfileBytes();
    const double best = view->quickProfileBestDeltaE();
    ASSERT_FALSE(first.isEmpty());
    // The same measurement again is not better: nothing changes.
    view->quickProfileDirty() = true;
    EXPECT_NEAR(view->measurePatchGrid(false), best, 1e-4);
    EXPECT_EQ(view->quickProfileBestDeltaE(), best);
    // Not due: no engine run.
    EXPECT_EQ(view->measurePatchGrid(false), -1.0f);
    view->setPixmap(&pixmap, job->rawChartImage(), &pretty);
    EXPECT_EQ(view->quickProfileBestDeltaE(), ox_ImageWidget::c_quickDeltaELimit);
    EXPECT_TRUE(view->quickProfileDirty());
}

TEST_F(ChartView, MetamorfozeVerdict)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, double>> shifts;
        const char* quality;
        bool delta76;
        bool passed;
        bool metamorfoze;
        std::vector<const char*> failedRows;
    };
    // A01 stands for J6 (visited first) and A02 for E5: their lightness range shrinks to 57 %.
    const Case cases[] = {
        { "faithful shot passes", {}, "Metamorfoze", false, true, true, {} },
        { "lightness range out of 80..108", { { "A01", 6.0 }, { "A02", -6.0 } }, "Metamorfoze", false, false, true,
          { "E5" } },
        { "grey lightness off by 3", { { "D03", -3.0 } }, "Metamorfoze", false, false, true, { "D03" } },
        { "mean above 4 fails outside the mode too",
          { { "A01", -4.5 }, { "A02", -4.5 }, { "A03", -4.5 }, { "A04", -4.5 }, { "A05", -4.5 }, { "A06", -4.5 },
            { "B01", -4.5 }, { "B02", -4.5 }, { "B03", -4.5 }, { "B04", -4.5 }, { "B05", -4.5 }, { "B06", -4.5 },
            { "C01", -4.5 }, { "C02", -4.5 }, { "C03", -4.5 }, { "C04", -4.5 }, { "C05", -4.5 }, { "C06", -4.5 },
            { "D01", -4.5 }, { "D02", -4.5 }, { "D03", -4.5 }, { "D04", -4.5 }, { "D05", -4.5 }, { "D06", -4.5 } },
          "FADGI", true, false, false, { "D01", "D02", "D03", "D04", "D05", "D06" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.shifts);
        setQualityControl(QLatin1String(c.quality));
        if (c.delta76)
            useDeltaE76();
        view->doMeasurement();
        // The measurement reloads the chart model: the names are set on the measured patches.
        job->target()->patch(0u, 0u)->setName(QStringLiteral("J6"));
        job->target()->patch(1u, 0u)->setName(QStringLiteral("E5"));
        testing::internal::CaptureStderr();
        useShotProfile();
        paint();
        const std::string err = testing::internal::GetCapturedStderr();
        const ox_ReportRecord& record = view->reportRecord();
        ASSERT_EQ(record.patches.size(), 24);
        EXPECT_EQ(record.passed, c.passed);
        EXPECT_EQ(record.metamorfoze, c.metamorfoze);
        for (const ox_ReportPatch& row : record.patches) {
            bool shouldFail = false;
            for (const char* name : c.failedRows)
                shouldFail = shouldFail || row.name == QLatin1String(name);
            EXPECT_EQ(row.passed, !shouldFail) << row.name.toStdString();
        }
        if (c.metamorfoze) {
            const std::string verdict = std::string("Metamorfoze (dE_type = dE2000) ") + (c.passed ? "PASSED" : "FAILED");
            EXPECT_NE(err.find(verdict), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("Metamorfoze"), std::string::npos) << err;
        }
    }
}

TEST_F(ChartView, HoverReportsThePatchUnderTheCursor)
{
    // D02 shot 4 redder and 2 bluer than its reference.
    reference = viewtest::colorCheckerLab();
    shot.lab = reference;
    shot.lab[19].a += 4.0;
    shot.lab[19].b -= 2.0;
    loadTarget(jobtest::colorCheckerTarget(QStringLiteral("ColorChecker 24")));
    view->doMeasurement();
    useShotProfile();
    paint();
    QSignalSpy info(view.get(), &ox_ImagePatchGridWidget::patchInfo);
    QSignalSpy picker(view.get(), &ox_ImagePatchGridWidget::pickerInfo);
    const QPointF at = view->visiblePos(shot.centre(1, 3));
    QHoverEvent over(QEvent::HoverMove, at, at);
    view->hoverMoveEvent(&over);
    ASSERT_EQ(info.count(), 1);
    const QList<QVariant> args = info.at(0);
    ASSERT_EQ(args.size(), 24);
    EXPECT_TRUE(args.at(0).toBool());
    EXPECT_TRUE(args.at(3).toBool()); // D02 is a grey-balance patch
    EXPECT_NEAR(args.at(6).toDouble(), reference[19].L, 1e-4);
    EXPECT_NEAR(args.at(11).toDouble(), reference[19].L, 0.5);
    EXPECT_NEAR(args.at(12).toDouble(), reference[19].a + 4.0, 0.5);
    EXPECT_NEAR(args.at(13).toDouble(), reference[19].b - 2.0, 0.5);
    // Delta a* and b*: measured minus reference.
    EXPECT_NEAR(args.at(17).toDouble(), 4.0, 0.5);
    EXPECT_NEAR(args.at(18).toDouble(), -2.0, 0.5);
    EXPECT_GT(args.at(21).toDouble(), 1.0);
    EXPECT_EQ(args.at(22).toDouble(), 0.0);
    EXPECT_EQ(picker.count(), 1);

    // With Alt held: the median and the largest delta E of the set.
    QHoverEvent alt(QEvent::HoverMove, at, at, Qt::AltModifier);
    view->hoverMoveEvent(&alt);
    const ox_Statistics* statistics = nullptr;
    view->statistics(&statistics, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(info.last().at(22).toDouble(), statistics->median());
    EXPECT_DOUBLE_EQ(info.last().at(23).toDouble(), statistics->maximum());

    QHoverEvent outside(QEvent::HoverMove, QPointF(2, 2), QPointF(2, 2));
    view->hoverMoveEvent(&outside);
    EXPECT_FALSE(info.last().at(0).toBool());
    EXPECT_EQ(picker.count(), 3);
}

TEST_F(ChartView, DraggingACornerMovesItAndMakesAQuickProfileDue)
{
    load();
    view->doMeasurement();
    paint();
    view->quickProfileDirty() = false;
    const QPoint before = job->patchGrid()->pos(0);
    const QPointF handle = view->visiblePos(before);
    QMouseEvent press(QEvent::MouseButtonPress, handle + QPointF(3, -2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    view->mousePressEvent(&press);
    QMouseEvent move(QEvent::MouseMove, handle + QPointF(13, 6), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    view->mouseMoveEvent(&move);
    EXPECT_EQ(job->patchGrid()->pos(0), before + QPoint(10, 8));
    EXPECT_FALSE(view->quickProfileDirty());
    QMouseEvent release(QEvent::MouseButtonRelease, handle + QPointF(13, 6), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    view->mouseReleaseEvent(&release);
    EXPECT_TRUE(view->quickProfileDirty());
    // The corner stays where it was dragged at the next paint.
    paint();
    EXPECT_EQ(job->patchGrid()->pos(0), before + QPoint(10, 8));
}

double srgbDecode(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

const viewtest::ChartShot* sC1Shot = nullptr;

// The patch of the Capture One shot at (x, y), or -1 on the ground between patches.
int c1PatchAt(int x, int y)
{
    const viewtest::ChartShot& s = *sC1Shot;
    const int pitch = s.patch + s.gap;
    const int u = x - s.margin;
    const int v = y - s.margin;
    if (u < 0 || v < 0 || u % pitch >= s.patch || v % pitch >= s.patch || u / pitch >= s.columns || v / pitch >= s.rows)
        return -1;
    return v / pitch * s.columns + u / pitch;
}

// The shot's patch colour at (x, y) as sRGB 0..1 (the dark ground between patches).
void sceneRgb(int x, int y, double rgb[3])
{
    rgb[0] = rgb[1] = rgb[2] = 0.05;
    const int patch = c1PatchAt(x, y);
    if (patch < 0)
        return;
    const QRgb c = viewtest::srgbOf(sC1Shot->lab[size_t(patch)]);
    rgb[0] = qRed(c) / 255.0;
    rgb[1] = qGreen(c) / 255.0;
    rgb[2] = qBlue(c) / 255.0;
}

double c1Value(uint32_t x, uint32_t y, int c)
{
    double rgb[3];
    sceneRgb(int(x), int(y), rgb);
    return std::round(rgb[c] * 65535.0);
}

// The Capture One TIFF of the raw shot: 16 bits, the raw's size, make and model, identity transfer curves.
bool writeC1Tiff(const QString& path, const DngFixture& dng, double (*value)(uint32_t x, uint32_t y, int c))
{
    TiffFixture tiff;
    tiff.width = uint32_t(dng.width);
    tiff.height = uint32_t(dng.height);
    tiff.bits = 16;
    tiff.rowsPerStrip = 64;
    tiff.make = dng.make;
    tiff.model = dng.model;
    std::vector<uint16_t> identity(65536);
    for (size_t i = 0; i < identity.size(); ++i)
        identity[i] = uint16_t(i);
    tiff.transfer = { identity, identity, identity };
    return writeTiff(path.toStdString(), tiff, value);
}

// A raw shot in Capture One mode with its Capture One TIFF: the first quick profile below the
// limit stores the film curve of the grey patches (Capture One value against raw value).
TEST_F(ChartView, CaptureOneFilmCurveFromTheGreyPatches)
{
    shot.lab = viewtest::colorCheckerLab();
    ASSERT_EQ(shot.lab.size(), 24u);
    sC1Shot = &shot;
    const QString folder = jobtest::freshFolder(QStringLiteral("c1"));
    DngFixture dng;
    dng.width = shot.width();
    dng.height = shot.height();
    dng.linear = true;
    dng.scene = [](int x, int y, int c) {
        double rgb[3];
        sceneRgb(x, y, rgb);
        return srgbDecode(rgb[c]);
    };
    const QString raw = folder + QStringLiteral("/chart.dng");
    std::string error;
    ASSERT_TRUE(writeDng(raw.toStdString(), dng, &error)) << error;
    const QString c1 = folder + QStringLiteral("/chart.tif");
    ASSERT_TRUE(writeC1Tiff(c1, dng, c1Value));

    job = viewtest::makeJob(jobtest::colorCheckerTarget(QStringLiteral("ColorChecker 24")), folder);
    job->setC1InsteadOfDCP(true);
    ASSERT_TRUE(viewtest::loadShot(*job, raw));
    ASSERT_EQ(job->rawChartImage()->width(), shot.width());
    QSignalSpy c1Loaded(job.get(), &ox_JobIF::chartC1TifLoaded);
    job->setChartC1TifFilePath(c1);
    ASSERT_TRUE(c1Loaded.wait(60000));
    ASSERT_EQ(c1Loaded.last().at(0).toInt(), 0);
    ASSERT_FALSE(job->hasFilmCurve(job->cameraName()));
    viewtest::placeGrid(*job, shot);

    showRawShot();
    // The shot is new: the paint's measurement makes a quick profile and extracts the curve.
    paint();
    ASSERT_FALSE(view->quickProfileBytes().isEmpty());
    EXPECT_LT(view->quickProfileBestDeltaE(), ox_ImageWidget::c_quickDeltaELimit);
    ASSERT_TRUE(job->hasFilmCurve(job->cameraName()));
    const QStringList files = QDir(folder + QStringLiteral("/Film Curves")).entryList({ QStringLiteral("*.xml") }, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const kvlr_ColorCurve stored(folder + QStringLiteral("/Film Curves/") + files.first());
    const kvlr_Spline1 points = stored.toSpline1(0);
    // (0, 0), one point per grey-balance patch (D01 .. D06), (1, 1); Capture One value on x.
    ASSERT_EQ(points.size(), 8);
    EXPECT_EQ(points.x(0), 0.0);
    EXPECT_EQ(points.y(0), 0.0);
    EXPECT_EQ(points.x(7), 1.0);
    EXPECT_EQ(points.y(7), 1.0);
    for (int i = 1; i < 7; ++i) {
        const QRgb grey = viewtest::srgbOf(shot.lab[size_t(24 - i)]);
        EXPECT_NEAR(points.x(i), (qRed(grey) + qGreen(grey) + qBlue(grey)) / 765.0, 0.01) << i;
        EXPECT_GT(points.y(i), 0.0);
    }
    // The job now undoes the curve: raw value in, Capture One value out.
    ASSERT_NE(job->gammaCurve(), nullptr);
    EXPECT_NEAR(job->gammaCurve()->apply(points.y(3), 1.0), points.x(3), 0.01);

    // Once stored, the next quick profile extracts no other curve.
    view->quickProfileDirty() = true;
    paint();
    EXPECT_EQ(QDir(folder + QStringLiteral("/Film Curves")).entryList({ QStringLiteral("*.xml") }, QDir::Files).size(), 1);
    EXPECT_FALSE(QDir(folder + QStringLiteral("/Film Curves/Extracted")).exists());
}

// Linear camera values of the ColorChecker shot (the DNG's matrix on D50 XYZ, the brightest
// channel at 1), and the white balance that a converter applies on the white patch.
std::vector<std::array<double, 3>> sLinearPatches;
std::array<double, 3> sConverterBalance = { { 1.0, 1.0, 1.0 } };

double linearScene(int x, int y, int c)
{
    const int patch = c1PatchAt(x, y);
    return patch < 0 ? 0.02 : sLinearPatches[size_t(patch)][size_t(c)];
}

double linearConverterValue(uint32_t x, uint32_t y, int c)
{
    return std::round(std::min(linearScene(int(x), int(y), c) * sConverterBalance[size_t(c)], 1.0) * 65535.0);
}

// A converter whose output is linear, white balanced or not, has no tone curve: the
// extracted film curve is the identity, whatever the camera's grey looks like in the raw.
TEST_F(ChartView, LinearConverterGivesTheIdentityFilmCurve)
{
    shot.lab = viewtest::colorCheckerLab();
    ASSERT_EQ(shot.lab.size(), 24u);
    sC1Shot = &shot;
    DngFixture dng;
    dng.width = shot.width();
    dng.height = shot.height();
    dng.linear = true;
    dng.scene = linearScene;
    sLinearPatches.clear();
    double top = 0.0;
    for (const Lab& lab : shot.lab) {
        const cmsCIELab l = { lab.L, lab.a, lab.b };
        cmsCIEXYZ xyz;
        cmsLab2XYZ(cmsD50_XYZ(), &xyz, &l);
        std::array<double, 3> camera;
        for (int r = 0; r < 3; ++r) {
            const float* row = dng.colorMatrix.data() + 3 * r;
            camera[size_t(r)] = std::max(0.001, row[0] * xyz.X + row[1] * xyz.Y + row[2] * xyz.Z);
            top = std::max(top, camera[size_t(r)]);
        }
        sLinearPatches.push_back(camera);
    }
    for (auto& camera : sLinearPatches)
        for (double& v : camera)
            v /= top;
    // The camera's grey is far from neutral: the white patch D01 (index 18).
    const std::array<double, 3>& white = sLinearPatches[18];
    const double whiteTop = std::max({ white[0], white[1], white[2] });
    ASSERT_GT(whiteTop / std::min({ white[0], white[1], white[2] }), 1.5);

    struct Case {
        const char* name;
        bool balanced;
    };
    const Case cases[] = { { "raw data as they are", false }, { "white balanced", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 3; ++k)
            sConverterBalance[size_t(k)] = c.balanced ? whiteTop / white[size_t(k)] : 1.0;
        const QString folder = jobtest::freshFolder(QStringLiteral("linear"));
        const QString raw = folder + QStringLiteral("/chart.dng");
        std::string error;
        ASSERT_TRUE(writeDng(raw.toStdString(), dng, &error)) << error;
        const QString c1 = folder + QStringLiteral("/chart.tif");
        ASSERT_TRUE(writeC1Tiff(c1, dng, linearConverterValue));

        job = viewtest::makeJob(jobtest::colorCheckerTarget(QStringLiteral("ColorChecker 24")), folder);
        job->setC1InsteadOfDCP(true);
        ASSERT_TRUE(viewtest::loadShot(*job, raw));
        QSignalSpy c1Loaded(job.get(), &ox_JobIF::chartC1TifLoaded);
        job->setChartC1TifFilePath(c1);
        ASSERT_TRUE(c1Loaded.wait(60000));
        ASSERT_EQ(c1Loaded.last().at(0).toInt(), 0);
        viewtest::placeGrid(*job, shot);
        showRawShot();
        paint();
        ASSERT_TRUE(job->hasFilmCurve(job->cameraName()));

        // Every grey point on the diagonal, and the curve the job applies the identity within 1 %.
        const QStringList files =
            QDir(folder + QStringLiteral("/Film Curves")).entryList({ QStringLiteral("*.xml") }, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const kvlr_Spline1 points = kvlr_ColorCurve(folder + QStringLiteral("/Film Curves/") + files.first()).toSpline1(0);
        // (0, 0), the greys D02 .. D06 and (1, 1), which the balanced white reaches.
        ASSERT_GE(points.size(), 7);
        for (int i = 0; i < points.size(); ++i)
            EXPECT_NEAR(points.y(i), points.x(i), 0.01 * points.x(i)) << "point " << i;
        ASSERT_NE(job->gammaLut(), nullptr);
        for (double v : { 0.02, 0.05, 0.1, 0.2, 0.4, 0.6, 0.8, 1.0 })
            EXPECT_NEAR(job->gammaLut()->apply(v), v, 0.01 * v) << v;
    }
}

// Neutralize factors: on the white grey-balance patch ("GBW"), else on the brightest grey
// patch, and none without grey patches.
TEST_F(ChartView, NeutralizeFactors)
{
    struct Case {
        const char* name;
        int greys; // -1: the ColorChecker with its GBW patch
        int reference; // index of the patch the factors balance, -1 none
    };
    const Case cases[] = { { "white patch", -1, 18 }, { "brightest grey", 4, 20 }, { "no grey patch", 0, -1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.greys < 0)
            load();
        else
            loadGenerated(c.greys);
        view->doMeasurement();
        TargetIF* target = job->target();
        if (c.reference < 0) {
            EXPECT_FALSE(target->hasNeutralizeFactors(3));
            continue;
        }
        ASSERT_TRUE(target->hasNeutralizeFactors(3));
        const PatchIF* patch = target->patch(unsigned(c.reference % 6), unsigned(c.reference / 6));
        const double largest = std::max({ patch->sampledColor(0), patch->sampledColor(1), patch->sampledColor(2) });
        for (unsigned int k = 0; k < 3; ++k)
            EXPECT_NEAR(target->neutralizeFactor(k), largest / patch->sampledColor(int(k)), 1e-9) << k;
    }
}

// Light-control ("LC") and black ("BK") patches are filled with their
// uniformity colour and carry a mark in its middle: a lightning bolt on the
// light-control patches, the reflection mark (a dark square) on the black
// ones. The mark stays within the sampled area and leaves most of the colour
// in sight; without the switch neither colour nor mark is drawn.
TEST_F(ChartView, LightControlAndBlackPatchesCarryTheirMarks)
{
    // Even white light-control patches in the corners and even black patches inside: all in the best band.
    reference = viewtest::generatedLab(24, 0);
    QStringList codes;
    for (int i = 0; i < 24; ++i)
        codes << QStringLiteral("N");
    const std::vector<int> light = { 0, 5, 18, 23 };
    const std::vector<int> black = { 8, 15 };
    for (int i : light) {
        codes[i] = QStringLiteral("LC");
        reference[size_t(i)] = Lab{ 95.0, 0.0, 0.0 };
    }
    for (int i : black) {
        codes[i] = QStringLiteral("BK");
        reference[size_t(i)] = Lab{ 5.0, 0.0, 0.0 };
    }
    shot.lab = reference;
    loadTarget(viewtest::generatedTarget(QStringLiteral("Generated"), 4, 6, reference, 0, codes));

    struct Look
    {
        int green = 0;
        QRect greenBox;
        int dark = 0;
        QRect darkBox;
    };
    const QRgb best = qRgb(0, 255, 0);
    // The uniformity colour over the patch, and the mark's dark pixels within the coloured area.
    auto look = [&](const QImage& image, int i) {
        const QPoint centre = shot.centre(i % 6, i / 6);
        const QPoint half(shot.patch / 2, shot.patch / 2);
        const QRect box = QRectF(view->visiblePos(centre - half), view->visiblePos(centre + half)).toAlignedRect();
        Look l;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if ((image.pixel(x, y) & 0xffffffu) == (best & 0xffffffu)) {
                    ++l.green;
                    l.greenBox |= QRect(x, y, 1, 1);
                }
        const QRect area = l.green > 0 ? l.greenBox : box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (std::max({ qRed(p), qGreen(p), qBlue(p) }) <= 64) {
                    ++l.dark;
                    l.darkBox |= QRect(x, y, 1, 1);
                }
            }
        return l;
    };

    view->setLightnessControlVisible(true);
    const QImage marked = paint();
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(kNames[i]);
        const Look l = look(marked, i);
        const bool isLight = std::find(light.begin(), light.end(), i) != light.end();
        const bool isBlack = std::find(black.begin(), black.end(), i) != black.end();
        if (!isLight && !isBlack) {
            EXPECT_EQ(l.green, 0);
            continue;
        }
        const double area = double(l.greenBox.width()) * l.greenBox.height();
        ASSERT_GT(l.green, 0);
        EXPECT_GE(l.green, 0.6 * area);
        ASSERT_GE(l.dark, 0.05 * area);
        EXPECT_TRUE(l.greenBox.contains(l.darkBox));
        EXPECT_LE(std::abs(l.darkBox.center().x() - l.greenBox.center().x()), 2);
        EXPECT_LE(std::abs(l.darkBox.center().y() - l.greenBox.center().y()), 2);
        // A bolt fills little of its box, the reflection mark most of it.
        const double filled = double(l.dark) / (double(l.darkBox.width()) * l.darkBox.height());
        if (isLight)
            EXPECT_LT(filled, 0.45);
        else
            EXPECT_GT(filled, 0.5);
    }

    // Switched off: no uniformity colour, and the white patches' middles stay white.
    view->setLightnessControlVisible(false);
    const QImage plain = paint();
    for (int i : light) {
        SCOPED_TRACE(kNames[i]);
        EXPECT_EQ(look(plain, i).green, 0);
        const QPointF centre = view->visiblePos(shot.centre(i % 6, i / 6));
        const QImage middle = plain.copy(QRectF(centre - QPointF(shot.patch / 6.0, shot.patch / 6.0),
                                                QSizeF(shot.patch / 3.0, shot.patch / 3.0)).toAlignedRect());
        int dark = 0;
        for (int y = 0; y < middle.height(); ++y)
            for (int x = 0; x < middle.width(); ++x)
                dark += qGray(middle.pixel(x, y)) < 128 ? 1 : 0;
        EXPECT_EQ(dark, 0);
    }
    for (int i : black) {
        SCOPED_TRACE(kNames[i]);
        EXPECT_EQ(look(plain, i).green, 0);
    }
}

TEST(PatchGridView, ReferenceOrderChoice)
{
    struct Case {
        float normal, reordered;
        bool reorder;
    };
    // A failed pass (-1) never wins; equal means keep the normal order; a
    // re-ordered pass that does not fit (10 or more: no chart under the grid) never wins.
    const Case cases[] = { { 3.2f, 1.5f, true },    { 1.5f, 3.2f, false },   { 2.0f, 2.0f, false },
                           { 3.2f, -1.0f, false },  { -1.0f, 2.0f, true },   { -1.0f, -1.0f, false },
                           { 0.0f, 0.0f, false },   { 14.0f, 12.0f, false }, { -1.0f, 10.0f, false },
                           { 12.0f, 9.5f, true } };
    for (const Case& c : cases)
        EXPECT_EQ(TestView::reorderedFitsBetter(c.normal, c.reordered), c.reorder) << c.normal << " " << c.reordered;
}

TEST_F(ChartView, ColourSwitches)
{
    load();
    EXPECT_FALSE(view->deltaSwitches());
    view->setDeltaColorsLimitForShow(2.0);
    EXPECT_TRUE(view->deltaSwitches());
    view->setDeltaColorsEnabled(false);
    EXPECT_FALSE(view->deltaSwitches());
    view->setYellowDeltaColorsEnabled(true);
    EXPECT_FALSE(view->deltaSwitches());

    EXPECT_FALSE(view->isMaskExtended());
    view->setMaskExtended(true);
    EXPECT_TRUE(view->isMaskExtended());
    view->setMaskExtended(false);
    EXPECT_FALSE(view->isMaskExtended());
}

} // namespace
