/*
 * Converts between 32-bit values and capital hex digits without regard to locale.
 */
#include "model/format/hex_text.h"

void FormatHex(uint32_t value, char digits[kHexDigitCount]) {
  for (int i = 0; i < kHexDigitCount; ++i) {
    int digit = static_cast<int>(value >> 28) + '0';
    // Skips the seven characters between '9' and 'A': 10 gives 58, then 65, which is 'A'.
    if (digit > '9') digit += 7;
    digits[i] = static_cast<char>(digit);
    value <<= 4;
  }
}

HexReading ReadHexNumber(const char* text, std::size_t length, uint32_t* value) {
  if (length == 0) return HexReading::kNotANumber;
  uint64_t total = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (!IsHexDigit(text[i])) return HexReading::kNotANumber;
    total = total * 16 + HexDigitValue(text[i]);
    // Testing at each digit keeps the 64-bit total from overflowing however long the text; leading
    // zeros pass, while 100000000 stops at its ninth digit.
    if (total > UINT32_MAX) return HexReading::kTooLarge;
  }
  *value = static_cast<uint32_t>(total);
  return HexReading::kNumber;
}

void WriteValue(int32_t value, std::FILE* stream) {
  char digits[kHexDigitCount];
  FormatHex(static_cast<uint32_t>(value), digits);
  std::fwrite(digits, 1, sizeof digits, stream);
}
