// Names that reach into nested archives: "inner.pzk/x.bin" is the entry
// whose file is x.bin in the folder that extracting the file inner.pzk
// gives. Each step but the last is a file of its level's folder that holds
// an archive, found as every command finds a file (FindEntriesOfName); the
// archive it holds is that file's data (the data of the entry that the
// extraction leaves in it), read as a byte range of the top archive's
// file, never copied out. The one resolver of such names, for every command.
#ifndef PZK_MODEL_ARCHIVE_NESTED_PATH_H
#define PZK_MODEL_ARCHIVE_NESTED_PATH_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/archive/archive_reading.h"
#include "model/archive/extracted_folder.h"

// Archives inside one another that a name, or a walk, passes through at
// most. Ranges shrink only by the header and the table, and an entry may
// hold the archive it is in, so depth alone has no other bound.
constexpr std::size_t kDeepestNesting = 32;

// Splits `name` into its steps: at '/' (by `rules` for Windows also at
// '\', where it is a character of its own in the text), with empty and
// "." steps left out, as they name no folder. A name with no separator is
// one step.
std::vector<std::string> SplitNestedPath(const std::string& name, const FolderNameRules& rules);

// Joins the files of a path into one name, '/' between them.
std::string JoinNestedPath(const std::vector<std::string>& steps);

// Why a step of a path leads into no archive.
enum class NestedProblem {
  kNone,
  kNoEntry,        // no entry of the level has the step's file
  kNotAnArchive,   // the step's file holds no archive (its data lack the magic)
  kDataPastEnd,    // the step's data run past the end of the archive that holds them
  kUnreadable,     // its data begin as an archive does, but cannot be read as one (`read` tells why)
  kTooDeep,        // more than kDeepestNesting archives inside one another
  kTooManyEntries, // the walk's nested tables hold more records than the file has room for
};

// One archive on a path: the top one, or the one that a step's file holds.
struct NestedLevel {
  ArchiveReader reader;
  ExtractedFolder folder;
  int32_t holder;  // the entry of the level above whose data hold it, or kNoEntry for the top
};

// What a walk through nested archives may still open. An archive whose
// nested archives share no bytes holds fewer records in all of them than
// its file has room for; more are only there when tables are shared, and
// a walk over them would grow without end.
struct NestedBudget {
  int64_t recordsLeft;
};

// The budget of a walk below the top archive `top`.
NestedBudget StartNestedBudget(const ArchiveReader& top);

// The entry whose data the file of `entries` (one file's entries, as
// FindEntriesOfName gives them) keeps: the one that a step or 'cat' reads.
int32_t FindKeeperOfEntries(const ExtractedFolder& folder, const std::vector<int32_t>& entries);

// True when a walk goes into `entry` of `folder`: its data begin as an
// archive does, and it is the entry that its file keeps, so that a path
// names it.
bool IsNestedFileKeeper(const ExtractedFolder& folder, const ExtractedEntry& entry);

// Opens the archive that the data of `entry` of the open archive `outer`
// hold, `depth` archives below the top one (its own archives are at depth
// 1), and reads its folder; `budget` pays for its table, nullptr opens
// without one. On a problem `inner` holds nothing, and `*read` tells why
// one was kUnreadable.
NestedProblem OpenNestedLevel(const ArchiveReader& outer, const ExtractedEntry& entry, std::size_t depth,
                              NestedBudget* budget, NestedLevel* inner, ReadProblem* read);

// Releases what OpenNestedLevel took.
void CloseNestedLevel(NestedLevel* level);

// Opens the archive at `path` as the top of its paths (OpenArchive with
// `lock`) and reads its folder: kNoMemory when the heap has no room for
// its entries. On a problem `top` holds nothing.
ReadProblem OpenTopLevel(const char* path, NestedLevel* top, LockKind lock = LockKind::kShared);

// A name resolved below a top level: the archives it passes through and
// the entries that its last step means.
struct NestedPath {
  std::vector<std::string> steps;
  // levels[k] is the archive that the file of steps[k] holds: one fewer
  // than the steps when the whole path was resolved.
  std::vector<NestedLevel> levels;
  std::vector<int32_t> entries;  // of the innermost level: every entry of the last step's file
  std::size_t failedStep;        // the step at which a problem was met
  ReadProblem read;              // for kUnreadable
};

// Resolves `name` below `top`, whose reader is open and folder read; `top`
// stays the caller's, while the path's own levels must be closed by
// CloseNestedPath whatever the outcome. kNoEntry at the last step is a
// name that no entry has; a name of one step is looked up in the top
// folder alone, as names always were.
NestedProblem ResolveNestedPath(const NestedLevel& top, const std::string& name, NestedPath* path);

// The innermost level that the path reached: `top` when it reached none.
inline NestedLevel& InnermostLevel(NestedLevel* top, NestedPath* path) {
  return path->levels.empty() ? *top : path->levels.back();
}

void CloseNestedPath(NestedPath* path);

#endif
