/*
 * Checks how a heap block and its length, two variables of the caller, are resized together by
 * AllocChar and released by FreeBuffer. Each test starts from null and 0, which counts as an empty
 * buffer.
 */
#include "model/buffers/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/exhausted_heap.h"

namespace {

TEST(AllocChar, GrowsTheEmptyBufferWithoutCopying) {
  char* block = nullptr;
  int32_t length = 0;
  ASSERT_TRUE(AllocChar(block, length, 28));
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(length, 28);
  FreeBuffer(block, length);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(length, 0);
}

TEST(AllocChar, KeepsTheSharedBytesWhenGrowingOrShrinking) {
  char* block = nullptr;
  int32_t length = 0;
  ASSERT_TRUE(AllocChar(block, length, 5));
  std::memcpy(block, "abcde", 5);
  ASSERT_TRUE(AllocChar(block, length, 10));
  EXPECT_EQ(std::memcmp(block, "abcde", 5), 0);
  std::memcpy(block + 5, "fghij", 5);
  ASSERT_TRUE(AllocChar(block, length, 4));
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
  ASSERT_TRUE(AllocChar(block, length, 4));
  EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
  // Length 0 still leaves a block, unlike FreeBuffer, which sets the pointer to null.
  ASSERT_TRUE(AllocChar(block, length, 0));
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(length, 0);
  FreeBuffer(block, length);
}

TEST(AllocChar, FailureLeavesTheBufferAsItWas) {
  char* block = nullptr;
  int32_t length = 0;
  ASSERT_TRUE(AllocChar(block, length, 3));
  std::memcpy(block, "xyz", 3);
  char* before = block;
  SetBlockAllocator(RefuseEveryBlock);
  // EXPECT goes on after a failure, so the normal allocator is put back for later tests.
  EXPECT_FALSE(AllocChar(block, length, 100));
  SetBlockAllocator(nullptr);
  EXPECT_EQ(block, before);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::memcmp(block, "xyz", 3), 0);
  // The allocator works again here, so the negative length itself must be refused.
  EXPECT_FALSE(AllocChar(block, length, -1));
  EXPECT_EQ(block, before);
  EXPECT_EQ(length, 3);
  FreeBuffer(block, length);
}

}  // namespace
