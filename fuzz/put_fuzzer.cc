// Arbitrary bytes as an archive for `pzk put`, `add` and `remove`: the
// archive that the command writes must be the one that a real extraction
// (ExtractFile), the same change of the folder and a real packing
// (CompactFile) give, and the command must write nothing exactly when
// that way stops. The change may lie inside nested archives: the folder
// way then extracts each nested archive's file in its folder, changes the
// deepest folder and packs every folder again, the deepest first.
#include <cstddef>
#include <cstdint>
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

// base/console.txt, base/scratch/{a.pzk, a/, p.pzk, new.bin}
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
    made.newFile = made.scratch + "/new.bin";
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
  ReadExtractedFolder(&reader, &folder);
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

// The folder way's change in `folderPath`: the file's new bytes, or its
// line added, or every line whose file is the file `name` removed.
void ChangeFolder(const std::string& folderPath, const ExtractedFolder& folder, ChangeKind kind,
                  const std::string& name, const std::string& bytes) {
  const std::string list = folderPath + "/" + kOrderListName;
  if (kind != ChangeKind::kRemove) WriteBytes(folderPath + "/" + name, bytes);
  if (kind == ChangeKind::kAdd) WriteBytes(list, WithEntryLineAdded(ReadFileBytes(list), "1F", name));
  if (kind == ChangeKind::kRemove) {
    std::vector<std::string> names;
    for (const int32_t index : FindEntriesOfName(folder, name)) {
      names.push_back(folder.entries[static_cast<std::size_t>(index)].name);
    }
    WriteBytes(list, WithoutEntryLinesOf(ReadFileBytes(list), names));
  }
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
  // The folder way down: while the bytes before the last one ask for it
  // (an even byte, as fill mostly is), the change goes into one of the
  // nested archives, which is extracted in its folder. The levels' folders,
  // the outer one first.
  std::vector<std::string> folders = {scene.folder};
  ExtractedFolder folder = ReadFolderModel(scene.archive);
  std::string nestedPath;
  for (std::size_t back = 2; extracted && back <= size && back <= 4 && data[size - back] % 2 == 0; ++back) {
    const std::vector<std::string> nested = NestedFiles(folder, EntryNames(folder));
    if (nested.empty()) break;
    const std::string file = nested[data[size - back] / 2 % nested.size()];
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
  // The input's last byte chooses the change, so that the archive's own
  // bytes stay those of the seeds.
  const unsigned choice = size > 0 ? data[size - 1] : 0;
  EntryChange edit{ChangeKind::kAdd, "added.bin", 0x1F, false};
  std::string name = edit.name;
  if (!names.empty() && choice % 3 != 0) {
    edit.kind = choice % 3 == 1 ? ChangeKind::kPut : ChangeKind::kRemove;
    name = names[(choice / 3) % names.size()];
    // Another name of the same file means the same entries.
    if (choice >= 0xC0) name = "./" + name;
  }
  // add refuses a file that is there
  if (extracted && edit.kind == ChangeKind::kAdd && !FindEntriesOfName(folder, name).empty()) return 0;
  edit.name = nestedPath + name;
  const std::string bytes(choice * 7 % 300, static_cast<char>(choice));
  WriteBytes(scene.edited, input);
  WriteBytes(scene.newFile, bytes);
  const int status = EditArchive(scene.edited.c_str(),
                                 MakeEditRequest({edit}, {edit.kind == ChangeKind::kRemove ? "" : scene.newFile}));
  const std::string edited = ReadFileBytes(scene.edited);
  if (status != 0 && edited != input) Fail("a refused change wrote the archive");

  // The folder way up: the change, then every folder packed, the deepest first.
  bool packed = extracted;
  if (packed) ChangeFolder(folders.back(), folder, edit.kind, name, bytes);
  for (std::size_t level = folders.size(); packed && level-- > 0;) {
    ClearConsole();
    RunWorker(CompactFile, folders[level]);
    packed = PackingFinished(TakeConsole());
  }
  if (packed != (status == 0)) {
    Fail(packed ? "pzk refused a change that the folder way makes" : "pzk made a change where the folder way stops",
         edit.name);
  }
  if (packed && ReadFileBytes(scene.archive) != edited) Fail("pzk's archive is not the folder way's", edit.name);
  return 0;
}
