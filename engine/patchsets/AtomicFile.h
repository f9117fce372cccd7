// Writing a whole file safely: the bytes go to a temporary file in the same
// folder, which replaces the target only when everything was written.
#ifndef OSTREL_ENGINE_ATOMICFILE_H
#define OSTREL_ENGINE_ATOMICFILE_H

#include <cstddef>

// 0 written; -1 the temporary file cannot be created, written, flushed or
// renamed (the target is then unchanged and no temporary file is left).
int WriteFileAtomically(const char* path, const char* data, size_t size);

#endif // OSTREL_ENGINE_ATOMICFILE_H
