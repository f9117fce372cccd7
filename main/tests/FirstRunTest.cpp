// The first-run set-up tool on data folders made by the tests: starter chart
// templates that load, the Demo job on the ColorChecker 24 and its raw shot,
// nothing changed on a second run, and existing templates and jobs untouched.
#include <cstdlib>
#include <map>
#include <memory>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ConfigIF.h"
#include "PatchGridIF.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_JobListIF.h"
#include "ox_targetInfo.h"
#include "patchif.h"
#include "targetif.h"

namespace {

const char kArgyll[] = "/usr/share/color/argyll/ref/";

QTemporaryDir& tempRoot()
{
    static QTemporaryDir dir;
    return dir;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Before any Qt object: the folders of this process are the tool's.
struct Folders
{
    Folders()
    {
        const QByteArray base = tempRoot().path().toLocal8Bit();
        setenv("HOME", base.constData(), 1);
        setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
        setenv("TMPDIR", (base + "/tmp").constData(), 1);
        setenv("XDG_RUNTIME_DIR", (base + "/run").constData(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qInstallMessageHandler(quiet);
    }
};
const Folders kFolders;

class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { app_.reset(new QGuiApplication(argc_, argv_)); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "firstrun_tests";
    char* argv_[2] = { name_, nullptr };
    std::unique_ptr<QGuiApplication> app_;
};
::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

struct ToolRun {
    int code = -1;
    QString output;
    QString errors;
};

ToolRun runTool()
{
    QProcess process;
    process.start(QStringLiteral(OSTREL_FIRSTRUN), QStringList());
    ToolRun run;
    if (!process.waitForFinished(120000))
        return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below the root with its size, time and content hash.
std::map<QString, QString> snapshot()
{
    std::map<QString, QString> files;
    QDirIterator it(tempRoot().path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        files[path] = QString::number(info.size()) + QLatin1Char(' ') +
                      info.lastModified().toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
                      QString::fromLatin1(QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha1).toHex());
    }
    return files;
}

class FirstRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* sub : { "/data", "/config", "/run", "/tmp" })
            QDir(tempRoot().path() + QLatin1String(sub)).removeRecursively();
        QDir().mkpath(tempRoot().path() + QStringLiteral("/tmp"));
        QDir().mkpath(tempRoot().path() + QStringLiteral("/run"));
        QFile::setPermissions(tempRoot().path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        templates = ox_Application::templatesDirPath();
        jobs = ox_Application::jobsDirPath();
        ConfigIF::instance()->setPaths(ox_Application::tempDirPath(), templates, QStringLiteral("(c) tests"));
    }

    QString templates;
    QString jobs;
};

TEST_F(FirstRun, EmptyDataFolderGetsTemplatesTheDemoJobAndItsShot)
{
    const ToolRun first = runTool();
    ASSERT_EQ(first.code, 0) << first.errors.toStdString();

    // The demo shot: a DNG in the private work folder.
    const QString shot = first.output;
    EXPECT_EQ(QFileInfo(shot).absolutePath(), tempRoot().path() + QStringLiteral("/run/tmpostrel"));
    EXPECT_TRUE(fileBytes(shot).startsWith(QByteArray("II*\0", 4))) << shot.toStdString();

    // The references are the package's files, unchanged.
    struct Chart {
        const char* name;
        const char* reference;
        int rows;
        int columns;
    };
    const Chart charts[] = {
        { "ColorChecker 24", "ColorChecker.cie", 4, 6 },
        { "ColorChecker Passport", "ColorCheckerPassport.cie", 4, 6 },
        { "SpyderChecker 24", "SpyderChecker24.cie", 6, 4 },
        { "QPcard 202", "QPcard_202.cie", 5, 7 },
        { "CMP Digital Target 4", "CMP_Digital_Target-4.cie", 19, 30 },
    };
    EXPECT_EQ(QDir(templates + QStringLiteral("/Targets")).entryList({ QStringLiteral("*.xml") }, QDir::Files).size(), 5);
    for (const Chart& c : charts) {
        SCOPED_TRACE(c.name);
        const QByteArray original = fileBytes(QLatin1String(kArgyll) + QLatin1String(c.reference));
        ASSERT_FALSE(original.isEmpty()) << "argyll-ref is missing";
        EXPECT_EQ(fileBytes(templates + QStringLiteral("/References/") + QLatin1String(c.reference)), original);

        // Each template loads as a job's target: definition and reference agree, every patch has its colour.
        ox_Job job(ox_Application::filmCurvesDirPath(), ox_Application::tempDirPath());
        ox_targetInfo* info = new ox_targetInfo;
        info->readFromXML(templates + QStringLiteral("/Targets/") + QLatin1String(c.name) + QStringLiteral(".xml"));
        EXPECT_EQ(info->name, QLatin1String(c.name));
        EXPECT_EQ(info->rows, c.rows);
        EXPECT_EQ(info->columns, c.columns);
        EXPECT_FALSE(info->readRefData().isEmpty());
        EXPECT_FALSE(info->targetImageFilePath(true).isEmpty());
        job.m_targets.setTargetInfo(info);
        EXPECT_TRUE(job.updateTarget());
        // Both orders of the reference (rows, or columns from the left) give a chart.
        EXPECT_EQ(job.loadTarget(true), 0);
        TargetIF* target = job.target();
        EXPECT_EQ(target->rows(), c.rows);
        EXPECT_EQ(target->columns(), c.columns);
    }

    // The Demo job on the ColorChecker 24.
    std::unique_ptr<ox_JobListIF> list(
        ox_JobListIF::create(jobs, ox_Application::filmCurvesDirPath(), ox_Application::tempDirPath()));
    ASSERT_EQ(list->size(), 1);
    ox_Job* demo = list->getJob(0);
    EXPECT_EQ(demo->humanReadableJobName(), QStringLiteral("Demo"));
    EXPECT_EQ(demo->jobID(), QStringLiteral("Demo"));
    ASSERT_EQ(demo->m_targets.size(), 1);
    EXPECT_EQ(demo->m_targets.at(0)->name, QStringLiteral("ColorChecker 24"));
    EXPECT_TRUE(demo->updateTarget());

    // A second run changes nothing and names the same shot.
    const std::map<QString, QString> before = snapshot();
    const ToolRun second = runTool();
    ASSERT_EQ(second.code, 0) << second.errors.toStdString();
    EXPECT_EQ(second.output, shot);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(FirstRun, ExistingTemplatesAndJobsStayAsTheyAre)
{
    // A user's own template: no starter templates, no Demo job, no shot.
    QDir().mkpath(templates + QStringLiteral("/Targets"));
    QFile mine(templates + QStringLiteral("/Targets/Mine.xml"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("<target><name>Mine</name></target>\n");
    mine.close();
    const std::map<QString, QString> before = snapshot();
    ToolRun run = runTool();
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output, QString());
    std::map<QString, QString> after = snapshot();
    // Only the empty job folders may be new; no file is.
    EXPECT_EQ(after, before);

    // A user's own job named Demo, without templates: templates come, the job stays.
    QFile::remove(templates + QStringLiteral("/Targets/Mine.xml"));
    QDir().mkpath(jobs);
    const QByteArray own = "<?xml version=\"1.0\"?>\n<Job><Job_HumanReadable>Demo</Job_HumanReadable></Job>\n";
    QFile job(jobs + QStringLiteral("/Demo.xml"));
    ASSERT_TRUE(job.open(QIODevice::WriteOnly));
    job.write(own);
    job.close();
    run = runTool();
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
    EXPECT_EQ(fileBytes(jobs + QStringLiteral("/Demo.xml")), own);
    EXPECT_EQ(QDir(templates + QStringLiteral("/Targets")).entryList({ QStringLiteral("*.xml") }, QDir::Files).size(), 5);
    EXPECT_TRUE(QFileInfo::exists(run.output));
}

} // namespace
