// Extraction where users and attackers take it: links and FIFOs planted in
// a folder that already exists, an archive that is a FIFO, scripts that
// feed the programs from a pipe, and a report that nobody reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

// Each entry is given as number, stored name, name word and data. Entry 1 becomes the list line
// "00000001 0 title.bin ", so kList must be changed together with this archive. The last test also
// packs the extracted folders again and expects exactly these bytes.
const std::string kArchive =
    LayOutArchive(BuiltArchive{{0, 1, 0, 0}, {{1, "title", 0, "the title"}, {2, "more", 0, "more"}}});
const std::string kList = PlainList("00000001 0 title.bin \r\n00000002 0 more.bin \r\n");

// lstat looks at the link itself, where stat would report what it leads to. A path that does not
// exist gives false as well, so the caller also reads the contents of the files it expects.
bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A link standing where an entry file or the order list goes is replaced by
// the new file; what it led to keeps its bytes.
TEST(ExtractionSafety, ReplacesLinksInsteadOfWritingThroughThem) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "links are made the POSIX way here";
  const char* const names[] = {"title.bin", "more.bin", "00_OrderList.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/h.pzk", kArchive));
    ASSERT_TRUE(MakeDirectory(dir.path + "/h"));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/precious", "not to be overwritten"));
    // Folder h has to exist before the link can be planted in it, which is why the extractor here
    // always meets a folder that is already there.
    ASSERT_EQ(symlink((dir.path + "/precious").c_str(), (dir.path + "/h/" + name).c_str()), 0);

    ToolRun run = RunTool(ExtractorProgram(), {"h.pzk"}, dir.path);

    // The console text is the same for all three names: replacing a link is silent, and the order
    // list is never among the printed names.
    EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner, {EchoLine("h.pzk") + kExtracting +
                                                             "    > title.bin\n    > more.bin\n"}));
    EXPECT_EQ(ReadFileBytes(dir.path + "/precious"), "not to be overwritten");
    EXPECT_FALSE(IsLink(dir.path + "/h/" + std::string(name)));
    EXPECT_EQ(ReadFileBytes(dir.path + "/h/title.bin"), "the title");
    EXPECT_EQ(ReadFileBytes(dir.path + "/h/00_OrderList.txt"), kList);
  }
}

// Here the link is a folder in the middle of the entry's path, not its last part. It is not
// replaced: the entry is refused after its name has been printed.
TEST(ExtractionSafety, DoesNotWriteThroughALinkedSubfolder) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "links are made the POSIX way here";
  ScopedTempDir dir;
  const std::string archive =
      LayOutArchive(BuiltArchive{{0, 1, 0, 0}, {{1, "sub/notes", 0, "planted"}}});
  ASSERT_TRUE(WriteFileBytes(dir.path + "/h.pzk", archive));
  ASSERT_TRUE(MakeDirectory(dir.path + "/h"));
  ASSERT_TRUE(MakeDirectory(dir.path + "/Documents"));
  // The file has the name that "sub/notes" gets once ".bin" is added, so following the link would
  // overwrite "mine" and show up in the last check.
  ASSERT_TRUE(WriteFileBytes(dir.path + "/Documents/notes.bin", "mine"));
  ASSERT_EQ(symlink((dir.path + "/Documents").c_str(), (dir.path + "/h/sub").c_str()), 0);

  ToolRun run = RunTool(ExtractorProgram(), {"h.pzk"}, dir.path);

  EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner, {EchoLine("h.pzk") + kExtracting +
                                                           "    > sub/notes.bin\n" + kEntryNotCreated}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/Documents/notes.bin"), "mine");
}

// Opening a FIFO normally blocks until another process opens the other end. Nobody does so here,
// so an extractor that simply opened one, for reading or for writing, would hang the test instead
// of failing it.
TEST(ExtractionSafety, RefusesFifosWithoutWaitingOnThem) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "Windows has no FIFOs in folders";
  {
    ScopedTempDir dir;
    ASSERT_EQ(mkfifo((dir.path + "/h.pzk").c_str(), 0666), 0);
    ToolRun run = RunTool(ExtractorProgram(), {"h.pzk"}, dir.path);
    EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner,
                                          {EchoLine("h.pzk") + kArchiveNotOpened}));
    EXPECT_EQ(ListFolder(dir.path), std::vector<std::string>{"h.pzk"});
  }
  {
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/h.pzk", kArchive));
    ASSERT_TRUE(MakeDirectory(dir.path + "/h"));
    // The FIFO stands in the way of the second entry, so title.bin is already extracted when the
    // run stops.
    ASSERT_EQ(mkfifo((dir.path + "/h/more.bin").c_str(), 0666), 0);
    ToolRun run = RunTool(ExtractorProgram(), {"h.pzk"}, dir.path);
    EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner, {EchoLine("h.pzk") + kExtracting +
                                                             "    > title.bin\n    > more.bin\n" +
                                                             kEntryNotCreated}));
    // The text given to MarkFailed stops after "more.bin " without a line end, because the run
    // broke off inside that entry's line.
    EXPECT_EQ(ReadFileBytes(dir.path + "/h/00_OrderList.txt"),
              MarkFailed(PlainList("00000001 0 title.bin \r\n00000002 0 more.bin ")));
  }
}

// A script's loop reads its own lines: the programs leave standard input
// alone when it is no terminal, and a reader that went away (`| head`)
// stops neither of them.
TEST(ExtractionSafety, LeavesAScriptsInputAndOutputToTheScript) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "the loops are POSIX shell";
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", kArchive));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/b.pzk", kArchive));
  const std::string extractor = ExtractorProgram();
  const std::string compactor = CompactorProgram();

  // With sh -c, the first argument after the script becomes $0, here the program's path. The
  // program inherits the pipe that the loop reads from: if it consumed input, the line "b.pzk"
  // would be gone, the second turn would not happen and the check of folder b would fail.
  RunTool("sh", {"-c", "printf 'a.pzk\\nb.pzk\\n' | while read -r f; do \"$0\" \"$f\" >/dev/null; done",
                 extractor},
          dir.path);
  EXPECT_EQ(ReadFileBytes(dir.path + "/a/00_OrderList.txt"), kList);
  EXPECT_EQ(ReadFileBytes(dir.path + "/b/00_OrderList.txt"), kList);

  // Overwriting both archives first makes the later comparison prove that the compactor wrote
  // them, since the original bytes would otherwise still be there.
  ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", "old"));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/b.pzk", "old"));
  RunTool("sh", {"-c", "printf 'a\\nb\\n' | while read -r f; do \"$0\" \"$f\" >/dev/null; done", compactor},
          dir.path);
  EXPECT_EQ(ReadFileBytes(dir.path + "/a.pzk"), kArchive);
  EXPECT_EQ(ReadFileBytes(dir.path + "/b.pzk"), kArchive);

  // Many entries, and a reader that leaves after the first lines.
  BuiltArchive many{{0, 1, 0, 0}, {}};
  for (int i = 0; i < 3000; ++i) many.entries.push_back({1, "e" + std::to_string(i), 0, "x"});
  ASSERT_TRUE(WriteFileBytes(dir.path + "/m.pzk", LayOutArchive(many)));
  // Once head has left, writing to the pipe raises SIGPIPE, which by default ends a process. The
  // last entry, e2999, and a list that starts with ".pzk" show that the run went on to its end.
  RunTool("sh", {"-c", "\"$0\" m.pzk | head -3 >/dev/null", extractor}, dir.path);
  EXPECT_EQ(ReadFileBytes(dir.path + "/m/e2999.bin"), "x");
  EXPECT_EQ(ReadFileBytes(dir.path + "/m/00_OrderList.txt").compare(0, 6, ".pzk\r\n"), 0);
}

}  // namespace
