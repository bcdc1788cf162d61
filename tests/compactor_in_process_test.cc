// Packing failures that a test can only bring about inside the process: a
// byte buffer that cannot be allocated and a disk that takes no more bytes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>

#include "compactor/compact_file.h"
#include "model/buffers/path_buffer.h"
#include "model/buffers/byte_buffer.h"
#include "tests/support/exhausted_heap.h"
#include "tests/support/test_files.h"
#include "tests/support/tool_texts.h"

namespace {

using namespace std::string_literals;

// A folder "sample" whose archive would take 384 bytes, beside an archive
// that must survive.
struct PackingScene {
  ScopedTempDir dir;
  char path[kPathBufferSize];
  bool failed = false;  // what CompactFile returned

  PackingScene() {
    const std::string folder = dir.path + "/sample";
    EXPECT_TRUE(MakeDirectory(folder));
    EXPECT_TRUE(WriteFileBytes(folder + "/00_OrderList.txt",
                               ".pzk\r\n4 1\r\n8 1\r\nC 0\r\n14 0\r\n"
                               "10 0 title.bin \r\n20 0 more.bin \r\n"));
    EXPECT_TRUE(WriteFileBytes(folder + "/title.bin", "Hello"));
    EXPECT_TRUE(WriteFileBytes(folder + "/more.bin", "xyz"));
    EXPECT_TRUE(WriteFileBytes(dir.path + "/sample.pzk", "the archive before"));
    std::memcpy(path, folder.c_str(), folder.size() + 1);
  }

  std::string Pack() {
    testing::internal::CaptureStdout();
    failed = CompactFile(path);
    return testing::internal::GetCapturedStdout();
  }

  void ExpectArchiveUnchanged() {
    EXPECT_EQ(ReadFileBytes(dir.path + "/sample.pzk"), "the archive before");
    EXPECT_EQ(ListFolder(dir.path), (std::vector<std::string>{"sample", "sample.pzk"}));
  }
};

TEST(CompactFile, LeavesTheArchiveWhenTheBufferCannotBeAllocated) {
  PackingScene scene;
  SetBlockAllocator(RefuseEveryBlock);
  const std::string console = scene.Pack();
  SetBlockAllocator(nullptr);

  EXPECT_EQ(console, "    Error: Not enough memory to pack the archive\n"s + kLeftUnchanged);
  EXPECT_TRUE(scene.failed);
  scene.ExpectArchiveUnchanged();
}

// The order list is held and the output made; then the copy buffer is
// refused, before a file is packed.
TEST(CompactFile, LeavesTheArchiveWhenTheCopyBufferCannotBeAllocated) {
  PackingScene scene;
  SetBlockAllocator(RefuseLargeBlocks);
  const std::string console = scene.Pack();
  SetBlockAllocator(nullptr);

  EXPECT_EQ(console, "    Error: Not enough memory to pack the archive\n"s + kLeftUnchanged);
  EXPECT_TRUE(scene.failed);
  scene.ExpectArchiveUnchanged();
}

TEST(CompactFile, LeavesTheArchiveWhenTheDiskTakesNoMoreBytes) {
  PackingScene scene;
  // Files may not grow beyond 300 bytes: enough for the captured console,
  // too little for the archive. The write then fails instead of the signal.
  rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 300;
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string console = scene.Pack();
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(console, kPackingFiles + ("    > " + scene.dir.path + "/sample/title.bin\n") +
                         ("    > " + scene.dir.path + "/sample/more.bin\n") + kArchiveNotWritten + kLeftUnchanged);
  EXPECT_TRUE(scene.failed);
  scene.ExpectArchiveUnchanged();
}

}  // namespace
