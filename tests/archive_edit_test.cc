// The folder way planned for an edit of many changes: which entries take
// which change's data, where the added ones go, and which lists of changes
// are refused because the folder way would not be one change per file.
// The Windows rules are those of a code page, so they run here too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/archive/archive_edit.h"
#include "model/format/archive_layout.h"

namespace {

constexpr FolderNameRules kPosix{NameMatching::kExactBytes, 0};

// A folder of written, named entries of these file names.
ExtractedFolder FolderOf(const std::vector<std::string>& names, const FolderNameRules& rules) {
  ExtractedFolder folder;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ExtractedEntry entry{};
    entry.record.index = static_cast<int32_t>(i);
    entry.named = true;
    entry.known = true;
    entry.name = names[i];
    folder.entries.push_back(entry);
  }
  LinkEntryFiles(&folder, rules);
  return folder;
}

EntryChange Put(const std::string& name) { return {ChangeKind::kPut, name, 0, false}; }
EntryChange Add(const std::string& name) { return {ChangeKind::kAdd, name, 0x1F, false}; }
EntryChange Remove(const std::string& name) { return {ChangeKind::kRemove, name, 0, false}; }

TEST(ArchiveEdit, EachEntryTakesItsChangesDataAndAddsFollowInTheirOrder) {
  const ExtractedFolder folder = FolderOf({"a.bin", "x.bin", "b.bin", "./x.bin", "c.bin"}, kPosix);
  char header[kHeaderSize] = {};
  EditedArchive edited;
  const ArchiveEdit edit{{Add("z.bin"), Put("x.bin"), Remove("b.bin"), Add("y.bin"), Put("c.bin")}};

  ASSERT_EQ(PlanEditedArchive(header, folder, edit, &edited), EditProblem::kNone);

  // a, x (change 1), ./x (change 1), c (change 4), then z and y as added.
  const std::vector<std::pair<bool, int32_t>> expected = {{false, 0}, {true, 1}, {true, 1}, {true, 4}, {true, 0},
                                                          {true, 3}};
  ASSERT_EQ(edited.sources.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(edited.sources[i].fromChange, expected[i].first) << "entry " << i;
    EXPECT_EQ(edited.sources[i].index, expected[i].second) << "entry " << i;
  }
  EXPECT_EQ(edited.entriesOfChange,
            (std::vector<std::vector<int32_t>>{{4}, {1, 3}, {2}, {5}, {4}}));
  ASSERT_EQ(edited.plan.entries.size(), 6u);
  const ListedEntry& last = edited.plan.entries[5];
  EXPECT_EQ(std::string(edited.plan.fileNames.data() + last.nameStart, last.nameLength), "y.bin");
  EXPECT_EQ(last.type, 0x1Fu);
}

TEST(ArchiveEdit, RefusesChangesThatTheFolderWayCannotMakeAsOne) {
  const struct {
    const char* what;
    std::vector<std::string> names;
    FolderNameRules rules;
    std::vector<EntryChange> changes;
    EditProblem problem;
    int32_t refused;
    int32_t earlier;
  } cases[] = {
      {"one name twice", {"x.bin"}, kPosix, {Put("x.bin"), Put("x.bin")}, EditProblem::kSameFile, 1, 0},
      {"two names of one file", {"x.bin"}, kPosix, {Remove("x.bin"), Put("./x.bin")}, EditProblem::kSameFile, 1, 0},
      {"names that differ in case on Windows",
       {"caf\xE9.bin"},
       WindowsNameRules(1252),
       {Put("caf\xE9.bin"), Put("CAF\xC9.bin")},
       EditProblem::kSameFile,
       1,
       0},
      {"an add of a file that a put names", {"x.bin"}, kPosix, {Put("x.bin"), Add("x.bin")}, EditProblem::kSameFile,
       1, 0},
      {"two adds that come back as one file",
       {"x.bin"},
       kPosix,
       {Add("n.txt"), Put("x.bin"), Add("n.dat")},
       EditProblem::kComesBackAsAdded,
       2,
       0},
      {"two adds of one file", {"x.bin"}, kPosix, {Add("n.bin"), Add("./n.bin")}, EditProblem::kSameFile, 1, 0},
      // Judged against the archive as it is: the removed entry's file is taken.
      {"an add that comes back as a removed entry's file",
       {"x.bin"},
       kPosix,
       {Remove("x.bin"), Add("x.txt")},
       EditProblem::kComesBackAsTaken,
       1,
       -1},
      {"a name that no entry has, after good ones",
       {"x.bin", "y.bin"},
       kPosix,
       {Put("x.bin"), Remove("y.bin"), Remove("z.bin")},
       EditProblem::kNoSuchName,
       2,
       -1},
  };
  char header[kHeaderSize] = {};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ExtractedFolder folder = FolderOf(c.names, c.rules);
    EditedArchive edited;
    EXPECT_EQ(PlanEditedArchive(header, folder, ArchiveEdit{c.changes}, &edited), c.problem);
    EXPECT_EQ(edited.refused, c.refused);
    EXPECT_EQ(edited.earlier, c.earlier);
  }
}

// Names that differ in case are two files on POSIX: both adds are made.
TEST(ArchiveEdit, NamesThatDifferInCaseAreTwoFilesOnPosix) {
  const ExtractedFolder folder = FolderOf({"x.bin"}, kPosix);
  char header[kHeaderSize] = {};
  EditedArchive edited;
  EXPECT_EQ(PlanEditedArchive(header, folder, ArchiveEdit{{Add("n.bin"), Add("N.bin")}}, &edited),
            EditProblem::kNone);
  EXPECT_EQ(edited.plan.entries.size(), 3u);
}

}  // namespace
