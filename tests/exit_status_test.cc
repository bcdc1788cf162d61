// The exit status of the extractor and the compactor, as a script reads it
// (`set -e`, `&&`, `if`): 0 when every argument was handled, 1 when any
// of them printed an error line, whichever argument it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

// good.pzk extracts; stops.pzk stops at its entry, whose data run past the
// end of the file. The folder packs/ packs; short/ lists a missing file.
void WriteScene(const std::string& dir) {
  ASSERT_TRUE(WriteFileBytes(dir + "/good.pzk", LayOutArchive(WorkedExample())));
  ASSERT_TRUE(WriteFileBytes(dir + "/stops.pzk", OneRecord(47, 44, 100, 0x80000000u, "abc")));
  ASSERT_TRUE(MakeDirectory(dir + "/packs"));
  ASSERT_TRUE(WriteFileBytes(dir + "/packs/00_OrderList.txt", PlainList("00000001 0 one.bin \r\n")));
  ASSERT_TRUE(WriteFileBytes(dir + "/packs/one.bin", "1"));
  ASSERT_TRUE(MakeDirectory(dir + "/short"));
  ASSERT_TRUE(WriteFileBytes(dir + "/short/00_OrderList.txt", PlainList("00000001 0 gone.bin \r\n")));
}

TEST(ExitStatus, IsOneWhenAnyArgumentFailed) {
  const std::string extractor = ExtractorProgram();
  const std::string compactor = CompactorProgram();
  const struct {
    const char* what;
    std::string program;
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {"extractor, no argument", extractor, {}, 0},
      {"extractor, an archive", extractor, {"good.pzk"}, 0},
      {"extractor, two archives", extractor, {"good.pzk", "./good.pzk"}, 0},
      {"extractor, a missing file", extractor, {"missing.pzk"}, 1},
      {"extractor, a stop at an entry", extractor, {"stops.pzk"}, 1},
      {"extractor, a failure before an archive", extractor, {"missing.pzk", "good.pzk"}, 1},
      {"extractor, a failure after an archive", extractor, {"good.pzk", "stops.pzk"}, 1},
      {"compactor, no argument", compactor, {}, 0},
      {"compactor, a folder", compactor, {"packs"}, 0},
      {"compactor, a folder without an order list", compactor, {"missing"}, 1},
      {"compactor, a stop at a listed file", compactor, {"short"}, 1},
      {"compactor, a failure before a folder", compactor, {"missing", "packs"}, 1},
      {"compactor, a failure after a folder", compactor, {"packs", "short"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    WriteScene(dir.path);

    const ToolRun run = RunToolForStatus(c.program, c.arguments, dir.path);

    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_EQ(PrintsAnErrorLine(run.output), c.exitCode == 1) << run.output;
  }
}

}  // namespace
