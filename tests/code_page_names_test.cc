// The Windows programs on names that systems of other code pages read
// otherwise. Wine takes its ANSI code page from the locale's language:
// ja_JP gives 932, ru_RU 1251, C 1252. scripts/test-windows.sh builds the
// two locales into the folder PZK_WINE_LOCALES; without them, and for the
// POSIX programs, these tests skip.
//
// Wine keeps the Linux names in UTF-8 whatever the code page, so the files
// are looked for here in UTF-8, while the console and the order list keep
// the bytes that the archive stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

// The environment of a Wine whose code page is `locale`'s; empty when the
// locale was not built.
std::vector<std::string> WineLocale(const std::string& locale) {
  if (locale == "C.UTF-8") return {"LC_ALL=C.UTF-8"};
  const char* folder = std::getenv("PZK_WINE_LOCALES");
  if (folder == nullptr || !FolderExists(std::string(folder) + "/" + locale)) return {};
  return {"LOCPATH=" + std::string(folder), "LC_ALL=" + locale};
}

#define SKIP_WITHOUT_LOCALE(environment, locale)                                                    \
  if (!TestsWindowsPrograms()) GTEST_SKIP() << "for the Windows programs";                         \
  if ((environment).empty())                                                                        \
  GTEST_SKIP() << "no " << (locale) << " locale for Wine (scripts/test-windows.sh builds it with localedef)"

struct CodePageName {
  std::string stored;  // the name's bytes in the code page
  std::string onDisk;  // the Linux name of its file, in UTF-8
};

BuiltArchive NamedArchive(const std::vector<CodePageName>& names, const std::vector<std::string>& data) {
  BuiltArchive archive{{0, 1, 0, 0}, {}};
  for (std::size_t i = 0; i < names.size(); ++i) archive.entries.push_back({1, names[i].stored, 0, data[i]});
  return archive;
}

// The "    > " lines of the names; with `sameFileAs` (per name, the entry
// whose file it is too, or -1), the extractor's warning after each of those.
std::string PrintedNames(const std::vector<CodePageName>& names, const std::string& prefix,
                         const std::vector<int>& sameFileAs = {}) {
  std::string printed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    printed += "    > " + prefix + names[i].stored + ".bin\n";
    if (i < sameFileAs.size() && sameFileAs[i] >= 0) printed += SameFileWarning(sameFileAs[i]);
  }
  return printed;
}

std::string ListedNames(const std::vector<CodePageName>& names) {
  std::string listed;
  for (const CodePageName& name : names) listed += "00000001 0 " + name.stored + ".bin \r\n";
  return listed;
}

// Extracts d.pzk of `names` under the code page of `environment`, checks
// the console, the order list and that the files are `files` (Linux name ->
// data), then packs the folder back and returns the archive that packing
// wrote.
std::string ExtractAndPack(const std::vector<std::string>& environment, const std::vector<CodePageName>& names,
                           const std::vector<std::string>& data,
                           const std::vector<std::pair<std::string, std::string>>& files,
                           const std::vector<int>& sameFileAs = {}) {
  ScopedTempDir dir;
  EXPECT_TRUE(WriteFileBytes(dir.path + "/d.pzk", LayOutArchive(NamedArchive(names, data))));

  const ToolRun extraction = RunToolWithEnvironment(ExtractorProgram(), {"d.pzk"}, dir.path, environment);

  EXPECT_EQ(extraction.output,
            ExpectedConsole(kExtractorBanner, {EchoLine("d.pzk") + kExtracting + PrintedNames(names, "", sameFileAs)}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/d/00_OrderList.txt"), PlainList(ListedNames(names)));
  std::vector<std::string> expectedFiles{"00_OrderList.txt"};
  for (const auto& file : files) {
    expectedFiles.push_back(file.first);
    EXPECT_EQ(ReadFileBytes(dir.path + "/d/" + file.first), file.second) << file.first;
  }
  std::sort(expectedFiles.begin(), expectedFiles.end());
  EXPECT_EQ(ListFolder(dir.path + "/d"), expectedFiles);

  EXPECT_EQ(std::remove((dir.path + "/d.pzk").c_str()), 0);
  const ToolRun packing = RunToolWithEnvironment(CompactorProgram(), {"d"}, dir.path, environment);

  EXPECT_EQ(packing.output, ExpectedConsole(kCompactorBanner, {EchoLine("d") + "    Packing files...\n\n" +
                                                               PrintedNames(names, "d/")}));
  return ReadFileBytes(dir.path + "/d.pzk");
}

// In code page 932 the second byte of ソ, 表 and 能 is 5C ('\' alone) and
// that of ポ is 7C ('|' alone); ア and ヂ differ in a second byte that is
// 'A' or 'a' alone. Every name is a file of its own, and the archive comes
// back byte for byte.
TEST(CodePageNames, SecondBytesOfJapaneseNamesAreNoSeparators) {
  const std::vector<std::string> environment = WineLocale("ja_JP.UTF-8");
  SKIP_WITHOUT_LOCALE(environment, "ja_JP.UTF-8");
  const std::vector<CodePageName> names = {
      {"\x83\x5C" "CON", "ソCON.bin"}, {"\x95\x5C\x8E\xA6", "表示.bin"}, {"\x83\x5C\x83\x74\x83\x67", "ソフト.bin"},
      {"\x94\x5C\x97\xCD", "能力.bin"}, {"\x83\x7C\x83\x58\x83\x67", "ポスト.bin"}, {"\x83\x41", "ア.bin"},
      {"\x83\x61", "ヂ.bin"},
  };
  std::vector<std::string> data;
  std::vector<std::pair<std::string, std::string>> files;
  for (const CodePageName& name : names) {
    data.push_back("data of " + name.onDisk);
    files.push_back({name.onDisk, data.back()});
  }

  const std::string packed = ExtractAndPack(environment, names, data, files);

  EXPECT_TRUE(packed == LayOutArchive(NamedArchive(names, data))) << "the archive changed";
}

// pzk cat takes a name typed as text (UTF-8 on the command line) and looks
// for it in the code page's bytes, as the extractor names the file.
TEST(CodePageNames, PzkCatFindsAJapaneseNameTypedAsText) {
  const std::vector<std::string> environment = WineLocale("ja_JP.UTF-8");
  SKIP_WITHOUT_LOCALE(environment, "ja_JP.UTF-8");
  const std::vector<CodePageName> names = {{"\x95\x5C\x8E\xA6", "表示.bin"}, {"\x83\x5C" "CON", "ソCON.bin"}};
  const std::vector<std::string> data = {"shown", "a device name only byte by byte"};
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", LayOutArchive(NamedArchive(names, data))));
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i].onDisk);
    RunToolWithEnvironment(CompanionProgram(), {"cat", "-o", "out.bin", "a.pzk", names[i].onDisk}, dir.path,
                           environment);
    EXPECT_EQ(ReadFileBytes(dir.path + "/out.bin"), data[i]);
  }
}

// A name typed with a character that the code page has no bytes for is
// the name of no entry and can be given to none: pzk says why, and
// changes nothing.
TEST(CodePageNames, PzkSaysThatTheCodePageCannotSpellATypedName) {
  const struct {
    const char* locale;
    const char* codePage;
  } pages[] = {{"C.UTF-8", "1252"}, {"ja_JP.UTF-8", "932"}};
  // C.UTF-8 first: a locale that could not be built skips the rest.
  for (const auto& page : pages) {
    SCOPED_TRACE(page.locale);
    const std::vector<std::string> environment = WineLocale(page.locale);
    SKIP_WITHOUT_LOCALE(environment, page.locale);
    const std::string archive = LayOutArchive(NamedArchive({{"title", "title.bin"}}, {"data"}));
    const std::string cause = std::string("pzk: a.pzk: \xF0\x9F\x98\x80.bin: the system's code page (") +
                              page.codePage + ") cannot spell the name, and an archive's names are in that code page";
    const struct {
      std::vector<std::string> arguments;
      std::string errors;
    } cases[] = {
        {{"add", "a.pzk", "\xF0\x9F\x98\x80.bin", "new.bin", "--type", "1"}, cause + "; nothing was written\n"},
        {{"put", "a.pzk", "\xF0\x9F\x98\x80.bin", "new.bin"}, cause + "; nothing was written\n"},
        {{"cat", "-o", "out.bin", "a.pzk", "\xF0\x9F\x98\x80.bin"}, cause + "\n"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.arguments[0]);
      ScopedTempDir dir;
      ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", archive));
      ASSERT_TRUE(WriteFileBytes(dir.path + "/new.bin", "new"));
      const ToolRun run = RunToolForStatusWithEnvironment(CompanionProgram(), c.arguments, dir.path, environment);
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(run.errors, c.errors);
      EXPECT_TRUE(ReadFileBytes(dir.path + "/a.pzk") == archive) << "the archive changed";
      EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"a.pzk", "new.bin"}));
    }
  }
}

// Names that differ only in the case of a letter are one file there, as
// "a" and "A" are: the extractor writes the file once, with the second
// entry's data, and says so at the second entry; packing then gives both
// the second one's data.
TEST(CodePageNames, NamesThatDifferInCaseAreOneFile) {
  const struct {
    const char* locale;
    CodePageName lower;
    CodePageName upper;
  } cases[] = {
      {"C.UTF-8", {"caf\xE9", "café.bin"}, {"CAF\xC9", "CAFÉ.bin"}},
      {"C.UTF-8", {"abc", "abc.bin"}, {"ABC", "ABC.bin"}},
      {"ru_RU.UTF-8", {"\xF4\xE0\xE9\xEB", "файл.bin"}, {"\xD4\xC0\xC9\xCB", "ФАЙЛ.bin"}},
      {"ja_JP.UTF-8", {"\x82\x81", "ａ.bin"}, {"\x82\x60", "Ａ.bin"}},
  };
  // C.UTF-8 first: a locale that could not be built skips the rest.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const std::vector<std::string> environment = WineLocale(c.locale);
    SKIP_WITHOUT_LOCALE(environment, c.locale);
    const std::vector<CodePageName> names = {c.lower, c.upper};

    const std::string packed =
        ExtractAndPack(environment, names, {"first", "second"}, {{c.lower.onDisk, "second"}}, {-1, 0});

    EXPECT_TRUE(packed == LayOutArchive(NamedArchive(names, {"second", "second"}))) << "unexpected archive";
  }
}

// In code page 932 a first byte with no second after it is read, with the
// byte after it, as U+30FB: "y\x83.bin" and "y\x84.bin" are both the file
// y・bin. The extractor says so, and pzk check as it does natively with
// --codepage 932.
TEST(CodePageNames, FirstBytesWithoutASecondAreOneFile) {
  const std::vector<std::string> environment = WineLocale("ja_JP.UTF-8");
  SKIP_WITHOUT_LOCALE(environment, "ja_JP.UTF-8");
  const std::vector<CodePageName> names = {{"y\x83", "y\xE3\x83\xBB" "bin"}, {"y\x84", "y\xE3\x83\xBB" "bin"}};

  const std::string packed =
      ExtractAndPack(environment, names, {"first", "second"}, {{names[0].onDisk, "second"}}, {-1, 0});

  EXPECT_TRUE(packed == LayOutArchive(NamedArchive(names, {"second", "second"}))) << "unexpected archive";
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", LayOutArchive(NamedArchive(names, {"first", "second"}))));
  const ToolRun checked =
      RunToolForStatusWithEnvironment(CompanionProgram(), {"check", "a.pzk"}, dir.path, environment);
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_NE(checked.output.find("a.pzk: entry 1 (y\x84.bin): same file name as entry 0, whose file it would replace"),
            std::string::npos)
      << checked.output;
}

// pzk takes the names of one file as the extractor does: cat gives the
// data that the extraction leaves there, remove drops every entry of it.
TEST(CodePageNames, PzkTakesNamesThatDifferInCaseAsOneFile) {
  const std::vector<std::string> environment = WineLocale("C.UTF-8");
  SKIP_WITHOUT_LOCALE(environment, "C.UTF-8");
  const std::vector<CodePageName> names = {{"caf\xE9", "café.bin"}, {"CAF\xC9", "CAFÉ.bin"}, {"other", "other.bin"}};
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", LayOutArchive(NamedArchive(names, {"first", "second", "o"}))));

  RunToolWithEnvironment(CompanionProgram(), {"cat", "-o", "out.bin", "a.pzk", "café.bin"}, dir.path, environment);
  EXPECT_EQ(ReadFileBytes(dir.path + "/out.bin"), "second");
  const ToolRun removed =
      RunToolWithEnvironment(CompanionProgram(), {"remove", "a.pzk", "café.bin"}, dir.path, environment);
  EXPECT_EQ(removed.output, "");
  EXPECT_TRUE(ReadFileBytes(dir.path + "/a.pzk") == LayOutArchive(NamedArchive({names[2]}, {"o"})))
      << "both entries of the file go";
}

}  // namespace
