#ifndef OX_JOBIF_H
#define OX_JOBIF_H

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include "ExifInfo.h"
#include "csContext.h"

class PatchGridIF;
class RawImageIF;
class TargetIF;
class TransferFunction;
class csSpectrum;
class kvlr_BezierLut;
class kvlr_ColorCurve;
class kvlr_Spline1;
class ox_jobExpertSettings;
struct EXPERT_SETTINGS;

// What a job tells about its current target's chart.
struct TargetMetaData
{
    QString vendor;
    QString targetName;
    int referenceLines = 0;
    int columns = 0;
    int rows = 0;
    bool spectral = false;
};

// One profiling job as the shot view and the controller see it. "Current"
// means the target at currentTarget(). GUI thread only; the shot loads report
// through the signals below, queued from their worker threads.
class ox_JobIF : public QObject
{
    Q_OBJECT

public:
    // Fixed type: a stored value outside the three kinds stays defined ("?").
    enum eProfileType : int { eICC = 0, eDNG = 1, eC1ICC = 2 };

    // Results of prepare.
    enum ePrepareResult : int {
        ePrepareStarted = 0,       // the run was handed to the profiling thread and started
        ePrepareWriteFailed = 1,   // the work folder or a target's input data could not be written
        ePrepareBadData = 2,       // a target reported bad measurement data
        ePrepareNoPatches = 3,     // no patch was written
        ePrepareNoDestination = 4, // the destination folder does not exist and cannot be made
        ePrepareBusy = 5,          // a run is going; nothing was written
        ePrepareBadName = 6,       // the profile name or extension cannot be a file name
        ePrepareRefused = 7,       // the profiling thread refused the run's parameters
        ePrepareProfileIsLink = 8, // a symbolic link stands at the profile's path; nothing was written
        ePrepareShotChanged = 9,   // a chart shot's file changed since its picture was read; nothing was written
        ePrepareJobTooLarge = 10,  // the job's data do not fit the DCP; nothing was written
        ePrepareNotOneChart = 11,  // two illuminants asked for, but the targets are not one chart's two shots
    };
    // Why the last prepare gave ePrepareWriteFailed.
    enum ePrepareWriteFailure : int {
        eWriteFailureOther = 0,         // a write failed for another reason
        eWriteFailureWorkFolderLink,    // the work folder is a symbolic link
        eWriteFailureWorkFolderForeign, // the work folder belongs to another user
        eWriteFailureNameTooLong,       // the profile name is too long for the run's file names
        eWriteFailureDiskFull,          // no room left for the input files
    };

    // A new empty job (film-curves folder, temporary folder), owned by the caller.
    static ox_JobIF* create(const QString& filmCurvesFolder, const QString& tempFolder);
    // A new job with a profile name that loads the given chart and white shots at once.
    static ox_JobIF* create(const QString& filmCurvesFolder, const QString& tempFolder, const QString& profileName,
                            const QString& chartImagePath, const QString& whiteImagePath);

    ~ox_JobIF() override = default;

    // name, "_" and index + 1 when numbered, "." and extension; flag is set to false.
    static QString prepareProfileName(const QString& name, const QString& extension, int index, bool numbered,
                                      bool& flag);

    virtual QString jobID() const = 0;
    virtual QString humanReadableJobName() const = 0;
    virtual void setHumandReadableJobName(const QString& name) = 0;
    virtual const QString& humanReadableTargetName() const = 0;
    virtual bool initiallyDisabled() const = 0;
    virtual void setGammaLut(const kvlr_BezierLut& lut) = 0;
    virtual const kvlr_BezierLut* gammaLut() const = 0;
    virtual void setGammaCurve(const kvlr_Spline1& curve) = 0;
    virtual const kvlr_Spline1* gammaCurve() const = 0;
    virtual TargetMetaData targetMetaData() const = 0;
    // Picture of target n (n < 0: the current one); null for an index outside the targets.
    virtual QPixmap targetImage(int n) const = 0;
    virtual void readFromXML(const QString& path) = 0;
    virtual QString makeUIXMLString() const = 0;
    virtual QString makeExportXMLString() const = 0;
    virtual void setIlluminantSpectrum(const csSpectrum* spectrum) = 0;
    virtual const csSpectrum* illuminantSpectrum() const = 0;
    virtual void setTargetIlluminant(const QString& illuminant) = 0;
    virtual QString targetIlluminant() const = 0;
    virtual void resetRuntime() = 0;
    virtual bool loadPatchGrid(int angle) = 0;
    virtual void resetPatchGrid() = 0;
    virtual void savePatchGrid(int angle) const = 0;
    virtual bool hasFilmCurve(const QString& cameraName) const = 0;
    virtual bool writeFilmCurve(const kvlr_ColorCurve& curve, const QString& cameraName) const = 0;
    // Writes the engine's input files of every target and starts one profiling
    // run; profileFileName receives the profile's file name. An ePrepareResult.
    virtual int prepare(QString& profileFileName, bool xyz, int deltaEFormula, csContext::Illuminant iccIlluminant,
                        const QString& illuminantFilePath, EXPERT_SETTINGS* expertSettings, bool neutralize,
                        const kvlr_BezierLut* gammaLut, const kvlr_Spline1* gammaCurve, double gamma, double scale,
                        int angle) = 0;
    // An ePrepareWriteFailure: why the last prepare could not write its files.
    virtual int prepareWriteFailure() const = 0;
    // The chart shot whose file changed, after ePrepareShotChanged.
    virtual QString prepareChangedShot() const = 0;
    // The errno of that failure; 0 when none is known.
    virtual int prepareWriteError() const = 0;
    // Destination folder of the profile, ending in a separator; empty when there is none.
    virtual QString profileBasePath() const = 0;
    virtual QString profileName() const = 0;
    virtual void setProfileName(const QString& name) = 0;
    virtual QString profilePrefix() const = 0;
    virtual void setProfilePrefix(const QString& prefix) = 0;
    virtual QString profileExtension() const = 0;
    virtual void setProfileExtension(const QString& extension) = 0;
    // "ICC", "DNG", "ICC for Capture One", else "?".
    virtual QString profileTypeString() const = 0;
    virtual eProfileType profileType() const = 0;
    virtual void setProfileType(eProfileType type) = 0;
    virtual bool useWhite() const = 0;
    virtual void setUseWhite(bool use) = 0;
    virtual QString referenceFilePath() const = 0;
    // Reloads the current chart model; false when definition or reference are malformed.
    virtual bool updateTarget() = 0;
    virtual bool isChartImageFileICC() const = 0;
    virtual bool isChartImageFileTxt() const = 0;
    virtual bool isChartImageFileTxtForDCP() const = 0;
    virtual QStringList chartImageFileNames() const = 0;
    virtual QString chartImageFileName(int n) const = 0;
    virtual QString chartImageFilePath(int n) const = 0;
    // Stores the current chart shot and starts loading it in the background.
    virtual void setChartImageFilePath(const QString& path) = 0;
    virtual QString whiteImageFileName() const = 0;
    virtual QString whiteImageFilePath() const = 0;
    // Stores the current white shot and loads it at once.
    virtual void setWhiteImageFilePath(const QString& path) = 0;
    virtual QString cameraName() const = 0;
    virtual QString cameraMake() const = 0;
    virtual QString cameraModel() const = 0;
    virtual QSize imageOrgSize() const = 0;
    virtual QSize imageSize() const = 0;
    virtual bool isC1Images() const = 0;
    virtual bool isC1Image() const = 0;
    virtual bool isRawImages() const = 0;
    virtual bool isRawImage() const = 0;
    virtual const TransferFunction& transferFunction() const = 0;
    virtual const ExifInfo& exifInfo() const = 0;
    virtual QVector<ExifInfo> exifInfos() const = 0;
    virtual QPixmap chartPixmap() const = 0;
    virtual QPixmap chartPixmapPretty() const = 0;
    virtual bool convertToPrettyColor(double* values, int count) const = 0;
    virtual const RawImageIF* rawChartImage() const = 0;
    virtual const RawImageIF* rawChartC1Tif() const = 0;
    virtual const RawImageIF* rawWhiteImage() const = 0;
    virtual QPixmap whitePixmap() const = 0;
    virtual ox_jobExpertSettings* expertSettings() = 0;
    virtual bool isC1InsteadOfDCP() const = 0;
    // The current chart model and patch grid; valid until the target containers grow.
    virtual TargetIF* target() = 0;
    virtual PatchGridIF* patchGrid() = 0;
    // 0, or 5, 6, 7, 9, 10 for malformed reference or definition data.
    virtual int loadTarget(bool reorderReference) = 0;
    virtual const QStringList& chartImageFilePathList() const = 0;
    virtual int currentTarget() const = 0;
    // Why the last chart-image load gave nothing (ox_LoadImageWorker::Failure); 0 after one that loaded.
    virtual int chartImageLoadFailure() const = 0;

signals:
    // 0.0 to 1.0; 1.0 once more just before chartImageLoaded after a successful load.
    void chartImageProgress(double value);
    // Success, and in Capture One mode the camera name (no blanks) that has no film curve.
    void chartImageLoaded(bool success, const QString& missingFilmCurve);
    void chartImageLoading(bool loading);
    void chartC1TifProgress(double value);
    // 0 accepted, 1 not loaded, 2 not a Capture One TIFF, 3 another camera, 4 another aspect ratio.
    void chartC1TifLoaded(int code);
};

#endif // OX_JOBIF_H
