// Names through nested archives: how a name splits into steps, which
// entries a path means, and what stops a step. The inner archives are
// read as ranges of the outer file, so a table that does not fit its
// range is refused even where the file goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/archive/archive_reading.h"
#include "model/archive/nested_path.h"
#include "tests/support/archive_builder.h"
#include "tests/support/test_files.h"

namespace {

constexpr FolderNameRules kPosix{NameMatching::kExactBytes, 0};

BuiltEntry Named(const std::string& name, const std::string& data) { return {0x10, name, 0, data}; }

TEST(NestedPath, SplitsANameIntoTheStepsOfItsArchives) {
  const struct {
    std::string name;
    FolderNameRules rules;
    std::vector<std::string> steps;
  } cases[] = {
      {"x.bin", kPosix, {"x.bin"}},
      {"./x.bin", kPosix, {"./x.bin"}},  // one step: the folder model reads it whole
      {"x.bin/", kPosix, {"x.bin/"}},
      {"inner.pzk/x.bin", kPosix, {"inner.pzk", "x.bin"}},
      {"./inner.pzk//./deep.pzk/x.bin", kPosix, {"inner.pzk", "deep.pzk", "x.bin"}},
      {"inner.pzk/x.bin/", kPosix, {"inner.pzk", "x.bin/"}},  // no file of its folder, as "x.bin/" is none
      {"inner.pzk\\x.bin", kPosix, {"inner.pzk\\x.bin"}},     // '\' is a byte of a name here
      {"inner.pzk\\x.bin", WindowsNameRules(1252), {"inner.pzk", "x.bin"}},
      {"\x95\x5Cx.pzk\\y.bin", WindowsNameRules(932), {"\x95\x5Cx.pzk", "y.bin"}},  // 表x.pzk: 5C ends no step
      {"../x.bin", kPosix, {"..", "x.bin"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitNestedPath(c.name, c.rules), c.steps) << c.name;
  }
  EXPECT_EQ(JoinNestedPath({"a.pzk", "b.pzk", "x.bin"}), "a.pzk/b.pzk/x.bin");
}

// top.pzk: inner.pzk (an archive of deep.pzk, an archive of x.bin) and
// title.bin; an older inner.pzk comes first, whose data the file does not keep.
std::string ThreeLevels() {
  const std::string deep = LayOutArchive({{1, 1, 0, 0}, {Named("x", "deepest"), Named("y", "why")}});
  const std::string inner = LayOutArchive({{1, 0, 0, 0}, {Named("deep", deep), Named("z", "zed")}});
  const std::string older = LayOutArchive({{1, 1, 0, 0}, {Named("old", "old data")}});
  return LayOutArchive({{1, 1, 0, 0}, {Named("inner", older), Named("inner", inner), Named("title", "Hello")}});
}

struct ResolvedCase {
  std::string name;
  NestedProblem problem;
  std::size_t failedStep;
  std::size_t levels;     // archives the path reached
  std::string keptData;   // the bytes of the file that the last step means, "" for none
};

TEST(NestedPath, ResolvesEachStepAsTheFolderModelFindsAFile) {
  ScopedTempDir dir;
  const std::string path = dir.path + "/top.pzk";
  ASSERT_TRUE(WriteArchiveFile(path.c_str(), ThreeLevels()));
  const ResolvedCase cases[] = {
      {"title.bin", NestedProblem::kNone, 0, 1, "Hello"},
      {"inner.pzk/z.bin", NestedProblem::kNone, 1, 2, "zed"},
      {"./inner.pzk/deep.pzk/x.bin", NestedProblem::kNone, 2, 3, "deepest"},
      {"inner.pzk/deep.pzk/./y.bin", NestedProblem::kNone, 2, 3, "why"},
      {"inner.pzk/old.bin", NestedProblem::kNoEntry, 1, 2, ""},  // the older inner.pzk is not the file's
      {"nothing.pzk/x.bin", NestedProblem::kNoEntry, 0, 1, ""},
      {"inner.pzk/deep.pzk/none.bin", NestedProblem::kNoEntry, 2, 3, ""},
      {"title.bin/x.bin", NestedProblem::kNotAnArchive, 0, 1, ""},
      {"inner.pzk/z.bin/x.bin", NestedProblem::kNotAnArchive, 1, 2, ""},
      {"../inner.pzk/z.bin", NestedProblem::kNoEntry, 0, 1, ""},
  };
  for (const ResolvedCase& c : cases) {
    NestedLevel top;
    ASSERT_EQ(OpenTopLevel(path.c_str(), &top), ReadProblem::kNone);
    NestedPath resolved;
    EXPECT_EQ(ResolveNestedPath(top, c.name, &resolved), c.problem) << c.name;
    EXPECT_EQ(resolved.failedStep, c.failedStep) << c.name;
    EXPECT_EQ(resolved.levels.size() + 1, c.levels) << c.name;
    if (!c.keptData.empty() && !resolved.entries.empty()) {
      NestedLevel& level = InnermostLevel(&top, &resolved);
      const EntryRecord record = RecordAt(level.reader, FindKeeperOfEntries(level.folder, resolved.entries));
      std::string bytes(static_cast<std::size_t>(record.dataSize), '\0');
      EXPECT_EQ(ReadArchiveBytes(level.reader, record.dataOffset, &bytes[0], bytes.size()),
                static_cast<int64_t>(bytes.size()));
      EXPECT_EQ(bytes, c.keptData) << c.name;
    }
    CloseNestedPath(&resolved);
    CloseArchive(&top.reader);
  }
}

// An inner archive is read as its entry's range: a table that runs past
// the range is refused as a file of that length would be, though the
// outer file's bytes go on after it; one cut short of its header, and
// data that run past the outer archive's end, likewise.
TEST(NestedPath, RefusesAnInnerArchiveThatDoesNotFitItsRange) {
  // An inner header that claims 3 records, in a range that holds one.
  std::string shortTable = MakeHeader(3, 44);
  AppendRecord(shortTable, 1, 0, 0, 0x80000000u);
  const struct {
    std::string innerData;
    int32_t cutData;  // bytes taken off the record's data size, or -1 for one past the file
    NestedProblem problem;
    ReadProblem read;
  } cases[] = {
      {shortTable, 0, NestedProblem::kUnreadable, ReadProblem::kShortTable},
      {MakeHeader(0, 28), 10, NestedProblem::kUnreadable, ReadProblem::kShortHeader},
      {MakeHeader(0, 28), 26, NestedProblem::kUnreadable, ReadProblem::kNotAnArchive},
      {MakeHeader(0, 28), -1, NestedProblem::kDataPastEnd, ReadProblem::kNone},
  };
  ScopedTempDir dir;
  const std::string path = dir.path + "/top.pzk";
  for (const auto& c : cases) {
    // The inner data, then the outer file goes on with bytes that would
    // complete the table.
    std::string archive = LayOutArchive({{1, 1, 0, 0}, {Named("inner", c.innerData + std::string(64, 'A'))}});
    const uint32_t size = static_cast<uint32_t>(c.innerData.size());
    const uint32_t offset = GetWord(archive, 28 + 4);
    PutWord(archive, 28 + 8, c.cutData < 0 ? static_cast<uint32_t>(archive.size()) - offset + 1 : size - c.cutData);
    ASSERT_TRUE(WriteArchiveFile(path.c_str(), archive));
    NestedLevel top;
    ASSERT_EQ(OpenTopLevel(path.c_str(), &top), ReadProblem::kNone);
    NestedPath resolved;
    EXPECT_EQ(ResolveNestedPath(top, "inner.pzk/x.bin", &resolved), c.problem) << c.cutData;
    EXPECT_EQ(resolved.read, c.read) << c.cutData;
    EXPECT_TRUE(resolved.levels.empty());
    CloseNestedPath(&resolved);
    CloseArchive(&top.reader);
  }
}

// An entry whose data are the archive it is in nests without end; a path
// through it goes no deeper than kDeepestNesting archives.
TEST(NestedPath, GoesNoDeeperThanTheBound) {
  std::string self = MakeHeader(1, 64);
  AppendRecord(self, 1, 0, 64, 0);  // named at the table end, its data the whole archive
  self += "me";
  self = WithLength(self, 64);
  ScopedTempDir dir;
  const std::string path = dir.path + "/self.pzk";
  ASSERT_TRUE(WriteArchiveFile(path.c_str(), self));
  for (const std::size_t depth : {kDeepestNesting, kDeepestNesting + 1}) {
    std::vector<std::string> steps(depth, "me.pzk");
    steps.push_back("me.pzk");
    NestedLevel top;
    ASSERT_EQ(OpenTopLevel(path.c_str(), &top), ReadProblem::kNone);
    NestedPath resolved;
    const NestedProblem problem = ResolveNestedPath(top, JoinNestedPath(steps), &resolved);
    EXPECT_EQ(problem, depth == kDeepestNesting ? NestedProblem::kNone : NestedProblem::kTooDeep) << depth;
    EXPECT_EQ(resolved.levels.size(), depth == kDeepestNesting ? depth : depth - 1) << depth;
    CloseNestedPath(&resolved);
    CloseArchive(&top.reader);
  }
}

}  // namespace
