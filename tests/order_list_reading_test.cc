// The order list's grammar, read in process: what each hand-edited form
// gives the packing plan, and what each list that cannot be packed says.
#include "model/format/order_list_reading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/format/archive_layout.h"
#include "model/format/list_problem_text.h"

namespace {

using namespace std::string_literals;

const std::string kHead =
    ".pzk\r\n; Offset - Value\r\n00000004 00000001 \r\n00000008 00000001 \r\n"
    "0000000C 00000000 \r\n00000014 00000000 \r\n"
    "; List (Type - Creation type (0 = From archieve | Non-0 = Created) - Filename)\r\n";

// The size is passed along, so NUL bytes in a case reach the stream, and tmpfile opens in binary
// mode, which keeps each CR and LF as written. A repositioning such as the rewind is required
// between writing and reading one stream. The caller closes it, which also removes the file.
std::FILE* StreamOver(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::rewind(stream);
  return stream;
}

// The extension stays empty when its line is refused, and the plan is then never filled; the tests
// compare a plan only where failure is empty.
struct ReadList {
  std::string extension;
  std::string failure;  // empty when the list can be packed
  PackingPlan plan;
};

// Runs the two readings in the order they need: the extension line is taken off the stream first,
// and ReadOrderList goes on from there. A refused first line ends the reading, so its problem is
// the one described.
ReadList Read(const std::string& text) {
  ReadList read{"", "", {}};
  std::FILE* stream = StreamOver(text);
  // Smaller than the 2000 bytes that follow the CR in one of the refused lists, so that case
  // brings a first line that does not fit.
  char extension[1024];
  ListReading reading{ReadExtensionLine(stream, extension, sizeof extension), 1, {}, 0, false};
  if (reading.problem == ListProblem::kNone) {
    read.extension = extension;
    reading = ReadOrderList(stream, &read.plan);
  }
  if (reading.problem != ListProblem::kNone) read.failure = DescribeListProblem(reading);
  std::fclose(stream);
  return read;
}

// "type creation name" per entry, as the plan holds them.
std::vector<std::string> Entries(const PackingPlan& plan) {
  std::vector<std::string> entries;
  for (const ListedEntry& entry : plan.entries) {
    char numbers[32];
    // %X drops leading zeros, so 00000010 in a list is expected as 10: the cases compare values,
    // not how they were spelled. Two numbers of up to 8 digits, their spaces and the NUL take at
    // most 19 bytes.
    std::snprintf(numbers, sizeof numbers, "%X %X ", entry.type, entry.creationType);
    entries.push_back(numbers + std::string(plan.fileNames.data() + entry.nameStart, entry.nameLength));
  }
  return entries;
}

// Word i is the one at byte 4 * i, so the pair for offset 14, hexadecimal for 20, shows as the
// sixth word.
std::vector<uint32_t> HeaderWords(const PackingPlan& plan) {
  std::vector<uint32_t> words;
  for (int32_t offset = 0; offset < kHeaderSize; offset += kWordSize) {
    words.push_back(LoadWord(plan.header + offset));
  }
  return words;
}

constexpr uint32_t kMagicWord = 0x524F4420;  // " DOR", low byte first

// The header part ends with the fourth pair, however the pairs are spread over lines and even if
// two name one offset: 4 1, 8 1, 4 9, 14 0 is complete, leaves 9 at offset 4 and leaves offset C
// at 0. Numbers are judged by value, not by length, so leading zeros may take them past 8 digits.
TEST(ReadOrderList, TakesEveryFormThatReadsAsWritten) {
  const struct {
    const char* what;
    std::string list;
    std::string extension;
    std::vector<uint32_t> header;  // the seven words; count and size stay 0 here
    // A ';' starts a comment where a number is due, or after a name and a space, but in the third
    // place it opens a name: "4 0 ;a.bin" names ";a.bin".
    std::vector<std::string> entries;
    // An entry with creation type 0 adds its name up to the last dot plus one byte; one with
    // another creation type adds nothing. So README, .bin and ;a.bin give 7 + 1 + 3 = 11, with
    // x.bin of creation type 7 left out.
    int64_t nameBlockSize;
  } cases[] = {
      {"as the extractor writes it", kHead + "00000010 0 title.bin \r\n20 80000000 Unknown00000001.bin \r\n",
       ".pzk", {kMagicWord, 1, 1, 0, 0, 0, 0}, {"10 0 title.bin", "20 80000000 Unknown00000001.bin"}, 6},
      {"fewer digits, leading zeros, comments between and after the pairs, LF line ends",
       ".pzk\n; a note\n4 0000000003456789A ; why\n;\n   8 1\nC 0 14 5\n", ".pzk",
       {kMagicWord, 0x3456789A, 1, 0, 0, 5, 0}, {}, 0},
      {"two pairs on one line, no trailing spaces", ".pzk\r\n4 1 8 1\r\nC 0\r\n14 FFFFFFFF", ".pzk",
       {kMagicWord, 1, 1, 0, 0, 0xFFFFFFFF, 0}, {}, 0},
      {"the later pair for one offset wins", ".pzk\r\n4 1\r\n8 1\r\n4 9\r\n14 0\r\n", ".pzk",
       {kMagicWord, 9, 1, 0, 0, 0, 0}, {}, 0},
      {"an offset that overwrites the magic", ".pzk\r\n0 7\r\n8 1\r\n4 1\r\n14 0\r\n", ".pzk",
       {7, 1, 1, 0, 0, 0, 0}, {}, 0},
      {"a byte-order mark before the extension", "\xEF\xBB\xBF" + kHead, ".pzk",
       {kMagicWord, 1, 1, 0, 0, 0, 0}, {}, 0},
      {"an empty extension line", "\r\n" + kHead.substr(6), "", {kMagicWord, 1, 1, 0, 0, 0, 0}, {}, 0},
      {"blank lines, spaces and comments among and after the entry lines",
       kHead + "1 0 a.bin ;note\r\n\r\n   \r\n; 2 0 x.bin\r\n\n  3   00000000   b.c.bin\r\n;end\r\n\r\n",
       ".pzk", {kMagicWord, 1, 1, 0, 0, 0, 0}, {"1 0 a.bin", "3 0 b.c.bin"}, 6},
      {"names without '.', starting with it or with ';', and ended by the line end",
       kHead + "1 0 README\r\n2 0 .bin\n3 7 x.bin\r\n4 0 ;a.bin", ".pzk", {kMagicWord, 1, 1, 0, 0, 0, 0},
       {"1 0 README", "2 0 .bin", "3 7 x.bin", "4 0 ;a.bin"}, 11},
      {"a ';' inside a name is the name's own", kHead + "1 0 a;b.bin\r\n", ".pzk",
       {kMagicWord, 1, 1, 0, 0, 0, 0}, {"1 0 a;b.bin"}, 4},
      {"quoted names with spaces and escapes",
       kHead + "1 0 \"x b.bin\" \r\n2 0 \"two%0Alines.bin\" \r\n3 0 \"%22q%25%0d.bin\"\r\n4 0 \"c.bin\" ;n\r\n",
       ".pzk", {kMagicWord, 1, 1, 0, 0, 0, 0},
       {"1 0 x b.bin", "2 0 two\nlines.bin", "3 0 \"q%\r.bin", "4 0 c.bin"}, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadList read = Read(c.list);
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(read.extension, c.extension);
    EXPECT_EQ(HeaderWords(read.plan), c.header);
    EXPECT_EQ(Entries(read.plan), c.entries);
    EXPECT_EQ(read.plan.nameBlockSize, c.nameBlockSize);
  }
}

// Lower-case hex digits are refused in the numbers here, though a %-escape takes them: the
// accepted lists above read %0d as a CR.
TEST(ReadOrderList, RefusesWhatDoesNotReadAsWrittenWithItsLine) {
  const std::string incomplete = "\"00_OrderList.txt\" ends before its header is complete";
  const std::string notPlain = "The extension line of \"00_OrderList.txt\" is not a plain extension such as .pzk";
  // Offset 19 is hexadecimal for 25: a word there would end after 29 bytes, and the header has 28.
  const std::string offsetOutside = "A header line in \"00_OrderList.txt\" names an offset beyond the header";
  const std::string utf16 = "\"00_OrderList.txt\" is saved as UTF-16 (Unicode); save it again as ANSI or UTF-8 text";
  // A CR without LF at the end of the extension line gives this text; one further down, as between
  // 1 and 8 in the header lines, is reported as part of a field, with its line number.
  const std::string crOnly =
      "\"00_OrderList.txt\" ends its lines with CR alone; save it again with CR LF or LF line ends";
  const auto line = [](int number, const std::string& fault) {
    return "Line " + std::to_string(number) + " of \"00_OrderList.txt\" does not read as written: " + fault;
  };
  const struct {
    const char* what;
    // The marker of an unfinished extraction has 29 bytes with its CR LF, so kHead.substr(29)
    // makes it lie over the start of a full list: what is left begins inside the first pair, at
    // "004 00000001".
    std::string list;
    // Text taken from the list is cut after 40 bytes and gets "...": 30 times a, a space and 9
    // times b in the case with too many words. The advice then leaves out the quoted form of the
    // name, which it gives for shorter text.
    std::string failure;
  } cases[] = {
      {"an empty list", "", incomplete},
      {"a first line without its line end", ".pzk", incomplete},
      {"fewer than four pairs", ".pzk\r\n4 1\r\n8 1\r\nC 0\r\n", incomplete},
      {"an offset beyond the header", ".pzk\r\n4 1\r\n8 1\r\n19 0\r\n14 0\r\n", offsetOutside},
      {"the marker of an unfinished extraction", "ERROR, Extraction failed...\r\n" + kHead.substr(29),
       "\"00_OrderList.txt\" is left from an extraction that did not finish"},
      {"an extension with a separator", "_sib/evil.cfg\r\n" + kHead.substr(6), notPlain},
      {"an extension with a space", ".pzk copy\r\n" + kHead.substr(6), notPlain},
      {"an extension with a second dot", "..\r\n" + kHead.substr(6), notPlain},
      {"a lower-case digit in an offset", ".pzk\r\n4 1\r\n8 1\r\n0000000c 7\r\n14 0\r\n",
       line(4, "0000000c is not a number (digits 0-9 and A-F)")},
      {"a lower-case digit in a type", kHead + "1 0 a.bin\r\n0000001a 0 b.bin\r\n",
       line(9, "0000001a is not a number (digits 0-9 and A-F)")},
      {"a prefix", ".pzk\r\n0x4 1\r\n", line(2, "0x4 is not a number (digits 0-9 and A-F)")},
      {"a sign", kHead + "-4 0 a.bin\r\n", line(8, "-4 is not a number (digits 0-9 and A-F)")},
      {"a tab between fields", kHead + "00000010\t0\ttitle.bin\r\n",
       line(8, "00000010\\t0\\ttitle.bin is not a number (digits 0-9 and A-F); \\t is a tab, and the fields are "
               "parted by spaces")},
      {"a lone CR among header lines", ".pzk\r\n4 1\r8 1\r\nC 0\r\n14 0\r\n",
       line(2, "1\\r8 is not a number (digits 0-9 and A-F); \\r is a CR with no LF after it, which ends no line")},
      {"a NUL and a control byte", kHead + "1\x1B\0 0 a.bin\r\n"s,
       line(8, "1\\x1B\\0 is not a number (digits 0-9 and A-F); \\0 is a NUL byte, \\x1B is a control character")},
      {"full-width digits", kHead + "\xEF\xBC\x91\xEF\xBC\x90 0 a.bin\r\n",
       line(8, "\\xEF\\xBC\\x91\\xEF\\xBC\\x90 is not a number (digits 0-9 and A-F); \\xEF is no ASCII "
               "character (a byte above 126)")},
      {"a list saved as UTF-16 with its byte-order mark", "\xFF\xFE.\0p\0z\0k\0\r\0\n\0"s, utf16},
      {"a list saved as UTF-16, big-endian, without one", "\0.\0p\0z\0k\0\r\0\n"s, utf16},
      {"an empty extension line in UTF-16", "\r\0\n\0"s, utf16},
      {"CR-only line ends", ".pzk\r; Offset - Value\r4 1\r8 1\rC 0\r14 0\r", crOnly},
      {"CR-only line ends past the length of a line", ".pzk\r" + std::string(2000, ';'), crOnly},
      {"a '#' comment", kHead + "# a note\r\n", line(8, "# is not a number (digits 0-9 and A-F)")},
      {"a ';' right after a value", ".pzk\r\n4 1;8 2\r\n", line(2, "1;8 is not a number (digits 0-9 and A-F)")},
      {"more than 32 bits", ".pzk\r\n4 123456789A\r\n", line(2, "123456789A is larger than FFFFFFFF")},
      {"a number on the line of the fourth pair", ".pzk\r\n4 1 8 1 C 0 14 0 10\r\n",
       line(2, "10 follows the fourth header pair on its line")},
      {"an entry line of a file name alone", kHead + "title.bin\r\n",
       line(8, "title.bin is not a number (digits 0-9 and A-F)")},
      {"a creation type forgotten", kHead + "00000011 level.01.bin\r\n",
       line(8, "level.01.bin is not a number (digits 0-9 and A-F)")},
      {"an entry line of a type alone", kHead + "1 0 a.bin\r\n10 ;x\r\n",
       line(9, "the entry line has no creation type and no file name")},
      {"an entry line without file name", kHead + "10 0 \r\n", line(8, "the entry line has no file name")},
      {"a second word after a file name", kHead + "1 0 my file.bin ;note\r\n",
       line(8, "my file.bin is more than one file name: a name with a space is written between double quotes "
               "(\"my file.bin\"), and a comment starts with \";\" after a space")},
      {"words after a file name, with a tab", kHead + "1 0 a.bin  b\tc.bin  \r\n",
       line(8, "a.bin  b\\tc.bin is more than one file name: a name with a space is written between double quotes "
               "(\"a.bin  b\\tc.bin\"), and a comment starts with \";\" after a space; \\t is a tab, and the "
               "fields are parted by spaces")},
      {"too many words to show", kHead + "1 0 " + std::string(30, 'a') + " " + std::string(30, 'b') + "\r\n",
       line(8, std::string(30, 'a') + " " + std::string(9, 'b') +
                   "... is more than one file name: a name with a space is written between double quotes, and a "
                   "comment starts with \";\" after a space")},
      {"a word after a quoted file name", kHead + "1 0 \"a b.bin\" c.bin\r\n",
       line(8, "c.bin follows the file name (a comment starts with \";\" after a space)")},
      {"text right after a closing quote", kHead + "1 0 \"a.bin\"b.bin\r\n",
       line(8, "b.bin follows the closing quote of the file name")},
      {"a quoted name that does not end", kHead + "1 0 \"a.bin \r\n",
       line(8, "the quoted file name \"a.bin  does not end on its line")},
      {"a bad escape", kHead + "1 0 \"a%G0.bin\" \r\n",
       line(8, "%G0 in the quoted file name is no %-escape (% and two hex digits)")},
      {"long text is cut", kHead + std::string(50, 'x') + "\r\n",
       line(8, std::string(40, 'x') + "... is not a number (digits 0-9 and A-F)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole text is compared, so a list that is wrongly accepted fails here too, as its
    // failure is empty.
    EXPECT_EQ(Read(c.list).failure, c.failure);
  }
}

}  // namespace
