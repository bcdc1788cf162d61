#include "model/format/name_rules.h"
#include "model/format/path_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(NameLeavesFolder, FindsEveryParentStep) {
  const struct {
    const char* name;
    bool leaves;
  } cases[] = {
      {"title.bin", false}, {"..", true},          {"../x.bin", true},  {"a/../../x", true},
      {"..\\x.bin", true},  {"a\\..\\b", true},    {"a/..", true},      {"...bin", false},
      {"..a/b", false},     {"a../b", false},      {"./x.bin", false},  {"/etc/x.bin", false},
      {"", false},          {"sub/x.bin", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameLeavesFolder(c.name, std::strlen(c.name)), c.leaves) << c.name;
  }
}

TEST(NameIsWindowsDevice, FindsDeviceNamesWhateverFollowsThem) {
  const struct {
    const char* name;
    bool device;
  } cases[] = {
      {"NUL.bin", true},      {"nul.bin", true},     {"Aux .pzk", true},   {"CON", true},
      {"com1.bin", true},     {"LPT9.a.b", true},    {"COM\xB9.bin", true}, {"conout$.bin", true},
      {"sub/PRN.bin", true},  {"sub\\aux", true},    {"COM0.bin", false},  {"COM10.bin", false},
      {"NULL.bin", false},    {"CONSOLE.bin", false}, {"xNUL.bin", false}, {"title.bin", false},
      {"", false},            {"NU.bin", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameIsWindowsDevice(c.name, std::strlen(c.name)), c.device) << c.name;
  }
}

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
