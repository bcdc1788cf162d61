// The name rules, on bytes and on the text that a Windows system of each
// code page makes of them. The text comes from this system's converter,
// the one that `pzk check --codepage` reads by.
#include "model/format/name_rules.h"
#include "model/system/name_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr FolderNameRules kBytes{NameMatching::kExactBytes, kSystemCodePage};

std::u16string TextOf(unsigned codePage, const char* name) {
  std::u16string text;
  EXPECT_TRUE(ReadNameText(codePage, name, std::strlen(name), &text)) << name;
  return text;
}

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

// A ".." between bytes '\' stays refused where code page 932 reads the
// first '\' as the second byte of 表: the bytes alone decide.
TEST(NameLeavesFolder, StaysByteWiseWhateverTheText) {
  const char name[] = "\x95\\..\\x.bin";
  EXPECT_TRUE(NameLeavesFolder(name, std::strlen(name)));
  EXPECT_FALSE(TextLeavesFolder(TextOf(932, name)));
  EXPECT_TRUE(TextLeavesFolder(TextOf(1252, name)));
  for (const FolderNameRules& rules : {kBytes, WindowsNameRules(932), WindowsNameRules(1252)}) {
    EXPECT_FALSE(NameStaysInFolder(name, std::strlen(name), rules));
    EXPECT_FALSE(NamesAFileInTheFolder(name, std::strlen(name), rules));
  }
}

TEST(TextIsWindowsDevice, FindsDeviceNamesWhateverFollowsThem) {
  const struct {
    const char* name;
    bool device;
  } cases[] = {
      {"NUL.bin", true},      {"nul.bin", true},     {"Aux .pzk", true},   {"CON", true},
      {"com1.bin", true},     {"LPT9.a.b", true},    {"COM\xB9.bin", true}, {"conout$.bin", true},
      {"sub/PRN.bin", true},  {"sub\\aux", true},    {"COM0.bin", false},  {"COM10.bin", false},
      {"NULL.bin", false},    {"CONSOLE.bin", false}, {"xNUL.bin", false}, {"title.bin", false},
      {"", false},            {"NU.bin", false},     {"C\xD6N.bin", false}, {"\xB9\xB9\xB9.bin", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextIsWindowsDevice(TextOf(1252, c.name)), c.device) << c.name;
  }
}

// What a Windows folder of each code page makes of names that the
// extraction writes.
TEST(FitWindowsName, ReadsTheNameByTheCodePage) {
  const struct {
    unsigned codePage;
    const char* name;
    WindowsNameFit fit;
  } cases[] = {
      {932, "\x95\x5C\x8E\xA6.bin", WindowsNameFit::kFits},              // 表示: 5C ends 表
      {932, "\x83\x5C\x83\x74\x83\x67.bin", WindowsNameFit::kFits},      // ソフト
      {932, "\x94\x5C\x97\xCD.bin", WindowsNameFit::kFits},              // 能力
      {932, "\x83\x7C\x83\x58\x83\x67.bin", WindowsNameFit::kFits},      // ポスト: 7C ends ポ
      {932, "\x83\x5C" "CON.bin", WindowsNameFit::kFits},                // ソCON.bin
      {932, "CON.bin", WindowsNameFit::kDevice},
      {932, "sub\\CON.bin", WindowsNameFit::kDevice},
      {932, "a|b.bin", WindowsNameFit::kRefusedCharacter},
      {932, "a\\b.bin", WindowsNameFit::kRefusedCharacter},
      {932, "\x83.bin", WindowsNameFit::kFits},                          // 83 2E, no character, reads as U+30FB
      {932, "x\x83", WindowsNameFit::kFits},                             // a first byte at the end, too
      {932, "\x80\xA0\xFD\xFE\xFF.bin", WindowsNameFit::kFits},            // as Windows' own table reads them
      {936, "\x81\x5C.bin", WindowsNameFit::kFits},                      // 乗
      {950, "\xA5\x5C.bin", WindowsNameFit::kFits},                      // 功
      {949, "\xB0\xA1.bin", WindowsNameFit::kFits},                      // 가
      {1251, "\xF4\xE0\xE9\xEB.bin", WindowsNameFit::kFits},             // файл
      {1252, "\x95\x5C\x8E\xA6.bin", WindowsNameFit::kRefusedCharacter}, // there 5C is '\'
      {1252, "caf\xE9.bin", WindowsNameFit::kFits},
      {1252, "Aux.bin", WindowsNameFit::kDevice},
      {1252, "lpt\xB2.bin", WindowsNameFit::kDevice},
      {1252, "t\x01.bin", WindowsNameFit::kRefusedCharacter},
      {1252, "\x81\x8D\x8F\x90\x9D.bin", WindowsNameFit::kFits},             // C1 controls in Windows' table
      {1251, "\x98.bin", WindowsNameFit::kFits},
      {1253, "\xAA.bin", WindowsNameFit::kNoText},                       // no reading known here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitWindowsName(c.name, std::strlen(c.name), c.codePage), c.fit) << c.codePage << " " << c.name;
  }
}

TEST(FitWindowsName, KnowsOnlyItsCodePages) {
  EXPECT_EQ(FitWindowsName("a.bin", 5, 1259), WindowsNameFit::kNoText);
  EXPECT_EQ(FitWindowsName("a.bin", 5, 65001), WindowsNameFit::kNoText);
  EXPECT_EQ(FitWindowsName("a.bin", 5, kSystemCodePage), WindowsNameFit::kNoText);
  for (const unsigned codePage : {932u, 936u, 949u, 950u, 1250u, 1253u, 1255u, 1258u}) {
    EXPECT_EQ(FitWindowsName("a.bin", 5, codePage), WindowsNameFit::kFits) << codePage;
  }
}

// Two names land in one file on Windows exactly when their last steps'
// texts are equal without case.
TEST(MakeWindowsFileKey, ComparesTheTextWithoutCase) {
  const struct {
    unsigned codePage;
    const char* first;
    const char* second;
    bool oneFile;
  } cases[] = {
      {1252, "caf\xE9.bin", "CAF\xC9.bin", true},                  // café, CAFÉ
      {1251, "\xF4\xE0\xE9\xEB.bin", "\xD4\xC0\xC9\xCB.bin", true},  // файл, ФАЙЛ
      {932, "\x83\x41.bin", "\x83\x61.bin", false},                // ア, ヂ: 41 and 61 end them
      {932, "a.bin", "A.BIN", true},
      {932, "sub\\x.bin", "X.bin", true},
      {932, "\x95\x5Cx.bin", "x.bin", false},                      // 表x: 5C ends 表
      {1252, "\x95\x5Cx.bin", "X.bin", true},                      // there 5C is '\'
      {1252, "\xFF.bin", "\x9F.bin", true},                        // ÿ, Ÿ
      {1254, "i.bin", "I.bin", true},
      {1254, "\xFD.bin", "I.bin", false},                          // ı keeps its form
      {1254, "i.bin", "\xDD.bin", false},                          // İ
      {1252, "\xB5.bin", "\xCC.bin", false},                       // µ and Ì
      {1253, "\xE1.bin", "\xC1.bin", true},                        // α, Α
      {1250, "\xB9.bin", "\xA5.bin", true},                        // ą, Ą
  };
  for (const auto& c : cases) {
    std::string first, second;
    EXPECT_TRUE(MakeWindowsFileKey(c.first, std::strlen(c.first), c.codePage, &first));
    EXPECT_TRUE(MakeWindowsFileKey(c.second, std::strlen(c.second), c.codePage, &second));
    EXPECT_EQ(first == second, c.oneFile) << c.codePage << " " << c.first << " " << c.second;
  }
  std::string key;
  EXPECT_FALSE(MakeWindowsFileKey("\xAA", 1, 1253, &key));
  // Two names that 932 reads alike: a first byte and the byte after it
  // that make no character are one U+30FB.
  std::string other;
  EXPECT_TRUE(MakeWindowsFileKey("y\x83.bin", 7, 932, &key));
  EXPECT_TRUE(MakeWindowsFileKey("y\x84.bin", 7, 932, &other));
  EXPECT_EQ(key, other);
}

TEST(UpperCaseNameText, MapsOnlyPairsThatMapBack) {
  std::u16string text = u"az\u00E9\u0444\u00FF\u0131\u017F\u00B5\u01C5\u01C6\u03C2\u30A2\U0001F600";
  UpperCaseNameText(&text);
  EXPECT_EQ(text, u"AZ\u00C9\u0424\u0178\u0131\u017F\u00B5\u01C5\u01C4\u03C2\u30A2\U0001F600");
}

// In a folder of exact bytes the bytes alone decide: '/' separates, and no
// device or case rule applies; a case-blind one reads the text.
TEST(NameRules, KeepTheBytesInAFolderOfExactBytes) {
  const FolderNameRules windows = WindowsNameRules(1252);
  EXPECT_TRUE(NameStaysInFolder("CON.bin", 7, kBytes));
  EXPECT_FALSE(NameStaysInFolder("CON.bin", 7, windows));
  EXPECT_TRUE(StaysInTopFolder("a\\b.bin", 7, kBytes));
  EXPECT_FALSE(StaysInTopFolder("a\\b.bin", 7, windows));
  EXPECT_FALSE(StaysInTopFolder("a/b.bin", 7, kBytes));
  EXPECT_TRUE(StaysInTopFolder("./b.bin", 7, kBytes));
  EXPECT_EQ(FindLastStep("a\\b.bin", 7, kBytes), 0u);
  EXPECT_EQ(FindLastStep("a\\b.bin", 7, windows), 2u);
}

}  // namespace
