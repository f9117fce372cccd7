#ifndef OX_JOB_H
#define OX_JOB_H

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include "Image.h"
#include "PatchGrid.h"
#include "kvlr_BezierLut.h"
#include "kvlr_Spline1.h"
#include "ox_JobIF.h"
#include "ox_jobExpertSettings.h"
#include "ox_jobInfo.h"
#include "ox_jobTargets.h"
#include "target.h"

class QDomElement;
class QThread;
class ox_LoadImageWorker;

// The one profiling job: its targets, the shots of each target, chart models,
// patch grids, expert settings, profile name and kind, and the two background
// loads (chart shot and Capture One TIFF). GUI thread only.
//
// Per-target containers (the three path lists, the three image vectors, the
// chart models and the patch grids) always hold at least currentTarget() + 1
// entries; entry i belongs to target i of m_targets.
class ox_Job : public ox_JobIF
{
    Q_OBJECT

public:
    ox_Job(const QString& filmCurvesFolder, const QString& tempFolder);
    ox_Job(const QString& filmCurvesFolder, const QString& tempFolder, const QString& profileName,
           const QString& chartImagePath, const QString& whiteImagePath);
    // Cancels a running load and waits for its thread.
    ~ox_Job() override;

    QString jobID() const override;
    QString humanReadableJobName() const override;
    void setHumandReadableJobName(const QString& name) override;
    const QString& humanReadableTargetName() const override;
    bool initiallyDisabled() const override;
    void setGammaLut(const kvlr_BezierLut& lut) override;
    const kvlr_BezierLut* gammaLut() const override;
    void setGammaCurve(const kvlr_Spline1& curve) override;
    const kvlr_Spline1* gammaCurve() const override;
    TargetMetaData targetMetaData() const override;
    QPixmap targetImage(int n) const override;
    // A target's picture as targetImage gives it, from the picture's path in
    // the templates folder (may be empty) and the stored Base64 picture; for
    // any thread.
    static QImage targetPicture(const QString& path, const QString& storedPicture);
    void readFromXML(const QString& path) override;
    QString makeUIXMLString() const override;
    QString makeExportXMLString() const override;
    void setIlluminantSpectrum(const csSpectrum* spectrum) override;
    const csSpectrum* illuminantSpectrum() const override;
    void setTargetIlluminant(const QString& illuminant) override;
    QString targetIlluminant() const override;
    void resetRuntime() override;
    bool loadPatchGrid(int angle) override;
    void resetPatchGrid() override;
    void savePatchGrid(int angle) const override;
    bool hasFilmCurve(const QString& cameraName) const override;
    bool writeFilmCurve(const kvlr_ColorCurve& curve, const QString& cameraName) const override;
    int prepare(QString& profileFileName, bool xyz, int deltaEFormula, csContext::Illuminant iccIlluminant,
                const QString& illuminantFilePath, EXPERT_SETTINGS* expertSettings, bool neutralize,
                const kvlr_BezierLut* gammaLut, const kvlr_Spline1* gammaCurve, double gamma, double scale,
                int angle) override;
    int prepareWriteFailure() const override;
    QString prepareChangedShot() const override;
    int prepareWriteError() const override;
    QString profileBasePath() const override;
    QString profileName() const override;
    void setProfileName(const QString& name) override;
    QString profilePrefix() const override;
    void setProfilePrefix(const QString& prefix) override;
    QString profileExtension() const override;
    void setProfileExtension(const QString& extension) override;
    QString profileTypeString() const override;
    eProfileType profileType() const override;
    void setProfileType(eProfileType type) override;
    bool useWhite() const override;
    void setUseWhite(bool use) override;
    QString referenceFilePath() const override;
    bool updateTarget() override;
    bool isChartImageFileICC() const override;
    bool isChartImageFileTxt() const override;
    bool isChartImageFileTxtForDCP() const override;
    QStringList chartImageFileNames() const override;
    QString chartImageFileName(int n) const override;
    QString chartImageFilePath(int n) const override;
    void setChartImageFilePath(const QString& path) override;
    QString whiteImageFileName() const override;
    QString whiteImageFilePath() const override;
    void setWhiteImageFilePath(const QString& path) override;
    QString cameraName() const override;
    QString cameraMake() const override;
    QString cameraModel() const override;
    QSize imageOrgSize() const override;
    QSize imageSize() const override;
    bool isC1Images() const override;
    bool isC1Image() const override;
    bool isRawImages() const override;
    bool isRawImage() const override;
    const TransferFunction& transferFunction() const override;
    const ExifInfo& exifInfo() const override;
    QVector<ExifInfo> exifInfos() const override;
    QPixmap chartPixmap() const override;
    QPixmap chartPixmapPretty() const override;
    bool convertToPrettyColor(double* values, int count) const override;
    const RawImageIF* rawChartImage() const override;
    const RawImageIF* rawChartC1Tif() const override;
    const RawImageIF* rawWhiteImage() const override;
    QPixmap whitePixmap() const override;
    ox_jobExpertSettings* expertSettings() override;
    bool isC1InsteadOfDCP() const override;
    TargetIF* target() override;
    PatchGridIF* patchGrid() override;
    int loadTarget(bool reorderReference) override;
    const QStringList& chartImageFilePathList() const override;
    int currentTarget() const override;
    int chartImageLoadFailure() const override;

    // A job name that can be its file's base name: a valid file name without ".".
    static bool isValidJobName(const QString& name);

    void setJobID(const QString& id) { m_jobID = id; }
    void setExpertSetName(const QString& name);
    const QString& expertSetName() const { return m_expertSetName; }
    // The file this job was last read from; empty for a job never read.
    const QString& jobFilePath() const { return m_jobFilePath; }
    void setJobFilePath(const QString& path) { m_jobFilePath = path; }
    // The job's file no longer reads as a job: the job is kept as it is, and
    // the user-interface XML marks it with the attribute unreadable='true'.
    bool isFileUnreadable() const { return m_fileUnreadable; }
    void setFileUnreadable(bool unreadable) { m_fileUnreadable = unreadable; }
    void setC1InsteadOfDCP(bool c1);
    void initFromFirstTargetInfo();
    bool isReferenceSpectral() const;

    // Writes makeExportXMLString() as UTF-8 through a temporary file renamed over path;
    // false (old file untouched) when that fails.
    bool saveToFile(const QString& path) const;
    // Job file as it is on disk now (UTF-8); dropImages leaves out the target pictures.
    QString jobDataXml(bool dropImages) const;
    QString imageInfoXml() const;
    // Exposure time and shutter speed: n, n/d, or the quotient (6 digits) for a denominator above 9999.
    static QString exifTimeText(const ExifInfo::Rational& r);
    // F-number, aperture, focal length: n, or the quotient (6 digits).
    static QString exifValueText(const ExifInfo::Rational& r);
    QString makeUIXMLString4CurrentTargetShots(int currentShot) const;
    // ICC profile bytes embedded in the current target's loaded chart image; empty without.
    QByteArray chartImageIccProfile() const;

    static QString prepareProfileName(const QString& name, const QString& extension, int index, bool numbered,
                                      bool& flag);
    // The run's reference (".cie") and measurement (".pix") paths in the work
    // folder: the profile file name without every ".dcp", ".icc" and ".icm".
    // The work folder is made (private) first; false, both paths empty, when
    // it cannot be or the base name is empty.
    static bool makeRefAndPixNames(const QString& profileFileName, QString& referencePath,
                                   QString& measurementPath);
    // Whether the destination folder holds name + ".dcp" (a DCP job) or ".icc".
    bool doesProfileExist(const QString& name) const;

    void selectTarget(int index);
    void checkCloneTargets();
    void uncloneTargets();

    void setChartC1TifFilePath(const QString& path);
    QString chartC1TifFilePath() const;
    // Loads the current white shot at once; the image loader's code.
    int loadShading();
    void cancelChartImageLoading();
    void cancelChartC1TifLoading();
    void clearChartImageLoading();
    void clearChartC1TifLoading();

    // Normalised camera name from make, model and the unreduced size; keepLongNames keeps the makers' long model forms.
    static QString cameraName(const QString& make, const QString& model, const QSize& size, bool keepLongNames);
    QString cameraUniqueName() const;

    // Re-order a column-ordered ("TLR", "TRR") text into row order; false (text unchanged) otherwise.
    bool convertDefToTLC(const QString& layout, QString& text) const;
    bool convertRefToTLC(const QString& layout, QString& text);
    // Drops one quote at each line end and un-doubles inner quotes; LF line ends, no empty lines.
    static void cleanupCGATS(QString& text);

    // Name of the "Extracted" folder for curves whose file exists already.
    static const char* const kExtractedFolderName;

public slots:
    void startChartImageLoading();
    void startChartC1TifLoading();
    void catchChartImageProgress(double value);
    void catchChartC1TifProgress(double value);
    void catchChartImageLoaded(bool success);
    void catchChartC1TifLoaded(bool success);
    void catchLoadChartWorkerFinished();
    void catchLoadC1TifWorkerFinished();

public:
    // Fields the controller and the job file use directly.
    ox_jobTargets m_targets;
    ox_jobInfo m_jobInfo;
    bool m_enabled;

private:
    void initDefaultCurves();
    void readTargetsFromXML(const QDomElement& root);
    const ox_targetInfo* currentTargetInfo() const;
    // Takes a shot that failed to load (local path) off the current target's shot list.
    void forgetFailedShot(const QString& path);
    bool filmCurveGateOpen() const;
    // The job makes a DCP: all chart shots raw and not Capture One mode, or a DCP chart text.
    bool makesDCPNow() const;
    // The first chart shot read whose file changed since, or empty.
    QString changedChartShot() const;
    // Whether a DCP of this job's targets carries its job data and image information.
    bool jobFitsProfile(qint64 jobDataBytes, qint64 imageInfoBytes) const;
    // The file of the film-curve folder for a camera (blanks removed, any letter case), or empty.
    QString findFilmCurveFile(const QString& cameraName) const;
    bool prepareFilmCurvesFolder() const;
    // Folder for the work files of a load; empty when it cannot be had.
    QString workFolder() const;
    void stopLoad(QMutex& mutex, ox_LoadImageWorker*& worker, QThread*& thread);
    void stopWorker(ox_LoadImageWorker*& worker, QThread*& thread);
    void startLoad(ox_LoadImageWorker*& worker, QThread*& thread, Image& loadImage, const QString& path, bool chart);

    QString m_filmCurvesFolder;
    // As given by the job list; the work files of a load go to the private work folder instead.
    QString m_tempFolder;
    QString m_profileName;
    QString m_profilePrefix;
    QString m_profileExtension;
    eProfileType m_profileType;
    bool m_useWhite;
    QString m_jobFilePath;
    QString m_jobID;
    QString m_humanReadableJobName;
    bool m_initiallyDisabled;
    bool m_fileUnreadable = false;
    ox_jobExpertSettings m_expertSettings;
    csSpectrum* m_illuminantSpectrum;
    QString m_targetIlluminant;
    int m_currentTarget;
    int m_prepareWriteFailure = eWriteFailureOther;
    QString m_prepareChangedShot;
    int m_prepareWriteError = 0;
    QString m_expertSetName;
    bool m_isC1InsteadOfDCP;

    QMutex m_c1TifMutex;
    QTimer m_c1TifRetryTimer;
    ox_LoadImageWorker* m_c1TifWorker;
    QThread* m_c1TifThread;
    Image m_c1TifLoadImage;
    QMutex m_chartImageMutex;
    QTimer m_chartImageRetryTimer;
    ox_LoadImageWorker* m_chartImageWorker;
    QThread* m_chartImageThread;
    Image m_chartLoadImage;
    int m_chartImageFailure;

    QStringList m_c1TifPaths;
    QStringList m_chartImagePaths;
    QStringList m_whiteImagePaths;
    QVector<Image> m_c1TifImages;
    QVector<Image> m_chartImages;
    QVector<Image> m_whiteImages;
    QVector<Target> m_targetModels;
    QVector<PatchGrid> m_patchGrids;

    bool m_makesDCP;
    kvlr_BezierLut m_gammaLut;
    kvlr_Spline1 m_gammaCurve;
    kvlr_Spline1 m_defaultC1Curve;
    kvlr_Spline1 m_defaultC1FilmStdCurve;
};

#endif // OX_JOB_H
