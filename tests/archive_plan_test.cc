// The packing plan: from what an order list says and the files' sizes to
// the head of the archive (header, entry table, names, fill up to the first
// entry's data), held against the head of the builder's own layout.
#include "model/archive/archive_plan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/archive/packed_image.h"
#include "tests/support/archive_builder.h"

namespace {

// The plan that the extractor's order list of `archive` gives, and the
// sizes of its files.
PackingPlan PlanOf(const BuiltArchive& archive, std::vector<int64_t>* sizes) {
  PackingPlan plan{};
  std::string header = MakeHeader(0, 0);
  const std::size_t offsets[] = {4, 8, 12, 20};
  for (int i = 0; i < 4; ++i) PutWord(header, offsets[i], archive.headerValues[i]);
  header.copy(plan.header, sizeof plan.header);
  sizes->clear();
  for (std::size_t index = 0; index < archive.entries.size(); ++index) {
    const BuiltEntry& entry = archive.entries[index];
    char unknown[24];
    std::snprintf(unknown, sizeof unknown, "Unknown%08zX", index);
    const std::string name = (entry.creationType == 0 ? entry.storedName : std::string(unknown)) + ".bin";
    AddListedEntry(&plan, entry.type, entry.creationType, name.data(), name.size());
    sizes->push_back(static_cast<int64_t>(entry.data.size()));
  }
  return plan;
}

std::string HeadOf(const PackingPlan& plan, const std::vector<int64_t>& sizes, Layout* layout) {
  PlanLayout(plan, sizes, layout);
  std::string head(static_cast<std::size_t>(MeasureHead(*layout)), '?');
  LayOutHead(plan, sizes, *layout, &head[0]);
  return head;
}

BuiltEntry Named(const std::string& name, std::size_t size) { return {0x10, name, 0, std::string(size, 'd')}; }

TEST(LayOutHead, WritesTheHeadOfTheToolsOwnLayout) {
  std::vector<BuiltEntry> fiveNames, manyNames;
  for (int i = 0; i < 5; ++i) fiveNames.push_back(Named("n0" + std::to_string(i), 1));
  for (int i = 0; i < 40; ++i) manyNames.push_back(Named(std::string(30, 'n') + std::to_string(i), i % 3));
  const struct {
    const char* what;
    BuiltArchive archive;
  } cases[] = {
      {"the worked example, text fill", WorkedExample(1)},
      {"the worked example, zero fill", WorkedExample(0)},
      {"no entries, text fill", {{7, 1, 8, 9}, {}}},
      {"no entries, zero fill", {{7, 0, 8, 9}, {}}},
      {"names that end on the unit", {{0, 1, 0, 0}, fiveNames}},
      {"a head of many units", {{0, 0x80000000u, 0, 0}, manyNames}},
      {"names with dots, an empty name, no name",
       {{1, 255, 0, 0}, {{1, "a.b", 0, "ab"}, {2, "", 0, ""}, {3, "", 0x7FFFFFF0u, "xyz"}}}},
      {"empty files and data that end on the unit",
       {{0, 1, 0, 0}, {Named("a", 128), Named("empty", 0), Named("b", 256), Named("last", 0)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int64_t> sizes;
    const PackingPlan plan = PlanOf(c.archive, &sizes);
    Layout layout;
    const std::string head = HeadOf(plan, sizes, &layout);
    const std::string archive = LayOutArchive(c.archive);
    EXPECT_EQ(head, archive.substr(0, head.size()));
    EXPECT_EQ(layout.total, static_cast<int64_t>(archive.size()));
    if (!c.archive.entries.empty()) {
      EXPECT_EQ(static_cast<int64_t>(head.size()), layout.dataOffsets[0]);
    }
  }
}

// The records from the first file that cannot be packed on stay zero, and
// the archive's size ends before its data; the names are all there.
TEST(LayOutHead, StopsTheLayoutAtAFileThatCannotBePacked) {
  const BuiltArchive built{{1, 1, 0, 0}, {Named("a", 200), Named("b", 5), Named("c", 7)}};
  std::vector<int64_t> sizes;
  const PackingPlan plan = PlanOf(built, &sizes);
  sizes[1] = kNotReadable;
  Layout layout;
  const std::string head = HeadOf(plan, sizes, &layout);

  std::string expected = LayOutArchive(built).substr(0, head.size());
  const uint32_t secondData = GetWord(expected, 28 + 16 + 4);
  expected.replace(28 + 16, 32, 32, '\0');
  PutWord(expected, 24, secondData);
  EXPECT_EQ(head, expected);
  EXPECT_EQ(layout.total, secondData);
}

// The last multiple of the unit that an archive can be.
constexpr int64_t kLargest = (int64_t{1} << 31) - 128;

// Two entries whose head takes 128 bytes, so that their sizes alone take
// an archive to the limit or past it.
BuiltArchive TwoSmallEntries() { return BuiltArchive{{1, 1, 0, 0}, {Named("a", 5), Named("b", 3)}}; }

// The files' sizes, and what packing makes of them.
struct SizeCase {
  const char* what;
  std::vector<int64_t> sizes;
  PlanProblem problem;
};

TEST(LayOutImage, TellsWhyPackingWouldStop) {
  const BuiltArchive built = TwoSmallEntries();
  const SizeCase cases[] = {
      {"files that fit", {5, 3}, PlanProblem::kNone},
      {"a file that cannot be read", {5, kNotReadable}, PlanProblem::kFileNotReadable},
      // The head takes 128 bytes and "b" one unit: 2^31 - 128 bytes in all.
      {"the largest archive", {kLargest - 128 - 128, 3}, PlanProblem::kNone},
      {"a byte more, and a unit more", {kLargest - 128 - 128 + 1, 3}, PlanProblem::kTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PackedImage image;
    std::vector<int64_t> unused;
    image.plan = PlanOf(built, &unused);
    image.sizes = c.sizes;
    EXPECT_EQ(LayOutImage(&image), c.problem);
    if (c.problem != PlanProblem::kNone) continue;
    Layout layout;
    EXPECT_EQ(std::string(image.head.begin(), image.head.end()), HeadOf(image.plan, image.sizes, &layout));
  }
}

// The check that packing makes before it writes: the size limit alone, up
// to the first file that cannot be packed, which packing reports itself.
TEST(CheckArchiveSize, RefusesOnlyALayoutPastTheLimit) {
  const BuiltArchive built = TwoSmallEntries();
  const SizeCase cases[] = {
      {"the largest archive", {kLargest - 128 - 128, 3}, PlanProblem::kNone},
      {"a byte more", {kLargest - 128 - 128 + 1, 3}, PlanProblem::kTooLarge},
      {"past the limit in the last file", {5, kLargest}, PlanProblem::kTooLarge},
      {"past the limit after a file that cannot be read", {kNotReadable, kLargest}, PlanProblem::kNone},
      {"a file that cannot be read", {5, kNotReadable}, PlanProblem::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int64_t> unused;
    EXPECT_EQ(CheckArchiveSize(PlanOf(built, &unused), c.sizes), c.problem);
  }
}

}  // namespace
