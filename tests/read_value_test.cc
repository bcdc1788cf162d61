/*
 * Checks how ReadValue and SkipToNumber pick hexadecimal numbers out of a text stream. StreamOver
 * puts a literal into a temporary file, the call under test reads from it, and Rest then drains
 * the stream to show where the next read would start. Rest uses the stream up, so it comes after
 * the call under test. ValueEnding carries how the read ended, which the returned value alone
 * cannot tell.
 */
#include "model/format/read_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace std::string_literals;

// A stream over `text`, positioned at its start.
std::FILE* StreamOver(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), stream);
  // A stream open for update needs a repositioning call between a write and a read.
  std::rewind(stream);
  return stream;
}

std::string Rest(std::FILE* stream) {
  std::string rest;
  // An int keeps a 0xFF byte distinct from EOF.
  for (int byte = std::getc(stream); byte != EOF; byte = std::getc(stream)) {
    rest.push_back(static_cast<char>(byte));
  }
  return rest;
}

TEST(ReadValue, ReadsOneNumberAndConsumesTheByteAfterIt) {
  // In the ten-digit case 12 falls off the top and 0x3456789A stays. \0009 is a NUL and then the
  // digit 9, since an octal escape takes at most three digits; the s suffix keeps the text behind
  // the NUL. That case also shows that a CR alone does not set passedLineEnd.
  const struct {
    const char* what;
    std::string input;
    uint32_t value;
    bool found;
    int endByte;
    bool passedLineEnd;
    bool endedInComment;
    std::string rest;  // what the next read starts from
  } cases[] = {
      {"as the extractor writes", "0000001C \r\n", 0x1C, true, ' ', false, false, "\r\n"},
      {"fewer digits", "4 1", 4, true, ' ', false, false, "1"},
      {"last eight digits win", "123456789A ", 0x3456789A, true, ' ', false, false, ""},
      {"all bits", "FFFFFFFF ", 0xFFFFFFFF, true, ' ', false, false, ""},
      {"digits up to the end of the file", "ABC", 0xABC, true, EOF, false, false, ""},
      {"lower case ends a number", "0000000a 5", 0, true, 'a', false, false, " 5"},
      {"lower case is skipped, not read", "abcdef12 ", 0x12, true, ' ', false, false, ""},
      {"other bytes are skipped", "x-G\t\r\0009 "s, 9, true, ' ', false, false, ""},
      {"high bytes are skipped", "\xC3\xA9" "7;", 7, true, ';', false, false, ""},
      {"a ';' right after the digits opens no comment", "DEF;12\n", 0xDEF, true, ';', false,
       false, "12\n"},
      {"a comment hides its digits", "; 12 AB\n34 ", 0x34, true, ' ', true, false, ""},
      {"comments one after the other", ";1\n;2\r\n\r\n ;3\n5 ", 5, true, ' ', true, false, ""},
      {"a line end before the digits", "  \r\n  9 ", 9, true, ' ', true, false, ""},
      {"an empty stream", "", 0, false, EOF, false, false, ""},
      {"only white space", " \r\n ", 0, false, EOF, true, false, ""},
      {"a comment that runs to the end", "; Offset 12", 0, false, EOF, false, true, ""},
      {"a comment ended by its LF", "; Offset 12\n", 0, false, EOF, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* stream = StreamOver(c.input);
    ValueEnding ending{};
    EXPECT_EQ(ReadValue(stream, &ending), c.value);
    EXPECT_EQ(ending.found, c.found);
    EXPECT_EQ(ending.endByte, c.endByte);
    EXPECT_EQ(ending.passedLineEnd, c.passedLineEnd);
    EXPECT_EQ(ending.endedInComment, c.endedInComment);
    EXPECT_EQ(Rest(stream), c.rest);
    std::fclose(stream);
  }
}

TEST(ReadValue, ReadsTheHeaderLinesOfAnOrderList) {
  std::FILE* stream = StreamOver(
      "; Offset - Value\r\n00000004 00000001 \r\n; a note\r\n8 FF\r\n"
      "0000000C 123456789A 00000014;0\r\n");
  // The ';' directly after 00000014 is consumed as that number's end, so the 0 behind it is read
  // as a value, not as a comment.
  const uint32_t expected[] = {4, 1, 8, 0xFF, 0xC, 0x3456789A, 0x14, 0};
  for (uint32_t value : expected) EXPECT_EQ(ReadValue(stream), value);
  ValueEnding ending{};
  // The end of the stream gives 0 as well, so only found tells it from the 0 just read.
  EXPECT_EQ(ReadValue(stream, &ending), 0u);
  EXPECT_FALSE(ending.found);
  std::fclose(stream);
}

TEST(SkipToNumber, StopsOnTheFirstDigitAndConsumesIt) {
  std::FILE* stream = StreamOver("; List (Type 0 = x)\r\n\r\n00000010 ");
  ValueEnding ending{};
  EXPECT_EQ(SkipToNumber(stream, &ending), '0');
  EXPECT_TRUE(ending.found);
  EXPECT_TRUE(ending.passedLineEnd);
  EXPECT_EQ(Rest(stream), "0000010 ");
  std::fclose(stream);

  stream = StreamOver("; List without its line end");
  // ending still holds found as true from the first stream, so the check below passes only if this
  // call sets it anew.
  EXPECT_EQ(SkipToNumber(stream, &ending), EOF);
  EXPECT_FALSE(ending.found);
  EXPECT_TRUE(ending.endedInComment);
  std::fclose(stream);
}

}  // namespace
