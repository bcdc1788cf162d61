// The lines that the extractor writes, read back by the compactor's own
// reading: every field comes back as it went in, whatever bytes a name
// holds, and a line cut by a stopped extraction ends where it stopped.
#include "model/format/order_list_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/format/archive_layout.h"
#include "model/format/order_list_reading.h"

namespace {

using namespace std::string_literals;

// The buffer is sized from the name's length alone and filled before it is cut, so the capacity
// must cover the longest form the line can take, quotes and escapes included. The length that
// MakeEntryLine returns then trims the rest, for a cut line as for a whole one.
std::string Line(const EntryLineFields& fields, LineExtent extent) {
  std::string text(EntryLineCapacity(fields.fileNameLength), '\0');
  text.resize(MakeEntryLine(fields, extent, &text[0]));
  return text;
}

TEST(EntryLine, ReadsBackAsItWasWritten) {
  const struct {
    const char* what;
    uint32_t type;
    bool named;
    // A named entry's word does not reach the list: 0x1234 comes back as 0. An unnamed entry's
    // word is written as it is, so a 0 there cannot be told from a named entry.
    uint32_t nameWord;
    std::string name;
    uint32_t creationType;  // as the reading gives it back
  } cases[] = {
      {"a plain named entry", 0x10, true, 0x1234, "title.bin", 0},
      {"an unnamed entry", 0x20, false, 0x80000000u, "Unknown00000001.bin", 0x80000000u},
      {"an unnamed entry whose word is 0 reads back named", 0, false, 0, "Unknown00000002.bin", 0},
      {"the largest numbers", 0xFFFFFFFFu, false, 0xFFFFFFFFu, "x.bin", 0xFFFFFFFFu},
      {"a space", 1, true, 0, "my file.bin", 0},
      {"a leading quote", 2, true, 0, "\"q\".bin", 0},
      {"quote, percent, CR and LF inside", 3, true, 0, "a\"b%c\rd\ne.bin", 0},
      {"a leading ';'", 4, true, 0, ";not a comment.bin", 0},
      {"a ';' after a space", 5, true, 0, "a ;b.bin", 0},
      {"bytes above 127 and a NUL", 6, false, 0x90000000u, "\xE4\x82\xA0\0z.bin"s, 0x90000000u},
      {"a trailing space", 7, true, 0, "end .bin ", 0},
  };
  char header[kHeaderSize] = {};
  const uint32_t values[kHeaderValueCount] = {0x11223344u, 0, 0xFFFFFFFFu, 0x80000000u};
  for (int32_t i = 0; i < kHeaderValueCount; ++i) StoreWord(header + kHeaderValueOffsets[i], values[i]);
  ListHead head;
  MakeListHead(".pzk", 4, header, &head);
  std::string list(head.text, head.length);
  // Each name goes in with its length, so the NUL inside one of them does not end it.
  for (const auto& c : cases) list += Line({c.type, c.named, c.nameWord, c.name.data(), c.name.size()}, LineExtent::kWhole);

  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  std::fwrite(list.data(), 1, list.size(), stream);
  std::rewind(stream);
  char extension[16];
  // The extension line has to be read first, since ReadOrderList goes on from where the stream
  // then stands.
  ASSERT_EQ(ReadExtensionLine(stream, extension, sizeof extension), ListProblem::kNone);
  PackingPlan plan;
  const ListReading reading = ReadOrderList(stream, &plan);
  std::fclose(stream);
  ASSERT_EQ(reading.problem, ListProblem::kNone) << "line " << reading.line;
  EXPECT_STREQ(extension, ".pzk");
  for (int32_t i = 0; i < kHeaderValueCount; ++i) EXPECT_EQ(LoadWord(plan.header + kHeaderValueOffsets[i]), values[i]);
  // The loop below indexes the cases by the plan's entries, so a different count has to stop the
  // test here.
  ASSERT_EQ(plan.entries.size(), sizeof cases / sizeof cases[0]);
  for (std::size_t index = 0; index < plan.entries.size(); ++index) {
    const auto& c = cases[index];
    SCOPED_TRACE(c.what);
    const ListedEntry& entry = plan.entries[index];
    EXPECT_EQ(entry.type, c.type);
    EXPECT_EQ(entry.creationType, c.creationType);
    EXPECT_EQ(std::string(plan.fileNames.data() + entry.nameStart, entry.nameLength), c.name);
  }
}

TEST(EntryLine, EndsWhereTheExtractionStopped) {
  // The word 0x40 shows in none of the texts: a named entry's creation type is written as 0, while
  // the unnamed entry's word appears as 80000000.
  const EntryLineFields named{0xA, true, 0x40, "my file.bin", 11};
  const EntryLineFields unnamed{0xB, false, 0x80000000u, "Unknown00000003.bin", 19};
  const struct {
    EntryLineFields fields;
    // Each shorter extent gives a prefix of the whole line: up to the file name leaves out just
    // the CR LF, and up to the creation type ends after the space that follows it.
    LineExtent extent;
    std::string text;
  } cases[] = {
      {named, LineExtent::kWhole, "0000000A 0 \"my file.bin\" \r\n"},
      {named, LineExtent::kUpToFileName, "0000000A 0 \"my file.bin\" "},
      {named, LineExtent::kUpToCreationType, "0000000A 0 "},
      {unnamed, LineExtent::kWhole, "0000000B 80000000 Unknown00000003.bin \r\n"},
      {unnamed, LineExtent::kUpToCreationType, "0000000B 80000000 "},
  };
  for (const auto& c : cases) EXPECT_EQ(Line(c.fields, c.extent), c.text);
}

}  // namespace
