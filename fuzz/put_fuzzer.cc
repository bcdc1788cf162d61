// Arbitrary bytes as an archive for `pzk put`, `add` and `remove`: the
// archive that the command writes must be the one that a real extraction
// (ExtractFile), the same change of the folder and a real packing
// (CompactFile) give, and the command must write nothing exactly when
// that way stops.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compactor/compact_file.h"
#include "companion/edit_command.h"
#include "extractor/extract_file.h"
#include "fuzz/scratch_tree.h"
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

// The folder way's change: the file's new bytes, or its line added, or
// every line whose file is the file `edit.name` removed.
void ChangeFolder(const Scene& scene, const ExtractedFolder& folder, const ArchiveEdit& edit,
                  const std::string& bytes) {
  const std::string list = scene.folder + "/" + kOrderListName;
  if (edit.kind != EditKind::kRemove) WriteBytes(scene.folder + "/" + edit.name, bytes);
  if (edit.kind == EditKind::kAdd) WriteBytes(list, WithEntryLineAdded(ReadFileBytes(list), "1F", edit.name));
  if (edit.kind == EditKind::kRemove) {
    std::vector<std::string> names;
    for (const int32_t index : FindEntriesOfName(folder, edit.name)) {
      names.push_back(folder.entries[static_cast<std::size_t>(index)].name);
    }
    WriteBytes(list, WithoutEntryLinesOf(ReadFileBytes(list), names));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Scene& scene = GetScene();
  const std::string input = PlaceInput(scene.archive, scene.folder, data, size);
  const ExtractedFolder folder = ReadFolderModel(scene.archive);
  const std::vector<std::string> names = EntryNames(folder);
  // The input's last bytes choose the change, so that the archive's own
  // bytes stay those of the seeds.
  const unsigned choice = size > 0 ? data[size - 1] : 0;
  ArchiveEdit edit{EditKind::kAdd, "added.bin", 0x1F, false};
  if (!names.empty() && choice % 3 != 0) {
    edit.kind = choice % 3 == 1 ? EditKind::kPut : EditKind::kRemove;
    edit.name = names[(choice / 3) % names.size()];
    // Another name of the same file means the same entries.
    if (choice >= 0xC0) edit.name = "./" + edit.name;
  }
  // add refuses a file that is there
  if (edit.kind == EditKind::kAdd && !FindEntriesOfName(folder, edit.name).empty()) return 0;
  const std::string bytes(choice * 7 % 300, static_cast<char>(choice));
  WriteBytes(scene.edited, input);
  WriteBytes(scene.newFile, bytes);
  const int status =
      EditArchive(scene.edited.c_str(), edit, edit.kind == EditKind::kRemove ? nullptr : scene.newFile.c_str());
  const std::string edited = ReadFileBytes(scene.edited);
  if (status != 0 && edited != input) Fail("a refused change wrote the archive");

  ClearConsole();
  RunWorker(ExtractFile, scene.archive);
  bool packed = ExtractionFinished(scene.folder);
  if (packed) {
    ChangeFolder(scene, folder, edit, bytes);
    ClearConsole();
    RunWorker(CompactFile, scene.folder);
    packed = PackingFinished(TakeConsole());
  }
  if (packed != (status == 0)) {
    Fail(packed ? "pzk refused a change that the folder way makes" : "pzk made a change where the folder way stops");
  }
  if (packed && ReadFileBytes(scene.archive) != edited) Fail("pzk's archive is not the folder way's");
  return 0;
}
