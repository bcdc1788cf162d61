/*
 * Checks the order list's hex numbers in both directions, with the writer's output caught in a
 * temporary stream and the reader's result compared along with the value it leaves behind.
 */
#include "model/format/hex_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Written(int32_t value) {
  std::FILE* stream = std::tmpfile();
  WriteValue(value, stream);
  std::rewind(stream);
  // Twice the eight digits expected, so that a stray newline or a ninth digit shows up in the
  // comparison instead of being cut off.
  char text[16] = {};
  size_t count = std::fread(text, 1, sizeof text, stream);
  std::fclose(stream);
  return std::string(text, count);
}

TEST(WriteValue, WritesEightCapitalDigitsAndNothingElse) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, "00000000"},
      {28, "0000001C"},
      {0x7FFFFFF0, "7FFFFFF0"},
      {static_cast<int32_t>(0x80000000u), "80000000"},
      {-1, "FFFFFFFF"},
      {0x0ABCDEF9, "0ABCDEF9"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.value), c.text) << c.value;
}

// The limit is on the value, not on the digit count: sixteen digits pass when the first eight are
// zeros.
TEST(ReadHexNumber, ReadsCapitalDigitsUpToFFFFFFFFAndTellsTheFirstFault) {
  const struct {
    std::string text;
    HexReading reading;
    uint32_t value;
  } cases[] = {
      {"0", HexReading::kNumber, 0},
      {"0000001C", HexReading::kNumber, 28},
      {"00000000FFFFFFFF", HexReading::kNumber, 0xFFFFFFFFu},
      {"", HexReading::kNotANumber, 0},
      {"1c", HexReading::kNotANumber, 0},
      {"x1", HexReading::kNotANumber, 0},
      {"1 ", HexReading::kNotANumber, 0},
      {"100000000", HexReading::kTooLarge, 0},
      // Too large before the letter that is no digit.
      {"100000000g", HexReading::kTooLarge, 0},
      {"1g00000000", HexReading::kNotANumber, 0},
  };
  for (const auto& c : cases) {
    // A mark that no case expects as its number: finding 7 afterwards shows that a refused text
    // leaves the output untouched.
    uint32_t value = 7;
    EXPECT_EQ(ReadHexNumber(c.text.data(), c.text.size(), &value), c.reading) << c.text;
    EXPECT_EQ(value, c.reading == HexReading::kNumber ? c.value : 7u) << c.text;
  }
}

}  // namespace
