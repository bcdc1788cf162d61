// The folder model: which file of the folder a name is on each system, and
// which entries share a file, whose data it keeps and which cannot be
// written. The Windows rules are those of a code page, so they run here too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/archive/extracted_folder.h"

namespace {

constexpr FolderNameRules kPosix{NameMatching::kExactBytes, 0};

constexpr FolderNameRules Windows(unsigned codePage) { return WindowsNameRules(codePage); }

TEST(ExtractedFolder, GivesEachNameItsFileAndWhyAFolderWouldNotHoldIt) {
  const std::string longStep(252, 'n');
  const struct {
    std::string name;
    FolderNameRules rules;
    std::string sameFileAs;  // a name of the same file, "" when it is no file
    std::string otherFile;   // a name of another file, "" for none
    FileRefusal refusal;
  } cases[] = {
      {"x.bin", kPosix, "./x.bin", "X.bin", FileRefusal::kNone},
      {"x.bin", kPosix, "/x.bin", "x.bin.", FileRefusal::kNone},
      {".//x.bin", kPosix, "x.bin", "", FileRefusal::kNone},
      {".bin", kPosix, "/.bin", "bin", FileRefusal::kNone},
      {"a\\b.bin", kPosix, "a\\b.bin", "b.bin", FileRefusal::kNone},  // '\' is a byte of the name
      {"inner.pzk/x.bin", kPosix, "", "", FileRefusal::kInSubfolder},
      {"../x.bin", kPosix, "", "", FileRefusal::kLeavesFolder},
      {"a\\..\\x.bin", kPosix, "", "", FileRefusal::kLeavesFolder},
      {"NUL.bin", kPosix, "NUL.bin", "nul.bin", FileRefusal::kNone},
      {longStep + ".bin", kPosix, "./" + longStep + ".bin", "", FileRefusal::kStepTooLong},
      {"x/", kPosix, "", "", FileRefusal::kInSubfolder},
      {"caf\xE9.bin", Windows(1252), "CAF\xC9.bin", "cafe.bin", FileRefusal::kNone},
      {"\xF4\xE0\xE9\xEB.bin", Windows(1251), "\xD4\xC0\xC9\xCB.bin", "", FileRefusal::kNone},
      {"abc.bin", Windows(932), ".\\ABC.BIN", "abd.bin", FileRefusal::kNone},
      {"\x83\x41.bin", Windows(932), "\x83\x41.BIN", "\x83\x61.bin", FileRefusal::kNone},  // ア, ヂ
      {"\x95\x5Cx.bin", Windows(932), "\x95\x5CX.bin", "x.bin", FileRefusal::kNone},       // 表x
      {"\x95\x5Cx.bin", Windows(1252), "", "", FileRefusal::kInSubfolder},               // there 5C is '\'
      {"sub\\x.bin", Windows(1252), "", "", FileRefusal::kInSubfolder},
      {"NUL.bin", Windows(1252), "", "", FileRefusal::kReserved},
      {"\x81.bin", Windows(1252), "\x81.BIN", "\x8D.bin", FileRefusal::kNone},  // U+0081, as Windows reads it
      {"y\x83.bin", Windows(932), "y\x84.bin", "y.bin", FileRefusal::kNone},  // both y・bin
      {"\xAA.bin", Windows(1253), "", "", FileRefusal::kReserved},  // no reading known here
      {"a?.bin", Windows(1252), "A?.bin", "", FileRefusal::kRefusedCharacter},
      {"..\\x.bin", Windows(1252), "", "", FileRefusal::kLeavesFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.rules.matching == NameMatching::kCaseBlind ? "Windows " + std::to_string(c.rules.codePage) + ": " : "POSIX: ") + c.name);
    EXPECT_EQ(FindFileRefusal(c.name.data(), c.name.size(), c.rules), c.refusal);
    std::string file, same, other;
    const bool isFile = FindFileOfName(c.name.data(), c.name.size(), c.rules, &file);
    EXPECT_EQ(isFile, !c.sameFileAs.empty());
    if (!isFile) continue;
    ASSERT_TRUE(FindFileOfName(c.sameFileAs.data(), c.sameFileAs.size(), c.rules, &same));
    EXPECT_EQ(file, same);
    if (c.otherFile.empty()) continue;
    ASSERT_TRUE(FindFileOfName(c.otherFile.data(), c.otherFile.size(), c.rules, &other));
    EXPECT_NE(file, other);
  }
}

ExtractedEntry Named(int32_t index, const std::string& name) {
  ExtractedEntry entry{};
  entry.record.index = index;
  entry.known = true;
  entry.name = name;
  return entry;
}

// Per entry: the latest earlier entry of its file, and the entry whose data
// its file keeps, which is the last one written before the first entry
// that is not.
TEST(ExtractedFolder, TellsWhichEntriesShareAFileAndWhoseDataItKeeps) {
  const struct {
    const char* what;
    std::vector<std::string> names;
    FolderNameRules rules;
    std::vector<int32_t> sharesFileWith;
    std::vector<int32_t> keeper;
    int32_t firstUnwritten;
  } cases[] = {
      {"distinct names", {"a.bin", "b.bin"}, kPosix, {kNoEntry, kNoEntry}, {0, 1}, 2},
      {"one name twice", {"x.bin", "x.bin"}, kPosix, {kNoEntry, 0}, {1, 1}, 2},
      {"names of no folder step", {".bin", "/.bin", ".bin"}, kPosix, {kNoEntry, 0, 1}, {2, 2, 2}, 3},
      {"case on POSIX", {"caf\xE9.bin", "CAF\xC9.bin"}, kPosix, {kNoEntry, kNoEntry}, {0, 1}, 2},
      {"case on Windows", {"caf\xE9.bin", "CAF\xC9.bin"}, Windows(1252), {kNoEntry, 0}, {1, 1}, 2},
      {"a subfolder is no file", {"x.bin", "sub/x.bin", "x.bin"}, kPosix, {kNoEntry, kNoEntry, 0}, {0, 1, 2}, 1},
      {"the last before an unwritten entry keeps the file",
       {"x.bin", "./x.bin", "NUL.bin", "x.bin"},
       Windows(1252),
       {kNoEntry, 0, kNoEntry, 1},
       {1, 1, 2, 3},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtractedFolder folder;
    for (std::size_t i = 0; i < c.names.size(); ++i) folder.entries.push_back(Named(static_cast<int32_t>(i), c.names[i]));
    LinkEntryFiles(&folder, c.rules);
    EXPECT_EQ(folder.firstUnwritten, c.firstUnwritten);
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(folder.entries[i].sharesFileWith, c.sharesFileWith[i]) << "entry " << i;
      EXPECT_EQ(folder.entries[i].keeper, c.keeper[i]) << "entry " << i;
    }
  }
}

// A name means its file: every entry of it, and nothing for a name with a
// folder in it.
TEST(ExtractedFolder, ANameMeansEveryEntryOfItsFile) {
  ExtractedFolder folder;
  const std::vector<std::string> names = {"x.bin", "./x.bin", "y.bin", "/x.bin", "inner.pzk"};
  for (std::size_t i = 0; i < names.size(); ++i) folder.entries.push_back(Named(static_cast<int32_t>(i), names[i]));
  LinkEntryFiles(&folder, kPosix);
  EXPECT_EQ(FindEntriesOfName(folder, "x.bin"), (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(FindEntriesOfName(folder, "./x.bin"), (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(FindEntriesOfName(folder, "y.bin"), (std::vector<int32_t>{2}));
  EXPECT_EQ(FindEntriesOfName(folder, "inner.pzk/x.bin"), std::vector<int32_t>());
  EXPECT_EQ(FindEntriesOfName(folder, "X.bin"), std::vector<int32_t>());
  EXPECT_EQ(FindEntriesOfName(folder, ""), std::vector<int32_t>());
}

TEST(ExtractedFolder, AnAddedNameComesBackWithoutItsLastExtension) {
  EXPECT_EQ(MakeComingBackName("title.txt", false), "title.bin");
  EXPECT_EQ(MakeComingBackName("title", false), "title.bin");
  EXPECT_EQ(MakeComingBackName("level.01.bin", true), "level.01.pzk");
  EXPECT_EQ(MakeComingBackName(".bin", false), ".bin");
}

}  // namespace
