// pzk's text where a user reads it: a console window shows the paths that
// the user gave as given and the names from archives as the ANSI code page
// reads them, on standard output and on standard error alike. Wine shows a
// Windows program's console on the terminal that it runs on, in UTF-8; a
// POSIX terminal gets the bytes as they are.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

TEST(PzkConsole, ShowsPathsAsGivenAndNamesInTheAnsiCodePage) {
  ScopedTempDir dir;
  ASSERT_TRUE(MakeDirectory(dir.path + "/ゲーム"));
  // E9 is é in code page 1252, Wine's by the tests' locale.
  const BuiltArchive archive{{0, 1, 0, 0}, {{0x10, "caf\xE9", 0, "x"}}};
  ASSERT_TRUE(WriteFileBytes(dir.path + "/ゲーム/a.pzk", LayOutArchive(archive)));
  const std::string name = TestsWindowsPrograms() ? "caf\xC3\xA9.bin" : "caf\xE9.bin";
  const std::string missing = "pzk: ゲーム/b.pzk: could not open the file\n";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    bool outputOnTerminal;
    std::string shown;
    int exitCode;
  } cases[] = {
      {"a list", {"list", "ゲーム/a.pzk", "ゲーム/a.pzk"}, true,
       "ゲーム/a.pzk:\n0 00000010 00000080 1 - " + name + "\n\nゲーム/a.pzk:\n0 00000010 00000080 1 - " + name + "\n", 0},
      {"a failure, with the output on the terminal", {"check", "ゲーム/b.pzk"}, true, missing, 2},
      {"a failure, with the output in a file", {"check", "ゲーム/b.pzk"}, false, missing, 2},
      {"a failure among the lines", {"list", "ゲーム/a.pzk", "ゲーム/b.pzk"}, true,
       "ゲーム/a.pzk:\n0 00000010 00000080 1 - " + name + "\n\n" + missing, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TerminalStream output = c.outputOnTerminal ? TerminalStream::kTerminal : TerminalStream::kElsewhere;
    const TerminalRun run = RunOnTerminal(CompanionProgram(), c.arguments, dir.path,
                                          {TerminalStream::kElsewhere, output, TerminalStream::kTerminal});
    EXPECT_NE(run.shown.find(c.shown), std::string::npos) << run.shown;
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
}

}  // namespace
