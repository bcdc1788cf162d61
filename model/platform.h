// What differs between the systems the tools run on. One implementation
// file per system; everything else is shared.
#ifndef PZK_MODEL_PLATFORM_H
#define PZK_MODEL_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Creates one folder level. The result is not reported: an existing folder
// is simply used, and any other failure shows when files are created in it.
void MakeFolder(const char* path);

// True when `path` names an existing folder.
bool IsFolder(const char* path);

// Length in bytes of the regular file at `path`, or -1 when there is none.
int64_t MeasureFile(const char* path);

// Length in bytes of the file open as `stream`, or -1 when it cannot be told.
// Unlike a stream position, it is 64 bits wide on every system.
int64_t MeasureStream(std::FILE* stream);

// Creates and opens for writing, as bytes, a new file whose name is
// `basePath` followed by a unique suffix, in the folder of `basePath`. Its
// path goes to `createdPath` (`capacity` bytes). It gets the permissions of
// the file at `basePath` when there is one. Returns nullptr when no such file
// can be created.
std::FILE* CreateUniqueFile(const char* basePath, char* createdPath, std::size_t capacity);

// True when the system takes the file name for something other than a file
// in its folder (on Windows: device names such as NUL or COM1).
bool NameIsReserved(const char* name, std::size_t length);

// Moves `source` over `target`, replacing an existing file in one step.
bool ReplaceFile(const char* source, const char* target);

// Drops keys typed before the prompt, so that only a fresh Enter ends the wait.
void DiscardPendingInput();

#endif
