// pzk check as a script meets it: every problem of an entry, the exit
// status of each subcommand for each kind of file, and the progress line
// that a large check draws on a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

const uint32_t kUnnamed = 0x80000000u;

// A 300-byte archive of one entry whose stored name starts at `nameWord`
// past the table and whose data lie at `dataOffset`; `tail` follows the
// record.
std::string OneEntry(uint32_t dataOffset, uint32_t dataSize, uint32_t nameWord, const std::string& tail) {
  return WithLength(OneRecord(300, dataOffset, dataSize, nameWord, tail), 300);
}

TEST(PzkCheck, ReportsEveryProblemOfAnEntry) {
  const struct {
    const char* what;
    std::string archive;
    std::string output;
  } cases[] = {
      {"the name and the data past the end", OneEntry(0x1000, 16, 0x100, ""),
       "a.pzk: entry 0 (?): the name runs past the end of the file\n"
       "a.pzk: entry 0 (?): the data run past the end of the file\n"
       "a.pzk: round trip: the extraction would stop at entry 0 (?)\n"
       "a.pzk: 2 problems, extracting and packing cannot be done\n"},
      {"the data past the end, a name that leads out of the folder", OneEntry(0x7FFFFFF0, 0x100, 0, "../up" + std::string(1, '\0')),
       "a.pzk: entry 0 (../up.bin): the data run past the end of the file\n"
       "a.pzk: entry 0 (../up.bin): the name leads out of the folder\n"
       "a.pzk: round trip: the extraction would stop at entry 0 (../up.bin)\n"
       "a.pzk: 2 problems, extracting and packing cannot be done\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/a.pzk", c.archive));
    const ToolRun run = RunToolForStatus(CompanionProgram(), {"check", "a.pzk"}, dir.path);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "");
  }
}

// 2 when the file cannot be read as an archive at all, 1 for an archive
// with a problem, 0 for a clean one; for diff, the file is the archive
// that packing the folder (extracted from a clean one) would replace.
TEST(PzkCheck, ExitStatusesOfEverySubcommand) {
  const std::string clean = LayOutArchive(WorkedExample());
  std::string dataPastEnd = clean;
  PutWord(dataPastEnd, 28 + 16 + 8, 0x1000);  // the size of entry 1, Unknown00000001.bin
  const struct {
    const char* what;
    std::string archive;
    const char* entry;  // the file name that cat asks for
    int list, check, cat, diff;
  } cases[] = {
      {"no archive", " DOr" + std::string(24, '\0'), "title.bin", 2, 2, 2, 2},
      {"an entry table past the end", MakeHeader(0x7FFFFFFF, 100) + std::string(72, '\0'), "title.bin", 2, 2, 2, 2},
      {"an entry's data past the end", dataPastEnd, "Unknown00000001.bin", 1, 1, 1, 1},
      {"a clean archive", clean, "Unknown00000001.bin", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.path + "/sample.pzk", clean));
    RunTool(ExtractorProgram(), {"sample.pzk"}, dir.path);
    ASSERT_TRUE(WriteFileBytes(dir.path + "/sample.pzk", c.archive));
    const struct {
      std::vector<std::string> arguments;
      int exitCode;
    } runs[] = {
        {{"list", "sample.pzk"}, c.list},
        {{"check", "sample.pzk"}, c.check},
        {{"cat", "sample.pzk", c.entry}, c.cat},
        {{"diff", "sample"}, c.diff},
    };
    for (const auto& r : runs) {
      SCOPED_TRACE(r.arguments[0]);
      const ToolRun run = RunToolForStatus(CompanionProgram(), r.arguments, dir.path);
      EXPECT_EQ(run.exitCode, r.exitCode) << run.output << run.errors;
      // What could not be done is told on standard error; diff tells it
      // among its findings.
      if (r.exitCode == 2 && r.arguments[0] != "diff") {
        EXPECT_EQ(run.errors.compare(0, 17, "pzk: sample.pzk: "), 0) << run.errors;
      }
    }
  }
}

// A million unnamed, empty entries in the tools' own layout: every part of
// the check has work for more than a moment.
std::string MillionEntries() {
  const uint32_t count = 1000000;
  const uint32_t tableEnd = 28 + 16 * count;
  const uint32_t end = (tableEnd + 127) / 128 * 128;
  std::string bytes = MakeHeader(count, end);
  bytes.reserve(end);
  for (uint32_t index = 0; index < count; ++index) AppendRecord(bytes, 1, end, 0, kUnnamed);
  for (std::size_t at = 0; bytes.size() < end; ++at) bytes += "PAD128"[at % 6];
  return bytes;
}

// The line is drawn on standard error when that is a terminal; standard
// output, a file here, gets the verdict alone.
TEST(PzkCheck, DrawsProgressOnATerminal) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/big.pzk", MillionEntries()));
  const TerminalRun run = RunOnTerminal(CompanionProgram(), {"check", "big.pzk"}, dir.path,
                                        {TerminalStream::kElsewhere, TerminalStream::kElsewhere, TerminalStream::kTerminal});
  EXPECT_EQ(run.output, "big.pzk: clean\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.shown.find("pzk: "), std::string::npos) << run.shown;
  EXPECT_NE(run.shown.find(" big.pzk: "), std::string::npos) << run.shown;
  EXPECT_NE(run.shown.find(" of 1000000 entries"), std::string::npos) << run.shown;
  EXPECT_NE(run.shown.find(": 1000000 of 1000000 entries"), std::string::npos) << run.shown;
}

}  // namespace
