// Packing when the archive's buffer cannot be had: run in-process, with the
// byte buffer's allocator refusing every block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "byte_buffer.h"
#include "compact_file.h"
#include "path_buffer.h"
#include "test_files.h"

namespace {

// The test first writes a folder that could be packed and an old archive beside it. It then runs
// CompactFile with an allocator that returns null for any size, and compares the console text, the
// old archive's bytes and the folder listing, which would also show a leftover temporary file.
void* RefuseEverything(std::size_t) { return nullptr; }

TEST(CompactFile, LeavesTheArchiveWhenTheBufferCannotBeAllocated) {
  ScopedTempDir dir;
  const std::string folder = dir.path + "/sample";
  ASSERT_TRUE(MakeDirectory(folder));
  ASSERT_TRUE(WriteFileBytes(folder + "/00_OrderList.txt",
                             ".pzk\r\n4 1\r\n8 1\r\nC 0\r\n14 0\r\n10 0 title.bin \r\n"));
  ASSERT_TRUE(WriteFileBytes(folder + "/title.bin", "Hello"));
  ASSERT_TRUE(WriteFileBytes(dir.path + "/sample.pzk", "the archive before"));
  char path[kPathBufferSize];
  std::memcpy(path, folder.c_str(), folder.size() + 1);

  SetBlockAllocator(RefuseEverything);
  testing::internal::CaptureStdout();
  CompactFile(path);
  const std::string console = testing::internal::GetCapturedStdout();
  // The refusing allocator is taken out before the checks, so it is no longer set whatever they
  // find.
  SetBlockAllocator(nullptr);

  EXPECT_EQ(console,
            "    Error: Not enough memory to pack the archive\n"
            "    Packing stopped, the archive was left unchanged\n");
  EXPECT_EQ(ReadFileBytes(dir.path + "/sample.pzk"), "the archive before");
  EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"sample", "sample.pzk"}));
}

}  // namespace
