#ifndef MYTHREAD_H
#define MYTHREAD_H

#include <memory>
#include <vector>

#include <mutex>

#include <QThread>

#include "MyThreadEvents.h"

class csSpectrum;
class TransferFunction;
struct MAKE_PROFILE_PREFS;
struct TARGET_DEFINITIONS;
struct EXPERT_SETTINGS;
struct transferFunction;

// Result code of a start in which no entry had its three paths: nothing ran.
static const int kMyThreadNothingRun = -32741;

// The thread on which camera profiles are computed. It holds numbered run
// entries, each with its own copies of every argument of the engine's
// makeProfile, runs every filled entry in order and posts MyTextEvent,
// MyProgressEvent and finally exactly one MyDoneEvent or MyAbortEvent to the
// receiver. Entries are changed only while the thread is idle. At most one
// MyThread runs at a time (the engine callbacks reach it through
// sActiveThread).
class MyThread : public QThread
{
public:
    // The engine entry; makeProfile unless a test sets a stand-in.
    typedef int (*MakeProfileFunction)(const char*, const char*, const char*, bool, bool, bool, bool, bool, bool,
                                       bool, int, const char*, const csSpectrum*, MAKE_PROFILE_PREFS*,
                                       const transferFunction*, void (*)(int, int), int (*)(),
                                       TARGET_DEFINITIONS*, EXPERT_SETTINGS*, const char*, const char*,
                                       const char*, const char*);

    explicit MyThread(QObject* receiver);
    ~MyThread() override;

    // Drops every entry and makes number empty ones; clears an earlier abort
    // request. False (nothing changed) while running or for a negative number.
    bool setNumberOfJobs(int number);
    // Fills entry pos with copies of the arguments; texts are zero-terminated
    // byte strings in the file-system encoding. Null optional arguments leave
    // their field empty. False (nothing changed) while running, without
    // entries, for a null path or camera name, or pos outside the entries.
    bool setProfileParams(int pos, const char* referenceDataPath, const char* measurementDataPath,
                          const char* profilePath, bool option1, bool option2, bool option3, bool option4,
                          bool option5, bool option6, bool option7, int deltaEFormula, const char* cameraName,
                          const csSpectrum* illuminantSpectrum, const MAKE_PROFILE_PREFS* preferences,
                          const TransferFunction* transferCurves, const TARGET_DEFINITIONS* targetDefinitions,
                          const EXPERT_SETTINGS* expertSettings, const char* workFolder, const char* copyrightText,
                          const char* imageInfo, const char* jobData);

    // Asks the run to stop; kept when asked before the run begins. Never waits.
    void abort();
    bool mustabort();
    // Posts a MyProgressEvent of ten times percent.
    void progress(int percent);
    // Posts the final event of a run.
    void done();

    void setMakeProfileFunction(MakeProfileFunction function);

    // Whether entry pos's engine call in the last run reported its profile
    // written (result 0). Read only while the thread is idle.
    bool profileWritten(int pos) const;

    static MyThread* sActiveThread;

protected:
    void run() override;

private:
    struct RunEntry;
    friend void myThreadProgressCallback(int completed, int total);
    friend int myThreadMustAbortCallback();

    QObject* receiver;
    // A standard mutex, so that ThreadSanitizer sees the lock.
    std::mutex abortMutex;
    bool abortRequested = false;
    int lastResult = 0;
    int numberOfJobs = 0;
    bool anyEntryRan = false;
    std::vector<std::unique_ptr<RunEntry>> entries;
    MakeProfileFunction makeProfileFunction;
};

// The engine's progress function: posts completed / total in thousandths,
// in steps of ten, to the active thread's receiver. A total of 0 or less is
// ignored.
void myThreadProgressCallback(int completed, int total);
// The engine's abort poll: 1 when the active thread was asked to stop.
int myThreadMustAbortCallback();

#endif // MYTHREAD_H
