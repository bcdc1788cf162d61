// The folder that extraction makes of an archive, as the system it runs
// for compares names: each entry's file name, the file of the folder that
// it is, which entries share a file and whose data that file keeps (the
// last one written), and which entries cannot be written and why. The
// extractor writes by it, and every pzk command and fuzz target tells by
// it; nothing else decides which file a name is.
#ifndef PZK_MODEL_ARCHIVE_EXTRACTED_FOLDER_H
#define PZK_MODEL_ARCHIVE_EXTRACTED_FOLDER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/archive/archive_reading.h"
#include "model/system/name_text.h"

// Why extraction stops at an entry.
enum class EntryStop {
  kNone,
  kNamePastEnd,      // the stored name runs to the end without its NUL
  kNameTooLong,      // the stored name is too long for a file name
  kNotRead,          // the system failed a read of the archive
  kDataPastEnd,      // the data run past the end of the file
  kNameLeavesFolder, // the file name has a ".." step
  kNameReserved,     // the system takes the file name for a device
};

// Why a folder would not hold a file of a name. The first two stop the
// extraction before it tries; at the others the file cannot be created.
enum class FileRefusal {
  kNone,
  kLeavesFolder,       // a ".." step
  kReserved,           // a device, or on Windows bytes that are no text
  kInSubfolder,        // a step names a subfolder, which extraction does not make
  kStepTooLong,        // the last step is longer than kLongestStepName bytes
  kRefusedCharacter,   // a character that a Windows folder cannot hold
};

constexpr int32_t kNoEntry = -1;

// One entry of the archive as its extraction meets it.
struct ExtractedEntry {
  EntryRecord record;
  bool named;           // the name test finds a stored name
  bool nested;          // the data begin with the magic
  bool known;           // `name` holds the file name
  std::string name;     // the stored or fallback name and ".pzk" or ".bin"
  EntryStop stop;       // why the extraction stops at the entry
  FileRefusal refusal;  // why the folder would not hold its file (when known)
  std::string file;     // the file of the folder it is, or "" for none
  int32_t sharesFileWith;  // the latest earlier entry of that file, or kNoEntry
  int32_t keeper;          // the entry whose data the file keeps
};

// True when the entry's file is written: the extraction neither stops at
// it nor meets a folder that refuses its file.
bool IsWritten(const ExtractedEntry& entry);

// The data size that the entry's file has: no bytes for a size below zero.
int64_t MeasureEntryFile(const EntryRecord& record);

// The folder is one of a system whose name rules (model/system/name_text.h)
// are `rules`: this system's kThisSystemsNameRules, or those of another
// system that a pzk command asks about.
struct ExtractedFolder {
  FolderNameRules rules;
  std::vector<ExtractedEntry> entries;
  int32_t firstUnwritten;  // the first entry that is not written, or the count
  std::unordered_map<std::string, std::vector<int32_t>> entriesOfFile;  // in table order
};

// Why the folder by `rules` would not hold a file named `name`.
FileRefusal FindFileRefusal(const char* name, std::size_t length, const FolderNameRules& rules);

// Why extraction stops at the known file name `name` by this system's
// rules: kNameLeavesFolder, kNameReserved, or kNone.
EntryStop FindNameStop(const char* name, std::size_t length);

// The file of the folder that `name` (a file name as 'pzk list' prints
// it, or as an order list lists it) is by `rules`, in a form that is equal
// for two names exactly when they are one file: false when the name is no
// file at the top of the folder. "./" steps and leading separators name no
// folder.
bool FindFileOfName(const char* name, std::size_t length, const FolderNameRules& rules, std::string* file);

// True when packing reads the listed file `name` by this system's rules:
// no NUL, which would cut the path short, and no name out of the folder or
// of a device. A file in a subfolder that the user made is packed too.
bool PacksListedFile(const char* name, std::size_t length);

// Names `entry` of the open archive by this system's rules. The stops come
// in the order in which extraction meets them: the name and the nested
// test, then (with the name known) the data range, then the name's folder
// rules. The links to other entries are left for LinkEntryFiles.
void NameEntry(ArchiveReader* reader, const EntryRecord& entry, ExtractedEntry* named);

// Gives each of the folder's entries, named, its file by `rules`, the
// entry before it of that file and the keeper: the last entry of the file
// that is written before the first entry that is not, or for entries
// after that one the last of the file.
void LinkEntryFiles(ExtractedFolder* folder, const FolderNameRules& rules);

// Gives the folder `count` entries, not yet named, once the heap is found
// to have room for them and, roughly, for the index of their files: a
// table of millions of records may ask for more than it has. False, with
// the folder empty, when it has not.
bool HoldEntries(ExtractedFolder* folder, int32_t count);

// Every entry of the open archive, named and linked by this system's
// rules. False when the heap has no room for them (HoldEntries).
bool ReadExtractedFolder(ArchiveReader* reader, ExtractedFolder* folder);

// The entries that `name` means: every entry of its file, in table order;
// none when the name is no top-level file of the folder.
std::vector<int32_t> FindEntriesOfName(const ExtractedFolder& folder, const std::string& name);

// The file name that the extraction would give a named entry listed as
// `name` whose data are `nested` or not: its stored name, the name up to
// its last '.', and ".pzk" or ".bin".
std::string MakeComingBackName(const std::string& name, bool nested);

#endif
