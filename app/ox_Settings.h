#ifndef OX_SETTINGS_H
#define OX_SETTINGS_H

#include <mutex>
#include <QString>
#include <QVariant>

class QSettings;

// The user's persistent choices: a process-wide singleton around the native
// per-user settings. One non-recursive mutex guards the singleton pointer and
// every call into the native store, so the store is safe from any thread.
// Fixed keys are stored as "/" + name.
class ox_Settings
{
public:
    static const double cDefaultColorDeltaEThresholdLower;
    static const double cDefaultColorDeltaEThresholdUpper;
    static const double cDefaultNeutralDeltaEThreshold;
    static const double cDefaultNeutralLightThreshold;
    static const double cDefaultNeutralChromaThreshold;
    static const double cDefaultOverallDeltaEThreshold;
    static const int cDefaultPickerRadius;

    // The singleton, created on first use; never null.
    static ox_Settings* instance();
    static bool hasInstance();
    // Deletes the singleton (if any); a later instance() makes a fresh one.
    static void destroyInstance();

    virtual ~ox_Settings();
    ox_Settings(const ox_Settings&) = delete;
    ox_Settings& operator=(const ox_Settings&) = delete;

    // Job display names joined by "|".
    QString autoJobsList() const;
    void setAutoJobsList(const QString& list);
    bool containsAutoJobsList() const;
    QString disabledJobsList() const;
    void setDisabledJobsList(const QString& list);
    bool containsDisabledJobsList() const;
    QString fixedJobsList() const;
    void setFixedJobsList(const QString& list);
    bool containsFixedJobsList() const;

    bool sortingJobsAuto() const;
    void setSortingJobsAuto(bool on);
    bool containsSortingJobsAuto() const;
    bool showIntro() const;
    void setShowIntro(bool on);
    bool containsShowIntro() const;

    // Quality thresholds. A stored value that is no finite number reads as
    // the default; a non-finite value is not stored.
    double colorDeltaEThresholdLower() const;
    void setColorDeltaEThresholdLower(double value);
    double colorDeltaEThresholdUpper() const;
    void setColorDeltaEThresholdUpper(double value);
    double neutralDeltaEThreshold() const;
    void setNeutralDeltaEThreshold(double value);
    double neutralLightThreshold() const;
    void setNeutralLightThreshold(double value);
    double neutralChromaThreshold() const;
    void setNeutralChromaThreshold(double value);
    double overallDeltaEThreshold() const;
    void setOverallDeltaEThreshold(double value);

    // Two-letter user-interface language; empty when none (or not two
    // letters) is stored. Anything but two letters is not stored.
    QString language() const;
    void setLanguage(const QString& language);
    QString lastJobID() const;
    void setLastJobID(const QString& id);
    int pickerRadius() const;
    void setPickerRadius(int radius);

    // Why changes are not kept on disk: None; Link (the settings file is a
    // link that is not followed: changes live in a private copy until the
    // program ends); NoPermission (the file or its folder may not be
    // written); NotSaved (a write failed otherwise, as on a full disk). A link
    // to a regular file of the user's own is followed and written through.
    enum class WriteProblem { None, Link, NoPermission, NotSaved };
    // Writes the changes made so far and tells the problem since the last
    // call (a link is told once); None afterwards.
    WriteProblem takeWriteProblem();
    // The errno behind the last NoPermission or NotSaved (EACCES, EROFS,
    // ENOSPC, EIO, ...); 0 when it could not be found.
    int writeError() const;
    // The settings file's path.
    QString fileName() const;
    // Whether changes last beyond this run (false for a link not followed).
    bool keepsChanges() const;
    // Reads what another copy of the program wrote since.
    void reload();

    // Pass-throughs with the key unchanged.
    bool contains(const QString& key) const;
    QVariant value(const QString& key, const QVariant& defaultValue) const;
    void setValue(const QString& key, const QVariant& value);
    void beginGroup(const QString& prefix);
    void endGroup();
    QString group() const;
    int beginReadArray(const QString& prefix);
    void beginWriteArray(const QString& prefix, int size);
    void endArray();
    void setArrayIndex(int i);
    void remove(const QString& key);

private:
    ox_Settings();

    QVariant read(const QString& name, const QVariant& defaultValue) const;
    void write(const QString& name, const QVariant& value);
    bool has(const QString& name) const;
    double readThreshold(const QString& name, double defaultValue) const;
    void writeThreshold(const QString& name, double value);

    static ox_Settings* sInstance;
    // Constant-initialised: usable before any dynamic initialisation.
    static std::mutex sMutexInstance;

    // Writes pending changes; false when they could not be written.
    bool syncChanges();

    QSettings* mSettings;
    QString mFileName;
    bool mLinked = false;
    bool mLinkTold = false;
    int mWriteError = 0;
};

#endif // OX_SETTINGS_H
