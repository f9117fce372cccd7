// Profiling runs of the workbench item: the run's settings from the bound
// job, start and cancel, the results of the profiling-thread manager as
// alerts, progress and the quality view of the new profile, and the PDF report.
#include "CppImageWidget.h"

#include <cerrno>
#include <cstring>

#include <QDebug>
#include <QDesktopServices>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "OstrelQt.h"
#include "OstrelQtSaveFailure.h"
#include "PlatformFiles.h"
#include "PlatformFolders.h"
#include "PlatformReadFile.h"
#include "PlatformReveal.h"
#include "RunRecords.h"
#include "ox_Application.h"
#include "ox_ImagePatchGridWidget.h"
#include "ox_Job.h"
#include "ox_ProfilingThreadMgrIF.h"
#include "ox_Report.h"
#include "ox_Settings.h"
#include "ox_ShownNumber.h"
#include "ox_Statistics.h"
#include "ox_jobExpertSettings.h"
#include "TraceLog.h"

namespace {

// Profile type "Scanner" of ICC profiles: made with a Lab connection space.
const int kProfileTypeScanner = 3;
// Gamma of the chart values for Capture One profiles from a photographed chart.
const double kCaptureOneGamma = 1.8;
const double kLinearGamma = 1.0;
const double kNoScale = 0.0;
// The quantile every run's results open at: the quality slider's middle.
const double kResultsQuantile = 0.5;
const int kProgressDigits = 6;
const double kPercent = 100.0;

// Profile-creation errors of the engine run with their own message.
const int kErrorProfileNotWritten = 1001;
const int kErrorBufferNotWritten = 1002;
// A profile a run writes is far smaller (bytes).
const qint64 kMaxCreatedProfileBytes = qint64(256) << 20;

// Shown in the chosen language.
const char kReportCaption[] = QT_TRANSLATE_NOOP("CppImageWidget", "PDF Report File Name");
const char kReportFilter[] = QT_TRANSLATE_NOOP("CppImageWidget", "PDF Documents (*.pdf)");
const char kReportSuffix[] = ".pdf";

// The chosen path, with ".pdf" added when its file name does not end so (a
// profile name such as "Mk.II" is no extension).
QString reportFilePath(const QString& chosen)
{
    if (chosen.isEmpty() || chosen.endsWith(QLatin1String(kReportSuffix), Qt::CaseInsensitive))
        return chosen;
    return chosen + QLatin1String(kReportSuffix);
}

// Asks before a report replaces an existing file.
bool confirmReplaceReport(const QString& path)
{
    const QString question =
        CppImageWidget::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName());
    QMessageBox box(QMessageBox::Warning, CppImageWidget::tr(kReportCaption), question,
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setObjectName(QStringLiteral("reportReplaceQuestion"));
    box.button(QMessageBox::Yes)->setObjectName(QStringLiteral("reportReplaceYes"));
    box.button(QMessageBox::No)->setObjectName(QStringLiteral("reportReplaceNo"));
    return box.exec() == QMessageBox::Yes;
}

} // namespace

void CppImageWidget::connectProfilingManager()
{
    ox_ProfilingThreadMgrIF* manager = ox_ProfilingThreadMgrIF::instance();
    connect(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationAborted, this,
            &CppImageWidget::catchProfileCreationAborted);
    connect(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationDone, this,
            &CppImageWidget::catchProfileCreationDone);
    connect(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationError, this,
            &CppImageWidget::catchProfileCreationError);
    connect(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationProgress, this,
            &CppImageWidget::catchProfileCreationProgress);
}

QString CppImageWidget::illuminantFilePath(const QString& name)
{
    if (name.isEmpty())
        return QString();
    const QFileInfoList files = QDir(ox_Application::illuminantsDirPath())
                                    .entryInfoList(QDir::Files | QDir::Readable, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        if (file.baseName() == name)
            return file.absoluteFilePath();
    }
    return QString();
}

QString CppImageWidget::progressText(double value)
{
    return QString::number(value * kPercent, 'g', kProgressDigits);
}

CppImageWidget::ProfilingSettings CppImageWidget::profilingSettings() const
{
    ProfilingSettings s;
    ox_JobIF* j = m_job.data();
    if (!j)
        return s;
    const ox_jobExpertSettings* expert = j->expertSettings();
    const bool raw = j->isRawImages();
    const bool captureOneMode = j->isC1InsteadOfDCP();
    s.cameraIlluminant = expert->illuminantCameraVal();
    s.observer = expert->observerVal();
    if (raw)
        s.profileType = captureOneMode ? expert->profileTypeC1Val() : expert->profileTypeCameraVal();
    else
        s.profileType = j->isC1Images() ? expert->profileTypeC1Val() : expert->profileTypeICCVal();
    s.grayWeight = expert->grayWeightVal();
    s.exposureOffset = float(expert->exposureOffsetVal());

    s.syntheticChart = j->isChartImageFileICC() || j->isChartImageFileTxt();
    const bool photographedCaptureOne = raw && captureOneMode && !s.syntheticChart;
    s.neutralize = j->isC1Images() || photographedCaptureOne;
    s.gamma = photographedCaptureOne ? kCaptureOneGamma : kLinearGamma;
    s.illuminantFilePath = illuminantFilePath(expert->illuminantICC());
    s.xyz = expert->connectionSpaceXYZ() && (raw || expert->profileTypeICCVal() != kProfileTypeScanner);
    s.deltaEFormula = expert->profileOptimizationVal();
    s.iccIlluminant = expert->illuminantICCVal();
    return s;
}

void CppImageWidget::startProfiling()
{
    qCDebug(lcTrace, "startProfiling\n");
    if (!m_job || !m_view)
        return;
    const ProfilingSettings s = profilingSettings();
    EXPERT_SETTINGS expert;
    std::memset(&expert, 0, sizeof expert);
    expert.cameraIlluminant = s.cameraIlluminant;
    expert.observer = s.observer;
    expert.method = s.profileType;
    expert.grayWeight = s.grayWeight;
    expert.reservedWord = 0;
    expert.exposureOffset = s.exposureOffset;
    expert.neutralWhite = 0;

    QString profileFileName;
    const int code = m_job->prepare(profileFileName, s.xyz, s.deltaEFormula, s.iccIlluminant, s.illuminantFilePath,
                                    &expert, s.neutralize, m_job->gammaLut(), m_job->gammaCurve(), s.gamma, kNoScale,
                                    m_view->rotationAngle());
    OstrelSingleton.currentJob.insert(QStringLiteral("progressValue"), 0);
    reportPrepareResult(code, profileFileName);
}

void CppImageWidget::reportPrepareResult(int code, const QString& profileFileName)
{
    const QString destination = m_job ? m_job->profileBasePath() : QString();
    switch (code) {
    case ox_JobIF::ePrepareStarted:
        // No statistics of the previous profile stay while the new one is made,
        // nor the slider position chosen on its results.
        clearStatDeltaE();
        m_qaSliderValue = kResultsQuantile;
        break;
    case ox_JobIF::ePrepareWriteFailed:
        reportWriteFailure(m_job ? m_job->prepareWriteFailure() : ox_JobIF::eWriteFailureOther, profileFileName);
        break;
    case ox_JobIF::ePrepareBadData:
        OstrelSingleton.alertCritical(
            tr("Bad pixel data"),
            tr("Bad pixel data for profile '%1', did you position the grid correctly?").arg(profileFileName));
        break;
    case ox_JobIF::ePrepareNoPatches:
        OstrelSingleton.alertCritical(tr("Empty target"),
                                      tr("Target contains no samples for profile '%1'.").arg(profileFileName));
        break;
    case ox_JobIF::ePrepareNoDestination:
        OstrelSingleton.alertCritical(tr("Cannot find destination directory"),
                                      tr("No directory '%1' found.").arg(destination));
        break;
    // Refusals that start no run: the progress page would otherwise wait for ever.
    case ox_JobIF::ePrepareBusy:
        OstrelSingleton.alertCritical(tr("Profiling in progress"),
                                      tr("A profile is being created already. Please wait until it is done."));
        break;
    case ox_JobIF::ePrepareBadName:
        OstrelSingleton.alertCritical(
            tr("Invalid profile name"),
            tr("The profile name '%1' cannot be used as a file name.").arg(m_job ? m_job->profileName() : QString()));
        break;
    case ox_JobIF::ePrepareRefused:
        OstrelSingleton.alertCritical(tr("Profiling not started"),
                                      tr("The profile computation for '%1' could not be started.").arg(profileFileName));
        break;
    case ox_JobIF::ePrepareJobTooLarge:
        OstrelSingleton.alertCritical(
            tr("Job too large for a DNG profile"),
            tr("The job \"%1\" holds more chart data than a DNG camera profile can carry with it, so profiling "
               "was not started. Remove charts from the job or choose smaller reference files, then start "
               "profiling again.")
                .arg(m_job ? m_job->humanReadableJobName() : QString()));
        break;
    case ox_JobIF::ePrepareNotOneChart:
        OstrelSingleton.alertCritical(
            tr("Profiling not started"),
            tr("Temperature '%1' requires a single chart, shot once in daylight (D65) and once under tungsten "
               "light (Std. Illuminant A), and this job has more charts or shots. Choose one chart for the job "
               "in Manage Jobs, or the temperature '%2'.")
                .arg(QCoreApplication::translate("script", "D65 + Std. Illuminant A"),
                     QCoreApplication::translate("script", "As Shot")));
        break;
    case ox_JobIF::ePrepareProfileIsLink:
        OstrelSingleton.alertCritical(tr("Profile not written"),
                                      tr("The profile \"%1\" was not written. %2")
                                          .arg(destination + profileFileName,
                                               saveFailureText(QString(), platform::SaveFailure::Link, QString())));
        break;
    case ox_JobIF::ePrepareShotChanged:
        OstrelSingleton.alertCritical(
            tr("Shot changed"),
            tr("No profile was made: the shot \"%1\" was changed or replaced after it was opened, so the grid "
               "stands on a picture that is no longer in that file. Open the shot again; its chart is then found "
               "anew.")
                .arg(m_job ? m_job->prepareChangedShot() : QString()));
        break;
    default:
        break;
    }
}

void CppImageWidget::reportWriteFailure(int failure, const QString& profileFileName)
{
    // Said by its cause, with the folder or name to change.
    const QString work = QFile::decodeName(QByteArray::fromStdString(platform::workFolderPath()));
    const QString title = tr("Failed to write intermediate files");
    switch (failure) {
    case ox_JobIF::eWriteFailureWorkFolderLink:
        OstrelSingleton.alertCritical(tr("Work Folder Is a Link"),
                                      tr("The work folder \"%1\" is a link to another place. The program works "
                                         "only in a folder of its own: remove the link and try again.")
                                          .arg(work));
        break;
    case ox_JobIF::eWriteFailureWorkFolderForeign:
        OstrelSingleton.alertCritical(title, tr("The work folder \"%1\" belongs to another user of this computer, "
                                                "so the files for profile '%2' cannot be written there. Have that "
                                                "folder removed by its owner or an administrator, then try again.")
                                                 .arg(work, profileFileName));
        break;
    case ox_JobIF::eWriteFailureNameTooLong:
        OstrelSingleton.alertCritical(title, tr("The profile name '%1' is too long to be a file name, so its files "
                                                "cannot be written. Shorten the profile name, then try again.")
                                                 .arg(profileFileName));
        break;
    case ox_JobIF::eWriteFailureDiskFull:
        OstrelSingleton.alertCritical(title, tr("The disk of the work folder \"%1\" is full, so the files for "
                                                "profile '%2' could not be written. Make room on that disk, then try "
                                                "again.")
                                                 .arg(work, profileFileName));
        break;
    default: {
        // A read-only, refused or failing disk of the process folder or its files, by its errno.
        const int err = m_job ? m_job->prepareWriteError() : 0;
        QString message = tr("Failed to write files for profile '%1'.").arg(profileFileName);
        if (err == EROFS || err == EACCES || err == EPERM || err == EIO)
            message += QLatin1Char(' ') + writeFailureText(work, err);
        OstrelSingleton.alertCritical(title, message);
        break;
    }
    }
}

void CppImageWidget::cancelProfiling()
{
    qCDebug(lcTrace, "cancelProfiling\n");
    ox_ProfilingThreadMgrIF::instance()->threadAbort();
    m_shotPaths.clear();
}

void CppImageWidget::catchProfileCreationAborted()
{
    OstrelSingleton.alertWarning(tr("Aborted by user"), tr("Profile creation aborted by user"));
    m_shotPaths.clear();
}

void CppImageWidget::catchProfileCreationDone(const QString& profile)
{
    if (m_view)
        m_view->setRenderingIntentToLab(kvlr_ColorWorldIF::eRI_AbsoluteColorimetric);
    QString path = profile;
    if (!profile.contains(QLatin1Char('/')) && m_job)
        path = m_job->profileBasePath() + profile;
    m_createdProfilePath = path;
    if (platform::readRegularFile(path, kMaxCreatedProfileBytes, &m_createdProfileBytes) != platform::ReadFileOk)
        m_createdProfileBytes.clear();
    setImageProfile(path);
    OstrelSingleton.setCreatedProfile(path);
    OstrelSingleton.makeCompareProfilesList();
    m_shotPaths.clear();
    // Another file or a link put at the profile's name during the run was
    // kept: the profile went beside it, and every alert says so.
    const QString requested = ox_ProfilingThreadMgrIF::instance()->requestedProfilePath();
    QString aside;
    if (!requested.isEmpty() && requested != path)
        aside = QLatin1Char('\n') +
                tr("While the profile was made, another file or a link was put at \"%1\". It was kept as it is, "
                   "and the new profile was written beside it as \"%2\".")
                    .arg(requested, QFileInfo(path).fileName());
    // A profile whose mean misses the chart's colours by more than the overall average's
    // threshold, or that tints a neutral patch beyond the neutral threshold, is no
    // success; it is kept all the same. Each threshold is named by its label in the preferences.
    ox_Statistics all;
    for (const ox_Statistics* set : m_statisticsSets)
        if (set)
            all.add(*set);
    const ox_Settings* settings = ox_Settings::instance();
    const double overall = settings->overallDeltaEThreshold();
    const double neutralRed = settings->neutralDeltaEThreshold();
    if (!all.isEmpty() && all.average() > overall) {
        OstrelSingleton.alertWarning(
            tr("Poor profile"),
            tr("The profile '%1' was written, but it is poor: its colours miss the chart's by a mean ΔE of %2, above "
               "%3 in the preferences (\"%4\"). Check that the grid sits on the chart's patches and that the "
               "reference is the chart's, then start profiling again.")
                .arg(path, ox_shownAbove(all.average(), overall), ox_shownThreshold(overall),
                     QCoreApplication::translate("ox_PreferencesDialog", "Overall ∆E Average: red starting from")) +
                aside);
        return;
    }
    if (m_worstNeutral.deltaE > neutralRed) {
        OstrelSingleton.alertWarning(
            tr("Poor profile"),
            tr("The profile '%1' was written, but it is poor: it renders the neutral patch %2 with a ΔE of %3 from "
               "its reference, above %4 in the preferences (\"%5\"), so it tints greys. Check that the grid sits "
               "on the chart's patches, then start profiling again.")
                .arg(path, m_worstNeutral.name, ox_shownAbove(m_worstNeutral.deltaE, neutralRed),
                     ox_shownThreshold(neutralRed),
                     QCoreApplication::translate("ox_PreferencesDialog", "∆E in Neutral Patches: red starting from")) +
                aside);
        return;
    }
    // What was made, and where it went (the desktop may not be able to show the folder).
    const QString tag = outputTag();
    QString made;
    if (tag == QLatin1String("C1"))
        made = tr("Your ICC camera profile for Capture One is ready.");
    else if (tag == QLatin1String("ICC"))
        made = tr("Your ICC input profile is ready.");
    else
        made = tr("Enjoy your Digital Camera Profile in Adobe® ACR and Lightroom");
    OstrelSingleton.alertInformation(tr("SUCCESS!"),
                                     made + QLatin1Char('\n') + tr("Written to %1").arg(path) + aside);
}

void CppImageWidget::catchProfileCreationError(int code)
{
    const QString path = m_job ? m_job->profileBasePath() + m_job->profileName() + QLatin1Char('.') +
                                     m_job->profileExtension()
                               : QString();
    // A profile that could not be written, by either writer, is said by its cause.
    const int err = path.isEmpty() ? 0 : platform::lastAtomicWriteError(QFile::encodeName(path).toStdString());
    QString message;
    if (err != 0)
        message = writeFailureText(path, err);
    else if (code == kErrorProfileNotWritten)
        message = tr("Could not write profile '%1'").arg(path);
    else if (code == kErrorBufferNotWritten)
        message = tr("Could not write buffer '%1'").arg(path);
    else
        message = tr("Profile creation returned an error code %1").arg(code);
    OstrelSingleton.alertCritical(tr("An error occurred"), message);
}

void CppImageWidget::catchProfileCreationProgress(double value)
{
    OstrelSingleton.currentJob.insert(QStringLiteral("progressValue"), progressText(value));
}

void CppImageWidget::writeReport()
{
    // The desktop, or the home folder where there is no desktop folder.
    QString folder = ox_Application::desktopDirPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString start = folder + QLatin1Char('/') + (m_job ? m_job->profileName() : QString());
    for (;;) {
        QFileDialog dialog(nullptr, tr(kReportCaption), start, tr(kReportFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The dialog's default suffix is added only where the whole path has
        // no dot, and its question would be about the name as typed: both are
        // done here instead.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString path = reportFilePath(dialog.selectedFiles().constFirst());
        if (!QFileInfo::exists(path) || confirmReplaceReport(path)) {
            writeReportTo(path);
            return;
        }
        // Not replaced: the dialog again, on that name.
        start = path;
    }
}

bool CppImageWidget::writeReportTo(const QString& path)
{
    if (path.isEmpty() || !m_view)
        return false;
    ox_Report report;
    report.setRecord(m_view->reportRecord());
    QString error;
    if (!report.save(path, &error)) {
        if (!error.endsWith(QLatin1Char('.')))
            error += QLatin1Char('.');
        // A warning: the user stays in quality control and may choose another place.
        OstrelSingleton.alertWarning(tr("Report not written"),
                                     tr("Could not write the report '%1': %2 Please choose another folder.")
                                         .arg(path, error));
        return false;
    }
    showReport(path);
    return true;
}

void CppImageWidget::showReport(const QString& path) const
{
    if (path.isEmpty())
        return;
    // Without a program to show it, the window gives the report's path.
    platform::revealFile(path, [path]() { OstrelSingleton.pathNotOpened(path); });
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        OstrelSingleton.pathNotOpened(path);
}
