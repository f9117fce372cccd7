#include "CppTargetIconProvider.h"

#include <QDateTime>
#include <QFileInfo>

#include "OstrelQt.h"
#include "ox_Job.h"
#include "ox_targetInfo.h"

// The resources of the view library (a static library: initialised by name).
static void initViewResources() { Q_INIT_RESOURCE(view_images); }

const QSize CppTargetIconProvider::c_iconBox(512, 256);

namespace {

const char kWrongImage[] = ":/images/wrong-image.png";
// Default size of a target icon, width by height.
const QSize kDefaultIconSize(100, 50);
// Icons kept at once; a job page shows a few dozen.
const int kMaxCachedIcons = 200;
const QChar kKeySeparator(0x1f);

// What the picture of a target entry depends on: its file and the file's
// time, else the picture stored in the job.
QString pictureKey(const ox_targetInfo& info)
{
    const QString path = info.targetImageFilePath(true);
    if (!path.isEmpty()) {
        const QFileInfo file(path);
        return path + kKeySeparator + QString::number(file.lastModified().toMSecsSinceEpoch()) + kKeySeparator +
               QString::number(file.size());
    }
    return QStringLiteral("stored") + kKeySeparator + QString::number(info.targetImageData.size()) + kKeySeparator +
           QString::number(qHash(info.targetImageData));
}

QPixmap iconOf(const QPixmap& picture)
{
    const QSize box = CppTargetIconProvider::c_iconBox;
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

CppTargetIconProvider::CppTargetIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Pixmap),
      m_icons(kMaxCachedIcons)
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

QPixmap CppTargetIconProvider::requestPixmap(const QString& id, QSize* size, const QSize&)
{
    if (size)
        *size = kDefaultIconSize;
    QString jobName;
    int targetIndex = 0;
    splitId(id, jobName, targetIndex);

    QPixmap result;
    int listIndex = -1;
    int enabledIndex = -1;
    const ox_Job* job = jobName.isEmpty() ? nullptr : OstrelSingleton.findJob(jobName, listIndex, enabledIndex);
    if (!job) {
        result = QPixmap(QString::fromLatin1(kWrongImage));
    } else {
        // A negative index stands for the job's current target.
        const int index = targetIndex < 0 ? job->currentTarget() : targetIndex;
        if (const ox_targetInfo* info = job->m_targets.at(index)) {
            const QString key = jobName + kKeySeparator + QString::number(index) + kKeySeparator + pictureKey(*info);
            if (const QPixmap* cached = m_icons.object(key)) {
                result = *cached;
            } else {
                result = iconOf(job->targetImage(index));
                ++m_iconsMade;
                if (!result.isNull())
                    m_icons.insert(key, new QPixmap(result));
            }
        }
    }
    if (size)
        *size = result.size();
    return result;
}
