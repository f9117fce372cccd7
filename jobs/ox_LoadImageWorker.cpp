#include "ox_LoadImageWorker.h"

#include <memory>
#include <new>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryFile>

#include "PlatformFiles.h"
#include "PlatformReadFile.h"
#include "Target2TIFF.h"
#include "kvlr_ColorProfileIF.h"

const char* const ox_LoadImageWorker::kTargetTagFileName = "Korvelmark Ostrel Target Tag.txt";
const char* const ox_LoadImageWorker::kTargetTiffFileName = "Korvelmark Ostrel target.tif";

namespace {

// Progress of a load: decoding ends here, the display pictures at the next.
const double kDecodeEnd = 0.94;
const double kPixmapEnd = 0.99;
// ICC tag 'targ' (characterisation target); its first 8 bytes are the tag type and a reserved word.
const unsigned int kTargetTagSignature = 0x74617267u;
const unsigned int kTagHeaderSize = 8;

// A work file with a unique name made from the given one ("name-XXXXXX.ext")
// in the folder, created empty and removed when the holder goes.
std::unique_ptr<QTemporaryFile> makeWorkFile(const QString& folder, const char* fileName)
{
    if (folder.isEmpty())
        return nullptr;
    const QFileInfo info(QString::fromLatin1(fileName));
    const QString pattern = QDir(folder).filePath(info.completeBaseName() + QStringLiteral("-XXXXXX.")
                                                  + info.suffix());
    std::unique_ptr<QTemporaryFile> file(new QTemporaryFile(pattern));
    if (!file->open())
        return nullptr;
    return file;
}

// Target2TIFF with paths in the file-system encoding; 0 on success.
int renderChart(const QString& textPath, const QString& tiffPath, int columns, int rows)
{
    const QByteArray text = QFile::encodeName(QDir::toNativeSeparators(textPath));
    const QByteArray tiff = QFile::encodeName(QDir::toNativeSeparators(tiffPath));
    return Target2TIFF(text.constData(), tiff.constData(), columns, rows, ox_LoadImageWorker::kChartPatchSize);
}

// What kept a file from loading, told from the file itself: the image loader
// gives no reason.
ox_LoadImageWorker::Failure failureOf(const QString& path, bool cancelled)
{
    if (cancelled)
        return ox_LoadImageWorker::FailureCancelled;
    const QFileInfo info(path);
    if (!info.exists())
        return ox_LoadImageWorker::FailureMissing;
    QFile file;
    if (platform::openRegularFile(path, ox_LoadImageWorker::kMaxShotFileSize, &file) != platform::ReadFileOk)
        return ox_LoadImageWorker::FailureUnreadable;
    if (file.size() == 0)
        return ox_LoadImageWorker::FailureEmpty;
    return ox_LoadImageWorker::FailureNotDecoded;
}

} // namespace

void progressCallback(void* context, double value)
{
    if (context)
        static_cast<ox_LoadImageWorker*>(context)->updateProgress(value);
}

bool isCancelReqCallback(void* context)
{
    if (!context)
        return false;
    return static_cast<ox_LoadImageWorker*>(context)->isCancelRequested();
}

ox_LoadImageWorker::ox_LoadImageWorker(Image& targetImage, const QString& filePath, const QString& tempFolder,
                                       bool autoExposure, int columns, int rows)
    : QObject(nullptr)
    , m_autoExposure(autoExposure)
    , m_columns(columns)
    , m_rows(rows)
    , m_filePath(filePath)
    , m_tempFolder(tempFolder)
    , m_targetImage(targetImage)
    , m_cancelRequested(false)
    , m_loaded(false)
    , m_failure(FailureNone)
{
}

ox_LoadImageWorker::~ox_LoadImageWorker() = default;

bool ox_LoadImageWorker::isCancelRequested()
{
    QMutexLocker lock(&m_cancelMutex);
    return m_cancelRequested;
}

void ox_LoadImageWorker::requestCancel()
{
    QMutexLocker lock(&m_cancelMutex);
    m_cancelRequested = true;
}

void ox_LoadImageWorker::updateProgress(double progressFraction)
{
    emit progress(progressFraction);
}

bool ox_LoadImageWorker::deliver()
{
    if (!m_loaded)
        return false;
    m_image.swap(m_targetImage);
    m_loaded = false;
    return true;
}

// A cancel asked for before the load starts is kept: the flag is only ever set.
void ox_LoadImageWorker::loadImage()
{
    emit progress(0.0);
    // A FIFO, device or folder named like a shot is refused before anything
    // opens it: a reader of a FIFO would wait for good.
    const int kind = platform::checkRegularFile(m_filePath, kMaxShotFileSize);
    if (kind != platform::ReadFileOk && kind != platform::ReadFileFailed) {
        m_failure = kind == platform::ReadFileNotRegular
                        ? FailureNotRegular
                        : (kind == platform::ReadFileTooLarge ? FailureTooLarge : FailureMissing);
        emit success(false);
        emit finished();
        return;
    }

    m_image.callbackData = this;
    m_image.progressHandler = progressCallback;
    m_image.cancelHandler = isCancelReqCallback;
    m_image.decodeEndProgress = kDecodeEnd;
    m_image.pixmapEndProgress = kPixmapEnd;

    // The picture belongs to the version of the file seen before and after
    // every read of it: a file changed in between gives no stamp.
    const QByteArray name = QFile::encodeName(m_filePath);
    platform::FileStamp before;
    platform::readFileStamp(name.constData(), uint64_t(kMaxShotFileSize), &before);

    const QString suffix = QFileInfo(m_filePath).suffix().toLower();
    int result = Image::LoadNotOpened;
    if (suffix == QLatin1String("dcp") || suffix == QLatin1String("icc"))
        result = loadProfileChart(suffix == QLatin1String("icc"));
    else if (suffix == QLatin1String("txt"))
        result = loadTextChart(m_filePath, m_autoExposure);
    else
        result = m_image.loadImage(m_filePath, m_autoExposure);

    bool ok = result == Image::LoadDone && !isCancelRequested();
    if (ok) {
        platform::FileStamp after;
        platform::readFileStamp(name.constData(), uint64_t(kMaxShotFileSize), &after);
        if (platform::isSameVersion(before, after))
            m_image.source = before;
        m_image.createPixmapFromRawImage();
        // A cancel while the pictures were built leaves them unfinished.
        ok = !isCancelRequested();
    }
    m_image.callbackData = nullptr;
    m_image.progressHandler = nullptr;
    m_image.cancelHandler = nullptr;
    m_image.decodeEndProgress = 1.0;
    m_image.pixmapEndProgress = 1.0;
    if (ok) {
        m_loaded = true;
        emit progress(kPixmapEnd);
    } else {
        m_image = Image();
        m_failure = failureOf(m_filePath, isCancelRequested());
    }
    // Nothing below touches m_image: the owner may take it as soon as success arrives.
    emit success(ok);
    emit finished();
}

int ox_LoadImageWorker::loadTextChart(const QString& textPath, bool autoExposure)
{
    std::unique_ptr<QTemporaryFile> tiff = makeWorkFile(m_tempFolder, kTargetTiffFileName);
    if (!tiff)
        return Image::LoadNotOpened;
    const QString tiffPath = tiff->fileName();
    tiff->close();
    if (renderChart(textPath, tiffPath, m_columns, m_rows) != 0)
        return Image::LoadFailed;
    return m_image.loadImage(tiffPath, autoExposure);
}

int ox_LoadImageWorker::loadProfileChart(bool isIcc)
{
    std::unique_ptr<kvlr_ColorProfileIF> profile(kvlr_ColorProfileIF::createProfile(m_filePath));
    if (!profile)
        return Image::LoadNotOpened;
    QByteArray tag;
    if (isIcc) {
        unsigned int size = 0;
        if (profile->getProfileTag(kTargetTagSignature, &size, nullptr) && size > kTagHeaderSize
            && size <= kMaxTargetTagSize) {
            tag.resize(static_cast<int>(size));
            unsigned int read = size;
            if (!profile->getProfileTag(kTargetTagSignature, &read, tag.data()) || read != size)
                tag.clear();
        }
    }
    const QByteArray profileBytes = profile->buffer();
    profile.reset();
    if (tag.size() <= static_cast<int>(kTagHeaderSize))
        return Image::LoadFailed;

    std::unique_ptr<QTemporaryFile> text = makeWorkFile(m_tempFolder, kTargetTagFileName);
    if (!text)
        return Image::LoadFailed;
    const qint64 length = tag.size() - static_cast<qint64>(kTagHeaderSize);
    if (text->write(tag.constData() + kTagHeaderSize, length) != length || !text->flush())
        return Image::LoadFailed;
    text->close();

    const int result = loadTextChart(text->fileName(), false);
    if (result != Image::LoadDone)
        return result;
    unsigned char* bytes = new (std::nothrow) unsigned char[static_cast<size_t>(profileBytes.size())];
    if (!bytes)
        return Image::LoadFailed;
    std::copy(profileBytes.constBegin(), profileBytes.constEnd(), bytes);
    delete[] m_image.iccProfileData;
    m_image.iccProfileData = bytes;
    m_image.iccProfileSize = static_cast<unsigned int>(profileBytes.size());
    return result;
}
