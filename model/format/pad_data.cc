#include "model/format/pad_data.h"

#include <cstring>

#include "model/format/archive_layout.h"

void PadData(int32_t start, int32_t end, char*& buffer, uint32_t selector) {
  if (start >= end) return;
  char* gap = buffer + start;
  const std::size_t size = static_cast<std::size_t>(end) - static_cast<std::size_t>(start);
  if (selector == 0) {
    std::memset(gap, 0, size);
    return;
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
