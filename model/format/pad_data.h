// Fill for the gaps of an archive's layout.
#ifndef PZK_MODEL_FORMAT_PAD_DATA_H
#define PZK_MODEL_FORMAT_PAD_DATA_H

#include <cstdint>

// Fills bytes [start, end) of `buffer`: zeros when `selector` is 0, else the
// text "PAD128" over and over, beginning with 'P' at `start`. Nothing when
// start is not below end.
void PadData(int32_t start, int32_t end, char*& buffer, uint32_t selector);

#endif
