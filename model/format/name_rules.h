// Rules for the names an archive gives its entries' files: which steps a
// name has, which names lead out of their folder or are devices, which
// bytes a Windows folder cannot hold, and which names end in one file.
// Every tool asks these; none has rules of its own.
#ifndef PZK_MODEL_FORMAT_NAME_RULES_H
#define PZK_MODEL_FORMAT_NAME_RULES_H

#include <cstddef>
#include <string>

#ifdef _WIN32
constexpr bool kFoldersFollowWindowsRules = true;
#else
constexpr bool kFoldersFollowWindowsRules = false;
#endif

// Longest name of one step that common file systems hold, in bytes.
constexpr std::size_t kLongestStepName = 255;

// True for '/' and '\', which separate steps on Windows; the rules that
// keep files in their folder count both on every system.
bool IsSeparator(char c);

// True when `c` separates steps of a name on this system ('/', and on
// Windows '\' too).
bool SeparatesSteps(char c);

// True when the name, taken as a path relative to its folder, contains a
// parent step "..". Both separators count, so the answer is the same on
// every system.
bool NameLeavesFolder(const char* name, std::size_t length);

// True when a step of the name is one that Windows takes for a device
// whatever extension follows it ("NUL.bin", "com1.pzk", "Aux .txt"): a file
// of that name would not be written to, or read from, the folder at all.
bool NameIsWindowsDevice(const char* name, std::size_t length);

// True when a file of this name, joined to a folder path, is a file inside
// that folder on this system: no parent step, and no device name where
// the system has them.
bool NameStaysInFolder(const char* name, std::size_t length);

// NameStaysInFolder, and no NUL, which would cut the path short so that
// another file than the listed one would be packed.
bool NamesAFileInTheFolder(const char* name, std::size_t length);

// Index of the name's last step: after its last separator on this system.
std::size_t FindLastStep(const char* name, std::size_t length);

// True when every step before the last is empty or ".", so that the file
// lands in the folder itself; any other step names a subfolder, which the
// extraction does not make.
bool StaysInTopFolder(const char* name, std::size_t length);

// True when the name holds a byte that a Windows folder cannot hold in a
// name: " * : < > ? \ | or a control byte.
bool HasWindowsRefusedByte(const char* name, std::size_t length);

// The file that the name ends in, in a form that is equal for two names
// exactly when they name one file: the last step, with ASCII letters in
// lower case when `ignoreCase` is set.
std::string MakeFileKey(const char* name, std::size_t length, bool ignoreCase);

#endif
