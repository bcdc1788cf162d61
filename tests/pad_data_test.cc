/*
 * Runs PadData over gaps in a buffer of '#' bytes: those from start up to, but not including, end
 * must take the fill that AlignmentOf gives for the selector, and the rest must stay '#'.
 */
#include "model/format/pad_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

TEST(PadData, FillsExactlyTheGapAndNothingAroundIt) {
  const struct {
    int32_t start;
    int32_t end;
    // Zero fills with NUL bytes; the nonzero values here, up to the top bit alone, give PAD128
    // repeated.
    uint32_t selector;
    std::string fill;
  } cases[] = {
      {0, 10, 0, std::string(10, '\0')},
      {3, 9, 0, std::string(6, '\0')},
      {28, 2048, 0, std::string(2020, '\0')},
      {0, 6, 1, "PAD128"},
      {7, 8, 1, "P"},
      {0x59, 0x59 + 13, 1, "PAD128PAD128P"},  // the repetition is tied to the gap, not to offsets
      {0x85, 0x85 + 5, 255, "PAD12"},
      {1, 12, 0x80000000u, "PAD128PAD12"},
      {28, 128, 1, Repeat("PAD128", 16) + "PAD1"},
      {66, 128, 1, Repeat("PAD128", 10) + "PA"},
      {133, 256, 1, Repeat("PAD128", 20) + "PAD"},
      {259, 384, 1, Repeat("PAD128", 20) + "PAD12"},
      {5, 2053, 7, Repeat("PAD128", 341) + "PA"},
      {10, 10, 1, ""},
      {10, 10, 0, ""},
      {20, 10, 1, ""},
      {20, 10, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " selector " << c.selector);
    // Longer than the largest end, 2053, so that an overrun lands on a '#' and shows.
    std::vector<char> bytes(2100, '#');
    PadData(bytes.data(), c.start, c.end, AlignmentOf(c.selector).fill);
    const std::string all(bytes.begin(), bytes.end());
    const std::size_t start = static_cast<std::size_t>(c.start);
    EXPECT_EQ(all.substr(0, start), std::string(start, '#'));
    EXPECT_EQ(all.substr(start, c.fill.size()), c.fill);
    // Taken from the expected fill, not from c.end: for 20..10 it is 20, so nothing may be
    // written.
    const std::size_t after = start + c.fill.size();
    EXPECT_EQ(all.substr(after), std::string(all.size() - after, '#'));
  }
}

}  // namespace
