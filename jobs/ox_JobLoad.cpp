// Background shot loading of a job: the chart shot and the Capture One TIFF on
// worker threads (cancel and 100 ms retry), the defaults a loaded chart shot
// sets, the check of a Capture One TIFF, and the white shot.
#include "ox_Job.h"

#include <cmath>
#include <vector>

#include <QMutexLocker>
#include <QThread>
#include <QUrl>

#include "PlatformPaths.h"
#include "kvlr_ColorCurve.h"
#include "ox_LoadImageWorker.h"
#include "ox_targetInfo.h"

namespace {

// Capture One TIFF check results.
enum C1TifCode { kC1Accepted = 0, kC1NotLoaded = 1, kC1NoTransferFunction = 2, kC1OtherCamera = 3,
                 kC1OtherAspect = 4 };
// Largest accepted difference of the two aspect products, as a share of their sum.
const double kAspectTolerance = 0.005;

// How long a job going away waits for its cancelled load; a load blocked in
// a read (a network folder whose server went away) is left to end on its own.
const unsigned long kStopWaitMs = 2000;

struct LeftLoad
{
    ox_LoadImageWorker* worker;
    QThread* thread;
};

QMutex& leftLoadsMutex()
{
    static QMutex mutex;
    return mutex;
}

// Never destroyed: loads still running at exit stay reachable.
std::vector<LeftLoad>& leftLoads()
{
    static std::vector<LeftLoad>* loads = new std::vector<LeftLoad>;
    return *loads;
}

// Keeps a load that no job waits for any more; those that have ended since
// the last call are deleted.
void leaveLoad(ox_LoadImageWorker* worker, QThread* thread)
{
    QMutexLocker lock(&leftLoadsMutex());
    std::vector<LeftLoad>& loads = leftLoads();
    for (auto it = loads.begin(); it != loads.end();) {
        if (it->thread->isFinished()) {
            it->thread->wait();
            delete it->worker;
            delete it->thread;
            it = loads.erase(it);
        } else {
            ++it;
        }
    }
    loads.push_back({ worker, thread });
}

QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

QString ox_Job::workFolder() const
{
    return platform::privateWorkFolderPath();
}

void ox_Job::setChartImageFilePath(const QString& path)
{
    m_chartImages[m_currentTarget] = Image();
    m_chartImagePaths[m_currentTarget] = path;
    if (!chartImageFilePath(-1).isEmpty()) {
        resetPatchGrid();
        startChartImageLoading();
    }
}

void ox_Job::setChartC1TifFilePath(const QString& path)
{
    m_c1TifImages[m_currentTarget] = Image();
    m_c1TifPaths[m_currentTarget] = path;
    if (!m_c1TifPaths[m_currentTarget].isEmpty())
        startChartC1TifLoading();
}

QString ox_Job::chartC1TifFilePath() const
{
    return m_c1TifPaths[m_currentTarget];
}

void ox_Job::startLoad(ox_LoadImageWorker*& worker, QThread*& thread, Image& loadImage, const QString& path,
                       bool chart)
{
    const ox_targetInfo* info = currentTargetInfo();
    worker = new ox_LoadImageWorker(loadImage, path, workFolder(), m_expertSettings.autoExposureIsOn(),
                                    info ? info->columns : 0, info ? info->rows : 0);
    thread = new QThread;
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &ox_LoadImageWorker::loadImage);
    if (chart) {
        connect(worker, &ox_LoadImageWorker::finished, this, &ox_Job::catchLoadChartWorkerFinished);
        connect(worker, &ox_LoadImageWorker::progress, this, &ox_Job::catchChartImageProgress);
        connect(worker, &ox_LoadImageWorker::success, this, &ox_Job::catchChartImageLoaded);
    } else {
        connect(worker, &ox_LoadImageWorker::finished, this, &ox_Job::catchLoadC1TifWorkerFinished);
        connect(worker, &ox_LoadImageWorker::progress, this, &ox_Job::catchChartC1TifProgress);
        connect(worker, &ox_LoadImageWorker::success, this, &ox_Job::catchChartC1TifLoaded);
    }
    // The thread ends with its worker, whether or not this thread's events run.
    connect(worker, &ox_LoadImageWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    thread->start(QThread::LowPriority);
}

// Signals are emitted with the mutex released, so a slot may start the next load.
void ox_Job::startChartImageLoading()
{
    QMutexLocker lock(&m_chartImageMutex);
    if (m_chartImageWorker) {
        m_chartImageWorker->requestCancel();
        m_chartImageRetryTimer.start();
        return;
    }
    m_chartLoadImage = Image();
    startLoad(m_chartImageWorker, m_chartImageThread, m_chartLoadImage, m_chartImagePaths[m_currentTarget], true);
    lock.unlock();
    emit chartImageLoading(true);
}

void ox_Job::startChartC1TifLoading()
{
    QMutexLocker lock(&m_c1TifMutex);
    if (m_c1TifWorker) {
        m_c1TifWorker->requestCancel();
        m_c1TifRetryTimer.start();
        return;
    }
    m_c1TifLoadImage = Image();
    startLoad(m_c1TifWorker, m_c1TifThread, m_c1TifLoadImage, m_c1TifPaths[m_currentTarget], false);
    lock.unlock();
    emit chartC1TifProgress(0.0);
}

void ox_Job::cancelChartImageLoading()
{
    QMutexLocker lock(&m_chartImageMutex);
    if (m_chartImageWorker)
        m_chartImageWorker->requestCancel();
}

void ox_Job::cancelChartC1TifLoading()
{
    QMutexLocker lock(&m_c1TifMutex);
    if (m_c1TifWorker)
        m_c1TifWorker->requestCancel();
}

void ox_Job::clearChartImageLoading()
{
    QMutexLocker lock(&m_chartImageMutex);
    m_chartLoadImage = Image();
}

void ox_Job::clearChartC1TifLoading()
{
    QMutexLocker lock(&m_c1TifMutex);
    m_c1TifLoadImage = Image();
}

void ox_Job::catchChartImageProgress(double value)
{
    emit chartImageProgress(value);
}

void ox_Job::catchChartC1TifProgress(double value)
{
    emit chartC1TifProgress(value);
}

// Filed under the target that is current when the result arrives.
void ox_Job::catchChartImageLoaded(bool success)
{
    QMutexLocker lock(&m_chartImageMutex);
    m_gammaLut.clear();
    m_gammaCurve.clear();
    QString missingCurve;
    const ox_LoadImageWorker::Failure failure =
        m_chartImageWorker ? m_chartImageWorker->failure() : ox_LoadImageWorker::FailureCancelled;
    success = success && m_chartImageWorker && m_chartImageWorker->deliver();
    // A load given up for a newer one is no failure of its shot.
    if (!success && m_chartImageWorker && !m_chartImageWorker->isCancelRequested())
        forgetFailedShot(m_chartImageWorker->filePath());
    m_chartImageFailure = success ? ox_LoadImageWorker::FailureNone
                                  : (failure == ox_LoadImageWorker::FailureNone ? ox_LoadImageWorker::FailureCancelled
                                                                                : failure);
    if (success) {
        m_chartImages[m_currentTarget].swap(m_chartLoadImage);
        const bool txtForDCP = isChartImageFileTxtForDCP();
        m_makesDCP = (isRawImages() && !isC1InsteadOfDCP()) || txtForDCP;
        const bool c1Mode = isRawImages() && isC1InsteadOfDCP() && !txtForDCP;

        if (c1Mode && prepareFilmCurvesFolder()) {
            QString curveName = cameraName();
            curveName.remove(QLatin1Char(' '));
            const QString file = findFilmCurveFile(curveName);
            if (!file.isEmpty()) {
                kvlr_ColorCurve curve(file);
                if (!curve.isEmpty(0)) {
                    curve.transpose(0);
                    m_gammaLut = curve.toBezierLut(0);
                    m_gammaLut.compute();
                    m_gammaCurve = curve.toSpline1(0);
                    m_gammaCurve.init(true);
                }
            }
            if (m_gammaLut.isEmpty())
                missingCurve = curveName;
        }

        if (m_profileName.isEmpty()) {
            const ox_targetInfo* info = currentTargetInfo();
            const QString targetName = info ? withoutTrailingBlanks(info->name) : QString();
            const bool compact = c1Mode || isC1Images();
            QString name = cameraName();
            QString prefix;
            if (compact) {
                name.remove(QLatin1Char(' '));
                prefix = name;
            }
            if (!targetName.isEmpty()) {
                if (!name.isEmpty()) {
                    if (compact) {
                        name += QLatin1Char('-');
                        prefix = name;
                    } else {
                        name += QLatin1Char(' ');
                    }
                }
                name += m_humanReadableJobName.isEmpty() ? targetName : m_humanReadableJobName;
            }
            setProfileName(name);
            setProfilePrefix(prefix);
        }
        setProfileExtension(m_makesDCP ? QStringLiteral("dcp") : QStringLiteral("icc"));
        // The kind of profile this shot makes, as the report names it.
        setProfileType(m_makesDCP ? eDNG : (c1Mode ? eC1ICC : eICC));
    }
    lock.unlock();
    if (success)
        emit chartImageProgress(1.0);
    emit chartImageLoaded(success, missingCurve);
}

void ox_Job::forgetFailedShot(const QString& path)
{
    ox_targetInfo* info = m_targets.at(m_currentTarget);
    if (!info || path.isEmpty())
        return;
    // The list holds shots as they were dropped, plain paths or file URLs.
    for (int i = info->shots.size() - 1; i >= 0; --i) {
        const QUrl url(info->shots.at(i));
        if ((url.isLocalFile() ? url.toLocalFile() : info->shots.at(i)) == path)
            info->shots.removeAt(i);
    }
}

void ox_Job::catchChartC1TifLoaded(bool success)
{
    QMutexLocker chartLock(&m_chartImageMutex);
    QMutexLocker tifLock(&m_c1TifMutex);
    int code = kC1Accepted;
    if (!success || !m_c1TifWorker || !m_c1TifWorker->deliver()) {
        code = kC1NotLoaded;
    } else {
        const Image& tif = m_c1TifLoadImage;
        const Image& chart = m_chartImages[m_currentTarget];
        const TransferFunction& curves = tif.imageTransferFunction;
        const QSize tifSize(tif.rawImage.orgWidth(), tif.rawImage.orgHeight());
        if (curves.count() < 1 || curves.size() < 1) {
            code = kC1NoTransferFunction;
        } else if (cameraName().toUpper() != cameraName(tif.make, tif.model, tifSize, m_makesDCP).toUpper()) {
            code = kC1OtherCamera;
        } else {
            const long long a = static_cast<long long>(double(chart.rawImage.width()) * tif.rawImage.height());
            const long long b = static_cast<long long>(double(chart.rawImage.height()) * tif.rawImage.width());
            if (std::llabs(a - b) > kAspectTolerance * double(a + b))
                code = kC1OtherAspect;
        }
    }
    if (code == kC1Accepted)
        m_c1TifImages[m_currentTarget].swap(m_c1TifLoadImage);
    tifLock.unlock();
    chartLock.unlock();
    if (code == kC1Accepted)
        emit chartC1TifProgress(1.0);
    emit chartC1TifLoaded(code);
}

void ox_Job::catchLoadChartWorkerFinished()
{
    QMutexLocker lock(&m_chartImageMutex);
    stopWorker(m_chartImageWorker, m_chartImageThread);
    m_chartLoadImage = Image();
    lock.unlock();
    emit chartImageLoading(false);
}

void ox_Job::catchLoadC1TifWorkerFinished()
{
    QMutexLocker lock(&m_c1TifMutex);
    stopWorker(m_c1TifWorker, m_c1TifThread);
    m_c1TifLoadImage = Image();
    lock.unlock();
    emit chartC1TifProgress(1.0);
}

// The worker has emitted its last signal; its thread ends at once.
void ox_Job::stopWorker(ox_LoadImageWorker*& worker, QThread*& thread)
{
    if (thread)
        thread->wait();
    delete worker;
    delete thread;
    worker = nullptr;
    thread = nullptr;
}

// A job going away cancels its load and waits a while for the worker, which
// never touches the job's images itself; one still reading is left behind.
void ox_Job::stopLoad(QMutex& mutex, ox_LoadImageWorker*& worker, QThread*& thread)
{
    QMutexLocker lock(&mutex);
    if (!worker)
        return;
    worker->requestCancel();
    disconnect(worker, nullptr, this, nullptr);
    if (thread && !thread->wait(kStopWaitMs)) {
        leaveLoad(worker, thread);
        worker = nullptr;
        thread = nullptr;
        return;
    }
    stopWorker(worker, thread);
}

int ox_Job::loadShading()
{
    Image& white = m_whiteImages[m_currentTarget];
    const int code = white.loadImage(m_whiteImagePaths[m_currentTarget], false);
    if (code == Image::LoadDone)
        white.createPixmapFromRawImage();
    return code;
}
