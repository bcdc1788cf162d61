/*
 * Decodes UTF-8 one checked sequence at a time, and encodes UTF-16 as UTF-8. A bad sequence uses
 * up one byte, so that a caller's loop moves on and tries again at the next. The check of whole
 * texts runs on the decoder and also refuses the surrogates that decoder and encoder let through.
 */
#include "model/system/utf8_text.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool IsPairHalf(long point) { return point >= 0xD800 && point < 0xE000; }

}  // namespace

long DecodeUtf8Point(const char* text, std::size_t length, std::size_t* used) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  *used = 1;
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return lead;
  std::size_t size = 0;
  long point = 0;
  // The smallest point that needs `size` bytes: C0 AF gives 0x2F, below 0x80, and is refused as
  // overlong.
  long least = 0;
  if ((lead & 0xE0) == 0xC0) {
    size = 2, point = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3, point = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4, point = lead & 0x07, least = 0x10000;
  } else {
    return kNoCodePoint;
  }
  // Tested before the loop, which would otherwise read past `length`.
  if (size > length) return kNoCodePoint;
  for (std::size_t i = 1; i < size; ++i) {
    if (!IsContinuation(bytes[i])) return kNoCodePoint;
    point = (point << 6) | (bytes[i] & 0x3F);
  }
  if (point < least || point > 0x10FFFF) return kNoCodePoint;
  *used = size;
  return point;
}

bool IsUtf8Text(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length;) {
    std::size_t used = 0;
    const long point = DecodeUtf8Point(text + i, length - i, &used);
    if (point == kNoCodePoint || IsPairHalf(point)) return false;
    i += used;
  }
  return true;
}

std::size_t EncodeUtf8(const char16_t* units, std::size_t length, char* text) {
  std::size_t size = 0;
  // Counts without a buffer too, so that one call can measure and a second one write.
  auto put = [&](unsigned long byte) {
    if (text != nullptr) text[size] = static_cast<char>(byte);
    ++size;
  };
  for (std::size_t i = 0; i < length; ++i) {
    unsigned long point = units[i];
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A half without its partner keeps its
    // value and takes the three-byte branch.
    if (point >= 0xD800 && point < 0xDC00 && i + 1 < length) {
      const unsigned long low = units[i + 1];
      if (low >= 0xDC00 && low < 0xE000) {
        point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (point < 0x80) {
      put(point);
    } else if (point < 0x800) {
      put(0xC0 | (point >> 6));
      put(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      put(0xE0 | (point >> 12));
      put(0x80 | ((point >> 6) & 0x3F));
      put(0x80 | (point & 0x3F));
    } else {
      put(0xF0 | (point >> 18));
      put(0x80 | ((point >> 12) & 0x3F));
      put(0x80 | ((point >> 6) & 0x3F));
      put(0x80 | (point & 0x3F));
    }
  }
  return size;
}
