#pragma once

#include <ctime>
#include <string>
#include <vector>

// Folders of the program. Every one follows HOME and the XDG variables; a
// folder path ends in "/" and is empty when it cannot be formed.
namespace platform {

// $HOME, else the user database's home folder; no trailing "/".
std::string homeFolder();
// $XDG_DATA_HOME when absolute, else <home>/.local/share; no trailing "/".
std::string dataHomeFolder();

// ICC profile folders: user ($XDG_DATA_HOME/icc/), local and system.
std::string userIccFolder();
std::string localIccFolder();
std::string systemIccFolder();
// The program's camera ICC profiles below the user ICC folder.
std::string cameraIccProfileFolder();
// DNG camera profiles; the one folder every module reads and writes.
std::string dcpFolder();
// Named standard profiles made by LittleCMS and kept as files:
// $XDG_CACHE_HOME/OstrelRAW/icc/ (default <home>/.cache/OstrelRAW/icc/).
std::string standardIccFolder();

// The private work folder: $XDG_RUNTIME_DIR/tmpostrel when that is set (and
// absolute), else <temp>/tmpostrel-<uid>. The path only; nothing is created.
std::string workFolderPath();
// Creates the work folder with mode 0700 when missing and checks it: refused
// (false, reason in error) when it is a symbolic link, not a folder, or
// belongs to another user. A folder of ours with a wider mode is narrowed.
bool preparePrivateWorkFolder(std::string* path, std::string* error = nullptr);

// This process's own folder in the work folder, <work folder>/run-<pid>, for
// the files that two copies of the program would otherwise write under the
// same names; run-<pid>-<n> when another process (the same pid in another PID
// namespace) holds the lock of run-<pid>. The path only; nothing is created.
std::string processWorkFolderPath();
// Prepares the work folder, then takes the first process folder whose lock
// (run-<pid>.lock beside it, never a link) no other process holds, creates
// it with mode 0700 and checks it the same way. The folder taken last, with
// the files in it, is removed when the process exits, as long as this
// process holds its lock.
bool prepareProcessWorkFolder(std::string* path, std::string* error = nullptr);

// Start-up clean-up of what crashed runs left: the process folders
// (run-<pid>, run-<pid>-<n>) in the work folder whose process is gone, and the
// temporary files of atomic writes (<name>.dcp.tmp<pid>.<n>, also .icc and
// .icm) in the profile folders whose pid is gone and that are older than
// startedAt (seconds since the epoch).
// Nothing else is touched and no link is followed. Returns what was removed.
int removeLeftovers(time_t startedAt);

// Whether name is <file><suffix>.XXXXXX (file not empty, X six ASCII
// letters of both cases): the name QSaveFile gives the temporary file of
// <file><suffix>.
bool isSaveTempName(const std::string& name, const std::string& suffix);
// Start-up clean-up of what a save through QSaveFile leaves when the program
// is killed in it: this user's regular files in folder whose name is
// isSaveTempName for one of suffixes and that were last changed before
// savedBefore (seconds since the epoch). Nothing else is touched and no link
// is followed. Returns what was removed.
int removeSaveTempFiles(const std::string& folder, const std::vector<std::string>& suffixes, time_t savedBefore);

} // namespace platform
