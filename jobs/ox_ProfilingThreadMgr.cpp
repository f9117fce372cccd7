#include "ox_ProfilingThreadMgr.h"

#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include "Config.h"
#include "CreateScanProfileRun.h"
#include "PlatformFolders.h"
#include "TraceLog.h"

namespace {

// The engine's own file in the work folder.
const char kCamDataName[] = "CamData.CIE";
const char* const kWorkSuffixes[] = {".pix", ".cie", "_out.cie"};
// Profile extensions that cleanup takes off a profile's file name.
const char* const kProfileExtensions[] = {".dcp", ".icc", ".icm"};
const int kProfileExtensionLength = 4;
const double kPerMille = 1000.0;

void removeIfThere(const QString& path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Whether path names a file directly in folder.
bool isInFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    return QDir::cleanPath(QFileInfo(path).absolutePath()) == QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// This process's folder in the work folder, where its runs' files lie;
// empty before the work folder is configured.
QString runFolder()
{
    if (Config::instance()->vessikPath().isEmpty())
        return QString();
    return QFile::decodeName(QByteArray::fromStdString(platform::processWorkFolderPath()));
}

} // namespace

ox_ProfilingThreadMgr* ox_ProfilingThreadMgr::sInstance = nullptr;
QMutex ox_ProfilingThreadMgr::sMutexInstance;

ox_ProfilingThreadMgr::ox_ProfilingThreadMgr() : m_thread(this), m_endPending(false)
{
    // The thread's events are handled where the signals' receivers live.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (thread() != app->thread())
            moveToThread(app->thread());
    }
}

ox_ProfilingThreadMgr::~ox_ProfilingThreadMgr()
{
    if (m_thread.isRunning()) {
        m_thread.abort();
        m_thread.wait();
    }
}

ox_ProfilingThreadMgr* ox_ProfilingThreadMgr::instance()
{
    QMutexLocker lock(&sMutexInstance);
    if (!sInstance)
        sInstance = new ox_ProfilingThreadMgr;
    return sInstance;
}

void ox_ProfilingThreadMgr::destroyInstance()
{
    QMutexLocker lock(&sMutexInstance);
    delete sInstance;
    sInstance = nullptr;
}

bool ox_ProfilingThreadMgr::threadIsRunning() const
{
    // A run that has ended but whose end is not handled yet still owns its
    // files: its clean-up would remove a new run's input files.
    return m_thread.isRunning() || m_endPending;
}

QString ox_ProfilingThreadMgr::requestedProfilePath() const { return m_requestedProfile; }

void ox_ProfilingThreadMgr::threadAbort()
{
    if (m_thread.isRunning())
        m_thread.abort();
}

bool ox_ProfilingThreadMgr::threadStart()
{
    if (threadIsRunning())
        return false;
    // The writers replace a profile only while what stood there now is still there.
    for (RunFiles& files : m_runFiles) {
        files.written.clear();
        if (files.profile.isEmpty())
            continue;
        files.atStart = platform::pathStateAt(nativePath(files.profile));
        platform::guardPath(nativePath(files.profile), files.atStart);
    }
    m_endPending = true;
    m_thread.start(QThread::InheritPriority);
    return true;
}

bool ox_ProfilingThreadMgr::threadSetNumberOfJobs(int number)
{
    if (threadIsRunning() || !m_thread.setNumberOfJobs(number))
        return false;
    m_runFiles.assign(size_t(number), RunFiles());
    return true;
}

bool ox_ProfilingThreadMgr::threadSetProfileParams(
    int pos, const char* referenceDataPath, const char* measurementDataPath, const char* profilePath, bool option1,
    bool option2, bool option3, bool option4, bool option5, bool option6, bool option7, int deltaEFormula,
    const char* cameraName, const csSpectrum* illuminantSpectrum, const MAKE_PROFILE_PREFS* preferences,
    const TransferFunction* transferCurves, const TARGET_DEFINITIONS* targetDefinitions,
    const EXPERT_SETTINGS* expertSettings, const char* workFolder, const char* copyrightText, const char* imageInfo,
    const char* jobData)
{
    if (threadIsRunning())
        return false;
    if (!m_thread.setProfileParams(pos, referenceDataPath, measurementDataPath, profilePath, option1, option2,
                                   option3, option4, option5, option6, option7, deltaEFormula, cameraName,
                                   illuminantSpectrum, preferences, transferCurves, targetDefinitions,
                                   expertSettings, workFolder, copyrightText, imageInfo, jobData))
        return false;
    if (pos >= 0 && size_t(pos) < m_runFiles.size()) {
        RunFiles& files = m_runFiles[size_t(pos)];
        files.reference = QFile::decodeName(referenceDataPath);
        files.measurement = QFile::decodeName(measurementDataPath);
        files.profile = QFile::decodeName(profilePath);
    }
    return true;
}

void ox_ProfilingThreadMgr::setMakeProfileFunction(MyThread::MakeProfileFunction function)
{
    if (!threadIsRunning())
        m_thread.setMakeProfileFunction(function);
}

void ox_ProfilingThreadMgr::cleanup(const QString& profilePath) const
{
    const QString work = runFolder();
    if (work.isEmpty())
        return;
    QString name = profilePath.contains(QLatin1Char('/')) ? QFileInfo(profilePath).fileName() : profilePath;
    for (const char* extension : kProfileExtensions) {
        if (name.toLower().endsWith(QLatin1String(extension))) {
            name.chop(kProfileExtensionLength);
            break;
        }
    }
    const QString folder = work + QLatin1Char('/');
    // A file name of its own only: an empty name would make the bare suffixes.
    if (!name.isEmpty()) {
        for (const char* suffix : kWorkSuffixes)
            removeIfThere(folder + name + QLatin1String(suffix));
    }
    removeIfThere(folder + QLatin1String(kCamDataName));
}

void ox_ProfilingThreadMgr::cleanupRun(bool aborted)
{
    const QString work = runFolder();
    for (size_t i = 0; i < m_runFiles.size(); ++i) {
        const RunFiles& files = m_runFiles[i];
        if (files.profile.isEmpty())
            continue;
        cleanup(files.profile);
        // The run's own input files, named by its reference and measurement
        // paths, which need not follow the profile's name.
        for (const QString& input : {files.reference, files.measurement}) {
            if (isInFolder(input, work))
                removeIfThere(input);
        }
        std::string comparison;
        if (ComparisonPath(QFile::encodeName(files.reference).constData(), &comparison)) {
            const QString path = QFile::decodeName(QByteArray::fromStdString(comparison));
            if (isInFolder(path, work))
                removeIfThere(path);
        }
        // A new profile written by the aborted run is not its result; one that
        // replaced an older profile stays, since the older one is gone.
        const bool replaced = files.written == files.profile && files.atStart.present;
        if (aborted && !files.written.isEmpty() && !replaced && m_thread.profileWritten(int(i)))
            QFile::remove(files.written);
    }
}

void ox_ProfilingThreadMgr::releaseGuards()
{
    for (RunFiles& files : m_runFiles) {
        if (files.profile.isEmpty())
            continue;
        // A writer that does not commit through the guard wrote the path itself.
        const std::string written = platform::releasePathGuard(nativePath(files.profile));
        files.written = written.empty() ? files.profile : QFile::decodeName(QByteArray::fromStdString(written));
    }
}

void ox_ProfilingThreadMgr::emitDone(const QString& path)
{
    m_requestedProfile = m_runFiles.empty() ? QString() : QDir::fromNativeSeparators(m_runFiles.front().profile);
    emit signalProfileCreationDone(path);
    m_requestedProfile.clear();
}

QString ox_ProfilingThreadMgr::firstProfileWritten(const QString& reported) const
{
    if (m_runFiles.empty() || m_runFiles.front().written.isEmpty())
        return reported;
    return QDir::fromNativeSeparators(m_runFiles.front().written);
}

bool ox_ProfilingThreadMgr::allProfilesWritten() const
{
    // The first run's profile is the one a finished run reports.
    if (m_runFiles.empty() || m_runFiles.front().profile.isEmpty())
        return false;
    for (size_t i = 0; i < m_runFiles.size(); ++i) {
        if (!m_runFiles[i].profile.isEmpty() && !m_thread.profileWritten(int(i)))
            return false;
    }
    return true;
}

void ox_ProfilingThreadMgr::customEvent(QEvent* event)
{
    switch (int(event->type())) {
    case kMyProgressEventType:
        emit signalProfileCreationProgress(static_cast<MyProgressEvent*>(event)->value() / kPerMille);
        break;
    case kMyDoneEventType: {
        const MyDoneEvent* done = static_cast<MyDoneEvent*>(event);
        // The thread posts its end event last: wait for it to finish, so
        // that a new run may be prepared as soon as the end is reported.
        m_thread.wait();
        releaseGuards();
        cleanup(done->path());
        cleanupRun(false);
        m_endPending = false;
        if (done->code() != 0)
            emit signalProfileCreationError(done->code());
        else
            emitDone(done->path().isEmpty() ? done->path() : firstProfileWritten(done->path()));
        break;
    }
    case kMyAbortEventType: {
        m_thread.wait();
        releaseGuards();
        // A cancel that came after the engine put every profile in place is
        // too late: the run is done and its profiles are the result.
        if (allProfilesWritten()) {
            cleanup(m_runFiles.front().profile);
            cleanupRun(false);
            m_endPending = false;
            emitDone(firstProfileWritten(QDir::fromNativeSeparators(m_runFiles.front().profile)));
            break;
        }
        cleanupRun(true);
        m_endPending = false;
        emit signalProfileCreationAborted();
        break;
    }
    case kMyTextEventType:
        break;
    default:
        qCDebug(lcTrace, "unknown custom event.\n");
        break;
    }
}
