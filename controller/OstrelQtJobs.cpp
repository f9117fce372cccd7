// Job list set-up at start-up, the stored disabled list and the two stored
// orders of the job list, and the jobs XML published to the pages.
#include "OstrelQt.h"

#include <QDebug>
#include <QDir>

#include "ConfigIF.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_JobListIF.h"
#include "ox_Settings.h"
#include "TraceLog.h"

namespace {

// Stored lists are both written and read with this character, so changing it would leave lists
// already in the settings unsplit.
const QChar kListSeparator = QLatin1Char('|');
const char kBundleContents[] = "/Contents/";

QStringList displayNames(const ox_JobListIF* list)
{
    QStringList names;
    for (int i = 0; list && i < list->size(); ++i)
        names << list->getJob(i)->humanReadableJobName();
    return names;
}

} // namespace

void OstrelQt::OldGui_initJobs(const QString& applicationPath)
{
    // In an application bundle the process works in the folder that holds it.
    const QString path = QDir::fromNativeSeparators(applicationPath);
    // For "/Apps/X.app/Contents/MacOS/X" the index is 11: contentsPath is the first 11 + 10 - 1 =
    // 20 characters, "/Apps/X.app/Contents", and cutting "/Apps/X.app" at its last slash makes
    // "/Apps" the working folder. A path without "/Contents/" gives -1 and leaves the folder
    // unchanged.
    const int contents = path.indexOf(QLatin1String(kBundleContents));
    if (contents > 0) {
        const QString contentsPath = path.left(contents + int(qstrlen(kBundleContents)) - 1);
        qCDebug(lcTrace, "changed contentsPath to: <%s>", qPrintable(contentsPath));
        QString bundleFolder = path.left(contents);
        bundleFolder = bundleFolder.left(bundleFolder.lastIndexOf(QLatin1Char('/')));
        QDir::setCurrent(bundleFolder);
        qCDebug(lcTrace, "changed applicationPath to: <%s>", qPrintable(bundleFolder));
    }

    ConfigIF::instance()->setPaths(ox_Application::tempDirPath(), ox_Application::templatesDirPath(),
                                   ox_Application::copyRightStr());
    qCDebug(lcTrace) << (QStringLiteral("DATA FOLDER=") + ox_Application::jobsDirPath() + QLatin1Char('\n'));

    m_jobList = ox_JobListIF::create(ox_Application::jobsDirPath(), ox_Application::filmCurvesDirPath(),
                                     ox_Application::tempDirPath());
    for (const QString& file : m_jobList->unreadableFiles())
        qWarning().noquote() << "JOB FILE NOT READ, left out:" << file;

    // The first list is built from initiallyDisabled, so m_jobList must already exist or an empty
    // list would be stored. The m_enabled flags stay untouched here; loadAndApplyDisabledJobsList
    // sets them from the stored list.
    if (!ox_Settings::instance()->containsDisabledJobsList())
        saveDisabledJobsList(true);
}

QString OstrelQt::parseJobs(bool onlyEnabled) const
{
    QString xml = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<jobs>\n");
    for (int i = 0; m_jobList && i < m_jobList->size(); ++i) {
        const ox_Job* job = m_jobList->getJob(i);
        if (!onlyEnabled || job->m_enabled)
            xml += job->makeUIXMLString();
    }
    xml += QLatin1String("</jobs>\n");
    return xml;
}

// Unless initial, this is a three-way merge of the list last read, the present flags and what the
// settings hold now. Example with jobs A, B, C, D: last read A|B, disabled here now B and C,
// stored meanwhile A|B|D. A is removed, C is added, and B|C|D is written.
void OstrelQt::saveDisabledJobsList(bool initial)
{
    QStringList names;
    for (int i = 0; m_jobList && i < m_jobList->size(); ++i) {
        const ox_Job* job = m_jobList->getJob(i);
        if (initial ? job->initiallyDisabled() : !job->m_enabled)
            names << job->humanReadableJobName();
    }
    ox_Settings* settings = ox_Settings::instance();
    if (!initial) {
        // Another copy of the program may have stored its changes meanwhile:
        // only what this copy changed since its last read is applied to them.
        settings->reload();
        QStringList merged = settings->disabledJobsList().split(kListSeparator, Qt::SkipEmptyParts);
        // A name that was in the list last read but is no longer disabled was enabled by this
        // copy, so it leaves the merged list even if it is still stored.
        for (const QString& name : storedDisabledList) {
            if (!names.contains(name))
                merged.removeAll(name);
        }
        for (const QString& name : names) {
            if (!storedDisabledList.contains(name) && !merged.contains(name))
                merged << name;
        }
        // In list order, then the names of jobs this copy does not list.
        names.clear();
        for (int i = 0; m_jobList && i < m_jobList->size(); ++i) {
            ox_Job* job = m_jobList->getJob(i);
            // The flags follow the merged result, so a job that another copy switched changes here
            // too. The published XML does not until refreshJobs4UI runs.
            job->m_enabled = !merged.contains(job->humanReadableJobName());
            if (!job->m_enabled && !names.contains(job->humanReadableJobName()))
                names << job->humanReadableJobName();
        }
        // Dropping these names would enable the jobs again for a copy that does list them.
        for (const QString& name : merged) {
            if (!names.contains(name))
                names << name;
        }
    }
    settings->setDisabledJobsList(names.join(kListSeparator));
    // This is the base of the next merge and has to equal what was just written, or a later save
    // would mistake another copy's changes for its own.
    storedDisabledList = names;
    reportSettingsProblem();
}

void OstrelQt::loadAndApplyDisabledJobsList()
{
    if (!m_jobList)
        return;
    const QStringList disabled =
        ox_Settings::instance()->disabledJobsList().split(kListSeparator, Qt::SkipEmptyParts);
    storedDisabledList = disabled;
    for (int i = 0; i < m_jobList->size(); ++i) {
        ox_Job* job = m_jobList->getJob(i);
        job->m_enabled = !disabled.contains(job->humanReadableJobName());
    }
}

// Names without a job and repeats are dropped, then jobs missing from the list are appended in
// job-list order. With jobs A, B, C the list C, X, A, A becomes C, A, B and the result is true; a
// list that needed no repair gives false.
bool OstrelQt::checkSortedListIntegrity(QStringList& list)
{
    const QStringList names = displayNames(m_jobList);
    QStringList repaired;
    for (const QString& name : list) {
        if (names.contains(name) && !repaired.contains(name))
            repaired << name;
    }
    for (const QString& name : names) {
        if (!repaired.contains(name))
            repaired << name;
    }
    const bool changed = repaired != list;
    list = repaired;
    return changed;
}

void OstrelQt::sortJobs()
{
    if (m_jobList)
        m_jobList->sortJobList(sortingJobsAuto ? autoSortedList : fixedSortedList);
}

void OstrelQt::loadAndApplySortedJobsList(bool refreshUI)
{
    ox_Settings* settings = ox_Settings::instance();
    // An order not stored yet starts from the present one. Both defaults are read before sortJobs,
    // which would otherwise change them.
    autoSortedList = settings->containsAutoJobsList()
                         ? settings->autoJobsList().split(kListSeparator, Qt::SkipEmptyParts)
                         : displayNames(m_jobList);
    fixedSortedList = settings->containsFixedJobsList()
                          ? settings->fixedJobsList().split(kListSeparator, Qt::SkipEmptyParts)
                          : displayNames(m_jobList);
    checkSortedListIntegrity(autoSortedList);
    checkSortedListIntegrity(fixedSortedList);
    sortJobs();
    if (refreshUI) {
        refreshJobs4UI();
        sortedListChanged = false;
    }
}

void OstrelQt::saveSortedJobsList()
{
    qCDebug(lcTrace, "saveSortedJobsList\n");
    checkSortedListIntegrity(autoSortedList);
    checkSortedListIntegrity(fixedSortedList);
    ox_Settings* settings = ox_Settings::instance();
    settings->setAutoJobsList(autoSortedList.join(kListSeparator));
    settings->setFixedJobsList(fixedSortedList.join(kListSeparator));
    // loadAndApplySortedJobsList clears this again, but only when it also refreshes the UI.
    sortedListChanged = true;
    reportSettingsProblem();
}

QStringList OstrelQt::buildDefaultSortList() { return displayNames(m_jobList); }

void OstrelQt::saveOptions()
{
    ox_Settings::instance()->setSortingJobsAuto(sortingJobsAuto);
    reportSettingsProblem();
}

// Both texts are replaced before setCurrentJobToUI emits its signal, so a handler finds indices
// and lists that belong together.
void OstrelQt::refreshJobs4UI()
{
    allJobs.insert(QStringLiteral("xml"), parseJobs(false));
    allEnabledJobs.insert(QStringLiteral("xml"), parseJobs(true));
    setCurrentJobToUI();
}

// The job is found by name and its place in both lists is published. With A enabled, B disabled
// and C current, currentIndex is 2 in allJobs and 1 in allEnabledJobs. When no job has the name,
// both indices keep their old values and no signal is sent.
void OstrelQt::setCurrentJobToUI()
{
    const QString name = currentJob.value(QStringLiteral("name")).toString();
    qCDebug(lcTrace) << (QStringLiteral("setCurrentJobToUI looking for name=") + name + QLatin1Char('\n'));
    int enabledBefore = 0;
    for (int i = 0; m_jobList && i < m_jobList->size(); ++i) {
        const ox_Job* job = m_jobList->getJob(i);
        if (job->humanReadableJobName() == name) {
            allJobs.insert(QStringLiteral("currentIndex"), i);
            allEnabledJobs.insert(QStringLiteral("currentIndex"), enabledBefore);
            emit currentJobIndexChanged();
            return;
        }
        if (job->m_enabled)
            ++enabledBefore;
    }
}
