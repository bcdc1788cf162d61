// Two writers of one archive at once: the first holds the archive from
// before it reads it until its new archive is in place, slowed down there
// by the fault shim (its flush stalls), and the second, run meanwhile,
// refuses with one line and changes nothing. The result is the first's
// alone, whether the archive is replaced by a rename or, hard-linked,
// rewritten in place: no change is lost and none is mixed with another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

std::string Archive(const std::string& a, const std::string& b) {
  return LayOutArchive({{1, 1, 0, 0}, {{0, "a", 0, a}, {1, "b", 0, b}}});
}

// d.pzk holds a and b; the folder d/ has b edited, for the compactor; the
// puts bring new bytes for a or for b, and the folder mod/ for both.
void WriteScene(const std::string& folder, bool linked) {
  ASSERT_TRUE(WriteFileBytes(folder + "/d.pzk", Archive("a-old", "b-old")));
  if (linked) {
    ASSERT_EQ(link((folder + "/d.pzk").c_str(), (folder + "/other.pzk").c_str()), 0);
  }
  ASSERT_TRUE(MakeDirectory(folder + "/d"));
  ASSERT_TRUE(WriteFileBytes(folder + "/d/a.bin", "a-old"));
  ASSERT_TRUE(WriteFileBytes(folder + "/d/b.bin", "b-packed"));
  ASSERT_TRUE(WriteFileBytes(folder + "/d/00_OrderList.txt", ExampleList({"a.bin", "b.bin"})));
  ASSERT_TRUE(WriteFileBytes(folder + "/new-a.bin", "a-put"));
  ASSERT_TRUE(WriteFileBytes(folder + "/new-b.bin", "b-put"));
  ASSERT_TRUE(MakeDirectory(folder + "/mod"));
  ASSERT_TRUE(WriteFileBytes(folder + "/mod/a.bin", "a-mod"));
  ASSERT_TRUE(WriteFileBytes(folder + "/mod/b.bin", "b-mod"));
}

enum class Writer { kPutA, kPutB, kPutFrom, kCompactor };

std::string ProgramOf(Writer writer) { return writer == Writer::kCompactor ? CompactorProgram() : CompanionProgram(); }

std::vector<std::string> ArgumentsOf(Writer writer) {
  switch (writer) {
    case Writer::kPutA: return {"put", "d.pzk", "a.bin", "new-a.bin"};
    case Writer::kPutB: return {"put", "d.pzk", "b.bin", "new-b.bin"};
    case Writer::kPutFrom: return {"put", "d.pzk", "--from", "mod"};
    default: return {"d"};
  }
}

std::string WrittenBy(Writer writer) {
  switch (writer) {
    case Writer::kPutA: return Archive("a-put", "b-old");
    case Writer::kPutB: return Archive("a-old", "b-put");
    case Writer::kPutFrom: return Archive("a-mod", "b-mod");
    default: return Archive("a-old", "b-packed");
  }
}

// What the writer that meets the other's lock says, and its exit status.
ToolRun RefusalOf(Writer writer, const std::string& folder = "d") {
  if (writer == Writer::kCompactor) {
    return {ExpectedConsole(kCompactorBanner,
                            {"\n -> " + folder + "\n    Error: The .pzk file is in use by another program\n" +
                             "    Packing stopped, the archive was left unchanged\n"}),
            1, ""};
  }
  return {"", 2, "pzk: d.pzk: the archive is in use by another program; nothing was written\n"};
}

TEST(OneWriter, ASecondWriterMeetsTheFirstsLockAndChangesNothing) {
  if (FaultShimPath().empty()) GTEST_SKIP() << "needs the fault shim";
  const struct {
    Writer first;
    Writer second;
    bool linked;  // rewritten in place, for a rename would split the names
  } cases[] = {
      {Writer::kPutA, Writer::kPutB, false},
      {Writer::kPutA, Writer::kPutB, true},
      {Writer::kCompactor, Writer::kPutB, false},
      {Writer::kPutA, Writer::kCompactor, true},
      // Many changes in one pass hold the archive as one does.
      {Writer::kPutFrom, Writer::kPutB, false},
      {Writer::kPutFrom, Writer::kPutA, true},
      {Writer::kCompactor, Writer::kPutFrom, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ArgumentsOf(c.first).back() + " then " + ArgumentsOf(c.second).back() + (c.linked ? ", in place" : ""));
    ScopedTempDir dir;
    ScopedTempDir traces;
    WriteScene(dir.path, c.linked);
    const std::string trace = traces.path + "/first";
    ToolRun first;
    std::thread firstRun([&] {
      first = RunToolWithFault(ProgramOf(c.first), ArgumentsOf(c.first), dir.path, "fsync:1:stall", "", trace);
    });
    // The first has read the archive and writes its new one; its flush
    // holds it there for a second and a half.
    while (!TraceShowsWriting(trace)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const ToolRun second = RunToolForStatus(ProgramOf(c.second), ArgumentsOf(c.second), dir.path);
    firstRun.join();

    const ToolRun refused = RefusalOf(c.second);
    EXPECT_EQ(second.output, refused.output);
    EXPECT_EQ(second.errors, refused.errors);
    EXPECT_EQ(second.exitCode, refused.exitCode);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(ReadFileBytes(dir.path + "/d.pzk") == WrittenBy(c.first)) << "not the first writer's archive";
    if (c.linked) {
      EXPECT_TRUE(ReadFileBytes(dir.path + "/other.pzk") == WrittenBy(c.first)) << "the link was split";
    }
  }
}

}  // namespace

namespace {

// The extractor, slowed down after it has read the archive's table and
// before it copies the entries' data, while another folder is packed into
// a hard link of the archive, in place: the packing meets the extractor's
// lock and changes nothing, and the extraction gives the archive it read.
TEST(OneWriter, AnArchiveBeingExtractedIsNotRewrittenUnderTheExtractor) {
  if (FaultShimPath().empty()) GTEST_SKIP() << "needs the fault shim";
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.path + "/d.pzk", Archive("a-old", "b-old")));
  ASSERT_EQ(link((dir.path + "/d.pzk").c_str(), (dir.path + "/e.pzk").c_str()), 0);
  ASSERT_TRUE(MakeDirectory(dir.path + "/e"));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/e/a.bin", "a-packed-longer"));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/e/b.bin", "b-packed-longer"));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/e/00_OrderList.txt", ExampleList({"a.bin", "b.bin"})));
  ToolRun extraction;
  std::thread extracting([&] {
    // Reads 1 to 3 are the header and the table, 4 on the entries' names.
    extraction = RunToolWithFault(ExtractorProgram(), {"d.pzk"}, dir.path, "read:5:stall");
  });
  // Its order list is made once the table is read.
  while (!PathExists(dir.path + "/d/00_OrderList.txt")) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const ToolRun packing = RunToolForStatus(CompactorProgram(), {"e"}, dir.path);
  extracting.join();

  EXPECT_EQ(packing.output, RefusalOf(Writer::kCompactor, "e").output);
  EXPECT_TRUE(ReadFileBytes(dir.path + "/d.pzk") == Archive("a-old", "b-old")) << "the archive was rewritten";
  EXPECT_EQ(extraction.exitCode, 0) << extraction.output;
  EXPECT_EQ(ReadFileBytes(dir.path + "/d/a.bin"), "a-old");
  EXPECT_EQ(ReadFileBytes(dir.path + "/d/b.bin"), "b-old");
}

}  // namespace
