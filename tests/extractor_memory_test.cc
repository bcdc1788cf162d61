// ExtractFile when the heap has no room for the archive: the one failure
// that a run of the built program cannot bring about on demand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extractor/extract_file.h"
#include "model/buffers/path_buffer.h"
#include "model/buffers/byte_buffer.h"
#include "tests/support/archive_builder.h"
#include "tests/support/exhausted_heap.h"
#include "tests/support/test_files.h"

namespace {

TEST(ExtractFile, CreatesNothingWhenTheArchiveDoesNotFitInMemory) {
  ScopedTempDir dir;
  const std::string archive = dir.path + "/h.pzk";
  ASSERT_TRUE(WriteFileBytes(archive, MakeHeader(0, 28)));
  ASSERT_LT(archive.size(), kPathBufferSize);
  char path[kPathBufferSize];
  std::memcpy(path, archive.c_str(), archive.size() + 1);

  SetBlockAllocator(RefuseEveryBlock);
  testing::internal::CaptureStdout();
  const bool failed = ExtractFile(path);
  std::fflush(stdout);
  const std::string output = testing::internal::GetCapturedStdout();
  SetBlockAllocator(nullptr);

  EXPECT_EQ(output, "    Error: Not enough memory to load the file\n");
  EXPECT_TRUE(failed);
  EXPECT_EQ(ListFolder(dir.path), std::vector<std::string>{"h.pzk"});
}

}  // namespace
