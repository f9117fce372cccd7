/*
 * Gives the controller tests a private temporary folder, an application object and small input
 * files to work on. While statics are initialized, one object redirects the user folders into the
 * temporary folder and starts keeping Qt messages; googletest then creates the application in its
 * global environment before the first test. The file writers ask the application for their
 * folders, so they work only once that environment is set up. A test normally resets the data
 * folder, writes its files and starts the controller after that.
 */
#include "ControllerTestSupport.h"

#include <cstdlib>
#include <memory>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "kvlrFolders.h"
#include "ox_Application.h"
#include "ox_Settings.h"
#include "MessageLog.h"
#include "PrivateFolders.h"

namespace {

// Built on the first call, which comes from the Folders constructor, so it exists however early it
// is needed. QTemporaryDir deletes the folder when the process exits normally.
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
        // Tests write manuals and translations there: one folder per test process.
        kvlrFolders::setFoldersForTesting(QString(), tempRoot().path() + QStringLiteral("/resources"));
        testsupport::keepQtMessages(testsupport::KeptMessages::All);
    }
};
const Folders kFolders;

class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these outlast SetUp as statics.
        static int argc = 1;
        static char name[] = "controller_tests";
        static char* argv[] = { name, nullptr };
        app_.reset(new ox_Application(argc, argv));
    }
    // The application goes here, at the end of the test run, and not during static destruction.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<ox_Application> app_;
};
::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// The name goes in unescaped, so it must hold no XML markup characters. The numbers agree with
// each other: 4 rows of 6 columns make 24 patches.
QString targetBlock(const QString& name)
{
    return QStringLiteral("\t\t<targetdescription>\n\t\t\t<TargetInfo>\n"
                          "\t\t\t\t<TargetVendor>X-Rite</TargetVendor>\n"
                          "\t\t\t</TargetInfo>\n"
                          "\t\t\t<name>%1</name>\n\t\t\t<patches>24</patches>\n\t\t\t<rows>4</rows>\n"
                          "\t\t\t<columns>6</columns>\n\t\t</targetdescription>\n")
        .arg(name);
}

} // namespace

namespace ctltest {

QString root() { return tempRoot().path(); }

void resetDataFolder()
{
    ox_Settings::instance()->remove(QString());
    QDir(ox_Application::productSharedDirPath()).removeRecursively();
    // Comes last, so that messages logged by the clearing itself are dropped too.
    takeDebugMessages();
}

// Creates missing parent folders and replaces an existing file. A folder that cannot be made shows
// up as a failed open, hence false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void writeJob(const QString& displayName, bool initiallyDisabled)
{
    // The three-argument arg() replaces all markers in one pass, so a "%2" inside a display name
    // stays text. The name "A & B" is written as "A &amp;amp; B" here, while the file is still
    // called "A & B.xml".
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job>\n"
                                        "\t<Job_HumanReadable>%1</Job_HumanReadable>\n"
                                        "\t<Job_InitiallyDisabled>%2</Job_InitiallyDisabled>\n"
                                        "\t<Job_ID>id-%1</Job_ID>\n\t<Targets>\n%3\t</Targets>\n</Job>\n")
                             .arg(displayName.toHtmlEscaped(), initiallyDisabled ? QStringLiteral("true") : QStringLiteral("false"),
                                  targetBlock(QStringLiteral("ColorChecker")));
    // A failed ASSERT leaves only this helper: the test is marked failed, but its body runs on.
    ASSERT_TRUE(writeFile(ox_Application::jobsDirPath() + QLatin1Char('/') + displayName + QStringLiteral(".xml"),
                          text.toUtf8()));
}

void writeTargetTemplate(const QString& fileName, const QString& targetName)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<target>\n"
                                        "\t<name>%1</name>\n\t<TargetVendor>Vendor</TargetVendor>\n"
                                        "\t<patches>24</patches>\n\t<rows>4</rows>\n\t<columns>6</columns>\n"
                                        "</target>\n")
                             .arg(targetName);
    ASSERT_TRUE(writeFile(ox_Application::templatesDirPath() + QStringLiteral("/Targets/") + fileName, text.toUtf8()));
}

void writeSet(const QString& fileName)
{
    ASSERT_TRUE(writeFile(ox_Application::setsDirPath() + QLatin1Char('/') + fileName,
                          "<Set>\n\t<ExpertSettings>\n\t</ExpertSettings>\n</Set>\n\n"));
}

QStringList takeDebugMessages() { return testsupport::takeKeptMessages(); }

QStringList jobNamesInXml(const QString& xml)
{
    QDomDocument document;
    // Text that does not parse gives one telltale entry, so a comparison with the expected names
    // fails readably.
    if (!document.setContent(xml))
        return { QStringLiteral("<not XML>") };
    QStringList names;
    const QDomNodeList jobs = document.documentElement().elementsByTagName(QStringLiteral("job"));
    // A job without a jobName adds an empty string, which keeps the positions of the others.
    for (int i = 0; i < jobs.size(); ++i)
        names << jobs.at(i).firstChildElement(QStringLiteral("jobName")).text();
    return names;
}

bool xmllintAccepts(const QString& text, QString* output)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        *output = QStringLiteral("xmllint is missing (Debian package libxml2-utils)");
        return false;
    }
    const QString path = root() + QStringLiteral("/lint.xml");
    writeFile(path, text.toUtf8());
    QProcess process;
    // The parser's complaints go to standard error; merged, they reach output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), path });
    // Also false when the process could not be started, not just after 60 seconds.
    if (!process.waitForFinished(60000)) {
        *output = QStringLiteral("xmllint did not finish");
        return false;
    }
    *output = QString::fromUtf8(process.readAll());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace ctltest
