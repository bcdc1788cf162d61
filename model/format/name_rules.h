// Rules for the names an archive gives its entries' files: which steps a
// name has, which names lead out of their folder or are devices, which
// characters a Windows folder cannot hold, and which names end in one file.
// The folder model (model/archive/extracted_folder.h) applies them by a
// folder's rules, this system's or a Windows system's; the tools ask them
// or the folder model.
//
// A name is bytes. POSIX systems take them as they are. A Windows system
// reads them as text by a code page before any file call sees them, so
// there its rules apply to that text (model/system/name_text.h): the
// second byte of a two-byte character is no separator even when it is '\',
// devices are found among the text's steps, and names compare without case
// as the file system compares them. A ".." step between bytes '/' or '\'
// is refused on every system, whatever the text makes of it.
#ifndef PZK_MODEL_FORMAT_NAME_RULES_H
#define PZK_MODEL_FORMAT_NAME_RULES_H

#include <cstddef>
#include <string>

#include "model/system/name_text.h"

// Longest name of one step that common file systems hold, in bytes.
constexpr std::size_t kLongestStepName = 255;

// --- Bytes -----------------------------------------------------------------

// True for '/' and '\', which separate steps on Windows; the rules that
// keep files in their folder count both on every system.
bool IsSeparator(char c);

// True when `c` separates the steps of a name in a folder of `rules` ('/',
// and for case-blind folders '\' too).
bool SeparatesSteps(char c, const FolderNameRules& rules);

// True when the name, taken as a path relative to its folder, contains a
// parent step "..". Both separators count, so the answer is the same on
// every system.
bool NameLeavesFolder(const char* name, std::size_t length);

// --- Text, as a Windows system reads a name --------------------------------

// True when the text has a parent step "..", between '/' or '\'.
bool TextLeavesFolder(const std::u16string& text);

// True when a step of the text is one that Windows takes for a device
// whatever extension follows it ("NUL.bin", "com1.pzk", "Aux .txt"): a file
// of that name would not be written to, or read from, the folder at all.
bool TextIsWindowsDevice(const std::u16string& text);

// True when the text holds a character that a Windows folder cannot hold
// in a name: " * : < > ? \ | or a control character.
bool TextHasWindowsRefusedCharacter(const std::u16string& text);

// What a Windows system that reads names by `codePage` makes of a name
// that extraction writes.
enum class WindowsNameFit {
  kFits,
  kNoText,             // the bytes are no text in the code page
  kDevice,             // a step is a device name
  kRefusedCharacter,   // it holds a character that a folder cannot hold
};
WindowsNameFit FitWindowsName(const char* name, std::size_t length, unsigned codePage);

// --- A folder of given rules -------------------------------------------------

// True when a file of this name, joined to a folder path, is a file inside
// a folder of `rules`: no parent step, and for case-blind folders none in
// its text and no device name.
bool NameStaysInFolder(const char* name, std::size_t length, const FolderNameRules& rules);

// NameStaysInFolder, and no NUL, which would cut the path short so that
// another file than the listed one would be packed.
bool NamesAFileInTheFolder(const char* name, std::size_t length, const FolderNameRules& rules);

// Index of the name's last step: after its last byte that SeparatesSteps.
std::size_t FindLastStep(const char* name, std::size_t length, const FolderNameRules& rules);

// True when every step before the last is empty or ".", so that the file
// lands in the folder itself; any other step names a subfolder, which the
// extraction does not make. For case-blind folders the steps are those of
// the text.
bool StaysInTopFolder(const char* name, std::size_t length, const FolderNameRules& rules);

// True when every step before the last is empty or ".": with '/' between
// steps on POSIX systems, with '/' and '\' between the text's steps on
// Windows.
bool BytesStayInTopFolder(const char* name, std::size_t length);
bool TextStaysInTopFolder(const std::u16string& text);

// --- Names of one file -----------------------------------------------------

// The file that the name ends in on a Windows system that reads names by
// `codePage`, in a form that is equal for two names exactly when they name
// one file: the last step of its text, upper-cased. False when the name is
// no text there; the key is then made of its bytes. Which names are files
// of an extracted folder at all, extracted_folder.h tells.
bool MakeWindowsFileKey(const char* name, std::size_t length, unsigned codePage, std::string* key);

#endif
