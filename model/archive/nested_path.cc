/*
 * Resolves names that pass through archives inside archives, opening each archive on the way.
 * ResolveNestedPath splits the name, looks each step up in the current level's folder, and has
 * OpenNestedLevel open the archive in that file's keeper as the next level. The opened levels stay
 * in the path until CloseNestedPath releases them, after a failure too. A walk can share one
 * NestedBudget among its OpenNestedLevel calls, while resolving a name passes none.
 */
#include "model/archive/nested_path.h"

#include <utility>

#include "model/format/archive_layout.h"
#include "model/system/name_text.h"

namespace {

// True when the byte at `at` parts two steps by `rules`: a '/', or for
// Windows a '\' that the text reads as one (in a two-byte code page it may
// be the second byte of another character).
bool PartsStepsAt(const std::string& name, std::size_t at, const FolderNameRules& rules) {
  if (name[at] == '/') return true;
  if (rules.matching != NameMatching::kCaseBlind || name[at] != '\\') return false;
  std::u16string text;
  // Only the bytes up to this one are read, so a real backslash must come out as the text's last
  // character.
  return ReadNameText(rules.codePage, name.data(), at + 1, &text) && !text.empty() && text.back() == u'\\';
}

bool IsEmptyOrHere(const std::string& name, std::size_t start, std::size_t end) {
  return end == start || (end == start + 1 && name[start] == '.');
}

}  // namespace

std::vector<std::string> SplitNestedPath(const std::string& name, const FolderNameRules& rules) {
  struct Piece {
    std::size_t start;
    std::size_t end;
  };
  std::vector<Piece> pieces;
  std::size_t start = 0;
  // Runs one past the last byte so that the end of the name closes the last piece.
  // "./a.pzk//x.bin" gives the pieces {2, 7} and {9, 14}: the "." and the empty step are dropped.
  for (std::size_t at = 0; at <= name.size(); ++at) {
    if (at < name.size() && !PartsStepsAt(name, at, rules)) continue;
    if (!IsEmptyOrHere(name, start, at)) pieces.push_back({start, at});
    start = at + 1;
  }
  // One step is the name as it is, which the folder model reads whole.
  if (pieces.size() < 2) return {name};
  std::vector<std::string> steps;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    steps.push_back(name.substr(pieces[i].start, pieces[i].end - pieces[i].start));
  }
  // The last step keeps what follows it, so that "x.bin/" is no file of
  // its folder here either.
  steps.push_back(name.substr(pieces.back().start));
  return steps;
}

std::string JoinNestedPath(const std::vector<std::string>& steps) {
  std::string joined;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) joined.push_back('/');
    joined += steps[i];
  }
  return joined;
}

NestedBudget StartNestedBudget(const ArchiveReader& top) { return {top.length / kEntryRecordSize}; }

int32_t FindKeeperOfEntries(const ExtractedFolder& folder, const std::vector<int32_t>& entries) {
  // Needs a folder that LinkEntryFiles has linked. The kNoEntry of an empty list is no index, so
  // ResolveNestedPath tests for that before it calls.
  return entries.empty() ? kNoEntry : folder.entries[static_cast<std::size_t>(entries.back())].keeper;
}

bool IsNestedFileKeeper(const ExtractedFolder& folder, const ExtractedEntry& entry) {
  if (!entry.nested || entry.file.empty()) return false;
  const auto found = folder.entriesOfFile.find(entry.file);
  // One entry of a shared file passes, so a walk enters that file's archive once.
  return found != folder.entriesOfFile.end() && FindKeeperOfEntries(folder, found->second) == entry.record.index;
}

NestedProblem OpenNestedLevel(const ArchiveReader& outer, const ExtractedEntry& entry, std::size_t depth,
                              NestedBudget* budget, NestedLevel* inner, ReadProblem* read) {
  inner->holder = entry.record.index;
  inner->folder = ExtractedFolder{};
  *read = ReadProblem::kNone;
  if (!entry.nested) return NestedProblem::kNotAnArchive;
  if (!DataLieInFile(outer, entry.record)) return NestedProblem::kDataPastEnd;
  // Depth 32 still opens and 33 does not; nothing is open yet, so there is nothing to release.
  if (depth > kDeepestNesting) return NestedProblem::kTooDeep;
  *read = OpenNestedArchive(outer, entry.record, &inner->reader);
  if (*read != ReadProblem::kNone) return NestedProblem::kUnreadable;
  const int64_t records = inner->reader.entryCount > 0 ? inner->reader.entryCount : 0;
  if (budget != nullptr) {
    // Tested before the folder is read, so a table beyond the budget costs no room. With 100
    // records left, a table of 60 leaves 40, and a following one of 50 is refused and takes
    // nothing.
    if (records > budget->recordsLeft) {
      CloseArchive(&inner->reader);
      return NestedProblem::kTooManyEntries;
    }
    budget->recordsLeft -= records;
  }
  // ReadExtractedFolder fails only for want of room, hence the kNoMemory below.
  if (ReadExtractedFolder(&inner->reader, &inner->folder)) return NestedProblem::kNone;
  CloseNestedLevel(inner);
  *read = ReadProblem::kNoMemory;
  return NestedProblem::kUnreadable;
}

void CloseNestedLevel(NestedLevel* level) {
  CloseArchive(&level->reader);
  level->folder = ExtractedFolder{};
}

ReadProblem OpenTopLevel(const char* path, NestedLevel* top, LockKind lock) {
  top->holder = kNoEntry;
  top->folder = ExtractedFolder{};
  const ReadProblem opened = OpenArchive(path, &top->reader, lock);
  if (opened != ReadProblem::kNone) return opened;
  if (ReadExtractedFolder(&top->reader, &top->folder)) return ReadProblem::kNone;
  CloseNestedLevel(top);
  return ReadProblem::kNoMemory;
}

NestedProblem ResolveNestedPath(const NestedLevel& top, const std::string& name, NestedPath* path) {
  path->levels.clear();
  path->entries.clear();
  path->failedStep = 0;
  path->read = ReadProblem::kNone;
  path->steps = SplitNestedPath(name, top.folder.rules);
  // Cannot wrap: SplitNestedPath gives at least one step, even for an empty name.
  const std::size_t last = path->steps.size() - 1;
  for (std::size_t step = 0; step < path->steps.size(); ++step) {
    path->failedStep = step;
    // This and `holder` may refer into path->levels, whose elements the push_back below can move,
    // so neither may be used after it.
    const NestedLevel& level = path->levels.empty() ? top : path->levels.back();
    path->entries = FindEntriesOfName(level.folder, path->steps[step]);
    if (path->entries.empty()) return NestedProblem::kNoEntry;
    if (step == last) break;
    const ExtractedEntry& holder =
        level.folder.entries[static_cast<std::size_t>(FindKeeperOfEntries(level.folder, path->entries))];
    NestedLevel inner{};
    const NestedProblem opened = OpenNestedLevel(level.reader, holder, step + 1, nullptr, &inner, &path->read);
    if (opened != NestedProblem::kNone) {
      // These belong to the level above and must not pass for the result; the levels already
      // opened stay for CloseNestedPath.
      path->entries.clear();
      return opened;
    }
    path->levels.push_back(std::move(inner));
  }
  return NestedProblem::kNone;
}

void CloseNestedPath(NestedPath* path) {
  // Each level is closed before the list is cleared; a second call finds no levels and closes
  // nothing.
  for (NestedLevel& level : path->levels) CloseNestedLevel(&level);
  path->levels.clear();
  path->entries.clear();
}
