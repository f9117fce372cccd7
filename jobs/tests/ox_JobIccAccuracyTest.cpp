// ICC profiles for Capture One from raw shots of a linear camera, made the way
// the workbench starts a run (neutralized patches through the job's film
// curve, the run's settings from the job), scored through LittleCMS against
// the charts' known colours: a ColorChecker 24, a 140-patch chart, and a
// camera that no matrix fits on a ColorChecker 24 and a 570-patch chart.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include "ColorSync_Utils.h"
#include "Config.h"
#include "JobTestSupport.h"
#include "PlatformPaths.h"
#include "ProfileTestSupport.h"
#include "RunRecords.h"
#include "SyntheticCamera.h"
#include "kvlr_BezierLut.h"
#include "kvlr_ColorCurve.h"
#include "kvlr_Spline1.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_ProfilingThreadMgr.h"
#include "ox_jobExpertSettings.h"
#include "ox_targetInfo.h"
#include "patchif.h"
#include "targetif.h"

using ChartPatch = enginerun::Patch;

namespace {

// Gamma of the workbench's Capture One runs; the film curve takes its place.
const double kCaptureOneGamma = 1.8;
// A reference whose chroma is below this is a grey patch.
const double kGreyChroma = 2.5;
// Tone curve of the second converter: Capture One value = raw value ^ (1 / this).
const double kConverterTone = 1.8;

bool isGrey(const ChartPatch& p)
{
    return std::hypot(p.lab[1], p.lab[2]) < kGreyChroma;
}

// Row-by-row definition: the chart's white (its lightest patch) "GBW", the grey patches "GB",
// the others "N".
QString definition(const std::vector<ChartPatch>& patches, int columns)
{
    const size_t white = synthcam::WhiteOf(patches);
    QString t = QStringLiteral("IS12642\nORIGINATOR\t\"OstrelRAW tests\"\nKEYWORD\t\"CONTROL\"\n"
                               "NUMBER_OF_FIELDS\t6\nBEGIN_DATA_FORMAT\n"
                               "SAMPLE_ID\tSAMPLE_LOC\tCONTROL\tRGB_R\tRGB_G\tRGB_B\nEND_DATA_FORMAT\n");
    t += QStringLiteral("NUMBER_OF_SETS\t%1\nBEGIN_DATA\n").arg(patches.size());
    for (size_t i = 0; i < patches.size(); ++i) {
        const char* control = i == white ? "GBW" : isGrey(patches[i]) ? "GB" : "N";
        t += QStringLiteral("%1\t%2\t%3\t128\t128\t128\n")
                 .arg(i + 1)
                 .arg(profiletest::location(int(i), columns), QLatin1String(control));
    }
    return t + QStringLiteral("END_DATA\n");
}

struct Score
{
    double mean = -1.0;
    double max = -1.0;
    double white = -1.0;
    double greyCast = -1.0; // largest |a*| or |b*| difference over the grey patches
    std::string worst;
};

// CIEDE2000 of each patch's device values through the profile (absolute colorimetric) against its reference.
Score score(const QString& profilePath, const std::vector<ChartPatch>& patches,
            const std::vector<std::array<double, 3>>& device)
{
    Score s;
    cmsHPROFILE profile = cmsOpenProfileFromFile(QFile::encodeName(profilePath).constData(), "r");
    if (!profile)
        return s;
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                         cmsFLAGS_NOOPTIMIZE);
    if (t) {
        const size_t white = synthcam::WhiteOf(patches);
        s.mean = s.max = s.greyCast = 0.0;
        for (size_t i = 0; i < patches.size(); ++i) {
            uint16_t rgb[3];
            for (size_t k = 0; k < 3; ++k)
                rgb[k] = uint16_t(std::lround(std::min(std::max(device[i][k], 0.0), 255.0) * 257.0));
            cmsCIELab got;
            cmsDoTransform(t, rgb, &got, 1);
            const cmsCIELab want = {patches[i].lab[0], patches[i].lab[1], patches[i].lab[2]};
            const double d = cmsCIE2000DeltaE(&want, &got, 1.0, 1.0, 1.0);
            s.mean += d / double(patches.size());
            if (d > s.max) {
                s.max = d;
                s.worst = patches[i].id;
            }
            if (i == white)
                s.white = d;
            if (isGrey(patches[i]) || synthcam::IsGrey(patches[i]))
                s.greyCast = std::max({s.greyCast, std::abs(got.a - want.a), std::abs(got.b - want.b)});
        }
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
    return s;
}

class CaptureOneIcc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance()->setPaths(QDir::tempPath(), ox_Application::templatesDirPath(),
                                     QStringLiteral("Ostrel tests"));
        ASSERT_FALSE(platform::privateWorkFolderPath().isEmpty());
        ox_ProfilingThreadMgr::instance()->setMakeProfileFunction(&makeProfile);
        folder = jobtest::freshFolder(QStringLiteral("c1 icc"));
    }
    QString folder;
};

TEST_F(CaptureOneIcc, ProfilesOfLinearCameraShotsMatchTheChart)
{
    struct Case
    {
        const char* name;
        const char* chart; // ArgyllCMS reference file
        int rows, columns;
        bool toneCurve;     // false: a linear converter, the identity film curve
        double hue;         // strength of the camera's hue term; 0: a matrix fits the camera
        double maxMean, maxPatch, maxGreyCast;
    };
    // The hue camera's means: at most 15 % above those of fits that leave the white and the greys to
    // the mixed objective (1.50 and 1.66); its worst patch below a gross failure, its greys within 1 of
    // a* and b*.
    const Case cases[] = {
        {"ColorChecker 24, linear converter", "ColorChecker.cie", 4, 6, false, 0.0, 0.2, 1.0, 0.5},
        {"ColorChecker 24, converter with a tone curve", "ColorChecker.cie", 4, 6, true, 0.0, 0.2, 1.0, 0.5},
        {"140-patch chart, linear converter", "ColorCheckerSG.ti2", 10, 14, false, 0.0, 0.2, 1.0, 0.5},
        {"ColorChecker 24, hue camera", "ColorChecker.cie", 4, 6, false, enginerun::kHueTermStrength,
         1.15 * 1.50, 5.0, 1.0},
        {"570-patch chart, hue camera", "CMP_Digital_Target-4.cie", 19, 30, false, enginerun::kHueTermStrength,
         1.15 * 1.66, 5.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const synthcam::Chart chart = {c.name, c.chart, false};
        std::vector<ChartPatch> patches = synthcam::ReadChart(chart);
        ASSERT_EQ(int(patches.size()), c.rows * c.columns) << c.chart << " (argyll-ref)";
        profiletest::shootWithTestCamera(&patches, c.hue);

        ox_targetInfo* info =
            profiletest::chartTarget(QLatin1String(c.name), QStringLiteral("Test"), patches, c.rows, c.columns);
        info->targetDefinition = definition(patches, c.columns);
        std::unique_ptr<ox_Job> job(new ox_Job(folder + QStringLiteral("/Film Curves"), QDir::tempPath()));
        job->setHumandReadableJobName(QStringLiteral("Capture One"));
        job->m_targets.setTargetInfo(info);
        ASSERT_TRUE(job->updateTarget());
        job->setC1InsteadOfDCP(true);
        profiletest::ShotLayout layout;
        layout.rows = c.rows;
        layout.columns = c.columns;
        const QString shot = folder + QStringLiteral("/%1.dng").arg(c.rows * c.columns);
        std::string error;
        ASSERT_TRUE(profiletest::writeChartDng(shot, patches, layout, &error)) << error;
        ASSERT_TRUE(profiletest::loadChartShot(*job, shot));
        ASSERT_TRUE(job->isRawImages());
        profiletest::measureWithGrid(*job, layout);

        // The shot view's neutralize factors: the white grey-balance patch balanced.
        TargetIF* target = job->target();
        const auto patchAt = [&](size_t i) {
            return target->patch(unsigned(i % size_t(c.columns)), unsigned(i / size_t(c.columns)));
        };
        const PatchIF* white = nullptr;
        for (size_t i = 0; i < patches.size(); ++i)
            if (patchAt(i)->control() == QLatin1String("GBW"))
                white = patchAt(i);
        ASSERT_NE(white, nullptr);
        const double top = std::max({white->sampledColor(0), white->sampledColor(1), white->sampledColor(2)});
        double factors[3];
        target->setNumInputChannels(3);
        for (unsigned int k = 0; k < 3; ++k) {
            factors[k] = top / white->sampledColor(int(k));
            target->setNeutralizeFactor(k, factors[k]);
        }
        // The camera's grey is far from neutral.
        ASSERT_GT(std::max({factors[0], factors[1], factors[2]}), 1.5);

        // The film curve as stored (Capture One value, raw value) over the grey patches, then
        // turned round for the job as the shot view does.
        kvlr_ColorCurve curve;
        curve.setType(QStringLiteral("n"));
        curve.setRanges(0.0, 1.0, 0.0, 1.0, 0);
        curve.addPoint(0.0, 0.0, 0);
        for (size_t i = 0; i < patches.size(); ++i) {
            if (!isGrey(patches[i]))
                continue;
            double raw = 0.0;
            for (int k = 0; k < 3; ++k)
                raw += std::min(patchAt(i)->sampledColor(k) / 65535.0 * factors[k], 1.0) / 3.0;
            curve.addPoint(c.toneCurve ? std::pow(raw, 1.0 / kConverterTone) : raw, raw, 0);
        }
        curve.addPoint(1.0, 1.0, 0);
        curve.transpose(0);
        job->setGammaLut(curve.toBezierLut(0));
        job->setGammaCurve(curve.toSpline1(0));
        ASSERT_NE(job->gammaLut(), nullptr);

        // The run as the workbench starts it for raw shots in Capture One mode.
        const ox_jobExpertSettings* settings = job->expertSettings();
        EXPERT_SETTINGS expert;
        std::memset(&expert, 0, sizeof expert);
        expert.cameraIlluminant = settings->illuminantCameraVal();
        expert.observer = settings->observerVal();
        expert.method = settings->profileTypeC1Val();
        expert.grayWeight = settings->grayWeightVal();
        expert.exposureOffset = float(settings->exposureOffsetVal());
        // %d %d %d %d %f xyz %d f %d ill %d\n", expert.cameraIlluminant, expert.observer, expert.method, expert.grayWeight, double(expert.exposureOffset), int(settings->connectionSpaceXYZ()), settings->profileOptimizationVal(), int(settings->illuminantICCVal()));
        job->setProfileName(QStringLiteral("Capture One ICC"));
        QString fileName;
        ASSERT_EQ(job->prepare(fileName, settings->connectionSpaceXYZ(), settings->profileOptimizationVal(),
                               settings->illuminantICCVal(), QString(), &expert, true, job->gammaLut(),
                               job->gammaCurve(), kCaptureOneGamma, 0.0, 0),
                  ox_JobIF::ePrepareStarted);
        const profiletest::RunResult r = profiletest::waitForRun();
        ASSERT_EQ(r.end, profiletest::kDone) << "engine code " << r.code;

        // The profile takes the converter's values: the neutralized raw values through the film curve.
        std::vector<std::array<double, 3>> device;
        for (size_t i = 0; i < patches.size(); ++i) {
            std::array<double, 3> d;
            for (int k = 0; k < 3; ++k) {
                const double raw = std::min(patchAt(i)->sampledColor(k) / 65535.0 * factors[k], 1.0);
                d[size_t(k)] = 255.0 * job->gammaLut()->apply(raw);
            }
            device.push_back(d);
        }
        const Score s = score(r.path, patches, device);
        QFile::remove(r.path);
        std::printf("[ figures  ] %s: ICC mean %.3f max %.3f (%s) white %.3f dE2000, grey cast %.3f\n", c.name,
                    s.mean, s.max, s.worst.c_str(), s.white, s.greyCast);
        RecordProperty(std::string(c.name) + " mean", QString::number(s.mean, 'f', 3).toStdString());
        RecordProperty(std::string(c.name) + " max", QString::number(s.max, 'f', 3).toStdString());
        ASSERT_GE(s.mean, 0.0) << "LittleCMS cannot use the profile";
        EXPECT_LT(s.mean, c.maxMean);
        EXPECT_LT(s.max, c.maxPatch) << s.worst;
        EXPECT_LT(s.white, 0.5);
        EXPECT_LE(s.greyCast, c.maxGreyCast);
    }
}

} // namespace
