// How an archive's data are aligned and its gaps filled. The header's
// alignment word picks one row of the table below, which gives both the
// unit and the fill: a writer never decides one apart from the other.
#ifndef PZK_MODEL_FORMAT_ALIGNMENT_H
#define PZK_MODEL_FORMAT_ALIGNMENT_H

#include <cstddef>
#include <cstdint>

#include "model/format/archive_layout.h"

// What stands in the gaps before each entry's data.
enum class GapFill {
  kZeros,
  kText,  // kFillText over and over, from 'P' at the first byte of each gap
};

constexpr char kFillText[] = "PAD128";
constexpr int32_t kFillTextLength = 6;

struct Alignment {
  int32_t unit;  // every entry's data begin on a multiple of it
  GapFill fill;
};

// One row per kind of alignment word.
constexpr Alignment kAlignmentTable[] = {
    {2048, GapFill::kZeros},  // alignment word 0
    {128, GapFill::kText},    // any other word
};

constexpr int32_t LargestAlignmentUnit() {
  int32_t largest = 0;
  for (const Alignment& row : kAlignmentTable) largest = row.unit > largest ? row.unit : largest;
  return largest;
}

// Room for one unit of any row's fill: what fixed fill buffers hold.
constexpr int32_t kLargestAlignmentUnit = LargestAlignmentUnit();

// The row that `alignmentWord` picks.
constexpr Alignment AlignmentOf(uint32_t alignmentWord) {
  return kAlignmentTable[alignmentWord == 0 ? 0 : 1];
}

// The alignment of the archive whose header (kHeaderSize bytes) starts at
// `header`.
inline Alignment ArchiveAlignment(const char* header) {
  return AlignmentOf(LoadWord(header + kAlignmentWordOffset));
}

// Leaves a multiple of `unit` as it is and raises anything else to the next
// multiple. Wide arithmetic, so callers can test the result against limits.
inline int64_t AlignPosition(int64_t position, int32_t unit) {
  return (position + unit - 1) / unit * unit;
}

#endif
