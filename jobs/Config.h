#ifndef CONFIG_H
#define CONFIG_H

#include <QString>

#include "ConfigIF.h"

class Config : public ConfigIF
{
public:
    Config();
    ~Config() override = default;

    // The one Config, created (empty) on first call, never destroyed.
    static Config* instance();

    // Stores the copyright text, templates + "/References",
    // templates + "/Illuminants" and, as the work folder, the platform's
    // private work folder (the temp folder is not used for it: work files
    // never go to a shared folder). Creates nothing.
    void setPaths(const QString& tempPath, const QString& templatesPath, const QString& copyright) override;
    const QString& copyRightStr() const override { return mCopyright; }
    const QString& referencePath() const override { return mReferencePath; }
    const QString& illuminantsPath() const override { return mIlluminantsPath; }
    const QString& vessikPath() const override { return mWorkPath; }

    // Patch-grid file of a shot: work folder + "/" + the shot's complete base
    // name (shortened to fit a file name) + "-" + 8 hex digits of a hash of its
    // absolute path + ".rst". The work folder is made private (0700, ours, no
    // link) first; when it cannot be, or before setPaths, result is empty and
    // the caller must not save.
    static void makeRestoreName(const QString& shotPath, QString& result);
    // The same with ".log".
    static void makeLogName(const QString& shotPath, QString& result);

private:
    static Config* sInstance;

    QString mCopyright;
    QString mReferencePath;
    QString mIlluminantsPath;
    QString mWorkPath;
};

#endif // CONFIG_H
