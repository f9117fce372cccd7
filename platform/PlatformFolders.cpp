#include "PlatformFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

const char kIccSub[] = "/icc/";
const char kLocalIcc[] = "/usr/local/share/color/icc/";
const char kSystemIcc[] = "/usr/share/color/icc/";
const char kCameraIccSub[] = "Korvelmark Profiles/Camera Profiles/";
const char kDcpSub[] = "/OstrelRAW/CameraProfiles/";
const char kStandardIccSub[] = "/OstrelRAW/icc/";
const char kWorkName[] = "tmpostrel";
const mode_t kWorkMode = 0700;
const char kProcessFolderPrefix[] = "/run-";

std::string absoluteEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || v[0] != '/')
        return std::string();
    std::string s(v);
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Creates folder with the work mode when missing; refused when it is a
// symbolic link, not a folder or another user's. A wider mode is narrowed.
bool preparePrivateFolder(const std::string& folder, std::string* error)
{
    if (::mkdir(folder.c_str(), kWorkMode) != 0 && errno != EEXIST)
        return fail(error, "cannot create " + folder + ": " + std::strerror(errno));
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0)
        return fail(error, "cannot inspect " + folder + ": " + std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return fail(error, folder + " is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return fail(error, folder + " is not a folder");
    if (st.st_uid != geteuid())
        return fail(error, folder + " belongs to another user");
    if ((st.st_mode & 07777) != kWorkMode && ::chmod(folder.c_str(), kWorkMode) != 0)
        return fail(error, "cannot restrict " + folder + ": " + std::strerror(errno));
    return true;
}

// The process folder to remove at exit: plain storage, still there when the
// exit handler runs.
std::mutex sProcessFolderMutex;
char sProcessFolder[PATH_MAX] = {};

// Exit handler: the files of the process folder (it holds no folders), then
// the folder itself. Nothing below it is followed.
void removeProcessFolder()
{
    std::lock_guard<std::mutex> lock(sProcessFolderMutex);
    if (!sProcessFolder[0])
        return;
    if (DIR* dir = ::opendir(sProcessFolder)) {
        const int fd = ::dirfd(dir);
        while (const struct dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(dir);
    }
    ::rmdir(sProcessFolder);
    sProcessFolder[0] = '\0';
}

} // namespace

std::string homeFolder()
{
    std::string home = absoluteEnv("HOME");
    if (!home.empty())
        return home;
    long bufSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(bufSize > 0 ? size_t(bufSize) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

std::string dataHomeFolder()
{
    std::string data = absoluteEnv("XDG_DATA_HOME");
    if (!data.empty())
        return data;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string userIccFolder()
{
    const std::string data = dataHomeFolder();
    return data.empty() ? std::string() : data + kIccSub;
}

std::string localIccFolder() { return kLocalIcc; }

std::string systemIccFolder() { return kSystemIcc; }

std::string cameraIccProfileFolder()
{
    const std::string user = userIccFolder();
    return user.empty() ? std::string() : user + kCameraIccSub;
}

std::string dcpFolder()
{
    const std::string data = dataHomeFolder();
    return data.empty() ? std::string() : data + kDcpSub;
}

std::string standardIccFolder()
{
    std::string cache = absoluteEnv("XDG_CACHE_HOME");
    if (cache.empty()) {
        const std::string home = homeFolder();
        if (home.empty())
            return std::string();
        cache = home + "/.cache";
    }
    return cache + kStandardIccSub;
}

std::string workFolderPath()
{
    const std::string runtime = absoluteEnv("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime + "/" + kWorkName;
    std::string temp = absoluteEnv("TMPDIR");
    if (temp.empty())
        temp = "/tmp";
    if (temp == "/")
        temp.clear();
    return temp + "/" + kWorkName + "-" + std::to_string(unsigned(getuid()));
}

bool preparePrivateWorkFolder(std::string* path, std::string* error)
{
    const std::string folder = workFolderPath();
    if (!preparePrivateFolder(folder, error))
        return false;
    if (path)
        *path = folder + "/";
    return true;
}

std::string processWorkFolderPath()
{
    return workFolderPath() + kProcessFolderPrefix + std::to_string(long(getpid()));
}

bool prepareProcessWorkFolder(std::string* path, std::string* error)
{
    if (!preparePrivateWorkFolder(nullptr, error))
        return false;
    const std::string folder = processWorkFolderPath();
    if (folder.size() >= sizeof sProcessFolder)
        return fail(error, folder + " is too long");
    if (!preparePrivateFolder(folder, error))
        return false;
    {
        std::lock_guard<std::mutex> lock(sProcessFolderMutex);
        if (folder != sProcessFolder) {
            static const bool registered = std::atexit(removeProcessFolder) == 0;
            (void)registered;
            std::memcpy(sProcessFolder, folder.c_str(), folder.size() + 1);
        }
    }
    if (path)
        *path = folder + "/";
    return true;
}

} // namespace platform
