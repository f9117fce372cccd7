/*
 * Builds the surroundings the workbench tests run in: user folders inside one temporary folder, a
 * single application object, and templates, jobs and raw shots written to disk. The folders are
 * redirected while static objects are constructed, and the application follows in SetUp before the
 * first test. resetDataFolder brings controller, settings and files back to a blank state;
 * templates and jobs are then written before initController starts the controller on them. The
 * controller singleton, the argument list and the kept messages are shared by the whole program. A
 * failed ASSERT in a write helper marks the test failed but returns only from that helper.
 */
#include "WorkbenchTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ChartShot.h"
#include "CppImageWidget.h"
#include "OstrelQt.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_Settings.h"
#include "ox_jobExpertSettings.h"
#include "ox_targetInfo.h"
#include "patchif.h"
#include "targetif.h"
#include "MessageLog.h"
#include "PrivateFolders.h"

namespace {

const char kArgyllColorChecker[] = "/usr/share/color/argyll/ref/ColorChecker.cie";
const char kDefinition[] = OSTREL_TEST_DATA_DIR "/chart/ColorChecker24_definition.txt";

// A function-local static is built on first use, so the folder exists when the constructor of
// kFolders asks for it, whatever the order of other static objects. Its destructor deletes the
// folder when the program ends.
QTemporaryDir& tempRoot()
{
    static QTemporaryDir dir;
    return dir;
}

// Before any Qt object: the settings store keeps the folder it first sees.
struct Folders
{
    Folders()
    {
        testsupport::pointUserFoldersAt(tempRoot().path());
        testsupport::keepQtMessages(testsupport::KeptMessages::All);
    }
};
// Constructing this object is its whole use: the redirection runs before main, and so before SetUp
// creates the application.
const Folders kFolders;

// The application's argument list: QCoreApplication keeps references to both.
int sArgc = 1;
char sName[] = "workbench_tests";
// Owns the bytes sArgv points into, so it may change only together with sArgv.
std::vector<QByteArray> sArgumentBytes;
// Sixteen slots: the program's name, up to fourteen arguments and the closing null pointer.
char* sArgv[16] = { sName, nullptr };

class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { app_.reset(new ox_Application(sArgc, sArgv)); }
    void TearDown() override
    {
        // The controller goes down while the application object still exists; the reset below
        // deletes that object.
        OstrelSingleton.shutdown();
        app_.reset();
    }

private:
    std::unique_ptr<ox_Application> app_;
};
::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// A file that cannot be opened gives the same empty result as an empty file, so callers that need
// the contents check for emptiness.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

namespace wbtest {

QString root() { return tempRoot().path(); }

void resetDataFolder()
{
    // The shutdown comes first, so the controller has let go of its jobs before the settings and
    // files under it are removed.
    shutdownController();
    ox_Settings::instance()->remove(QString());
    QDir(ox_Application::productSharedDirPath()).removeRecursively();
    // Grid files of earlier shots would be restored instead of looking for the chart.
    QDir(root() + QStringLiteral("/run/tmpostrel")).removeRecursively();
    // The singleton outlives its shutdown, so the marks of the last start-up are taken back by
    // hand.
    OstrelSingleton.commandLineProcessed = false;
    OstrelSingleton.currentJobRefreshed = false;
    OstrelSingleton.afterSaveBlock = false;
    OstrelSingleton.profileNameTag.clear();
    setArguments({});
    // Comes last, so messages logged by the steps above are dropped too and a test begins with an
    // empty list.
    takeDebugMessages();
}

void initController() { OstrelSingleton.init(QStringLiteral("/usr/bin/OstrelRAW")); }

void shutdownController() { OstrelSingleton.shutdown(); }

// The application object refers to sArgc and sArgv themselves, so a change here reaches it without
// a new object. Two arguments give sArgc 3, with the null pointer in sArgv[3].
void setArguments(const QStringList& arguments)
{
    sArgumentBytes.clear();
    for (const QString& a : arguments)
        sArgumentBytes.push_back(a.toLocal8Bit());
    sArgc = 1;
    // A second loop, run once the vector has its final size, so no pointer is taken into an
    // element that may still move. The reference must not be const, since data() has to give a
    // writable pointer into the stored bytes.
    for (QByteArray& bytes : sArgumentBytes) {
        // Keeps index 15 free for the null pointer; arguments after the fourteenth are dropped.
        if (sArgc >= 15)
            break;
        sArgv[sArgc++] = bytes.data();
    }
    sArgv[sArgc] = nullptr;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure, as does a file that cannot be opened.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void writeColorCheckerTemplate(const QString& targetName)
{
    const QString templates = ox_Application::templatesDirPath();
    const QString reference = templates + QStringLiteral("/References/ColorChecker.cie");
    ASSERT_TRUE(QFileInfo::exists(QLatin1String(kArgyllColorChecker)))
        << kArgyllColorChecker << " is missing (Debian package argyll-ref)";
    ASSERT_TRUE(writeFile(reference, readAll(QLatin1String(kArgyllColorChecker))));
    const QByteArray definition = readAll(QLatin1String(kDefinition));
    ASSERT_FALSE(definition.isEmpty()) << kDefinition;
    // Both values go in through one arg call, so a percent sign and digit inside the definition
    // are not taken for a place marker. Escaping keeps the definition from breaking the XML around
    // it.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<target>\n"
                                       "\t<name>%1</name>\n\t<TargetVendor>X-Rite</TargetVendor>\n"
                                       "\t<ReferencePath>References</ReferencePath>\n"
                                       "\t<ReferenceName>ColorChecker.cie</ReferenceName>\n"
                                       "\t<patches>24</patches>\n\t<pages>1</pages>\n"
                                       "\t<rows>4</rows>\n\t<columns>6</columns>\n"
                                       "\t<targetdefinition>%2</targetdefinition>\n</target>\n")
                            .arg(targetName.toHtmlEscaped(), QString::fromUtf8(definition).toHtmlEscaped());
    // The file takes the unescaped name, which is what writeJob uses to find the template again.
    ASSERT_TRUE(writeFile(templates + QStringLiteral("/Targets/") + targetName + QStringLiteral(".xml"), xml.toUtf8()));
}

void writeJob(const QString& name, const QStringList& templates, bool dualIlluminant, bool disabled)
{
    ox_Job job(ox_Application::filmCurvesDirPath(), ox_Application::tempDirPath());
    job.setJobID(name);
    job.setHumandReadableJobName(name);
    for (const QString& t : templates) {
        ox_targetInfo* info = new ox_targetInfo;
        info->readFromXML(ox_Application::templatesDirPath() + QStringLiteral("/Targets/") + t + QStringLiteral(".xml"));
        // Entries of one chart would replace each other: a second one raises the multiplicity.
        if (ox_targetInfo* existing = job.m_targets.getTargetInfo(info->name)) {
            ++existing->targetMultiplicity;
            delete info;
            continue;
        }
        job.m_targets.setTargetInfo(info);
    }
    if (dualIlluminant)
        job.expertSettings()->valueChanged(QStringLiteral("cameraIlluminant"), QStringLiteral("D65 + Std. Illuminant A"),
                                           false);
    QDir().mkpath(ox_Application::jobsDirPath());
    const QString path = ox_Application::jobsDirPath() + QLatin1Char('/') + name + QStringLiteral(".xml");
    ASSERT_TRUE(job.saveToFile(path));
    // The mark is changed in the saved text, not on the job object. The replacement needs the
    // element spelled exactly as saveToFile writes it.
    if (disabled) {
        QByteArray text = readAll(path);
        text.replace("<Job_InitiallyDisabled>false</Job_InitiallyDisabled>",
                     "<Job_InitiallyDisabled>true</Job_InitiallyDisabled>");
        ASSERT_TRUE(writeFile(path, text));
    }
}

void writeColorCheckerShot(const QString& path, double turn, int width, int height, double chartWidth)
{
    ChartShotScene scene;
    scene.width = width;
    scene.height = height;
    scene.angle = turn;
    // At 0.55 a turned chart stays inside the shot.
    scene.chartWidth = chartWidth;
    scene.xyz = readReferenceXyz(kArgyllColorChecker);
    // Stops before a shot is drawn from a reference that does not have the chart's 24 colours.
    ASSERT_EQ(scene.xyz.size(), 24u) << kArgyllColorChecker;
    std::string error;
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(writeChartShotDng(QFile::encodeName(path).toStdString(), scene, &error)) << error;
}

// Only the colour drawn into the shot is moved; the reference file on disk stays as it is, which
// makes the patch differ from it.
void writeColorCheckerShotWithPatchOff(const QString& path, const QString& patch, double dL, double da, double db)
{
    ChartShotScene scene;
    scene.width = 1500;
    scene.height = 1000;
    scene.chartWidth = 0.55;
    std::vector<std::string> names;
    scene.xyz = readReferenceXyz(kArgyllColorChecker, &names);
    ASSERT_EQ(scene.xyz.size(), 24u) << kArgyllColorChecker;
    const auto at = std::find(names.begin(), names.end(), patch.toStdString());
    ASSERT_NE(at, names.end()) << patch.toStdString();
    // Names and colours share one order, so the place of the name is also the place of the colour.
    std::array<double, 3>& xyz = scene.xyz[size_t(at - names.begin())];
    // XYZ (D50, white Y 1) to Lab, changed, and back.
    const double white[3] = { 0.9642, 1.0, 0.8249 };
    double f[3];
    for (int k = 0; k < 3; ++k) {
        const double t = xyz[size_t(k)] / white[k];
        // The CIE Lab function: a cube root above 216/24389, about 0.0089, and a straight line
        // below it, where the cube root would be too steep. Y 0.18 gives f 0.5646 and L 49.5; with
        // dL 5 the patch is drawn at L 54.5. Equal ratios in all three channels give a and b of 0
        // before da and db are added.
        f[k] = t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    }
    xyz = labToXyzD50(116.0 * f[1] - 16.0 + dL, 500.0 * (f[0] - f[1]) + da, 200.0 * (f[1] - f[2]) + db);
    std::string error;
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(writeChartShotDng(QFile::encodeName(path).toStdString(), scene, &error)) << error;
}

void writeColorCheckerShotUnder(const QString& path, const double light[3], double hueTerm, double* neutral)
{
    ChartShotScene scene;
    scene.width = 1500;
    scene.height = 1000;
    scene.chartWidth = 0.55;
    scene.light = { light[0], light[1], light[2] };
    scene.hueTerm = hueTerm;
    scene.xyz = readReferenceXyz(kArgyllColorChecker);
    ASSERT_EQ(scene.xyz.size(), 24u) << kArgyllColorChecker;
    if (neutral) {
        // The neutral is worked out from the same scene that is written below, after light and hue
        // term are set, so it belongs to that file.
        const DngFixture dng = chartShotDngSpec(scene);
        for (int k = 0; k < 3; ++k)
            neutral[k] = dng.asShotNeutral[size_t(k)];
    }
    std::string error;
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(writeChartShotDng(QFile::encodeName(path).toStdString(), scene, &error)) << error;
}

void writeShiftedColorCheckerShot(const QString& path)
{
    ChartShotScene scene;
    scene.width = 1500;
    scene.height = 1000;
    scene.chartWidth = 0.55;
    scene.xyz = readReferenceXyz(kArgyllColorChecker);
    ASSERT_EQ(scene.xyz.size(), 24u) << kArgyllColorChecker;
    // Place 0 now shows colour 5 and place 19 shows colour 0. All 24 colours are still in the
    // shot, but each is at another patch's place.
    std::rotate(scene.xyz.begin(), scene.xyz.begin() + 5, scene.xyz.end());
    std::string error;
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(writeChartShotDng(QFile::encodeName(path).toStdString(), scene, &error)) << error;
}

void writeGreyShot(const QString& path)
{
    ChartShotScene scene;
    scene.width = 1500;
    scene.height = 1000;
    makeEvenGrey(&scene);
    std::string error;
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(writeChartShotDng(QFile::encodeName(path).toStdString(), scene, &error)) << error;
}

QStringList takeDebugMessages() { return testsupport::takeKeptMessages(); }

QString findDebugMessage(const QString& text)
{
    for (const QString& m : testsupport::keptMessages())
        if (m.contains(text))
            return m;
    return QString();
}

// The cell at a row and column lands at index row * columns + column; with six columns, row 1 and
// column 2 is index 8. The job needs a target with a patch in each cell. Note that patch() takes
// the column first.
QVector<GridCell> gridCells(ox_Job* job)
{
    QVector<GridCell> out;
    TargetIF* target = job->target();
    for (int row = 0; row < target->rows(); ++row)
        for (int column = 0; column < target->columns(); ++column) {
            const PatchIF* p = target->patch(unsigned(column), unsigned(row));
            out.append({ p->name(), { p->lab(0), p->lab(1), p->lab(2) },
                         { p->sampledColor(0), p->sampledColor(1), p->sampledColor(2) } });
        }
    return out;
}

// The loop runs over turned and indexes upright alike, so upright must not be shorter.
void expectSameCells(const QVector<GridCell>& turned, const QVector<GridCell>& upright)
{
    for (int i = 0; i < turned.size(); ++i) {
        SCOPED_TRACE(upright[i].name.toStdString());
        EXPECT_EQ(turned[i].name, upright[i].name);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(turned[i].lab[k], upright[i].lab[k], 1e-9);
            // Camera values are read from differently turned pictures and may differ by 1 percent
            // plus 30: a value of 5000 may be off by 80. The fixed part keeps dark patches from
            // needing near equality. Reference values do not depend on the picture, hence the
            // tight limit above.
            EXPECT_NEAR(turned[i].sampled[k], upright[i].sampled[k], 0.01 * upright[i].sampled[k] + 30.0);
        }
    }
}

bool waitForShot(CppImageWidget* item, int timeoutMs)
{
    // The spy records signals only from here on. If the load has already signalled before the
    // call, the wait runs to its timeout and returns false.
    QSignalSpy done(item, &CppImageWidget::signalIsLastShotChanged);
    return done.wait(timeoutMs);
}

} // namespace wbtest
