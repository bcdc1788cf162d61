#include "model/buffers/path_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(PlaceText, NeverWritesPastTheBuffer) {
  char path[kPathBufferSize + 1];
  path[kPathBufferSize] = 'G';  // guard byte just past the buffer
  std::string longest(kLongestPath - 4, 'x');
  EXPECT_TRUE(PlaceText(path, 4, longest.c_str(), longest.size()));
  EXPECT_EQ(path[kLongestPath], '\0');
  EXPECT_FALSE(PlaceText(path, 5, longest.c_str(), longest.size()));
  EXPECT_FALSE(PlaceText(path, kPathBufferSize, "", 0));
  EXPECT_EQ(path[kPathBufferSize], 'G');
}

}  // namespace
