// The order list's grammar, read in process: what each hand-edited form
// gives the packing plan, and what each list that cannot be packed says.
#include "model/format/order_list_reading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/format/archive_layout.h"

namespace {

using namespace std::string_literals;

const std::string kHead =
    ".pzk\r\n; Offset - Value\r\n00000004 00000001 \r\n00000008 00000001 \r\n"
    "0000000C 00000000 \r\n00000014 00000000 \r\n"
    "; List (Type - Creation type (0 = From archieve | Non-0 = Created) - Filename)\r\n";

std::FILE* StreamOver(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), stream);
  std::rewind(stream);
  return stream;
}

struct ReadList {
  std::string extension;
  const char* failure;
  PackingPlan plan;
};

ReadList Read(const std::string& text) {
  ReadList read{"", nullptr, {}};
  std::FILE* stream = StreamOver(text);
  char extension[1024];
  read.failure = ReadExtensionLine(stream, extension, sizeof extension);
  if (read.failure == nullptr) {
    read.extension = extension;
    read.failure = ReadOrderList(stream, &read.plan);
  }
  std::fclose(stream);
  return read;
}

// "type creation name" per entry, as the plan holds them.
std::vector<std::string> Entries(const PackingPlan& plan) {
  std::vector<std::string> entries;
  for (const ListedEntry& entry : plan.entries) {
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%X %X ", entry.type, entry.creationType);
    entries.push_back(numbers + std::string(plan.fileNames.data() + entry.nameStart, entry.nameLength));
  }
  return entries;
}

std::vector<uint32_t> HeaderWords(const PackingPlan& plan) {
  std::vector<uint32_t> words;
  for (int32_t offset = 0; offset < kHeaderSize; offset += kWordSize) {
    words.push_back(LoadWord(plan.header + offset));
  }
  return words;
}

constexpr uint32_t kMagicWord = 0x524F4420;  // " DOR", low byte first

TEST(ReadOrderList, TakesEveryFormThatAHandEditedListMayHave) {
  const struct {
    const char* what;
    std::string list;
    std::string extension;
    std::vector<uint32_t> header;  // the seven words; count and size stay 0 here
    std::vector<std::string> entries;
    int64_t nameBlockSize;
  } cases[] = {
      {"as the extractor writes it", kHead + "00000010 0 title.bin \r\n20 80000000 Unknown00000001.bin \r\n",
       ".pzk", {kMagicWord, 1, 1, 0, 0, 0, 0}, {"10 0 title.bin", "20 80000000 Unknown00000001.bin"}, 6},
      {"fewer digits, more than eight, comments between the pairs",
       ".pzk\r\n; a note\r\n4 123456789A ; why\r\n;\r\n8 1\r\nC 0 14 5\r\n", ".pzk",
       {kMagicWord, 0x3456789A, 1, 0, 0, 5, 0}, {}, 0},
      {"lower case is no digit: the offset reads as 0 and lands on the magic",
       ".pzk\r\n4 1\r\n8 1\r\n0000000c 7\r\n14 0\r\n", ".pzk", {7, 1, 1, 0, 0, 0, 0}, {}, 0},
      {"the later pair for one offset wins", ".pzk\r\n4 1\r\n8 1\r\n4 9\r\n14 0\r\n", ".pzk",
       {kMagicWord, 9, 1, 0, 0, 0, 0}, {}, 0},
      {"a ';' right after a value opens no comment", ".pzk\r\n4 1;8 2\r\nC 0\r\n14 0\r\n", ".pzk",
       {kMagicWord, 1, 2, 0, 0, 0, 0}, {}, 0},
      {"a byte-order mark before the extension", "\xEF\xBB\xBF" + kHead, ".pzk",
       {kMagicWord, 1, 1, 0, 0, 0, 0}, {}, 0},
      {"an empty extension line", "\r\n" + kHead.substr(6), "", {kMagicWord, 1, 1, 0, 0, 0, 0}, {}, 0},
      {"blank lines, white space and notes among the entry lines",
       kHead + "1 0 a.bin ;note\r\n\r\n \t \r\n; 2 0 x.bin\r\n\n3 00000000 b.c.bin\r\n", ".pzk",
       {kMagicWord, 1, 1, 0, 0, 0, 0}, {"1 0 a.bin", "3 0 b.c.bin"}, 6},
      {"names without '.', starting with it, and ended by the line end",
       kHead + "1 0 README\r\n2 0 .bin\n3 7 x.bin", ".pzk", {kMagicWord, 1, 1, 0, 0, 0, 0},
       {"1 0 README", "2 0 .bin", "3 7 x.bin"}, 8},
      {"quoted names with spaces and escapes",
       kHead + "1 0 \"x b.bin\" \r\n2 0 \"two%0Alines.bin\" \r\n3 0 \"%22q%25%0d.bin\"\r\n", ".pzk",
       {kMagicWord, 1, 1, 0, 0, 0, 0}, {"1 0 x b.bin", "2 0 two\nlines.bin", "3 0 \"q%\r.bin"}, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadList read = Read(c.list);
    ASSERT_EQ(read.failure, nullptr) << read.failure;
    EXPECT_EQ(read.extension, c.extension);
    EXPECT_EQ(HeaderWords(read.plan), c.header);
    EXPECT_EQ(Entries(read.plan), c.entries);
    EXPECT_EQ(read.plan.nameBlockSize, c.nameBlockSize);
  }
}

TEST(ReadOrderList, SaysWhyAListCannotBePacked) {
  const std::string incomplete =
      "    Error: \"00_OrderList.txt\" ends before its header is complete";
  const std::string notPlain =
      "    Error: The extension line of \"00_OrderList.txt\" is not a plain extension such as .pzk";
  const std::string entryLine =
      "    Error: An entry line in \"00_OrderList.txt\" lacks its type, creation type or file name";
  const std::string badQuotes =
      "    Error: An entry line in \"00_OrderList.txt\" has a quoted file name that does not end or a "
      "bad %-escape";
  const struct {
    const char* what;
    std::string list;
    std::string failure;
  } cases[] = {
      {"an empty list", "", incomplete},
      {"a first line without its line end", ".pzk", incomplete},
      {"fewer than four pairs", ".pzk\r\n4 1\r\n8 1\r\nC 0\r\n", incomplete},
      {"a comment to the end after the header", kHead.substr(0, kHead.rfind(';')) + "; List",
       "    Error: \"00_OrderList.txt\" ends inside a comment"},
      {"an offset beyond the header", ".pzk\r\n4 1\r\n8 1\r\n19 0\r\n14 0\r\n",
       "    Error: A header line in \"00_OrderList.txt\" names an offset beyond the header"},
      {"the marker of an unfinished extraction", "ERROR, Extraction failed...\r\n" + kHead.substr(29),
       "    Error: \"00_OrderList.txt\" is left from an extraction that did not finish"},
      {"an extension with a separator", "_sib/evil.cfg\r\n" + kHead.substr(6), notPlain},
      {"an extension with a space", ".pzk copy\r\n" + kHead.substr(6), notPlain},
      {"an extension with a second dot", "..\r\n" + kHead.substr(6), notPlain},
      {"an entry line without file name", kHead + "10 0 \r\n", entryLine},
      {"an entry line whose creation type is on the next line", kHead + "10 \r\n0 a.bin \r\n", entryLine},
      {"a line without a type", kHead + "1 0 a.bin \r\nxyz\r\n", entryLine},
      {"a quoted name that does not end", kHead + "1 0 \"a.bin \r\n", badQuotes},
      {"a bad escape", kHead + "1 0 \"a%G0.bin\" \r\n", badQuotes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadList read = Read(c.list);
    ASSERT_NE(read.failure, nullptr);
    EXPECT_EQ(std::string(read.failure), c.failure);
  }
}

}  // namespace
