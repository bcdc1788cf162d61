// Naming an entry's file, both ways: the stored name that packing takes
// from a listed file name, the file name that extraction then gives the
// entry, and the name that pzk add foretells for it. Each is its own code;
// the table holds them to one another.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/archive/archive_reading.h"
#include "model/archive/extracted_folder.h"
#include "model/format/order_list_reading.h"
#include "tests/support/archive_builder.h"
#include "tests/support/test_files.h"

namespace {

TEST(EntryNaming, AListedNameComesBackAsTheFileThatExtractionWritesAndStaysSo) {
  const std::string inner = LayOutArchive({{0, 1, 0, 0}, {}});
  const struct {
    const char* listed;
    bool nested;       // the data begin with the magic
    const char* file;  // the file that the next extraction writes
  } cases[] = {
      {"title.bin", false, "title.bin"},
      {"title.txt", false, "title.bin"},
      {"title", false, "title.bin"},
      {"level.01.bin", true, "level.01.pzk"},
      {"inner.pzk", false, "inner.bin"},
      {"x.", false, "x.bin"},
      {"..bin", false, "..bin"},
      {".bin", false, ".bin"},
      {".hidden", false, ".bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listed);
    const std::string stored(c.listed, MeasureStoredName(c.listed, std::strlen(c.listed)));
    ScopedTempDir dir;
    const std::string path = dir.path + "/a.pzk";
    ASSERT_TRUE(WriteFileBytes(path, LayOutArchive({{0, 1, 0, 0}, {{1, stored, 0, c.nested ? inner : "data"}}})));
    ArchiveReader reader;
    ASSERT_EQ(OpenArchive(path.c_str(), &reader), ReadProblem::kNone);
    ExtractedEntry entry;
    NameEntry(&reader, RecordAt(reader, 0), &entry);
    CloseArchive(&reader);
    EXPECT_EQ(entry.name, c.file);
    EXPECT_EQ(MakeComingBackName(c.listed, c.nested), c.file);
    // Packed again, the extracted file keeps the stored name.
    EXPECT_EQ(MeasureStoredName(entry.name.data(), entry.name.size()), stored.size());
  }
}

}  // namespace
