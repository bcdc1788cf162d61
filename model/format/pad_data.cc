#include "model/format/pad_data.h"

#include <cstring>

void PadData(char* buffer, int64_t start, int64_t end, GapFill fill) {
  if (start >= end) return;
  char* gap = buffer + start;
  const std::size_t size = static_cast<std::size_t>(end - start);
  switch (fill) {
    case GapFill::kZeros: std::memset(gap, 0, size); return;
    case GapFill::kText: break;
  }
  // Lay one repetition, then double the filled stretch by copying it onto
  // its own end; a gap is rarely longer than one alignment unit.
  std::size_t filled = size < static_cast<std::size_t>(kFillTextLength) ? size : kFillTextLength;
  std::memcpy(gap, kFillText, filled);
  while (filled < size) {
    std::size_t step = filled < size - filled ? filled : size - filled;
    std::memcpy(gap + filled, gap, step);
    filled += step;
  }
}
