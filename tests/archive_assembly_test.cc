// The assembly's runs: entries whose data lie in one file as the new
// archive lays them out go as one range, and give the very bytes that
// copying each entry on its own gives, whatever lies between them in the
// file, wherever the first one starts, and wherever the stage's reads end.
#include "model/archive/archive_assembly.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/archive/packed_image.h"
#include "model/buffers/byte_buffer.h"
#include "model/format/alignment.h"
#include "model/format/archive_layout.h"
#include "model/system/platform.h"
#include "tests/support/archive_builder.h"
#include "tests/support/test_files.h"

namespace {

struct Piece {
  int64_t offset;
  int64_t size;
};

struct Sources {
  std::string path;
  std::FILE* shared;
  const std::vector<Piece>* pieces;
  bool alone;  // each entry from a file of its own, closed after it
};

EntryData Open(void* context, std::size_t index) {
  const Sources* sources = static_cast<const Sources*>(context);
  const Piece& piece = (*sources->pieces)[index];
  if (sources->alone) return EntryData{OpenForReading(sources->path.c_str()), piece.offset, piece.size, true};
  return EntryData{sources->shared, piece.offset, piece.size, false};
}

// The archive that the pieces of the file at `path` give, each entry's
// data opened alone or all from one open file.
std::string Assemble(const std::string& path, const std::vector<Piece>& pieces, uint32_t alignmentWord,
                     bool alone) {
  PackingPlan plan{};
  std::string header = MakeHeader(0, 0, alignmentWord);
  header.copy(plan.header, sizeof plan.header);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string name = "e" + std::to_string(i) + ".bin";
    AddListedEntry(&plan, 1, 0, name.data(), name.size());
  }
  Sources sources{path, OpenForReading(path.c_str()), &pieces, alone};
  std::FILE* output = std::tmpfile();
  char* buffer = nullptr;
  int32_t bufferLength = 0;
  EXPECT_EQ(AssembleArchive(plan, EntrySources{nullptr, Open, &sources}, output, buffer, bufferLength),
            AssemblyProblem::kNone);
  FreeBuffer(buffer, bufferLength);
  std::string bytes(static_cast<std::size_t>(MeasureStream(output)), '\0');
  EXPECT_EQ(ReadAt(output, 0, &bytes[0], bytes.size()), static_cast<int64_t>(bytes.size()));
  std::fclose(output);
  std::fclose(sources.shared);
  return bytes;
}

// Data of `sizes` laid out from `start` at every next multiple of `unit`
// with `fill` between them, or at `offsets` where given (-1: laid out).
std::vector<Piece> LayOut(std::string* file, int64_t start, const std::vector<int64_t>& sizes, int32_t unit,
                          const std::string& fill, const std::vector<int64_t>& offsets = {}) {
  std::vector<Piece> pieces;
  file->assign(static_cast<std::size_t>(start), 'h');
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    int64_t at = static_cast<int64_t>(file->size());
    if (i < offsets.size() && offsets[i] >= 0) at = offsets[i];
    if (sizes[i] > 0 && at + sizes[i] > static_cast<int64_t>(file->size())) file->resize(static_cast<std::size_t>(at + sizes[i]), ' ');
    for (int64_t b = 0; b < sizes[i]; ++b) (*file)[static_cast<std::size_t>(at + b)] = static_cast<char>('a' + (i + b) % 26);
    pieces.push_back({at, sizes[i]});
    if (sizes[i] == 0) continue;
    // Each gap's fill starts afresh, as the layout's does.
    for (std::size_t k = 0; file->size() % static_cast<std::size_t>(unit) != 0; ++k) file->push_back(fill[k % fill.size()]);
  }
  return pieces;
}

TEST(ArchiveAssembly, ARunGivesTheBytesOfEachEntryCopiedAlone) {
  const std::string pad = "PAD128";
  const std::string zero(1, '\0');
  const struct {
    const char* what;
    uint32_t alignmentWord;
    int64_t start;
    std::vector<int64_t> sizes;
    std::string fill;
    std::vector<int64_t> offsets;
  } cases[] = {
      {"laid out as the new archive lays it out", 1, 1024, {100, 300, 50, 128, 7}, pad, {}},
      {"other bytes between the entries", 1, 1024, {100, 300, 50, 128, 7}, "#", {}},
      {"zero fill, and the large unit", 0, 4096, {100, 3000, 2048, 1}, zero, {}},
      // The first data start inside a unit: the gaps after them differ.
      {"a first entry that starts inside a unit", 1, 1029, {100, 300, 50}, pad, {}},
      {"empty entries anywhere", 1, 1024, {100, 0, 300, 0, 50}, pad, {-1, 7, -1, 99999, -1}},
      {"data in reverse", 1, 1024, {100, 300, 50}, pad, {1024 + 640, 1024 + 128, 1024}},
      {"large", 0, 6144, {(7 << 20) + 3, 6 << 20, (5 << 20) + 1001}, zero, {}},
      // Gaps of other bytes in runs longer than the stage.
      {"many one-byte entries", 1, 1024, std::vector<int64_t>(20000, 1), "#", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    const std::string path = dir.path + "/old";
    std::string file;
    const std::vector<Piece> pieces =
        LayOut(&file, c.start, c.sizes, AlignmentOf(c.alignmentWord).unit, c.fill, c.offsets);
    ASSERT_TRUE(WriteFileBytes(path, file));

    const std::string grouped = Assemble(path, pieces, c.alignmentWord, false);
    const std::string alone = Assemble(path, pieces, c.alignmentWord, true);

    EXPECT_EQ(grouped.size(), alone.size());
    EXPECT_TRUE(grouped == alone) << "the runs give other bytes";
  }
}

}  // namespace
