/*
 * Turns a side-file name into a path, leaving *path untouched on failure and preparing the work
 * folder only when a bare name needs it.
 */
#include "WorkFiles.h"

#include <cstring>

#include "PlatformFolders.h"

bool ResolveWorkFile(const char* name, std::string* path)
{
    if (!name || !*name || !path)
        return false;
    if (std::strchr(name, '/')) {
        *path = name;
        return true;
    }
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    std::string folder;
    if (!platform::preparePrivateWorkFolder(&folder))
        return false;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    *path = folder + name;
    return true;
}
