// The compactor, run on folders that each test writes, and round trips
// through both tools.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

using namespace std::string_literals;

// The compactor tests write an order list and its files into a temporary folder, run the tool
// there, and compare its console text and the bytes on disk with what is expected. ListOf and
// LayOutArchive both start from a BuiltArchive, so one description yields the folder to pack and
// the archive that must come out. The failure tests keep an older archive beside the folder and
// check that it survives. The round trips go through the extractor first and compare the repacked
// archive with the bytes they began with or, for a foreign layout, with the tools' own. The
// constants here are the pieces of one worked list, and must agree with WorkedFiles and
// WorkedExample.
const char kOffsetComment[] = "; Offset - Value\r\n";
const char kListComment[] =
    "; List (Type - Creation type (0 = From archieve | Non-0 = Created) - Filename)\r\n";
// The offsets are hexadecimal positions in the archive header. 10 and 18, the entry count and the
// archive size, are absent because packing computes both.
const char kWorkedHeaderLines[] =
    "00000004 00000001 \r\n"
    "00000008 00000001 \r\n"
    "0000000C 00000000 \r\n"
    "00000014 00000000 \r\n";
// The second entry has a non-zero creation type, so it has no stored name. Its file is called
// after its index in the list, 1, written as eight hexadecimal digits.
const char kWorkedEntryLines[] =
    "00000010 0 title.bin \r\n"
    "00000020 80000000 Unknown00000001.bin \r\n";

// Eight digits and the terminating NUL fill the nine bytes exactly. The digits are upper case
// because the compactor refuses lower-case ones; 26 gives 0000001A.
std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

// The order follows kWorkedEntryLines, since NamesOf and the expected console text rely on files
// being in entry order.
std::vector<FolderFile> WorkedFiles() {
  return {{"title.bin", "Hello"}, {"Unknown00000001.bin", "xyz"}};
}

// The pieces add up to 6 + 18 + 80 + 80 + 63 = 247 bytes, the size that the worked example's test
// asserts.
std::string WorkedList() {
  return std::string(".pzk\r\n") + kOffsetComment + kWorkedHeaderLines + kListComment +
         kWorkedEntryLines;
}

// The file name the extractor gives an entry of `archive` laid out as `bytes`.
std::string FileNameOf(const BuiltArchive& archive, const std::string& bytes, std::size_t index) {
  const BuiltEntry& entry = archive.entries[index];
  // Records of 16 bytes start at byte 28, and their second word is the data offset. For index 1 it
  // is read at 28 + 16 + 4 = 48.
  const std::size_t offset = GetWord(bytes, 28 + 16 * index + 4);
  // The magic is looked for at the data offset in the laid-out archive, not in entry.data, so for
  // an entry shorter than four bytes the bytes behind it count as well. The size test keeps an
  // entry that starts at the archive's end, such as a last empty file, from being read past that
  // end; it becomes a .bin.
  const bool nested = offset + 4 <= bytes.size() && bytes.compare(offset, 4, " DOR") == 0;
  // The index is written in hexadecimal, so the entry at index 10 that has no stored name becomes
  // Unknown0000000A.
  const std::string stem =
      entry.creationType == 0 ? entry.storedName : "Unknown" + Hex8(static_cast<uint32_t>(index));
  return stem + (nested ? ".pzk" : ".bin");
}

// The order list and files that the extractor writes for `archive`.
std::string ListOf(const BuiltArchive& archive, std::vector<FolderFile>* files) {
  // The archive is laid out before any line is written, because FileNameOf needs the final data
  // offsets to choose between .pzk and .bin.
  const std::string bytes = LayOutArchive(archive);
  std::string list = std::string(".pzk\r\n") + kOffsetComment;
  // These match the order of headerValues: the words at 4, 8, 12 and 20. The magic at 0, the count
  // at 16 and the size at 24 have no line in the list.
  const uint32_t offsets[] = {4, 8, 12, 20};
  for (int i = 0; i < 4; ++i) {
    list += Hex8(offsets[i]) + " " + Hex8(archive.headerValues[i]) + " \r\n";
  }
  list += kListComment;
  // Clearing lets a caller pass a vector that was used before without old files being written into
  // the new folder.
  files->clear();
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    const BuiltEntry& entry = archive.entries[i];
    const std::string name = FileNameOf(archive, bytes, i);
    // Creation type 0 is written as a single digit while other values take eight, so 0x7FFFFFF0
    // becomes 7FFFFFF0. This is the form of the worked list, where title.bin has a plain 0.
    list += Hex8(entry.type) + " " + (entry.creationType == 0 ? "0" : Hex8(entry.creationType)) +
            " " + name + " \r\n";
    files->push_back({name, entry.data});
  }
  return list;
}

// The function returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper
// but not the calling test. Files are taken by reference, which lets callers pass ListOf(...,
// &files) and files in one call: the vector is read here, after ListOf has filled it, whichever
// argument is evaluated first.
void WriteFolder(const std::string& folder, const std::string& list,
                 const std::vector<FolderFile>& files) {
  MakeDirectory(folder);
  ASSERT_TRUE(WriteFileBytes(folder + "/00_OrderList.txt", list));
  for (const FolderFile& file : files) {
    ASSERT_TRUE(WriteFileBytes(folder + "/" + file.name, file.bytes));
  }
}

std::vector<std::string> NamesOf(const std::vector<FolderFile>& files) {
  std::vector<std::string> names;
  for (const FolderFile& file : files) names.push_back(file.name);
  return names;
}

// The bytes are taken by value, so the caller's archive stays as it was. A magic of four bytes
// keeps the length, and with it the offsets stored in the archive, valid.
std::string WithMagic(std::string bytes, const std::string& magic) {
  bytes.replace(0, 4, magic);
  return bytes;
}

TEST(Compactor, PacksTheWorkedExampleByteForByte) {
  ScopedTempDir dir;
  const std::string list = WorkedList();
  // A change to one of the list constants shows up here, before the tool is run.
  ASSERT_EQ(list.size(), 247u);
  WriteFolder(dir.path + "/sample", list, WorkedFiles());

  ToolRun run = RunTool(CompactorProgram(), {"sample"}, dir.path);

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output,
            ExpectedConsole(kCompactorBanner,
                            {PackedBlock("sample", "sample", {"title.bin", "Unknown00000001.bin"})}));
  // The header takes 28 bytes and the two records 32, so the names start at 60. "title" and its
  // NUL end at 66, and 62 fill bytes (10 * 6 + 2) lead to 128. "Hello" ends at 133 and needs 123
  // more to reach 256; "xyz" ends at 259 and needs 125 to reach 384. The fill text starts again at
  // its P in each gap.
  const std::string expected =
      " DOR"
      "\x01\0\0\0" "\x01\0\0\0" "\0\0\0\0" "\x02\0\0\0" "\0\0\0\0" "\x80\x01\0\0"
      "\x10\0\0\0" "\x80\0\0\0" "\x05\0\0\0" "\0\0\0\0"
      "\x20\0\0\0" "\0\x01\0\0" "\x03\0\0\0" "\0\0\0\x80"
      "title\0"s +
      Repeat("PAD128", 10) + "PA" + "Hello" + Repeat("PAD128", 20) + "PAD" + "xyz" +
      Repeat("PAD128", 20) + "PAD12";
  ASSERT_EQ(expected.size(), 384u);
  const std::string archive = ReadFileBytes(dir.path + "/sample.pzk");
  EXPECT_EQ(archive, expected);
  // Comparing with the builder too ties LayOutArchive to bytes that are spelled out by hand. The
  // tests that take their expected archive from LayOutArchive rest on this.
  EXPECT_EQ(archive, LayOutArchive(WorkedExample()));
  // The listing also shows that no temporary file is left beside the new archive.
  EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"sample", "sample.pzk"}));
}

TEST(Compactor, PacksTheThreeEntryExampleOfTheAssembly) {
  ScopedTempDir dir;
  // The data starts with the archive magic, so ListOf names this file nested.pzk. On packing the
  // extension is cut off again and "nested" is stored.
  const std::string nested = " DOR12345678";
  const BuiltArchive described{{1, 1, 0, 0},
                               {{1, "alpha", 0, "ABCDE"}, {2, "nested", 0, nested},
                                {3, "", 0x7FFFFFF0u, "xyz"}}};
  std::vector<FolderFile> files;
  // ListOf fills the vector that WriteFolder then reads through its reference parameter.
  WriteFolder(dir.path + "/three", ListOf(described, &files), files);
  ASSERT_EQ(NamesOf(files),
            (std::vector<std::string>{"alpha.bin", "nested.pzk", "Unknown00000002.bin"}));

  ToolRun run = RunTool(CompactorProgram(), {"three"}, dir.path);

  EXPECT_EQ(run.output,
            ExpectedConsole(kCompactorBanner, {PackedBlock("three", "three", NamesOf(files))}));
  const std::string archive = ReadFileBytes(dir.path + "/three.pzk");
  ASSERT_EQ(archive.size(), 512u);
  EXPECT_EQ(archive, LayOutArchive(described));
  EXPECT_EQ(GetWord(archive, 16), 3u);
  EXPECT_EQ(GetWord(archive, 24), 512u);
  // Three records end at 28 + 3 * 16 = 76, where the names begin. They take 6 + 7 = 13 bytes up to
  // 89, and the 39 fill bytes after them (6 * 6 + 3) reach the first unit at 128.
  EXPECT_EQ(archive.substr(76, 13), "alpha\0nested\0"s);
  EXPECT_EQ(archive.substr(89, 39), Repeat("PAD128", 6) + "PAD");
  // The columns are type, data offset, size and name position. Positions count from the start of
  // the names, so "nested" is at 6, behind "alpha" and its NUL. For the entry without a stored
  // name, the last column is the creation type from its line, copied unchanged.
  const uint32_t records[3][4] = {
      {1, 128, 5, 0}, {2, 256, 12, 6}, {3, 384, 3, 0x7FFFFFF0u}};
  for (int i = 0; i < 3; ++i) {
    for (int field = 0; field < 4; ++field) {
      EXPECT_EQ(GetWord(archive, 28 + 16 * i + 4 * field), records[i][field]) << i << " " << field;
    }
  }
  EXPECT_EQ(archive.substr(128, 5), "ABCDE");
  EXPECT_EQ(archive.substr(256, 12), nested);
  EXPECT_EQ(archive.substr(384, 3), "xyz");
  EXPECT_EQ(archive.substr(387), Repeat("PAD128", 20) + "PAD12");
}

// Lists in other forms than the extractor writes, read by the same grammar.
TEST(Compactor, ReadsTheGrammarOfHandEditedLists) {
  // The head is two lines long and its extension line takes six bytes. A case that puts text
  // between those lines writes ".pzk" itself and appends head.substr(6).
  const std::string head = std::string(".pzk\r\n") + kOffsetComment;
  const std::string worked = LayOutArchive(WorkedExample());
  const std::vector<FolderFile> workedFiles = WorkedFiles();
  // Each case must give the archive of its plain form. The header ends after four pairs, counted
  // as written: in 4, 8, 4, 14 the second pair for 4 uses up a place, so offset 12 is left unset
  // and stays zero. Pairs at 10 and 18 count too, but packing later overwrites them with the real
  // entry count and size. Stored names are the file names cut at the last dot, so a.b.bin gives
  // a.b, .bin an empty name, and README stays whole.
  const struct {
    const char* what;
    std::string list;
    // The files stand in the order of the entry lines, because their names also form the expected
    // console text.
    std::vector<FolderFile> files;
    std::string archive;
  } cases[] = {
      {"numbers with fewer digits", head + "4 1\r\n8 1\r\nC 0\r\n14 0\r\n" + kListComment +
                                        "10 0 title.bin \r\n20 80000000 Unknown00000001.bin \r\n",
       workedFiles, worked},
      {"comments between and inside the pairs",
       ".pzk\r\n; a note\r\n;\r\n00000004 ; the offset first\r\n00000001 \r\n" + head.substr(6) +
           "00000008 00000001 ; the unit\r\n0000000C 00000000 \r\n; one more\r\n"
           "00000014 00000000 \r\n" + kListComment + kWorkedEntryLines,
       workedFiles, worked},
      {"offset 0 replaces the magic",
       head + "00000004 00000001 \r\n00000008 00000001 \r\n00000000 44434241 \r\n"
              "00000014 00000000 \r\n" + kListComment + kWorkedEntryLines,
       workedFiles, WithMagic(worked, "ABCD")},
      {"the later of two pairs for one offset wins; bytes no pair sets are zero",
       head + "00000004 00000001 \r\n00000008 00000001 \r\n00000004 00000007 \r\n"
              "00000014 00000005 \r\n" + kListComment + kWorkedEntryLines,
       workedFiles, LayOutArchive({{7, 1, 0, 5}, WorkedExample().entries})},
      {"pairs at the entry count and the archive size do not last",
       head + "00000004 00000001 \r\n00000008 00000001 \r\n00000010 FFFFFFFF \r\n"
              "00000018 FFFFFFFF \r\n" + kListComment + kWorkedEntryLines,
       workedFiles, worked},
      {"a UTF-8 byte-order mark before the extension",
       "\xEF\xBB\xBF" + WorkedList(), workedFiles, worked},
      {"short numbers and a note after the file name's space",
       head + kWorkedHeaderLines + kListComment + "A1 0 x.bin ;note\r\n",
       {{"x.bin", "data"}}, LayOutArchive({{1, 1, 0, 0}, {{0xA1, "x", 0, "data"}}})},
      {"eight zeros as creation type make a named entry",
       head + kWorkedHeaderLines + kListComment + "00000010 00000000 title.bin \r\n",
       {{"title.bin", "Hello"}}, LayOutArchive({{1, 1, 0, 0}, {{0x10, "title", 0, "Hello"}}})},
      {"names cut at their last '.'",
       head + kWorkedHeaderLines + kListComment + "1 0 README \r\n2 0 .bin \r\n3 0 a.b.bin \r\n",
       {{"README", "r"}, {".bin", ""}, {"a.b.bin", "ab"}},
       LayOutArchive({{1, 1, 0, 0}, {{1, "README", 0, "r"}, {2, "", 0, ""}, {3, "a.b", 0, "ab"}}})},
      {"blank lines, white space and notes around the entry lines",
       head + kWorkedHeaderLines + kListComment +
           "00000010 0 title.bin \r\n\r\n   \r\n; a note 12\r\n  ; 20 0 x.bin \r\n\n"
           "00000020 80000000 Unknown00000001.bin \r\n\r\n; the end",
       workedFiles, worked},
      {"a last line without its space and line end",
       head + kWorkedHeaderLines + kListComment +
           "00000010 0 title.bin \r\n00000020 80000000 Unknown00000001.bin",
       workedFiles, worked},
      {"file names ended by the line end",
       head + kWorkedHeaderLines + kListComment +
           "00000010 0 title.bin\r\n00000020 80000000 Unknown00000001.bin\n",
       workedFiles, worked},
      {"no entry lines", head + kWorkedHeaderLines + kListComment, {},
       LayOutArchive({{1, 1, 0, 0}, {}})},
      {"no entry lines and no comment line", head + "4 1 8 1 C 0 14 0", {},
       LayOutArchive({{1, 1, 0, 0}, {}})},
      {"a comment up to the end after the header", head + kWorkedHeaderLines + "; List", {},
       LayOutArchive({{1, 1, 0, 0}, {}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case keeps an archive packed by an earlier case from passing for this
    // one's.
    ScopedTempDir dir;
    WriteFolder(dir.path + "/sample", c.list, c.files);
    ToolRun run = RunTool(CompactorProgram(), {"sample"}, dir.path);
    EXPECT_EQ(run.output,
              ExpectedConsole(kCompactorBanner, {PackedBlock("sample", "sample", NamesOf(c.files))}));
    EXPECT_EQ(ReadFileBytes(dir.path + "/sample.pzk"), c.archive);
    EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"sample", "sample.pzk"}));
  }
}

// This makes a named entry, with creation type 0 and `size` copies of one byte as data. Tests that
// care about the layout alone thus set just the name and the length.
BuiltEntry Named(const std::string& name, std::size_t size, char byte = 'd') {
  return BuiltEntry{0x10, name, 0, std::string(size, byte)};
}

// Alignment, fill, empty files and blocks that end exactly on a unit.
TEST(Compactor, LaysOutDataAtTheUnitThatTheAlignmentWordSelects) {
  // The name lists are sized so that the names end exactly on a unit. Five entries give 28 + 80 +
  // 5 * 4 = 128; a hundred and one give 28 + 1616 + 101 * 4 = 2048. The data must then start right
  // there, with no extra unit of fill in between.
  std::vector<BuiltEntry> fiveNames, hundredAndOneNames;
  for (int i = 0; i < 5; ++i) fiveNames.push_back(Named("n0" + std::to_string(i), 1));
  // Dropping five of the eight digits leaves three, so 100 becomes "064". With its NUL each name
  // takes four bytes, which the sum above depends on.
  for (int i = 0; i < 101; ++i) hundredAndOneNames.push_back(Named(Hex8(i).substr(5), 1));
  // Word 0 selects units of 2048 bytes with zero fill, and the other values tried here select 128
  // bytes with text fill. Data that ends on a unit gets no fill: sizes 128, 256 and 1 lie at 128,
  // 256 and 512, and the archive ends at 640. Empty files take up no unit, so the four entries of
  // sizes 3, 0, 2 and 0 need two units after the head, 384 bytes in total.
  const struct {
    const char* what;
    BuiltArchive archive;
    uint32_t firstDataOffset;  // 0: no entries
    uint32_t archiveSize;
  } cases[] = {
      {"word 0: unit 2048, zero fill", WorkedExample(0), 2048, 6144},
      {"word 1: unit 128, text fill", WorkedExample(1), 128, 384},
      {"word 255: unit 128, text fill", WorkedExample(255), 128, 384},
      {"word 80000000: unit 128, text fill", WorkedExample(0x80000000u), 128, 384},
      {"empty files in the middle and at the end",
       {{0, 1, 0, 0}, {Named("a", 3), Named("empty", 0), Named("b", 2), Named("last", 0)}},
       128, 384},
      {"only an empty file", {{0, 0, 0, 0}, {Named("empty", 0)}}, 2048, 2048},
      {"data ending on the unit, word 1",
       {{0, 1, 0, 0}, {Named("a", 128), Named("b", 256), Named("c", 1)}}, 128, 640},
      {"data ending on the unit, word 0",
       {{0, 0, 0, 0}, {Named("a", 2048), Named("b", 1)}}, 2048, 6144},
      {"names ending on the unit, word 1", {{0, 1, 0, 0}, fiveNames}, 128, 128 * 6},
      {"names ending on the unit, word 0", {{0, 0, 0, 0}, hundredAndOneNames}, 2048,
       2048 + 101 * 2048},
      {"no entries, word 1", {{0, 1, 0, 0}, {}}, 0, 128},
      {"no entries, word 0", {{0, 0, 0, 0}, {}}, 0, 2048},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    std::vector<FolderFile> files;
    WriteFolder(dir.path + "/sample", ListOf(c.archive, &files), files);
    ToolRun run = RunTool(CompactorProgram(), {"sample"}, dir.path);
    EXPECT_EQ(run.output,
              ExpectedConsole(kCompactorBanner, {PackedBlock("sample", "sample", NamesOf(files))}));
    const std::string archive = ReadFileBytes(dir.path + "/sample.pzk");
    EXPECT_EQ(archive, LayOutArchive(c.archive));
    // The size is asserted before GetWord reads from the archive, so a missing or short archive
    // ends the test here.
    ASSERT_EQ(archive.size(), c.archiveSize);
    EXPECT_EQ(GetWord(archive, 24), c.archiveSize);
    // Without entries, byte 32 belongs to the fill and not to a first record, so there is no
    // offset to compare.
    if (c.firstDataOffset != 0) {
      EXPECT_EQ(GetWord(archive, 28 + 4), c.firstDataOffset);
    }
  }
}

// Both folders go through one run, which also shows that the unit is chosen anew for each folder:
// 128 bytes for "text" and 2048 for "zero".
TEST(Compactor, FillsAnArchiveWithoutEntriesUpToOneUnit) {
  ScopedTempDir dir;
  WriteFolder(dir.path + "/text", std::string(".pzk\r\n") + kOffsetComment + kWorkedHeaderLines +
                                      kListComment, {});
  WriteFolder(dir.path + "/zero", std::string(".pzk\r\n") + kOffsetComment +
                                      "4 1\r\n8 0\r\nC 0\r\n14 0\r\n" + kListComment, {});
  RunTool(CompactorProgram(), {"text", "zero"}, dir.path);
  // The s suffix keeps the NUL bytes; as a plain C string the header would end at the first of
  // them.
  const std::string header = " DOR\x01\0\0\0"s;
  // The header takes 28 bytes, so 100 bytes of text (16 * 6 + 4) fill the unit of 128. The
  // zero-filled archive below needs 2048 - 28 = 2020 bytes instead, and its size word reads 0x800.
  EXPECT_EQ(ReadFileBytes(dir.path + "/text.pzk"),
            header + "\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x80\0\0\0"s + Repeat("PAD128", 16) +
                "PAD1");
  EXPECT_EQ(ReadFileBytes(dir.path + "/zero.pzk"),
            header + "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x08\0\0"s + std::string(2020, '\0'));
}

TEST(Compactor, WritesTheArchiveBesideAFolderGivenWithATrailingSlash) {
  ScopedTempDir dir;
  WriteFolder(dir.path + "/sample", WorkedList(), WorkedFiles());
  // Relative and absolute paths are both tried, with no, one and two slashes at the end. In the
  // expected text the echo shows the argument as it was typed, while the packed block is built
  // from the folder without its slashes.
  for (const std::string& folder : {"sample"s, dir.path + "/sample"}) {
    for (const std::string& argument : {folder, folder + "/", folder + "//"}) {
      SCOPED_TRACE(argument);
      // Without this, a run that wrote nothing would still find the right archive from the run
      // before. In the first round there is nothing to remove and the result is ignored.
      std::remove((dir.path + "/sample.pzk").c_str());
      ToolRun run = RunTool(CompactorProgram(), {argument}, dir.path);
      EXPECT_EQ(run.output,
                ExpectedConsole(kCompactorBanner,
                                {PackedBlock(argument, folder, {"title.bin", "Unknown00000001.bin"})}));
      EXPECT_EQ(ReadFileBytes(dir.path + "/sample.pzk"), LayOutArchive(WorkedExample()));
      // Had the slash stayed in the path, the archive would have become a file ".pzk" inside the
      // folder. The listing shows that the folder still holds its three files alone.
      EXPECT_EQ(ListFolder(dir.path + "/sample"),
                (std::vector<std::string>{"00_OrderList.txt", "Unknown00000001.bin", "title.bin"}));
    }
  }
}

TEST(Compactor, ReportsAMissingOrderListAndGoesOnWithTheNextFolder) {
  ScopedTempDir dir;
  // Four ways to have no readable list come before a good folder: a folder without one, a folder
  // in the list's place, a plain file given as the folder, and a path that does not exist.
  MakeDirectory(dir.path + "/empty");
  MakeDirectory(dir.path + "/odd");
  MakeDirectory(dir.path + "/odd/00_OrderList.txt");
  ASSERT_TRUE(WriteFileBytes(dir.path + "/plain.bin", "x"));
  WriteFolder(dir.path + "/sample", WorkedList(), WorkedFiles());

  ToolRun run =
      RunTool(CompactorProgram(), {"empty", "odd", "plain.bin", "missing", "sample"}, dir.path);

  // The exit code stays 1 although the last folder is packed: a later success does not clear an
  // earlier failure.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output,
            ExpectedConsole(kCompactorBanner,
                            {EchoLine("empty") + kListNotOpened, EchoLine("odd") + kListNotOpened,
                             EchoLine("plain.bin") + kListNotOpened,
                             EchoLine("missing") + kListNotOpened,
                             PackedBlock("sample", "sample", {"title.bin", "Unknown00000001.bin"})}));
  // The one new name is sample.pzk, so the folders that failed got no archive, not even an empty
  // one.
  EXPECT_EQ(ListFolder(dir.path),
            (std::vector<std::string>{"empty", "odd", "plain.bin", "sample", "sample.pzk"}));
  EXPECT_EQ(ListFolder(dir.path + "/empty"), std::vector<std::string>{});
}

// The list as an editor saves it in UTF-16, little-endian with its mark.
std::string Utf16(const std::string& list) {
  // FF FE is the little-endian byte-order mark. A zero after each byte gives correct UTF-16 for
  // ASCII text, which WorkedList is; 247 bytes become 2 + 2 * 247 = 496.
  std::string saved = "\xFF\xFE";
  for (char byte : list) saved += std::string(1, byte) + '\0';
  return saved;
}

// The list with `end` in place of each CR LF.
std::string WithLineEnds(std::string list, const std::string& end) {
  // The search goes on behind the inserted text, so a line end that itself contained CR LF would
  // not be replaced again and again. With "\r" as `end`, "a\r\nb" becomes "a\rb".
  for (std::size_t at = list.find("\r\n"); at != std::string::npos; at = list.find("\r\n", at + end.size())) {
    list.replace(at, 2, end);
  }
  return list;
}

// Lists that cannot be packed: the folder is given up before anything is
// packed, and the archive beside it keeps every byte.
TEST(Compactor, GivesUpListsThatCannotBePackedAndLeavesTheArchive) {
  const std::string head = std::string(".pzk\r\n") + kOffsetComment;
  const std::string complete = head + kWorkedHeaderLines + kListComment;
  const auto line = [](int number, const std::string& fault) {
    return "    Error: Line " + std::to_string(number) + " of \"00_OrderList.txt\" does not read as written: " +
           fault + "\n";
  };
  const std::string notANumber = " is not a number (digits 0-9 and A-F)";
  const std::string marked = MarkFailed(WorkedList());
  // Dropping the first six bytes removes ".pzk" with its line end, so the extension is the one
  // thing that differs from the worked list.
  auto withExtension = [&complete](const std::string& extension) {
    return extension + "\r\n" + complete.substr(6) + kWorkedEntryLines;
  };
  // The cases follow the list from its header to its entry lines, then its encoding, the failure
  // marker and the extension. The two long extensions sit on either side of a limit: "sample", a
  // dot and 1016 letters make 1023 characters, which pass the length check and fail when the file
  // is created, while one letter more is refused as too long.
  const struct {
    const char* what;
    std::string list;
    std::string folderInTheWay;  // made beside the folder first
    std::string error;
  } cases[] = {
      {"an empty list", "", "", kListIncomplete},
      {"a first line without its line end", ".pzk", "", kListIncomplete},
      {"fewer than four pairs", head + "4 1\r\n8 1\r\nC 0\r\n", "", kListIncomplete},
      {"a pair without its value", head + "4 1\r\n8 1\r\nC 0\r\n14", "", kListIncomplete},
      {"a comment up to the end in the header", head + "4 1\r\n8 1\r\n; C 0 14 0", "", kListIncomplete},
      {"an offset above 24", head + "4 1\r\n8 1\r\n19 0\r\n14 0\r\n" + kListComment, "",
       kOffsetBeyondHeader},
      {"a negative offset", head + "4 1\r\n8 1\r\nFFFFFFFC 0\r\n14 0\r\n" + kListComment, "",
       kOffsetBeyondHeader},
      {"a lower-case offset", head + "00000004 00000001 \r\n00000008 00000001 \r\n0000000c 00000000 \r\n", "",
       line(5, "0000000c" + notANumber)},
      {"a value of more than 32 bits", head + "00000004 123456789A \r\n", "",
       line(3, "123456789A is larger than FFFFFFFF")},
      {"a ';' right after a value", head + "00000004 00000001;00000008 00000001\r\n", "",
       line(3, "00000001;00000008" + notANumber)},
      {"a number after the fourth pair on its line", head + "4 1 8 1 C 0 14 0 10 0 title.bin\r\n", "",
       line(3, "10 follows the fourth header pair on its line")},
      {"a lower-case type", complete + "0000001a 0 title.bin \r\n", "", line(8, "0000001a" + notANumber)},
      {"a prefix", complete + "0x10 0 title.bin \r\n", "", line(8, "0x10" + notANumber)},
      {"a sign", complete + "10 -4 title.bin \r\n", "", line(8, "-4" + notANumber)},
      {"a tab between fields", complete + "10\t0 title.bin \r\n", "",
       line(8, "10\\t0" + notANumber + "; \\t is a tab, and the fields are parted by spaces")},
      {"a '#' comment", complete + "# a note\r\n", "", line(8, "#" + notANumber)},
      {"a first entry line of a file name alone", complete + "title.bin\r\n", "", line(8, "title.bin" + notANumber)},
      {"a creation type forgotten", complete + "00000011 level.01.bin\r\n", "", line(8, "level.01.bin" + notANumber)},
      {"an entry line without file name", complete + "10 0 \r\n", "", line(8, "the entry line has no file name")},
      {"an entry line of its type alone", complete + "10\r\n", "",
       line(8, "the entry line has no creation type and no file name")},
      {"an entry line whose creation type is on the next line", complete + "10 \r\n0 title.bin \r\n", "",
       line(8, "the entry line has no creation type and no file name")},
      {"an entry line that ends in its creation type", complete + "10 0", "", line(8, "the entry line has no file name")},
      {"a line without type after an entry line", complete + "00000010 0 title.bin \r\nxyz\r\n", "",
       line(9, "xyz" + notANumber)},
      {"a name with a space, unquoted", complete + "00000010 0 my title.bin ; the title\r\n", "",
       line(8, "my title.bin is more than one file name: a name with a space is written between double quotes "
               "(\"my title.bin\"), and a comment starts with \";\" after a space")},
      {"a word after a quoted file name", complete + "00000010 0 \"title.bin\" Unknown00000001.bin\r\n", "",
       line(8, "Unknown00000001.bin follows the file name (a comment starts with \";\" after a space)")},
      {"a list saved as UTF-16", Utf16(WorkedList()), "",
       "    Error: \"00_OrderList.txt\" is saved as UTF-16 (Unicode); save it again as ANSI or UTF-8 text\n"},
      {"a list whose lines end with CR alone", WithLineEnds(WorkedList(), "\r"), "",
       "    Error: \"00_OrderList.txt\" ends its lines with CR alone; save it again with CR LF or LF line ends\n"},
      {"text right after a closing quote", complete + "10 0 \"title.bin\"x.bin \r\n", "",
       line(8, "x.bin follows the closing quote of the file name")},
      {"the marker of a failed extraction", marked, "", kListUnfinished},
      {"the marker after a byte-order mark", "\xEF\xBB\xBF" + marked, "", kListUnfinished},
      {"the marker's extension names the archive", marked, "sampleERROR,", kListUnfinished},
      {"an empty extension line", "\r\n" + complete.substr(6) + kWorkedEntryLines, "",
       kArchiveNotCreated},
      {"an archive path that is a folder", WorkedList(), "sample.pzk", kArchiveNotCreated},
      {"an extension that leads to the parent folder", withExtension("/../x.pzk"), "", kExtensionNotPlain},
      {"an extension that leads into a sibling folder", withExtension("_sib/evil.cfg"), "",
       kExtensionNotPlain},
      {"an extension that names the order list", withExtension("/00_OrderList.txt"), "",
       kExtensionNotPlain},
      {"an extension with a Windows separator", withExtension(".pzk\\x"), "", kExtensionNotPlain},
      {"an extension with a space", withExtension(".pzk copy"), "", kExtensionNotPlain},
      {"text after the extension's space", withExtension(".pzk (packed again)"), "", kExtensionNotPlain},
      {"an extension of two dots", withExtension(".."), "", kExtensionNotPlain},
      {"an extension of one dot", withExtension("."), "", kExtensionNotPlain},
      {"an extension with a second dot", withExtension(".pzk.bak"), "", kExtensionNotPlain},
      {"an extension with a stream name", withExtension(".pzk:x"), "", kExtensionNotPlain},
      {"an extension with a control byte", withExtension(".pz\tk"), "", kExtensionNotPlain},
      {"an extension without its dot", withExtension("pzk"), "", kExtensionNotPlain},
      {"an archive path too long for the path buffer", withExtension("." + std::string(1017, 'x')),
       "", "    Error: The archive path is too long\n"},
      {"the longest archive path the buffer holds", withExtension("." + std::string(1016, 'x')), "",
       kArchiveNotCreated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    WriteFolder(dir.path + "/sample", c.list, WorkedFiles());
    if (!c.folderInTheWay.empty()) MakeDirectory(dir.path + "/" + c.folderInTheWay);
    // In one case the archive's own path is a folder, so no old archive can be written there. In
    // the others an old archive must survive.
    if (c.folderInTheWay != "sample.pzk") {
      ASSERT_TRUE(WriteFileBytes(dir.path + "/sample.pzk", "the archive before"));
    }
    // The snapshot is taken once the scene is complete, so whatever differs afterwards was done by
    // the compactor.
    const std::string before = SnapshotTree(dir.path);

    ToolRun run = RunTool(CompactorProgram(), {"sample"}, dir.path);

    EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {EchoLine("sample") + c.error}));
    // Comparing the whole tree also catches files written elsewhere in it, as an extension such as
    // "/../x.pzk" or "_sib/evil.cfg" might cause.
    EXPECT_EQ(SnapshotTree(dir.path), before);
  }
}

// Entry files that cannot be packed: the console shows how far packing got,
// the old archive keeps every byte and no temporary file is left.
TEST(Compactor, StopsAtAFileThatCannotBePackedAndLeavesTheArchive) {
  // a.bin comes first in each case, so a block that shows it proves that packing had begun before
  // it stopped.
  const std::string list = std::string(".pzk\r\n") + kOffsetComment + kWorkedHeaderLines +
                           kListComment + "1 0 a.bin \r\n";
  const std::vector<FolderFile> abc = {{"a.bin", "aaa"}, {"c.bin", "ccc"}};
  // "sample/" and 1016 letters make 1023 characters, the longest path that fits. One letter more
  // is refused before the first file is packed, which is why that case expects an echo and an
  // error but no packed block.
  const std::string longName(1016, 'n');
  // The name of the failing file is part of the block, because the tool prints each name before it
  // opens the file.
  auto stopsAt = [](const std::string& name) {
    return PackedBlock("sample", {"a.bin", name}) + kListedFileNotOpened;
  };
  // Several names are refused although a file could be found for them. In the NUL case the name is
  // shown as c.bin, which exists, and still counts as not opened. The file with the backslash in
  // its name is written by the test itself. The NUL case needs the s suffix, or its list would end
  // at that byte.
  const struct {
    const char* what;
    std::string entryLines;  // after the line for a.bin
    std::vector<FolderFile> files;
    std::string console;     // the folder's block, up to the last line
  } cases[] = {
      {"the second of three files missing", "2 0 b.bin \r\n3 0 c.bin \r\n", abc, stopsAt("b.bin")},
      {"a name that leads to the parent folder", "2 0 ../outside.bin \r\n3 0 c.bin \r\n", abc,
       stopsAt("../outside.bin")},
      {"a name that leads out through a subfolder", "2 0 sub/../../outside.bin \r\n", abc,
       stopsAt("sub/../../outside.bin")},
      {"a name with a '\\' parent step", "2 0 ..\\outside.bin \r\n",
       {{"a.bin", "aaa"}, {"..\\outside.bin", "x"}}, stopsAt("..\\outside.bin")},
      {"a name that is a folder", "2 0 sub \r\n", abc, stopsAt("sub")},
      {"a name with a NUL byte", "2 0 c.bin\0.bin \r\n"s, abc, stopsAt("c.bin")},
      {"the longest name the path buffer holds", "2 0 " + longName + " \r\n", abc, stopsAt(longName)},
      {"a name too long for the path buffer", "2 0 " + longName + "n \r\n", abc,
       EchoLine("sample") + "    Error: The path of a listed file is too long\n"},
  };
  // The second round runs without an old archive. There the unchanged tree means that a failed run
  // creates none, and the closing message is the same.
  for (const bool archiveExisted : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      ScopedTempDir dir;
      // The file outside really exists, so the cases that lead to it fail because the name is
      // refused and not because nothing is there.
      ASSERT_TRUE(WriteFileBytes(dir.path + "/outside.bin", "outside"));
      WriteFolder(dir.path + "/sample", list + c.entryLines, c.files);
      // The folder serves two cases: as a listed name that is not a file, and as the existing step
      // in sub/../../outside.bin, without which that path would lead nowhere on a system that
      // looks up each step.
      MakeDirectory(dir.path + "/sample/sub");
      if (archiveExisted) {
        ASSERT_TRUE(WriteFileBytes(dir.path + "/sample.pzk", "the archive before"));
      }
      const std::string before = SnapshotTree(dir.path);

      ToolRun run = RunTool(CompactorProgram(), {"sample"}, dir.path);

      EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {c.console + kLeftUnchanged}));
      EXPECT_EQ(SnapshotTree(dir.path), before);
    }
  }
}

// Files that cannot be packed: sizes that would take the archive to 2^31
// bytes or more (a sparse file, so that nothing is read), refused before a
// file is read or written, unless packing would stop at an earlier file
// anyway; and a file whose read fails.
TEST(Compactor, StopsAtFilesWhoseSizeCannotBePacked) {
  const std::string tooLarge = "    Error: The archive would be larger than 2147483647 bytes\n";
  const struct {
    const char* what;
    std::string entryLines;  // after the line for a.bin, which holds "aaa"
    // Such a case gives big.bin three bytes, so its size is acceptable and the failing read
    // decides the outcome.
    bool readFails;
    bool refusedFirst;       // refused before anything is read or written
    std::string console;     // the folder's block, up to the last line
  } cases[] = {
      {"a total of 2^31 bytes", "2 0 big.bin \r\n", false, true, EchoLine("sample") + tooLarge},
      {"a total of 2^31 bytes after a missing file", "2 0 missing.bin \r\n3 0 big.bin \r\n", false, false,
       PackedBlock("sample", {"a.bin", "missing.bin"}) + kListedFileNotOpened},
      {"a read error in a listed file", "2 0 big.bin \r\n", true, false,
       PackedBlock("sample", {"a.bin"}) + "      Error: Could not read the whole file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A read error can be brought about just where the fault shim is at hand and the programs are
    // not the Windows ones; elsewhere the case is passed over.
    if (c.readFails && (TestsWindowsPrograms() || FaultShimPath().empty())) continue;
    ScopedTempDir dir;
    WriteFolder(dir.path + "/sample", std::string(".pzk\r\n") + kWorkedHeaderLines + "1 0 a.bin \r\n" + c.entryLines,
                {{"a.bin", "aaa"}});
    const std::string big = dir.path + "/sample/big.bin";
    ASSERT_TRUE(WriteFileBytes(big, ""));
    // With 128-byte units the head ends at 128 and a.bin takes the unit up to 256. Adding
    // 0x7FFFFF00, which is 2^31 - 256, gives exactly 2^31, one byte above the limit. Truncating
    // upwards sets the size without writing the data.
    ASSERT_EQ(truncate(big.c_str(), c.readFails ? 3 : 0x7FFFFF00), 0);
    ASSERT_TRUE(WriteFileBytes(dir.path + "/sample.pzk", "the archive before"));
    // The trace goes into a folder of its own, because a file in `dir` would show up in the
    // listing compared below.
    ScopedTempDir reports;
    const std::string trace = reports.path + "/trace";

    // The list takes two reads (its bytes, then its end); every read after
    // them fails.
    ToolRun run = c.readFails ? RunToolWithFault(CompactorProgram(), {"sample"}, dir.path, "read:3:EIO:always")
                  : c.refusedFirst && !FaultShimPath().empty()
                      ? RunToolWithFault(CompactorProgram(), {"sample"}, dir.path, "", "", trace)
                      : RunTool(CompactorProgram(), {"sample"}, dir.path);

    // In the read error case the block names a.bin, not big.bin: the third read is the first one
    // made for a listed file.
    EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {c.console + kLeftUnchanged}));
    EXPECT_EQ(ReadFileBytes(dir.path + "/sample.pzk"), "the archive before");
    EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"sample", "sample.pzk"}));
    // Where the shim is missing, the refused case ran without a trace, and the console and the old
    // archive are what was checked.
    if (c.refusedFirst && !FaultShimPath().empty()) {
      EXPECT_FALSE(TraceShowsWriting(trace)) << ReadFileBytes(trace);
    }
  }
}

// Windows takes no control character in a file name and does not tell
// names apart by case; for the Windows programs a name must pass this too.
bool FitsWindowsFolder(const std::string& name, std::set<std::string>& foldedNames) {
  std::string folded;
  for (char c : name) {
    // Plain char may be signed, and 0xE9 would then be negative and pass for a control character.
    // The cast prevents that, and std::tolower needs it too, as it is undefined for negative
    // values other than EOF.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The check also records the name: insert reports false if the folded form is already there.
  // After "abc", the name "ABC" is therefore refused.
  return foldedNames.insert(folded).second;
}

// A random archive in the tools' own layout, with the names, creation types
// and sizes where layouts go wrong.
BuiltArchive RandomArchive(std::mt19937& random, int depth) {
  // The result lies in 0 to n - 1. n must be at least 1, since for 0 the upper bound would wrap
  // round to the largest 32-bit value.
  auto below = [&random](uint32_t n) {
    return std::uniform_int_distribution<uint32_t>(0, n - 1)(random);
  };
  const uint32_t alignmentWords[] = {0, 1, 255, 0x80000000u, static_cast<uint32_t>(random())};
  // Values in a braced list are evaluated from left to right, so the draws happen in a fixed order
  // and a seed gives the same archive again. As function arguments they would have no such order.
  BuiltArchive archive{{static_cast<uint32_t>(random()), alignmentWords[below(5)],
                        static_cast<uint32_t>(random()), static_cast<uint32_t>(random())},
                       {}};
  const uint32_t unit = archive.headerValues[1] == 0 ? 2048 : 128;
  // A nested archive gets up to 3 entries and an outer one up to 50; both may have none.
  const uint32_t count = depth > 0 ? below(4) : below(51);
  // Names start at the end of the table, and name positions count from here. The creation types
  // below are chosen relative to it.
  const uint32_t tableEnd = 28 + 16 * count;
  // The dot, semicolon and tab have a meaning in file names or lists, and 0xE9 lies outside ASCII.
  // There is no U in either case, so a stored name cannot collide with the Unknown names of the
  // other entries.
  const std::string alphabet = "abcxyz019._-;~AZ\t\xE9";
  std::set<std::string> names;
  const bool windows = TestsWindowsPrograms();
  std::set<std::string> foldedNames;
  std::vector<std::size_t> justOutside;
  for (uint32_t i = 0; i < count; ++i) {
    BuiltEntry entry{static_cast<uint32_t>(random()), "", 0, ""};
    // Six entries in ten get a stored name of 0 to 12 characters. Names are drawn again until they
    // are new, because extraction writes one file per name and a second one would replace the
    // first.
    if (below(10) < 6) {
      do {
        entry.storedName.clear();
        for (uint32_t length = below(13); length > 0; --length) {
          entry.storedName.push_back(alphabet[below(static_cast<uint32_t>(alphabet.size()))]);
        }
      } while (!names.insert(entry.storedName).second ||
               (windows && !FitsWindowsFolder(entry.storedName, foldedNames)));
    } else {
      // The entry gets no stored name if its name position lies outside the archive, and these
      // values aim at the edges of that rule. With two entries the table ends at 60, and
      // 0xFFFFFFFF - 60 makes the sum of both 0xFFFFFFFF. The default case depends on the
      // archive's size, which is not known yet, so it puts in 1 as a non-zero value and notes the
      // index.
      switch (below(4)) {
        case 0: entry.creationType = 0x80000000u; break;
        case 1: entry.creationType = 0xFFFFFFFFu - tableEnd; break;  // name position -1
        case 2: entry.creationType = 0x10000000u + below(0xE0000000u); break;
        default: justOutside.push_back(i); entry.creationType = 1; break;
      }
    }
    // The sizes gather around the places where the fill changes: nothing, a few bytes, one below,
    // at and above the unit, and anything up to just under three units.
    const uint32_t sizes[] = {0, 1 + below(3), unit - 1, unit, unit + 1, below(3 * unit)};
    // About one outer entry in eight holds a whole archive, so its file is named .pzk. The depth
    // test stops the recursion after one level.
    if (depth == 0 && below(8) == 0) {
      entry.data = LayOutArchive(RandomArchive(random, depth + 1));
    } else {
      for (uint32_t size = sizes[below(6)]; size > 0; --size) {
        entry.data.push_back(static_cast<char>(random()));
      }
    }
    archive.entries.push_back(entry);
  }
  // Name position one past the end of the archive: just outside.
  const uint32_t size = static_cast<uint32_t>(LayOutArchive(archive).size());
  // For one such entry in a 256-byte archive with its table ending at 44, this gives 257 - 44 =
  // 213. It cannot become 0, which would mean a stored name, because the archive is at least as
  // long as its table.
  for (std::size_t i : justOutside) archive.entries[i].creationType = size + 1 - tableEnd;
  return archive;
}

TEST(RoundTrip, ExtractingAndPackingGivesBackEveryArchiveByteForByte) {
  ScopedTempDir dir;
  // A fixed seed makes a failure repeatable. The archives can still differ between standard
  // libraries, since they are free to map the generator's numbers to a range in their own way.
  std::mt19937 random(20261222);
  std::vector<std::string> names;
  std::vector<std::string> archives;
  for (int i = 0; i < 100; ++i) {
    names.push_back("rt" + std::to_string(i));
    archives.push_back(LayOutArchive(RandomArchive(random, 0)));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/" + names.back() + ".pzk", archives.back()));
  }
  std::vector<std::string> archiveArguments, folderArguments;
  for (const std::string& name : names) {
    archiveArguments.push_back(name + ".pzk");
    folderArguments.push_back(name);
  }

  ToolRun extraction = RunTool(ExtractorProgram(), archiveArguments, dir.path);
  ASSERT_EQ(extraction.output.find("Error"), std::string::npos) << extraction.output;
  // The originals are gone before packing starts, so the files compared at the end can only come
  // from the compactor.
  for (const std::string& name : names) std::remove((dir.path + "/" + name + ".pzk").c_str());
  ToolRun packing = RunTool(CompactorProgram(), folderArguments, dir.path);
  ASSERT_EQ(packing.output.find("Error"), std::string::npos) << packing.output;

  for (std::size_t i = 0; i < names.size(); ++i) {
    // EXPECT_TRUE around the comparison reports just the archive's name on failure, where
    // EXPECT_EQ would print the binary contents of both sides.
    EXPECT_TRUE(ReadFileBytes(dir.path + "/" + names[i] + ".pzk") == archives[i]) << names[i];
  }
}

// Packing moves files of up to 16 MiB through one buffer of a quarter of a
// MiB, and larger ones inside the system in steps of 4 MiB: files just
// below, at and above the buffer's size, one past 16 MiB that ends inside a
// step, and a head (table and names) larger than the buffer must come back
// whole.
TEST(RoundTrip, PacksFilesAndHeadsLargerThanTheCopyBuffer) {
  constexpr uint32_t kQuarter = 256 * 1024;
  // The fifth size is 1 MiB and 3 bytes above 16 MiB: four full steps of 4 MiB, then a part of a
  // fifth. The last file is empty.
  const uint32_t sizes[] = {kQuarter - 1, kQuarter, kQuarter + 1, 3 * kQuarter + 7, (17u << 20) + 3, 0};
  // The second value, 0, selects units of 2048 bytes with zero fill.
  BuiltArchive built{{1, 0, 2, 3}, {}};
  std::mt19937 random(20261222);
  for (uint32_t size : sizes) {
    std::string data(size, '\0');
    for (char& byte : data) byte = static_cast<char>(random());
    // The name is built before the entry is added, so the files are called big0 to big5.
    built.entries.push_back({7, "big" + std::to_string(built.entries.size()), 0, data});
  }
  // 1,400 small entries with long names: some 300 KiB of head.
  for (int i = 0; i < 1400; ++i) {
    // The names carry the head over the limit: 28 bytes of header, 22,496 of records and 257,920
    // of names make 280,444, more than the buffer's 262,144. The number at the end keeps the names
    // distinct.
    built.entries.push_back({8, std::string(180, 'n') + std::to_string(i), 0, std::to_string(i)});
  }
  const std::string archive = LayOutArchive(built);
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/large.pzk", archive));

  ToolRun extraction = RunTool(ExtractorProgram(), {"large.pzk"}, dir.path);
  ASSERT_EQ(extraction.output.find("Error"), std::string::npos);
  // The removal is asserted because the comparison below would succeed on the original if it were
  // still there.
  ASSERT_EQ(std::remove((dir.path + "/large.pzk").c_str()), 0);
  ToolRun packing = RunTool(CompactorProgram(), {"large"}, dir.path);

  ASSERT_EQ(packing.output.find("Error"), std::string::npos);
  EXPECT_TRUE(ReadFileBytes(dir.path + "/large.pzk") == archive);
}

TEST(RoundTrip, LaysOutAnArchiveOfAnotherLayoutInTheToolsOwn) {
  ScopedTempDir dir;
  // Header values that the layout keeps, beside everything it moves.
  std::string bytes = OtherLayoutArchive();
  // The words at 4 and 20 get values that do not occur by chance, so finding them in the packed
  // archive shows that they travelled through the order list.
  PutWord(bytes, 4, 0xAABBCCDD);
  PutWord(bytes, 20, 0x11223344);
  ASSERT_TRUE(WriteFileBytes(dir.path + "/other.pzk", bytes));

  RunTool(ExtractorProgram(), {"other.pzk"}, dir.path);
  ToolRun run = RunTool(CompactorProgram(), {"other"}, dir.path);

  EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner,
                                        {PackedBlock("other", "other", {"alpha.bin", "beta.bin"})}));
  // The expected header gives the words at 4, 8, 12 and 20 in that order. The 7 at offset 8 is not
  // zero, so the entries are laid out in units of 128 bytes.
  EXPECT_EQ(ReadFileBytes(dir.path + "/other.pzk"),
            LayOutArchive({{0xAABBCCDD, 7, 0, 0x11223344},
                           {{5, "alpha", 0, "alpha data"}, {6, "beta", 0, "BETA-DATA"}}}));
}

}  // namespace
