// Readers whose input sets how much they hold, met by a heap with no room
// left: they answer with a value, where a growing vector would throw.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/archive/archive_reading.h"
#include "model/archive/extracted_folder.h"
#include "model/buffers/byte_buffer.h"
#include "model/buffers/vector_room.h"
#include "model/format/list_problem_text.h"
#include "model/format/order_list_reading.h"
#include "tests/support/archive_builder.h"
#include "tests/support/exhausted_heap.h"
#include "tests/support/test_files.h"

namespace {

TEST(MakeRoomFor, GrowsTheVectorOrLeavesItAsItWas) {
  std::vector<int> items{1, 2, 3};
  // The count is of further items: 3 held and 10 more need a capacity of at least 13.
  ASSERT_TRUE(MakeRoomFor(&items, 10));
  EXPECT_GE(items.capacity(), 13u);
  const std::size_t capacity = items.capacity();
  // Results wait in locals until the allocator is reset, so that no check runs while blocks are
  // refused.
  SetBlockAllocator(RefuseEveryBlock);
  const bool roomHeld = MakeRoomFor(&items, capacity - items.size());  // no block needed
  // With a capacity of 13, the call above asks for 10 more and 3 + 10 just fits; this one needs 3
  // + 13 = 16, so it must ask for a block.
  const bool roomRefused = MakeRoomFor(&items, capacity);
  SetBlockAllocator(nullptr);
  EXPECT_TRUE(roomHeld);
  EXPECT_FALSE(roomRefused);
  EXPECT_EQ(items, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(items.capacity(), capacity);
  // Three items plus max_size() exceed what a vector can ever hold, so this fails even with the
  // refusal lifted.
  EXPECT_FALSE(MakeRoomFor(&items, items.max_size()));
}

TEST(ReadOrderList, AListThatTheHeapCannotHoldIsRefused) {
  std::FILE* list = std::tmpfile();
  ASSERT_NE(list, nullptr);
  const std::string text = "4 1\r\n8 1\r\nC 0\r\n14 0\r\n10 0 title.bin \r\n";
  std::fwrite(text.data(), 1, text.size(), list);
  // The stream was just written, and C requires a repositioning before it is read; this also puts
  // the reader at the first line.
  std::rewind(list);
  PackingPlan plan;
  SetBlockAllocator(RefuseEveryBlock);
  const ListReading reading = ReadOrderList(list, &plan);
  SetBlockAllocator(nullptr);
  std::fclose(list);
  EXPECT_EQ(reading.problem, ListProblem::kNoMemory);
  EXPECT_EQ(DescribeListProblem(reading), "Not enough memory to read \"00_OrderList.txt\"");
  EXPECT_TRUE(plan.entries.empty());
}

TEST(ReadExtractedFolder, AnArchiveWhoseEntriesTheHeapCannotHoldIsRefused) {
  ScopedTempDir dir;
  const std::string path = dir.path + "/a.pzk";
  ASSERT_TRUE(WriteFileBytes(path, LayOutArchive(WorkedExample())));
  ArchiveReader reader;
  ASSERT_EQ(OpenArchive(path.c_str(), &reader), ReadProblem::kNone);
  // Without entries the read might need no block, and the refusal below would prove nothing.
  ASSERT_GT(reader.entryCount, 0);
  ExtractedFolder folder;
  SetBlockAllocator(RefuseEveryBlock);
  const bool refusedRead = ReadExtractedFolder(&reader, &folder);
  SetBlockAllocator(nullptr);
  EXPECT_FALSE(refusedRead);
  EXPECT_TRUE(folder.entries.empty());
  // The same reader and folder serve again, so a refused read must leave both fit for a retry.
  EXPECT_TRUE(ReadExtractedFolder(&reader, &folder));
  EXPECT_EQ(folder.entries.size(), static_cast<std::size_t>(reader.entryCount));
  CloseArchive(&reader);
}

}  // namespace
