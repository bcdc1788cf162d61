// Packing where users and attackers take it: names that the order list
// cannot carry plainly, links and FIFOs in the folder, archives that are
// links or share their file with other names, folders given as "." or "..".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

// The order list of an archive with header values 1, 1, 0, 0 whose entry
// lines are `entryLines`.
std::string ListWith(const std::string& entryLines) {
  return std::string(".pzk\r\n") + kExampleListHead + entryLines;
}

BuiltArchive TwoFiles() {
  return BuiltArchive{{1, 1, 0, 0}, {{1, "a", 0, "first"}, {2, "b", 0, "second"}}};
}

// d/ with a.bin, b.bin and their list, beside the old archive d.pzk.
void WriteScene(const std::string& root) {
  ASSERT_TRUE(MakeDirectory(root + "/d"));
  ASSERT_TRUE(WriteFileBytes(root + "/d/a.bin", "first"));
  ASSERT_TRUE(WriteFileBytes(root + "/d/b.bin", "second"));
  ASSERT_TRUE(WriteFileBytes(root + "/d/00_OrderList.txt",
                             ListWith("00000001 0 a.bin \r\n00000002 0 b.bin \r\n")));
  ASSERT_TRUE(WriteFileBytes(root + "/d.pzk", "the archive before"));
}

// Names with a space, CR or LF, or a leading quote, go through the list in
// quotes: extracting and packing give back the very archive, and never the
// bytes of a file whose name is a part of theirs.
TEST(PackingSafety, NamesThatTheListCannotCarryPlainlyComeBackExactly) {
  ScopedTempDir dir;
  // Windows takes no CR, LF or '"' in a file name: its programs meet the
  // names with spaces and '%'.
  const bool everyByte = !TestsWindowsPrograms();
  const struct {
    std::string storedName;
    std::string fileName;  // as the console shows it
    std::string listed;    // as the order list carries it
    bool onWindows;
  } names[] = {
      {"x", "x.bin", "x.bin", true},
      {"x b", "x b.bin", "\"x b.bin\"", true},
      {"00_OrderList.txt ", "00_OrderList.txt .bin", "\"00_OrderList.txt .bin\"", true},
      {"two\nlines", "two\nlines.bin", "\"two%0Alines.bin\"", false},
      {"cr\r", "cr\r.bin", "\"cr%0D.bin\"", false},
      {"\"quoted", "\"quoted.bin", "\"%22quoted.bin\"", false},
      {"50% \"off\"", "50% \"off\".bin", "\"50%25 %22off%22.bin\"", false},
      {"50% off", "50% off.bin", "\"50%25 off.bin\"", true},
      {"100%", "100%.bin", "100%.bin", true},
      // Joined to the folder's path as "s//lead.bin": a file of the folder.
      {"/lead", "/lead.bin", "/lead.bin", false},
  };
  BuiltArchive built{{1, 1, 0, 0}, {}};
  std::string lines;
  std::vector<std::string> shown;
  for (const auto& name : names) {
    if (!everyByte && !name.onWindows) continue;
    const uint32_t type = static_cast<uint32_t>(built.entries.size() + 1);
    built.entries.push_back({type, name.storedName, 0, "the bytes of " + name.storedName});
    char typeText[16];
    std::snprintf(typeText, sizeof typeText, "%08X", type);
    lines += std::string(typeText) + " 0 " + name.listed + " \r\n";
    shown.push_back(name.fileName);
  }
  const std::string archive = LayOutArchive(built);
  ASSERT_TRUE(WriteFileBytes(dir.path + "/s.pzk", archive));

  RunTool(ExtractorProgram(), {"s.pzk"}, dir.path);

  EXPECT_EQ(ReadFileBytes(dir.path + "/s/00_OrderList.txt"), ListWith(lines));
  EXPECT_EQ(ReadFileBytes(dir.path + "/s/x b.bin"), "the bytes of x b");
  if (everyByte) {
    EXPECT_EQ(ReadFileBytes(dir.path + "/s/two\nlines.bin"), "the bytes of two\nlines");
  }
  ASSERT_TRUE(WriteFileBytes(dir.path + "/s.pzk", "the archive before"));

  ToolRun run = RunTool(CompactorProgram(), {"s"}, dir.path);

  EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {PackedBlock("s", shown)}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/s.pzk"), archive);
}

TEST(PackingSafety, RefusesQuotedNamesThatDoNotEnd) {
  const std::string start = "    Error: Line 8 of \"00_OrderList.txt\" does not read as written: ";
  const struct {
    const char* line;
    std::string fault;
  } cases[] = {
      {"00000001 0 \"a.bin \r\n", "the quoted file name \"a.bin  does not end on its line"},
      {"00000001 0 \"a.bin", "the quoted file name \"a.bin does not end on its line"},
      {"00000001 0 \"a%2.bin\" \r\n", "%2. in the quoted file name is no %-escape (% and two hex digits)"},
      {"00000001 0 \"a%G0.bin\" \r\n", "%G0 in the quoted file name is no %-escape (% and two hex digits)"},
  };
  for (const auto& c : cases) {
    const char* line = c.line;
    const std::string bad = start + c.fault + "\n";
    SCOPED_TRACE(line);
    ScopedTempDir dir;
    WriteScene(dir.path);
    ASSERT_TRUE(WriteFileBytes(dir.path + "/d/00_OrderList.txt", ListWith(line)));

    ToolRun run = RunTool(CompactorProgram(), {"d"}, dir.path);

    EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {EchoLine("d") + bad}));
    EXPECT_EQ(ReadFileBytes(dir.path + "/d.pzk"), "the archive before");
  }
}

// A listed file that leads outside the folder is no file of the folder;
// a link that stays inside is packed as the file it leads to.
TEST(PackingSafety, FollowsLinksOnlyWhileTheyStayInsideTheFolder) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "links are made the POSIX way here";
  const std::string refused = PackedBlock("d", {"a.bin", "b.bin"}) + kListedFileNotOpened + kLeftUnchanged;
  const struct {
    const char* what;
    void (*plant)(const std::string& root);  // replaces d/b.bin
    bool packs;
  } cases[] = {
      {"a link to a secret outside",
       [](const std::string& root) {
         WriteFileBytes(root + "/secret", "the user's key");
         symlink((root + "/secret").c_str(), (root + "/d/b.bin").c_str());
       },
       false},
      {"a relative link up and out",
       [](const std::string& root) {
         WriteFileBytes(root + "/secret", "the user's key");
         symlink("../secret", (root + "/d/b.bin").c_str());
       },
       false},
      {"a link to a system file", [](const std::string& root) {
         symlink("/etc/passwd", (root + "/d/b.bin").c_str());
       },
       false},
      {"a link inside the folder",
       [](const std::string& root) {
         WriteFileBytes(root + "/d/real.bin", "second");
         symlink("real.bin", (root + "/d/b.bin").c_str());
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    WriteScene(dir.path);
    unlink((dir.path + "/d/b.bin").c_str());
    c.plant(dir.path);

    ToolRun run = RunTool(CompactorProgram(), {"d"}, dir.path);

    if (c.packs) {
      EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {PackedBlock("d", {"a.bin", "b.bin"})}));
      EXPECT_EQ(ReadFileBytes(dir.path + "/d.pzk"), LayOutArchive(TwoFiles()));
    } else {
      EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {refused}));
      EXPECT_EQ(ReadFileBytes(dir.path + "/d.pzk"), "the archive before");
    }
  }
}

TEST(PackingSafety, RefusesAFileReachedThroughALinkedFolder) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "links are made the POSIX way here";
  ScopedTempDir dir;
  WriteScene(dir.path);
  ASSERT_TRUE(MakeDirectory(dir.path + "/elsewhere"));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/elsewhere/x", "the user's key"));
  ASSERT_EQ(symlink((dir.path + "/elsewhere").c_str(), (dir.path + "/d/sub").c_str()), 0);
  ASSERT_TRUE(WriteFileBytes(dir.path + "/d/00_OrderList.txt",
                             ListWith("00000001 0 a.bin \r\n00000002 0 sub/x \r\n")));

  ToolRun run = RunTool(CompactorProgram(), {"d"}, dir.path);

  EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {PackedBlock("d", {"a.bin", "sub/x"}) +
                                                           kListedFileNotOpened + kLeftUnchanged}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/d.pzk"), "the archive before");
}

// A FIFO would block a reader for ever: it is refused without being read.
TEST(PackingSafety, RefusesFifosWithoutWaitingOnThem) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "Windows has no FIFOs in folders";
  {
    ScopedTempDir dir;
    WriteScene(dir.path);
    unlink((dir.path + "/d/b.bin").c_str());
    ASSERT_EQ(mkfifo((dir.path + "/d/b.bin").c_str(), 0666), 0);
    ToolRun run = RunTool(CompactorProgram(), {"d"}, dir.path);
    EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {PackedBlock("d", {"a.bin", "b.bin"}) +
                                                             kListedFileNotOpened + kLeftUnchanged}));
    EXPECT_EQ(ReadFileBytes(dir.path + "/d.pzk"), "the archive before");
  }
  {
    ScopedTempDir dir;
    WriteScene(dir.path);
    unlink((dir.path + "/d/00_OrderList.txt").c_str());
    ASSERT_EQ(mkfifo((dir.path + "/d/00_OrderList.txt").c_str(), 0666), 0);
    ToolRun run = RunTool(CompactorProgram(), {"d"}, dir.path);
    EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {EchoLine("d") + kListNotOpened}));
  }
  {
    ScopedTempDir dir;
    WriteScene(dir.path);
    unlink((dir.path + "/d.pzk").c_str());
    ASSERT_EQ(mkfifo((dir.path + "/d.pzk").c_str(), 0666), 0);
    ToolRun run = RunTool(CompactorProgram(), {"d"}, dir.path);
    EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {EchoLine("d") + kArchiveNotCreated}));
  }
}

// The archive keeps its identity: a link keeps leading to it, other hard
// links keep sharing it.
TEST(PackingSafety, ReplacesTheFileThatALinkedArchiveLeadsTo) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "links are made the POSIX way here";
  ScopedTempDir dir;
  WriteScene(dir.path);
  ASSERT_TRUE(MakeDirectory(dir.path + "/store"));
  ASSERT_EQ(rename((dir.path + "/d.pzk").c_str(), (dir.path + "/store/real.pzk").c_str()), 0);
  ASSERT_EQ(symlink("store/real.pzk", (dir.path + "/d.pzk").c_str()), 0);

  ToolRun run = RunTool(CompactorProgram(), {"d"}, dir.path);

  EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {PackedBlock("d", {"a.bin", "b.bin"})}));
  struct stat info;
  ASSERT_EQ(lstat((dir.path + "/d.pzk").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFileBytes(dir.path + "/store/real.pzk"), LayOutArchive(TwoFiles()));
  EXPECT_EQ(ListFolder(dir.path + "/store"), std::vector<std::string>{"real.pzk"});
}

TEST(PackingSafety, RewritesAHardLinkedArchiveInPlace) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "hard links are made the POSIX way here";
  const struct {
    const char* what;
    std::string before;
  } cases[] = {
      {"a longer archive before", std::string(5000, 'o')},
      {"a shorter archive before", "short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    WriteScene(dir.path);
    ASSERT_TRUE(WriteFileBytes(dir.path + "/d.pzk", c.before));
    ASSERT_EQ(link((dir.path + "/d.pzk").c_str(), (dir.path + "/deployed.pzk").c_str()), 0);

    ToolRun run = RunTool(CompactorProgram(), {"d"}, dir.path);

    EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {PackedBlock("d", {"a.bin", "b.bin"})}));
    EXPECT_EQ(ReadFileBytes(dir.path + "/d.pzk"), LayOutArchive(TwoFiles()));
    EXPECT_EQ(ReadFileBytes(dir.path + "/deployed.pzk"), LayOutArchive(TwoFiles()));
    EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"d", "d.pzk", "deployed.pzk"}));
  }
}

// "." and ".." name a folder by where it is; the archive is named after the
// folder's own name and lies beside it.
TEST(PackingSafety, NamesTheArchiveAfterAFolderGivenAsDotOrDotDot) {
  const struct {
    const char* argument;
    const char* workingFolder;  // below the scene's root
  } cases[] = {
      {".", "d"},
      {"./", "d"},
      {"d/.", ""},
      {"d/sub/..", ""},
      {"..", "d/sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    ScopedTempDir dir;
    WriteScene(dir.path);
    ASSERT_TRUE(MakeDirectory(dir.path + "/d/sub"));
    const std::string folder = c.argument;
    const std::string shown = folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;

    ToolRun run = RunTool(CompactorProgram(), {c.argument}, dir.path + "/" + c.workingFolder);

    EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {PackedBlock(folder, shown, {"a.bin", "b.bin"})}));
    EXPECT_EQ(ReadFileBytes(dir.path + "/d.pzk"), LayOutArchive(TwoFiles()));
    EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"d", "d.pzk"}));
    EXPECT_EQ(ListFolder(dir.path + "/d"),
              (std::vector<std::string>{"00_OrderList.txt", "a.bin", "b.bin", "sub"}));
  }
}

}  // namespace
