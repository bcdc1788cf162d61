#include "model/format/hex_text.h"

void FormatHex(uint32_t value, char digits[kHexDigitCount]) {
  for (int i = 0; i < kHexDigitCount; ++i) {
    int digit = static_cast<int>(value >> 28) + '0';
    if (digit > '9') digit += 7;
    digits[i] = static_cast<char>(digit);
    value <<= 4;
  }
}

void WriteValue(int32_t value, std::FILE* stream) {
  char digits[kHexDigitCount];
  FormatHex(static_cast<uint32_t>(value), digits);
  std::fwrite(digits, 1, sizeof digits, stream);
}
