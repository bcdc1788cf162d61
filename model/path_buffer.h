// The 1024-byte path buffer that each tool edits in place, and the test
// that keeps file names from leading out of their folder.
#ifndef PZK_MODEL_PATH_BUFFER_H
#define PZK_MODEL_PATH_BUFFER_H

#include <cstddef>

constexpr std::size_t kPathBufferSize = 1024;
constexpr std::size_t kLongestPath = kPathBufferSize - 1;

// Copies `length` bytes of `text` and a NUL into `path` at index `at`.
// Returns false and writes nothing when the result would not fit the buffer.
bool PlaceText(char* path, std::size_t at, const char* text, std::size_t length);

// True when the name, taken as a path relative to its folder, contains a
// parent step "..". Both '/' and '\' separate steps, so the answer is the
// same on every system.
bool NameLeavesFolder(const char* name, std::size_t length);

// True when a step of the name is one that Windows takes for a device
// whatever extension follows it ("NUL.bin", "com1.pzk", "Aux .txt"): a file
// of that name would not be written to, or read from, the folder at all.
bool NameIsWindowsDevice(const char* name, std::size_t length);

#endif
