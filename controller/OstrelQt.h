#ifndef OSTRELQT_H
#define OSTRELQT_H

#include <vector>

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QQmlPropertyMap>
#include <QString>
#include <QStringList>
#include <QTime>

#include "kvlr_ColorProfileIF.h"

class CppImageWidget;
class CppZoomedArea;
class ox_Job;
class ox_JobListIF;
class ox_targetInfo;
class QUrl;

// The one controller between the QML user interface and the rest of the
// program (OstrelSingleton). The QML calls its invokable slots, listens to its
// signals and reads its nine property maps, published as context properties
// at start-up. It owns the job list, the default job and the available
// targets, points to the current job (the default job stands in while there
// is none) and to the workbench and loupe items that the QML creates. A map
// key exists from its first insertion here; the QML assigns existing keys
// only. GUI thread only.
class OstrelQt : public QObject
{
    Q_OBJECT

public:
    // Plain members only: runs before any application object exists.
    explicit OstrelQt(QObject* parent = nullptr);
    // Forgets the jobs and items it points to and deletes the available targets.
    ~OstrelQt() override;

    // One-time set-up: default job, ratios and maps, the jobs folder, the job
    // list with its disabled list and orders, sets, targets, the comparison
    // list and the current job's first keys. applicationPath is the program
    // as started (argv[0]).
    void init(const QString& applicationPath);
    // End of the program, after the QML is gone: forgets the QML items, stops
    // a running profile run and every running load and waits for them.
    void shutdown();

    void initRatios();
    void initProperties();
    // value * ratio, truncated, at least 2.
    int applyRatio(int value) const;
    // value * fontRatio, truncated.
    int applyFontRatio(int value) const;

    // The job the pages work on: the current job, else the default job.
    ox_Job* job() const;
    ox_Job* currentJobPtr() const { return m_currentJob; }
    ox_Job* defaultJob() const { return m_defaultJob; }
    ox_JobListIF* jobList() const { return m_jobList; }
    // The QML items store themselves here; the controller never owns them.
    CppImageWidget* imageWidget() const { return m_imageWidget; }
    void setImageWidget(CppImageWidget* item) { m_imageWidget = item; }
    CppZoomedArea* zoomedArea() const { return m_zoomedArea; }
    void setZoomedArea(CppZoomedArea* item) { m_zoomedArea = item; }
    QMutex& mutex() { return m_mutex; }

    // Alerts: a debug line, then the title and the message keys of
    // "currentJob"; the QML shows the dialog while the title is not empty.
    void alertCritical(const QString& title, const QString& message);
    void alertWarning(const QString& title, const QString& message);
    void alertInformation(const QString& title, const QString& message);
    // A shot that is not taken or does not load: a log line, then
    // shotRefused, which the window shows over whatever page is up.
    void refuseShot(const QString& title, const QString& message);
    // Opens the address with the desktop's program for it; when the desktop
    // cannot, the window shows the file's path (or the address) instead.
    bool openOrShowPath(const QUrl& url);
    // The desktop did not open or reveal that file: fileNotOpened shows its path.
    void pathNotOpened(const QString& path);

    // Job list set-up and stored orders.
    void OldGui_initJobs(const QString& applicationPath);
    // Jobs UI XML of all jobs (or of the enabled ones) in list order.
    QString parseJobs(bool onlyEnabled) const;
    void saveDisabledJobsList(bool initial);
    void loadAndApplyDisabledJobsList();
    // A settings change that was not kept on disk is said (alert).
    void reportSettingsProblem();

    // Tolerance limits of the hover card and the loupe's first state.
    void initPatchInfo();
    void initColorPicker();
    // Set names of the sets folder joined by "|".
    QString parseSets() const;
    // Available targets: one entry per template of the templates' "Targets" folder.
    void parseAvailableTargets();
    void freeAllTargets();
    QString makeAllTargetsUIXMLString();
    int firstSelectedTargetIndex() const;
    const std::vector<ox_targetInfo*>& availableTargets() const { return m_availableTargets; }
    // Installed profiles for comparison with the current job's output.
    void makeCompareProfilesList();
    // qaPatchInfo.comparedProfile: the compared profile's name while the comparison is on, else empty.
    void publishComparedProfile();
    // The profile just created: shown when the comparison is off, preselected for comparison.
    void setCreatedProfile(const QString& path);
    // The first available target of that name, or null.
    ox_targetInfo* findTargetObject(const QString& name) const;
    // Points the available targets at the job's reference files (in memory only).
    void overwriteAllTargetReferenceFilesWithJob(ox_Job* job);
    // Adds the named target to the job or raises its multiplicity (select), or
    // lowers it or removes the target (unselect); then republishes the job's keys.
    void setSelectTarget(const QString& name, bool select);

    // The first job of that display name with its list position and the number
    // of enabled jobs before it; null with both -1 when absent.
    ox_Job* findJob(const QString& name, int& index, int& enabledIndex) const;

signals:
    void sortingJobsChanged();
    void imagePreLoaded();
    void imageLoaded();
    void currentJobIndexChanged();
    void currentJobNameChanged();
    void currentJobReset();
    void currentJobLostFocus();
    void setShowIntroMessage(bool show);
    void targetSelectionCompleted();
    void shotRefused(QString title, QString message);
    // The desktop did not open this file or address: the window shows it, selectable.
    void fileNotOpened(QString path);

public slots:
    // Current job (the pages call setCurrentJob, then refreshCurrentJob4UI when it returns true).
    void processCommandLineArgs();
    bool setCurrentJob(QString name, QString origin, bool force);
    bool setCurrentEnabledJobByIndex(int index, QString origin, bool force);
    void signalCurrentJobLostFocus();
    void refreshCurrentJob4UI();
    void resetRuntime(bool imageOnly, bool updateUI);
    void catchC1TifProgress(double value);
    void catchImageProgress(double value);
    void catchImageLoading(bool loading);

    // Targets of the current job.
    int targetMultiplicity(QString name);
    void targetSelected(QString name);
    void targetUnselected(QString name);
    void changeTargetReferenceFile(QString targetName, QString url);
    QString getCustomIlluminants();
    QString getTargetTint(QString jobName, int targetIndex);

    // Shots of the current job.
    bool selectNextTarget4Drop();
    void dropC1Tif(QString path);
    void dropShot(QString shotPath);
    void selectTarget4Profiling(int index);
    // index counts from 0 (the shots XML numbers its entries from 1).
    void loadShot4Profiling(int index);
    void readyToSelectNextTarget();

    void showIntroMenuActivated(bool show);
    void openPDFManual();
    bool isVersionOstrelRaw();
    QString versionStr(int decimals);
    bool isIntroEnabled();
    void setEnabledIntro(bool show);
    // The window shows (true) or has left (false) the intro; a shot from the
    // command line waits until the intro is left.
    void setIntroShown(bool shown);
    void menuAction_Preferences();
    void menuAction_switchIntro();
    void menuAction_CheckForUpdates();
    void menuAction_Support();
    void menuAction_About();
    bool isQMLMenuEnabled();
    void setCurrentJobToUI();
    void setTargets4UIAnimation(int previous, int current);
    void selectedProfileCompareChanged(QString profileName);
    // Profile names and the comparison (output tag "DCP", "C1", "ICC" or empty).
    void setProfileNameTag(QString tag);
    // The full name; its first prefixLength characters are the fixed prefix.
    void setProfileName(QString profileName, int prefixLength);
    // Whether the current job's profile folder holds that name with the job's
    // extension; false without a current job or for a name that cannot be a file name.
    bool doesProfileExist(QString profileName);
    void setCompareProfileActiveChecked(bool active);
    // Shows the created profile selected in the file manager (the argument is not used).
    void showProfileInFinder(QString profileName);
    void storePreviousMainTitle(QString title);
    QString getPreviousMainTitle();
    void helpFilmCurveExtraction();
    void catchDeltaEThresholdsChanged();
    void loadAndApplySortedJobsList(bool refreshUI);
    QStringList buildDefaultSortList();
    bool checkSortedListIntegrity(QStringList& list);
    void saveSortedJobsList();
    bool isSortingJobsAuto();
    void loadOptions();
    void saveOptions();
    int refWidth();
    int refHeight();
    void lockApplicationSize(bool lock);
    void refreshJobs4UI();

    // Job list management: enable, order, move, save, duplicate, reload, delete.
    void jobEnabled(QString name);
    void jobDisabled(QString name);
    // False when nothing was saved (refused name, file not written); the alert says why.
    bool saveCurrentJob(bool isC1InsteadOfDCP);
    bool doesJobExist(QString name);
    // File names of job files that cannot be read, joined by ", " (left out of the list, never written).
    QString unreadableJobFiles();
    // Template and set files left out of their lists (names that are no text,
    // a second template of a chart's name, a set not named "*.xml"), as
    // "Targets/<file>" and "Sets/<file>" joined by ", ".
    QString unreadableTemplateAndSetFiles();
    // A settings file set aside at start (not a regular file, or far too large); empty when none.
    QString settingsFilesSetAside();
    bool isJobModified(QString name);
    bool isJobD65StdAWithoutSpectral(QString name);
    // The current job (else the default job) asks for D65 and Std. Illuminant A
    // but has more than one chart; the argument is not used.
    bool isJobD65StdAWithSeveralCharts(QString name);
    bool duplicateJob(QString name, QString newName);
    void deleteJob(QString name);
    void reloadJob(QString name);
    void setSortingJobsAuto(bool isAuto);
    void applySortedJobsList(bool refreshUI, bool onlyIfChanged);
    void movedJobReset();
    void movedJobPrepare(QString jobName, int indexFrom, int indexTo);
    void movedJobNow();
    void movedJob(QString jobName, int indexFrom, int indexTo);
    void justUsedJob(QString jobName);

    // Expert settings, their locks and the job information of the job.
    void expertParamChanged(QString name, QString value, bool temporaryChange);
    void expertParamLockChanged(QString name, bool locked);
    void infoParamChanged(QString name, QString value);
    bool isExpertModeLocked();

    // Expert-settings sets (files of the sets folder).
    void applySet(QString name);
    // False when the set was not written (the alert says why).
    bool saveSet(QString name);
    bool duplicateSet(QString name, QString newName);
    bool doesSetExist(QString name);
    void deleteSet(QString name);
    void clearTemporaries();

    // The hover card and the colour-picker loupe.
    void catchPatchInfo(bool show, int x, int y, bool isGrey, const QColor& refColor, const QColor& profColor,
                        double refL, double refA, double refB, double refC, double refH, double profL,
                        double profA, double profB, double profC, double profH, double delL, double delA,
                        double delB, double delC, double delH, double delE, double avgDE, double maxDE);
    void catchColorPicker(int x, int y);
    void toggleColorPicker(bool selectedColor);
    void hideColorPicker();
    void setProfilingStage(QString stage);
    QString getProfilingStage();
    bool isChartImageFileICC();

private:
    void alert(const char* word, const QString& titleKey, const QString& messageKey, const QString& title,
               const QString& message);
    // Sorts the job list by the active order.
    void sortJobs();
    // The job's expert-settings keys, target count, targets and current target's shots.
    void publishJobTargets(ox_Job* j, int currentTarget);
    void publishExpertKeys(ox_Job* j);
    // The expert-settings UI XML and lock keys of the job (set name and information not included).
    void publishExpertSettings(ox_Job* j);
    // Unbinds the workbench item, forgets the current job and deletes the job list with its jobs.
    void clearJobsList();
    // clearJobsList, then a new list read from the jobs folder.
    void rebuildJobsList();
    // Writes the set file newName from the job's expert settings; false (alert raised) when refused or not written.
    bool writeSetFile(const QString& newName);

public:
    // Job display names in most-recently-used order ("autoJobsList") and in
    // the user's order ("fixedJobsList").
    QStringList autoSortedList;
    QStringList fixedSortedList;
    // The disabled list as this copy last read or stored it: what it changed
    // since is merged into what another copy may have stored meanwhile.
    QStringList storedDisabledList;
    // The job list follows autoSortedList (true) or fixedSortedList.
    bool sortingJobsAuto;
    // The orders were stored and the job lists wait to be republished.
    bool sortedListChanged;
    QString movedJobName;
    int movedJobFrom;
    int movedJobTo;
    bool commandLineProcessed;
    bool introShown = false;
    // The command line's shot waits for the intro to be left.
    bool commandLineWaiting = false;
    double ratio;
    double fontRatio;
    double dpi;
    double referenceWidth;
    double referenceHeight;

private:
    ox_JobListIF* m_jobList;

public:
    // The property maps, published under these names.
    QQmlPropertyMap props;
    QQmlPropertyMap currentJob;
    QQmlPropertyMap allJobs;
    QQmlPropertyMap allEnabledJobs;
    QQmlPropertyMap allTargets;
    QQmlPropertyMap allSets;
    QQmlPropertyMap allProfiles;
    QQmlPropertyMap qaPatchInfo;
    QQmlPropertyMap qaColorPicker;

private:
    bool saveCurrentJobAs(const QString& name, const QString& path, bool isC1InsteadOfDCP, QString* error);

    ox_Job* m_currentJob;
    ox_Job* m_defaultJob;
    CppImageWidget* m_imageWidget;
    CppZoomedArea* m_zoomedArea;

public:
    QString createdProfilePath;
    QString compareProfilePath;
    bool compareActive;
    kvlr_ColorProfileIF::ProfileList compareProfilesList;

private:
    QMutex m_mutex;
    std::vector<ox_targetInfo*> m_availableTargets;
    // The reference file each available target's template names, by target name.
    QHash<QString, QString> m_templateReferences;
    QStringList m_unlistedTemplateFiles;

public:
    QString previousMainTitle;
    QString profileNameTag;
    bool currentJobRefreshed;
    bool afterSaveBlock;
    QTime afterSaveTimer;
    QString profilingStage;
};

// The one controller of the process, constructed before main.
extern OstrelQt OstrelSingleton;

#endif // OSTRELQT_H
