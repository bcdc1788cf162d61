/*
 * Holds PlaceText and FitsPathBuffer to one limit: offset plus length may reach kLongestPath,
 * where the ending NUL then stands, but not pass it.
 */
#include "model/buffers/path_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(PlaceText, NeverWritesPastTheBuffer) {
  char path[kPathBufferSize + 1];
  path[kPathBufferSize] = 'G';  // guard byte just past the buffer
  // Fits exactly at offset 4; at 5 it is one character too long.
  std::string longest(kLongestPath - 4, 'x');
  EXPECT_TRUE(PlaceText(path, 4, longest.c_str(), longest.size()));
  EXPECT_EQ(path[kLongestPath], '\0');
  EXPECT_FALSE(PlaceText(path, 5, longest.c_str(), longest.size()));
  // Even an empty text needs room for its NUL.
  EXPECT_FALSE(PlaceText(path, kPathBufferSize, "", 0));
  EXPECT_EQ(path[kPathBufferSize], 'G');
}

// A name checked against the buffer fits exactly when it could be placed.
TEST(FitsPathBuffer, AgreesWithPlaceText) {
  const struct {
    std::size_t at;
    // The largest size_t at offset 1 would wrap to 0 in a plain sum, yet must not fit.
    std::size_t length;
    bool fits;
  } cases[] = {
      {0, kLongestPath, true},     {4, kLongestPath - 4, true}, {5, kLongestPath - 4, false},
      {kLongestPath, 0, true},     {kPathBufferSize, 0, false}, {1, static_cast<std::size_t>(-1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitsPathBuffer(c.at, c.length), c.fits) << c.at << " + " << c.length;
    // No string of the wrapping length can be built to hand to PlaceText.
    if (c.length > kLongestPath) continue;
    char path[kPathBufferSize];
    const std::string text(c.length, 'x');
    EXPECT_EQ(PlaceText(path, c.at, text.data(), text.size()), c.fits) << c.at << " + " << c.length;
  }
}

}  // namespace
