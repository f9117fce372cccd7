// Where the engine's side files go: a name with a folder as given, a bare
// name into the program's private work folder (never the current directory).
#ifndef OSTREL_ENGINE_WORKFILES_H
#define OSTREL_ENGINE_WORKFILES_H

#include <string>

// false for a null or empty name, a bare name that is "." or "..", or when
// the private work folder cannot be prepared.
bool ResolveWorkFile(const char* name, std::string* path);

#endif // OSTREL_ENGINE_WORKFILES_H
