/*
 * Runs prepared makeProfile calls one after another on a worker thread and reports to a receiver
 * through posted events. setNumberOfJobs makes empty entries, setProfileParams fills them, and
 * run() then works through them until a call fails or an abort request is seen, leaving the
 * closing event to done(). The engine's callbacks have no context argument, so they find the
 * thread through sActiveThread, which run() sets and clears. abortMutex guards the abort flag; the
 * entries have no lock and rely on the isRunning() checks.
 */
#include "MyThread.h"

#include <new>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "ColorSync_Utils.h"
#include "RunRecords.h"
#include "TransferFunction.h"
#include "csSpectrum.h"

namespace {

const int kOptionCount = 7;
// makeProfile's formula number when none is given (the engine takes 2).
const int kNoFormula = -1;

// A copy of a zero-terminated byte string; null stays null.
QByteArray copyText(const char* text) { return text ? QByteArray(text) : QByteArray(); }

// constData() of a null QByteArray points to an empty string, so null must be restored here for
// the engine to see a missing text.
const char* textOrNull(const QByteArray& text) { return text.isNull() ? nullptr : text.constData(); }

// Null means either no source record or no memory, so the caller must look at the source pointer
// to tell them apart.
template <typename T> std::unique_ptr<T> copyRecord(const T* record)
{
    return record ? std::unique_ptr<T>(new (std::nothrow) T(*record)) : std::unique_ptr<T>();
}

} // namespace

// The arguments of one engine call, owned by the thread.
struct MyThread::RunEntry {
    QByteArray referenceDataPath;
    QByteArray measurementDataPath;
    QByteArray profilePath;
    bool options[kOptionCount] = {false, false, false, false, false, false, false};
    int deltaEFormula = kNoFormula;
    QByteArray cameraName;
    std::unique_ptr<csSpectrum> illuminantSpectrum;
    std::unique_ptr<MAKE_PROFILE_PREFS> preferences;
    std::unique_ptr<TransferFunction> transferCurves;
    std::unique_ptr<TARGET_DEFINITIONS> targetDefinitions;
    std::unique_ptr<EXPERT_SETTINGS> expertSettings;
    QByteArray workFolder;
    QByteArray copyrightText;
    QByteArray imageInfo;
    QByteArray jobData;
    // The engine reported this entry's profile written in the last run.
    bool written = false;

    bool filled() const
    {
        // Tests for null, not for empty: a path given as "" counts as filled. Entries fresh from
        // setNumberOfJobs fail this test.
        return !referenceDataPath.isNull() && !measurementDataPath.isNull() && !profilePath.isNull();
    }
};

MyThread* MyThread::sActiveThread = nullptr;

MyThread::MyThread(QObject* receiver) : QThread(nullptr), receiver(receiver), makeProfileFunction(&makeProfile) {}

// Defined here because destroying the entries needs the complete RunEntry, which the header only
// declares.
MyThread::~MyThread() = default;

void MyThread::setMakeProfileFunction(MakeProfileFunction function)
{
    if (!isRunning() && function)
        makeProfileFunction = function;
}

bool MyThread::setNumberOfJobs(int number)
{
    if (isRunning() || number < 0)
        return false;
    // Built aside and swapped in last, so that a failed entry allocation leaves the old entries in
    // place.
    std::vector<std::unique_ptr<RunEntry>> fresh;
    fresh.reserve(size_t(number));
    for (int i = 0; i < number; ++i) {
        std::unique_ptr<RunEntry> entry(new (std::nothrow) RunEntry);
        if (!entry)
            return false;
        fresh.push_back(std::move(entry));
    }
    entries.swap(fresh);
    numberOfJobs = number;
    // A new run is being prepared: an earlier request to stop is stale.
    std::lock_guard<std::mutex> lock(abortMutex);
    abortRequested = false;
    return true;
}

bool MyThread::setProfileParams(int pos, const char* referenceDataPath, const char* measurementDataPath,
                                const char* profilePath, bool option1, bool option2, bool option3, bool option4,
                                bool option5, bool option6, bool option7, int deltaEFormula, const char* cameraName,
                                const csSpectrum* illuminantSpectrum, const MAKE_PROFILE_PREFS* preferences,
                                const TransferFunction* transferCurves, const TARGET_DEFINITIONS* targetDefinitions,
                                const EXPERT_SETTINGS* expertSettings, const char* workFolder,
                                const char* copyrightText, const char* imageInfo, const char* jobData)
{
    if (isRunning() || numberOfJobs == 0 || !profilePath || !measurementDataPath || !referenceDataPath ||
        !cameraName || pos < 0 || pos >= numberOfJobs)
        return false;

    // A separate entry is filled and moved in at the end, so a refusal keeps the old one.
    // Replacing it also resets written to false.
    std::unique_ptr<RunEntry> entry(new (std::nothrow) RunEntry);
    if (!entry)
        return false;
    entry->referenceDataPath = copyText(referenceDataPath);
    entry->measurementDataPath = copyText(measurementDataPath);
    entry->profilePath = copyText(profilePath);
    const bool options[kOptionCount] = {option1, option2, option3, option4, option5, option6, option7};
    for (int i = 0; i < kOptionCount; ++i)
        entry->options[i] = options[i];
    entry->deltaEFormula = deltaEFormula;
    entry->cameraName = copyText(cameraName);
    entry->illuminantSpectrum = copyRecord(illuminantSpectrum);
    entry->preferences = copyRecord(preferences);
    entry->transferCurves = copyRecord(transferCurves);
    entry->targetDefinitions = copyRecord(targetDefinitions);
    entry->expertSettings = copyRecord(expertSettings);
    // For the spectrum and the curves a non-null copy is not enough: its count must match too. A
    // source of 3 curves whose copy reports 0 is refused.
    if ((illuminantSpectrum && (!entry->illuminantSpectrum || entry->illuminantSpectrum->num_ !=
                                                                   illuminantSpectrum->num_)) ||
        (preferences && !entry->preferences) ||
        (transferCurves && (!entry->transferCurves || entry->transferCurves->count() != transferCurves->count())) ||
        (targetDefinitions && !entry->targetDefinitions) || (expertSettings && !entry->expertSettings))
        return false;
    entry->workFolder = copyText(workFolder);
    entry->copyrightText = copyText(copyrightText);
    entry->imageInfo = copyText(imageInfo);
    entry->jobData = copyText(jobData);
    entries[size_t(pos)] = std::move(entry);
    return true;
}

void MyThread::run()
{
    // An abort asked for before the run began is kept: it is cleared only
    // when a new run is prepared (setNumberOfJobs) or after a run ended.
    {
        std::lock_guard<std::mutex> lock(abortMutex);
        sActiveThread = this;
    }
    // lastResult is not reset here; this flag tells done() whether it belongs to the present run.
    anyEntryRan = false;
    // Cleared for all entries up front, because the loop below can end early and later entries
    // would keep the previous run's answer.
    for (const std::unique_ptr<RunEntry>& entry : entries)
        entry->written = false;
    for (int i = 0; i < numberOfJobs; ++i) {
        RunEntry& e = *entries[size_t(i)];
        if (!e.filled())
            continue;
        if (mustabort())
            break;
        QCoreApplication::postEvent(receiver, new MyTextEvent(QFile::decodeName(e.profilePath)));

        transferFunction transfer = {0, 0, nullptr};
        // Holds pointers into the entry's own curves, so both must live until the engine call
        // returns. Without curves, or without memory for this table, the engine gets the zeroed
        // transfer.
        std::unique_ptr<unsigned short*[]> curves;
        const TransferFunction* tf = e.transferCurves.get();
        if (tf && tf->count() > 0 && tf->size() > 0) {
            curves.reset(new (std::nothrow) unsigned short*[size_t(tf->count())]);
            if (curves) {
                for (int j = 0; j < tf->count(); ++j)
                    curves[size_t(j)] = const_cast<unsigned short*>(tf->transferFunction(j));
                transfer.curveCount = unsigned(tf->count());
                transfer.entries = unsigned(tf->size());
                transfer.curves = curves.get();
            }
        }

        lastResult = makeProfileFunction(
            e.referenceDataPath.constData(), e.measurementDataPath.constData(), e.profilePath.constData(),
            e.options[0], e.options[1], e.options[2], e.options[3], e.options[4], e.options[5], e.options[6],
            e.deltaEFormula, e.cameraName.constData(), e.illuminantSpectrum.get(), e.preferences.get(), &transfer,
            myThreadProgressCallback, myThreadMustAbortCallback, e.targetDefinitions.get(), e.expertSettings.get(),
            textOrNull(e.workFolder), textOrNull(e.copyrightText), textOrNull(e.imageInfo), textOrNull(e.jobData));
        anyEntryRan = true;
        // Only 0 counts as written, and another result ends the run. With three filled entries and
        // results 0 and 5, the first is written, the third is not tried and done() reports 5.
        e.written = lastResult == 0;
        if (lastResult != 0)
            break;
    }
    // Must come before the flag is cleared, since done() reads it to choose the event. A request
    // made during the last call still gives MyAbortEvent, even if that profile was written.
    done();
    std::lock_guard<std::mutex> lock(abortMutex);
    sActiveThread = nullptr;
    abortRequested = false;
}

bool MyThread::profileWritten(int pos) const
{
    // False until the thread has finished. The closing event is posted from inside run(), so a
    // receiver reacting to it should wait() for the thread before asking.
    return !isRunning() && pos >= 0 && size_t(pos) < entries.size() && entries[size_t(pos)]->written;
}

void MyThread::abort()
{
    std::lock_guard<std::mutex> lock(abortMutex);
    abortRequested = true;
}

bool MyThread::mustabort()
{
    std::lock_guard<std::mutex> lock(abortMutex);
    return abortRequested;
}

// 37 becomes 370. Nothing is clamped here, so percent must already lie in 0 to 100.
void MyThread::progress(int percent) { QCoreApplication::postEvent(receiver, new MyProgressEvent(percent * 10)); }

void MyThread::done()
{
    if (mustabort()) {
        QCoreApplication::postEvent(receiver, new MyAbortEvent);
        return;
    }
    // A start in which nothing ran made no profile: a failure, never success.
    const int code = anyEntryRan ? lastResult : kMyThreadNothingRun;
    QString path;
    // Only the first entry's path is reported, however many ran; it stays empty when that entry
    // was never filled.
    if (code == 0 && !entries.empty() && !entries[0]->profilePath.isNull())
        path = QDir::fromNativeSeparators(QFile::decodeName(entries[0]->profilePath));
    QCoreApplication::postEvent(receiver, new MyDoneEvent(code, path));
}

void myThreadProgressCallback(int completed, int total)
{
    MyThread* thread = MyThread::sActiveThread;
    if (!thread || total <= 0)
        return;
    const double fraction = double(completed) / double(total);
    // Truncating before the last factor gives the steps of ten: 1 of 3 is 33.3 percent, then 33,
    // then 330. The clamp below turns 5 of 4, which is 1250, into 1000.
    int value = int(fraction * 100.0) * 10;
    value = qBound(0, value, 1000);
    QCoreApplication::postEvent(thread->receiver, new MyProgressEvent(value));
}

int myThreadMustAbortCallback()
{
    MyThread* thread = MyThread::sActiveThread;
    if (!thread)
        return 0;
    return thread->mustabort() ? 1 : 0;
}
