// The Windows programs on paths that no ANSI code page spells, on paths
// past 260 characters, and on the forms in which a user gives a path. They
// run under Wine (scripts/test-windows.sh) and skip elsewhere.
//
// Wine maps Windows names to Linux ones in UTF-8: a folder made here as
// "ゲーム" is "ゲーム" to the program, and an entry name stored as the byte
// E9 (é in code page 1252, Wine's default) becomes the file "é".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

// How the argument spells the path `relative` below the test's folder.
enum class Form {
  kRelative,           // ゲーム/d.pzk
  kRelativeBackslash,  // ゲーム\d.pzk
  kAbsolute,           // Z:/tmp/.../ゲーム/d.pzk
  kAbsoluteBackslash,  // Z:\tmp\...\ゲーム\d.pzk
  kLongForm,           // \\?\Z:\tmp\...\ゲーム\d.pzk
};

std::string WithBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string Spell(Form form, const std::string& base, const std::string& relative) {
  // Wine's drive Z: is the Linux root.
  const std::string absolute = "Z:" + base + "/" + relative;
  switch (form) {
    case Form::kRelative: return relative;
    case Form::kRelativeBackslash: return WithBackslashes(relative);
    case Form::kAbsolute: return absolute;
    case Form::kAbsoluteBackslash: return WithBackslashes(absolute);
    case Form::kLongForm: return "\\\\?\\" + WithBackslashes(absolute);
  }
  return relative;
}

// Wine turns a Linux argument into the Windows command line by the locale.
ToolRun RunUnderUtf8(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder) {
  return RunToolWithEnvironment(program, arguments, workingFolder, {"LC_ALL=C.UTF-8"});
}

// "title" is ASCII, "caf" and E9 the ANSI spelling of "café".
BuiltArchive NamedInAnsi() {
  return BuiltArchive{{1, 1, 0, 0},
                      {{0x10, "title", 0, "Hello"}, {0x11, "caf\xE9", 0, "cafe data"},
                       {0x20, "", 0x80000000u, "xyz"}}};
}

const char kPrintedEntries[] = "    > title.bin\n    > caf\xE9.bin\n    > Unknown00000002.bin\n";

const char kListedEntries[] =
    "00000010 0 title.bin \r\n"
    "00000011 0 caf\xE9.bin \r\n"
    "00000020 80000000 Unknown00000002.bin \r\n";

// Extracts the archive `parent` + `stem` + ".pzk" (below `base`) through
// the argument of `form`, checks the console, the folder and its files,
// then packs the folder back through the same form and checks that the
// archive came back byte for byte.
void ExtractAndPack(const std::string& base, const std::string& parent, Form form,
                    const std::string& stem = "d") {
  const std::string archive = LayOutArchive(NamedInAnsi());
  const std::string archivePath = parent + stem + ".pzk";
  const std::string folderPath = parent + stem;
  ASSERT_TRUE(WriteFileBytes(base + "/" + archivePath, archive));
  const std::string argument = Spell(form, base, archivePath);
  SCOPED_TRACE(argument);

  ToolRun extraction = RunUnderUtf8(ExtractorProgram(), {argument}, base);

  EXPECT_EQ(extraction.output,
            ExpectedConsole(kExtractorBanner, {EchoLine(argument) + kExtracting + kPrintedEntries}));
  const std::string folder = base + "/" + folderPath;
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"00_OrderList.txt", "Unknown00000002.bin",
                                                          "caf\xC3\xA9.bin", "title.bin"}));
  EXPECT_EQ(ReadFileBytes(folder + "/title.bin"), "Hello");
  EXPECT_EQ(ReadFileBytes(folder + "/caf\xC3\xA9.bin"), "cafe data");
  EXPECT_EQ(ReadFileBytes(folder + "/Unknown00000002.bin"), "xyz");
  // The list keeps the names as the archive stores them.
  EXPECT_EQ(ReadFileBytes(folder + "/00_OrderList.txt"),
            std::string(".pzk\r\n") + kExampleListHead + kListedEntries);

  ASSERT_EQ(std::remove((base + "/" + archivePath).c_str()), 0);
  const std::string folderArgument = Spell(form, base, folderPath);

  ToolRun packing = RunUnderUtf8(CompactorProgram(), {folderArgument}, base);

  // Each file line is the folder as given, '/' and the name in its bytes.
  EXPECT_EQ(packing.output,
            ExpectedConsole(kCompactorBanner,
                            {PackedBlock(folderArgument, {"title.bin", "caf\xE9.bin", "Unknown00000002.bin"})}));
  EXPECT_TRUE(ReadFileBytes(base + "/" + archivePath) == archive) << "the archive changed";
  EXPECT_EQ(ListFolder(base + "/" + parent), (std::vector<std::string>{stem, stem + ".pzk"}));
}

TEST(WindowsPaths, FoldersNamedInOtherScripts) {
  if (!TestsWindowsPrograms()) GTEST_SKIP() << "for the Windows programs";
  const struct {
    const char* folder;
    Form form;
  } cases[] = {
      {"ゲーム", Form::kRelative},         {"Игры", Form::kRelativeBackslash},
      {"遊戲", Form::kAbsolute},           {"ゲーム", Form::kAbsoluteBackslash},
      {"Игры", Form::kLongForm},
  };
  for (const auto& c : cases) {
    ScopedTempDir dir;
    ASSERT_TRUE(MakeDirectory(dir.path + "/" + c.folder));
    ExtractAndPack(dir.path, std::string(c.folder) + "/", c.form);
  }
}

// A step that ends in a space or a dot is a name of its own, as it is in
// the long form that every path is given in: the archive "data .pzk" has
// the folder "data ", its files are made there, and it packs back into
// "data .pzk". The system's usual reading would drop the space from one
// path and keep it in another.
TEST(WindowsPaths, StepsThatEndInASpaceOrADot) {
  if (!TestsWindowsPrograms()) GTEST_SKIP() << "for the Windows programs";
  const struct {
    const char* parent;  // a folder below the test's, "" for none
    const char* stem;    // the archive's name without ".pzk", its folder's name
    Form form;
  } cases[] = {
      {"", "data ", Form::kRelative},         {"", "data.", Form::kAbsoluteBackslash},
      {"", "data . ", Form::kRelativeBackslash}, {"Mods ", "d", Form::kRelative},
      {"Mods.", "data ", Form::kAbsolute},    {"Mods. ", "d.", Form::kLongForm},
  };
  for (const auto& c : cases) {
    ScopedTempDir dir;
    std::string parent;
    if (*c.parent != '\0') {
      parent = std::string(c.parent) + "/";
      ASSERT_TRUE(MakeDirectory(dir.path + "/" + parent));
    }
    ExtractAndPack(dir.path, parent, c.form, c.stem);
  }
}

// "." and ".." name the folder by where it is: the archive's name comes
// from the folder's full path, which Windows gives in UTF-16, and keeps a
// space that ends the folder's name. (Wine starts no program in a folder
// whose name ends in a space: ".." reaches that one from a folder inside.)
TEST(WindowsPaths, PacksTheFolderThatItRunsIn) {
  if (!TestsWindowsPrograms()) GTEST_SKIP() << "for the Windows programs";
  const struct {
    const char* stem;   // the archive's name without ".pzk", its folder's name
    const char* inside;  // where the compactor runs, below the folder
    const char* folder;  // the argument
  } cases[] = {{"d", "", "."}, {"data ", "/x", ".."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    ScopedTempDir dir;
    const std::string parent = dir.path + "/ゲーム";
    const std::string archivePath = parent + "/" + c.stem + ".pzk";
    ASSERT_TRUE(MakeDirectory(parent));
    const std::string archive = LayOutArchive(NamedInAnsi());
    ASSERT_TRUE(WriteFileBytes(archivePath, archive));
    RunUnderUtf8(ExtractorProgram(), {std::string(c.stem) + ".pzk"}, parent);
    ASSERT_EQ(std::remove(archivePath.c_str()), 0);
    const std::string workingFolder = parent + "/" + c.stem + c.inside;
    ASSERT_TRUE(FolderExists(workingFolder) || MakeDirectory(workingFolder));

    ToolRun packing = RunUnderUtf8(CompactorProgram(), {c.folder}, workingFolder);

    std::string printed;
    for (const char* name : {"title.bin", "caf\xE9.bin", "Unknown00000002.bin"}) {
      printed += std::string("    > ") + c.folder + "/" + name + "\n";
    }
    EXPECT_EQ(packing.output,
              ExpectedConsole(kCompactorBanner, {EchoLine(c.folder) + "    Packing files...\n\n" + printed}));
    EXPECT_TRUE(ReadFileBytes(archivePath) == archive) << "the archive changed";
  }
}

// A quoted path that ends in a backslash, as a shell's completion writes
// it ("C:\My Mods\data\"), reaches the program with a '"' for its last
// separator: the C runtime reads \" as a quote. No name holds '"', so one
// that ends an argument is read as the separator it stood for; one inside
// an argument stays, and the path names nothing.
TEST(WindowsPaths, AQuoteThatEndsAnArgumentIsItsSeparator) {
  if (!TestsWindowsPrograms()) GTEST_SKIP() << "for the Windows programs";
  const std::string listNotOpened = "    Error: Could not open \"00_OrderList.txt\"\n";
  for (const Form form : {Form::kRelativeBackslash, Form::kAbsoluteBackslash, Form::kLongForm}) {
    ScopedTempDir dir;
    ASSERT_TRUE(MakeDirectory(dir.path + "/My Mods"));
    const std::string archive = LayOutArchive(NamedInAnsi());
    ASSERT_TRUE(WriteFileBytes(dir.path + "/My Mods/data.pzk", archive));
    RunUnderUtf8(ExtractorProgram(), {"My Mods/data.pzk"}, dir.path);
    ASSERT_EQ(std::remove((dir.path + "/My Mods/data.pzk").c_str()), 0);
    const std::string folder = Spell(form, dir.path, "My Mods/data");
    SCOPED_TRACE(folder);

    ToolRun packing = RunUnderUtf8(CompactorProgram(), {folder + "\"", "My Mods\\da\"ta"}, dir.path);

    std::string printed;
    for (const char* name : {"title.bin", "caf\xE9.bin", "Unknown00000002.bin"}) {
      printed += "    > " + folder + "/" + name + "\n";
    }
    EXPECT_EQ(packing.output,
              ExpectedConsole(kCompactorBanner, {EchoLine(folder + "\\") + "    Packing files...\n\n" + printed,
                                                 EchoLine("My Mods\\da\"ta") + listNotOpened}));
    EXPECT_TRUE(ReadFileBytes(dir.path + "/My Mods/data.pzk") == archive) << "the archive changed";
  }
}

// The system's old limit is 260 characters for a whole path; only the
// tools' 1023-byte path buffer limits them now.
TEST(WindowsPaths, FolderPathsPast260Characters) {
  if (!TestsWindowsPrograms()) GTEST_SKIP() << "for the Windows programs";
  for (const Form form : {Form::kRelative, Form::kAbsoluteBackslash}) {
    ScopedTempDir dir;
    // Ten levels of 60 characters and a separator, in ASCII, so that only
    // the length stands in the way.
    std::string chain;
    for (char level = 'a'; level < 'a' + 10; ++level) {
      chain += std::string(60, level) + "/";
      ASSERT_TRUE(MakeDirectory(dir.path + "/" + chain));
    }
    ExtractAndPack(dir.path, chain, form);
  }
}

// pzk diff reads such folders too, and a folder whose name ends in a dot,
// which the system's usual reading would drop: the file that the order
// list does not name is found there.
TEST(WindowsPaths, DiffReadsFoldersPast260CharactersOrEndingInADot) {
  if (!TestsWindowsPrograms()) GTEST_SKIP() << "for the Windows programs";
  std::string chain;
  for (char level = 'a'; level < 'a' + 10; ++level) chain += std::string(60, level) + "/";
  for (const std::string& parent : {chain, std::string("Mods./")}) {
    SCOPED_TRACE(parent.size());
    ScopedTempDir dir;
    for (std::size_t at = parent.find('/'); at != std::string::npos; at = parent.find('/', at + 1)) {
      ASSERT_TRUE(MakeDirectory(dir.path + "/" + parent.substr(0, at)));
    }
    ASSERT_TRUE(WriteFileBytes(dir.path + "/" + parent + "d.pzk", LayOutArchive(NamedInAnsi())));
    RunUnderUtf8(ExtractorProgram(), {parent + "d.pzk"}, dir.path);
    ASSERT_TRUE(WriteFileBytes(dir.path + "/" + parent + "d/notes.txt", "mine"));

    const ToolRun diff = RunToolForStatus(CompanionProgram(), {"diff", parent + "d"}, dir.path);

    EXPECT_EQ(diff.output, parent + "d: file notes.txt: not listed, packing leaves it out\n" + parent +
                               "d: packing would write the same bytes to " + parent + "d.pzk\n");
    EXPECT_EQ(diff.errors, "");
    EXPECT_EQ(diff.exitCode, 0);
  }
}

}  // namespace
