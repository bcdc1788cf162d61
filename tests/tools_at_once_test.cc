// An extraction and a packing of one folder at once: each holds the order
// list, and the one that comes second changes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

std::string Fresh() { return LayOutArchive({{1, 1, 0, 0}, {{0, "a", 0, "a"}, {1, "b", 0, "b"}}}); }

// The tools lock as their system does: the whole file with flock on POSIX
// systems, one byte far past the end on Windows, which Wine turns into a
// POSIX byte lock that a test can hold as well.
bool LockList(int list, bool exclusive) {
  if (!TestsWindowsPrograms()) return flock(list, exclusive ? LOCK_EX : LOCK_SH) == 0;
  struct flock range = {};
  range.l_type = exclusive ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(0x7FFFFFFFll << 32);
  range.l_len = 1;
  return fcntl(list, F_SETLK, &range) == 0;
}

// An extraction holds its order list exclusively from before it is cut
// until it is complete, a packing holds it shared until the archive is in
// place: the one that finds the other's lock changes nothing.
TEST(ToolsAtOnce, AnExtractionAndAPackingOfOneFolderKeepApart) {
  ScopedTempDir dir;
  ASSERT_TRUE(MakeDirectory(dir.path + "/d"));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/d/a.bin", "a"));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/d/00_OrderList.txt", ExampleList({"a.bin", "b.bin"})));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/d.pzk", Fresh()));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/d/b.bin", "edited"));
  const std::string before = SnapshotTree(dir.path);
  const int list = open((dir.path + "/d/00_OrderList.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(list, 0);

  ASSERT_TRUE(LockList(list, true));
  ToolRun run = RunTool(CompactorProgram(), {"d"}, dir.path);
  EXPECT_EQ(run.output,
            ExpectedConsole(kCompactorBanner,
                            {"\n -> d\n    Error: The folder is being extracted, \"00_OrderList.txt\" is in use\n"}));
  EXPECT_EQ(SnapshotTree(dir.path), before);

  ASSERT_TRUE(LockList(list, false));
  run = RunTool(ExtractorProgram(), {"d.pzk"}, dir.path);
  EXPECT_EQ(run.output,
            ExpectedConsole(kExtractorBanner,
                            {"\n -> d.pzk\n    Error: The folder is being packed, \"00_OrderList.txt\" is in use\n"}));
  EXPECT_EQ(SnapshotTree(dir.path), before);
  close(list);
}

// A lock that another program takes with fcntl, on the whole file as such
// programs do, is met as the tools' own: on the archive every writer and
// every reader refuses, on the order list the tool that would change it.
TEST(ToolsAtOnce, AnFcntlLockOfAnotherProgramIsMet) {
  const std::string putRefused = "pzk: d.pzk: the archive is in use by another program; nothing was written\n";
  const std::string listRefused = "pzk: d.pzk: the archive is in use by another program\n";
  const std::string packRefused =
      ExpectedConsole(kCompactorBanner, {"\n -> d\n    Error: The .pzk file is in use by another program\n"
                                         "    Packing stopped, the archive was left unchanged\n"});
  const std::string extractRefused =
      ExpectedConsole(kExtractorBanner, {"\n -> d.pzk\n    Error: The file is in use by another program\n"});
  const std::string listInUse = ExpectedConsole(
      kCompactorBanner, {"\n -> d\n    Error: The folder is being extracted, \"00_OrderList.txt\" is in use\n"});
  const struct {
    const char* locked;
    short type;
    bool companion;
    std::vector<std::string> arguments;
    std::string output;
    std::string errors;
  } cases[] = {
      {"d.pzk", F_RDLCK, true, {"put", "d.pzk", "a.bin", "new.bin"}, "", putRefused},
      {"d.pzk", F_WRLCK, true, {"list", "d.pzk"}, "", listRefused},
      {"d.pzk", F_RDLCK, false, {"d"}, packRefused, ""},
      {"d.pzk", F_WRLCK, false, {"d.pzk"}, extractRefused, ""},
      {"d/00_OrderList.txt", F_WRLCK, false, {"d"}, listInUse, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locked) + ": " + c.arguments[0]);
    ScopedTempDir dir;
    ASSERT_TRUE(MakeDirectory(dir.path + "/d"));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/d/a.bin", "a"));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/d/b.bin", "edited"));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/d/00_OrderList.txt", ExampleList({"a.bin", "b.bin"})));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/d.pzk", Fresh()));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/new.bin", "new"));
    const std::string before = SnapshotTree(dir.path);
    const int file = open((dir.path + "/" + c.locked).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(file, 0);
    struct flock whole = {};
    whole.l_type = c.type;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(file, F_SETLK, &whole), 0);

    const ToolRun run =
        RunToolForStatus(c.companion ? CompanionProgram() : c.arguments[0] == "d" ? CompactorProgram()
                                                                                  : ExtractorProgram(),
                         c.arguments, dir.path);
    close(file);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.exitCode, c.companion ? 2 : 1);
    EXPECT_EQ(SnapshotTree(dir.path), before);
  }
}

}  // namespace
