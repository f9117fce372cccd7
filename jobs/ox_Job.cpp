/*
 * Holds one profiling job: its targets, the shots and white images taken for them, the film curves
 * and the settings, and turns it into job files and UI XML and back. Images, paths, target models
 * and patch grids lie in parallel lists indexed by m_currentTarget; selectTarget grows these lists
 * before the accessors index them. Job files come in through a bounded reader and go out through
 * makeExportXMLString, with the pictures embedded in the targets read as a fallback for files on
 * disk. Chart images load through a worker and a thread per kind, with a timer that tries again
 * while an earlier load is being cancelled.
 */
#include "ox_Job.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include "PlatformFileNames.h"
#include "PlatformReadFile.h"
#include "PlatformSaveFile.h"
#include "csSpectrum.h"
#include "ox_LoadImageWorker.h"
#include "ox_XmlText.h"
#include "ox_targetInfo.h"
#include "TraceLog.h"

const char* const ox_Job::kExtractedFolderName = "Extracted";

namespace {

// Built-in film curves: y levels (/255) and the x levels (/65535) of curve A
// (standard) and curve B (film standard) through them.
struct FilmCurvePoint
{
    int y;
    int xA;
    int xB;
};
const FilmCurvePoint kDefaultFilmCurves[] = {
    { 0, 0, 0 },           { 5, 303, 223 },       { 15, 910, 654 },      { 35, 2323, 1506 },
    { 55, 4356, 2429 },    { 85, 8596, 3991 },    { 125, 16469, 6729 },  { 165, 26879, 10785 },
    { 190, 34810, 14587 }, { 220, 46816, 22206 }, { 240, 56775, 32778 }, { 250, 62478, 47205 },
    { 255, 65535, 65535 },
};

// Retry of a load while the previous one is still being cancelled, ms.
const int kLoadRetryMs = 100;
// Job files larger than this are not parsed (bytes): a job holds its
// settings and a few targets, each with its definition, reference data and
// a stored picture of at most 400 pixels a side (under 1 MB as Base64).
const qint64 kMaxJobFileSize = 16 * 1024 * 1024;
// A target description is about 40 nodes, and a run takes at most 64 targets.
const int kMaxJobXmlNodes = 20000;
// One text is at most a reference or a stored picture; no profile carries
// a longer one (characters).
const int kMaxJobTextLength = 4000000;

const char kDefaultExtension[] = "icc";
const char kDefaultIlluminant[] = "D50";
const char kJobRoot[] = "Job";

// readFromXML compares with exactly "true", so the words written here must stay as they are.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Inserts the text as it is. Callers must pass free text through ox_escapeXml first; numbers and
// the words of boolText need no escaping.
QString element(const char* indent, const char* tag, const QString& text)
{
    return QLatin1String(indent) + QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>') + text
           + QLatin1String("</") + QLatin1String(tag) + QLatin1String(">\n");
}

// The job file's bytes through the read gate; opened is false when there is
// no such file or it cannot be opened. A file that is no regular file, too
// large or unsafe XML gives no bytes and so reads like a malformed job.
QByteArray readBoundedFile(const QString& path, bool* opened)
{
    QByteArray bytes;
    // Size, node count and text length are limited by the gate itself, so an oversized document
    // never reaches QDomDocument.
    platform::XmlBounds bounds;
    bounds.maxNodes = kMaxJobXmlNodes;
    bounds.maxTextLength = kMaxJobTextLength;
    const int result = platform::readXmlFile(path, kMaxJobFileSize, &bytes, bounds);
    *opened = result != platform::ReadFileMissing && result != platform::ReadFileFailed;
    // Only a file that was there but got refused is logged. A missing or unopenable one is
    // reported through opened alone.
    if (result != platform::ReadFileOk && *opened)
        qWarning().noquote() << "job file" << path << "not read:" << platform::readFileResultText(result);
    return bytes;
}

} // namespace

ox_JobIF* ox_JobIF::create(const QString& filmCurvesFolder, const QString& tempFolder)
{
    // The caller owns the returned job.
    return new ox_Job(filmCurvesFolder, tempFolder);
}

ox_JobIF* ox_JobIF::create(const QString& filmCurvesFolder, const QString& tempFolder, const QString& profileName,
                           const QString& chartImagePath, const QString& whiteImagePath)
{
    return new ox_Job(filmCurvesFolder, tempFolder, profileName, chartImagePath, whiteImagePath);
}

// Each per-target list starts with one entry to match m_currentTarget = 0, so the accessors can
// index it before any target is read or selected.
ox_Job::ox_Job(const QString& filmCurvesFolder, const QString& tempFolder)
    : m_enabled(true)
    , m_filmCurvesFolder(filmCurvesFolder)
    , m_tempFolder(tempFolder)
    , m_profileExtension(QLatin1String(kDefaultExtension))
    , m_profileType(eICC)
    , m_useWhite(false)
    , m_initiallyDisabled(false)
    , m_illuminantSpectrum(nullptr)
    , m_targetIlluminant(QLatin1String(kDefaultIlluminant))
    , m_currentTarget(0)
    , m_isC1InsteadOfDCP(false)
    , m_c1TifWorker(nullptr)
    , m_c1TifThread(nullptr)
    , m_chartImageWorker(nullptr)
    , m_chartImageThread(nullptr)
    , m_chartImageFailure(0)
    , m_c1TifPaths(QString())
    , m_chartImagePaths(QString())
    , m_whiteImagePaths(QString())
    , m_c1TifImages(1)
    , m_chartImages(1)
    , m_whiteImages(1)
    , m_targetModels(1)
    , m_patchGrids(1)
    , m_makesDCP(false)
{
    initDefaultCurves();
    // Single-shot: a timeout makes one new attempt, and the timer has to be started again for
    // another.
    m_c1TifRetryTimer.setInterval(kLoadRetryMs);
    m_c1TifRetryTimer.setSingleShot(true);
    connect(&m_c1TifRetryTimer, &QTimer::timeout, this, &ox_Job::startChartC1TifLoading);
    m_chartImageRetryTimer.setInterval(kLoadRetryMs);
    m_chartImageRetryTimer.setSingleShot(true);
    connect(&m_chartImageRetryTimer, &QTimer::timeout, this, &ox_Job::startChartImageLoading);
}

// Delegates to the basic constructor, so timers and lists are ready before the image paths are
// set, which may start loading. A target that fails to update is only logged, and the paths are
// set all the same.
ox_Job::ox_Job(const QString& filmCurvesFolder, const QString& tempFolder, const QString& profileName,
               const QString& chartImagePath, const QString& whiteImagePath)
    : ox_Job(filmCurvesFolder, tempFolder)
{
    m_profileName = profileName;
    m_defaultC1Curve.clear();
    m_defaultC1FilmStdCurve.clear();
    if (!updateTarget())
        qCDebug(lcTrace) << "Error, either targetdefinition or reference data are malformed";
    setChartImageFilePath(chartImagePath);
    setWhiteImageFilePath(whiteImagePath);
}

ox_Job::~ox_Job()
{
    // The timers stop before the loads, so that no pending retry can start another load after
    // stopLoad has ended the current one.
    m_chartImageRetryTimer.stop();
    m_c1TifRetryTimer.stop();
    stopLoad(m_chartImageMutex, m_chartImageWorker, m_chartImageThread);
    stopLoad(m_c1TifMutex, m_c1TifWorker, m_c1TifThread);
    // The job owns this spectrum; setIlluminantSpectrum stored a copy.
    delete m_illuminantSpectrum;
}

void ox_Job::initDefaultCurves()
{
    // Scales the table to 0 to 1 on both axes, as 65535 / 65535 and 255 / 255 in the last row. The
    // points are all added before init is called.
    for (const FilmCurvePoint& p : kDefaultFilmCurves) {
        m_defaultC1Curve.addPoint(p.xA / 65535.0, p.y / 255.0);
        m_defaultC1FilmStdCurve.addPoint(p.xB / 65535.0, p.y / 255.0);
    }
    m_defaultC1Curve.init(true);
    m_defaultC1FilmStdCurve.init(true);
}

bool ox_Job::isValidJobName(const QString& name)
{
    // Stricter than the file system: names of blanks only and names with a dot are refused.
    // "Studio v1.2" fails here, although readFromXML yields that name for an existing file "Studio
    // v1.2.xml".
    return platform::isValidFileName(name) && !name.trimmed().isEmpty() && !name.contains(QLatin1Char('.'));
}

// ---- plain accessors

QString ox_Job::jobID() const
{
    return m_jobID;
}

QString ox_Job::humanReadableJobName() const
{
    // A job without a name shows its ID.
    return m_humanReadableJobName.isEmpty() ? m_jobID : m_humanReadableJobName;
}

void ox_Job::setHumandReadableJobName(const QString& name)
{
    m_humanReadableJobName = name;
}

const ox_targetInfo* ox_Job::currentTargetInfo() const
{
    // Null when the list has no such target, for example in a job without targets, so callers test
    // the result.
    return m_targets.at(m_currentTarget);
}

const QString& ox_Job::humanReadableTargetName() const
{
    // Returned by reference, so the empty name must be static to outlive the call.
    static const QString kNone;
    const ox_targetInfo* info = currentTargetInfo();
    return info ? info->name : kNone;
}

bool ox_Job::initiallyDisabled() const
{
    return m_initiallyDisabled;
}

void ox_Job::setIlluminantSpectrum(const csSpectrum* spectrum)
{
    // Copied before the old one is deleted, so passing the pointer that illuminantSpectrum
    // returned still works. Null clears the spectrum.
    csSpectrum* copy = spectrum ? new csSpectrum(*spectrum) : nullptr;
    delete m_illuminantSpectrum;
    m_illuminantSpectrum = copy;
}

const csSpectrum* ox_Job::illuminantSpectrum() const
{
    return m_illuminantSpectrum;
}

void ox_Job::setTargetIlluminant(const QString& illuminant)
{
    m_targetIlluminant = illuminant;
}

QString ox_Job::targetIlluminant() const
{
    return m_targetIlluminant;
}

QString ox_Job::profileName() const
{
    return m_profileName;
}

void ox_Job::setProfileName(const QString& name)
{
    m_profileName = name;
}

QString ox_Job::profilePrefix() const
{
    return m_profilePrefix;
}

void ox_Job::setProfilePrefix(const QString& prefix)
{
    m_profilePrefix = prefix;
}

QString ox_Job::profileExtension() const
{
    return m_profileExtension;
}

void ox_Job::setProfileExtension(const QString& extension)
{
    m_profileExtension = extension;
}

QString ox_Job::profileTypeString() const
{
    switch (m_profileType) {
    case eICC:
        return QStringLiteral("ICC");
    case eDNG:
        return QStringLiteral("DNG");
    case eC1ICC:
        return QStringLiteral("ICC for Capture One");
    }
    // Reached only by a value outside the three enumerators.
    return QStringLiteral("?");
}

ox_JobIF::eProfileType ox_Job::profileType() const
{
    return m_profileType;
}

void ox_Job::setProfileType(eProfileType type)
{
    m_profileType = type;
}

bool ox_Job::useWhite() const
{
    return m_useWhite;
}

void ox_Job::setUseWhite(bool use)
{
    m_useWhite = use;
}

QString ox_Job::referenceFilePath() const
{
    const ox_targetInfo* info = currentTargetInfo();
    return info ? info->referenceFilePath : QString();
}

QString ox_Job::chartImageFilePath(int n) const
{
    // A negative n means the current target. An index past the end gives an empty path and not an
    // error.
    const int index = n < 0 ? m_currentTarget : n;
    return index < m_chartImagePaths.size() ? m_chartImagePaths[index] : QString();
}

QString ox_Job::chartImageFileName(int n) const
{
    return QFileInfo(chartImageFilePath(n)).fileName();
}

QStringList ox_Job::chartImageFileNames() const
{
    QStringList names;
    for (int i = 0; i < m_chartImagePaths.size(); ++i)
        names.append(chartImageFileName(i));
    return names;
}

const QStringList& ox_Job::chartImageFilePathList() const
{
    return m_chartImagePaths;
}

QString ox_Job::whiteImageFilePath() const
{
    return m_whiteImagePaths[m_currentTarget];
}

QString ox_Job::whiteImageFileName() const
{
    return QFileInfo(whiteImageFilePath()).fileName();
}

void ox_Job::setWhiteImageFilePath(const QString& path)
{
    m_whiteImagePaths[m_currentTarget] = path;
    // An empty path is stored without calling loadShading.
    if (!path.isEmpty())
        loadShading();
}

QString ox_Job::cameraMake() const
{
    return m_chartImages[m_currentTarget].make;
}

QString ox_Job::cameraModel() const
{
    return m_chartImages[m_currentTarget].model;
}

QSize ox_Job::imageOrgSize() const
{
    const RawImage& raw = m_chartImages[m_currentTarget].rawImage;
    return QSize(raw.orgWidth(), raw.orgHeight());
}

QSize ox_Job::imageSize() const
{
    const RawImage& raw = m_chartImages[m_currentTarget].rawImage;
    return QSize(raw.width(), raw.height());
}

bool ox_Job::isC1Image() const
{
    // An image counts as a C1 image when it carries a transfer function with at least one entry.
    return m_chartImages[m_currentTarget].imageTransferFunction.count() > 0;
}

bool ox_Job::isC1Images() const
{
    // One image without a transfer function decides the answer for the whole job.
    for (const Image& image : m_chartImages) {
        if (image.imageTransferFunction.count() <= 0)
            return false;
    }
    return true;
}

bool ox_Job::isRawImage() const
{
    return m_chartImages[m_currentTarget].isRaw;
}

bool ox_Job::isRawImages() const
{
    // Raw only if every chart image is; two raw shots and one TIFF give false.
    for (const Image& image : m_chartImages) {
        if (!image.isRaw)
            return false;
    }
    return true;
}

const TransferFunction& ox_Job::transferFunction() const
{
    return m_chartImages[m_currentTarget].imageTransferFunction;
}

const ExifInfo& ox_Job::exifInfo() const
{
    return m_chartImages[m_currentTarget].exif;
}

QVector<ExifInfo> ox_Job::exifInfos() const
{
    QVector<ExifInfo> infos;
    infos.reserve(m_chartImages.size());
    for (const Image& image : m_chartImages)
        infos.append(image.exif);
    return infos;
}

QPixmap ox_Job::chartPixmap() const
{
    // Converts the stored QImage on every call. QPixmap belongs to the GUI thread, so this must
    // not be called from a worker.
    return QPixmap::fromImage(m_chartImages[m_currentTarget].pixmap);
}

QPixmap ox_Job::chartPixmapPretty() const
{
    return QPixmap::fromImage(m_chartImages[m_currentTarget].prettyPixmap);
}

bool ox_Job::convertToPrettyColor(double* values, int count) const
{
    return m_chartImages[m_currentTarget].convertToPrettyColor(values, count);
}

const RawImageIF* ox_Job::rawChartImage() const
{
    // Points into the image list. Growing the list in selectTarget or replacing it in resetRuntime
    // makes the pointer invalid, so fetch it again after either; the same holds for the other raw
    // image pointers, target() and patchGrid().
    return &m_chartImages[m_currentTarget].rawImage;
}

const RawImageIF* ox_Job::rawChartC1Tif() const
{
    return &m_c1TifImages[m_currentTarget].rawImage;
}

const RawImageIF* ox_Job::rawWhiteImage() const
{
    return &m_whiteImages[m_currentTarget].rawImage;
}

QPixmap ox_Job::whitePixmap() const
{
    return QPixmap::fromImage(m_whiteImages[m_currentTarget].pixmap);
}

ox_jobExpertSettings* ox_Job::expertSettings()
{
    return &m_expertSettings;
}

bool ox_Job::isC1InsteadOfDCP() const
{
    return m_isC1InsteadOfDCP;
}

void ox_Job::setC1InsteadOfDCP(bool c1)
{
    m_isC1InsteadOfDCP = c1;
}

void ox_Job::setExpertSetName(const QString& name)
{
    m_expertSetName = name;
}

TargetIF* ox_Job::target()
{
    return &m_targetModels[m_currentTarget];
}

PatchGridIF* ox_Job::patchGrid()
{
    return &m_patchGrids[m_currentTarget];
}

int ox_Job::chartImageLoadFailure() const
{
    return m_chartImageFailure;
}

int ox_Job::currentTarget() const
{
    return m_currentTarget;
}

// ---- film curves in memory

// Open only for raw shots of a photographed chart in Capture One mode.
bool ox_Job::filmCurveGateOpen() const
{
    if (isChartImageFileICC() || isChartImageFileTxt())
        return false;
    // Looks at all chart images and not just the current one, so a single non-raw shot closes the
    // gate for the whole job.
    return isRawImages() && isC1InsteadOfDCP();
}

const kvlr_BezierLut* ox_Job::gammaLut() const
{
    // Null means that no table applies, either because the gate is closed or because none has been
    // set. The returned table stays the job's own.
    if (!filmCurveGateOpen() || m_gammaLut.isEmpty())
        return nullptr;
    return &m_gammaLut;
}

const kvlr_Spline1* ox_Job::gammaCurve() const
{
    if (!filmCurveGateOpen())
        return nullptr;
    // A curve set by setGammaCurve comes first. Otherwise the expert settings choose between the
    // built-in film standard and standard curves, so with the gate open the result is never null.
    if (!m_gammaCurve.isEmpty())
        return &m_gammaCurve;
    return m_expertSettings.profileTypeC1IsFilmStd() ? &m_defaultC1FilmStdCurve : &m_defaultC1Curve;
}

void ox_Job::setGammaLut(const kvlr_BezierLut& lut)
{
    m_gammaLut = lut;
    // The copy has to be computed again here before gammaLut hands it out.
    m_gammaLut.compute();
}

void ox_Job::setGammaCurve(const kvlr_Spline1& curve)
{
    m_gammaCurve = curve;
    // Prepared in the same way as the built-in curves, so gammaCurve can return either kind.
    m_gammaCurve.init(true);
}

// ---- targets

TargetMetaData ox_Job::targetMetaData() const
{
    TargetMetaData data;
    const ox_targetInfo* info = currentTargetInfo();
    // Without a current target the caller gets a default TargetMetaData.
    if (!info)
        return data;
    const Target& model = m_targetModels[m_currentTarget];
    data.vendor = info->targetVendor;
    data.targetName = info->definitionName;
    data.referenceLines = model.referenceLines();
    data.columns = model.columns();
    data.rows = model.rows();
    bool undecided = false;
    const bool spectral = info->referenceIsSpectral(undecided);
    // An undecided reference is reported as not spectral here, whereas isReferenceSpectral lets it
    // pass.
    data.spectral = spectral && !undecided;
    return data;
}

// A target whose reference cannot be judged does not count against the job.
bool ox_Job::isReferenceSpectral() const
{
    // Starts at true, so a job without targets, or with undecided references only, counts as
    // spectral.
    bool spectral = true;
    for (const ox_targetInfo* info : m_targets) {
        bool undecided = false;
        if (!info->referenceIsSpectral(undecided) && !undecided)
            spectral = false;
    }
    return spectral;
}

QPixmap ox_Job::targetImage(int n) const
{
    // A negative n selects the current target; an index without a target gives a null pixmap.
    const int index = n < 0 ? m_currentTarget : n;
    const ox_targetInfo* info = m_targets.at(index);
    if (!info)
        return QPixmap();
    return QPixmap::fromImage(targetPicture(info->targetImageFilePath(true), info->targetImageData));
}

QImage ox_Job::targetPicture(const QString& path, const QString& storedPicture)
{
    // Both the file and the picture stored in the job are decoded only within the pixel limit.
    QImage picture;
    // Three sources in turn: the file, then the Base64 picture from the job, then the built-in
    // placeholder. Each is tried only if the one before gave no picture, so a job moved without
    // its image files can still show its charts.
    if (!path.isEmpty())
        picture = ox_targetInfo::readPictureFile(path);
    if (picture.isNull() && !storedPicture.isEmpty())
        picture = ox_targetInfo::decodePicture(QByteArray::fromBase64(storedPicture.toLatin1()));
    if (picture.isNull())
        picture.load(QStringLiteral(":/images/missing-target.png"));
    return picture;
}

void ox_Job::initFromFirstTargetInfo()
{
    if (m_targets.isEmpty())
        return;
    if (!updateTarget())
        qCDebug(lcTrace) << "Error, either targetdefinition or reference data are malformed";
}

void ox_Job::selectTarget(int index)
{
    // Negative values and the target already selected change nothing.
    if (index == m_currentTarget || index < 0)
        return;
    m_currentTarget = index;
    // The lists only grow here, so what other targets hold is kept. Selecting index 2 in a new job
    // raises each list from 1 to 3 entries, with entries 1 and 2 empty.
    const int count = index + 1;
    while (m_c1TifPaths.size() < count)
        m_c1TifPaths.append(QString());
    while (m_chartImagePaths.size() < count)
        m_chartImagePaths.append(QString());
    while (m_whiteImagePaths.size() < count)
        m_whiteImagePaths.append(QString());
    if (m_c1TifImages.size() < count)
        m_c1TifImages.resize(count);
    if (m_chartImages.size() < count)
        m_chartImages.resize(count);
    if (m_whiteImages.size() < count)
        m_whiteImages.resize(count);
    if (m_targetModels.size() < count)
        m_targetModels.resize(count);
    if (m_patchGrids.size() < count)
        m_patchGrids.resize(count);
}

void ox_Job::checkCloneTargets()
{
    // The flag is derived from the expert settings, so the check depends on them being read first.
    // makeUIXMLString passes the same comparison to the target's rendering.
    m_targets.checkClones(m_expertSettings.illuminantCameraVal() == 1);
}

void ox_Job::uncloneTargets()
{
    m_targets.uncloneTargets();
}

void ox_Job::resetRuntime()
{
    for (ox_targetInfo* info : m_targets)
        info->clearShots();
    // Must come before the lists are cut to one entry, or m_currentTarget could point past their
    // end.
    selectTarget(0);
    m_profileName.clear();
    m_c1TifPaths = QStringList(QString());
    m_chartImagePaths = QStringList(QString());
    m_whiteImagePaths = QStringList(QString());
    // A new vector and not a resize, so that entry 0 is emptied too.
    m_c1TifImages = QVector<Image>(1);
    m_chartImages = QVector<Image>(1);
    m_whiteImages = QVector<Image>(1);
    m_targetModels = QVector<Target>(1);
    m_patchGrids = QVector<PatchGrid>(1);
}

// ---- job file and XML renderings

void ox_Job::readFromXML(const QString& path)
{
    // Remembered even if reading fails; jobDataXml reads the file again from this path.
    m_jobFilePath = path;
    bool opened = false;
    const QByteArray bytes = readBoundedFile(path, &opened);
    // A file that is missing or cannot be opened leaves the name and all other contents as they
    // were.
    if (!opened)
        return;

    // A file that does not parse reads like one with a wrong root, never half-read.
    QDomDocument document;
    const QDomElement root = document.setContent(bytes) ? document.documentElement() : QDomElement();
    if (root.tagName() != QLatin1String(kJobRoot)) {
        qCDebug(lcTrace) << "ox_Job::readFromXML" << "first Node is not \"Job\", exiting";
    } else {
        // Runs once; the loop exists so that a break can end the reading early. What was read up
        // to then is kept, and the naming and clone check below still run.
        do {
            m_jobID = checkAndReadTagToText(root, QStringLiteral("Job_ID"));
            if (m_jobID.isEmpty())
                break;
            // Only its presence matters: an empty tag ends the reading, but the value itself is
            // replaced by the file name further down.
            m_humanReadableJobName = checkAndReadTagToText(root, QStringLiteral("Job_HumanReadable"));
            if (m_humanReadableJobName.isEmpty())
                break;
            m_expertSetName = checkAndReadTagToText(root, QStringLiteral("Job_ExpertSetName"));
            // Any text other than "true", and a missing tag as well, reads as false.
            m_isC1InsteadOfDCP =
                checkAndReadTagToText(root, QStringLiteral("Job_IsC1InsteadOfDCP")) == QLatin1String("true");
            m_initiallyDisabled =
                checkAndReadTagToText(root, QStringLiteral("Job_InitiallyDisabled")) == QLatin1String("true");

            // None is allowed and keeps the present settings. More than one is ambiguous, so
            // reading stops before the job info and the targets.
            const QDomNodeList settings = root.elementsByTagName(QStringLiteral("ExpertSettings"));
            if (settings.size() > 1) {
                qCDebug(lcTrace) << "ox_Job::readFromXML" << "found multiple ExpertSettings tags" << "ERROR";
                break;
            }
            if (settings.size() == 1)
                m_expertSettings.readFromXML(settings.at(0).toElement());

            const QDomNodeList infos = root.elementsByTagName(QStringLiteral("JobInfo"));
            if (infos.size() > 1) {
                qCDebug(lcTrace) << "ox_Job::readFromXML" << "found multiple JobInfo tags" << "ERROR";
                break;
            }
            if (infos.size() == 1)
                m_jobInfo.readFromXML(infos.at(0).toElement());

            readTargetsFromXML(root);
        } while (false);
    }
    // The name is the whole file name before its last suffix: "Studio v1.2.xml" is "Studio v1.2".
    m_humanReadableJobName = QFileInfo(path).completeBaseName();
    // Comes after the expert settings and all targets are in, since it uses both.
    checkCloneTargets();
}

void ox_Job::readTargetsFromXML(const QDomElement& root)
{
    // Searches all levels below the root, so the enclosing block of the target list does not
    // matter.
    const QDomNodeList descriptions = root.elementsByTagName(QStringLiteral("targetdescription"));
    if (descriptions.isEmpty()) {
        qCDebug(lcTrace) << "ox_Job::readFromXML" << "something is wrong with the targetdescription tag" << "ERROR";
        return;
    }
    for (int i = 0; i < descriptions.size(); ++i) {
        ox_targetInfo* info = new ox_targetInfo;
        info->readFromXML(descriptions.at(i).toElement());
        // A description without a name is dropped. The others pass into the ownership of m_targets
        // and must not be deleted here.
        if (info->name.isEmpty())
            delete info;
        else
            m_targets.setTargetInfo(info);
    }
}

QString ox_Job::makeExportXMLString() const
{
    // Tags and boolean words must match what readFromXML looks for. Names and IDs are escaped, so
    // a name such as "A & B" keeps the document well formed.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job>\n");
    xml += element("\t", "Job_HumanReadable", ox_escapeXml(m_humanReadableJobName));
    xml += element("\t", "Job_InitiallyDisabled", boolText(m_initiallyDisabled));
    xml += element("\t", "Job_ID", ox_escapeXml(m_jobID));
    xml += element("\t", "Job_ExpertSetName", ox_escapeXml(m_expertSetName));
    xml += element("\t", "Job_IsC1InsteadOfDCP", boolText(m_isC1InsteadOfDCP));
    xml += m_expertSettings.makeExportXMLString();
    xml += m_jobInfo.makeExportXMLString();
    xml += m_targets.makeExportXMLString(true);
    xml += QLatin1String("</Job>\n");
    return xml;
}

bool ox_Job::saveToFile(const QString& path) const
{
    // UTF-8 as the XML declaration promises; another encoding would garble names outside ASCII on
    // the next read.
    return platform::saveFileAtomically(path, makeExportXMLString().toUtf8());
}

QString ox_Job::makeUIXMLString() const
{
    // Has three outcomes: a job with targets is rendered in full, an unreadable one without
    // targets gives just its name, and a readable one without targets gives an empty job element.
    QString xml = m_enabled ? QStringLiteral("<job enabled='true'") : QStringLiteral("<job");
    xml += m_fileUnreadable ? QStringLiteral(" unreadable='true'>\n") : QStringLiteral(">\n");
    if (m_fileUnreadable || !m_targets.isEmpty())
        xml += element("", "jobName", ox_escapeXml(m_humanReadableJobName));
    if (!m_targets.isEmpty()) {
        xml += element("", "targetsCount", QString::number(m_targets.size()));
        // This is the text for display, with a translated "Unnamed" if the set has no name. The
        // expertSetName element below carries the stored value, which may be empty.
        xml += element("", "calculationSet",
                       ox_escapeXml(m_expertSetName.isEmpty() ? tr("Unnamed") : m_expertSetName));
        xml += element("", "currentTargetIndex", QString::number(m_currentTarget));
        if (const ox_targetInfo* info = currentTargetInfo())
            xml += info->makeUIXMLString(false, false, 0, m_expertSettings.illuminantCameraVal() == 1);
        xml += m_targets.makeUIXMLString(0);
        xml += element("", "targetIlluminant", ox_escapeXml(m_targetIlluminant));
        xml += element("", "expertSetName", ox_escapeXml(m_expertSetName));
        xml += element("", "isC1InsteadOfDCP", boolText(m_isC1InsteadOfDCP));
        xml += m_expertSettings.makeUIXMLString(false, isReferenceSpectral(), QString());
        xml += m_jobInfo.makeUIXMLString();
    }
    xml += QLatin1String("</job>\n");
    return xml;
}

QString ox_Job::makeUIXMLString4CurrentTargetShots(int currentShot) const
{
    const ox_targetInfo* info = currentTargetInfo();
    // Falls back to the first target if the current index has none; a job without targets gives an
    // empty string.
    if (!info)
        info = m_targets.at(0);
    return info ? info->makeUIXMLString4Shots(currentShot) : QString();
}

QString ox_Job::jobDataXml(bool dropImages) const
{
    bool opened = false;
    // Reads the file on disk and not the job in memory, so unsaved changes do not appear. A file
    // that the reader refuses gives an empty text.
    const QString text = QString::fromUtf8(readBoundedFile(m_jobFilePath, &opened));
    if (!dropImages)
        return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    // Runs backwards so that removing a line does not shift those still to be checked. It works on
    // whole lines and so relies on each picture standing on the line of its opening tag.
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].contains(QLatin1String("<targetimage>")))
            lines.removeAt(i);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ox_Job::exifTimeText(const ExifInfo::Rational& r)
{
    // Exposure times stay fractions where these read well: 2/1 gives "2" and 1/250 stays "1/250".
    // A denominator above 9999 becomes a decimal number, so 16667/1000000 gives "0.016667".
    if (r.den == 1)
        return QString::number(r.num);
    if (r.den > 9999)
        return QString::number(r.toDouble(), 'g', 6);
    return QStringLiteral("%1/%2").arg(r.num).arg(r.den);
}

QString ox_Job::exifValueText(const ExifInfo::Rational& r)
{
    if (r.den == 1)
        return QString::number(r.num);
    // Apertures and focal lengths are shown as decimals and not as fractions: 28/5 gives "5.6",
    // while 50/1 gives "50" by the branch above.
    return QString::number(r.toDouble(), 'g', 6);
}

QString ox_Job::imageInfoXml() const
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<imageInfos>\n");
    // Writes one image element per chart image, even if it holds no values, so the order still
    // matches the target indexes. Invalid values and an ISO speed of 0 are left out.
    for (int i = 0; i < m_chartImages.size(); ++i) {
        const ExifInfo& exif = m_chartImages[i].exif;
        xml += QLatin1String("\t<image>\n");
        if (i < m_chartImagePaths.size())
            xml += element("\t\t", "fileName", ox_escapeXml(chartImageFileName(i)));
        if (exif.exposureTime.isValid())
            xml += element("\t\t", "exposureTime", exifTimeText(exif.exposureTime));
        if (exif.shutterSpeedValue.isValid())
            xml += element("\t\t", "shutterSpeed", exifTimeText(exif.shutterSpeedValue));
        if (exif.fNumber.isValid())
            xml += element("\t\t", "fNumber", exifValueText(exif.fNumber));
        if (exif.apertureValue.isValid())
            xml += element("\t\t", "aperture", exifValueText(exif.apertureValue));
        if (exif.isoSpeed != 0)
            xml += element("\t\t", "isoSpeed", QString::number(exif.isoSpeed));
        if (exif.focalLength.isValid())
            xml += element("\t\t", "focalLength", exifValueText(exif.focalLength));
        xml += QLatin1String("\t</image>\n");
    }
    xml += QLatin1String("</imageInfos>\n");
    return xml;
}

QByteArray ox_Job::chartImageIccProfile() const
{
    const Image& image = m_chartImages[m_currentTarget];
    if (!image.iccProfileData || image.iccProfileSize == 0)
        return QByteArray();
    // This constructor copies the bytes, so the result stays valid after the image is replaced or
    // released.
    return QByteArray(reinterpret_cast<const char*>(image.iccProfileData), int(image.iccProfileSize));
}
