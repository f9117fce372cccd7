/*
 * Redirects the user folders into one temporary root during static initialisation, then offers the
 * job tests file helpers, a ColorChecker target entry and an XML check. The folder set-up runs
 * before main, while the GUI application waits until the registered test environment starts. The
 * target entry is built with the file helpers: its definition is read from the test data and its
 * reference is copied into the templates folder first.
 */
#include "JobTestSupport.h"

#include <cstdlib>
#include <memory>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ox_Application.h"
#include "ox_targetInfo.h"
#include "MessageLog.h"
#include "PrivateFolders.h"

namespace {

QTemporaryDir& tempRoot()
{
    // Made on the first call, so the static object below gets a finished folder whatever the
    // initialisation order; it is removed at program exit.
    static QTemporaryDir dir;
    return dir;
}

// Before any test (and before any folder is asked for): the user folders in the temporary root.
struct Folders
{
    Folders()
    {
        testsupport::pointUserFoldersAt(tempRoot().path());
        testsupport::keepQtMessages(testsupport::KeptMessages::DebugAndInfo);
    }
};
const Folders kFolders;

class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QGuiApplication keeps a reference to argc and uses argv for its whole life, hence
        // statics.
        static int argc = 1;
        static char name[] = "jobs_tests";
        static char* argv[] = { name, nullptr };
        if (!QGuiApplication::instance())
            app_.reset(new QGuiApplication(argc, argv));
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
::testing::Environment* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace

namespace jobtest {

QString root()
{
    return tempRoot().path();
}

QString freshFolder(const QString& name)
{
    // Repeated use of a name discards what the earlier call left there.
    QDir dir(root() + QLatin1Char('/') + name);
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable file and an empty one give the same result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList takeDebugMessages() { return testsupport::takeKeptMessages(); }

QString colorCheckerReferencePath()
{
    const QString path = ox_Application::templatesDirPath() + QStringLiteral("/References/ColorChecker.cie");
    if (!QFileInfo::exists(path))
        writeFile(path, readFile(QStringLiteral("/usr/share/color/argyll/ref/ColorChecker.cie")));
    return path;
}

QString colorCheckerDefinition()
{
    return QString::fromLatin1(readFile(QStringLiteral(OSTREL_TEST_DATA_DIR "/chart/ColorChecker24_definition.txt")));
}

ox_targetInfo* colorCheckerTarget(const QString& name)
{
    // The caller receives ownership of the raw pointer.
    ox_targetInfo* info = new ox_targetInfo;
    info->name = name;
    info->definitionName = name;
    info->targetVendor = QStringLiteral("X-Rite");
    info->rows = 4;
    info->columns = 6;
    info->patches = 24;
    info->pages = 1;
    info->targetDefinition = colorCheckerDefinition();
    info->referenceFilePath = colorCheckerReferencePath();
    info->referencePath = QStringLiteral("References");
    info->referenceName = QStringLiteral("ColorChecker.cie");
    return info;
}

bool xmllintAccepts(const QString& path, QString* output)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        *output = QStringLiteral("xmllint is missing (Debian package libxml2-utils)");
        return false;
    }
    QProcess process;
    // xmllint reports on standard error; merging lets readAll() return those messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), path });
    if (!process.waitForFinished(60000)) {
        *output = QStringLiteral("xmllint did not finish");
        return false;
    }
    *output = QString::fromUtf8(process.readAll());
    // The exit code only means something after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace jobtest
