// Rules of the folders that extracted files go to, for the names that an
// archive gives them: which names a folder cannot hold, and which names
// end in one file.
#ifndef PZK_COMPANION_NAME_RULES_H
#define PZK_COMPANION_NAME_RULES_H

#include <cstddef>
#include <string>

// Longest name of one step that common file systems hold, in bytes.
constexpr std::size_t kLongestStepName = 255;

// True when `c` separates steps of a name on this system ('/', and on
// Windows '\' too).
bool SeparatesSteps(char c);

// Index of the name's last step: after its last separator.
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
