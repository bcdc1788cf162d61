// pzk, run as a script runs it: its output, its standard error and its exit
// status, on archives and folders that each test makes; check and diff
// held against real runs of the extractor and the compactor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/order_list_edits.h"
#include "tests/support/expected_run.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

using namespace std::string_literals;

// The name word of an entry that stores no name. The extractor then makes one from the entry's
// index, so entry 1 becomes Unknown00000001.bin, and list --json shows the word as creation_type
// 2147483648.
const uint32_t kUnnamed = 0x80000000u;

// The two-entry archive that most tests start from. Word 1 lays the data on 128-byte steps,
// "Hello" at 0x80 and "xyz" at 0x100, and word 0 on 2048-byte steps, at 0x800 and 0x1000. With
// word 1 the table ends at 28 + 2 * 16 = 0x3C, the stored name "title" and its NUL end at 0x42,
// and fill follows up to 0x80.
std::string Worked(uint32_t alignmentWord = 1) { return LayOutArchive(WorkedExample(alignmentWord)); }

// Entries that the extractor stops at or reads oddly, one of each.
std::string Hostile() {
  // Five records after a header of 28 bytes make the table end at 108, so the third record's data
  // start right behind it. Types count from 1 while reports count entries from 0: type 5 is entry
  // 4.
  std::string bytes = MakeHeader(5, 0x7FFFFFFF);
  // Name offsets count from the table's end: 108 + 0x100 is 364, beyond the 300 bytes of the file.
  // The data at 0x1000 lie past the end as well, which makes two problems of this one entry in
  // check.
  AppendRecord(bytes, 1, 0x1000, 16, 0x100);             // its name lies past the end
  // Read as a signed number the size is -16, and list shows it so. It counts neither as an overlap
  // nor as data past the end.
  AppendRecord(bytes, 2, 200, 0xFFFFFFF0u, kUnnamed);    // a negative size
  AppendRecord(bytes, 3, 108, 8, kUnnamed);
  // The entry before covers 108..116 and this one 112..120, so check reports the overlap
  // 0x70..0x74.
  AppendRecord(bytes, 4, 112, 8, kUnnamed);              // shares four bytes with the one before
  AppendRecord(bytes, 5, 0x7FFFFFF0u, 0x100, kUnnamed);  // its data lie past the end
  // The length is chosen so that offsets 108, 112 and 200 lie inside the file while 364, 0x1000
  // and 0x7FFFFFF0 stay outside. A longer fill could turn the expected problems into readable
  // entries.
  bytes.resize(300, '\0');
  return bytes;
}

// One named entry per name, each holding its own name as data.
std::string Named(const std::vector<std::string>& names) {
  // Of the four header values the second is the alignment word, here 1 for 128-byte steps.
  BuiltArchive archive{{0, 1, 0, 0}, {}};
  // Creation type 0 marks an entry with a stored name. The name is stored without its extension:
  // "../up" is listed as ../up.bin, and its size 5 is the length of the stored name, since that is
  // also the data.
  for (const std::string& name : names) archive.entries.push_back({1, name, 0, name});
  return LayOutArchive(archive);
}

// The file is 100 bytes long, as its size word says, but the table would need 28 + 16 * 0x7FFFFFFF
// = 0x80000000C bytes. Cut to 32 bits that is 12, which would seem to fit, so the expected refusal
// needs the sum to be made in a wider type.
std::string HugeCount() { return MakeHeader(0x7FFFFFFF, 100) + std::string(72, '\0'); }

// One run of pzk in a folder of its own. The members of Expected are given as standard output,
// exit status and standard error, in that order.
struct ArchiveCase {
  const char* what;
  std::string archive;  // written as a.pzk; none when empty
  std::vector<std::string> arguments;
  Expected expected;
};

// Each case gets a fresh folder, so no case sees files that another left. The flag outputAsBytes
// is handed on to ExpectRun and is set for cat, whose output is an entry's data and not lines of
// text.
void RunArchiveCases(const std::vector<ArchiveCase>& cases, bool outputAsBytes = false) {
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    if (!c.archive.empty()) {
      // A fatal failure returns from this helper, so the cases after it are skipped, while the
      // test that called it runs on behind the call.
      ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", c.archive));
    }
    ExpectRun(c.arguments, dir.path, c.expected, outputAsBytes);
  }
}

// A line holds index, type and offset in hexadecimal, the signed size in decimal, "nested" or "-",
// and the name, with any problem after " ! ". The exit status is 0 when no entry has a problem, 1
// when one has, and 2 when an archive could not be read.
TEST(Companion, ListsEntriesAsText) {
  const std::string workedLines =
      "0 00000010 00000080 5 - title.bin\n1 00000020 00000100 3 - Unknown00000001.bin\n";
  // The first entry's data are a whole archive of 384 bytes, which is why it is listed as nested
  // and gets the extension .pzk. It fills 0x80..0x200, and the second entry is empty, so the
  // second and the third both start at 0x200.
  const BuiltArchive mixed{{0, 1, 0, 0},
                           {{7, "inner", 0, Worked()}, {8, "my file", 0, ""}, {9, "\xE9t\xE9", 0, "x"}}};
  // The size word plays no part in listing: the archive in another layout carries one that differs
  // from its length and still ends with status 0. A name that cannot be read shows as "?", and the
  // entries after it are listed all the same. "./here" stays in the folder and is no problem,
  // unlike "../up" and "sub/x". With two archives each list stands under the path as it was typed.
  RunArchiveCases({
      {"the worked example", Worked(), {"list", "a.pzk"}, {workedLines, 0, ""}},
      {"the worked example at 2048 bytes", Worked(0), {"list", "a.pzk"},
       {"0 00000010 00000800 5 - title.bin\n1 00000020 00001000 3 - Unknown00000001.bin\n", 0, ""}},
      {"another layout", OtherLayoutArchive(), {"list", "a.pzk"},
       {"0 00000005 00000096 10 - alpha.bin\n1 00000006 00000064 9 - beta.bin\n", 0, ""}},
      {"a nested archive, a quoted name, bytes of another code page", LayOutArchive(mixed), {"list", "a.pzk"},
       {"0 00000007 00000080 384 nested inner.pzk\n1 00000008 00000200 0 - \"my file.bin\"\n"
        "2 00000009 00000200 1 - \xE9t\xE9.bin\n",
        0, ""}},
      {"names and data past the end, a negative size", Hostile(), {"list", "a.pzk"},
       {"0 00000001 00001000 16 - ? ! the name runs past the end of the file\n"
        "1 00000002 000000C8 -16 - Unknown00000001.bin\n"
        "2 00000003 0000006C 8 - Unknown00000002.bin\n"
        "3 00000004 00000070 8 - Unknown00000003.bin\n"
        "4 00000005 7FFFFFF0 256 - Unknown00000004.bin ! the data run past the end of the file\n",
        1, ""}},
      {"names that leave the folder or need a subfolder", Named({"../up", "sub/x", "./here"}), {"list", "a.pzk"},
       {"0 00000001 00000080 5 - ../up.bin ! the name leads out of the folder\n"
        "1 00000001 00000100 5 - sub/x.bin ! the name leads into a subfolder, which extraction does not make\n"
        "2 00000001 00000180 6 - ./here.bin\n",
        1, ""}},
      {"a huge entry count", HugeCount(), {"list", "a.pzk"},
       {"", 2, "pzk: a.pzk: the entry table runs past the end of the file\n"}},
      {"no archive", " DOr" + std::string(24, '\0'), {"list", "a.pzk"},
       {"", 2, "pzk: a.pzk: the file is not a .pzk archive\n"}},
      {"a missing file", "", {"list", "a.pzk"}, {"", 2, "pzk: a.pzk: could not open the file\n"}},
      {"two archives, each under its path", Worked(), {"list", "a.pzk", "./a.pzk"},
       {"a.pzk:\n" + workedLines + "\n./a.pzk:\n" + workedLines, 0, ""}},
      {"operands after --", Worked(), {"list", "--", "a.pzk"}, {workedLines, 0, ""}},
  });
}

TEST(Companion, ListsEntriesAsJson) {
  // The name is q, a quote, b, a backslash, s, a tab and the byte E9. In "name" the first three
  // specials are escaped and E9 becomes the UTF-8 bytes C3 A9, while "name_bytes" keeps the stored
  // bytes in hexadecimal, so a script can still find the exact file name.
  const BuiltArchive odd{{0, 1, 0, 0}, {{0x10, "q\"b\\s\t\xE9", 0, "x"}}};
  // A creation type without the top bit still marks an unnamed entry, as it is not 0. The value
  // 0x7FFFFFF0 must come out unchanged as 2147483632, beside the name made from index 0.
  const BuiltArchive created{{0, 1, 0, 0}, {{3, "", 0x7FFFFFF0u, "ccc"}}};
  // The archive's object up to its entries, for a.pzk.
  const std::string a = "  {\"archive\": \"a.pzk\", \"archive_bytes\": \"612E707A6B\", \"problem\": ";
  // Numbers are decimal here, so offset 0x80 reads 128. An archive that cannot be read still gets
  // its object, with the problem in it and no entries, so the array holds one object for each
  // archive given, and the same problem also goes to standard error. The 44 bytes cut from Hostile
  // are the header and one record, where the header promises five.
  RunArchiveCases({
      {"the worked example", Worked(), {"list", "--json", "a.pzk"},
       {"[\n" + a + "null, \"entries\": [\n"
        "    {\"index\": 0, \"type\": 16, \"creation_type\": 0, \"offset\": 128, \"size\": 5, \"nested\": false, "
        "\"name\": \"title.bin\", \"name_bytes\": \"7469746C652E62696E\", \"problem\": null},\n"
        "    {\"index\": 1, \"type\": 32, \"creation_type\": 2147483648, \"offset\": 256, \"size\": 3, "
        "\"nested\": false, \"name\": \"Unknown00000001.bin\", "
        "\"name_bytes\": \"556E6B6E6F776E30303030303030312E62696E\", \"problem\": null}\n  ]}\n]\n",
        0, ""}},
      {"a creation type of an unnamed entry's own", LayOutArchive(created), {"list", "--json", "a.pzk"},
       {"[\n" + a + "null, \"entries\": [\n"
        "    {\"index\": 0, \"type\": 3, \"creation_type\": 2147483632, \"offset\": 128, \"size\": 3, "
        "\"nested\": false, \"name\": \"Unknown00000000.bin\", "
        "\"name_bytes\": \"556E6B6E6F776E30303030303030302E62696E\", \"problem\": null}\n  ]}\n]\n",
        0, ""}},
      {"quotes, backslashes and control bytes escaped, a 1252 name read as text", LayOutArchive(odd),
       {"list", "a.pzk", "--json"},
       {"[\n" + a + "null, \"entries\": [\n"
        "    {\"index\": 0, \"type\": 16, \"creation_type\": 0, \"offset\": 128, \"size\": 1, \"nested\": false, "
        "\"name\": \"q\\\"b\\\\s\\u0009\xC3\xA9.bin\", \"name_bytes\": \"7122625C7309E92E62696E\", \"problem\": " +
            // A Windows folder takes '\\' for a separator.
            (TestsWindowsPrograms() ? "\"the name leads into a subfolder, which extraction does not make\""s : "null") +
            "}\n  ]}\n]\n",
        TestsWindowsPrograms() ? 1 : 0, ""}},
      {"an entry that the extractor stops at", Hostile(), {"list", "--json", "a.pzk"},
       {"[\n" + a + "null, \"entries\": [\n"
        "    {\"index\": 0, \"type\": 1, \"creation_type\": 0, \"offset\": 4096, \"size\": 16, \"nested\": false, "
        "\"name\": null, \"name_bytes\": null, \"problem\": \"the name runs past the end of the file\"},\n"
        "    {\"index\": 1, \"type\": 2, \"creation_type\": 2147483648, \"offset\": 200, \"size\": -16, "
        "\"nested\": false, \"name\": \"Unknown00000001.bin\", "
        "\"name_bytes\": \"556E6B6E6F776E30303030303030312E62696E\", \"problem\": null},\n"
        "    {\"index\": 2, \"type\": 3, \"creation_type\": 2147483648, \"offset\": 108, \"size\": 8, "
        "\"nested\": false, \"name\": \"Unknown00000002.bin\", "
        "\"name_bytes\": \"556E6B6E6F776E30303030303030322E62696E\", \"problem\": null},\n"
        "    {\"index\": 3, \"type\": 4, \"creation_type\": 2147483648, \"offset\": 112, \"size\": 8, "
        "\"nested\": false, \"name\": \"Unknown00000003.bin\", "
        "\"name_bytes\": \"556E6B6E6F776E30303030303030332E62696E\", \"problem\": null},\n"
        "    {\"index\": 4, \"type\": 5, \"creation_type\": 2147483648, \"offset\": 2147483632, \"size\": 256, "
        "\"nested\": false, \"name\": \"Unknown00000004.bin\", "
        "\"name_bytes\": \"556E6B6E6F776E30303030303030342E62696E\", "
        "\"problem\": \"the data run past the end of the file\"}\n  ]}\n]\n",
        1, ""}},
      {"archives that cannot be read", Hostile().substr(0, 44), {"list", "--json", "a.pzk", "b.pzk"},
       {"[\n" + a + "\"the entry table runs past the end of the file\", \"entries\": []},\n"
        "  {\"archive\": \"b.pzk\", \"archive_bytes\": \"622E707A6B\", \"problem\": \"could not open the file\", "
        "\"entries\": []}\n]\n",
        2, "pzk: a.pzk: the entry table runs past the end of the file\npzk: b.pzk: could not open the file\n"}},
      {"no entries", MakeHeader(0, 128) + std::string(100, '\0'), {"list", "--json", "a.pzk"},
       {"[\n" + a + "null, \"entries\": []}\n]\n", 0, ""}},
  });
}

// Two questions are asked of an archive: whether its entries have problems, and whether extracting
// and packing would give back the same bytes. A "no" to the second is enough for status 1 even
// with no problems found, and status 2 stays for files that cannot be read.
TEST(Companion, ChecksEveryProblemAndTheRoundTrip) {
  std::string strayFill = Worked();
  // Offset 0x50 lies in the fill between the names' end at 0x42 and the first data at 0x80, so no
  // entry is touched. The report names the whole stretch of fill and not the one byte.
  strayFill[0x50] = 'x';
  // Entries 0 and 2 share a.bin exactly, entries 1 and 3 differ in case, and entries 4 to 6 have
  // names that Windows does not take. Their data differ, so a file that replaces another shows up
  // as changed data in the round trip.
  const BuiltArchive sharedNames{{0, 1, 0, 0},
                                 {{1, "a", 0, "one"}, {1, "b", 0, "b"}, {1, "a", 0, "two"}, {1, "B", 0, "B"},
                                  {1, "nul", 0, "n"}, {1, "x:y", 0, "x"}, {1, "t\x01", 0, "t"}}};
  // On Windows the system itself refuses these names, and compares them
  // without case: the extraction would stop at the first it refuses.
  const Expected windowsRefusals{
      "a.pzk: entry 4 (nul.bin): the name is one that the system reserves\n"
      "a.pzk: entry 5 (x:y.bin): the name holds a byte that a Windows folder cannot hold\n"
      "a.pzk: entry 6 (t\x01.bin): the name holds a byte that a Windows folder cannot hold\n"
      "a.pzk: entry 2 (a.bin): same file name as entry 0, whose file it would replace\n"
      "a.pzk: entry 3 (B.bin): same file name as entry 1, whose file it would replace\n"
      "a.pzk: round trip: the extraction would stop at entry 4 (nul.bin)\n"
      "a.pzk: 5 problems, extracting and packing cannot be done\n",
      1, ""};
  // In a folder that tells b.bin from B.bin, both files survive, so the round trip loses just the
  // data of entry 0 to entry 2. The other names are problems for a Windows user, yet they do not
  // stop the extraction here. The count of 5 covers the entries' problems and leaves the round
  // trip's lines out.
  const Expected otherRefusals{
      "a.pzk: entry 2 (a.bin): same file name as entry 0, whose file it would replace\n"
      "a.pzk: entry 3 (B.bin): same file name as entry 1 on Windows, where names compare without case\n"
      "a.pzk: entry 4 (nul.bin): a Windows folder cannot hold this name, which Windows takes for a device\n"
      "a.pzk: entry 5 (x:y.bin): a Windows folder cannot hold this name (it holds \" * : < > ? \\ | or a "
      "control byte)\n"
      "a.pzk: entry 6 (t\x01.bin): a Windows folder cannot hold this name (it holds \" * : < > ? \\ | or a "
      "control byte)\n"
      "a.pzk: round trip: entry 0 (a.bin): its data would become those of entry 2, whose file replaces its "
      "own\n"
      "a.pzk: 5 problems, extracting and packing changes the archive\n",
      1, ""};
  // The other layout shows how the ranges are worked out, in offsets of the repacked file. Its
  // table ends at 0x3C and the names alpha and beta with their NULs at 0x47. The data, 10 bytes at
  // 0x80 and 9 at 0x100, end at 0x8A and 0x109, and fill brings the file to 0x180, which is 384.
  // The second name starts behind "alpha" and its NUL, hence name word 6.
  RunArchiveCases({
      {"the worked example", Worked(), {"check", "a.pzk"}, {"a.pzk: clean\n", 0, ""}},
      {"the worked example at 2048 bytes", Worked(0), {"check", "a.pzk"}, {"a.pzk: clean\n", 0, ""}},
      {"one byte of fill", strayFill, {"check", "a.pzk"},
       {"a.pzk: round trip: fill at 0x42..0x80 differs\n"
        "a.pzk: no problems, extracting and packing changes the archive\n",
        1, ""}},
      {"a byte beyond the end", Worked() + "!", {"check", "a.pzk"},
       {"a.pzk: round trip: the file's length 385 would become 384\n"
        "a.pzk: no problems, extracting and packing changes the archive\n",
        1, ""}},
      {"another layout", OtherLayoutArchive(), {"check", "a.pzk"},
       {"a.pzk: round trip: the header's size word 1000 would become 384\n"
        "a.pzk: round trip: entry 0: data offset 0x96 would become 0x80\n"
        "a.pzk: round trip: entry 0: name word 0x9 would become 0x0\n"
        "a.pzk: round trip: entry 1: data offset 0x64 would become 0x100\n"
        "a.pzk: round trip: entry 1: name word 0x4 would become 0x6\n"
        "a.pzk: round trip: names at 0x3C..0x47 differ\n"
        "a.pzk: round trip: fill at 0x47..0x80 differs\n"
        "a.pzk: round trip: fill at 0x8A..0x100 differs\n"
        "a.pzk: round trip: fill at 0x109..0x180 differs\n"
        "a.pzk: round trip: the file's length 162 would become 384\n"
        "a.pzk: no problems, extracting and packing changes the archive\n",
        1, ""}},
      {"names and data past the end, a negative size, shared bytes", Hostile(), {"check", "a.pzk"},
       {"a.pzk: entry 0 (?): the name runs past the end of the file\n"
        "a.pzk: entry 0 (?): the data run past the end of the file\n"
        "a.pzk: entry 4 (Unknown00000004.bin): the data run past the end of the file\n"
        "a.pzk: entries 2 and 3: data overlap at 0x70..0x74\n"
        "a.pzk: round trip: the extraction would stop at entry 0 (?)\n"
        "a.pzk: 4 problems, extracting and packing cannot be done\n",
        1, ""}},
      {"names of one file, names that Windows refuses", LayOutArchive(sharedNames),
       {"check", "a.pzk"}, TestsWindowsPrograms() ? windowsRefusals : otherRefusals},
      {"a name that leads out of the folder", Named({"../up"}), {"check", "a.pzk"},
       {"a.pzk: entry 0 (../up.bin): the name leads out of the folder\n"
        "a.pzk: round trip: the extraction would stop at entry 0 (../up.bin)\n"
        "a.pzk: 1 problem, extracting and packing cannot be done\n",
        1, ""}},
      {"a huge entry count", HugeCount(), {"check", "a.pzk"},
       {"", 2, "pzk: a.pzk: the entry table runs past the end of the file\n"}},
      {"a missing file after a clean one", Worked(), {"check", "a.pzk", "b.pzk"},
       {"a.pzk: clean\n", 2, "pzk: b.pzk: could not open the file\n"}},
  });
}

// Names in the bytes of three code pages: Shift-JIS (932), whose second
// bytes may be '\' or '|', Cyrillic (1251) and Western (1252). Each code
// page reads them otherwise, and pzk says what a Windows system of that
// code page would make of them.
TEST(Companion, ChecksTheNamesAsACodePageReadsThem) {
  // The expected results below count on an extraction that goes through, with the names merely
  // reported as problems.
  if (TestsWindowsPrograms()) {
    GTEST_SKIP() << "a system whose folders take every byte: on Windows the system's own code page stops the "
                    "extraction at these names, whatever --codepage says";
  }
  // Where a letter that is also a hexadecimal digit follows an escape, the literal is split in
  // two: without the split, the C of CON would be read as part of \x5C. Each comment gives the
  // entry's index, which the expected lines below use.
  const std::string archive = Named({
      "\x95\x5C\x8E\xA6",          // 0: 表示
      "\x83\x7C\x83\x58\x83\x67",  // 1: ポスト
      "\x83\x5C" "CON",            // 2: ソCON
      "\x83\x41",                  // 3: ア
      "\x83\x61",                  // 4: ヂ
      "\xF4\xE0\xE9\xEB",          // 5: файл
      "\xD4\xC0\xC9\xCB",          // 6: ФАЙЛ
      "caf\xE9",                    // 7: café
      "CAF\xC9",                    // 8: CAFÉ
      "COM\xB9",                    // 9: COM¹, COM№, COMｹ
  });
  // The same names as the reports print them, byte for byte and with .bin added. Second bytes that
  // are ASCII are written as their characters here: 7C as |, 58 as X, 41 as A and 61 as a.
  const std::string names[] = {"\x95\x5C\x8E\xA6.bin", "\x83|\x83X\x83g.bin", "\x83\x5C" "CON.bin",
                               "\x83" "A.bin",          "\x83" "a.bin",      "\xF4\xE0\xE9\xEB.bin",
                               "\xD4\xC0\xC9\xCB.bin",   "caf\xE9.bin",       "CAF\xC9.bin",
                               "COM\xB9.bin"};
  auto finding = [&](int entry, const std::string& text) {
    return "a.pzk: entry " + std::to_string(entry) + " (" + names[entry] + "): " + text + "\n";
  };
  const std::string refused = "a Windows folder cannot hold this name (it holds \" * : < > ? \\ | or a control byte)";
  const std::string device = "a Windows folder cannot hold this name, which Windows takes for a device";
  // Takes the index of the earlier entry. In a report the later entry is the one that gets the
  // line.
  auto sameAs = [](int entry) {
    return "same file name as entry " + std::to_string(entry) + " on Windows, where names compare without case";
  };
  // These names are problems on Windows alone, so the round trip on this system is whole and the
  // status is 1 because of the problems.
  const std::string extractable = "extracting and packing gives back the same bytes\n";
  // The same ten names give 0, 6 and 7 problems. Entry 2 is a device wherever 5C is a separator,
  // since what follows it is CON. Entries 3 and 4 fall together where 41 and 61 are the letters A
  // and a, and stay apart where they are second bytes. Byte B9 makes entry 9 a port in 1252 but
  // not in 1251, which is the seventh problem. A code page that is unknown or left out is bad
  // usage, with status 2 and nothing on standard output.
  RunArchiveCases({
      // 表示, ポスト and ソCON are plain names, and ア and ヂ two files; E9 2E
      // of café is no character, which Windows reads as U+30FB.
      {"Japanese", archive, {"check", "--codepage", "932", "a.pzk"}, {"a.pzk: clean\n", 0, ""}},
      // 5C and 7C are '\' and '|' on their own; E9 and C9 are й and Й.
      {"Cyrillic", archive, {"check", "--codepage=1251", "a.pzk"},
       {finding(0, refused) + finding(1, refused) + finding(2, device) + finding(4, sameAs(3)) +
            finding(6, sameAs(5)) + finding(8, sameAs(7)) + "a.pzk: 6 problems, " + extractable,
        1, ""}},
      // F4 E0 E9 EB and D4 C0 C9 CB are ôàéë and ÔÀÉË; COM¹ is a port.
      {"Western, by default", archive, {"check", "a.pzk"},
       {finding(0, refused) + finding(1, refused) + finding(2, device) + finding(4, sameAs(3)) +
            finding(6, sameAs(5)) + finding(8, sameAs(7)) + finding(9, device) + "a.pzk: 7 problems, " + extractable,
        1, ""}},
      {"a code page that pzk does not know", archive, {"check", "--codepage", "65001", "a.pzk"},
       {"", 2, "pzk check: --codepage takes 932, 936, 949, 950 or 1250 to 1258\nTry 'pzk check --help'.\n"}},
      {"no code page", archive, {"check", "a.pzk", "--codepage"},
       {"", 2, "pzk check: option '--codepage' needs a value\nTry 'pzk check --help'.\n"}},
  });
}

// Bytes that Windows reads though the tables of this system have no
// character for them: 1252's and 1251's unused bytes, 932's 80, A0, FD to
// FF, and a first byte that makes no character with the next, which 932
// reads as one U+30FB, so that y\x83 and y\x84 are one file there.
TEST(Companion, ReadsTheBytesThatWindowsReadsAsItDoes) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "--codepage is for the POSIX build";
  const std::string sameFile =
      "a.pzk: entry 1 (y\x84.bin): same file name as entry 0 on Windows, where names compare without case\n";
  // Several such bytes stand side by side in one archive on purpose. A clean result means that
  // each was taken for a character that a name may hold, and also that no two of them were taken
  // for the same one, which would be reported as two entries of one file name. The last case is
  // the opposite: both first bytes must come out as one character.
  RunArchiveCases({
      {"Western", Named({"a\x81", "a\x8D", "a\x8F", "a\x90", "a\x9D"}), {"check", "--codepage", "1252", "a.pzk"},
       {"a.pzk: clean\n", 0, ""}},
      {"Cyrillic", Named({"a\x98"}), {"check", "--codepage", "1251", "a.pzk"}, {"a.pzk: clean\n", 0, ""}},
      {"Japanese single bytes", Named({"a\x80", "a\xA0", "a\xFD", "a\xFE", "a\xFF"}),
       {"check", "--codepage", "932", "a.pzk"}, {"a.pzk: clean\n", 0, ""}},
      {"Japanese first bytes without a second", Named({"y\x83", "y\x84"}), {"check", "--codepage", "932", "a.pzk"},
       {sameFile + "a.pzk: 1 problem, extracting and packing gives back the same bytes\n", 1, ""}},
  });
}

// Records of type 1 whose stored names start at `offsets` into `block`,
// which follows the table; their data are empty and lie at its start.
std::string NamesInBlock(const std::vector<uint32_t>& offsets, const std::string& block) {
  // Must agree with the sum in the test below, which expects this value as the data offset in each
  // listed line.
  const uint32_t tableEnd = static_cast<uint32_t>(28 + 16 * offsets.size());
  // The size word is the true length of the file. The entries are empty and start inside the file,
  // so a line in the list can have a problem with its name alone.
  std::string bytes = MakeHeader(static_cast<uint32_t>(offsets.size()), tableEnd + static_cast<uint32_t>(block.size()));
  for (const uint32_t offset : offsets) AppendRecord(bytes, 1, tableEnd, 0, offset);
  return bytes + block;
}

// A name that is too long and one that runs past the end are told apart by
// whether a NUL follows before the file ends; many records may ask that of
// one name, or of parts of it, in any order.
TEST(Companion, TellsLongNamesApartHoweverRecordsShareThem) {
  const std::string tooLong = "? ! the name is too long for a file name";
  const std::string pastEnd = "? ! the name runs past the end of the file";
  // What list shows for a name that can be read. The extension adds 4 bytes, so stored names of up
  // to 251 bytes pass without a remark; one of 500 is shown in full with the remark behind it.
  const auto named = [](const std::string& stored) {
    return stored + ".bin" + (stored.size() + 4 > 255 ? " ! the file name is longer than 255 bytes" : "");
  };
  // One NUL follows the 65536 bytes, so the search for the end of the first name has to go on
  // beyond the first fill of the reader.
  const std::string window(65536, 'w');  // the bytes that the reader holds of names at once
  // The longest stored name that is still read has 1019 bytes; with 1020 it is too long. Each
  // offset asks about the stretch from there to the next NUL. In the block of f, g and h the NULs
  // lie at 1500 and 3001: offset 1000 leaves 500 bytes, 400 leaves 1100 and is too long, 2990
  // leaves 11, 3001 is the NUL itself and gives an empty name, and 3002 finds no NUL before the
  // end. Offsets repeat and go backwards so that an answer kept from an earlier record cannot pass
  // for another's.
  const struct {
    const char* what;
    std::string block;
    std::vector<uint32_t> offsets;
    std::vector<std::string> shown;
  } cases[] = {
      {"a NUL right at the limit", std::string(1019, 'a') + '\0' + "zz", {0, 1},
       {named(std::string(1019, 'a')), named(std::string(1018, 'a'))}},
      {"a NUL just past the limit", std::string(1020, 'b') + '\0', {0, 1, 0},
       {tooLong, named(std::string(1019, 'b')), tooLong}},
      {"no NUL at all, the far starts first", std::string(3000, 'c'), {1500, 0, 2500, 100, 2999},
       {pastEnd, pastEnd, pastEnd, pastEnd, pastEnd}},
      {"several records of one name, and of one after its NUL", std::string(2000, 'd') + '\0' + std::string(2000, 'e'),
       {0, 2001, 0, 2500, 2001, 1500, 0},
       {tooLong, pastEnd, tooLong, pastEnd, pastEnd, named(std::string(500, 'd')), tooLong}},
      {"records of the tails of names, in no order",
       std::string(1500, 'f') + '\0' + std::string(1500, 'g') + '\0' + std::string(1100, 'h'),
       {1600, 0, 3002, 1000, 400, 2990, 3001, 1502, 3050},
       {tooLong, tooLong, pastEnd, named(std::string(500, 'f')), tooLong, named(std::string(11, 'g')), named(""),
        tooLong, pastEnd}},
      {"a NUL as the last byte", std::string(2000, 'r') + '\0', {500, 0, 1500},
       {tooLong, tooLong, named(std::string(500, 'r'))}},
      {"names longer than the bytes held at once", window + '\0' + std::string(70000, 'v'),
       {0, 65537, 30000, 65535, 100000, 0},
       {tooLong, pastEnd, tooLong, named("w"), pastEnd, tooLong}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t tableEnd = static_cast<uint32_t>(28 + 16 * c.offsets.size());
    std::string lines;
    int status = 0;
    for (std::size_t index = 0; index < c.shown.size(); ++index) {
      // The fixed part of a line is far shorter than this buffer. The name is added outside of it,
      // as it may be over a thousand bytes long.
      char head[64];
      std::snprintf(head, sizeof head, "%zu 00000001 %08X 0 - ", index, tableEnd);
      lines += head + c.shown[index] + "\n";
      // One entry with a remark is enough for status 1, so the expected status is read off the
      // expected lines.
      if (c.shown[index].find(" ! ") != std::string::npos) status = 1;
    }
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", NamesInBlock(c.offsets, c.block)));
    ExpectRun({"list", "a.pzk"}, dir.path, {lines, status, ""});
  }
}

TEST(Companion, CatWritesOneEntrysBytes) {
  // Among the 256 values are NUL, carriage return, line feed and 0x1A, which a text stream or a C
  // string would change or cut short.
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte.push_back(static_cast<char>(byte));
  // Two entries named twice.bin: in an extraction the later file replaces the earlier, and cat has
  // to give the bytes that would be left in the folder, "last".
  const BuiltArchive binary{{0, 1, 0, 0},
                            {{1, "all", 0, everyByte}, {2, "twice", 0, "first"}, {3, "twice", 0, "last"}}};
  // The name asked for is the file name with its extension, so "title" finds nothing while
  // "title.bin" does. A name that no entry has ends with status 2, and an entry that is there but
  // whose data run past the end with status 1.
  RunArchiveCases({
      {"a named entry", Worked(), {"cat", "a.pzk", "title.bin"}, {"Hello", 0, ""}},
      {"an unnamed entry", Worked(), {"cat", "a.pzk", "Unknown00000001.bin"}, {"xyz", 0, ""}},
      {"every byte value", LayOutArchive(binary), {"cat", "a.pzk", "all.bin"}, {everyByte, 0, ""}},
      {"the last of two entries of one name", LayOutArchive(binary), {"cat", "a.pzk", "twice.bin"},
       {"last", 0, ""}},
      {"no such entry", Worked(), {"cat", "a.pzk", "title"}, {"", 2, "pzk: a.pzk: title: no entry has that file name\n"}},
      {"data past the end", Hostile(), {"cat", "a.pzk", "Unknown00000004.bin"},
       {"", 1, "pzk: a.pzk: Unknown00000004.bin: the entry's data run past the end of the file\n"}},
      {"no archive", "", {"cat", "a.pzk", "title.bin"}, {"", 2, "pzk: a.pzk: could not open the file\n"}},
  }, true);
}

TEST(Companion, FollowsTheCommandLineHabits) {
  // Most of these cases write no archive. Bad usage has to be told before a file is opened, or the
  // case with -v would report that a.pzk could not be opened. An option counts as given twice even
  // when both values agree and one is written with "=" and the other without. The last line of
  // each message names the help that fits, that of the command where one was recognised.
  RunArchiveCases({
      {"the version", "", {"--version"}, {"pzk (pzk tools) 1.0.0\n", 0, ""}},
      {"an unknown command", "", {"unpack"}, {"", 2, "pzk: unknown command 'unpack'\nTry 'pzk --help'.\n"}},
      {"an unknown option", "", {"check", "-v", "a.pzk"},
       {"", 2, "pzk check: unknown option '-v'\nTry 'pzk check --help'.\n"}},
      {"no archive to list", "", {"list", "--json"}, {"", 2, "pzk list: no archive given\nTry 'pzk list --help'.\n"}},
      {"cat without a name", "", {"cat", "a.pzk"},
       {"", 2, "pzk cat: an archive and one entry's file name are needed\nTry 'pzk cat --help'.\n"}},
      {"diff of two folders", "", {"diff", "a", "b"},
       {"", 2, "pzk diff: one folder is needed\nTry 'pzk diff --help'.\n"}},
      {"the version with an operand", "", {"--version", "list"},
       {"", 2, "pzk: --version takes no arguments\nTry 'pzk --help'.\n"}},
      {"help with an operand", "", {"--help", "list"},
       {"", 2, "pzk: --help takes no arguments; 'pzk COMMAND --help' tells about one command\n"}},
      {"-h with an operand", "", {"-h", "x"},
       {"", 2, "pzk: -h takes no arguments; 'pzk COMMAND --help' tells about one command\n"}},
      {"an option given twice", Worked(), {"list", "--json", "a.pzk", "--json"},
       {"", 2, "pzk list: option '--json' is given twice\nTry 'pzk list --help'.\n"}},
      {"a valued option given twice, the same value", Worked(),
       {"check", "--codepage", "932", "--codepage=932", "a.pzk"},
       {"", 2, "pzk check: option '--codepage' is given twice\nTry 'pzk check --help'.\n"}},
      {"an output given twice", Worked(), {"cat", "-o", "x.bin", "-o", "y.bin", "a.pzk", "title.bin"},
       {"", 2, "pzk cat: option '-o' is given twice\nTry 'pzk cat --help'.\n"}},
      {"a type given twice", Worked(), {"add", "a.pzk", "n.bin", "a.pzk", "--type", "1", "--type", "2"},
       {"", 2, "pzk add: option '--type' is given twice\nTry 'pzk add --help'.\n"}},
  });
  // A command's help goes to standard output and ends well, whatever else
  // is given; without a command it goes to standard error and ends as bad
  // usage.
  const struct {
    // The second member is just the beginning of the expected text, which keeps the test
    // independent of the wording of the help itself.
    std::vector<std::string> arguments;
    std::string start;
    int exitCode;
  } helps[] = {
      {{"--help"}, "Usage: pzk COMMAND ", 0},       {{"-h"}, "Usage: pzk COMMAND ", 0},
      {{"list", "--help"}, "Usage: pzk list ", 0},  {{"check", "a.pzk", "-h"}, "Usage: pzk check ", 0},
      {{"diff", "--help"}, "Usage: pzk diff ", 0},  {{"cat", "--help", "x"}, "Usage: pzk cat ", 0},
      {{}, "Usage: pzk COMMAND ", 2},
  };
  for (const auto& help : helps) {
    ScopedTempDir dir;
    const ToolRun run = RunToolForStatus(CompanionProgram(), help.arguments, dir.path);
    // The stream that should hold the help follows from the status: standard output for 0,
    // standard error for 2. The other stream has to be empty.
    const std::string& text = help.exitCode == 0 ? run.output : run.errors;
    EXPECT_EQ(text.compare(0, help.start.size(), help.start), 0) << text;
    EXPECT_EQ((help.exitCode == 0 ? run.errors : run.output), "");
    EXPECT_EQ(run.exitCode, help.exitCode);
  }
}

// A folder made by the real extractor from `archive`, saved as sample.pzk.
void Extract(const std::string& folder, const std::string& archive) {
  // The extractor makes the folder sample beside the archive, and the tests that edit it rely on
  // that name. A fatal failure here leaves this helper and not the test.
  ASSERT_TRUE(WriteArchiveFile((folder + "/sample.pzk").c_str(), archive));
  RunTool(ExtractorProgram(), {"sample.pzk"}, folder);
}

// Replaces the first match and returns the text as it was when there is none. A pattern that no
// longer fits the list therefore makes an edit do nothing, which shows as an expected difference
// that pzk does not report.
std::string ReplaceText(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

void EditFile(const std::string& path, const std::function<std::string(std::string)>& edit) {
  ASSERT_TRUE(WriteFileBytes(path, edit(ReadFileBytes(path))));
}

// Standard output that takes nothing: every command that writes there
// fails, with one line, whatever it found; a run that writes nothing
// there loses nothing.
TEST(Companion, FailsWhenStandardOutputCannotBeWritten) {
  ScopedTempDir dir;
  Extract(dir.path, Worked());
  // The big entry has 200000 bytes, more than stream buffers and pipes commonly hold, so its
  // writing can fail midway and not just at the last flush. The empty entry is the counterpart:
  // nothing is written, so nothing can fail and the status is 0.
  const BuiltArchive large{{0, 0, 0, 0}, {{1, "fill", 0, std::string(2048, 'f')},
                                          {2, "big", 0, std::string(200000, 'b')},
                                          {3, "empty", 0, ""}}};
  ASSERT_TRUE(WriteFileBytes(dir.path + "/large.pzk", LayOutArchive(large)));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/hostile.pzk", Hostile()));
  // Expected once for each run, after any message about an archive. It replaces status 1 as well:
  // hostile.pzk has problems, yet the runs on it end with 2, because the reader never got the
  // report.
  const std::string failed = "pzk: could not write standard output\n";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    Expected expected;
  } cases[] = {
      {"list", {"list", "sample.pzk"}, {"", 2, failed}},
      {"list of entries the extractor stops at", {"list", "hostile.pzk"}, {"", 2, failed}},
      {"list --json", {"list", "--json", "sample.pzk"}, {"", 2, failed}},
      {"list of a missing archive after one that is there", {"list", "sample.pzk", "none.pzk"},
       {"", 2, "pzk: none.pzk: could not open the file\n" + failed}},
      {"check", {"check", "sample.pzk"}, {"", 2, failed}},
      {"check that finds problems", {"check", "hostile.pzk"}, {"", 2, failed}},
      {"diff", {"diff", "sample"}, {"", 2, failed}},
      {"cat", {"cat", "sample.pzk", "title.bin"}, {"", 2, failed}},
      {"cat of a large entry", {"cat", "large.pzk", "big.bin"}, {"", 2, failed}},
      {"cat of an empty entry", {"cat", "large.pzk", "empty.bin"}, {"", 0, ""}},
      {"help", {"--help"}, {"", 2, failed}},
      {"a command's help", {"check", "--help"}, {"", 2, failed}},
      {"the version", {"--version"}, {"", 2, failed}},
      {"bad usage, whose text goes to standard error", {"list"},
       {"", 2, "pzk list: no archive given\nTry 'pzk list --help'.\n"}},
  };
  // The two sinks fail in different ways. A full device returns an error for the write, while a
  // write to a closed pipe can also raise SIGPIPE, which by default ends the process before it
  // could give the line and the status expected here.
  for (const FailingOutput sink : {FailingOutput::kFullDevice, FailingOutput::kClosedPipe}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (sink == FailingOutput::kFullDevice ? " to /dev/full" : " to a closed pipe"));
      const ToolRun run = RunToolForStatusWithFailingOutput(CompanionProgram(), c.arguments, dir.path, sink);
      EXPECT_EQ(run.exitCode, c.expected.exitCode);
      EXPECT_EQ(run.errors, c.expected.errors);
    }
  }
}

// Status 0 means that packing would leave the archive's bytes as they are, 1 that it would change
// them or stop, and 2 that diff could not make the comparison. A file that the list does not name
// is mentioned but keeps status 0, as the packed bytes do not depend on it.
TEST(Companion, DiffTellsWhatPackingWouldChange) {
  const std::string same = "sample: packing would write the same bytes to sample.pzk\n";
  const std::string changes = "sample: packing would change sample.pzk\n";
  const auto unchanged = [](const std::string&) {};
  // In the case of the too large files, 0x7FFFFF00 bytes alone would still fit. With the data
  // starting at 0x80 they end at 0x7FFFFF80, where the second file's 3 bytes follow, and the fill
  // to the next 128-byte step brings the end to 0x80000000, one more than the limit of 2147483647.
  const struct {
    const char* what;
    std::string archive;
    // Gets the temporary folder, which holds both sample.pzk and the folder sample, and runs after
    // the extraction. An edit can thus change either side of the comparison.
    std::function<void(const std::string& dir)> edit;
    std::string folder;
    Expected expected;
  } cases[] = {
      {"an unchanged folder", Worked(), unchanged, "sample", {same, 0, ""}},
      {"the folder's path with a separator at its end", Worked(), unchanged, "sample/",
       {"sample/: packing would write the same bytes to sample.pzk\n", 0, ""}},
      {"a file with other bytes", Worked(),
       [](const std::string& dir) { WriteFileBytes(dir + "/sample/title.bin", "Jello"); }, "sample",
       {"sample: entry 0 (title.bin): the file's bytes changed\n" + changes, 1, ""}},
      {"a file of another size", Worked(),
       [](const std::string& dir) { WriteFileBytes(dir + "/sample/Unknown00000001.bin", "xyzw"); }, "sample",
       {"sample: entry 1 (Unknown00000001.bin): size 3 would become 4\n" + changes, 1, ""}},
      {"a missing file", Worked(), [](const std::string& dir) { std::remove((dir + "/sample/title.bin").c_str()); },
       "sample",
       {"sample: entry 0 (title.bin): the file is missing or cannot be read, so packing would stop\n"
        "sample: packing would stop, sample.pzk stays as it is\n",
        1, ""}},
      {"a file that is not listed", Worked(),
       [](const std::string& dir) { WriteFileBytes(dir + "/sample/notes.txt", "mine"); }, "sample",
       {"sample: file notes.txt: not listed, packing leaves it out\n" + same, 0, ""}},
      {"a header value and a type changed in the list", Worked(),
       [](const std::string& dir) {
         ASSERT_TRUE(EditList(dir + "/sample", [](std::string list) {
           // The inner call changes the value in the header line for offset 0x0C, the outer one
           // the type of title.bin. Each must be reported on its own line.
           return ReplaceText(ReplaceText(list, "0000000C 00000000", "0000000C 0000ABCD"), "00000010 0 title",
                              "00000011 0 title");
         }));
       },
       "sample",
       {"sample: header value at 0x0C: 0x00000000 would become 0x0000ABCD\n"
        "sample: entry 0 (title.bin): type 00000010 would become 00000011\n" +
            changes,
        1, ""}},
      {"an entry line dropped", Worked(),
       [](const std::string& dir) {
         ASSERT_TRUE(EditList(dir + "/sample", [](std::string list) {
           // The pattern has to match the line exactly, with the space before the line end and the
           // carriage return. The file itself stays in the folder, so it is reported as not listed
           // besides the entry that is gone.
           return ReplaceText(list, "00000020 80000000 Unknown00000001.bin \r\n", "");
         }));
       },
       "sample",
       {"sample: file Unknown00000001.bin: not listed, packing leaves it out\n"
        "sample: entry count 2 would become 1\n"
        "sample: entry 1 (Unknown00000001.bin): no longer listed\n" +
            changes,
        1, ""}},
      {"an archive in another layout", OtherLayoutArchive(), unchanged, "sample",
       {"sample: the header's size word 1000 would become 384\n"
        "sample: entry 0: data offset 0x96 would become 0x80\n"
        "sample: entry 0: name word 0x9 would become 0x0\n"
        "sample: entry 1: data offset 0x64 would become 0x100\n"
        "sample: entry 1: name word 0x4 would become 0x6\n"
        "sample: names at 0x3C..0x47 differ\n"
        "sample: fill at 0x47..0x80 differs\n"
        "sample: fill at 0x8A..0x100 differs\n"
        "sample: fill at 0x109..0x180 differs\n"
        "sample: the file's length 162 would become 384\n" +
            changes,
        1, ""}},
      {"the archive gone", Worked(), [](const std::string& dir) { std::remove((dir + "/sample.pzk").c_str()); },
       "sample", {"sample: sample.pzk: no archive to compare with; packing would write a new one\n" + changes, 1, ""}},
      {"files too large for one archive", Worked(),
       // Sparse: nothing is read, the sizes alone stop the packing.
       [](const std::string& dir) { ASSERT_EQ(truncate((dir + "/sample/title.bin").c_str(), 0x7FFFFF00), 0); },
       "sample",
       {"sample: packing would stop: the archive would be larger than 2147483647 bytes\n"
        "sample: entry 0 (title.bin): size 5 would become 2147483392\n"
        "sample: packing would stop, sample.pzk stays as it is\n",
        1, ""}},
      {"a listed name too long for a path", Worked(),
       [](const std::string& dir) {
         // With "sample/" in front the path comes to 7 + 1017 = 1024 bytes. This ends with status
         // 2 and no report, unlike a file that is merely missing.
         ASSERT_TRUE(EditList(dir + "/sample", [](std::string list) { return ReplaceText(list, "title.bin", std::string(1017, 'n')); }));
       },
       "sample", {"", 2, "pzk: sample: The path of a listed file is too long\n"}},
      {"no order list", Worked(),
       [](const std::string& dir) { std::remove((dir + "/sample/00_OrderList.txt").c_str()); }, "sample",
       {"", 2, "pzk: sample: could not open \"00_OrderList.txt\"\n"}},
      {"a list left by a failed extraction", Worked(),
       [](const std::string& dir) {
         // The error line is 29 bytes long and takes the place of the list's first 29, so the rest
         // of the list stays at its offsets and it is the first line that gives the failure away.
         ASSERT_TRUE(EditList(dir + "/sample", [](std::string list) { return "ERROR, Extraction failed...\r\n" + list.substr(29); }));
       },
       "sample", {"", 2, "pzk: sample: \"00_OrderList.txt\" is left from an extraction that did not finish\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    // The real extractor makes the folder, so an unchanged one stands for what a user has before
    // packing. The edit must come between this and the run of pzk.
    Extract(dir.path, c.archive);
    c.edit(dir.path);
    ExpectRun({"diff", c.folder}, dir.path, c.expected);
  }
  // Inside the folder, "." names it by its own name, as the compactor does.
  ScopedTempDir dir;
  Extract(dir.path, Worked());
  char resolved[PATH_MAX];
  // Links in the path of the temporary folder are resolved here, because the report is expected to
  // name the archive by the resolved path.
  ASSERT_NE(realpath((dir.path + "/sample").c_str(), resolved), nullptr);
  std::string archive = resolved + ".pzk"s;
  if (TestsWindowsPrograms()) {
    // Wine's drive Z: is the Linux root.
    std::replace(archive.begin(), archive.end(), '/', '\\');
    archive = "Z:" + archive;
  }
  // The run starts inside the folder, so the archive it speaks of lies one level up, named after
  // the folder with .pzk added.
  ExpectRun({"diff", "."}, dir.path + "/sample", {".: packing would write the same bytes to " + archive + "\n", 0, ""});
}

// An archive of random entries in the tools' own layout, with unique names
// that every folder holds; then, for most, one change of the kinds that
// archives from elsewhere show.
std::string RandomArchive(std::mt19937& random) {
  // Gives 0 to n - 1. It needs n of at least 1, since for 0 the subtraction wraps to the largest
  // value and the result would be no valid index.
  auto below = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  // Word 0 gives steps of 2048 bytes and 1 gives 128; 255 and a random word stand for larger and
  // unusual ones. Values in braces are evaluated from left to right, so the draws come in a fixed
  // order.
  const uint32_t alignmentWords[] = {0, 1, 255, static_cast<uint32_t>(random())};
  BuiltArchive archive{{static_cast<uint32_t>(random()), alignmentWords[below(4)], 0, 0}, {}};
  // There are no capitals, so two different names cannot become one file where case is ignored,
  // and no byte that Windows refuses or takes for a separator. Dots, spaces and E9 are in to test
  // odd but valid names; the .bin added later keeps a name from ending in a dot or a space.
  const std::string alphabet = "abxy01._-~ %\xE9";
  std::set<std::string> names;
  for (std::size_t count = below(8); count > 0; --count) {
    // About one entry in three has no stored name. Its creation type lies from 0x80000000 to
    // 0x800003E7, so the low bits have to survive the round trip too.
    BuiltEntry entry{static_cast<uint32_t>(random()), "",
                     below(3) == 0 ? kUnnamed + static_cast<uint32_t>(below(1000)) : 0, ""};
    if (entry.creationType == 0) {
      do {
        entry.storedName.clear();
        for (std::size_t length = 1 + below(6); length > 0; --length) {
          entry.storedName += alphabet[below(alphabet.size())];
        }
      } while (!names.insert(entry.storedName).second);
    }
    // A third of the entries are empty on purpose and the others have 0 to 299 bytes, so that both
    // empty data and data over more than one 128-byte step occur.
    for (std::size_t size = below(3) == 0 ? 0 : below(300); size > 0; --size) {
      entry.data.push_back(static_cast<char>(random()));
    }
    archive.entries.push_back(entry);
  }
  std::string bytes = LayOutArchive(archive);
  const std::size_t tableEnd = 28 + 16 * archive.entries.size();
  // Four of the six outcomes change something and two leave the archive as it was laid out. A
  // change need not break the round trip: a flipped bit in an entry's data is extracted and packed
  // back as it is, while one in the fill is lost. That is why the result is measured against the
  // real tools and not foretold here.
  switch (below(6)) {
    case 0: bytes[tableEnd + below(bytes.size() - tableEnd)] ^= 1; break;  // names, data or fill
    case 1: bytes += "tail"; break;
    // The word at offset 24 is the header's size word. One more than the true length is enough,
    // because packing writes the length anew.
    case 2: PutWord(bytes, 24, GetWord(bytes, 24) + 1); break;
    case 3:  // the first two entries swap their data
      if (archive.entries.size() >= 2) {
        // Fields 4 and 8 of a record are data offset and size. The records start at 28 and 44, and
        // their types and names stay, so the first entry's data now lie behind the second's, an
        // order in which packing would not write them.
        for (std::size_t field : {4, 8}) {
          const uint32_t first = GetWord(bytes, 28 + field);
          PutWord(bytes, 28 + field, GetWord(bytes, 44 + field));
          PutWord(bytes, 44 + field, first);
        }
      }
      break;
    default: break;
  }
  return bytes;
}

TEST(Companion, CheckIsCleanExactlyWhenARealRoundTripGivesTheSameBytes) {
  ScopedTempDir dir;
  // The seed is fixed so that a failure can be repeated. The standard leaves the exact results of
  // uniform_int_distribution to the library, so another library may draw other archives, which is
  // why the counts at the end have wide bounds.
  std::mt19937 random(20270105);
  std::vector<std::string> archives, archiveArguments, folderArguments;
  for (int i = 0; i < 60; ++i) {
    archives.push_back(RandomArchive(random));
    folderArguments.push_back("r" + std::to_string(i));
    archiveArguments.push_back(folderArguments.back() + ".pzk");
    ASSERT_TRUE(WriteFileBytes(dir.path + "/" + archiveArguments.back(), archives.back()));
  }
  std::vector<bool> clean;
  std::vector<std::string> reports;
  // All checks run before the tools do, because the compactor writes over the very archives that
  // are checked. Checked afterwards, they would already be in the tools' own layout.
  for (const std::string& argument : archiveArguments) {
    const ToolRun check = RunToolForStatus(CompanionProgram(), {"check", argument}, dir.path);
    clean.push_back(check.exitCode == 0);
    reports.push_back(check.output);
    // The two ways in which check says "clean", its one line and status 0, have to agree for every
    // archive.
    EXPECT_EQ(check.output == argument + ": clean\n", check.exitCode == 0) << check.output;
  }
  // Extracting r0.pzk makes the folder r0, and packing r0 writes r0.pzk again, so the file
  // compared below is the result of the whole round trip.
  RunTool(ExtractorProgram(), archiveArguments, dir.path);
  RunTool(CompactorProgram(), folderArguments, dir.path);
  int cleanCount = 0;
  for (std::size_t i = 0; i < archives.size(); ++i) {
    // Compares in both directions: a difference that check missed fails as well as one that it
    // reported though the bytes came back the same. The report is printed with the failure.
    EXPECT_EQ(clean[i], ReadFileBytes(dir.path + "/" + archiveArguments[i]) == archives[i]) << reports[i];
    cleanCount += clean[i] ? 1 : 0;
  }
  // Both outcomes are met.
  EXPECT_GT(cleanCount, 10);
  // Without both bounds the test could pass with archives that are all clean or all changed, and
  // would then tell nothing about one of the two answers.
  EXPECT_LT(cleanCount, 50);
}

TEST(Companion, DiffEndsWellExactlyWhenARealPackingWritesTheSameBytes) {
  ScopedTempDir dir;
  std::mt19937 random(20270106);
  auto below = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  std::vector<std::string> archives, folders, archiveArguments;
  for (int i = 0; i < 40; ++i) {
    archives.push_back(RandomArchive(random));
    folders.push_back("d" + std::to_string(i));
    archiveArguments.push_back(folders.back() + ".pzk");
    ASSERT_TRUE(WriteFileBytes(dir.path + "/" + archiveArguments.back(), archives.back()));
  }
  // The order of the steps matters: extract, change the folder, ask diff, and then pack. Packing
  // writes over the archives that diff compares with, so it must come last.
  RunTool(ExtractorProgram(), archiveArguments, dir.path);
  std::vector<bool> same;
  for (const std::string& folder : folders) {
    const std::string path = dir.path + "/" + folder;
    std::vector<std::string> files = ListFolder(path);
    // The order list is taken out so that the random edits hit extracted files; it has a case of
    // its own below.
    files.erase(std::remove(files.begin(), files.end(), "00_OrderList.txt"), files.end());
    // An archive without entries leaves no file to edit, and the empty path keeps the first two
    // cases from touching anything. It also keeps below from being called with 0.
    const std::string file = files.empty() ? "" : path + "/" + files[below(files.size())];
    switch (below(5)) {
      case 0:
        if (!file.empty()) EditFile(file, [](std::string bytes) { return bytes + "+"; });
        break;
      case 1:
        // The size stays the same, so diff has to compare the bytes. An empty file, or one that
        // already starts with "?", is not changed, and diff should then find nothing.
        if (!file.empty()) EditFile(file, [](std::string bytes) { return bytes.empty() ? bytes : "?" + bytes.substr(1); });
        break;
      case 2:
        // The first header value's first digit changes.
        EditFile(path + "/00_OrderList.txt", [](std::string list) {
          // The pattern is 9 characters long, the offset's 8 digits and a space, so adding 9 gives
          // the first digit of the value. Swapping between 1 and 2 makes sure that the value
          // differs, whatever stood there.
          const std::size_t digit = list.find("00000004 ") + 9;
          list[digit] = list[digit] == '1' ? '2' : '1';
          return list;
        });
        break;
      // Packing leaves an unlisted file out, so this folder still has to count as the same.
      case 3: WriteFileBytes(path + "/unlisted.bin", "?"); break;
      default: break;
    }
    const ToolRun diff = RunToolForStatus(CompanionProgram(), {"diff", folder}, dir.path);
    // Status 2 would mean that diff gave no answer, which the next line would otherwise record as
    // a difference.
    EXPECT_TRUE(diff.exitCode == 0 || diff.exitCode == 1) << diff.errors;
    same.push_back(diff.exitCode == 0);
  }
  RunTool(CompactorProgram(), folders, dir.path);
  int sameCount = 0;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Here the real packing decides: the archive on disk equals the bytes it was built from
    // exactly when diff ended with 0. This also holds the archives that were already in another
    // layout to account, as packing changes them without any edit to the folder.
    EXPECT_EQ(same[i], ReadFileBytes(dir.path + "/" + archiveArguments[i]) == archives[i]) << folders[i];
    sameCount += same[i] ? 1 : 0;
  }
  EXPECT_GT(sameCount, 5);
  // As with the round trips above, both answers must have occurred, so that neither half of the
  // comparison goes untried.
  EXPECT_LT(sameCount, 35);
}

}  // namespace
