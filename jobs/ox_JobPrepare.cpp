// Profile preparation of a job: the engine's input files of every target, the
// illuminant spectrum, the transfer function and the target definitions of
// one run, handed to the profiling thread; the profile's names and folder.
#include "ox_Job.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Config.h"
#include "DNG_CameraProfile.h"
#include "IlluminantIF.h"
#include "PlatformFiles.h"
#include "PlatformFolders.h"
#include "PlatformFileNames.h"
#include "PlatformPaths.h"
#include "RunRecords.h"
#include "TransferFunction.h"
#include "csSpectrum.h"
#include "kvlr_ColorProfileDCPIF.h"
#include "ox_LoadImageWorker.h"
#include "ox_ProfilingThreadMgr.h"
#include "ox_targetInfo.h"

namespace {

// Extensions taken out of a profile file name for the input files' base name.
const char* const kProfileExtensions[] = {".dcp", ".icc", ".icm"};
const char kReferenceSuffix[] = ".cie";
const char kMeasurementSuffix[] = ".pix";
// The transfer function made from a film curve: one curve of 256 16-bit entries.
const int kTransferEntries = 256;
const int kTransferMax = 0xFFFF;
// Halving steps of the curve's inverse: far below one 16-bit step.
const int kInverseSteps = 32;
const int kObserverWord10Degree = 1;
// The camera-illuminant word of a run for D65 and Std. Illuminant A.
const int kCameraIlluminantDual = 1;

// Latin-1, at most size - 1 characters, zero-terminated.
void copyLatin1(char* destination, size_t size, const QString& text)
{
    const QByteArray bytes = text.toLatin1().left(int(size) - 1);
    std::memcpy(destination, bytes.constData(), size_t(bytes.size()));
    destination[bytes.size()] = '\0';
}

bool tenDegreeObserver(const EXPERT_SETTINGS* settings)
{
    return settings && settings->observer == kObserverWord10Degree;
}

// The illuminant spectrum of a run, or null: the ICC illuminant's, else the
// illuminant file's.
std::unique_ptr<csSpectrum> runSpectrum(csContext::Illuminant iccIlluminant, const QString& illuminantFilePath,
                                        bool tenDegree)
{
    std::unique_ptr<csSpectrum> spectrum;
    if (iccIlluminant != csContext::IllumCustom) {
        const csContext context(iccIlluminant,
                                tenDegree ? csContext::Observer10Degree : csContext::Observer2Degree);
        if (context.illuminantSpectrum_)
            spectrum.reset(new (std::nothrow) csSpectrum(*context.illuminantSpectrum_));
        return spectrum;
    }
    if (illuminantFilePath.isEmpty())
        return spectrum;
    std::unique_ptr<IlluminantIF> illuminant(IlluminantIF::create());
    QString message;
    if (!illuminant || illuminant->loadFromFile(illuminantFilePath, message) != 0)
        return spectrum;
    int start = 0, end = 0, increment = 0;
    illuminant->getIlluminantSpectrum(start, end, increment);
    if (start <= 0 || end <= 0 || increment <= 0 || end < start)
        return spectrum;
    const int count = (end - start) / increment + 1;
    std::unique_ptr<float[]> samples(new (std::nothrow) float[size_t(count)]);
    if (!samples)
        return spectrum;
    for (int j = 0; j < count; ++j)
        samples[size_t(j)] = float(illuminant->band(j));
    spectrum.reset(new (std::nothrow) csSpectrum(samples.get(), unsigned(count), unsigned(start),
                                                 unsigned(increment)));
    return spectrum;
}

// The value x in 0..1 where a rising curve reaches y, by halving.
double inverseAt(const std::function<double(double)>& curve, double y)
{
    double low = 0.0;
    double high = 1.0;
    for (int i = 0; i < kInverseSteps; ++i) {
        const double middle = 0.5 * (low + high);
        if (curve(middle) < y)
            low = middle;
        else
            high = middle;
    }
    return 0.5 * (low + high);
}

// One 256-entry curve that undoes the film curve the input files went
// through (the table when there is one, else the curve), so that the engine
// gets the raw values back; null when the curve or its inverse has too few
// points.
std::unique_ptr<TransferFunction> inverseCurveTransfer(const kvlr_BezierLut* gammaLut, const kvlr_Spline1* gammaCurve)
{
    std::unique_ptr<TransferFunction> transfer;
    if (!gammaCurve || gammaCurve->isEmpty() || gammaCurve->inverted().isEmpty())
        return transfer;
    std::function<double(double)> curve;
    if (gammaLut)
        curve = [gammaLut](double x) { return gammaLut->apply(x); };
    else
        curve = [gammaCurve](double x) { return gammaCurve->apply(x, 1.0); };
    uint16_t values[kTransferEntries];
    for (int i = 0; i < kTransferEntries; ++i) {
        const double x = inverseAt(curve, double(i) / (kTransferEntries - 1));
        values[i] = uint16_t(std::lround(qBound(0.0, x, 1.0) * kTransferMax));
    }
    transfer.reset(new (std::nothrow) TransferFunction(kTransferEntries, values, nullptr, nullptr));
    return transfer;
}

// Whether a file name made from the profile's is longer than a folder
// allows: the profile's temporary file is the longest name of a run.
bool isNameTooLong(const QString& profileFileName)
{
    const std::string longest = platform::atomicTempName(QFile::encodeName(profileFileName).toStdString(), UINT_MAX);
    return longest.size() > size_t(NAME_MAX);
}

// Why the work folder cannot be used.
int workFolderFailure()
{
    const std::string work = platform::workFolderPath();
    struct stat st;
    if (work.empty() || ::lstat(work.c_str(), &st) != 0)
        return ox_JobIF::eWriteFailureOther;
    if (S_ISLNK(st.st_mode))
        return ox_JobIF::eWriteFailureWorkFolderLink;
    if (st.st_uid != ::geteuid())
        return ox_JobIF::eWriteFailureWorkFolderForeign;
    return ox_JobIF::eWriteFailureOther;
}

// Why an input file was not written, by the errno of the failed call.
int inputFileFailure(int err)
{
    if (err == ENOSPC || err == EDQUOT || err == EFBIG)
        return ox_JobIF::eWriteFailureDiskFull;
    if (err == ENAMETOOLONG)
        return ox_JobIF::eWriteFailureNameTooLong;
    return ox_JobIF::eWriteFailureOther;
}

} // namespace

QString ox_JobIF::prepareProfileName(const QString& name, const QString& extension, int index, bool numbered,
                                     bool& flag)
{
    return ox_Job::prepareProfileName(name, extension, index, numbered, flag);
}

QString ox_Job::prepareProfileName(const QString& name, const QString& extension, int index, bool numbered,
                                   bool& flag)
{
    flag = false;
    QString result = name;
    if (numbered)
        result += QLatin1Char('_') + QString::number(index + 1);
    return result + QLatin1Char('.') + extension;
}

bool ox_Job::makeRefAndPixNames(const QString& profileFileName, QString& referencePath, QString& measurementPath)
{
    referencePath.clear();
    measurementPath.clear();
    QString base = QFileInfo(profileFileName).fileName();
    for (const char* extension : kProfileExtensions)
        base.remove(QLatin1String(extension));
    if (base.isEmpty())
        return false;
    // The files go to this process's folder in the private work folder only
    // (made 0700, ours, no link), never bare into the current folder; another
    // copy of the program writes the same names into a folder of its own.
    const QString work = Config::instance()->vessikPath();
    const QString made = platform::privateWorkFolderPath();
    if (work.isEmpty() || made.isEmpty() || QDir::cleanPath(made) != QDir::cleanPath(work))
        return false;
    const QString folder = platform::privateProcessFolderPath();
    if (folder.isEmpty())
        return false;
    referencePath = folder + base + QLatin1String(kReferenceSuffix);
    measurementPath = folder + base + QLatin1String(kMeasurementSuffix);
    return true;
}

bool ox_Job::jobFitsProfile(qint64 jobDataBytes, qint64 imageInfoBytes) const
{
    unsigned long patches = 0;
    for (const ox_targetInfo* info : m_targets) {
        if (info && info->patches > 0)
            patches += static_cast<unsigned long>(info->patches);
    }
    const QByteArray copyright = Config::instance()->copyRightStr().toLatin1();
    return DCP_TextsFit(static_cast<size_t>(imageInfoBytes), static_cast<size_t>(jobDataBytes),
                        static_cast<size_t>(copyright.size()), patches);
}

bool ox_Job::makesDCPNow() const
{
    return (isRawImages() && !isC1InsteadOfDCP()) || isChartImageFileTxtForDCP();
}

int ox_Job::prepareWriteFailure() const { return m_prepareWriteFailure; }

QString ox_Job::prepareChangedShot() const { return m_prepareChangedShot; }

// The measured values are the pictures'; a file changed since it was read
// holds another picture than the one the grid was placed on.
QString ox_Job::changedChartShot() const
{
    const int count = std::min(m_chartImages.size(), m_chartImagePaths.size());
    for (int i = 0; i < count; ++i) {
        const Image& picture = m_chartImages.at(i);
        const QString& path = m_chartImagePaths.at(i);
        if (path.isEmpty() || picture.rawImage.type() == 0)
            continue;
        platform::FileStamp now;
        platform::readFileStamp(QFile::encodeName(path).constData(), uint64_t(ox_LoadImageWorker::kMaxShotFileSize),
                                &now);
        if (!platform::isSameVersion(picture.source, now))
            return path;
    }
    return QString();
}

int ox_Job::prepareWriteError() const { return m_prepareWriteError; }

QString ox_Job::profileBasePath() const
{
    if (makesDCPNow())
        return kvlr_ColorProfileDCPIF::dcpProfileBasePath();
    return kvlr_ColorProfileIF::profileBasePath_kvlr(kvlr_ColorProfileIF::ePT_Camera);
}

bool ox_Job::doesProfileExist(const QString& name) const
{
    if (!platform::isValidFileName(name))
        return false;
    const QString base = profileBasePath();
    if (base.isEmpty())
        return false;
    const QString extension = makesDCPNow() ? QStringLiteral(".dcp") : QStringLiteral(".icc");
    return QFileInfo::exists(base + name + extension);
}

int ox_Job::prepare(QString& profileFileName, bool xyz, int deltaEFormula, csContext::Illuminant iccIlluminant,
                    const QString& illuminantFilePath, EXPERT_SETTINGS* expertSettings, bool neutralize,
                    const kvlr_BezierLut* gammaLut, const kvlr_Spline1* gammaCurve, double gamma, double scale,
                    int angle)
{
    ox_ProfilingThreadMgr* manager = ox_ProfilingThreadMgr::instance();
    // The running run reads its input files: they are not rewritten under it.
    if (manager->threadIsRunning())
        return ePrepareBusy;

    setIlluminantSpectrum(nullptr);
    const int rememberedTarget = m_currentTarget;
    bool numberedFlag = false;
    m_prepareWriteFailure = eWriteFailureOther;
    m_prepareWriteError = 0;
    profileFileName = prepareProfileName(m_profileName, m_profileExtension, 0, false, numberedFlag);
    // Name and extension become file names; an empty name would give hidden files.
    if (!platform::isValidFileName(m_profileName) || !platform::isValidFileName(m_profileExtension))
        return ePrepareBadName;
    if (isNameTooLong(profileFileName)) {
        m_prepareWriteFailure = eWriteFailureNameTooLong;
        return ePrepareWriteFailed;
    }
    // The new profile would replace the link itself, not the file it points to.
    const QString destination = profileBasePath();
    if (!destination.isEmpty() && QFileInfo(destination + profileFileName).isSymLink())
        return ePrepareProfileIsLink;
    m_prepareChangedShot = changedChartShot();
    if (!m_prepareChangedShot.isEmpty())
        return ePrepareShotChanged;
    // A DCP carries the job's file (without its pictures) and the shots'
    // information: a job too large for it is refused before anything is written.
    const QByteArray jobData = jobDataXml(true).toUtf8();
    if (m_makesDCP && !jobFitsProfile(jobData.size(), imageInfoXml().toUtf8().size()))
        return ePrepareJobTooLarge;

    // Two illuminants come from one chart shot under each light; the engine
    // would fit any other run to one illuminant and call it done.
    if (expertSettings && expertSettings->cameraIlluminant == kCameraIlluminantDual &&
        (m_targets.chartCount() != 1 || m_targets.size() != 2))
        return ePrepareNotOneChart;

    if (!manager->threadSetNumberOfJobs(1))
        return manager->threadIsRunning() ? ePrepareBusy : ePrepareRefused;

    std::unique_ptr<TARGET_DEFINITIONS> definitions(new (std::nothrow) TARGET_DEFINITIONS);
    const auto finish = [&](int result) {
        selectTarget(rememberedTarget);
        return result;
    };
    QString referencePath;
    QString measurementPath;
    if (!definitions)
        return finish(ePrepareWriteFailed);
    errno = 0;
    if (!makeRefAndPixNames(profileFileName, referencePath, measurementPath)) {
        // A process folder whose lock could not be written: a write failure like any other.
        m_prepareWriteError = errno;
        m_prepareWriteFailure = workFolderFailure();
        if (m_prepareWriteFailure == eWriteFailureOther)
            m_prepareWriteFailure = inputFileFailure(m_prepareWriteError);
        return finish(ePrepareWriteFailed);
    }
    std::memset(definitions.get(), 0, sizeof *definitions);

    unsigned long patchCount = 0;
    unsigned long referenceSetsPos = 0;
    unsigned long measurementSetsPos = 0;
    bool allSpectral = true;
    for (const ox_targetInfo* info : m_targets) {
        bool couldNotTell = false;
        if (!info->referenceIsSpectral(couldNotTell))
            allSpectral = false;
    }
    const bool tenDegree = tenDegreeObserver(expertSettings);
    const csContext::Observer observer =
        allSpectral && tenDegree ? csContext::Observer10Degree : csContext::Observer2Degree;
    const csContext::Illuminant illuminant = allSpectral ? iccIlluminant : csContext::IllumD50;

    bool badData = false;
    const int count = m_targets.size();
    for (int i = 0; i < count; ++i) {
        selectTarget(i);
        const ox_targetInfo* info = m_targets.at(i);
        if (i < kMaxTargetCharts) {
            TARGET_DEFINITIONS& d = *definitions;
            ++d.chartCount;
            d.firstPatch[i] = int(patchCount);
            copyLatin1(d.chartVendor[i], sizeof d.chartVendor[i], info->targetVendor);
            copyLatin1(d.chartName[i], sizeof d.chartName[i], info->definitionName);
            d.chartPatches[i] = info->patches;
            d.chartPages[i] = info->pages;
            d.chartRows[i] = info->rows;
            d.chartColumns[i] = info->columns;
        }
        errno = 0;
        const bool written = target()->saveForProfile(referencePath, measurementPath, i == 0, i == count - 1,
                                                      patchCount, referenceSetsPos, measurementSetsPos, observer,
                                                      illuminant, illuminantFilePath, badData, neutralize, gammaLut,
                                                      gammaCurve, gamma, scale, !allSpectral);
        if (!written) {
            m_prepareWriteError = errno;
            m_prepareWriteFailure = inputFileFailure(m_prepareWriteError);
        }
        if (badData)
            return finish(written ? ePrepareBadData : ePrepareWriteFailed);
        if (!written)
            return finish(ePrepareWriteFailed);
    }
    if (patchCount == 0)
        return finish(ePrepareNoPatches);

    if (destination.isEmpty())
        return finish(ePrepareNoDestination);
    if (!QFileInfo(destination).isDir())
        QDir::root().mkpath(destination);
    if (!QFileInfo(destination).isDir())
        return finish(ePrepareNoDestination);

    const ox_targetInfo* lastInfo = currentTargetInfo();
    const bool transmissive = lastInfo && lastInfo->istransmissive;
    const bool negative = lastInfo && lastInfo->isnegative;

    std::unique_ptr<csSpectrum> spectrum = runSpectrum(iccIlluminant, illuminantFilePath, tenDegree);
    setIlluminantSpectrum(spectrum.get());

    const std::unique_ptr<TransferFunction> madeTransfer = inverseCurveTransfer(gammaLut, gammaCurve);
    const TransferFunction* transfer = madeTransfer ? madeTransfer.get() : &transferFunction();

    const Config* config = Config::instance();
    const QByteArray reference = QFile::encodeName(referencePath);
    const QByteArray measurement = QFile::encodeName(measurementPath);
    const QByteArray profile = QFile::encodeName(QDir::toNativeSeparators(destination) + profileFileName);
    const QByteArray camera = cameraUniqueName().toUtf8();
    // The engine's work folder is the one of the input files: the file-system
    // encoding, as for the other paths.
    const QByteArray work = QFile::encodeName(QDir::cleanPath(QFileInfo(referencePath).absolutePath()));
    const QByteArray copyright = config->copyRightStr().toLatin1();
    const QByteArray imageInfo = imageInfoXml().toUtf8();
    if (!manager->threadSetProfileParams(0, reference.constData(), measurement.constData(), profile.constData(),
                                         transmissive, negative, false, false, xyz, m_makesDCP, false,
                                         deltaEFormula, camera.constData(), spectrum.get(), nullptr, transfer,
                                         definitions.get(), expertSettings, work.constData(), copyright.constData(),
                                         imageInfo.constData(), jobData.constData()))
        return finish(manager->threadIsRunning() ? ePrepareBusy : ePrepareRefused);

    savePatchGrid(angle);
    if (!manager->threadStart())
        return finish(ePrepareBusy);
    return finish(ePrepareStarted);
}
