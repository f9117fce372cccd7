#pragma once

#include <ctime>

#include <QString>

// Qt forms of the program's folders (see PlatformFolders.h); every folder
// path ends in "/" and is empty when it cannot be formed.
namespace platform {

QString userIccFolderPath();
QString localIccFolderPath();
QString systemIccFolderPath();
QString cameraIccProfileFolderPath();
QString dcpFolderPath();

// $XDG_DATA_HOME/Korvelmark Jobs/Jobs OstrelRAW/ and the folders in it.
QString jobsBaseFolderPath();
QString jobsFolderPath();
QString templatesFolderPath();
QString targetsFolderPath();
QString filmCurvesFolderPath();
QString illuminantsFolderPath();
QString setsFolderPath();
QString referencesFolderPath();
// Creates the jobs base folder, Jobs, Templates and the template folders with
// all parents; false (reason in error) when one cannot be made.
bool createJobFolders(QString* error = nullptr);

// The private work folder, created with mode 0700; empty (reason in error)
// when it is a symbolic link, not a folder or another user's.
QString privateWorkFolderPath(QString* error = nullptr);
// This process's own folder in the private work folder (see
// prepareProcessWorkFolder), created and checked; empty (reason in error)
// when it cannot be had.
QString privateProcessFolderPath(QString* error = nullptr);

// Start-up clean-up of QSaveFile's temporary files left by a killed save
// (see removeSaveTempFiles) in the program's own folders: jobs and sets
// (".xml"), DNG profiles (".dcp"), camera ICC profiles (".icc", ".icm") and
// the standard profiles (".icc"). Returns what was removed.
int removeStaleSaveFiles(time_t savedBefore);

} // namespace platform
