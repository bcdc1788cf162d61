// Outcomes that the tools must tell as they are: a file-size limit, closed
// standard streams, an archive whose state cannot be read, a scratch file
// that cannot be made or removed, an order list that cannot be read.
#include <fcntl.h>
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

const char kOld[] = "the archive before";

// d/ listing a.bin (1 MiB) and b.bin, beside the old archive d.pzk.
void WriteScene(const std::string& dir) {
  ASSERT_TRUE(MakeDirectory(dir + "/d"));
  ASSERT_TRUE(WriteFileBytes(dir + "/d/a.bin", std::string(1 << 20, 'a')));
  ASSERT_TRUE(WriteFileBytes(dir + "/d/b.bin", "b"));
  ASSERT_TRUE(WriteFileBytes(dir + "/d/00_OrderList.txt", ExampleList({"a.bin", "b.bin"})));
  ASSERT_TRUE(WriteFileBytes(dir + "/d.pzk", kOld));
}

const std::string kPackedLines = PackedBlock("d", {"a.bin", "b.bin"});

std::string Fresh() {
  return LayOutArchive({{1, 1, 0, 0}, {{0, "a", 0, std::string(1 << 20, 'a')}, {1, "b", 0, "b"}}});
}

// Runs `program` through the shell line `line`, in which "$0" is the
// program and "$1" its argument.
ToolRun RunThroughShell(const std::string& line, const std::string& program, const std::string& argument,
                        const std::string& folder) {
  return RunTool("/bin/sh", {"-c", line, program, argument}, folder);
}

TEST(ReportedOutcomes, AFileSizeLimitIsAFailedWriteThatKeepsTheArchive) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "POSIX resource limits";
  ScopedTempDir dir;
  WriteScene(dir.path);

  // 512-byte blocks: 64 KiB, below the archive's size.
  ToolRun run = RunThroughShell("ulimit -f 128; exec \"$0\" \"$1\"", CompactorProgram(), "d", dir.path);

  EXPECT_EQ(run.output,
            ExpectedConsole(kCompactorBanner, {kPackedLines + kArchiveNotWritten + kLeftUnchanged}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/d.pzk"), kOld);
  EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"d", "d.pzk"}));

  // The extraction of the new archive stops at the entry past the limit,
  // and leaves no cut-off file.
  ASSERT_TRUE(WriteFileBytes(dir.path + "/x.pzk", Fresh()));
  run = RunThroughShell("ulimit -f 128; exec \"$0\" \"$1\"", ExtractorProgram(), "x.pzk", dir.path);

  EXPECT_EQ(run.output,
            ExpectedConsole(kExtractorBanner, {EchoLine("x.pzk") + kExtracting + "    > a.bin\n" + kEntryNotWritten}));
  EXPECT_EQ(ListFolder(dir.path + "/x"), std::vector<std::string>{"00_OrderList.txt"});
}

// No file of the tools takes the number of a closed standard stream, so no
// console text lands in it.
TEST(ReportedOutcomes, ClosedStandardStreamsTakeNoFile) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "closing descriptors of a POSIX shell";
  ScopedTempDir dir;
  // Enough entries that the console text fills stdio's buffer while the
  // files are open.
  BuiltArchive built{{1, 1, 0, 0}, {}};
  for (int i = 0; i < 400; ++i) built.entries.push_back({1, "entry" + std::to_string(i), 0, std::to_string(i)});
  const std::string archive = LayOutArchive(built);
  ASSERT_TRUE(WriteFileBytes(dir.path + "/open.pzk", archive));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/closed.pzk", archive));
  RunTool(ExtractorProgram(), {"open.pzk"}, dir.path);
  const std::string closed = "exec \"$0\" \"$1\" <&- >&- 2>&-";

  RunThroughShell(closed, ExtractorProgram(), "closed.pzk", dir.path);
  EXPECT_EQ(ReadFileBytes(dir.path + "/closed/00_OrderList.txt"), ReadFileBytes(dir.path + "/open/00_OrderList.txt"));

  ASSERT_EQ(unlink((dir.path + "/closed.pzk").c_str()), 0);
  RunThroughShell(closed, CompactorProgram(), "closed", dir.path);
  EXPECT_TRUE(ReadFileBytes(dir.path + "/closed.pzk") == archive) << "the packed archive differs";
}

// The archive has a second hard link, so that a rename would split it.
void LinkArchive(const std::string& dir) {
  ASSERT_EQ(link((dir + "/d.pzk").c_str(), (dir + "/other.pzk").c_str()), 0);
}

void ExpectLinkedArchiveKept(const std::string& dir) {
  EXPECT_EQ(ReadFileBytes(dir + "/d.pzk"), kOld);
  struct stat archive, other;
  ASSERT_EQ(stat((dir + "/d.pzk").c_str(), &archive), 0);
  ASSERT_EQ(stat((dir + "/other.pzk").c_str(), &other), 0);
  EXPECT_EQ(archive.st_ino, other.st_ino) << "the two names no longer share the archive";
}

TEST(ReportedOutcomes, FailuresThatKeepTheArchiveSaySo) {
  if (FaultShimPath().empty()) GTEST_SKIP() << "the fault shim cannot be loaded into these tools";
  const struct {
    const char* what;
    const char* fault;
    const char* scratchFolder;  // TMPDIR, below the test's folder
    std::string console;        // after the echo
  } cases[] = {
      {"the archive's state cannot be read", "stat:1:EIO:always", "tmp",
       "    Error: Could not check the existing .pzk file\n"},
      {"no folder for the scratch file", "", "missing",
       "    Error: Could not create a scratch file for the rewrite in place\n"},
      {"a read error in the order list", "read:1:EIO", "tmp", "    Error: Could not read \"00_OrderList.txt\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    WriteScene(dir.path);
    LinkArchive(dir.path);
    ASSERT_TRUE(MakeDirectory(dir.path + "/tmp"));

    ToolRun run = RunToolWithFault(CompactorProgram(), {"d"}, dir.path, c.fault, "", "",
                                   {"TMPDIR=" + dir.path + "/" + c.scratchFolder});

    EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {EchoLine("d") + c.console + kLeftUnchanged}));
    ExpectLinkedArchiveKept(dir.path);
    EXPECT_EQ(ListFolder(dir.path + "/tmp"), std::vector<std::string>{});
  }
}

// A rewrite in place whose scratch file cannot be removed leaves none: it
// never had a name.
TEST(ReportedOutcomes, ARewriteInPlaceLeavesNoScratchFile) {
  if (FaultShimPath().empty()) GTEST_SKIP() << "the fault shim cannot be loaded into these tools";
  ScopedTempDir dir;
  WriteScene(dir.path);
  LinkArchive(dir.path);
  ASSERT_TRUE(MakeDirectory(dir.path + "/tmp"));

  ToolRun run = RunToolWithFault(CompactorProgram(), {"d"}, dir.path, "remove:1:EIO:always", "", "",
                                 {"TMPDIR=" + dir.path + "/tmp"});

  EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {kPackedLines}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/other.pzk"), Fresh());
  EXPECT_EQ(ListFolder(dir.path + "/tmp"), std::vector<std::string>{});
}

}  // namespace
