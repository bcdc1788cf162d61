// A NAME means a file of the extracted folder: every pzk command takes the
// entries of that file, as the extraction writes them, and nothing else.
// Each case is a way that once led pzk astray: names that are one file
// though their bytes differ, a name with a folder in it (which only a
// nested archive's file can be), and added names
// that would not come back as files of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/expected_run.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

BuiltArchive Plain(std::vector<BuiltEntry> entries) { return BuiltArchive{{0, 1, 0, 0}, entries}; }

const std::string kNothingWritten = "; nothing was written\n";

std::string ComesBackOnto(const std::string& comingBack, int entry) {
  return "pzk: a.pzk: the archive stores the new entry's name without its extension, so extraction would write it "
         "as " + comingBack + ", the file of entry " + std::to_string(entry) + kNothingWritten;
}

TEST(PzkOneFile, EveryCommandTakesTheEntriesOfNamesFile) {
  const BuiltArchive twoNames = Plain({{1, "x", 0, "FIRST"}, {2, "./x", 0, "SECOND"}});
  const BuiltArchive noFolderStep = Plain({{1, "", 0, "a"}, {2, "/", 0, "b"}, {3, "", 0, "c"}, {4, "k", 0, "k"}});
  const BuiltArchive nestedToo = Plain({{1, "x", 0, "outer"}, {2, "inner", 0, LayOutArchive(Plain({{1, "x", 0, "in"}}))}});
  const BuiltArchive title = Plain({{0x10, "title", 0, "T"}});
  const struct {
    const char* what;
    BuiltArchive archive;
    std::vector<std::string> arguments;  // new.bin holds "NEW"
    Expected expected;
    BuiltArchive after;  // the archive that the command leaves
  } cases[] = {
      {"cat gives the data that extraction leaves in the file", twoNames, {"cat", "a.pzk", "x.bin"},
       {"SECOND", 0, ""}, twoNames},
      {"cat by another name of the file", twoNames, {"cat", "a.pzk", "./x.bin"}, {"SECOND", 0, ""}, twoNames},
      {"put changes every entry of the file", twoNames, {"put", "a.pzk", "x.bin", "new.bin"}, {"", 0, ""},
       Plain({{1, "x", 0, "NEW"}, {2, "./x", 0, "NEW"}})},
      {"remove drops every entry of the file", noFolderStep, {"remove", "a.pzk", ".bin"}, {"", 0, ""},
       Plain({{4, "k", 0, "k"}})},
      {"remove by a name with a leading separator", noFolderStep, {"remove", "a.pzk", "/.bin"}, {"", 0, ""},
       Plain({{4, "k", 0, "k"}})},
      {"a name with a folder in it is no entry's file", nestedToo, {"put", "a.pzk", "inner.pzk/x.bin", "new.bin"},
       {"", 2, "pzk: a.pzk: no entry has that file name" + kNothingWritten}, nestedToo},
      {"cat of a name through a nested archive", nestedToo, {"cat", "a.pzk", "inner.pzk/x.bin"}, {"in", 0, ""},
       nestedToo},
      {"cat of a name with a folder that no entry is", nestedToo, {"cat", "a.pzk", "sub/x.bin"},
       {"", 2, "pzk: a.pzk: sub/x.bin: no entry has the file name sub\n"}, nestedToo},
      {"add of a name that comes back onto an entry's file", title,
       {"add", "a.pzk", "title.txt", "new.bin", "--type", "1F"}, {"", 2, ComesBackOnto("title.bin", 0)}, title},
      {"add of a name without an extension", title, {"add", "a.pzk", "title", "new.bin", "--type", "1F"},
       {"", 2, ComesBackOnto("title.bin", 0)}, title},
      {"add of a .pzk name for data that are no archive", title,
       {"add", "a.pzk", "title.pzk", "new.bin", "--type", "1F"}, {"", 2, ComesBackOnto("title.bin", 0)}, title},
      {"add of a name that comes back as a file of its own", title,
       {"add", "a.pzk", "new.txt", "new.bin", "--type", "1F"}, {"", 0, ""},
       Plain({{0x10, "title", 0, "T"}, {0x1F, "new", 0, "NEW"}})},
      {"add of a name in a subfolder", title, {"add", "a.pzk", "sub/x.bin", "new.bin", "--type", "1F"},
       {"", 2,
        "pzk: a.pzk: the name is no file of an extracted folder: the name leads into a subfolder, which extraction "
        "does not make" + kNothingWritten},
       title},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", LayOutArchive(c.archive)));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/new.bin", "NEW"));
    ExpectRun(c.arguments, dir.path, c.expected, c.arguments[0] == "cat");
    EXPECT_TRUE(ReadFileBytes(dir.path + "/a.pzk") == LayOutArchive(c.after)) << "another archive";
  }
}

// The folder way that pzk add stands for: the added line comes back from
// the next extraction as a file of its own, so that packing again keeps
// every entry's data.
TEST(PzkOneFile, AnAddedEntryComesBackAsAFileOfItsOwn) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", LayOutArchive(Plain({{0x10, "title", 0, "T"}}))));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/new.bin", "NEW"));
  ASSERT_EQ(RunToolForStatus(CompanionProgram(), {"add", "a.pzk", "new.txt", "new.bin", "--type", "1F"}, dir.path)
                .exitCode,
            0);
  RunTool(ExtractorProgram(), {"a.pzk"}, dir.path);
  EXPECT_EQ(ReadFileBytes(dir.path + "/a/title.bin"), "T");
  EXPECT_EQ(ReadFileBytes(dir.path + "/a/new.bin"), "NEW");
}

}  // namespace
