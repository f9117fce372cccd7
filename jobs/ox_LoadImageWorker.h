#ifndef OX_LOADIMAGEWORKER_H
#define OX_LOADIMAGEWORKER_H

#include <QMutex>
#include <QObject>
#include <QString>

#include "Image.h"

// Loads one shot on a thread of its own: a camera raw file or image, a chart
// text file (rendered to a synthetic chart TIFF), or an ICC profile whose
// 'targ' tag holds a chart. One worker per load; created without parent and
// moved to its thread by the job that owns it.
//
// The loaded image stays in the worker until the owner's thread takes it with
// deliver() after success(true); the worker itself never writes the target image.
class ox_LoadImageWorker : public QObject
{
    Q_OBJECT

public:
    // Work files of a load, made with a unique suffix in the work folder and
    // removed when the load ends.
    static const char* const kTargetTagFileName;   // "Korvelmark Ostrel Target Tag.txt"
    static const char* const kTargetTiffFileName;  // "Korvelmark Ostrel target.tif"
    // Patch size in pixels of a rendered chart.
    static const int kChartPatchSize = 100;
    // Largest 'targ' tag read from a profile, in bytes.
    static const unsigned int kMaxTargetTagSize = 16u * 1024u * 1024u;

    // Why a load gave nothing (failure()).
    enum Failure { FailureNone = 0, FailureCancelled, FailureMissing, FailureUnreadable, FailureEmpty, FailureNotDecoded,
                   FailureNotRegular, FailureTooLarge };
    // Shots larger than this are not opened (bytes).
    static const qint64 kMaxShotFileSize = qint64(4) << 30;

    ox_LoadImageWorker(Image& targetImage, const QString& filePath, const QString& tempFolder, bool autoExposure,
                       int columns, int rows);
    ~ox_LoadImageWorker() override;

    bool isCancelRequested();
    const QString& filePath() const { return m_filePath; }
    // Owner's thread, after success(true) and before the worker is deleted:
    // swaps the loaded image into the target image. False when nothing was loaded.
    bool deliver();
    // Owner's thread, after success(): FailureNone after a load that gave an image.
    Failure failure() const { return m_failure; }

signals:
    void finished();
    void progress(double value);
    void success(bool ok);

public slots:
    void loadImage();
    void requestCancel();
    void updateProgress(double progressFraction);

private:
    // Image loader codes (Image::LoadResult).
    int loadProfileChart(bool isIcc);
    int loadTextChart(const QString& textPath, bool autoExposure);

    bool m_autoExposure;
    int m_columns;
    int m_rows;
    QString m_filePath;
    QString m_tempFolder;
    Image& m_targetImage;
    Image m_image;
    bool m_cancelRequested;
    QMutex m_cancelMutex;
    bool m_loaded;
    Failure m_failure;
};

// Callbacks of the image loader; the context is the worker (null: no effect).
void progressCallback(void* context, double value);
bool isCancelReqCallback(void* context);

#endif // OX_LOADIMAGEWORKER_H
