/*
 * Writes byte strings as JSON string literals straight to a stream, either as escaped text or as
 * hex digits.
 */
#include "companion/json_text.h"

#include "model/system/utf8_text.h"

namespace {

// C0, DEL and C1: no reader should meet them raw in a string.
bool IsControl(long point) { return point < 0x20 || (point >= 0x7F && point < 0xA0); }

}  // namespace

void WriteJsonString(std::FILE* stream, const char* text, std::size_t length) {
  const bool utf8 = IsUtf8Text(text, length);
  std::fputc('"', stream);
  for (std::size_t i = 0; i < length;) {
    std::size_t used = 1;
    const long point = utf8 ? DecodeUtf8Point(text + i, length - i, &used) : static_cast<unsigned char>(text[i]);
    if (point == '"' || point == '\\') {
      std::fputc('\\', stream);
      std::fputc(static_cast<int>(point), stream);
    } else if (IsControl(point) || (!utf8 && point >= 0x80)) {
      // Four digits are enough, since only values below 0x100 get here.
      std::fprintf(stream, "\\u%04lX", static_cast<unsigned long>(point));
    } else {
      std::fwrite(text + i, 1, used, stream);
    }
    i += used;
  }
  std::fputc('"', stream);
}

void WriteJsonHex(std::FILE* stream, const char* bytes, std::size_t length) {
  std::fputc('"', stream);
  for (std::size_t i = 0; i < length; ++i) {
    // Without the cast to unsigned char, a negative char would print as eight digits.
    std::fprintf(stream, "%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
  }
  std::fputc('"', stream);
}
