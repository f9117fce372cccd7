// Helpers shared by the fuzz targets.
#ifndef OSTREL_FUZZ_FUZZSUPPORT_H
#define OSTREL_FUZZ_FUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

// Entry point of every target: one input, 0 always (faults are found by the sanitizers).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// Writes the input to `name` in this process's private temporary folder (removed
// at exit) and returns its path; empty when it cannot be written. Readers that
// take a path read it from there.
std::string writeInput(const uint8_t* data, size_t size, const char* name);

// Drops Qt's debug and info messages (the readers report every refused field).
void quietQt();

// Points the program's data and settings folders at a private temporary root
// (made once), so that files named by an input resolve there and never in the
// user's folders; false when it cannot be made.
bool privateDataRoot();

} // namespace fuzz

#endif // OSTREL_FUZZ_FUZZSUPPORT_H
