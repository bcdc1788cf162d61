// The archive reader on bytes: whether an archive opens, and what name, or
// which stop, each entry gets, as the values that the tools then put in
// their own words.
#include "model/archive/archive_reading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "model/archive/extracted_folder.h"
#include "model/format/name_rules.h"
#include "tests/support/archive_builder.h"
#include "tests/support/test_files.h"

namespace {

// As a record's fourth value it leaves the entry without a stored name, so the cases on data
// bounds get Unknown00000000 from the entry's index.
const uint32_t kUnnamed = 0x80000000u;

// Opens `bytes` as the archive a.pzk in `dir`.
ReadProblem OpenBytes(const ScopedTempDir& dir, const std::string& bytes, ArchiveReader* reader) {
  const std::string path = dir.path + "/a.pzk";
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  // After kNone the reader stays open, and the caller has to close it.
  return OpenArchive(path.c_str(), reader);
}

TEST(OpenArchive, TellsWhyAFileIsNoArchiveItCanRead) {
  // The cases climb through the checks: the magic, compared with its case, then 28 bytes of
  // header, then 16 for each record. One record needs 28 + 16 = 44 bytes, so 43 are refused. The
  // count 0x7FFFFFFF times 16 is 0x7FFFFFFF0; cut to 32 bits and added to 28 it would come to 12
  // and seem to fit the 64 bytes. A negative count asks for no table.
  const struct {
    const char* what;
    std::string bytes;
    ReadProblem problem;
  } cases[] = {
      {"an empty file", "", ReadProblem::kNotAnArchive},
      {"three bytes of the magic", " DO", ReadProblem::kNotAnArchive},
      {"a magic in lower case", WithLength(" DOr", 28), ReadProblem::kNotAnArchive},
      {"the magic alone", " DOR", ReadProblem::kShortHeader},
      {"a header cut at 27 bytes", MakeHeader(0, 27).substr(0, 27), ReadProblem::kShortHeader},
      {"a header without its record", MakeHeader(1, 28), ReadProblem::kShortTable},
      {"a record cut at 15 bytes", WithLength(MakeHeader(1, 43), 43), ReadProblem::kShortTable},
      {"an entry count of 0x7FFFFFFF", WithLength(MakeHeader(0x7FFFFFFFu, 64), 64), ReadProblem::kShortTable},
      {"a negative entry count, no table", MakeHeader(0x80000000u, 28), ReadProblem::kNone},
      {"the header alone", MakeHeader(0, 28), ReadProblem::kNone},
      {"the tools' own layout", LayOutArchive(WorkedExample()), ReadProblem::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ArchiveReader reader;
    EXPECT_EQ(OpenBytes(dir, c.bytes, &reader), c.problem);
    // A refused open is not closed, so it must leave nothing for the caller to release.
    if (c.problem == ReadProblem::kNone) CloseArchive(&reader);
  }
}

TEST(OpenArchive, OpensNoFolderNoMissingFileAndNoFileOfMoreThan2GiB) {
  ScopedTempDir dir;
  ArchiveReader reader;
  EXPECT_EQ(OpenArchive((dir.path + "/missing.pzk").c_str(), &reader), ReadProblem::kNotOpened);
  // POSIX lets a folder be opened for reading, so a successful open alone does not tell a file.
  EXPECT_EQ(OpenArchive(dir.path.c_str(), &reader), ReadProblem::kNotOpened);
  // Sparse: one byte more than a signed 32-bit length holds.
  const std::string large = dir.path + "/large.pzk";
  // A header without entries opens as it is, so only the length can be what refuses this file.
  ASSERT_TRUE(WriteFileBytes(large, MakeHeader(0, 28)));
  ASSERT_EQ(truncate(large.c_str(), 0x80000000LL), 0);
  EXPECT_EQ(OpenArchive(large.c_str(), &reader), ReadProblem::kTooLarge);
}

TEST(NameEntry, GivesEachEntryItsFileNameOrTheStopOfTheExtraction) {
  // The limit counts the stored bytes alone, without the .bin that follows them.
  const std::string longest(kLongestStoredName, 'n');
  const std::string inner = LayOutArchive({{0, 1, 0, 0}, {}});
  // Entries 1 and 4 both hold an empty string, but creation type 0 makes that of entry 4 a stored
  // name, which gives .bin, while entry 1 is named after its index.
  const BuiltArchive shapes{{0, 1, 0, 0},
                            {{1, "alpha", 0, "A"}, {2, "", 0x7FFFFFF0u, "B"}, {3, "inner", 0, inner},
                             {4, "a.b", 0, ""}, {5, "", 0, "x"}}};
  // Header and record take 44 bytes, so the text given to OneRecord starts at offset 44. Three
  // bytes of data there end at 47, while "ab" ends the file at 46. The offset 0xFFFFFFF0 plus 0x20
  // is 0x10 in 32 bits, which lies inside the file, so the end has to be worked out in a wider
  // type.
  const struct {
    const char* what;
    std::string archive;
    int32_t index;
    EntryStop stop;
    std::string name;  // the file name, "" when it cannot be known
  } cases[] = {
      {"a stored name", LayOutArchive(shapes), 0, EntryStop::kNone, "alpha.bin"},
      {"no stored name", LayOutArchive(shapes), 1, EntryStop::kNone, "Unknown00000001.bin"},
      {"a nested archive", LayOutArchive(shapes), 2, EntryStop::kNone, "inner.pzk"},
      {"a stored name with a '.' and empty data", LayOutArchive(shapes), 3, EntryStop::kNone, "a.b.bin"},
      {"an empty stored name", LayOutArchive(shapes), 4, EntryStop::kNone, ".bin"},
      {"a name whose NUL is the file's last byte", OneRecord(49, 44, 0, 0, std::string("last\0", 5)), 0,
       EntryStop::kNone, "last.bin"},
      {"a name without its NUL", OneRecord(49, 44, 0, 0, "noend"), 0, EntryStop::kNamePastEnd, ""},
      {"a name that lies past the file", OneRecord(0x7FFFFFFFu, 44, 0, 0x1000, ""), 0, EntryStop::kNamePastEnd,
       ""},
      {"the longest stored name", OneNamedRecord(longest, "data"), 0, EntryStop::kNone, longest + ".bin"},
      {"a stored name one byte longer", OneNamedRecord(longest + "n", "data"), 0, EntryStop::kNameTooLong, ""},
      {"data one byte past the end", OneRecord(100, 44, 3, kUnnamed, "ab"), 0, EntryStop::kDataPastEnd,
       "Unknown00000000.bin"},
      {"an offset and size that wrap past 32 bits", OneRecord(100, 0xFFFFFFF0u, 0x20, kUnnamed, "abcdefgh"), 0,
       EntryStop::kDataPastEnd, "Unknown00000000.bin"},
      {"empty data at offset 0xFFFFFFFF", OneRecord(100, 0xFFFFFFFFu, 0, kUnnamed, ""), 0, EntryStop::kNone,
       "Unknown00000000.bin"},
      {"a parent step", OneNamedRecord("../x", "data"), 0, EntryStop::kNameLeavesFolder, "../x.bin"},
      {"a parent step behind a '\\'", OneNamedRecord("a\\..\\..\\x", "data"), 0, EntryStop::kNameLeavesFolder,
       "a\\..\\..\\x.bin"},
      {"a parent step and data past the end: the data first", OneRecord(100, 44, 9, 0, std::string("../x\0", 5)),
       0, EntryStop::kDataPastEnd, "../x.bin"},
      {"a device name", OneNamedRecord("NUL", "data"), 0,
       kThisSystemsNameRules.matching == NameMatching::kCaseBlind ? EntryStop::kNameReserved : EntryStop::kNone, "NUL.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ArchiveReader reader;
    ASSERT_EQ(OpenBytes(dir, c.archive, &reader), ReadProblem::kNone);
    ExtractedEntry entry;
    NameEntry(&reader, RecordAt(reader, c.index), &entry);
    // NameEntry needs the open reader, but the entry is compared after the close, so its name must
    // outlast the reader.
    CloseArchive(&reader);
    EXPECT_EQ(entry.stop, c.stop);
    // An entry can be stopped and still have a known name, as with data past the end.
    EXPECT_EQ(entry.known, !c.name.empty());
    EXPECT_EQ(entry.name, c.name);
  }
}

}  // namespace
