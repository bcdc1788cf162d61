// The extractor, run on archives that each test builds.
#include <gtest/gtest.h>

#include <string>

#include "archive_builder.h"
#include "run_tool.h"
#include "test_files.h"

namespace {

const char kListHead[] =
    "; Offset - Value\r\n"
    "00000004 00000001 \r\n"
    "00000008 00000001 \r\n"
    "0000000C 00000000 \r\n"
    "00000014 00000000 \r\n"
    "; List (Type - Creation type (0 = From archieve | Non-0 = Created) - Filename)\r\n";

BuiltArchive WorkedExample() {
  return BuiltArchive{{1, 1, 0, 0},
                      {{0x10, "title", 0, "Hello"}, {0x20, "", 0x80000000u, "xyz"}}};
}

TEST(Extractor, UnpacksTheWorkedExample) {
  ScopedTempDir dir;
  const std::string archive = LayOutArchive(WorkedExample());
  ASSERT_EQ(archive.size(), 384u);
  ASSERT_TRUE(WriteFileBytes(dir.path + "/sample.pzk", archive));

  ToolRun run = RunTool(ExtractorProgram(), {"sample.pzk"}, dir.path);

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, ExpectedConsole(kExtractorBanner,
                                        {"\n -> sample.pzk\n"
                                         "    Extracting:\n\n"
                                         "    > title.bin\n"
                                         "    > Unknown00000001.bin\n"}));
  const std::string list = ReadFileBytes(dir.path + "/sample/00_OrderList.txt");
  EXPECT_EQ(list, std::string(".pzk\r\n") + kListHead +
                      "00000010 0 title.bin \r\n"
                      "00000020 80000000 Unknown00000001.bin \r\n");
  EXPECT_EQ(list.size(), 247u);
  EXPECT_EQ(ReadFileBytes(dir.path + "/sample/title.bin"), "Hello");
  EXPECT_EQ(ReadFileBytes(dir.path + "/sample/Unknown00000001.bin"), "xyz");
  EXPECT_EQ(ListFolder(dir.path + "/sample"),
            (std::vector<std::string>{"00_OrderList.txt", "Unknown00000001.bin", "title.bin"}));
  EXPECT_EQ(ReadFileBytes(dir.path + "/sample.pzk"), archive);
}

TEST(Extractor, WithoutArgumentsShowsTheHint) {
  ScopedTempDir dir;
  ToolRun run = RunTool(ExtractorProgram(), {}, dir.path);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output,
            ExpectedConsole(kExtractorBanner,
                            {"\n -> Drag and drop .pzk ( DOR) files onto this application\n"}));
}

}  // namespace
