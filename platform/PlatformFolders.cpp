#include "PlatformFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    if (path)
        *path = folder + "/";
    return true;
}

} // namespace platform
