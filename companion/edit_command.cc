#include "companion/edit_command.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "companion/command_words.h"
#include "companion/companion_platform.h"
#include "companion/entry_problems.h"
#include "companion/exit_status.h"
#include "companion/finding_report.h"
#include "companion/name_argument.h"
#include "companion/problem_texts.h"
#include "companion/standard_error.h"
#include "model/archive/archive_assembly.h"
#include "model/archive/archive_edit.h"
#include "model/archive/archive_path.h"
#include "model/archive/archive_plan.h"
#include "model/archive/archive_reading.h"
#include "model/archive/nested_path.h"
#include "model/buffers/byte_buffer.h"
#include "model/buffers/path_buffer.h"
#include "model/format/archive_layout.h"
#include "model/format/hex_text.h"
#include "model/format/order_list_format.h"
#include "model/front_end/archive_output.h"
#include "model/system/platform.h"

namespace {

const char kPutUsage[] =
    "Usage: pzk put [--dry-run] ARCHIVE NAME FILE [NAME FILE]...\n"
    "       pzk put [--dry-run] ARCHIVE --from FOLDER [--add --type HEX]\n"
    "       pzk put [--dry-run] --hex HEX ARCHIVE FILE\n"
    "Writes each FILE's bytes into every entry whose file is its NAME's file,\n"
    "giving the very archive that extracting ARCHIVE, copying each FILE over its\n"
    "NAME in the folder and packing it would give, in one pass.\n"
    "With --from, every file of FOLDER is put into the entries whose file it is,\n"
    "as copying FOLDER's files over the extracted folder would: a mod in one step.\n"
    "A file of FOLDER that is no entry's file is refused, or with --add --type HEX\n"
    "added as 'pzk add' adds it, in name order after the last entry. A subfolder\n"
    "is passed over, as packing a copy of the folder would pass over it, unless\n"
    "an entry's file has its name: a folder cannot be copied over a file.\n"
    "No two NAMEs, nor two files of FOLDER, may be one file (x.bin and ./x.bin;\n"
    "on Windows X.BIN and x.bin).\n"
    "A NAME that starts with a nested archive's file (inner.pzk/x.bin, as deep\n"
    "as the archives go) changes x.bin inside it, as extracting inner.pzk too,\n"
    "changing its folder and packing both folders would; so does FOLDER's\n"
    "subfolder named as a nested archive's file (FOLDER/inner.pzk/x.bin).\n"
    "--dry-run prints one line per entry that would change and writes nothing;\n"
    "\"entry N\" is the entry's place in ARCHIVE, for an added one in the new\n"
    "archive.\n"
    "The archive is replaced as packing replaces it: the old one or the new one,\n"
    "never a mix.\n"
    "Example, a mod applied in one step:\n"
    "  pzk put --dry-run data.pzk --from my_mod   # what it would change\n"
    "  pzk put data.pzk --from my_mod\n"
    "Exit status: 0 when the archive was written (or would be, with --dry-run),\n"
    "2 when nothing was written (no entry has a name, extraction would stop, a\n"
    "file fails, FOLDER holds no file).\n";

const char kAddUsage[] =
    "Usage: pzk add [--dry-run] ARCHIVE NAME FILE --type HEX\n"
    "       pzk add [--dry-run] --hex HEX ARCHIVE FILE --type HEX\n"
    "Adds FILE as a named entry of type HEX at the end, giving the archive that\n"
    "extracting ARCHIVE, putting FILE in the folder as NAME, adding the line\n"
    "'HEX 0 NAME' to the end of the order list and packing would give. HEX is\n"
    "written as the order list writes a number: capital hex digits 0-9 and A-F,\n"
    "up to FFFFFFFF (1F, 00000020).\n"
    "The archive stores NAME up to its last '.', and extraction adds .bin (or\n"
    ".pzk when FILE begins as an archive does): add refuses a NAME that would\n"
    "not come back as a file of its own, such as title.txt where title.bin is\n"
    "an entry's file, or one that leads into a subfolder.\n"
    "A NAME that starts with a nested archive's file (inner.pzk/new.bin) adds\n"
    "the entry inside that archive.\n"
    "To add many files at once: pzk put ARCHIVE --from FOLDER --add --type HEX.\n"
    "Exit status: 0 when the archive was written, 2 when nothing was written\n"
    "(an entry has that file already, the new entry would not come back as a\n"
    "file of its own, extraction would stop, a file fails).\n";

const char kRemoveUsage[] =
    "Usage: pzk remove [--dry-run] ARCHIVE NAME [NAME]...\n"
    "       pzk remove [--dry-run] --hex HEX ARCHIVE\n"
    "Removes every entry whose file is a NAME's file, giving the archive that\n"
    "extracting ARCHIVE, deleting every line of the order list whose file is\n"
    "a NAME's file (x.bin and ./x.bin are one file) and packing would give.\n"
    "NAME is written as 'pzk list' prints it (quoted when it holds a space), or\n"
    "given as its bytes with --hex. No two NAMEs may be one file. A NAME that\n"
    "starts with a nested archive's file (inner.pzk/x.bin) removes the entries\n"
    "inside that archive.\n"
    "Exit status: 0 when the archive was written, 2 when nothing was written.\n";

// What a change's file holds, as it was found before anything is written.
struct ChangeFile {
  bool opened;
  int64_t size;  // -1 when the file cannot be read
  bool nested;   // it begins as an archive does
};

// What the sources of the new archive read from: the old archive, and
// each change's file, opened when its first entry comes and closed once
// copied, so that a thousand changes never hold a thousand files; or, for
// the put of a nested archive's file, the scratch file that holds the
// nested archive packed anew.
struct EditSources {
  const ArchiveReader* reader;
  const EditedArchive* edited;
  const std::vector<std::string>* files;
  const std::vector<ChangeFile>* found;
  const std::vector<std::FILE*>* packed;  // per change: the packed nested archive, or nullptr
};

int64_t MeasureSource(const EditSources& sources, std::size_t index) {
  const EntrySource source = sources.edited->sources[index];
  if (source.fromChange) return (*sources.found)[static_cast<std::size_t>(source.index)].size;
  return MeasureEntryFile(RecordAt(*sources.reader, source.index));
}

EntryData OpenSource(void* context, std::size_t index) {
  const EditSources* sources = static_cast<const EditSources*>(context);
  const EntrySource source = sources->edited->sources[index];
  if (!source.fromChange) {
    const EntryRecord record = RecordAt(*sources->reader, source.index);
    return EntryData{sources->reader->file, FileOffsetOf(*sources->reader, record.dataOffset),
                     MeasureEntryFile(record), false};
  }
  const std::size_t change = static_cast<std::size_t>(source.index);
  if (std::FILE* packed = (*sources->packed)[change]) {
    return EntryData{packed, 0, (*sources->found)[change].size, false};
  }
  std::FILE* file = OpenForReading((*sources->files)[static_cast<std::size_t>(source.index)].c_str());
  const int64_t size = file != nullptr ? MeasureStream(file) : -1;
  if (file != nullptr && size < 0) {
    std::fclose(file);
    file = nullptr;
  }
  return EntryData{file, 0, size, true};
}

// True when extraction writes every entry of `folder`; false, with the
// reason told, when it stops at one of them, or when the folder would
// refuse a file that it makes. `where` names a nested archive
// ("NAME: inner.pzk: "), or is empty for the archive at `path`.
bool ExtractsWholeFolder(const ArchiveReader& reader, const ExtractedFolder& folder, const char* path,
                         const std::string& where) {
  EntryProblems problems;
  for (const ExtractedEntry& entry : folder.entries) {
    DescribeEntryProblems(reader, entry, &problems);
    if (StopsExtraction(problems)) {
      PrintError(path, "pzk: %s: %sextraction would stop at entry %d: %s; nothing was written\n", path,
                 where.c_str(), entry.record.index, DescribeStop(problems));
      return false;
    }
  }
  return true;
}

std::string ShowChangeName(const EntryChange& change) { return ShowName(change.name.data(), change.name.size()); }

// Why the edit cannot be made, as one line's words: `changes` are the
// changes of the level whose `folder` it is, and `shown` names each as the
// request gave it.
std::string DescribeRefusedEdit(EditProblem problem, const EditRequest& request,
                                const std::vector<EntryChange>& changes, const std::vector<std::string>& shown,
                                const ExtractedFolder& folder, const EditedArchive& edited) {
  const std::string comingBack = ShowName(edited.comingBack.data(), edited.comingBack.size());
  const std::string earlier = edited.earlier >= 0 ? shown[static_cast<std::size_t>(edited.earlier)] : std::string();
  const char* const stored = "the archive stores the new entry's name without its extension, ";
  switch (problem) {
    case EditProblem::kComesBackAsTaken:
      return stored + ("so extraction would write it as " + comingBack + ", the file of entry ") +
             std::to_string(edited.taken);
    case EditProblem::kComesBackAsAdded:
      return stored + ("so extraction would write it as " + comingBack + ", as it would the added ") + earlier;
    case EditProblem::kComesBackRefused:
      return stored + ("and extraction could not write it as " + comingBack + ": ") +
             DescribeFileRefusal(edited.refusal);
    case EditProblem::kNameNotAFile:
      if (edited.refusal != FileRefusal::kNone) {
        return std::string(DescribeEditProblem(problem)) + ": " + DescribeFileRefusal(edited.refusal);
      }
      return DescribeEditProblem(problem);
    case EditProblem::kSameFile: return "the same file as " + earlier + ", given before";
    case EditProblem::kNoSuchName: {
      // A file of a folder that no entry has is added only when asked, and
      // only one that an add would take is said to be.
      const EntryChange& change = changes[static_cast<std::size_t>(edited.refused)];
      EditedArchive tried;
      if (request.from != nullptr && FindComingBackProblem(folder, change.name, change.nested, &tried) ==
                                         EditProblem::kNone) {
        return std::string(DescribeEditProblem(problem)) + " (--add --type HEX adds it)";
      }
      return DescribeEditProblem(problem);
    }
    case EditProblem::kNameTaken:
    case EditProblem::kNone: return DescribeEditProblem(problem);
  }
  return DescribeEditProblem(problem);
}

// True when the file begins with the archive magic, as the extraction
// tests an entry's data.
bool BeginsWithMagic(std::FILE* file) {
  char magic[kMagicSize];
  return ReadAt(file, 0, magic, sizeof magic) == static_cast<int64_t>(sizeof magic) &&
         std::memcmp(magic, kArchiveMagic, sizeof magic) == 0;
}

// Looks at each change's file before anything is written: whether it
// opens, its size and whether it begins as an archive does.
std::vector<ChangeFile> FindChangeFiles(const std::vector<std::string>& files) {
  std::vector<ChangeFile> found(files.size(), ChangeFile{false, -1, false});
  for (std::size_t index = 0; index < files.size(); ++index) {
    if (files[index].empty()) continue;
    std::FILE* file = OpenForReading(files[index].c_str());
    if (file == nullptr) continue;
    found[index] = ChangeFile{true, MeasureStream(file), BeginsWithMagic(file)};
    std::fclose(file);
  }
  return found;
}

// The changes that the files of the folder `from` give, in name order,
// for the archive `level` whose files they are, `prefix` ("" at the top,
// "inner.pzk/" below) before each name: a put for each entry's file, an
// add (when asked) for each other file, and the changes that a subfolder
// named as a nested archive's file gives inside that archive. False, with
// the reason told, when a folder cannot be read or a name in it is not a
// file that can be put.
bool ReadFolderLevel(const NestedLevel& level, const std::string& from, const std::string& prefix, std::size_t depth,
                     EditRequest* request) {
  std::vector<std::string> names;
  if (!ListFolderNames(from.c_str(), &names)) {
    PrintError(from.c_str(), "pzk: %s: could not read the folder; nothing was written\n", from.c_str());
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string file = from + "/" + name;
    std::FILE* opened = OpenForReading(file.c_str());
    if (opened != nullptr) {
      std::fclose(opened);
      const bool known = !FindEntriesOfName(level.folder, name).empty();
      const ChangeKind kind = known || !request->addOthers ? ChangeKind::kPut : ChangeKind::kAdd;
      request->edit.changes.push_back(EntryChange{kind, prefix + name, request->addType, false});
      request->files.push_back(file);
      continue;
    }
    HeldFolder held{kNoFolder};
    if (!HoldFolder(file.c_str(), file.size(), &held)) {
      PrintError(file.c_str(), "pzk: %s: could not open the file; nothing was written\n", file.c_str());
      return false;
    }
    ReleaseFolder(&held);
    // Packing a copy of the folder would pass over a subfolder; a copy
    // over an entry's file cannot be made, but a nested archive's file
    // takes the subfolder's files as the folder way at its level would.
    const std::vector<int32_t> entries = FindEntriesOfName(level.folder, name);
    if (entries.empty()) continue;
    const ExtractedEntry& keeper =
        level.folder.entries[static_cast<std::size_t>(FindKeeperOfEntries(level.folder, entries))];
    if (!keeper.nested) {
      PrintError(file.c_str(), "pzk: %s: a folder cannot replace the file of entry %d; nothing was written\n",
                 file.c_str(), entries.back());
      return false;
    }
    NestedLevel inner{};
    ReadProblem read = ReadProblem::kNone;
    const NestedProblem problem = OpenNestedLevel(level.reader, keeper, depth + 1, nullptr, &inner, &read);
    if (problem != NestedProblem::kNone) {
      const std::vector<std::string> steps = SplitNestedPath(prefix + name, level.folder.rules);
      PrintError(file.c_str(), "pzk: %s: %s; nothing was written\n", file.c_str(),
                 DescribeNestedProblem(problem, steps, steps.size() - 1, read).c_str());
      return false;
    }
    const bool taken = ReadFolderLevel(inner, file, prefix + name + "/", depth + 1, request);
    CloseNestedLevel(&inner);
    if (!taken) return false;
  }
  return true;
}

// The changes that the files of `request.from` give (ReadFolderLevel).
// False, with the reason told, when there is none.
bool ReadFolderChanges(const char* path, const NestedLevel& top, EditRequest* request) {
  if (!ReadFolderLevel(top, request->from, "", 0, request)) return false;
  if (request->edit.changes.empty()) {
    PrintError(request->from, "pzk: %s: the folder holds no file to put into %s; nothing was written\n", request->from,
               path);
    return false;
  }
  return true;
}

// The words that name a change's entry in a dry run's line.
std::string DescribeEntry(int32_t index, const char* name, std::size_t length) {
  return "entry " + std::to_string(index) + " (" + ShowName(name, length) + ")";
}

constexpr std::size_t kNoNode = SIZE_MAX;

// One archive that the edit changes: the top one, or one nested in a
// level above, whose file there the level above puts once this one is
// packed anew. Each change of the request goes to the level that its name
// leads into, with the name below it.
struct EditNode {
  NestedLevel* level;              // the top's, or `nested`
  NestedLevel nested;              // a nested node's own level
  std::vector<std::string> steps;  // the nested archives' files from the top to it; none for the top
  std::string given;               // the first name of the request that leads here, shown
  std::size_t parent;              // the node that puts this one's archive, and its change there
  std::size_t parentChange;
  ArchiveEdit edit;                // the level's changes
  std::vector<std::string> files;  // per change: its file; "" for a remove or a nested archive
  std::vector<std::string> shown;  // per change: the name that the request gave it, shown
  std::vector<ChangeFile> found;
  std::vector<std::FILE*> packed;  // per change: the nested archive packed anew, once it is
  EditedArchive edited;
};

// "NAME: inner.pzk: " for the words about a nested node, "" for the top's.
std::string Where(const EditNode& node) {
  if (node.steps.empty()) return "";
  const std::string nested = JoinNestedPath(node.steps);
  return node.given + ": " + ShowName(nested.data(), nested.size()) + ": ";
}

void AddChange(EditNode* node, const EntryChange& change, const std::string& file, const std::string& shown) {
  node->edit.changes.push_back(change);
  node->files.push_back(file);
  node->shown.push_back(shown);
  node->found.push_back(ChangeFile{false, -1, false});
  node->packed.push_back(nullptr);
}

// What stands at `name` in the extracted `folder`, in words ("the file of
// entry 2 is"), or "" for nothing.
std::string FindFileStanding(const ExtractedFolder& folder, const std::string& name) {
  const std::vector<int32_t> entries = FindEntriesOfName(folder, name);
  if (!entries.empty()) return "the file of entry " + std::to_string(entries.back()) + " is";
  std::string file;
  std::string list;
  if (FindFileOfName(name.data(), name.size(), folder.rules, &file) &&
      FindFileOfName(kOrderListName, sizeof kOrderListName - 1, folder.rules, &list) && file == list) {
    return "the order list is";
  }
  return "";
}

// A change that the request routes to a node: its place in the request
// and its name below that node's archive.
struct RoutedChange {
  std::size_t change;
  std::string name;
};

// Gives `nodes[index]` its changes from `routed`: one whose name leads
// into a nested archive (its first step is the file of an entry that holds
// one) goes to that archive's node, made and routed in turn, and the node
// puts that archive's file; any other is the level's own. False, with the
// reason told, where the folder way would stop: the level's extraction,
// or a nested archive that it cannot extract.
bool RouteChanges(const char* path, const EditRequest& request, std::size_t index,
                  const std::vector<RoutedChange>& routed, NestedBudget* budget, std::deque<EditNode>* nodes) {
  EditNode& node = (*nodes)[index];
  const ExtractedFolder& folder = node.level->folder;
  if (!ExtractsWholeFolder(node.level->reader, folder, path, Where(node))) return false;
  std::map<std::string, std::size_t> nodeOfFile;
  std::vector<std::pair<std::size_t, std::vector<RoutedChange>>> below;
  for (const RoutedChange& item : routed) {
    const EntryChange& asked = request.edit.changes[item.change];
    const std::string shown = ShowChangeName(asked);
    const std::vector<std::string> steps = SplitNestedPath(item.name, folder.rules);
    const std::vector<int32_t> entries =
        steps.size() > 1 ? FindEntriesOfName(folder, steps[0]) : std::vector<int32_t>();
    if (entries.empty()) {
      // A name of this level; the top's as it was given.
      EntryChange change = asked;
      change.name = item.name;
      AddChange(&node, change, request.files[item.change], shown);
      continue;
    }
    const std::vector<std::string> rest(steps.begin() + 1, steps.end());
    const ExtractedEntry& keeper = folder.entries[static_cast<std::size_t>(FindKeeperOfEntries(folder, entries))];
    const auto known = nodeOfFile.find(keeper.file);
    if (known != nodeOfFile.end()) {
      below[known->second].second.push_back(RoutedChange{item.change, JoinNestedPath(rest)});
      continue;
    }
    std::vector<std::string> reached = node.steps;
    reached.push_back(steps[0]);
    std::vector<std::string> whole = reached;
    whole.insert(whole.end(), rest.begin(), rest.end());
    ReadProblem read = ReadProblem::kNone;
    nodes->push_back(EditNode{});
    EditNode& made = nodes->back();
    made.level = &made.nested;
    const NestedProblem problem =
        OpenNestedLevel(node.level->reader, keeper, reached.size(), budget, &made.nested, &read);
    if (problem != NestedProblem::kNone) {
      PrintError(path, "pzk: %s: %s: %s; nothing was written\n", path, shown.c_str(),
                 DescribeNestedProblem(problem, whole, reached.size() - 1, read).c_str());
      return false;
    }
    made.steps = reached;
    made.given = shown;
    made.parent = index;
    made.parentChange = node.edit.changes.size();
    // The extractor makes a nested archive's folder from its file's name
    // without the extension, beside it: a name without one makes none, and
    // none is made where a file of this folder stands (x.bin for x.bin.pzk).
    const std::size_t end = FindArchiveFolderEnd(keeper.name.data(), keeper.name.size());
    if (end == keeper.name.size()) {
      PrintError(path, "pzk: %s: %sthe name has no extension, so extraction makes no folder of it; nothing was "
                 "written\n", path, Where(made).c_str());
      return false;
    }
    const std::string folderMade = keeper.name.substr(0, end);
    const std::string standing = FindFileStanding(folder, folderMade);
    if (!standing.empty()) {
      PrintError(path, "pzk: %s: %sextraction could not make its folder %s, where %s; nothing was written\n", path,
                 Where(made).c_str(), ShowName(folderMade.data(), folderMade.size()).c_str(), standing.c_str());
      return false;
    }
    AddChange(&node, EntryChange{ChangeKind::kPut, steps[0], 0, false}, "", shown);
    nodeOfFile[keeper.file] = below.size();
    below.push_back({nodes->size() - 1, {RoutedChange{item.change, JoinNestedPath(rest)}}});
  }
  for (const auto& child : below) {
    if (!RouteChanges(path, request, child.first, child.second, budget, nodes)) return false;
  }
  return true;
}

// Tells what the edit of `node` would change, one line per entry in the
// order of the new archive's list (each old entry where it was, the added
// ones after them), each nested archive's own lines after its file's.
// Returns the count of lines.
int64_t PrintDryRun(const std::deque<EditNode>& nodes, std::size_t index) {
  const EditNode& node = nodes[index];
  const std::vector<EntryChange>& changes = node.edit.changes;
  const ExtractedFolder& folder = node.level->folder;
  const EditedArchive& edited = node.edited;
  const std::string nested = JoinNestedPath(node.steps);
  const std::string prefix = node.steps.empty() ? "" : ShowName(nested.data(), nested.size()) + ": ";
  std::vector<int32_t> changeOf(folder.entries.size(), -1);
  for (std::size_t change = 0; change < changes.size(); ++change) {
    if (changes[change].kind == ChangeKind::kAdd) continue;
    for (const int32_t entry : edited.entriesOfChange[change]) {
      changeOf[static_cast<std::size_t>(entry)] = static_cast<int32_t>(change);
    }
  }
  int64_t changed = 0;
  for (std::size_t entry = 0; entry < folder.entries.size(); ++entry) {
    if (changeOf[entry] < 0) continue;
    ++changed;
    const std::size_t change = static_cast<std::size_t>(changeOf[entry]);
    const ExtractedEntry& old = folder.entries[entry];
    const std::string subject = prefix + DescribeEntry(static_cast<int32_t>(entry), old.name.data(), old.name.size());
    if (changes[change].kind == ChangeKind::kRemove) {
      std::printf("%s: removed\n", subject.c_str());
    } else if (node.files[change].empty()) {
      std::printf("%s: the nested archive packed anew, %lld bytes\n", subject.c_str(),
                  static_cast<long long>(node.found[change].size));
    } else {
      std::printf("%s: data from %s, %lld bytes\n", subject.c_str(), node.files[change].c_str(),
                  static_cast<long long>(node.found[change].size));
    }
  }
  for (std::size_t change = 0; change < changes.size(); ++change) {
    const EntryChange& added = changes[change];
    if (added.kind != ChangeKind::kAdd) continue;
    ++changed;
    const std::string subject =
        prefix + DescribeEntry(edited.entriesOfChange[change][0], added.name.data(), added.name.size());
    std::printf("%s: added as type %08" PRIX32 ", data from %s, %lld bytes\n", subject.c_str(), added.type,
                node.files[change].c_str(), static_cast<long long>(node.found[change].size));
  }
  for (std::size_t child = index + 1; child < nodes.size(); ++child) {
    if (nodes[child].parent == index) changed += PrintDryRun(nodes, child);
  }
  return changed;
}

// The sizes of the data of every entry of the node's new archive.
std::vector<int64_t> MeasureSources(const EditNode& node) {
  EditSources context{&node.level->reader, &node.edited, &node.files, &node.found, &node.packed};
  std::vector<int64_t> sizes;
  sizes.reserve(node.edited.plan.entries.size());
  for (std::size_t index = 0; index < node.edited.plan.entries.size(); ++index) {
    sizes.push_back(MeasureSource(context, index));
  }
  return sizes;
}

// Packs every nested node anew into a scratch file, the deepest first (a
// node comes after the one that puts it), for its parent's put: or, for a
// dry run, only measures what it would be. False, with the reason told,
// when one cannot be packed.
bool PackNestedNodes(const char* path, bool dryRun, std::deque<EditNode>* nodes, std::vector<std::FILE*>* scratch) {
  for (std::size_t index = nodes->size(); index-- > 1;) {
    EditNode& node = (*nodes)[index];
    EditNode& parent = (*nodes)[node.parent];
    int64_t size = 0;
    AssemblyProblem problem = AssemblyProblem::kNone;
    if (dryRun) {
      Layout layout;
      PlanLayout(node.edited.plan, MeasureSources(node), &layout);
      size = layout.total;
      if (size > kLargestArchiveSize) problem = AssemblyProblem::kTooLarge;
    } else {
      EditSources context{&node.level->reader, &node.edited, &node.files, &node.found, &node.packed};
      const EntrySources sources{nullptr, OpenSource, &context};
      std::FILE* packed = nullptr;
      problem = AssembleIntoScratch(node.edited.plan, sources, &packed, &size);
      if (packed != nullptr) scratch->push_back(packed);
      parent.packed[node.parentChange] = packed;
    }
    if (problem != AssemblyProblem::kNone) {
      PrintError(path, "pzk: %s: %s%s; it was left unchanged\n", path, Where(node).c_str(),
                 DescribeAssemblyProblem(problem));
      return false;
    }
    parent.found[node.parentChange] = ChangeFile{true, size, true};
  }
  return true;
}

// Writes the edited archive of the top `node` over the one at `path`,
// which its reader reads from the held `output`'s locked file, and closes
// the reader once it is read. Returns the exit status.
int WriteEdited(EditNode* node, ArchiveOutput* output, const char* path) {
  ArchiveReader* reader = &node->level->reader;
  const EditedArchive& edited = node->edited;
  EditSources context{reader, &edited, &node->files, &node->found, &node->packed};
  // Every source's size is known: an archive too large for the format is
  // refused before a file is made or a byte copied.
  if (CheckArchiveSize(edited.plan, MeasureSources(*node)) == PlanProblem::kTooLarge) {
    PrintError(path, "pzk: %s: %s; it was left unchanged\n", path, DescribeAssemblyProblem(AssemblyProblem::kTooLarge));
    return kExitFailed;
  }
  if (OpenHeldArchiveOutput(output) != OutputProblem::kNone) {
    PrintError(path, "pzk: %s: %s; it was left unchanged\n", path,
               DescribeAssemblyProblem(AssemblyProblem::kNotWritten));
    return kExitFailed;
  }
  const EntrySources sources{nullptr, OpenSource, &context};
  char* buffer = nullptr;
  int32_t bufferLength = 0;
  const AssemblyProblem problem = AssembleArchive(edited.plan, sources, output->stream, buffer, bufferLength);
  // Every byte of the old archive is read by now; its file is the output's.
  CloseArchive(reader);
  CommitResult result = CommitResult::kUnchanged;
  if (problem == AssemblyProblem::kNone) {
    result = CommitArchiveOutput(output, buffer, static_cast<std::size_t>(bufferLength));
  }
  FreeBuffer(buffer, bufferLength);
  if (result == CommitResult::kReplaced) return kExitClean;
  if (result == CommitResult::kDamaged) {
    PrintError(path, "pzk: %s: could not write the archive in place, the archive is damaged\n", path);
  } else {
    PrintError(path, "pzk: %s: %s; it was left unchanged\n", path,
               DescribeAssemblyProblem(problem == AssemblyProblem::kNone ? AssemblyProblem::kNotWritten : problem));
  }
  return kExitFailed;
}

// Opens the archive at `path` for the edit: held and locked as a writer
// holds it, or for a dry run read as a reader reads it. False, with the
// reason told, when it cannot be.
bool OpenEditedArchive(const char* path, bool dryRun, ArchiveOutput* output, ArchiveReader* reader) {
  output->stream = nullptr;
  output->inPlace = nullptr;
  output->lock = nullptr;
  output->folder.handle = kNoFolder;
  ReadProblem read = ReadProblem::kNone;
  if (dryRun) {
    read = OpenArchive(path, reader);
  } else {
    // The archive's folder is held and the archive locked before it is
    // read, until the new one is in place: no other writer's change is
    // lost, and a swap of the folder meanwhile sends nothing elsewhere.
    const OutputProblem held = HoldArchiveOutput(path, output);
    if (held == OutputProblem::kPathTooLong) {
      PrintError(path,
                 "pzk: %s: the path is longer than %u bytes, the most at which an archive is written; it was left "
                 "unchanged\n",
                 path, static_cast<unsigned>(kLongestPath));
      return false;
    }
    read = held == OutputProblem::kInUse  ? ReadProblem::kInUse
           : held == OutputProblem::kNone ? ReadHeldArchive(output->lock, reader)
                                          : ReadProblem::kNotOpened;
  }
  if (read == ReadProblem::kNone) return true;
  AbandonArchiveOutput(output);
  PrintError(path, read == ReadProblem::kInUse ? "pzk: %s: %s; nothing was written\n" : "pzk: %s: %s\n", path,
             DescribeArchiveProblem(read));
  return false;
}

// Plans the request on the read archive, every nested level that its
// names lead into too, and writes it, or tells why not. Every level is
// planned, and every file looked at, before a byte is packed: a refusal
// at any level writes nothing.
int EditReadArchive(const char* path, EditRequest* request, std::deque<EditNode>* nodes,
                    std::vector<std::FILE*>* scratch, ArchiveOutput* output) {
  EditNode& top = nodes->front();
  if (!ReadExtractedFolder(&top.level->reader, &top.level->folder)) {
    PrintError(path, "pzk: %s: %s\n", path, DescribeArchiveProblem(ReadProblem::kNoMemory));
    return kExitFailed;
  }
  if (!ExtractsWholeFolder(top.level->reader, top.level->folder, path, "")) return kExitFailed;
  if (request->from != nullptr && !ReadFolderChanges(path, *top.level, request)) return kExitFailed;
  std::vector<RoutedChange> routed;
  for (std::size_t index = 0; index < request->edit.changes.size(); ++index) {
    routed.push_back(RoutedChange{index, request->edit.changes[index].name});
  }
  NestedBudget budget = StartNestedBudget(top.level->reader);
  if (!RouteChanges(path, *request, 0, routed, &budget, nodes)) return kExitFailed;
  for (EditNode& node : *nodes) {
    // The new bytes tell the extension that the extraction gives an added entry.
    const std::vector<ChangeFile> found = FindChangeFiles(node.files);
    for (std::size_t index = 0; index < node.files.size(); ++index) {
      if (node.files[index].empty() && node.edit.changes[index].kind != ChangeKind::kRemove) continue;
      node.found[index] = found[index];
      node.edit.changes[index].nested = found[index].nested;
    }
    const EditProblem problem =
        PlanEditedArchive(node.level->reader.header, node.level->folder, node.edit, &node.edited);
    if (problem == EditProblem::kNone) continue;
    const std::string why =
        DescribeRefusedEdit(problem, *request, node.edit.changes, node.shown, node.level->folder, node.edited);
    if (request->namesShown || !node.steps.empty()) {
      const std::string& name = node.shown[static_cast<std::size_t>(node.edited.refused)];
      PrintError(path, "pzk: %s: %s: %s; nothing was written\n", path, name.c_str(), why.c_str());
    } else {
      PrintError(path, "pzk: %s: %s; nothing was written\n", path, why.c_str());
    }
    return kExitFailed;
  }
  for (const EditNode& node : *nodes) {
    for (std::size_t index = 0; index < node.files.size(); ++index) {
      const char* file = node.files[index].c_str();
      if (node.edit.changes[index].kind == ChangeKind::kRemove || node.files[index].empty()) continue;
      if (!node.found[index].opened) {
        PrintError(file, "pzk: %s: could not open the file; nothing was written\n", file);
        return kExitFailed;
      }
      if (node.found[index].size < 0) {
        PrintError(file, "pzk: %s: could not read the file; nothing was written\n", file);
        return kExitFailed;
      }
    }
  }
  if (!PackNestedNodes(path, request->dryRun, nodes, scratch)) return kExitFailed;
  if (request->dryRun) {
    const int64_t changed = PrintDryRun(*nodes, 0);
    std::printf("%s: %lld %s would change; nothing was written\n", path, static_cast<long long>(changed),
                changed == 1 ? "entry" : "entries");
    return kExitClean;
  }
  // The nested levels are read through the top archive's file: they let
  // go of it before the top's reader does.
  for (std::size_t index = 1; index < nodes->size(); ++index) CloseNestedLevel(&(*nodes)[index].nested);
  return WriteEdited(&top, output, path);
}

}  // namespace

EditRequest MakeEditRequest(const std::vector<EntryChange>& changes, const std::vector<std::string>& files) {
  EditRequest request{ArchiveEdit{changes}, files, nullptr, false, 0, false, changes.size() > 1};
  return request;
}

int EditArchive(const char* path, const EditRequest& request) {
  ArchiveOutput output;
  std::deque<EditNode> nodes(1);
  EditNode& top = nodes.front();
  top.level = &top.nested;
  top.nested.holder = kNoEntry;
  top.parent = kNoNode;
  if (!OpenEditedArchive(path, request.dryRun, &output, &top.nested.reader)) return kExitFailed;
  EditRequest planned = request;
  std::vector<std::FILE*> scratch;
  const int status = EditReadArchive(path, &planned, &nodes, &scratch, &output);
  for (std::FILE* file : scratch) std::fclose(file);
  for (std::size_t index = 1; index < nodes.size(); ++index) CloseNestedLevel(&nodes[index].nested);
  CloseArchive(&top.nested.reader);
  AbandonArchiveOutput(&output);
  return status;
}

namespace {

// The bytes of the NAME `word`, as 'pzk list' prints it. False, with the
// exit status in *status, when it gives none.
bool ReadName(const char* command, const char* archive, const char* word, std::string* name, int* status) {
  const NameArgumentProblem unread = ReadNameArgument(word, name);
  switch (unread) {
    case NameArgumentProblem::kNone: return true;
    case NameArgumentProblem::kQuoteNotEnded:
      *status =
          ReportUsageError(command, "a NAME that starts with '\"' is read as quoted, and this one does not end there");
      return false;
    case NameArgumentProblem::kNotInCodePage:
      PrintError(archive, "pzk: %s: %s: %s; nothing was written\n", archive, word, DescribeUnspelledName().c_str());
      *status = kExitFailed;
      return false;
  }
  return false;
}

// The changes of `kind` that the operands give after the archive: a NAME,
// and a FILE after each when `withFile`, or one NAME from --hex. False,
// with the exit status in *status, on a usage error.
bool ReadChanges(const CommandWords& parsed, const char* command, ChangeKind kind, bool withFile,
                 EditRequest* request, int* status) {
  const std::vector<const char*>& operands = parsed.operands;
  const std::size_t perChange = withFile ? 2 : 1;
  const char* hex = OptionValue(parsed, "--hex");
  const bool fits = hex != nullptr ? operands.size() == perChange
                                   : operands.size() > perChange && (operands.size() - 1) % perChange == 0;
  if (!fits) {
    *status = ReportUsageError(command, "see the usage for the operands");
    return false;
  }
  std::vector<EntryChange> changes;
  std::vector<std::string> files;
  if (hex != nullptr) {
    std::string name;
    if (!ReadHexBytes(hex, &name)) {
      *status = ReportUsageError(command, "--hex takes the name's bytes, two hex digits each");
      return false;
    }
    changes.push_back(EntryChange{kind, name, 0, false});
    files.push_back(withFile ? operands[1] : "");
  } else {
    for (std::size_t at = 1; at < operands.size(); at += perChange) {
      std::string name;
      if (!ReadName(command, operands[0], operands[at], &name, status)) return false;
      changes.push_back(EntryChange{kind, name, 0, false});
      files.push_back(withFile ? operands[at + 1] : "");
    }
  }
  *request = MakeEditRequest(changes, files);
  request->dryRun = HasOption(parsed, "--dry-run");
  return true;
}

// The type of `add`, read as the order list reads the type of its line.
// False, with the usage error told and its status in *status, when it is
// missing or not such a number.
bool ReadType(const CommandWords& parsed, const char* command, uint32_t* type, int* status) {
  const char* text = OptionValue(parsed, "--type");
  if (text == nullptr) {
    *status = ReportUsageError(command, "--type HEX is needed: copy it from an entry of that kind");
    return false;
  }
  if (ReadHexNumber(text, std::strlen(text), type) != HexReading::kNumber) {
    *status = ReportUsageError(command,
                               "--type takes a number as the order list writes it: capital hex digits, up to FFFFFFFF");
    return false;
  }
  return true;
}

}  // namespace

int RunPutCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "put", kPutUsage, {"--dry-run", "--add"}, &parsed, {"--hex", "--from", "--type"})) {
    return parsed.status;
  }
  int status = 0;
  const char* from = OptionValue(parsed, "--from");
  if (from == nullptr) {
    if (HasOption(parsed, "--add") || OptionValue(parsed, "--type") != nullptr) {
      return ReportUsageError("put", "--add and --type go with --from; 'pzk add' adds one file");
    }
    EditRequest request;
    if (!ReadChanges(parsed, "put", ChangeKind::kPut, true, &request, &status)) return status;
    return EditArchive(parsed.operands[0], request);
  }
  if (parsed.operands.size() != 1 || OptionValue(parsed, "--hex") != nullptr) {
    return ReportUsageError("put", "--from FOLDER takes the archive alone, and no --hex");
  }
  EditRequest request = MakeEditRequest({}, {});
  request.from = from;
  request.namesShown = true;
  request.dryRun = HasOption(parsed, "--dry-run");
  request.addOthers = HasOption(parsed, "--add");
  if (request.addOthers && !ReadType(parsed, "put", &request.addType, &status)) return status;
  if (!request.addOthers && OptionValue(parsed, "--type") != nullptr) {
    return ReportUsageError("put", "--type goes with --add");
  }
  return EditArchive(parsed.operands[0], request);
}

int RunAddCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "add", kAddUsage, {"--dry-run"}, &parsed, {"--type", "--hex"})) {
    return parsed.status;
  }
  // One NAME FILE pair: many files are added by put --from.
  const std::size_t wanted = OptionValue(parsed, "--hex") != nullptr ? 2 : 3;
  if (parsed.operands.size() != wanted) return ReportUsageError("add", "see the usage for the operands");
  EditRequest request;
  int status = 0;
  if (!ReadChanges(parsed, "add", ChangeKind::kAdd, true, &request, &status)) return status;
  if (!ReadType(parsed, "add", &request.edit.changes[0].type, &status)) return status;
  return EditArchive(parsed.operands[0], request);
}

int RunRemoveCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "remove", kRemoveUsage, {"--dry-run"}, &parsed, {"--hex"})) {
    return parsed.status;
  }
  EditRequest request;
  int status = 0;
  if (!ReadChanges(parsed, "remove", ChangeKind::kRemove, false, &request, &status)) return status;
  return EditArchive(parsed.operands[0], request);
}
