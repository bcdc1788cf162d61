// Entry names as scripts meet them in pzk: `list --json` writes them as
// UTF-8 text with their exact bytes beside, and `cat` takes a name as
// `list` prints it, or its bytes in hex, and writes to a terminal only when
// told to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/expected_run.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

// ゲーム in UTF-8, the folder that holds an archive in some cases.
const std::string kGameFolder = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";

// The JSON that `list --json` writes for the archive at `archive` (its
// path as JSON text, and its bytes in hex) of one named entry of type 1
// holding one byte, whose name the fields give as JSON.
std::string OneEntryJson(const std::string& archive, const std::string& archiveBytes, const std::string& name,
                         const std::string& bytes, const std::string& problem = "null") {
  return "[\n  {\"archive\": " + archive + ", \"archive_bytes\": \"" + archiveBytes +
         "\", \"problem\": null, \"entries\": [\n"
         "    {\"index\": 0, \"type\": 1, \"creation_type\": 0, \"offset\": 128, \"size\": 1, \"nested\": false, "
         "\"name\": " +
         name + ", \"name_bytes\": " + bytes + ", \"problem\": " + problem + "}\n  ]}\n]\n";
}

// a.pzk in hex.
const char kArchiveBytes[] = "612E707A6B";

std::string OneNamed(const std::string& storedName) {
  return LayOutArchive(BuiltArchive{{0, 1, 0, 0}, {{1, storedName, 0, "x"}}});
}

TEST(PzkNames, ListsNamesAsUtf8TextWithTheirBytes) {
  // ゲーム in code page 932.
  const std::string shiftJis = "\x83\x51\x81\x5B\x83\x80";
  // On Windows the backslash is a separator.
  const std::string refused =
      TestsWindowsPrograms() ? "\"the name leads into a subfolder, which extraction does not make\"" : "null";
  const struct {
    const char* what;
    std::string folder;  // where a.pzk lies, below the test's folder
    std::string storedName;
    std::vector<std::string> arguments;
    Expected expected;
  } cases[] = {
      {"a UTF-8 name", "", "\xC3\xBCn\xC3\xAF", {"list", "--json", "a.pzk"},
       {OneEntryJson("\"a.pzk\"", kArchiveBytes, "\"\xC3\xBCn\xC3\xAF.bin\"", "\"C3BC6EC3AF2E62696E\""), 0, ""}},
      {"a name in code page 1252", "", "caf\xE9", {"list", "--json", "a.pzk"},
       {OneEntryJson("\"a.pzk\"", kArchiveBytes, "\"caf\xC3\xA9.bin\"", "\"636166E92E62696E\""), 0, ""}},
      {"a name in code page 932", "", shiftJis, {"list", "--json", "--codepage", "932", "a.pzk"},
       {OneEntryJson("\"a.pzk\"", kArchiveBytes, "\"" + kGameFolder + ".bin\"", "\"8351815B83802E62696E\""), 0,
        ""}},
      {"quotes, backslashes and control characters escaped", "", "q\"\\\t\x7F\xC2\x85",
       {"list", "--json", "a.pzk"},
       {OneEntryJson("\"a.pzk\"", kArchiveBytes, "\"q\\\"\\\\\\u0009\\u007F\\u0085.bin\"",
                     "\"71225C097FC2852E62696E\"", refused),
        TestsWindowsPrograms() ? 1 : 0, ""}},
      {"an archive in a folder of a UTF-8 name", kGameFolder, "t", {"list", "--json", kGameFolder + "/a.pzk"},
       {OneEntryJson("\"" + kGameFolder + "/a.pzk\"", "E382B2E383BCE383A02F612E707A6B", "\"t.bin\"",
                     "\"742E62696E\""),
        0, ""}},
      {"a code page that is not known", "", "t", {"list", "--json", "--codepage", "65001", "a.pzk"},
       {"", 2, "pzk list: --codepage takes 932, 936, 949, 950 or 1250 to 1258\nTry 'pzk list --help'.\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    const std::string folder = c.folder.empty() ? dir.path : dir.path + "/" + c.folder;
    if (!c.folder.empty()) {
      ASSERT_TRUE(MakeDirectory(folder));
    }
    ASSERT_TRUE(WriteFileBytes(folder + "/a.pzk", OneNamed(c.storedName)));
    ExpectRun(c.arguments, dir.path, c.expected);
  }
}

// Windows programs take no argument that is no UTF-8. A path that is no
// UTF-8 has no text: a script opens it again by its bytes.
TEST(PzkNames, GivesAPathThatIsNoUtf8ByItsBytes) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "a POSIX path of any bytes";
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/caf\xE9.pzk", OneNamed("t")));
  ExpectRun({"list", "--json", "caf\xE9.pzk"}, dir.path,
            {OneEntryJson("null", "636166E92E707A6B", "\"t.bin\"", "\"742E62696E\""), 0, ""});
}

// One entry of each kind of name, each holding its own data.
std::string CatArchive() {
  return LayOutArchive(BuiltArchive{{0, 1, 0, 0},
                                    {{1, "x b", 0, "spaced"},
                                     {1, "\"q", 0, "quoted"},
                                     {1, "caf\xE9", 0, "latin"},
                                     {1, "\xC3\xBCn\xC3\xAF", 0, "utf8"},
                                     {1, "title", 0, "Hello"}}});
}

TEST(PzkNames, CatTakesTheNameAsListPrintsItOrItsBytes) {
  const bool windows = TestsWindowsPrograms();
  const std::string notFound = ": no entry has that file name\n";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    Expected expected;
  } cases[] = {
      {"a quoted name", {"cat", "a.pzk", "\"x b.bin\""}, {"spaced", 0, ""}},
      {"a quoted name with an escape", {"cat", "a.pzk", "\"%22q.bin\""}, {"quoted", 0, ""}},
      {"a name with a space as it is", {"cat", "a.pzk", "x b.bin"}, {"spaced", 0, ""}},
      {"the bytes in hex", {"cat", "--hex", "636166E92E62696E", "a.pzk"}, {"latin", 0, ""}},
      {"the bytes in small hex digits", {"cat", "a.pzk", "--hex=c3bc6ec3af2e62696e"}, {"utf8", 0, ""}},
      {"bytes of no entry", {"cat", "--hex", "00", "a.pzk"}, {"", 2, "pzk: a.pzk: 00" + notFound}},
      // Windows reads the stored names in its ANSI code page (1252 here),
      // as the extractor's files get them; elsewhere names are bytes.
      {"a name in code page 1252 given as text", {"cat", "a.pzk", "caf\xC3\xA9.bin"},
       windows ? Expected{"latin", 0, ""} : Expected{"", 2, "pzk: a.pzk: caf\xC3\xA9.bin" + notFound}},
      {"a UTF-8 name given as text", {"cat", "a.pzk", "\xC3\xBCn\xC3\xAF.bin"},
       windows ? Expected{"", 2, "pzk: a.pzk: \xC3\xBCn\xC3\xAF.bin" + notFound} : Expected{"utf8", 0, ""}},
      {"a UTF-8 name as Windows shows it", {"cat", "a.pzk", "\xC3\x83\xC2\xBCn\xC3\x83\xC2\xAF.bin"},
       windows ? Expected{"utf8", 0, ""}
               : Expected{"", 2, "pzk: a.pzk: \xC3\x83\xC2\xBCn\xC3\x83\xC2\xAF.bin" + notFound}},
      {"a quoted name without its closing quote", {"cat", "a.pzk", "\"x b.bin"},
       {"", 2,
        "pzk cat: a NAME that starts with '\"' is read as quoted, and this one does not end there\n"
        "Try 'pzk cat --help'.\n"}},
      {"text after the closing quote", {"cat", "a.pzk", "\"x\"b.bin"},
       {"", 2,
        "pzk cat: a NAME that starts with '\"' is read as quoted, and this one does not end there\n"
        "Try 'pzk cat --help'.\n"}},
      {"hex that is no bytes", {"cat", "--hex", "7", "a.pzk"},
       {"", 2, "pzk cat: --hex takes the name's bytes, two hex digits each\nTry 'pzk cat --help'.\n"}},
      {"hex and a name", {"cat", "--hex", "74", "a.pzk", "title.bin"},
       {"", 2, "pzk cat: --hex and one archive are needed\nTry 'pzk cat --help'.\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", CatArchive()));
    ExpectRun(c.arguments, dir.path, c.expected);
  }
}

TEST(PzkNames, CatWritesTheBytesToTheFileThatOutputNames) {
  const std::string old = "the old bytes, longer than the new ones";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    Expected expected;
    std::string file;      // what out.bin holds after the run; none when empty
    std::string written;   // the file that the run writes, with what it holds
    std::string contents;
  } cases[] = {
      {"a new file", {"cat", "-o", "new.bin", "a.pzk", "title.bin"}, {"", 0, ""}, old, "new.bin", "Hello"},
      {"an existing file", {"cat", "a.pzk", "title.bin", "-o", "out.bin"}, {"", 0, ""}, "Hello", "", ""},
      {"a file in a folder of a UTF-8 name", {"cat", "-o", kGameFolder + "/t.bin", "a.pzk", "title.bin"},
       {"", 0, ""}, old, kGameFolder + "/t.bin", "Hello"},
      {"standard output", {"cat", "-o", "-", "a.pzk", "title.bin"}, {"Hello", 0, ""}, old, "", ""},
      {"no such entry", {"cat", "-o", "out.bin", "a.pzk", "none.bin"},
       {"", 2, "pzk: a.pzk: none.bin: no entry has that file name\n"}, old, "", ""},
      {"a folder", {"cat", "-o", kGameFolder, "a.pzk", "title.bin"},
       {"", 2, "pzk: " + kGameFolder + ": not a regular file, which -o would replace\n"}, old, "", ""},
      {"a folder that is not there", {"cat", "-o", "none/t.bin", "a.pzk", "title.bin"},
       {"", 2, "pzk: none/t.bin: could not write the file\n"}, old, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ASSERT_TRUE(MakeDirectory(dir.path + "/" + kGameFolder));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", CatArchive()));
    ASSERT_TRUE(WriteFileBytes(dir.path + "/out.bin", old));
    ExpectRun(c.arguments, dir.path, c.expected);
    EXPECT_EQ(ReadFileBytes(dir.path + "/out.bin"), c.file);
    if (!c.written.empty()) {
      EXPECT_EQ(ReadFileBytes(dir.path + "/" + c.written), c.contents);
    }
    // No temporary file is left beside the output.
    std::vector<std::string> names = ListFolder(dir.path);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expectedNames = {"a.pzk", kGameFolder, "out.bin"};
    if (c.written == "new.bin") expectedNames.push_back("new.bin");
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(ListFolder(dir.path + "/" + kGameFolder).size(), c.written.empty() || c.written == "new.bin" ? 0u : 1u);
  }
}

// pzk's standard output on a pseudo-terminal, its standard error in a file.
TerminalRun RunWithOutputOnTerminal(const std::vector<std::string>& arguments, const std::string& folder) {
  return RunOnTerminal(CompanionProgram(), arguments, folder,
                       {TerminalStream::kElsewhere, TerminalStream::kTerminal, TerminalStream::kElsewhere});
}

TEST(PzkNames, CatWritesToATerminalOnlyWhenTold) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "a POSIX pseudo-terminal";
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", CatArchive()));
  const TerminalRun refused = RunWithOutputOnTerminal({"cat", "a.pzk", "title.bin"}, dir.path);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.shown, "");
  EXPECT_EQ(refused.errors,
            "pzk cat: standard output is a terminal; give -o FILE, or -o - to write the bytes there\n");
  const TerminalRun told = RunWithOutputOnTerminal({"cat", "-o", "-", "a.pzk", "title.bin"}, dir.path);
  EXPECT_EQ(told.exitCode, 0);
  EXPECT_EQ(told.shown, "Hello");
  EXPECT_EQ(told.errors, "");
}

}  // namespace
