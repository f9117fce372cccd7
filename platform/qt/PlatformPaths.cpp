/*
 * Turns the platform layer's folder strings into Qt paths and builds the job and template folders
 * below the data folder. A template path is put together anew on each call, from dataHomeFolder()
 * through the jobs base and Templates, and an empty string at the start stays empty through every
 * step. Those getters only join strings; createJobFolders makes the folders on disk. The private
 * folders come from prepare functions that both make and name a folder.
 */
#include "PlatformPaths.h"

#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include "PlatformFolders.h"

namespace platform {

namespace {

// Begins with "/" because it is appended straight to dataHomeFolder(); the names below have none,
// as the path they join already ends in one. With "/d" as data folder, Sets becomes "/d/Korvelmark
// Jobs/Jobs OstrelRAW/Templates/Sets/".
const char kJobsBaseSub[] = "/Korvelmark Jobs/Jobs OstrelRAW/";
const char kJobsSub[] = "Jobs/";
const char kTemplatesSub[] = "Templates/";
// Folders inside Templates.
const char* const kTemplateFolders[] = {"Targets/", "Film Curves/", "Illuminants/", "Sets/", "References/"};
// The values index kTemplateFolders, so both must keep the same order.
enum TemplateFolder { Targets, FilmCurves, Illuminants, Sets, References };

QString fromLocal(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

QString templateFolder(TemplateFolder which)
{
    // An empty base must stay empty: with a folder name added it would turn into a relative path
    // such as "Sets/", looked up in the current directory.
    const QString base = templatesFolderPath();
    return base.isEmpty() ? QString() : base + QLatin1String(kTemplateFolders[which]);
}

// The folder a prepare function of the platform layer made; empty (reason in
// error) when it failed.
QString preparedFolderPath(bool (*prepare)(std::string*, std::string*), QString* error)
{
    std::string path;
    std::string why;
    if (!prepare(&path, &why)) {
        if (error)
            *error = QString::fromStdString(why);
        return QString();
    }
    return fromLocal(path);
}

} // namespace

QString userIccFolderPath() { return fromLocal(userIccFolder()); }
QString localIccFolderPath() { return fromLocal(localIccFolder()); }
QString systemIccFolderPath() { return fromLocal(systemIccFolder()); }
QString cameraIccProfileFolderPath() { return fromLocal(cameraIccProfileFolder()); }
QString dcpFolderPath() { return fromLocal(dcpFolder()); }

QString jobsBaseFolderPath()
{
    const std::string data = dataHomeFolder();
    return data.empty() ? QString() : fromLocal(data) + QLatin1String(kJobsBaseSub);
}

QString jobsFolderPath()
{
    const QString base = jobsBaseFolderPath();
    return base.isEmpty() ? QString() : base + QLatin1String(kJobsSub);
}

QString templatesFolderPath()
{
    const QString base = jobsBaseFolderPath();
    return base.isEmpty() ? QString() : base + QLatin1String(kTemplatesSub);
}

QString targetsFolderPath() { return templateFolder(Targets); }
QString filmCurvesFolderPath() { return templateFolder(FilmCurves); }
QString illuminantsFolderPath() { return templateFolder(Illuminants); }
QString setsFolderPath() { return templateFolder(Sets); }
QString referencesFolderPath() { return templateFolder(References); }

bool createJobFolders(QString* error)
{
    const QString folders[] = {jobsFolderPath(), targetsFolderPath(), filmCurvesFolderPath(),
                               illuminantsFolderPath(), setsFolderPath(), referencesFolderPath()};
    for (const QString& f : folders) {
        // mkpath succeeds for a folder that already exists, so the call can be repeated. The base
        // and Templates are made as parents of the folders listed. The first failure ends the loop
        // and leaves the folders made before it.
        if (f.isEmpty() || !QDir().mkpath(f)) {
            if (error)
                *error = f.isEmpty() ? QStringLiteral("no home folder") : QStringLiteral("cannot create ") + f;
            return false;
        }
    }
    return true;
}

QString privateWorkFolderPath(QString* error) { return preparedFolderPath(preparePrivateWorkFolder, error); }

QString privateProcessFolderPath(QString* error) { return preparedFolderPath(prepareProcessWorkFolder, error); }

int removeStaleSaveFiles(time_t savedBefore)
{
    const std::vector<std::string> xml = {".xml"};
    const std::vector<std::string> dcp = {".dcp"};
    const std::vector<std::string> icc = {".icc", ".icm"};
    // suffixes is a reference, so the three vectors above must outlive this array.
    const struct {
        QString folder;
        const std::vector<std::string>& suffixes;
    } folders[] = {
        {jobsFolderPath(), xml},
        {setsFolderPath(), xml},
        {dcpFolderPath(), dcp},
        {cameraIccProfileFolderPath(), icc},
        {fromLocal(standardIccFolder()), icc},
    };
    int removed = 0;
    for (const auto& f : folders)
        removed += removeSaveTempFiles(QFile::encodeName(f.folder).toStdString(), f.suffixes, savedBefore);
    return removed;
}

} // namespace platform
