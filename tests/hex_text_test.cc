#include "model/format/hex_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Written(int32_t value) {
  std::FILE* stream = std::tmpfile();
  WriteValue(value, stream);
  std::rewind(stream);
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

}  // namespace
