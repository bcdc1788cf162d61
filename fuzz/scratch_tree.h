// Files, folders and console capture for the fuzz targets, which run the
// tools' workers in a scratch tree and check it after every input.
#ifndef PZK_FUZZ_SCRATCH_TREE_H
#define PZK_FUZZ_SCRATCH_TREE_H

#include <map>
#include <string>
#include <vector>

#include "test_files.h"

// A fresh folder under $TMPDIR (or /tmp) whose name starts with `tag`;
// it and everything in it are removed when the process exits normally.
std::string MakeBaseFolder(const char* tag);

void WriteBytes(const std::string& path, const std::string& bytes);
// The file's bytes; `exists` is false when it is no readable regular file.
std::string ReadBytes(const std::string& path, bool* exists = nullptr);
bool IsFolderPath(const std::string& path);

// Every item of a folder with the bytes of the regular files. `onlyFiles`
// turns false when the folder holds anything but regular files.
std::map<std::string, std::string> SnapshotFolder(const std::string& path, bool* onlyFiles);

// Standard output goes to a file beside the scratch tree, so that a target
// can read what a worker printed without a terminal slowing it down.
void CaptureConsole(const std::string& path);
void ClearConsole();
std::string TakeConsole();
// True when some line of `console` begins with `prefix`.
bool HasLineStartingWith(const std::string& console, const std::string& prefix);

// Reports a broken promise on standard error and aborts, which the fuzzer
// records as a crash with the input that caused it.
[[noreturn]] void Fail(const char* what, const std::string& detail = "");

#endif
