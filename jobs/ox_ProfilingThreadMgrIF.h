#ifndef OX_PROFILINGTHREADMGRIF_H
#define OX_PROFILINGTHREADMGRIF_H

#include <QObject>
#include <QString>

// The process-wide profiling thread as the shot view sees it: whether a run is
// going, its abort, and the four signals that report a run (on the GUI
// thread, in the order the thread posted its events).
class ox_ProfilingThreadMgrIF : public QObject
{
    Q_OBJECT

public:
    // The one manager, created on first use (ox_ProfilingThreadMgr::instance).
    static ox_ProfilingThreadMgrIF* instance();
    // Aborts a running run, waits for it and deletes the manager.
    static void destroyInstance();

    ~ox_ProfilingThreadMgrIF() override = default;

    // True from a successful start until the run's end has been reported.
    virtual bool threadIsRunning() const = 0;
    // Asks a running run to stop; nothing when idle.
    virtual void threadAbort() = 0;
    // While signalProfileCreationDone is emitted: the profile path the run
    // was to write (empty otherwise). The path reported done differs when
    // something else was put there during the run: that is kept, and the new
    // profile beside it.
    virtual QString requestedProfilePath() const = 0;

signals:
    // 0.0 to 1.0 in steps of 0.01.
    void signalProfileCreationProgress(double value);
    void signalProfileCreationDone(const QString& profilePath);
    // The engine's result code (never 0).
    void signalProfileCreationError(int code);
    void signalProfileCreationAborted();
};

#endif // OX_PROFILINGTHREADMGRIF_H
