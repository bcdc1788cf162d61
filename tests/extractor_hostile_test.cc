// The extractor on damaged and hostile archives: it reads nothing outside
// the file, writes nothing outside the archive's folder, never changes the
// archive, and says in one line why it stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// A name position is the table end plus the name word. With one record the table ends at 28 + 16 =
// 44, so this word gives 0x8000002C, far above the archive size of 100 in the cases that use it.
// Such an entry counts as unnamed and is called "Unknown" plus its index from 0.
const uint32_t kUnnamed = 0x80000000u;

// One named entry whose stored name is `name`, data "evil".
std::string NamedEntry(const std::string& name) { return OneNamedRecord(name, "evil"); }

// The header claims entryCount records while the file is exactly `length` bytes long. One record
// needs 28 + 16 = 44 bytes, so 43 is one too few, and two records need 60.
std::string Truncated(uint32_t entryCount, std::size_t length) {
  return WithLength(MakeHeader(entryCount, static_cast<uint32_t>(length)), length);
}

// The refused name is still printed, with its extension, because the name line comes before the
// attempt to create the file.
std::string Escaping(const std::string& name) { return "    > " + name + ".bin\n" + kEntryNotCreated; }

// The console text also decides the expected exit code, and an empty list means that not even the
// target folder may appear. A case that fails leaves `files` empty, which demands that no entry
// file is left behind.
struct HostileCase {
  const char* what;
  std::string archive;
  std::string console;                       // what follows the echo line
  std::string list;                          // the whole order list; empty: nothing may be created
  Files files = {};                          // besides the order list
  std::vector<std::string> subfolders = {};  // made in the target folder before the run
};

// OneRecord takes the archive size, the data offset, the data size, the name word and then the
// bytes that follow the table at 44. With size 49, name word 0 and "last" plus its NUL, the name
// fills bytes 44 to 48 and ends exactly with the file.
std::vector<HostileCase> HostileCases() {
  // With ".bin" this name has 1023 characters, so it passes the check on the name alone. The
  // folder "h/" in front makes it 1025, and the path check refuses it. One character more is
  // refused earlier, before any name is printed.
  const std::string longestName(1019, 'n');
  const std::string tooLongName(1020, 'n');
  // There is no line end here: cases that succeed add "\r\n", while cases that fail pass the text
  // to MarkFailed as it is.
  const std::string unknownBin = "00000001 80000000 Unknown00000000.bin ";
  // Several numbers are chosen to wrap in 32 bits. 0x10000000 records of 16 bytes come to 0, which
  // would put the table end at 28, and offset 0xFFFFFFF0 plus size 0x20 gives 0x10, which would
  // look like a range inside the file. A data size of zero or below makes an empty file whatever
  // the offset is. The subfolders exist so that a path such as a/../../x really leads out of the
  // folder, and is not stopped merely because "a" is missing.
  return {
      // Too short for what the header promises.
      {"empty file", "", kNotAnArchive, ""},
      {"three bytes of magic", " DO", kNotAnArchive, ""},
      {"lower-case magic", WithLength(" DOr", 28), kNotAnArchive, ""},
      {"magic alone", " DOR", kShortHeader, ""},
      {"header cut at 27 bytes", MakeHeader(0, 27).substr(0, 27), kShortHeader, ""},
      {"header without its one record", Truncated(1, 28), kShortTable, ""},
      {"record cut at 15 bytes", Truncated(1, 43), kShortTable, ""},
      {"second record missing", Truncated(2, 44), kShortTable, ""},
      {"entry count 0x7FFFFFFF", Truncated(0x7FFFFFFFu, 64), kShortTable, ""},
      {"table end wrapping to 28", Truncated(0x10000000u, 64), kShortTable, ""},
      // Names.
      {"name position past the file, inside the archive size",
       OneRecord(0x7FFFFFFFu, 44, 0, 0x1000, ""), std::string(kExtracting) + kNamePastEnd,
       MarkFailed(PlainList("00000001 0 "))},
      {"name position equal to archive size and file length", OneRecord(44, 44, 0, 0, ""),
       std::string(kExtracting) + kNamePastEnd, MarkFailed(PlainList("00000001 0 "))},
      {"name without NUL before the end", OneRecord(49, 44, 0, 0, "noend"),
       std::string(kExtracting) + kNamePastEnd, MarkFailed(PlainList("00000001 0 "))},
      {"name whose NUL is the last byte",
       OneRecord(49, 44, 0, 0, std::string("last\0", 5)),
       std::string(kExtracting) + "    > last.bin\n",
       PlainList("00000001 0 last.bin \r\n"),
       {{"last.bin", ""}}},
      {"name of 1020 bytes", NamedEntry(tooLongName), std::string(kExtracting) + kNameTooLong,
       MarkFailed(PlainList("00000001 0 "))},
      {"name of 1019 bytes", NamedEntry(longestName),
       std::string(kExtracting) + "    > " + longestName + ".bin\n" + kEntryPathTooLong,
       MarkFailed(PlainList("00000001 0 " + longestName + ".bin "))},
      // Data ranges.
      {"data running one byte past the end", OneRecord(100, 44, 3, kUnnamed, "ab"),
       std::string(kExtracting) + "    > Unknown00000000.bin\n" + kDataPastEnd,
       MarkFailed(PlainList(unknownBin))},
      {"data ending at the end",
       OneRecord(100, 44, 2, kUnnamed, "ab"),
       std::string(kExtracting) + "    > Unknown00000000.bin\n",
       PlainList(unknownBin + "\r\n"),
       {{"Unknown00000000.bin", "ab"}}},
      {"data offset far past the end", OneRecord(100, 0x7FFFFFF0u, 1, kUnnamed, "ab"),
       std::string(kExtracting) + "    > Unknown00000000.bin\n" + kDataPastEnd,
       MarkFailed(PlainList(unknownBin))},
      {"offset plus size wrapping past 32 bits",
       OneRecord(100, 0xFFFFFFF0u, 0x20, kUnnamed, "abcdefgh"),
       std::string(kExtracting) + "    > Unknown00000000.bin\n" + kDataPastEnd,
       MarkFailed(PlainList(unknownBin))},
      {"offset 0x80000000 with the largest size",
       OneRecord(100, 0x80000000u, 0x7FFFFFFFu, kUnnamed, ""),
       std::string(kExtracting) + "    > Unknown00000000.bin\n" + kDataPastEnd,
       MarkFailed(PlainList(unknownBin))},
      {"empty entry at offset 0xFFFFFFFF",
       OneRecord(100, 0xFFFFFFFFu, 0, kUnnamed, ""),
       std::string(kExtracting) + "    > Unknown00000000.bin\n",
       PlainList(unknownBin + "\r\n"),
       {{"Unknown00000000.bin", ""}}},
      {"negative size at offset 0xFFFFFFFC",
       OneRecord(100, 0xFFFFFFFCu, 0xFFFFFFFFu, kUnnamed, ""),
       std::string(kExtracting) + "    > Unknown00000000.bin\n",
       PlainList(unknownBin + "\r\n"),
       {{"Unknown00000000.bin", ""}}},
      // Names that would lead out of the folder.
      {"leading ../", NamedEntry("../x"), kExtracting + Escaping("../x"),
       MarkFailed(PlainList("00000001 0 ../x.bin "))},
      {"two steps up", NamedEntry("../../x"), kExtracting + Escaping("../../x"),
       MarkFailed(PlainList("00000001 0 ../../x.bin "))},
      {"inner a/../../",
       NamedEntry("a/../../x"),
       kExtracting + Escaping("a/../../x"),
       MarkFailed(PlainList("00000001 0 a/../../x.bin ")),
       {},
       {"a"}},
      {"deeper a/b/../../../",
       NamedEntry("a/b/../../../x"),
       kExtracting + Escaping("a/b/../../../x"),
       MarkFailed(PlainList("00000001 0 a/b/../../../x.bin ")),
       {},
       {"a", "a/b"}},
      {"leading ..\\", NamedEntry("..\\x"), kExtracting + Escaping("..\\x"),
       MarkFailed(PlainList("00000001 0 ..\\x.bin "))},
      {"inner a\\..\\..\\", NamedEntry("a\\..\\..\\x"), kExtracting + Escaping("a\\..\\..\\x"),
       MarkFailed(PlainList("00000001 0 a\\..\\..\\x.bin "))},
      {"mixed separators",
       NamedEntry("a/..\\../x"),
       kExtracting + Escaping("a/..\\../x"),
       MarkFailed(PlainList("00000001 0 a/..\\../x.bin ")),
       {},
       {"a"}},
      {"separator first", NamedEntry("/../x"), kExtracting + Escaping("/../x"),
       MarkFailed(PlainList("00000001 0 /../x.bin "))},
      {"current folder first", NamedEntry("./../x"), kExtracting + Escaping("./../x"),
       MarkFailed(PlainList("00000001 0 ./../x.bin "))},
      {"bare .. before the extension", NamedEntry("../"), kExtracting + Escaping("../"),
       MarkFailed(PlainList("00000001 0 ../.bin "))},
      // The extension is always appended, so these stay inside.
      {"bare ..",
       NamedEntry(".."),
       std::string(kExtracting) + "    > ...bin\n",
       PlainList("00000001 0 ...bin \r\n"),
       {{"...bin", "evil"}}},
      {"a/.. ending the name",
       NamedEntry("a/.."),
       std::string(kExtracting) + "    > a/...bin\n",
       PlainList("00000001 0 a/...bin \r\n"),
       {{"a/...bin", "evil"}},
       {"a"}},
  };
}

TEST(ExtractorOnHostileArchives, StaysInsideItsFolder) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    // The archive lies one level below the temporary folder, so that even "../../x", counted from
    // top/h, lands where the listing of dir.path would show it.
    const std::string top = dir.path + "/top";
    ASSERT_TRUE(MakeDirectory(top));
    ASSERT_TRUE(WriteFileBytes(top + "/h.pzk", c.archive));
    std::vector<std::string> tree;
    if (!c.subfolders.empty()) {
      ASSERT_TRUE(MakeDirectory(top + "/h"));
    }
    // The subfolders are made in the order given, so a parent has to stand before its child: "a"
    // before "a/b". The trailing slash is how ListTree marks a folder.
    for (const std::string& sub : c.subfolders) {
      ASSERT_TRUE(MakeDirectory(top + "/h/" + sub));
      tree.push_back(sub + "/");
    }

    ToolRun run = RunTool(ExtractorProgram(), {"h.pzk"}, top);

    EXPECT_EQ(run.exitCode, PrintsAnErrorLine(c.console) ? 1 : 0);
    EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner, {EchoLine("h.pzk") + c.console}));
    EXPECT_EQ(ListFolder(dir.path), std::vector<std::string>{"top"});
    EXPECT_EQ(ReadFileBytes(top + "/h.pzk"), c.archive);
    // Cases that stop at the header or the record table end here, because the folder is made only
    // after both have been accepted.
    if (c.list.empty()) {
      EXPECT_EQ(ListFolder(top), std::vector<std::string>{"h.pzk"});
      continue;
    }
    // A file written by a single step up, as with "../x", would appear in this listing.
    EXPECT_EQ(ListFolder(top), (std::vector<std::string>{"h", "h.pzk"}));
    EXPECT_EQ(ReadFileBytes(top + "/h/00_OrderList.txt"), c.list);
    tree.push_back("00_OrderList.txt");
    for (const auto& file : c.files) {
      tree.push_back(file.first);
      EXPECT_EQ(ReadFileBytes(top + "/h/" + file.first), file.second);
    }
    // ListTree puts a folder's contents right after the folder, which is not always plain byte
    // order, so both sides are sorted before they are compared. The match is exact: a leftover of
    // a refused entry fails it too.
    std::vector<std::string> found = ListTree(top + "/h");
    std::sort(tree.begin(), tree.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, tree);
  }
}

// Makes folders below `base` whose relative path is exactly `length`
// characters long, each level short enough for any file system, and
// returns that path.
std::string MakeFolderChain(const std::string& base, std::size_t length) {
  // For length 798 the loop adds three levels of 200 letters and a slash, 603 characters in all,
  // and the last folder gets the remaining 195. The bound is 201 and not 200 because a remainder
  // of exactly 201 would otherwise be used up by a level and its slash, leaving an empty last
  // name. The length must be at least 1.
  std::string chain;
  while (length - chain.size() > 201) {
    chain += std::string(200, 'd');
    EXPECT_TRUE(MakeDirectory(base + "/" + chain));
    chain += '/';
  }
  chain += std::string(length - chain.size(), 'e');
  EXPECT_TRUE(MakeDirectory(base + "/" + chain));
  return chain;
}

// The limit is 1023 characters plus the closing NUL. An entry path is folder, slash, name and
// ".bin": 800 + 1 + 218 + 4 = 1023. The order list's name has 16 characters, so 1006 + 1 + 16 =
// 1023 still fits. The argument is the folder plus 4, so 1019 gives an argument that fits but a
// folder that is too long for its list.
TEST(ExtractorOnHostileArchives, KeepsEveryPathInsideItsBuffer) {
  const struct {
    const char* what;
    std::size_t folderLength;  // of the folder path, which the argument extends by ".pzk"
    std::size_t nameLength;    // of the one entry's stored name
    std::string console;       // what follows the echo line; "" when the entry is extracted
  } cases[] = {
      {"entry path of 1023 bytes", 800, 218, ""},
      {"entry path of 1024 bytes", 800, 219, kEntryPathTooLong},
      {"order list path of 1023 bytes", 1006, 3, ""},
      {"order list path of 1024 bytes", 1007, 3, kFolderTooLong},
      {"argument of 1023 bytes", 1019, 3, kFolderTooLong},
      {"argument of 1024 bytes", 1020, 3, "    Error: The path is longer than 1023 bytes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    // The two characters taken off here are the "/h" that the next line adds, so that `folder` has
    // exactly folderLength characters.
    const std::string parent = MakeFolderChain(dir.path, c.folderLength - 2);
    const std::string folder = parent + "/h";
    const std::string argument = folder + ".pzk";
    const std::string name(c.nameLength, 'n');
    const std::string archive = NamedEntry(name);
    ASSERT_TRUE(WriteFileBytes(dir.path + "/" + argument, archive));

    // The program runs inside dir.path and gets a relative path, so the length of the temporary
    // folder's own name does not count towards the limits.
    ToolRun run = RunTool(ExtractorProgram(), {argument}, dir.path);

    const bool extracted = c.console.empty();
    EXPECT_EQ(run.exitCode, extracted ? 0 : 1);
    // An entry path that is too long is noticed only when its entry comes up, after the heading
    // and the name have been printed. The other errors come before anything is created.
    const bool started = extracted || c.console == kEntryPathTooLong;
    std::string console = EchoLine(argument);
    if (started) console += kExtracting + ("    > " + name + ".bin\n");
    EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner, {console + c.console}));
    EXPECT_EQ(ReadFileBytes(dir.path + "/" + argument), archive);
    if (!started) {
      EXPECT_EQ(ListFolder(dir.path + "/" + parent), std::vector<std::string>{"h.pzk"});
      continue;
    }
    EXPECT_EQ(ListFolder(dir.path + "/" + parent), (std::vector<std::string>{"h", "h.pzk"}));
    const std::string entryLine = "00000001 0 " + name + ".bin ";
    EXPECT_EQ(ReadFileBytes(dir.path + "/" + folder + "/00_OrderList.txt"),
              extracted ? PlainList(entryLine + "\r\n") : MarkFailed(PlainList(entryLine)));
    // The order list is there in both outcomes; a refused entry leaves a list marked as failed and
    // no file of its own.
    std::vector<std::string> files{"00_OrderList.txt"};
    if (extracted) files.push_back(name + ".bin");
    EXPECT_EQ(ListFolder(dir.path + "/" + folder), files);
    if (extracted) {
      EXPECT_EQ(ReadFileBytes(dir.path + "/" + folder + "/" + name + ".bin"), "evil");
    }
  }
}

// Windows takes "NUL.bin" or "com1.bin" for a device whatever the folder:
// the data would vanish or go to a port while the entry passed for
// extracted. Elsewhere such names are plain files.
TEST(ExtractorOnHostileArchives, RefusesDeviceNamesOnWindows) {
  // The names differ in case, and the last one has a space before the extension, so comparing them
  // directly with upper-case device names would miss "com1" and "Aux ".
  for (const std::string name : {"NUL", "com1", "Aux "}) {
    SCOPED_TRACE(name);
    ScopedTempDir dir;
    const std::string archive = NamedEntry(name);
    ASSERT_TRUE(WriteFileBytes(dir.path + "/h.pzk", archive));

    ToolRun run = RunTool(ExtractorProgram(), {"h.pzk"}, dir.path);

    const bool refused = TestsWindowsPrograms();
    const std::string file = name + ".bin";
    EXPECT_EQ(run.output,
              ExpectedConsole(kExtractorBanner, {EchoLine("h.pzk") + kExtracting + "    > " + file +
                                                 "\n" + (refused ? kEntryNotCreated : "")}));
    const std::vector<std::string> expected =
        refused ? std::vector<std::string>{"00_OrderList.txt"}
                : std::vector<std::string>{"00_OrderList.txt", file};
    EXPECT_EQ(ListFolder(dir.path + "/h"), expected);
    // The failure line without its line end has 27 characters. On success the same length covers
    // ".pzk" and the heading, each with its line end (6 + 18), and the first three digits of the
    // entry's number.
    EXPECT_EQ(ReadFileBytes(dir.path + "/h/00_OrderList.txt").substr(0, 27),
              refused ? "ERROR, Extraction failed..." : ".pzk\r\n; Offset - Value\r\n000");
  }
}

}  // namespace
