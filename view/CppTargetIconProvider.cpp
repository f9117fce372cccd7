#include "CppTargetIconProvider.h"

#include <atomic>

#include <QCache>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRunnable>
#include <QThreadPool>
#include <QVector>

#include "OstrelQt.h"
#include "PictureResponse.h"
#include "ox_Job.h"
#include "ox_targetInfo.h"

// The resources of the view library (a static library: initialised by name).
static void initViewResources() { Q_INIT_RESOURCE(view_images); }

const QSize CppTargetIconProvider::c_iconBox(512, 256);

namespace {

const char kWrongImage[] = ":/images/wrong-image.png";
// Icons kept at once; a job page shows a few dozen.
const int kMaxCachedIcons = 200;
const QChar kKeySeparator(0x1f);

// What the icon of a target needs of its job, taken on the GUI thread.
struct IconSource
{
    QString target;    // job name and target index
    QString picture;   // the picture's path relative to the templates folder
    QString stored;    // the Base64 picture stored in the job
};

// What the picture of a target entry depends on: its file and the file's
// time, else the picture stored in the job.
QString pictureKey(const QString& path, const QString& stored)
{
    if (!path.isEmpty()) {
        const QFileInfo file(path);
        return path + kKeySeparator + QString::number(file.lastModified().toMSecsSinceEpoch()) + kKeySeparator +
               QString::number(file.size());
    }
    return QStringLiteral("stored") + kKeySeparator + QString::number(stored.size()) + kKeySeparator +
           QString::number(qHash(stored));
}

QImage iconOf(const QImage& picture)
{
    const QSize box = CppTargetIconProvider::c_iconBox;
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

struct CppTargetIconProvider::Icons
{
    QMutex mutex;
    QCache<QString, QImage> made{ kMaxCachedIcons };
    // Pictures being read, with the responses that wait for each: a picture
    // whose read does not return holds one picture thread, however often
    // and for whichever target it is asked for.
    QHash<QString, QVector<PictureResponse::Finisher>> pending;
    std::atomic<int> count{ 0 };

    // On a picture thread.
    QImage make(const IconSource& source)
    {
        const QString path = ox_targetInfo::picturePathInTemplates(source.picture);
        const QString key = source.target + kKeySeparator + pictureKey(path, source.stored);
        {
            QMutexLocker lock(&mutex);
            if (const QImage* cached = made.object(key))
                return *cached;
        }
        const QImage icon = iconOf(ox_Job::targetPicture(path, source.stored));
        ++count;
        if (!icon.isNull()) {
            QMutexLocker lock(&mutex);
            made.insert(key, new QImage(icon));
        }
        return icon;
    }

    // On the GUI thread.
    void request(const std::shared_ptr<Icons>& self, const IconSource& source,
                 const PictureResponse::Finisher& finish, const QString& id)
    {
        const QString key = source.picture + kKeySeparator + QString::number(qHash(source.stored));
        QMutexLocker lock(&mutex);
        auto waiting = pending.find(key);
        if (waiting != pending.end()) {
            waiting->append(finish);
            return;
        }
        pending.insert(key, { finish });
        ox_targetInfo::pictureThreads().start(QRunnable::create([self, source, key, id]() {
            const QImage icon = self->make(source);
            QVector<PictureResponse::Finisher> finishers;
            {
                QMutexLocker done(&self->mutex);
                finishers = self->pending.take(key);
            }
            for (const PictureResponse::Finisher& f : finishers)
                f(icon, id);
        }));
    }
};

CppTargetIconProvider::CppTargetIconProvider()
    : m_icons(std::make_shared<Icons>())
{
    initViewResources();
}

void CppTargetIconProvider::splitId(const QString& id, QString& jobName, int& targetIndex)
{
    const int dot = id.lastIndexOf(QLatin1Char('.'));
    targetIndex = 0;
    if (dot < 0) {
        jobName = id;
        return;
    }
    jobName = id.left(dot);
    bool ok = false;
    const int index = id.mid(dot + 1).toInt(&ok, 10);
    if (ok)
        targetIndex = index;
}

int CppTargetIconProvider::iconsMade() const { return m_icons->count; }

QQuickImageResponse* CppTargetIconProvider::requestImageResponse(const QString& id, const QSize&)
{
    PictureResponse* response = new PictureResponse;
    const PictureResponse::Finisher finish = response->finisher();
    const std::shared_ptr<Icons> icons = m_icons;
    // The engine asks on a thread of its own; the job list belongs to the GUI thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [icons, finish, id]() {
            QString jobName;
            int targetIndex = 0;
            splitId(id, jobName, targetIndex);
            int listIndex = -1;
            int enabledIndex = -1;
            const ox_Job* job =
                jobName.isEmpty() ? nullptr : OstrelSingleton.findJob(jobName, listIndex, enabledIndex);
            if (!job) {
                finish(QImage(QString::fromLatin1(kWrongImage)), id);
                return;
            }
            // A negative index stands for the job's current target.
            const int index = targetIndex < 0 ? job->currentTarget() : targetIndex;
            const ox_targetInfo* info = job->m_targets.at(index);
            if (!info) {
                finish(QImage(), id);
                return;
            }
            const IconSource source{ jobName + kKeySeparator + QString::number(index), info->fullResFilePath,
                                     info->targetImageData };
            icons->request(icons, source, finish, id);
        },
        Qt::QueuedConnection);
    return response;
}
