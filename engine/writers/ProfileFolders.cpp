#include "ProfileFolders.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlatformFiles.h"
#include "PlatformFolders.h"

namespace {

// Maker subfolders of the user profile folder, by kind (index 0 unused).
const char* const kMakerSubfolders[] = {
    nullptr,
    "Korvelmark Profiles/Monitor Profiles/",
    "Korvelmark Profiles/Monitor Profiles/Emulation Profiles/",
    "Korvelmark Profiles/Camera Profiles/",
    "Korvelmark Profiles/Scanner Profiles/",
    "Korvelmark Profiles/Printer Profiles/",
    "Korvelmark Profiles/ColorSpace Profiles/",
};
const int kMakerKinds = int(sizeof kMakerSubfolders / sizeof kMakerSubfolders[0]);
const int kMaxTempAttempts = 100;

// A profile file being written: its temporary file and the target it
// replaces when the stream is closed without a failure.
struct ProfileFileCookie {
    int fd;
    bool failed;
    std::string tempPath;
    std::string targetPath;
    // The errno of a failed write; 0 for a file discarded by its writer.
    int writeError;
};

std::mutex sOpenFilesMutex;
std::vector<std::pair<FILE*, ProfileFileCookie*>> sOpenFiles;
std::atomic<unsigned> sTempCounter {0};

// The cookie of an open profile file; the caller holds sOpenFilesMutex.
ProfileFileCookie* cookieOfLocked(FILE* file)
{
    for (const auto& entry : sOpenFiles)
        if (entry.first == file)
            return entry.second;
    return nullptr;
}

bool isProfileFile(FILE* file)
{
    std::lock_guard<std::mutex> lock(sOpenFilesMutex);
    return cookieOfLocked(file) != nullptr;
}

void forgetCookie(ProfileFileCookie* c)
{
    std::lock_guard<std::mutex> lock(sOpenFilesMutex);
    for (size_t i = 0; i < sOpenFiles.size(); ++i) {
        if (sOpenFiles[i].second == c) {
            sOpenFiles.erase(sOpenFiles.begin() + long(i));
            return;
        }
    }
}

// Marks an open profile file as failed: closing it removes it.
bool markFailed(FILE* file)
{
    std::lock_guard<std::mutex> lock(sOpenFilesMutex);
    ProfileFileCookie* c = cookieOfLocked(file);
    if (c)
        c->failed = true;
    return c != nullptr;
}

ssize_t cookieWrite(void* cookie, const char* data, size_t size)
{
    ProfileFileCookie* c = static_cast<ProfileFileCookie*>(cookie);
    size_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(c->fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            c->failed = true;
            c->writeError = n < 0 ? errno : EIO;
            return -1;
        }
        data += n;
        left -= size_t(n);
    }
    return ssize_t(size);
}

// Closing commits as every atomic write does, or removes the temporary file
// of a discarded profile.
int cookieClose(void* cookie)
{
    ProfileFileCookie* c = static_cast<ProfileFileCookie*>(cookie);
    forgetCookie(c);
    bool ok = false;
    if (c->failed && c->writeError == 0) {
        ::close(c->fd);
        ::unlink(c->tempPath.c_str());
    } else {
        ok = platform::finishAtomicWrite(c->fd, c->tempPath, c->targetPath, c->writeError);
    }
    delete c;
    return ok ? 0 : -1;
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder we may create files in; tested without creating one.
bool isWritableFolder(const std::string& path)
{
    return isFolder(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Creates an absolute folder with all its parents.
bool makeFolders(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    size_t pos = 1;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        pos = slash + 1;
    }
    return isFolder(path);
}

// A bare profile name that can be a file name of its own.
bool isUsableFileName(const char* name)
{
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F || *p == '\\')
            return false;
    return true;
}

char* newText(const std::string& s)
{
    char* text = static_cast<char*>(std::malloc(s.size() + 1));
    if (text)
        std::memcpy(text, s.c_str(), s.size() + 1);
    return text;
}

// Length of the valid UTF-8 text in UTF-16 units, or -1 when it is not UTF-8.
long utf16Length(const unsigned char* s, size_t n, std::vector<uint32_t>* points)
{
    long units = 0;
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        uint32_t cp;
        size_t extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return -1;
        }
        if (i + extra >= n && extra > 0)
            return -1;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return -1;
        if (points)
            points->push_back(cp);
        units += cp >= 0x10000 ? 2 : 1;
        i += extra + 1;
    }
    return units;
}

} // namespace

char* getProfilePath(int kind)
{
    const std::string user = platform::userIccFolder();
    if (user.empty() || !makeFolders(user))
        return nullptr;
    std::string folder = user;
    if (kind > 0 && kind < kMakerKinds) {
        const std::string sub = user + kMakerSubfolders[kind];
        // The program's camera profiles have their own folder.
        if (kind == kProfileFolderCamera)
            makeFolders(sub);
        if (isWritableFolder(sub))
            folder = sub;
    }
    return newText(folder);
}

int Create_ICC_File(
    FILE** file, const char* name, uint32_t /*creator*/, bool placeInFolder, int kind)
{
    if (!file)
        return 1;
    *file = nullptr;
    if (!name || !*name)
        return 1;
    std::string target;
    if (std::strchr(name, '/') || !placeInFolder) {
        target = name;
    } else {
        if (!isUsableFileName(name))
            return 1;
        char* folder = getProfilePath(kind);
        if (!folder)
            return 1;
        target = std::string(folder) + name;
        std::free(folder);
    }
    if (target.back() == '/')
        return 1;

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < kMaxTempAttempts && fd < 0; ++attempt) {
        temp = platform::atomicTempName(target, sTempCounter.fetch_add(1));
        // The mode is filtered by the umask like that of any new file.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            platform::recordAtomicWriteError(target, errno);
            return 1;
        }
    }
    if (fd < 0)
        return 1;
    ProfileFileCookie* cookie = new (std::nothrow) ProfileFileCookie {fd, false, temp, target, 0};
    cookie_io_functions_t io = {nullptr, cookieWrite, nullptr, cookieClose};
    FILE* f = cookie ? ::fopencookie(cookie, "wb", io) : nullptr;
    if (!f) {
        delete cookie;
        ::close(fd);
        ::unlink(temp.c_str());
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(sOpenFilesMutex);
        sOpenFiles.push_back(std::make_pair(f, cookie));
    }
    *file = f;
    return 0;
}

void Discard_ICC_File(FILE* file)
{
    if (file)
        markFailed(file);
}

int Close_ICC_File(FILE* file, bool keep)
{
    if (!file)
        return 1;
    const bool ours = keep ? isProfileFile(file) : markFailed(file);
    const int closed = std::fclose(file);
    if (ours && !keep)
        return 0; // discarded: the temporary file is gone
    return closed == 0 ? 0 : 1;
}

long newUTF16FromMultiByte(uint16_t** units, const char* text)
{
    if (!units)
        return 0;
    *units = nullptr;
    if (!text || !*text)
        return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const size_t n = std::strlen(text);
    std::vector<uint32_t> points;
    long count = utf16Length(s, n, nullptr);
    if (count >= 0) {
        points.reserve(size_t(count));
        utf16Length(s, n, &points);
    } else {
        // Not UTF-8: every byte is a Latin-1 character.
        points.assign(s, s + n);
        count = long(n);
    }
    uint16_t* out = static_cast<uint16_t*>(std::malloc(size_t(count) * sizeof(uint16_t)));
    if (!out)
        return 0;
    long k = 0;
    for (uint32_t cp : points) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out[k++] = uint16_t(0xD800 + (cp >> 10));
            out[k++] = uint16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out[k++] = uint16_t(cp);
        }
    }
    *units = out;
    return count;
}
