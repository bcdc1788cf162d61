// The extractor, run on archives that each test builds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

TEST(Extractor, UnpacksTheWorkedExample) {
  ScopedTempDir dir;
  const std::string archive = LayOutArchive(WorkedExample());
  // Checking the size first separates a changed archive builder from a changed extractor when this
  // test fails.
  ASSERT_EQ(archive.size(), 384u);
  ASSERT_TRUE(WriteFileBytes(dir.path + "/sample.pzk", archive));

  ToolRun run = RunTool(ExtractorProgram(), {"sample.pzk"}, dir.path);

  EXPECT_EQ(run.exitCode, 0);
  // The echo line and the heading are spelled out here, where other tests use EchoLine and
  // kExtracting, so a change to those shared texts cannot hide a change in the program's output.
  EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner, {"\n -> sample.pzk\n"
                                                           "    Extracting:\n\n"
                                                           "    > title.bin\n"
                                                           "    > Unknown00000001.bin\n"}));
  const std::string list = ReadFileBytes(dir.path + "/sample/00_OrderList.txt");
  // A named entry shows 0 in the second column, an unnamed one its name word in hex. The number in
  // "Unknown00000001" is the entry's position counted from 0, not the number in the first column.
  EXPECT_EQ(list, std::string(".pzk\r\n") + kExampleListHead +
                      "00000010 0 title.bin \r\n"
                      "00000020 80000000 Unknown00000001.bin \r\n");
  EXPECT_EQ(list.size(), 247u);
  EXPECT_EQ(ReadFileBytes(dir.path + "/sample/title.bin"), "Hello");
  EXPECT_EQ(ReadFileBytes(dir.path + "/sample/Unknown00000001.bin"), "xyz");
  // Names are listed in byte order, so the capital "U" comes before the small "t".
  EXPECT_EQ(ListFolder(dir.path + "/sample"),
            (std::vector<std::string>{"00_OrderList.txt", "Unknown00000001.bin", "title.bin"}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/sample.pzk"), archive);
}

TEST(Extractor, WithoutArgumentsShowsTheHint) {
  ScopedTempDir dir;
  ToolRun run = RunTool(ExtractorProgram(), {}, dir.path);
  // Being started without arguments is no error: the hint is printed and the exit code stays 0.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output,
            ExpectedConsole(kExtractorBanner,
                            {"\n -> Drag and drop .pzk ( DOR) files onto this application\n"}));
}

using Files = std::vector<std::pair<std::string, std::string>>;

// The fixed first group goes with the head that PlainList writes, so tests using this helper only
// have to spell out the entry lines. A different group would need a different head, as the worked
// example has.
BuiltArchive Plain(std::vector<BuiltEntry> entries) { return BuiltArchive{{0, 1, 0, 0}, entries}; }

// A nested archive to put into entries: the empty archive of the 128 unit.
const std::string kInner = LayOutArchive(Plain({}));

// The "    > " lines of `names`; an item that starts with a space is a
// line of its own, as it is.
std::string Printed(const std::vector<std::string>& names) {
  // Items with a leading space are the warnings from SameFileWarning. They are added without a
  // line end, so they have to bring their own.
  std::string lines;
  for (const std::string& name : names) lines += name[0] == ' ' ? name : "    > " + name + "\n";
  return lines;
}

// Gives the expected ListTree result for a flat folder. Sorting comes first because unique only
// drops equal neighbours. Folders are not added, so a case whose files lie in subfolders would
// need more than this.
std::vector<std::string> Tree(const Files& files) {
  std::vector<std::string> names{"00_OrderList.txt"};
  for (const auto& file : files) names.push_back(file.first);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Hand-made archives whose fields the layout of the tools never produces.
std::string NamedAtArchiveSize(uint32_t nameWord) {
  // Table end 44; "edge" and its NUL at 50 = archive size; data "dd" at 55.
  std::string bytes = MakeHeader(1, 50);
  // The name word counts from the table end. Word 6 gives 44 + 6 = 50, equal to the archive size,
  // and the entry is still named; word 7 gives 51 and the entry is unnamed.
  AppendRecord(bytes, 1, 55, 2, nameWord);
  bytes += "......";
  bytes += std::string("edge\0", 5);
  return bytes + "dd";
}

// The header states an archive size of 10 although the table alone ends at 44. Name word 0 points
// to 44, which is above 10, so the entry is unnamed. Its data is still extracted, because the data
// range is checked against the file's real length of 47.
std::string SizeBelowTableEnd() {
  std::string bytes = MakeHeader(1, 10);
  AppendRecord(bytes, 5, 44, 3, 0);
  return bytes + "abc";
}

// Two records put the table end at 28 + 32 = 60. Read as signed numbers, the two sizes are the
// lowest 32-bit value and -1, and both give an empty file instead of an error.
std::string NegativeDataSizes() {
  std::string bytes = MakeHeader(2, 76);
  AppendRecord(bytes, 1, 60, 0x80000000u, 0x80000000u);
  AppendRecord(bytes, 2, 60, 0xFFFFFFFFu, 0x80000000u);
  return bytes + "data";
}

std::string MagicBeyondShortData() {
  // Entry 0 holds " DO" but the "R" after it makes it a nested archive;
  // entry 1 holds the file's last three bytes " DO", where no magic fits.
  std::string bytes = MakeHeader(2, 67);
  // The magic needs four bytes, whatever the entry's size says. From offset 60 they end at 64,
  // inside the 67 bytes of the file; from 64 they would end at 68, so the second entry is not
  // compared and gets ".bin".
  AppendRecord(bytes, 1, 60, 3, 0x80000000u);
  AppendRecord(bytes, 2, 64, 3, 0x80000000u);
  return bytes + " DOR DO";
}

// All these archives must extract with exit code 0. An entry count with the top bit set is a
// negative number and means no entries, so only the head of the list is written. An empty entry is
// named by the bytes at its offset, which is why one that shares its offset with a nested archive
// gets ".pzk".
TEST(Extractor, UnpacksArchivesOfEveryShape) {
  const struct {
    const char* what;
    std::string archive;
    // This has one item for each entry plus the warnings, so a name may appear twice although only
    // one file results. The number given to SameFileWarning is the index of the latest earlier
    // entry that wrote the same file: "/x" warns about entry 1, "./x", and not about entry 0.
    std::vector<std::string> printed;  // names of the "    > " lines
    std::string entryLines;            // the order list after its head
    // When entries share a file, the last one's data has to be there: "LAST" replaces the longer
    // "SECOND" with nothing of it left over.
    Files files;                       // besides the order list
  } cases[] = {
      {"named, nested and unnamed entries",
       LayOutArchive(
           Plain({{1, "alpha", 0, "AAAA"}, {2, "nested", 0, kInner}, {3, "", 0x7FFFFFF0u, "ccc"}})),
       {"alpha.bin", "nested.pzk", "Unknown00000002.bin"},
       "00000001 0 alpha.bin \r\n"
       "00000002 0 nested.pzk \r\n"
       "00000003 7FFFFFF0 Unknown00000002.bin \r\n",
       {{"alpha.bin", "AAAA"}, {"nested.pzk", kInner}, {"Unknown00000002.bin", "ccc"}}},
      {"no entries", LayOutArchive(Plain({})), {}, "", {}},
      {"entry count 0x80000000", MakeHeader(0x80000000u, 28), {}, "", {}},
      {"entry count 0xFFFFFFFF", MakeHeader(0xFFFFFFFFu, 28), {}, "", {}},
      {"empty last entry at the end of the file",
       LayOutArchive(Plain({{1, "first", 0, "x"}, {2, "last", 0, ""}})),
       {"first.bin", "last.bin"},
       "00000001 0 first.bin \r\n00000002 0 last.bin \r\n",
       {{"first.bin", "x"}, {"last.bin", ""}}},
      {"empty entry sharing its offset with a nested archive",
       LayOutArchive(Plain({{1, "empty", 0, ""}, {2, "inner", 0, kInner}})),
       {"empty.pzk", "inner.pzk"},
       "00000001 0 empty.pzk \r\n00000002 0 inner.pzk \r\n",
       {{"empty.pzk", ""}, {"inner.pzk", kInner}}},
      {"name position equal to an archive size below the file length",
       NamedAtArchiveSize(6),
       {"edge.bin"},
       "00000001 0 edge.bin \r\n",
       {{"edge.bin", "dd"}}},
      {"name position one past the archive size",
       NamedAtArchiveSize(7),
       {"Unknown00000000.bin"},
       "00000001 00000007 Unknown00000000.bin \r\n",
       {{"Unknown00000000.bin", "dd"}}},
      {"name word 0 with the archive size below the table end",
       SizeBelowTableEnd(),
       {"Unknown00000000.bin"},
       "00000005 00000000 Unknown00000000.bin \r\n",
       {{"Unknown00000000.bin", "abc"}}},
      {"two entries of one name",
       LayOutArchive(Plain({{1, "twin", 0, "first"}, {2, "twin", 0, "second"}})),
       {"twin.bin", "twin.bin", SameFileWarning(0)},
       "00000001 0 twin.bin \r\n00000002 0 twin.bin \r\n",
       {{"twin.bin", "second"}}},
      {"one file by several names, the last of them written once",
       LayOutArchive(Plain({{1, "x", 0, "FIRST"}, {2, "./x", 0, "SECOND"}, {3, "y", 0, "y"}, {4, "/x", 0, "LAST"}})),
       {"x.bin", "./x.bin", SameFileWarning(0), "y.bin", "/x.bin", SameFileWarning(1)},
       "00000001 0 x.bin \r\n00000002 0 ./x.bin \r\n00000003 0 y.bin \r\n00000004 0 /x.bin \r\n",
       {{"x.bin", "LAST"}, {"y.bin", "y"}}},
      {"unnamed entries that share a file with named ones",
       LayOutArchive(Plain({{1, "Unknown00000001", 0, "named"}, {2, "", 0x80000000u, "unnamed"}})),
       {"Unknown00000001.bin", "Unknown00000001.bin", SameFileWarning(0)},
       "00000001 0 Unknown00000001.bin \r\n00000002 80000000 Unknown00000001.bin \r\n",
       {{"Unknown00000001.bin", "unnamed"}}},
      {"stored name with a '.'",
       LayOutArchive(Plain({{1, "a.b", 0, "ab"}})),
       {"a.b.bin"},
       "00000001 0 a.b.bin \r\n",
       {{"a.b.bin", "ab"}}},
      {"data sizes with the top bit set",
       NegativeDataSizes(),
       {"Unknown00000000.bin", "Unknown00000001.bin"},
       "00000001 80000000 Unknown00000000.bin \r\n00000002 80000000 Unknown00000001.bin \r\n",
       {{"Unknown00000000.bin", ""}, {"Unknown00000001.bin", ""}}},
      {"magic judged beyond short data",
       MagicBeyondShortData(),
       {"Unknown00000000.pzk", "Unknown00000001.bin"},
       "00000001 80000000 Unknown00000000.pzk \r\n00000002 80000000 Unknown00000001.bin \r\n",
       {{"Unknown00000000.pzk", " DO"}, {"Unknown00000001.bin", " DO"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/h.pzk", c.archive));

    ToolRun run = RunTool(ExtractorProgram(), {"h.pzk"}, dir.path);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner,
                                          {EchoLine("h.pzk") + kExtracting + Printed(c.printed)}));
    // The list keeps a line for every entry, also where two of them ended up in one file.
    EXPECT_EQ(ReadFileBytes(dir.path + "/h/00_OrderList.txt"), PlainList(c.entryLines));
    EXPECT_EQ(ListTree(dir.path + "/h"), Tree(c.files));
    for (const auto& file : c.files)
      EXPECT_EQ(ReadFileBytes(dir.path + "/h/" + file.first), file.second);
    // Paths such as "/x" and "./x" have to stay below h, so nothing new may appear beside the
    // archive.
    EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"h", "h.pzk"}));
    EXPECT_EQ(ReadFileBytes(dir.path + "/h.pzk"), c.archive);
  }
}

TEST(Extractor, StopsAtTheSecondOfThreeEntries) {
  ScopedTempDir dir;
  const std::string archive =
      LayOutArchive(Plain({{1, "one", 0, "1111"}, {2, "two", 0, "2"}, {3, "three", 0, "3"}}));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/h.pzk", archive));
  // A folder in the way of the second file.
  ASSERT_TRUE(MakeDirectory(dir.path + "/h"));
  // A folder cannot be opened as a file for writing, so the second entry fails on every platform
  // without any special tool.
  ASSERT_TRUE(MakeDirectory(dir.path + "/h/two.bin"));

  ToolRun run = RunTool(ExtractorProgram(), {"h.pzk"}, dir.path);

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output,
            ExpectedConsole(kExtractorBanner,
                            {EchoLine("h.pzk") + kExtracting +
                             "    > one.bin\n"
                             "    > two.bin\n" +
                             kEntryNotCreated}));
  const std::string list = ReadFileBytes(dir.path + "/h/00_OrderList.txt");
  // Entry three is missing from the list and from the console: the first failure ends the archive,
  // while the files extracted before it are kept.
  EXPECT_EQ(list, MarkFailed(PlainList("00000001 0 one.bin \r\n"
                                       "00000002 0 two.bin ")));
  // The failure line has 27 characters, and its line end makes 29.
  EXPECT_EQ(list.substr(0, 29), "ERROR, Extraction failed...\r\n");
  EXPECT_EQ(ListTree(dir.path + "/h"),
            (std::vector<std::string>{"00_OrderList.txt", "one.bin", "two.bin/"}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/h/one.bin"), "1111");
  EXPECT_EQ(ReadFileBytes(dir.path + "/h.pzk"), archive);
}

// The system refuses the Nth write: the first one is the first entry's
// data (the order list is written in one piece at the end).
TEST(Extractor, RemovesAnEntryFileThatCouldNotBeWritten) {
  if (TestsWindowsPrograms() || FaultShimPath().empty()) GTEST_SKIP() << "needs the fault shim";
  ScopedTempDir dir;
  const std::string archive = LayOutArchive(Plain({{1, "one", 0, "1111"}, {2, "two", 0, "2"}}));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/h.pzk", archive));

  // The rule names the call, which occurrence of it fails, and the error it returns. Only the
  // first write fails, so the order list can still be written and marked as failed.
  ToolRun run = RunToolWithFault(ExtractorProgram(), {"h.pzk"}, dir.path, "write:1:EIO");

  EXPECT_EQ(run.output,
            ExpectedConsole(kExtractorBanner,
                            {EchoLine("h.pzk") + kExtracting +
                             "    > one.bin\n" +
                             kEntryNotWritten}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/h/00_OrderList.txt"),
            MarkFailed(PlainList("00000001 0 one.bin ")));
  // Neither an empty one.bin nor a partial one may remain, and the second entry must not have been
  // started.
  EXPECT_EQ(ListTree(dir.path + "/h"), (std::vector<std::string>{"00_OrderList.txt"}));
}

TEST(Extractor, ReportsAnOrderListThatCouldNotBeWritten) {
  if (TestsWindowsPrograms() || FaultShimPath().empty()) GTEST_SKIP() << "needs the fault shim";
  ScopedTempDir dir;
  const std::string archive = LayOutArchive(Plain({{1, "one", 0, "1111"}}));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/h.pzk", archive));

  // With a single entry, write 1 is the data of one.bin and write 2 is the order list.
  ToolRun run = RunToolWithFault(ExtractorProgram(), {"h.pzk"}, dir.path, "write:2:EIO");

  EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner,
                                        {EchoLine("h.pzk") + kExtracting +
                                         "    > one.bin\n" +
                                         kListNotWritten}));
  // A failed list does not take back the entries that were extracted before it.
  EXPECT_EQ(ReadFileBytes(dir.path + "/h/one.bin"), "1111");
  // Whatever reached the disk is no list that packs.
  EXPECT_NE(ReadFileBytes(dir.path + "/h/00_OrderList.txt").compare(0, 6, ".pzk\r\n"), 0);
}

TEST(Extractor, RefusesAFileTooLongForAnArchive) {
  ScopedTempDir dir;
  const std::string path = dir.path + "/h.pzk";
  // The file starts as a correct empty archive, so its length is the only thing left to refuse.
  // 0x80000000 is 2147483648, one more than the largest signed 32-bit number.
  ASSERT_TRUE(WriteFileBytes(path, MakeHeader(0, 28)));
  // Sparse: one byte more than a signed 32-bit length can hold.
  ASSERT_EQ(truncate(path.c_str(), 0x80000000LL), 0);

  ToolRun run = RunTool(ExtractorProgram(), {"h.pzk"}, dir.path);

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output,
            ExpectedConsole(
                kExtractorBanner,
                {EchoLine("h.pzk") + "    Error: The file is too large for a .pzk ( DOR) file\n"}));
  EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"h.pzk"}));
}

// The folder's name is the archive's name without its extension. "plain" has no extension to drop,
// and for "h.pzk" the name "h" is already taken by a file. Both end in the same message before any
// entry is printed.
TEST(Extractor, GivesUpWhenTheOrderListCannotBeCreated) {
  const struct {
    const char* what;
    std::string argument;
    const char* inTheWay;  // a file where the folder would go, or nullptr
  } cases[] = {
      {"path without '.'", "plain", nullptr},
      {"folder name taken by a file", "h.pzk", "h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    const std::string archive = LayOutArchive(Plain({{1, "one", 0, "1"}}));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/" + c.argument, archive));
    if (c.inTheWay) {
      ASSERT_TRUE(WriteFileBytes(dir.path + "/" + c.inTheWay, "kept"));
    }
    // The listing is taken after the setup and before the run, so the later comparison shows that
    // nothing was added or removed.
    const std::vector<std::string> before = ListFolder(dir.path);

    ToolRun run = RunTool(ExtractorProgram(), {c.argument}, dir.path);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner,
                                          {EchoLine(c.argument) + kListNotCreated}));
    EXPECT_EQ(ListFolder(dir.path), before);
    EXPECT_EQ(ReadFileBytes(dir.path + "/" + c.argument), archive);
    if (c.inTheWay) {
      EXPECT_EQ(ReadFileBytes(dir.path + "/" + c.inTheWay), "kept");
    }
  }
}

TEST(Extractor, GoesOnWithEveryArgumentInOrder) {
  ScopedTempDir dir;
  const std::string archive = LayOutArchive(Plain({{1, "one", 0, "1"}}));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/good.pzk", archive));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/text.pzk", " DOr and more"));

  ASSERT_TRUE(MakeDirectory(dir.path + "/folder.pzk"));

  // The good archive comes last, so its output proves that none of the four failures before it
  // ended the run. An empty argument is treated like a file that cannot be opened.
  ToolRun run = RunTool(ExtractorProgram(),
                        {"missing.pzk", "", "folder.pzk", "text.pzk", "good.pzk"}, dir.path);

  // One failed argument is enough for exit code 1, even when the last one succeeds.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output,
            ExpectedConsole(
                kExtractorBanner,
                {EchoLine("missing.pzk") + kArchiveNotOpened,
                 EchoLine("") + kArchiveNotOpened,
                 EchoLine("folder.pzk") + kArchiveNotOpened,
                 EchoLine("text.pzk") + kNotAnArchive,
                 EchoLine("good.pzk") + kExtracting + "    > one.bin\n"}));
  // A folder's contents follow it directly, so "good/" and its files come before "good.pzk". The
  // folder given as an argument is still empty.
  EXPECT_EQ(ListTree(dir.path), (std::vector<std::string>{"folder.pzk/", "good/", "good/00_OrderList.txt",
                                                          "good/one.bin", "good.pzk", "text.pzk"}));
}

// Only a '.' in the archive's own name starts its extension: a path whose
// folders have dots but whose name has none is an archive without one, and
// no folder above it is ever used.
TEST(Extractor, TakesTheExtensionFromTheArchivesOwnNameOnly) {
  const std::string archive = LayOutArchive(Plain({{1, "one", 0, "1"}}));
  // Cutting at the last '.' of the whole path would turn "Some.Game/data/archive" into "Some" and
  // "t.d/plain" into "t". In the name alone, "..." would leave ".." and "..pzk" would leave ".",
  // while ".pzk" leaves nothing. ".hidden.pzk" is cut at its last dot and keeps the first one.
  const struct {
    const char* path;
    const char* folder;  // nullptr: nothing may be created
  } cases[] = {
      {".cache/gamedata", nullptr},
      {"Some.Game/data/archive", nullptr},
      {"t.d/plain", nullptr},
      {"t.d/.pzk", nullptr},
      // A folder of dots alone would be the one above or the archive's own.
      {"t.d/...", nullptr},
      {"t.d/..pzk", nullptr},
      {"Some.Game/data.pzk", "Some.Game/data"},
      {"t.d/.hidden.pzk", "t.d/.hidden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ScopedTempDir dir;
    const std::string path = c.path;
    // Parents are made first: the part before the first slash, then the part before the last one
    // if that is a different slash. This covers paths with at most two folders.
    ASSERT_TRUE(MakeDirectory(dir.path + "/" + path.substr(0, path.find('/'))));
    if (path.find('/') != path.rfind('/')) {
      ASSERT_TRUE(MakeDirectory(dir.path + "/" + path.substr(0, path.rfind('/'))));
    }
    ASSERT_TRUE(WriteFileBytes(dir.path + "/" + path, archive));
    const std::vector<std::string> before = ListTree(dir.path);

    ToolRun run = RunTool(ExtractorProgram(), {path}, dir.path);

    if (c.folder == nullptr) {
      EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner, {EchoLine(path) + kListNotCreated}));
      // The whole tree is compared, so a folder made at any level, such as "Some" or "t", would be
      // noticed.
      EXPECT_EQ(ListTree(dir.path), before);
    } else {
      EXPECT_EQ(run.output,
                ExpectedConsole(kExtractorBanner, {EchoLine(path) + kExtracting + "    > one.bin\n"}));
      EXPECT_EQ(ReadFileBytes(dir.path + "/" + c.folder + "/00_OrderList.txt"),
                PlainList("00000001 0 one.bin \r\n"));
    }
  }
}

TEST(Extractor, ReusesAnExistingFolder) {
  ScopedTempDir dir;
  const std::string archive = LayOutArchive(Plain({{1, "one", 0, "new"}}));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/h.pzk", archive));
  ASSERT_TRUE(MakeDirectory(dir.path + "/h"));
  // Both old files are longer than what replaces them, so bytes left over from an overwrite that
  // did not shorten the file would fail the comparisons.
  ASSERT_TRUE(WriteFileBytes(dir.path + "/h/one.bin", "old and longer"));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/h/00_OrderList.txt", std::string(400, 'x')));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/h/mine.txt", "left alone"));

  ToolRun run = RunTool(ExtractorProgram(), {"h.pzk"}, dir.path);

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner,
                                        {EchoLine("h.pzk") + kExtracting + "    > one.bin\n"}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/h/one.bin"), "new");
  EXPECT_EQ(ReadFileBytes(dir.path + "/h/00_OrderList.txt"), PlainList("00000001 0 one.bin \r\n"));
  // Only files that the archive or the order list names are replaced; the folder is not emptied
  // first.
  EXPECT_EQ(ReadFileBytes(dir.path + "/h/mine.txt"), "left alone");
}

}  // namespace
