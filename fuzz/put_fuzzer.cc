// Arbitrary bytes as an archive for `pzk put`, `add` and `remove`, one
// change or several in one command: the archive that the command writes
// must be the one that a real extraction (ExtractFile), the same changes
// of the folder and a real packing (CompactFile) give, and the command
// must write nothing exactly when that way stops, or when two changes are
// of one file (or two adds come back as one), which it refuses. The
// changes may lie inside nested archives: the folder way then extracts
// each nested archive's file in its folder, changes the deepest folder and
// packs every folder again, the deepest first.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "compactor/compact_file.h"
#include "companion/edit_command.h"
#include "extractor/extract_file.h"
#include "fuzz/scratch_tree.h"
#include "model/archive/archive_path.h"
#include "model/archive/archive_reading.h"
#include "model/archive/extracted_folder.h"
#include "model/format/order_list_format.h"
#include "tests/support/order_list_edits.h"

namespace {

// base/console.txt, base/scratch/{a.pzk, a/, p.pzk, new*.bin}
struct Scene {
  std::string scratch;
  std::string archive;
  std::string folder;
  std::string edited;
  std::string newFile;
};

const Scene& GetScene() {
  static const Scene scene = [] {
    Scene made;
    made.scratch = StartScratchTree("pzk-fuzz-put", {"scratch"}) + "/scratch";
    made.archive = made.scratch + "/a.pzk";
    made.folder = made.scratch + "/a";
    made.edited = made.scratch + "/p.pzk";
    made.newFile = made.scratch + "/new";
    return made;
  }();
  return scene;
}

// The folder that extraction makes of the archive.
ExtractedFolder ReadFolderModel(const std::string& archive) {
  ExtractedFolder folder;
  folder.rules = kThisSystemsNameRules;
  ArchiveReader reader;
  if (OpenArchive(archive.c_str(), &reader) != ReadProblem::kNone) return folder;
  // The fuzzer's archives are small: the heap has room for their entries.
  (void)ReadExtractedFolder(&reader, &folder);
  CloseArchive(&reader);
  return folder;
}

// The file names that extraction gives the entries, up to the first that
// it cannot name.
std::vector<std::string> EntryNames(const ExtractedFolder& folder) {
  std::vector<std::string> names;
  for (const ExtractedEntry& entry : folder.entries) {
    if (!entry.known) break;
    names.push_back(entry.name);
  }
  return names;
}

// The folder way's changes in the folder `path`: the files' new bytes,
// their lines added in order, every line whose file is a removed one's
// deleted.
void ChangeFolder(const std::string& path, const ExtractedFolder& folder, const std::vector<EntryChange>& changes,
                  const std::vector<std::string>& bytes) {
  const std::string list = path + "/" + kOrderListName;
  std::string lines = ReadFileBytes(list);
  std::vector<std::string> removed;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const EntryChange& change = changes[i];
    if (change.kind != ChangeKind::kRemove) WriteBytes(path + "/" + change.name, bytes[i]);
    if (change.kind == ChangeKind::kAdd) lines = WithEntryLineAdded(lines, "1F", change.name);
    if (change.kind != ChangeKind::kRemove) continue;
    for (const int32_t index : FindEntriesOfName(folder, change.name)) {
      removed.push_back(folder.entries[static_cast<std::size_t>(index)].name);
    }
  }
  WriteBytes(list, WithoutEntryLinesOf(lines, removed));
}

// The change that the byte `choice` makes: an add of a name of its own
// (every fourth one "added.txt", which comes back as "added.bin"), or a
// put or remove of an entry's file, by another name of it from 0xC0.
EntryChange ChooseChange(unsigned choice, std::size_t place, const std::vector<std::string>& names) {
  EntryChange change{ChangeKind::kAdd, place == 0 ? "added.bin" : "added" + std::to_string(place) + ".bin", 0x1F,
                     false};
  if (place > 0 && choice % 4 == 0) change.name = "added.txt";
  if (!names.empty() && choice % 3 != 0) {
    change.kind = choice % 3 == 1 ? ChangeKind::kPut : ChangeKind::kRemove;
    change.name = names[(choice / 3) % names.size()];
    // Another name of the same file means the same entries.
    if (choice >= 0xC0) change.name = "./" + change.name;
  }
  return change;
}

// True when the changes are not one per file: two of one file, an add of
// an entry's file, or adds that come back as an entry's file or as one
// file. pzk refuses them; the folder way would not be these changes.
bool ChangesCollide(const ExtractedFolder& folder, const std::vector<EntryChange>& changes) {
  std::set<std::string> files;
  std::set<std::string> comingBack;
  for (const EntryChange& change : changes) {
    std::string file;
    if (FindFileOfName(change.name.data(), change.name.size(), folder.rules, &file) && !files.insert(file).second) {
      return true;
    }
    if (change.kind != ChangeKind::kAdd) continue;
    if (!FindEntriesOfName(folder, change.name).empty()) return true;
    const std::string back = MakeComingBackName(change.name, false);
    if (!FindEntriesOfName(folder, back).empty()) return true;
    if (FindFileOfName(back.data(), back.size(), folder.rules, &file) && !comingBack.insert(file).second) return true;
  }
  return false;
}

// The named files of nested archives among `names`.
std::vector<std::string> NestedFiles(const ExtractedFolder& folder, const std::vector<std::string>& names) {
  std::vector<std::string> nested;
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (folder.entries[index].nested) nested.push_back(names[index]);
  }
  return nested;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Scene& scene = GetScene();
  const std::string input = PlaceInput(scene.archive, scene.folder, data, size);
  ClearConsole();
  RunWorker(ExtractFile, scene.archive);
  bool extracted = ExtractionFinished(scene.folder);
  // The folder way down: while the header's bytes 5 to 7 (of a value that
  // the order list keeps as it is) ask for it with an odd value, the
  // changes go into one of the nested archives, which is extracted in its
  // folder. The levels' folders, the outer one first.
  std::vector<std::string> folders = {scene.folder};
  ExtractedFolder folder = ReadFolderModel(scene.archive);
  std::string nestedPath;
  for (std::size_t at = 5; extracted && at < 8 && at < size && data[at] % 2 == 1; ++at) {
    const std::vector<std::string> nested = NestedFiles(folder, EntryNames(folder));
    if (nested.empty()) break;
    const std::string file = nested[data[at] / 2 % nested.size()];
    const std::string archive = folders.back() + "/" + file;
    ClearConsole();
    RunWorker(ExtractFile, archive);
    // The folder that the extraction makes: none for a name without an extension.
    const std::size_t end = FindArchiveFolderEnd(archive.data(), archive.size());
    const std::string made = archive.substr(0, end);
    extracted = end < archive.size() && ExtractionFinished(made);
    nestedPath += file + "/";
    if (extracted) {
      folders.push_back(made);
      folder = ReadFolderModel(archive);
    }
  }
  const std::vector<std::string> names = EntryNames(folder);
  // The input's last bytes choose the changes, so that the archive's own
  // bytes stay those of the seeds: the last one the first change; a byte
  // from 0x80 before it one to four more, chosen by the bytes before it.
  std::vector<unsigned> choices = {size > 0 ? data[size - 1] : 0u};
  if (size >= 2 && data[size - 2] >= 0x80) {
    for (std::size_t more = 1 + data[size - 2] % 4, at = size - 2; more > 0 && at > 0; --more) {
      choices.push_back(data[--at]);
    }
  }
  std::vector<EntryChange> changes;
  std::vector<std::string> files;
  std::vector<std::string> bytes;
  for (std::size_t place = 0; place < choices.size(); ++place) {
    const unsigned choice = choices[place];
    changes.push_back(ChooseChange(choice, place, names));
    bytes.emplace_back(choice * 7 % 300, static_cast<char>(choice));
    files.push_back(changes.back().kind == ChangeKind::kRemove ? ""
                                                               : scene.newFile + std::to_string(place) + ".bin");
    if (!files.back().empty()) WriteBytes(files.back(), bytes.back());
  }
  // A single add of a file that is there is refused, as the folder way's
  // add would not be one: left to the collisions of many changes.
  const bool collide = ChangesCollide(folder, changes);
  if (collide && changes.size() == 1) return 0;
  std::vector<EntryChange> nestedChanges = changes;
  for (EntryChange& change : nestedChanges) change.name = nestedPath + change.name;
  WriteBytes(scene.edited, input);
  const int status = EditArchive(scene.edited.c_str(), MakeEditRequest(nestedChanges, files));
  const std::string edited = ReadFileBytes(scene.edited);
  if (status != 0 && edited != input) Fail("a refused change wrote the archive");
  if (collide) {
    if (status == 0) Fail("pzk made changes of one file, or adds that come back as one file");
    return 0;
  }

  // The folder way up: the changes, then every folder packed, the deepest first.
  bool packed = extracted;
  if (packed) ChangeFolder(folders.back(), folder, changes, bytes);
  for (std::size_t level = folders.size(); packed && level-- > 0;) {
    ClearConsole();
    RunWorker(CompactFile, folders[level]);
    packed = PackingFinished(TakeConsole());
  }
  if (packed != (status == 0)) {
    Fail(packed ? "pzk refused a change that the folder way makes" : "pzk made a change where the folder way stops",
         nestedPath);
  }
  if (packed && ReadFileBytes(scene.archive) != edited) Fail("pzk's archive is not the folder way's", nestedPath);
  return 0;
}
