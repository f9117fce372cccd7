/*
 * Keeps the program's jobs as an ordered list of raw pointers that this class owns. The
 * constructor fills the list from the jobs folder, adding a job, reading its file into it and
 * taking it out again when it proves unusable. The methods that answer by job identifier go
 * through getJob(jobID) and return an empty value when nothing matches. A pointer taken out of
 * m_jobs has to be deleted on the spot, since the destructor frees just what is still in the list.
 */
#include "ox_JobList.h"

#include <algorithm>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QVector>

#include "PlatformFileNames.h"
#include "ox_Job.h"
#include "TraceLog.h"

ox_JobListIF* ox_JobListIF::create(const QString& jobsFolder, const QString& filmCurvesFolder,
                                   const QString& tempFolder)
{
    return new ox_JobList(jobsFolder, filmCurvesFolder, tempFolder);
}

ox_JobList::ox_JobList(const QString& jobsFolder, const QString& filmCurvesFolder, const QString& tempFolder)
    : m_filmCurvesFolder(filmCurvesFolder)
    , m_tempFolder(tempFolder)
{
    const QDir folder(jobsFolder);
    // An empty path needs its own test: QDir takes it as the current directory, which exists, so
    // its XML files would be read as jobs.
    if (jobsFolder.isEmpty() || !folder.exists())
        return;
    // QDir matches name filters without regard to case, so "x.XML" is listed too.
    QFileInfoList files = folder.entryInfoList(QStringList(QStringLiteral("*.xml")), QDir::Files | QDir::Readable,
                                               QDir::Unsorted);
    // Comparison by character code fixes which of two files comes first: "B.xml" before "a.xml",
    // and "x.XML" before "x.xml".
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return QString::compare(a.fileName(), b.fileName(), Qt::CaseSensitive) < 0;
    });
    for (const QFileInfo& file : files) {
        addJob();
        m_jobs.last()->readFromXML(file.absoluteFilePath());
        // A job without identifier could not be read: shown, it would be an empty job that a save overwrites.
        if (m_jobs.last()->jobID().isEmpty()) {
            delete m_jobs.takeLast();
            m_unreadableFiles << file.fileName();
            continue;
        }
        // Two files of one name ("x.xml", "x.XML"): the one named exactly <name>.xml keeps it.
        const QString name = m_jobs.last()->humanReadableJobName();
        // Stops before the last job, which is the new one and would match itself. Names in the
        // list are unique up to here, so one match at most exists.
        for (int i = 0; i < m_jobs.size() - 1; ++i) {
            if (m_jobs[i]->humanReadableJobName() != name)
                continue;
            // For "x.XML" followed by "x.xml", the new file has the exact name, so the earlier job
            // at i goes. For "x.XML" followed by "x.Xml", the new job at the end goes.
            const int left = file.fileName() == name + QLatin1String(".xml") ? i : m_jobs.size() - 1;
            // Taken before the delete, as the path comes from the job itself.
            m_unreadableFiles << QFileInfo(m_jobs[left]->jobFilePath()).fileName();
            delete m_jobs.takeAt(left);
            break;
        }
    }
    // Files whose names are no text cannot be opened by name: named, never lost from sight.
    m_unreadableFiles << platform::undecodableFileNames(jobsFolder, QStringLiteral(".xml"));
}

QStringList ox_JobList::unreadableFiles() const
{
    return m_unreadableFiles;
}

ox_JobList::~ox_JobList()
{
    for (ox_Job* job : m_jobs)
        delete job;
}

int ox_JobList::count() const
{
    return m_jobs.size();
}

int ox_JobList::size() const
{
    return m_jobs.size();
}

const ox_Job* ox_JobList::getJob(int index) const
{
    return index >= 0 && index < m_jobs.size() ? m_jobs[index] : nullptr;
}

ox_Job* ox_JobList::getJob(int index)
{
    return index >= 0 && index < m_jobs.size() ? m_jobs[index] : nullptr;
}

const ox_Job* ox_JobList::getJob(const QString& jobID) const
{
    for (const ox_Job* job : m_jobs) {
        if (job->jobID() == jobID)
            return job;
    }
    return nullptr;
}

ox_Job* ox_JobList::getJob(const QString& jobID)
{
    for (ox_Job* job : m_jobs) {
        if (job->jobID() == jobID)
            return job;
    }
    return nullptr;
}

QStringList ox_JobList::jobIDs() const
{
    QStringList ids;
    for (const ox_Job* job : m_jobs)
        ids.append(job->jobID());
    return ids;
}

QString ox_JobList::humanReadableJobName(const QString& jobID) const
{
    const ox_Job* job = getJob(jobID);
    // An unknown identifier looks the same to the caller as a job without a name.
    return job ? job->humanReadableJobName() : QString();
}

TargetMetaData ox_JobList::targetMetaData(const QString& jobID) const
{
    const ox_Job* job = getJob(jobID);
    return job ? job->targetMetaData() : TargetMetaData();
}

QPixmap ox_JobList::targetImage(const QString& jobID) const
{
    const ox_Job* job = getJob(jobID);
    return job ? job->targetImage(-1) : QPixmap();
}

bool ox_JobList::moveJobInList(int from, int to)
{
    if (from < 0 || from >= m_jobs.size() || to < 0 || to >= m_jobs.size())
        return false;
    // The job ends up at index to: moving 0 to 2 in A, B, C gives B, C, A.
    m_jobs.move(from, to);
    return true;
}

void ox_JobList::addJob()
{
    m_jobs.append(new ox_Job(m_filmCurvesFolder, m_tempFolder));
}

void ox_JobList::addJob(const QString& profileName, const QString& chartImagePath, const QString& whiteImagePath)
{
    m_jobs.append(new ox_Job(m_filmCurvesFolder, m_tempFolder, profileName, chartImagePath, whiteImagePath));
}

bool ox_JobList::removeJob(int index)
{
    if (index < 0 || index >= m_jobs.size())
        return false;
    // Pointers to this job obtained from getJob dangle afterwards, and later jobs move down one
    // index.
    delete m_jobs.takeAt(index);
    return true;
}

// A name given twice places the next job of that name, so every job stays in the list once.
void ox_JobList::sortJobList(const QStringList& names)
{
    QList<ox_Job*> sorted;
    // Runs parallel to m_jobs, which therefore must not change before the final assignment.
    QVector<bool> placed(m_jobs.size(), false);
    for (const QString& name : names) {
        bool found = false;
        for (int i = 0; i < m_jobs.size(); ++i) {
            if (!placed[i] && m_jobs[i]->humanReadableJobName() == name) {
                sorted.append(m_jobs[i]);
                placed[i] = true;
                found = true;
                break;
            }
        }
        if (!found)
            qCDebug(lcTrace).noquote() << "sortJobList: did not find job named:" << QLatin1Char('"') + name + QLatin1Char('"')
                               << "\n";
    }
    // Without this pass, jobs missing from names would drop out of the list and leak. Jobs A, B, C
    // with names C, X, A become C, A, B.
    for (int i = 0; i < m_jobs.size(); ++i) {
        if (!placed[i]) {
            qCDebug(lcTrace).noquote() << "sortJobList: job not sorted, added at the end of the list:"
                               << QLatin1Char('"') + m_jobs[i]->humanReadableJobName() + QLatin1Char('"') << "\n";
            sorted.append(m_jobs[i]);
        }
    }
    // Only the order changes: job pointers held elsewhere stay valid, indexes do not.
    m_jobs = sorted;
}
