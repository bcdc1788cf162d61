// Arbitrary bytes as an archive for ExtractFile. After every input: nothing
// outside the archive's folder was created or changed, the archive itself
// is untouched, the folder holds only plain files, and each worker's result
// is what its order list or console tells. An archive that extracts
// cleanly is packed with CompactFile and extracted again; where its names
// and creation types allow an exact round trip, the second extraction must
// give the same files, order list included.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compactor/compact_file.h"
#include "extractor/extract_file.h"
#include "fuzz/scratch_tree.h"
#include "model/format/archive_layout.h"
#include "model/format/hex_text.h"
#include "model/format/order_list_format.h"
#include "model/buffers/path_buffer.h"

namespace {

const char kSentinelName[] = "sentinel.txt";
const char kSentinelBytes[] = "Nothing that an archive holds may reach this file.\n";

// base/console.txt, base/parent/{sentinel.txt, scratch/{a.pzk, a/}}
struct Scene {
  std::string parent;
  std::string sentinel;
  std::string scratch;
  std::string archive;
  std::string folder;
};

const Scene& GetScene() {
  static const Scene scene = [] {
    Scene made;
    const std::string base = StartScratchTree("pzk-fuzz-extract", {"parent", "parent/scratch"});
    made.parent = base + "/parent";
    made.sentinel = made.parent + "/" + kSentinelName;
    made.scratch = made.parent + "/scratch";
    made.archive = made.scratch + "/a.pzk";
    made.folder = made.scratch + "/a";
    WriteBytes(made.sentinel, kSentinelBytes);
    return made;
  }();
  return scene;
}

// The promises that hold whatever the archive holds.
void CheckSurroundings(const Scene& scene, const std::string& archive) {
  if (ListFolder(scene.parent) != std::vector<std::string>{"scratch", kSentinelName}) {
    Fail("something was created beside the scratch folder");
  }
  if (ReadFileBytes(scene.sentinel) != kSentinelBytes) Fail("the sentinel file changed");
  for (const std::string& name : ListFolder(scene.scratch)) {
    if (name != "a" && name != "a.pzk") Fail("something was created beside the archive", name);
  }
  bool exists = false;
  if (ReadFileBytes(scene.archive, &exists) != archive || !exists) Fail("the archive changed");
  bool onlyFiles = true;
  SnapshotFolder(scene.folder, &onlyFiles);
  if (!onlyFiles) Fail("the folder holds something other than files");
}

struct ListedLine {
  std::string creationType;
  std::string fileName;
};

bool IsHexField(const std::string& text) {
  if (text.size() != static_cast<std::size_t>(kHexDigitCount)) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Splits an order list that the extractor wrote into its entry lines. False
// when some file name holds a space or a line end, which the list cannot
// carry through a round trip.
bool SplitEntryLines(const std::string& list, std::vector<ListedLine>* lines) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = list.find(kLineEnd, start)) != std::string::npos; start = end + 2) {
    rows.push_back(list.substr(start, end - start));
  }
  if (start != list.size() || rows.size() < 7) return false;
  for (std::size_t i = 7; i < rows.size(); ++i) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t space; (space = rows[i].find(' ', from)) != std::string::npos; from = space + 1) {
      fields.push_back(rows[i].substr(from, space - from));
    }
    if (fields.size() != 3 || from != rows[i].size() || !IsHexField(fields[0])) return false;
    if (fields[1] != kNamedCreationType && !IsHexField(fields[1])) return false;
    if (fields[2].empty() || fields[2].find('\r') != std::string::npos ||
        fields[2].find('\n') != std::string::npos) {
      return false;
    }
    lines->push_back({fields[1], fields[2]});
  }
  return true;
}

bool EndsWith(const std::string& text, const char* tail) {
  const std::size_t length = std::strlen(tail);
  return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// True when extracting the packed archive must give exactly `first`
// again: every entry has a file of its own, every unnamed entry's creation
// type stays outside the packed archive, and every entry too short to be
// judged by its own bytes keeps its extension in the new layout.
bool RoundTripIsExact(const std::map<std::string, std::string>& first,
                      const std::vector<ListedLine>& lines, const std::string& packed) {
  if (first.size() != lines.size() + 1) return false;  // shared names
  const uint32_t tableEnd = ComputeTableEnd(static_cast<uint32_t>(lines.size()));
  const int32_t packedSize = static_cast<int32_t>(packed.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ListedLine& line = lines[i];
    auto file = first.find(line.fileName);
    if (file == first.end()) return false;
    if (line.creationType != kNamedCreationType) {
      uint32_t creationType = 0;
      for (char c : line.creationType) creationType = creationType * 16 + HexDigitValue(c);
      if (creationType == 0) return false;
      const int32_t position = AsSigned(creationType + tableEnd);
      if (position >= 0 && position <= packedSize) return false;
    }
    if (file->second.size() < static_cast<std::size_t>(kMagicSize)) {
      const std::size_t record = kHeaderSize + i * kEntryRecordSize;
      const uint32_t offset = LoadWord(packed.data() + record + kRecordDataOffsetOffset);
      const bool nested = static_cast<std::size_t>(offset) + kMagicSize <= packed.size() &&
                          std::memcmp(packed.data() + offset, kArchiveMagic, kMagicSize) == 0;
      if (nested != EndsWith(line.fileName, kArchiveFileExtension)) return false;
    }
  }
  return true;
}

void CheckRoundTrip(const Scene& scene, const std::string& input) {
  bool onlyFiles = true;
  const std::map<std::string, std::string> first = SnapshotFolder(scene.folder, &onlyFiles);
  const auto list = first.find(kOrderListName);
  if (list == first.end()) return;
  // A failed entry leaves the marker at the start of the order list.
  const std::string head = std::string(kArchiveFileExtension) + kLineEnd;
  if (list->second.compare(0, head.size(), head) != 0) return;
  std::vector<ListedLine> lines;
  const bool plain = SplitEntryLines(list->second, &lines);

  ClearConsole();
  const bool packFailed = RunWorker(CompactFile, scene.folder);
  const std::string packConsole = TakeConsole();
  // A name with a line feed can put any line on the console ("    > " and
  // the name): only then the console cannot tell a failed packing.
  bool namesBreakLines = false;
  for (const auto& file : first) namesBreakLines = namesBreakLines || file.first.find('\n') != std::string::npos;
  const bool reported =
      HasLineStartingWith(packConsole, "    Error: ") || HasLineStartingWith(packConsole, "      Error: ");
  if (!namesBreakLines && reported != packFailed) Fail("packing's result is not what its console tells", packConsole);
  for (const std::string& name : ListFolder(scene.scratch)) {
    if (name != "a" && name != "a.pzk") Fail("packing left a file beside the archive", name);
  }
  bool packedExists = false;
  const std::string packed = ReadFileBytes(scene.archive, &packedExists);
  if (!packedExists) Fail("packing lost the archive");
  if (packFailed) {
    if (packed != input) Fail("failed packing changed the archive", packConsole);
    if (plain) Fail("packing a clean extraction failed", packConsole);
    return;
  }
  if (packed.size() < static_cast<std::size_t>(kHeaderSize) ||
      LoadWord(packed.data() + kArchiveSizeOffset) != packed.size()) {
    Fail("the packed archive's size word is not its length");
  }
  if (!plain || !RoundTripIsExact(first, lines, packed)) return;

  RemoveTree(scene.folder);
  RunWorker(ExtractFile, scene.archive);
  const std::map<std::string, std::string> second = SnapshotFolder(scene.folder, &onlyFiles);
  if (second != first) Fail("the second extraction differs from the first");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Scene& scene = GetScene();
  const std::string input = PlaceInput(scene.archive, scene.folder, data, size);
  if (RunWorker(ExtractFile, scene.archive) == ExtractionFinished(scene.folder)) {
    Fail("the extraction's result is not what its order list tells");
  }
  CheckSurroundings(scene, input);
  CheckRoundTrip(scene, input);
  CheckSurroundings(scene, ReadFileBytes(scene.archive));
  return 0;
}
