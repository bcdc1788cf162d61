// pzk put, add and remove against the folder way: each command's archive
// is compared byte for byte with the one that a real extraction, the same
// change of the folder and a real packing give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/order_list_edits.h"
#include "tests/support/run_tool.h"
#include "tests/support/seeded_archive.h"
#include "tests/support/test_files.h"

namespace {

// The file names that extraction gives the archive's named entries.
std::vector<std::string> NamedFiles(const BuiltArchive& archive) {
  std::vector<std::string> files;
  for (const BuiltEntry& entry : archive.entries) {
    if (entry.creationType != 0) continue;
    const bool nested = entry.data.compare(0, 4, " DOR") == 0;
    files.push_back(entry.storedName + (nested ? ".pzk" : ".bin"));
  }
  return files;
}

struct Edit {
  std::string command;  // put, add or remove
  std::string name;
  std::string type;     // for add
};

// The folder way: extract, change the folder, pack; the archive it gives.
std::string FolderWay(const std::string& dir, const std::string& archive, const Edit& edit, const std::string& bytes) {
  EXPECT_TRUE(WriteFileBytes(dir + "/f.pzk", archive));
  RunTool(ExtractorProgram(), {"f.pzk"}, dir);
  const std::string list = dir + "/f/00_OrderList.txt";
  if (edit.command == "put") {
    EXPECT_TRUE(WriteFileBytes(dir + "/f/" + edit.name, bytes));
  }
  if (edit.command == "add") {
    EXPECT_TRUE(WriteFileBytes(dir + "/f/" + edit.name, bytes));
    EXPECT_TRUE(WriteFileBytes(list, WithEntryLineAdded(ReadFileBytes(list), edit.type, edit.name)));
  }
  if (edit.command == "remove") {
    EXPECT_TRUE(WriteFileBytes(list, WithoutEntryLinesOf(ReadFileBytes(list), {edit.name})));
  }
  RunTool(CompactorProgram(), {"f"}, dir);
  return ReadFileBytes(dir + "/f.pzk");
}

// pzk's way: the command on a copy; its exit status and the archive.
std::string PzkWay(const std::string& dir, const std::string& archive, const Edit& edit, const std::string& bytes,
                   ToolRun* run) {
  EXPECT_TRUE(WriteFileBytes(dir + "/p.pzk", archive));
  EXPECT_TRUE(WriteFileBytes(dir + "/new.bin", bytes));
  // The name as pzk list prints it; remove takes it as its bytes instead.
  std::vector<std::string> arguments = {edit.command, "p.pzk", ListedForm(edit.name)};
  if (edit.command == "remove") {
    std::string hex;
    for (unsigned char byte : edit.name) hex += "0123456789ABCDEF"[byte >> 4] + std::string(1, "0123456789ABCDEF"[byte & 15]);
    arguments = {edit.command, "--hex", hex, "p.pzk"};
  }
  if (edit.command != "remove") arguments.push_back("new.bin");
  if (edit.command == "add") arguments.insert(arguments.end(), {"--type", edit.type});
  *run = RunToolForStatus(CompanionProgram(), arguments, dir);
  return ReadFileBytes(dir + "/p.pzk");
}

TEST(PzkEdit, EachCommandWritesWhatTheFolderWayGives) {
  std::mt19937 random(20261224);
  std::vector<BuiltArchive> archives = {WorkedExample(), WorkedExample(0)};
  // Each run of a Windows program starts Wine: fewer archives there.
  for (int i = 0, count = TestsWindowsPrograms() ? 6 : 40; i < count; ++i) archives.push_back(MakeSeededArchive(random, {1, 12, 300}));
  int edits = 0;
  for (std::size_t a = 0; a < archives.size(); ++a) {
    const std::string archive = LayOutArchive(archives[a]);
    const std::vector<std::string> named = NamedFiles(archives[a]);
    std::vector<Edit> cases = {{"add", "new sound.bin", "1F"}, {"add", "added.pzk", "00000020"}};
    for (const std::string& name : named) {
      cases.push_back({"put", name, ""});
      cases.push_back({"remove", name, ""});
    }
    if (archives[a].entries.size() > 1 && archives[a].entries[1].creationType != 0) {
      const bool nested = archives[a].entries[1].data.compare(0, 4, " DOR") == 0;
      cases.push_back({"put", nested ? "Unknown00000001.pzk" : "Unknown00000001.bin", ""});
    }
    for (const Edit& edit : cases) {
      SCOPED_TRACE("archive " + std::to_string(a) + ": " + edit.command + " " + edit.name);
      const std::string bytes(static_cast<std::size_t>(random() % 5000), static_cast<char>('A' + a % 26));
      ScopedTempDir folderDir, pzkDir;
      ToolRun run;
      const std::string written = PzkWay(pzkDir.path, archive, edit, bytes, &run);
      ASSERT_EQ(run.exitCode, 0) << run.errors;
      EXPECT_EQ(run.errors, "");
      EXPECT_TRUE(written == FolderWay(folderDir.path, archive, edit, bytes)) << "the archives differ";
      ++edits;
    }
  }
  EXPECT_GT(edits, TestsWindowsPrograms() ? 30 : 200);
}

TEST(PzkEdit, RefusesWhatTheFolderWayCannotDoAndWritesNothing) {
  const std::string worked = LayOutArchive(WorkedExample());
  // Cut in the middle of its one entry's name.
  const std::string stops = LayOutArchive({{1, 1, 0, 0}, {{0x10, std::string(10, 'n'), 0, ""}}}).substr(0, 54);
  const struct {
    std::vector<std::string> arguments;
    std::string archive;
    std::string errors;
  } cases[] = {
      {{"put", "a.pzk", "other.bin", "new.bin"}, worked, "pzk: a.pzk: no entry has that file name; nothing was written\n"},
      {{"remove", "a.pzk", "title"}, worked, "pzk: a.pzk: no entry has that file name; nothing was written\n"},
      {{"add", "a.pzk", "title.bin", "new.bin", "--type", "10"}, worked,
       "pzk: a.pzk: an entry has that file name already; nothing was written\n"},
      {{"add", "a.pzk", "../x.bin", "new.bin", "--type", "10"}, worked,
       "pzk: a.pzk: the name is no file of an extracted folder: the name leads out of the folder; nothing was "
       "written\n"},
      {{"add", "a.pzk", "00_OrderList.txt", "new.bin", "--type", "10"}, worked,
       "pzk: a.pzk: the name is no file of an extracted folder; nothing was written\n"},
      {{"put", "a.pzk", "title.bin", "missing.bin"}, worked,
       "pzk: missing.bin: could not open the file; nothing was written\n"},
      {{"put", "a.pzk", "nnnnnnnnnn.bin", "new.bin"}, stops,
       "pzk: a.pzk: extraction would stop at entry 0: the name runs past the end of the file; nothing was "
       "written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[2]);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", c.archive));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/new.bin", "new"));
    const ToolRun run = RunToolForStatus(CompanionProgram(), c.arguments, dir.path);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_TRUE(ReadFileBytes(dir.path + "/a.pzk") == c.archive);
    EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"a.pzk", "new.bin"}));
  }
}

// --type is read as the order list reads a type: capital hex digits, any
// count of them up to the value FFFFFFFF, and nothing else.
TEST(PzkEdit, TakesTheTypeAsTheOrderListReadsIt) {
  const std::string worked = LayOutArchive(WorkedExample());
  const std::string refused =
      "pzk add: --type takes a number as the order list writes it: capital hex digits, up to FFFFFFFF\n"
      "Try 'pzk add --help'.\n";
  const struct {
    std::string type;
    bool taken;
    uint32_t value;
  } cases[] = {
      {"1F", true, 0x1F},           {"00000020", true, 0x20},  {"FFFFFFFF", true, 0xFFFFFFFFu},
      {"000000001F", true, 0x1F},   {"0", true, 0},            {"1f", false, 0},
      {"0x1F", false, 0},           {" 1F", false, 0},         {"1F ", false, 0},
      {"", false, 0},               {"-1", false, 0},          {"+1", false, 0},
      {"100000000", false, 0},      {"1F;", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("--type '" + c.type + "'");
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", worked));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/new.bin", "new"));

    const ToolRun run =
        RunToolForStatus(CompanionProgram(), {"add", "a.pzk", "n.bin", "new.bin", "--type", c.type}, dir.path);

    EXPECT_EQ(run.exitCode, c.taken ? 0 : 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.taken ? "" : refused);
    const std::string archive = ReadFileBytes(dir.path + "/a.pzk");
    if (c.taken) {
      // The third record, the added entry's.
      ASSERT_GE(archive.size(), 64u);
      EXPECT_EQ(GetWord(archive, 28 + 2 * 16), c.value);
    } else {
      EXPECT_TRUE(archive == worked);
    }
  }
}

// A new file whose size takes the archive past 2^31 - 1 bytes (sparse, so
// that nothing is read, and of a size that no copy could reach even
// without the refusal): refused before a file is made or a byte copied.
TEST(PzkEdit, RefusesAnArchiveTooLargeBeforeWritingAnything) {
  const std::string worked = LayOutArchive(WorkedExample());
  const std::vector<std::vector<std::string>> commands = {{"put", "a.pzk", "title.bin", "big.bin"},
                                                          {"add", "a.pzk", "big.bin", "big.bin", "--type", "1"}};
  for (const auto& arguments : commands) {
    SCOPED_TRACE(arguments[0]);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", worked));
    const std::string big = dir.path + "/big.bin";
    ASSERT_TRUE(WriteFileBytes(big, ""));
    ASSERT_EQ(truncate(big.c_str(), 0x7FFFFF80), 0);
    ScopedTempDir reports;
    const std::string trace = reports.path + "/trace";
    const bool traced = !FaultShimPath().empty();

    const ToolRun run = traced ? RunToolForStatusTraced(CompanionProgram(), arguments, dir.path, trace)
                               : RunToolForStatus(CompanionProgram(), arguments, dir.path);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "pzk: a.pzk: the archive would be larger than 2147483647 bytes; it was left unchanged\n");
    EXPECT_TRUE(ReadFileBytes(dir.path + "/a.pzk") == worked);
    EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"a.pzk", "big.bin"}));
    if (traced) {
      EXPECT_FALSE(TraceShowsWriting(trace)) << ReadFileBytes(trace);
    }
  }
}

// An archive whose path is longer than a path buffer holds is read, but
// not written: pzk says that its path is too long, not only that the
// write failed. The limit counts bytes: 611 characters, 1211 bytes here.
TEST(PzkEdit, SaysThatAPathIsTooLongToWrite) {
  ScopedTempDir dir;
  std::string folder;
  for (int step = 0; step < 6; ++step) {
    folder += step == 0 ? "" : "/";
    for (int letter = 0; letter < 100; ++letter) folder += "\xD0\xB6";  // Cyrillic zhe, two bytes
    ASSERT_TRUE(MakeDirectory(dir.path + "/" + folder));
  }
  const std::string path = folder + "/a.pzk";
  const std::string archive = LayOutArchive(WorkedExample());
  ASSERT_TRUE(WriteFileBytes(dir.path + "/" + path, archive));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/new.bin", "new"));
  ASSERT_EQ(RunToolForStatus(CompanionProgram(), {"list", path}, dir.path).exitCode, 0);

  const ToolRun run = RunToolForStatus(CompanionProgram(), {"put", path, "title.bin", "new.bin"}, dir.path);

  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.errors, "pzk: " + path +
                            ": the path is longer than 1023 bytes, the most at which an archive is written; it was "
                            "left unchanged\n");
  EXPECT_TRUE(ReadFileBytes(dir.path + "/" + path) == archive);
}

}  // namespace
