// Temporary folders and small text files for the patch-set tests.
#ifndef OSTREL_ENGINE_TESTS_SETSTESTUTIL_H
#define OSTREL_ENGINE_TESTS_SETSTESTUTIL_H

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

// Owns one new folder and deletes it on destruction; an empty path means that creating it failed.
// Pass it by reference, since a copy would delete the same folder when it goes.
class SetsTempDir {
public:
    SetsTempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/ostrel-sets-XXXXXX";
        // mkdtemp writes the final name into its argument, so it gets a writable copy ending in a
        // null character.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            mPath = buf.data();
    }
    ~SetsTempDir()
    {
        if (mPath.empty())
            return;
        // entries() has finished reading the folder before the first removal. Cleanup does not
        // descend into subfolders.
        for (const std::string& name : entries())
            std::remove((mPath + "/" + name).c_str());
        rmdir(mPath.c_str());
    }
    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::string p = file(name);
        // The stream closes on return, so the file is complete once the caller has its path.
        std::ofstream out(p, std::ios::binary);
        out << text;
        return p;
    }
    // readdir promises no order, so sort before comparing names.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(mPath.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..")
                    names.push_back(n);
            }
            closedir(d);
        }
        return names;
    }

private:
    std::string mPath;
};

// A file that cannot be opened reads as an empty string; SetsFileExists tells the two apart.
inline std::string SetsReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool SetsFileExists(const std::string& path)
{
    // F_OK asks about existence alone, so a folder counts too.
    return access(path.c_str(), F_OK) == 0;
}

#endif // OSTREL_ENGINE_TESTS_SETSTESTUTIL_H
