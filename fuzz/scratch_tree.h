// Files, folders and console capture for the fuzz targets, which run the
// tools' workers in a scratch tree and check it after every input.
#ifndef PZK_FUZZ_SCRATCH_TREE_H
#define PZK_FUZZ_SCRATCH_TREE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

// A fresh folder under $TMPDIR (or /tmp) whose name starts with `tag`;
// it and everything in it are removed when the process exits normally.
std::string MakeBaseFolder(const char* tag);

// Makes the base folder (see MakeBaseFolder), sends standard output to its
// console.txt (see CaptureConsole) and makes `folders`, paths below the
// base, in turn. Returns the base.
std::string StartScratchTree(const char* tag, const std::vector<std::string>& folders);

// Readies a run on one input: removes the folder that the last run
// extracted, writes the input as the archive, empties the console capture.
// Returns the input as bytes.
std::string PlaceInput(const std::string& archive, const std::string& folder, const uint8_t* data,
                       std::size_t size);

// Writes a scratch file; a failure ends the run, since nothing after it
// could be trusted.
void WriteBytes(const std::string& path, const std::string& bytes);

// Standard output goes to a file beside the scratch tree, so that a target
// can read what a worker printed without a terminal slowing it down.
void CaptureConsole(const std::string& path);
void ClearConsole();
std::string TakeConsole();
// True when some line of `console` begins with `prefix`.
bool HasLineStartingWith(const std::string& console, const std::string& prefix);

// Runs a tool's worker (ExtractFile, CompactFile) on `argument` in a path
// buffer of its own, as the front end does. Returns what the worker
// returns: true when it failed.
bool RunWorker(bool (*worker)(char*), const std::string& argument);

// An extraction into `folder` of an archive named *.pzk finished when its
// order list lost the failure marker: its console cannot tell, since
// names that it echoes may hold any text.
bool ExtractionFinished(const std::string& folder);

// A packing stopped when its console ends with the line that says so:
// every echoed name ends in its extension, and an error line follows them.
bool PackingFinished(const std::string& console);

// Reports a broken promise on standard error and aborts, which the fuzzer
// records as a crash with the input that caused it.
[[noreturn]] void Fail(const char* what, const std::string& detail = "");

#endif
