#ifndef OX_PROFILINGTHREADMGR_H
#define OX_PROFILINGTHREADMGR_H

#include <vector>

#include <QMutex>
#include <QString>

#include "MyThread.h"
#include "PlatformFiles.h"
#include "ox_ProfilingThreadMgrIF.h"

class QEvent;

// The process-wide owner of the profiling thread: forwards a job's run
// parameters to it, starts and aborts it, turns its events into the four
// signals and removes the run's work files afterwards. Lives on the GUI
// thread; only instance() and destroyInstance() may be called elsewhere.
class ox_ProfilingThreadMgr : public ox_ProfilingThreadMgrIF
{
    Q_OBJECT

public:
    static ox_ProfilingThreadMgr* instance();
    static void destroyInstance();

    bool threadIsRunning() const override;
    void threadAbort() override;
    QString requestedProfilePath() const override;

    // Starts the stored runs with the caller's priority; false while a run is going.
    bool threadStart();
    // Drops the stored runs and makes room for number; false (nothing changed) while a run is going.
    bool threadSetNumberOfJobs(int number);
    // Copies the parameters of run pos (paths in the file-system encoding);
    // false while a run is going, for pos outside the runs or a missing path.
    bool threadSetProfileParams(int pos, const char* referenceDataPath, const char* measurementDataPath,
                                const char* profilePath, bool option1, bool option2, bool option3, bool option4,
                                bool option5, bool option6, bool option7, int deltaEFormula, const char* cameraName,
                                const csSpectrum* illuminantSpectrum, const MAKE_PROFILE_PREFS* preferences,
                                const TransferFunction* transferCurves, const TARGET_DEFINITIONS* targetDefinitions,
                                const EXPERT_SETTINGS* expertSettings, const char* workFolder,
                                const char* copyrightText, const char* imageInfo, const char* jobData);
    // Removes <name>.pix, <name>.cie, <name>_out.cie and "CamData.CIE" from this
    // process's folder in the work folder, name being the profile's file name without one ".dcp",
    // ".icc" or ".icm" (any letter case). Missing files are skipped.
    void cleanup(const QString& profilePath) const;

    // The engine entry the thread calls; makeProfile unless a test sets a
    // stand-in. Ignored while a run is going.
    void setMakeProfileFunction(MyThread::MakeProfileFunction function);

protected:
    void customEvent(QEvent* event) override;

private:
    // The files of one stored run.
    struct RunFiles
    {
        QString reference;
        QString measurement;
        QString profile;
        // What stood at the profile's path at the start (a file, a link, nothing).
        platform::PathState atStart;
        // The file the run made: the profile's path, or a free name beside it.
        QString written;
    };

    ox_ProfilingThreadMgr();
    ~ox_ProfilingThreadMgr() override;

    // The first run has a profile path and the engine reported every run
    // with one as written (what another process put there does not count).
    bool allProfilesWritten() const;
    // The work files of every stored run, including its own input files when
    // they lie in the work folder; after an abort also a profile the engine
    // reported written where there was none.
    void cleanupRun(bool aborted);
    // Ends the guard of every run's profile path and notes the file it made.
    void releaseGuards();
    // The file run 0 made; reported when no run is stored.
    QString firstProfileWritten(const QString& reported) const;
    // signalProfileCreationDone, with requestedProfilePath set meanwhile.
    void emitDone(const QString& path);

    MyThread m_thread;
    std::vector<RunFiles> m_runFiles;
    // Set by a successful start, cleared when the run's end event is handled.
    bool m_endPending;
    // Set while the done signal is emitted.
    QString m_requestedProfile;

    static ox_ProfilingThreadMgr* sInstance;
    static QMutex sMutexInstance;
};

#endif // OX_PROFILINGTHREADMGR_H
