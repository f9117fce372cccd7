// Helpers of the ICC writer tests: a temporary folder with HOME and XDG
// pointed into it, whole-file reads, big-endian reads and tag lookups.
#ifndef OSTREL_ENGINE_TESTS_ICCTESTUTIL_H
#define OSTREL_ENGINE_TESTS_ICCTESTUTIL_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace icctest {

// Callback for nftw: a nonzero result from remove ends the walk. remove takes both files and empty
// folders.
inline int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// A temporary folder; HOME and XDG_DATA_HOME point into it while it lives.
class TempHome {
public:
    TempHome()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/iccwriter-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        mRoot = made ? made : "";
        saveEnv("HOME", &mOldHome, &mHadHome);
        saveEnv("XDG_DATA_HOME", &mOldData, &mHadData);
        ::setenv("HOME", mRoot.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
    }
    ~TempHome()
    {
        restoreEnv("HOME", mOldHome, mHadHome);
        restoreEnv("XDG_DATA_HOME", mOldData, mHadData);
        // FTW_DEPTH visits the contents before their folder, which must be empty to be removed,
        // and FTW_PHYS keeps the walk from following symbolic links out of the tree. An empty root
        // means that mkdtemp failed, and there is nothing to delete.
        if (!mRoot.empty())
            ::nftw(mRoot.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    const std::string& root() const { return mRoot; }
    std::string iccFolder() const { return mRoot + "/data/icc/"; }

private:
    // The flag tells an unset variable from an empty one, so that restoreEnv can unset it again.
    // The value is copied because a later setenv may invalidate the pointer from getenv.
    static void saveEnv(const char* name, std::string* value, bool* had)
    {
        const char* v = std::getenv(name);
        *had = v != nullptr;
        if (v)
            *value = v;
    }
    static void restoreEnv(const char* name, const std::string& value, bool had)
    {
        if (had)
            ::setenv(name, value.c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::string mRoot;
    std::string mOldHome, mOldData;
    bool mHadHome = false, mHadData = false;
};

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers check
// the size before indexing.
inline std::vector<unsigned char> readFile(const std::string& path)
{
    std::vector<unsigned char> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return data;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

inline void writeFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

inline bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Names in a folder, without "." and "..".
inline std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (!d)
        return names;
    // readdir promises no order, so a caller expecting several names has to sort them.
    while (struct dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    ::closedir(d);
    return names;
}

// Output of a command line made by the test itself from its own paths.
inline std::string runCommand(const std::string& command)
{
    // Captures standard output and drops the exit status; callers add 2>&1 to see error messages
    // too.
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

// The caller ensures that at + 3 lies inside b. The casts come before the shifts because a byte of
// 0x80 or more, promoted to int, would not fit when shifted by 24.
inline uint32_t be32(const std::vector<unsigned char>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8)
        | b[at + 3];
}

inline uint16_t be16(const std::vector<unsigned char>& b, size_t at)
{
    return uint16_t((b[at] << 8) | b[at + 1]);
}

// The high byte comes first, so 0x52474220 gives "RGB " with its trailing space.
inline std::string sig(uint32_t s)
{
    return std::string {char(s >> 24), char(s >> 16), char(s >> 8), char(s)};
}

struct TagEntry {
    std::string sig;
    uint32_t offset;
    uint32_t size;
};

// The count is at byte 128 and the 12-byte entries of signature, offset and size start at 132, so
// entry 1 is at 144. The loop also stops at the end of the data, which keeps a too-large count
// from reading past it.
inline std::vector<TagEntry> tagTable(const std::vector<unsigned char>& b)
{
    std::vector<TagEntry> tags;
    if (b.size() < 132)
        return tags;
    const uint32_t n = be32(b, 128);
    for (uint32_t i = 0; i < n && 132 + 12 * (i + 1) <= b.size(); ++i)
        tags.push_back({sig(be32(b, 132 + 12 * i)), be32(b, 136 + 12 * i), be32(b, 140 + 12 * i)});
    return tags;
}

// The result points into tags and is valid as long as that vector is unchanged; null means that no
// entry has the signature.
inline const TagEntry* findTag(const std::vector<TagEntry>& tags, const std::string& s)
{
    for (const TagEntry& t : tags)
        if (t.sig == s)
            return &t;
    return nullptr;
}

} // namespace icctest

#endif // OSTREL_ENGINE_TESTS_ICCTESTUTIL_H
