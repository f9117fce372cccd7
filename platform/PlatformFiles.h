#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Writes data to a temporary file in the target's folder, syncs it and
// renames it over path. A failure removes the temporary file, leaves any old
// file untouched and returns false with a reason in error (optional).
bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
// Why the last atomic write of path in this process failed, from any thread:
// its errno (ENOSPC for a full disk), or 0 when it succeeded or none was made.
int lastAtomicWriteError(const std::string& path);

// The temporary file an atomic write of path uses: <path>.tmp<pid>.<n>.
std::string atomicTempName(const std::string& path, unsigned n);
// Whether name has the form of atomicTempName's result (any pid and n);
// path (optional) gets the path it was made for.
bool isAtomicTempName(const std::string& name, std::string* path = nullptr);

} // namespace platform
