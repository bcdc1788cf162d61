// Fill for the gaps of an archive's layout.
#ifndef PZK_MODEL_FORMAT_PAD_DATA_H
#define PZK_MODEL_FORMAT_PAD_DATA_H

#include <cstdint>

#include "model/format/alignment.h"

// Fills bytes [start, end) of `buffer` with `fill`; text fill begins with
// 'P' at `start`. Nothing when start is not below end.
void PadData(char* buffer, int64_t start, int64_t end, GapFill fill);

#endif
