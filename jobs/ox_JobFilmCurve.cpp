// Film-curve files and patch-grid files of a job.
#include "ox_Job.h"

#include <QDir>
#include <QFileInfo>

#include "Config.h"
#include "PlatformFileNames.h"
#include "kvlr_ColorCurve.h"

namespace {

const char kCurveSuffix[] = ".xml";

// The chart shot as its grid file records it: its path and the version of the
// file its picture was read from; false without a picture of a known version.
bool gridShotOf(const QString& chartPath, const Image& picture, PatchGridShot* shot)
{
    if (!picture.source.isValid())
        return false;
    shot->path = QFileInfo(chartPath).absoluteFilePath();
    shot->stamp = picture.source;
    return true;
}

} // namespace

bool ox_Job::prepareFilmCurvesFolder() const
{
    if (m_filmCurvesFolder.isEmpty())
        return false;
    return QFileInfo(m_filmCurvesFolder).isDir() || QDir::root().mkpath(m_filmCurvesFolder);
}

// First "*.xml" file of the folder whose name matches in any letter case, in listing order.
QString ox_Job::findFilmCurveFile(const QString& cameraName) const
{
    const QString expected = (cameraName + QLatin1String(kCurveSuffix)).toUpper();
    const QFileInfoList entries = QDir(m_filmCurvesFolder)
                                      .entryInfoList(QStringList(QStringLiteral("*.xml")),
                                                     QDir::Files | QDir::Readable, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().toUpper() == expected)
            return entry.absoluteFilePath();
    }
    return QString();
}

bool ox_Job::hasFilmCurve(const QString& cameraName) const
{
    if (!prepareFilmCurvesFolder())
        return false;
    QString name = cameraName;
    name.remove(QLatin1Char(' '));
    const QString file = findFilmCurveFile(name);
    return !file.isEmpty() && !kvlr_ColorCurve(file).isEmpty(0);
}

// A curve file the user placed in the folder is never replaced: a new curve goes to
// "Extracted", where it replaces one extracted earlier. A link in either place (a
// dangling one included) counts as taken and is never written through.
bool ox_Job::writeFilmCurve(const kvlr_ColorCurve& curve, const QString& cameraName) const
{
    if (!prepareFilmCurvesFolder())
        return false;
    QString name = cameraName.isEmpty() ? this->cameraName() : cameraName;
    name.remove(QLatin1Char(' '));
    if (!platform::isValidFileName(name))
        return false;
    name += QLatin1String(kCurveSuffix);
    const QDir folder(m_filmCurvesFolder);
    QString path = folder.filePath(name);
    const QFileInfo main(path);
    if (main.exists() || main.isSymLink()) {
        const QString extracted = folder.filePath(QLatin1String(kExtractedFolderName));
        if (QFileInfo(extracted).isSymLink() || !folder.mkpath(QLatin1String(kExtractedFolderName)))
            return false;
        path = QDir(extracted).filePath(name);
    }
    return curve.save(path);
}

bool ox_Job::loadPatchGrid(int angle)
{
    const QString chartPath = chartImageFilePath(-1);
    if (chartPath.isEmpty())
        return false;
    QString restorePath;
    Config::makeRestoreName(chartPath, restorePath);
    PatchGridShot shot;
    if (restorePath.isEmpty() || !gridShotOf(chartPath, m_chartImages[m_currentTarget], &shot))
        return false;
    const QPixmap pixmap = chartPixmap();
    return m_patchGrids[m_currentTarget].loadFromFile(restorePath, chartImageFileName(-1), angle, &pixmap, &shot);
}

void ox_Job::resetPatchGrid()
{
    PatchGrid& grid = m_patchGrids[m_currentTarget];
    grid.setNoneSelected();
    grid.setInitialPositions();
    grid.setOtherPositions(-1);
    grid.setCenterPoint();
}

// Without a work folder there is nowhere safe to save: nothing is written.
void ox_Job::savePatchGrid(int angle) const
{
    const QString chartPath = chartImageFilePath(-1);
    if (chartPath.isEmpty())
        return;
    QString restorePath;
    Config::makeRestoreName(chartPath, restorePath);
    PatchGridShot shot;
    if (restorePath.isEmpty() || !gridShotOf(chartPath, m_chartImages[m_currentTarget], &shot))
        return;
    m_patchGrids[m_currentTarget].saveToFile(restorePath, chartImageFileName(-1), angle, false, &shot);
}
