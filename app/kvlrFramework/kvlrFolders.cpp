/*
 * Works out the framework's folders and picture paths from the executable's place. The other paths
 * build on executableDirPath() and resourcesPath(), except preferencesPath(), so the two test
 * folders redirect them as well. Nothing is cached: each call looks at the disk again where a
 * choice depends on it.
 */
#include "kvlrFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char kResourcesBesideExecutable[] = "/resources";
const char kResourcesInPrefix[] = "/../share/ostrelraw";
const char kFrameworkImages[] = "/libkvlrFramework/";
// Image folders, searched in this order; the last is used even when the file is missing.
const char* const kImageFolders[] = { "/", "/pics_oem/", "/Images/" };

QString& testExecutableDir()
{
    static QString path;
    return path;
}

QString& testResourcesDir()
{
    static QString path;
    return path;
}

} // namespace

QString kvlrFolders::executableDirPath()
{
    if (!testExecutableDir().isEmpty())
        return testExecutableDir();
    return QCoreApplication::applicationDirPath();
}

// For an executable in "/opt/app/bin" this gives "/opt/app".
QString kvlrFolders::contentsPath() { return QDir(executableDirPath() + QLatin1String("/..")).absolutePath(); }

QString kvlrFolders::resourcesPath()
{
    if (!testResourcesDir().isEmpty())
        return testResourcesDir();
    const QString app = executableDirPath();
    const QString beside = app + QLatin1String(kResourcesBesideExecutable);
    if (QFileInfo(beside).isDir())
        return beside;
    // Resolves the ".." in the text alone: "/usr/bin" leads to "/usr/share/ostrelraw". The folder
    // is not checked for existence.
    return QDir::cleanPath(app + QLatin1String(kResourcesInPrefix));
}

QString kvlrFolders::preferencesPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString kvlrFolders::imagePath(const QString& name)
{
    const QString resources = resourcesPath();
    QString path;
    // The first hit wins, so a picture directly in the resources folder hides one of the same name
    // in the later folders.
    for (const char* folder : kImageFolders) {
        path = resources + QLatin1String(folder) + name;
        if (QFileInfo::exists(path))
            break;
    }
    return path;
}

QString kvlrFolders::frameworkImagePath(const QString& name)
{
    return resourcesPath() + QLatin1String(kFrameworkImages) + name;
}

void kvlrFolders::setFoldersForTesting(const QString& executableDir, const QString& resourcesDir)
{
    // Each call sets both folders, so an empty argument resets its own folder even when the other
    // is given.
    testExecutableDir() = executableDir;
    testResourcesDir() = resourcesDir;
}
