/*
 * Builds, starts and takes down the controller that links the QML to jobs, targets and settings.
 * Construction only stores plain values; init then makes the default job, fills the property maps
 * and loads jobs, sets and targets, in an order where later steps use what earlier ones made.
 * Small helpers scale lengths and pick the job to work on, and a threshold edit refills the same
 * limits as start-up. shutdown ends running work and frees the jobs, while the destructor drops
 * pointers and frees the targets.
 */
#include "OstrelQt.h"

#include <algorithm>

#include <QDebug>
#include <QDir>

#include "OstrelQtItems.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_JobListIF.h"
#include "ox_PreferencesDialog.h"
#include "ox_Settings.h"
#include "ox_targetInfo.h"

// The order of construction relative to globals in other source files is not fixed, so the
// constructor must not rely on any of them.
OstrelQt OstrelSingleton;

namespace {

// Layout reference: a 1200 x 800 window at 72 dpi.
const double kDpi = 72.0;
const double kReferenceWidth = 1200.0;
const double kReferenceHeight = 800.0;
// Font sizes published as "FT_" keys.
const int kFontSizes[] = { 10, 12, 13, 14, 15, 16, 18, 20, 22, 24, 30, 40, 60 };
// Step of the "u" and "p" length keys.
const int kUnitStep = 5;

} // namespace

OstrelQt::OstrelQt(QObject* parent)
    : QObject(parent),
      sortingJobsAuto(true),
      sortedListChanged(false),
      movedJobFrom(0),
      movedJobTo(0),
      commandLineProcessed(false),
      ratio(1.0),
      fontRatio(1.0),
      dpi(kDpi),
      referenceWidth(kReferenceWidth),
      referenceHeight(kReferenceHeight),
      m_jobList(nullptr),
      m_currentJob(nullptr),
      m_defaultJob(nullptr),
      m_imageWidget(nullptr),
      m_zoomedArea(nullptr),
      compareActive(false),
      currentJobRefreshed(false),
      afterSaveBlock(false)
{
}

// The job list and the default job are left to the process end (shutdown
// deletes them when the program ends normally).
OstrelQt::~OstrelQt()
{
    m_defaultJob = nullptr;
    m_currentJob = nullptr;
    m_imageWidget = nullptr;
    m_zoomedArea = nullptr;
    freeAllTargets();
}

void OstrelQt::init(const QString& applicationPath)
{
    // Made first, so that job() has something to return during the remaining steps.
    m_defaultJob = new ox_Job(ox_Application::filmCurvesDirPath(), ox_Application::tempDirPath());
    loadOptions();
    // Must come before initProperties, which computes its values from the ratios and reference
    // sizes.
    initRatios();
    initProperties();
    initPatchInfo();
    initColorPicker();
    // The preferences dialog reports threshold edits to the controller.
    ox_PreferencesDialog::setThresholdsReceiver(this);

    QDir().mkpath(ox_Application::jobsDirPath());

    OldGui_initJobs(applicationPath);
    // The disabled list and the order are applied before parseJobs runs, because they decide which
    // jobs the enabled list leaves out and how both lists are sorted. No refresh is asked for, as
    // the two inserts below publish the result.
    loadAndApplyDisabledJobsList();
    loadAndApplySortedJobsList(false);
    allJobs.insert(QStringLiteral("xml"), parseJobs(false));
    allEnabledJobs.insert(QStringLiteral("xml"), parseJobs(true));

    allSets.insert(QStringLiteral("list"), parseSets());

    // Fills the list of available targets from which the next two entries are made.
    parseAvailableTargets();
    allTargets.insert(QStringLiteral("xml"), makeAllTargetsUIXMLString());
    allTargets.insert(QStringLiteral("firstSelectedIndex"), firstSelectedTargetIndex());

    makeCompareProfilesList();

    createdProfilePath.clear();
    compareProfilePath.clear();
    compareActive = false;
    afterSaveBlock = false;

    // Neutral first values: a key that was never inserted reads as undefined in QML, so bindings
    // need these before a job is chosen.
    currentJob.insert(QStringLiteral("name"), QStringLiteral("unnamed"));
    currentJob.insert(QStringLiteral("profileName"), QStringLiteral("unnamed"));
    currentJob.insert(QStringLiteral("progressValue"), 0);
    currentJob.insert(QStringLiteral("targets"), QString());
    currentJob.insert(QStringLiteral("currentTargetShots"), QString());
    currentJob.insert(QStringLiteral("currentTarget"), 0);
    setTargets4UIAnimation(-1, -1);
    currentJob.insert(QStringLiteral("targetCount"), 0);
    currentJob.insert(QStringLiteral("info"), QString());
    currentJob.insert(QStringLiteral("expertSetName"), QString());
    currentJob.insert(QStringLiteral("expert"), QString());
    currentJob.insert(QStringLiteral("C1TifProgress"), 0);
    currentJob.insert(QStringLiteral("imageProgress"), 0);
    currentJob.insert(QStringLiteral("profileNameTag"), QString());
    reportSettingsProblem();
}

void OstrelQt::shutdown()
{
    // The QML items are already gone, so these pointers must not be used again. After that the
    // profile run is ended before any job is deleted, so no run outlives the jobs.
    m_imageWidget = nullptr;
    m_zoomedArea = nullptr;
    // The manager's destructor aborts a running run and waits for it.
    ox_ProfilingThreadMgrIF::destroyInstance();
    // A job's destructor cancels its running loads and waits for them.
    m_currentJob = nullptr;
    // The current job belongs to this list, which is why its pointer was cleared first. Deleting
    // null does nothing, so a list or default job that was never made is no problem.
    delete m_jobList;
    m_jobList = nullptr;
    delete m_defaultJob;
    m_defaultJob = nullptr;
}

void OstrelQt::initRatios()
{
    dpi = kDpi;
    referenceWidth = kReferenceWidth;
    referenceHeight = kReferenceHeight;
    ratio = 1.0;
    fontRatio = 1.0;
}

void OstrelQt::initProperties()
{
    // Sizes are truncated, not rounded: a fontRatio of 1.25 would turn 13 into 16. Inserting an
    // existing key replaces its value, so this can run again after the ratios change.
    for (int size : kFontSizes)
        props.insert(QStringLiteral("FT_%1").arg(size), int(size * fontRatio));
    props.insert(QStringLiteral("test"), false);
    // The longer side sets how far the length keys run: with 1200 x 800 they go from 0 to 1200 in
    // steps of 5, 241 keys for each letter. The "u" values follow the ratio, the "p" values do
    // not.
    const double largest = std::max(referenceWidth, referenceHeight);
    for (int k = 0; k <= largest; k += kUnitStep)
        props.insert(QStringLiteral("u%1").arg(k), k * ratio);
    for (int k = 0; k <= largest; k += kUnitStep)
        props.insert(QStringLiteral("p%1").arg(k), k);
}

int OstrelQt::applyRatio(int value) const
{
    const int scaled = int(value * ratio);
    // Zero and negative values also end up as 2. At ratio 1.0, 1 gives 2 and 3 stays 3.
    return scaled <= 1 ? 2 : scaled;
}

int OstrelQt::applyFontRatio(int value) const { return int(value * fontRatio); }

// Null before init and after shutdown, when there is no default job either.
ox_Job* OstrelQt::job() const { return m_currentJob ? m_currentJob : m_defaultJob; }

int OstrelQt::refWidth() { return int(referenceWidth); }
int OstrelQt::refHeight() { return int(referenceHeight); }

bool OstrelQt::isSortingJobsAuto() { return sortingJobsAuto; }

void OstrelQt::loadOptions()
{
    ox_Settings* settings = ox_Settings::instance();
    // Without a stored choice the member keeps its present value, which is true from the
    // constructor.
    if (settings->containsSortingJobsAuto())
        sortingJobsAuto = settings->sortingJobsAuto();
}

void OstrelQt::storePreviousMainTitle(QString title) { previousMainTitle = title; }
QString OstrelQt::getPreviousMainTitle() { return previousMainTitle; }

void OstrelQt::initPatchInfo()
{
    ox_Settings* settings = ox_Settings::instance();
    qaPatchInfo.insert(QStringLiteral("limLG"), settings->neutralLightThreshold());
    qaPatchInfo.insert(QStringLiteral("limCG"), settings->neutralChromaThreshold());
    qaPatchInfo.insert(QStringLiteral("limEG"), settings->neutralDeltaEThreshold());
    qaPatchInfo.insert(QStringLiteral("limE1"), settings->colorDeltaEThresholdLower());
    qaPatchInfo.insert(QStringLiteral("limE2"), settings->colorDeltaEThresholdUpper());
}

void OstrelQt::initColorPicker()
{
    qaColorPicker.insert(QStringLiteral("visible"), false);
    qaColorPicker.insert(QStringLiteral("x"), 0);
    qaColorPicker.insert(QStringLiteral("y"), 0);
}

void OstrelQt::catchDeltaEThresholdsChanged()
{
    reportSettingsProblem();
    // The limits are republished before the item is told, so whatever it reads from the map is
    // already new.
    initPatchInfo();
    // Null until the QML has created the item, and again after shutdown.
    if (m_imageWidget)
        m_imageWidget->catchDeltaEThresholdsChanged();
}
