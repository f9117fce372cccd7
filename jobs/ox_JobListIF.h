#ifndef OX_JOBLISTIF_H
#define OX_JOBLISTIF_H

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include "ox_JobIF.h"

class ox_Job;

// The ordered list of all jobs of the jobs folder; owns its jobs. Lookups by
// text use the job identifier, sortJobList the display name. GUI thread only.
class ox_JobListIF : public QObject
{
    Q_OBJECT

public:
    // A new list read from the jobs folder at once, owned by the caller.
    static ox_JobListIF* create(const QString& jobsFolder, const QString& filmCurvesFolder,
                                const QString& tempFolder);

    ~ox_JobListIF() override = default;

    virtual int count() const = 0;
    virtual int size() const = 0;
    // Null for a position outside the list.
    virtual const ox_Job* getJob(int index) const = 0;
    virtual ox_Job* getJob(int index) = 0;
    // First job whose identifier is jobID, or null.
    virtual const ox_Job* getJob(const QString& jobID) const = 0;
    virtual ox_Job* getJob(const QString& jobID) = 0;
    virtual QStringList jobIDs() const = 0;
    virtual QString humanReadableJobName(const QString& jobID) const = 0;
    virtual TargetMetaData targetMetaData(const QString& jobID) const = 0;
    virtual QPixmap targetImage(const QString& jobID) const = 0;
    // False (nothing moved) when a position lies outside the list.
    virtual bool moveJobInList(int from, int to) = 0;
    virtual void addJob() = 0;
    virtual void addJob(const QString& profileName, const QString& chartImagePath, const QString& whiteImagePath) = 0;
    // Deletes the job at that position; false (nothing removed) outside the list.
    virtual bool removeJob(int index) = 0;
    // Jobs named in names first, in that order; the others after them in their order.
    virtual void sortJobList(const QStringList& names) = 0;
    // File names of the jobs folder's "*.xml" files that did not read as a job (left out of the list).
    virtual QStringList unreadableFiles() const = 0;

signals:
    void signalStatusPrepare(int status);
};

#endif // OX_JOBLISTIF_H
