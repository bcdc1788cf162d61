// Hex numbers as the order list writes them, eight capital digits, and as
// it reads them.
#ifndef PZK_MODEL_FORMAT_HEX_TEXT_H
#define PZK_MODEL_FORMAT_HEX_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/format/order_list_format.h"

// Writes `value` as exactly eight uppercase hex digits, most significant
// first, into `digits` (no terminator).
void FormatHex(uint32_t value, char digits[kHexDigitCount]);

// Writes `value` to `stream` as eight uppercase hex digits.
void WriteValue(int32_t value, std::FILE* stream);

inline bool IsHexDigit(int byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F');
}

inline uint32_t HexDigitValue(int byte) {
  return static_cast<uint32_t>(byte <= '9' ? byte - '0' : byte - 'A' + 10);
}

enum class HexReading { kNumber, kNotANumber, kTooLarge };

// Reads the `length` bytes of `text` as a number of the order list: capital
// hex digits, at least one, any count of them up to the value FFFFFFFF; no
// prefix, sign or space. Tells the first fault from the left.
HexReading ReadHexNumber(const char* text, std::size_t length, uint32_t* value);

#endif
