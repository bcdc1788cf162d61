// Arbitrary bytes as the order list of a small fixed folder for
// CompactFile. After every input: a packing that reports a failure changed
// nothing at all, the old archive included, and left no temporary file; a
// packing that succeeded changed exactly one file, its target, which holds
// a complete archive; nothing beside the folder and its archive was
// touched either way; CompactFile's result is what its console tells.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compactor/compact_file.h"
#include "fuzz/pack_folder.h"
#include "fuzz/scratch_tree.h"
#include "model/format/alignment.h"
#include "model/format/archive_layout.h"
#include "model/format/order_list_format.h"
#include "model/buffers/path_buffer.h"

namespace {

const char kSentinelName[] = "sentinel.txt";
const char kSentinelBytes[] = "Nothing that an order list says may reach this file.\n";
const char kFolderName[] = "d";
const char kArchiveName[] = "d.pzk";

// base/console.txt, base/parent/{sentinel.txt, d.pzk, d/{files..., 00_OrderList.txt}}
struct Scene {
  std::string parent;
  std::string folder;
  std::map<std::string, std::string> parentFiles;  // as they must stay
  std::map<std::string, std::string> folderFiles;  // order list excluded
};

const Scene& GetScene() {
  static const Scene scene = [] {
    Scene made;
    const std::string base =
        StartScratchTree("pzk-fuzz-pack", {"parent", std::string("parent/") + kFolderName});
    made.parent = base + "/parent";
    made.folder = made.parent + "/" + kFolderName;
    made.parentFiles[kSentinelName] = kSentinelBytes;
    made.parentFiles[kArchiveName] = OldArchiveBytes();
    for (const auto& file : made.parentFiles) WriteBytes(made.parent + "/" + file.first, file.second);
    for (const FolderFile& file : PackFolderFiles()) {
      made.folderFiles[file.name] = file.bytes;
      WriteBytes(made.folder + "/" + file.name, file.bytes);
    }
    return made;
  }();
  return scene;
}

// A changed or new item: its path and whether it is a plain file now.
struct Change {
  std::string path;
  bool isFile;
};

void Compare(const std::string& folder, const std::map<std::string, std::string>& expected,
             const std::map<std::string, std::string>& found, const std::string& skip,
             std::vector<Change>* changes) {
  for (const auto& item : found) {
    if (item.first == skip) continue;
    auto want = expected.find(item.first);
    if (want == expected.end() || want->second != item.second || FolderExists(folder + "/" + item.first)) {
      changes->push_back({folder + "/" + item.first, !FolderExists(folder + "/" + item.first)});
    }
  }
  for (const auto& item : expected) {
    if (found.count(item.first) == 0) changes->push_back({folder + "/" + item.first, false});
  }
}

bool IsCompleteArchive(const std::string& bytes) {
  if (bytes.size() < static_cast<std::size_t>(kHeaderSize)) return false;
  const int32_t unit = ArchiveAlignment(bytes.data()).unit;
  return LoadWord(bytes.data() + kArchiveSizeOffset) == bytes.size() && bytes.size() % unit == 0;
}

// Puts every file of the scene back as it was.
void Restore(const Scene& scene, const std::vector<Change>& changes) {
  for (const Change& change : changes) RemoveTree(change.path);
  for (const auto& file : scene.parentFiles) {
    if (!FolderExists(scene.parent + "/" + file.first)) {
      bool exists = false;
      if (ReadFileBytes(scene.parent + "/" + file.first, &exists) != file.second || !exists) {
        WriteBytes(scene.parent + "/" + file.first, file.second);
      }
    }
  }
  if (!FolderExists(scene.folder) && mkdir(scene.folder.c_str(), 0777) != 0) {
    Fail("cannot restore the folder");
  }
  for (const auto& file : scene.folderFiles) {
    bool exists = false;
    if (ReadFileBytes(scene.folder + "/" + file.first, &exists) != file.second || !exists) {
      WriteBytes(scene.folder + "/" + file.first, file.second);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Scene& scene = GetScene();
  const std::string list(reinterpret_cast<const char*>(data), size);
  const std::string listPath = scene.folder + "/" + kOrderListName;
  WriteBytes(listPath, list);

  ClearConsole();
  char path[kPathBufferSize];
  if (!PlaceText(path, 0, scene.folder.c_str(), scene.folder.size())) Fail("scratch path too long");
  const bool failed = CompactFile(path);
  const std::string console = TakeConsole();
  if (failed != (HasLineStartingWith(console, "    Error: ") || HasLineStartingWith(console, "      Error: "))) {
    Fail("packing's result is not what its console tells", console);
  }

  bool onlyFiles = true;
  std::map<std::string, std::string> folderExpected = scene.folderFiles;
  folderExpected[kOrderListName] = list;
  std::vector<Change> changes;
  std::map<std::string, std::string> parentFound = SnapshotFolder(scene.parent, &onlyFiles);
  Compare(scene.parent, scene.parentFiles, parentFound, kFolderName, &changes);
  if (!FolderExists(scene.folder)) Fail("the folder is gone");
  Compare(scene.folder, folderExpected, SnapshotFolder(scene.folder, &onlyFiles), "", &changes);
  if (!onlyFiles && changes.empty()) Fail("a folder item changed its kind");

  std::string report = console;
  for (const Change& change : changes) report += "changed: " + change.path + "\n";
  if (parentFound[kSentinelName] != kSentinelBytes) Fail("the sentinel file changed", report);
  if (failed && !changes.empty()) Fail("a failed packing changed files", report);
  if (!failed) {
    // No file of the scene is a complete archive, so the target changes.
    if (changes.size() != 1) Fail("packing did not change exactly its target", report);
    if (!changes[0].isFile || !IsCompleteArchive(ReadFileBytes(changes[0].path))) {
      Fail("the packed archive is not complete", report);
    }
  }
  Restore(scene, changes);
  return 0;
}
