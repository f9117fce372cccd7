#include "ox_Application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include "PlatformFolders.h"
#include "ox_Settings.h"

namespace {

const char kCompanyName[] = "Korvelmark";
const char kProductName[] = "OstrelRAW";
const char kOptionChartImage[] = "-chartImage";
const char kOptionJobName[] = "-jobName";
const char kOptionUseLastJob[] = "-useLastJob";
// The resources folder beside the executable (build tree) and below the
// install prefix.
const char kResourcesBesideExecutable[] = "/resources";
const char kResourcesInPrefix[] = "/../share/ostrelraw";
const char kPdfManualsSub[] = "/PDF Manuals";

QString firstLocation(QStandardPaths::StandardLocation location)
{
    const QStringList list = QStandardPaths::standardLocations(location);
    return list.isEmpty() ? QString() : list.first();
}

QString resourcesDirPath()
{
    const QString app = QCoreApplication::applicationDirPath();
    const QString beside = app + QLatin1String(kResourcesBesideExecutable);
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(app + QLatin1String(kResourcesInPrefix));
}

QString optionValue(const char* option)
{
    const int i = ox_Application::findArgumentIndex(QLatin1String(option));
    if (i < 0)
        return QString();
    const QStringList args = QCoreApplication::arguments();
    if (i + 1 >= args.size())
        return QString();
    return args.at(i + 1);
}

} // namespace

ox_Application::ox_Application(int& argc, char** argv) : QApplication(argc, argv) {}

ox_Application::~ox_Application() { ox_Settings::destroyInstance(); }

QString ox_Application::homeDirPath() { return firstLocation(QStandardPaths::HomeLocation); }
QString ox_Application::desktopDirPath() { return firstLocation(QStandardPaths::DesktopLocation); }
QString ox_Application::tempDirPath() { return firstLocation(QStandardPaths::TempLocation); }

QString ox_Application::sharedDirPath()
{
    // The data root follows XDG_DATA_HOME and HOME (platform layer).
    // Empty without a home folder; the folders below then start at "/".
    const std::string data = platform::dataHomeFolder();
    if (data.empty())
        return QString();
    return QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(data)));
}

QString ox_Application::companySharedDirPath()
{
    return sharedDirPath() + QLatin1Char('/') + QLatin1String(kCompanyName) + QLatin1String(" Jobs");
}

QString ox_Application::productSharedDirPath()
{
    return companySharedDirPath() + QLatin1String("/Jobs ") + QLatin1String(kProductName);
}

QString ox_Application::jobsDirPath() { return productSharedDirPath() + QLatin1String("/Jobs"); }
QString ox_Application::templatesDirPath() { return productSharedDirPath() + QLatin1String("/Templates"); }
QString ox_Application::filmCurvesDirPath() { return templatesDirPath() + QLatin1String("/Film Curves"); }
QString ox_Application::illuminantsDirPath() { return templatesDirPath() + QLatin1String("/Illuminants"); }
QString ox_Application::setsDirPath() { return templatesDirPath() + QLatin1String("/Sets"); }

QString ox_Application::translationsDirPath() { return resourcesDirPath(); }
QString ox_Application::pdfManualsDirPath() { return resourcesDirPath() + QLatin1String(kPdfManualsSub); }

QString ox_Application::argumentChartImage() { return optionValue(kOptionChartImage); }
QString ox_Application::argumentJobName() { return optionValue(kOptionJobName); }
bool ox_Application::argumentUseLastJob() { return findArgumentIndex(QLatin1String(kOptionUseLastJob)) >= 0; }

int ox_Application::findArgumentIndex(const QString& option)
{
    return QCoreApplication::arguments().indexOf(option);
}

QString applicationDirPath4QML()
{
    return QStringLiteral("file:///") + ox_Application::templatesDirPath() + QLatin1Char('/');
}
