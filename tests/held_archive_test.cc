// An archive that another program holds open while the Windows compactor
// packs its folder. They run under Wine (scripts/test-windows.sh) and skip
// elsewhere; the other program is the tests' own holder
// (tests/windows_holder/hold_file.cc), named by PZK_FILE_HOLDER.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

const char kOld[] = "the archive before";

const char kPackedLines[] = "\n -> d\n    Packing files...\n\n    > d/f1.bin\n    > d/f2.bin\n";
const char kLeftUnchanged[] = "    Packing stopped, the archive was left unchanged\n";

std::string HolderProgram() {
  const char* holder = std::getenv("PZK_FILE_HOLDER");
  return holder != nullptr ? holder : "";
}

// d/ with f1.bin, f2.bin and its order list, beside the old archive d.pzk.
void WriteScene(const std::string& folder) {
  ASSERT_TRUE(WriteFileBytes(folder + "/d.pzk", kOld));
  ASSERT_TRUE(MakeDirectory(folder + "/d"));
  ASSERT_TRUE(WriteFileBytes(folder + "/d/f1.bin", "first file"));
  ASSERT_TRUE(WriteFileBytes(folder + "/d/f2.bin", "second file"));
  ASSERT_TRUE(WriteFileBytes(folder + "/d/00_OrderList.txt", ExampleList({"f1.bin", "f2.bin"})));
}

std::string PackedArchive() {
  return LayOutArchive(BuiltArchive{{1, 1, 0, 0}, {{0, "f1", 0, "first file"}, {1, "f2", 0, "second file"}}});
}

// Starts the holder on d.pzk in `folder` (Wine's drive Z: is the Linux
// root) and waits until it holds the file.
PipedProgram HoldArchive(const std::string& folder, const char* sharing) {
  PipedProgram holder = StartPiped(HolderProgram(), {"Z:" + folder + "/d.pzk", sharing}, folder);
  EXPECT_EQ(ReadPipedLine(holder), "held");
  return holder;
}

// An archive that stays held while the compactor runs is left as it was,
// and the console says so: held without any sharing it cannot be opened
// for writing; held without delete sharing nothing can take its name.
TEST(HeldArchive, IsLeftUnchangedAndTheConsoleSaysSo) {
  if (!TestsWindowsPrograms()) GTEST_SKIP() << "for the Windows programs";
  ASSERT_FALSE(HolderProgram().empty()) << "PZK_FILE_HOLDER names no holder";
  const struct {
    const char* sharing;
    std::string console;
  } cases[] = {
      {"exclusive", std::string("\n -> d\n    Error: Could not create .pzk file\n") + kLeftUnchanged},
      {"no-delete", std::string(kPackedLines) + "    Error: Could not write .pzk file\n" + kLeftUnchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sharing);
    ScopedTempDir dir;
    WriteScene(dir.path);
    PipedProgram holder = HoldArchive(dir.path, c.sharing);

    ToolRun run = RunTool(CompactorProgram(), {"d"}, dir.path);

    EXPECT_EQ(FinishPiped(&holder), 0);
    EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {c.console}));
    EXPECT_EQ(ReadFileBytes(dir.path + "/d.pzk"), kOld);
    EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"d", "d.pzk"}));
  }
}

// A program that holds the archive for a moment, as an antivirus or an
// indexer may hold a file that just changed, only delays the rename.
TEST(HeldArchive, ARenameIsTriedAgainWhileTheArchiveIsHeldForAMoment) {
  if (!TestsWindowsPrograms()) GTEST_SKIP() << "for the Windows programs";
  ASSERT_FALSE(HolderProgram().empty()) << "PZK_FILE_HOLDER names no holder";
  ScopedTempDir dir;
  WriteScene(dir.path);
  PipedProgram holder = HoldArchive(dir.path, "no-delete");
  std::atomic<bool> packed{false};
  ToolRun run;
  std::thread packing([&] {
    run = RunTool(CompactorProgram(), {"d"}, dir.path);
    packed = true;
  });
  // Released half a second after the temporary file appears: the archive
  // is still held when the packing first tries to rename it.
  const auto packingStarted = [&] {
    for (const std::string& name : ListFolder(dir.path)) {
      if (name.compare(0, 14, "d.pzk.packing.") == 0) return true;
    }
    return false;
  };
  while (!packed && !packingStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(FinishPiped(&holder), 0);
  packing.join();

  EXPECT_EQ(run.output, ExpectedConsole(kCompactorBanner, {kPackedLines}));
  EXPECT_TRUE(ReadFileBytes(dir.path + "/d.pzk") == PackedArchive()) << "the archive was not replaced";
  EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"d", "d.pzk"}));
}

}  // namespace
