#ifndef OX_JOBLIST_H
#define OX_JOBLIST_H

#include <QList>
#include <QString>

#include "ox_JobListIF.h"

class ox_Job;

class ox_JobList : public ox_JobListIF
{
    Q_OBJECT

public:
    // Makes one job for every "*.xml" file of the jobs folder that reads as a
    // job (it has a job identifier) under a name no earlier file has, in
    // case-sensitive name order; the other files, and those whose names are
    // no text, are left out, untouched, and named by unreadableFiles().
    ox_JobList(const QString& jobsFolder, const QString& filmCurvesFolder, const QString& tempFolder);
    ~ox_JobList() override;

    int count() const override;
    int size() const override;
    const ox_Job* getJob(int index) const override;
    ox_Job* getJob(int index) override;
    const ox_Job* getJob(const QString& jobID) const override;
    ox_Job* getJob(const QString& jobID) override;
    QStringList jobIDs() const override;
    QString humanReadableJobName(const QString& jobID) const override;
    TargetMetaData targetMetaData(const QString& jobID) const override;
    QPixmap targetImage(const QString& jobID) const override;
    bool moveJobInList(int from, int to) override;
    void addJob() override;
    void addJob(const QString& profileName, const QString& chartImagePath, const QString& whiteImagePath) override;
    bool removeJob(int index) override;
    void sortJobList(const QStringList& names) override;
    QStringList unreadableFiles() const override;

private:
    ox_JobList(const ox_JobList&) = delete;
    ox_JobList& operator=(const ox_JobList&) = delete;

    QString m_filmCurvesFolder;
    QString m_tempFolder;
    QList<ox_Job*> m_jobs;
    QStringList m_unreadableFiles;
};

#endif // OX_JOBLIST_H
