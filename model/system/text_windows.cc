/*
 * Turns UTF-8 and ANSI bytes into UTF-16 in the caller's buffer, and UTF-16 back into UTF-8. Both
 * appending functions move the same kind of `*at`, so that calls in a row build one string, to
 * which no terminator is added. After a failure, units already put stay, and `*at` may have moved.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "model/system/text_windows.h"
#include "model/system/utf8_text.h"

namespace {

bool Put(wchar_t unit, wchar_t* wide, std::size_t capacity, std::size_t* at) {
  if (*at >= capacity) return false;
  wide[(*at)++] = unit;
  return true;
}

}  // namespace

bool AppendUtf8(const char* text, std::size_t length, wchar_t* wide, std::size_t capacity,
                std::size_t* at, bool replaceInvalid) {
  for (std::size_t i = 0; i < length;) {
    std::size_t used = 0;
    long point = DecodeUtf8Point(text + i, length - i, &used);
    i += used;
    if (point == kNoCodePoint) {
      if (!replaceInvalid) return false;
      point = 0xFFFD;
    }
    if (point >= 0x10000) {
      // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D, and the lower ten,
      // 0x200, give 0xDE00.
      point -= 0x10000;
      if (!Put(static_cast<wchar_t>(0xD800 + (point >> 10)), wide, capacity, at) ||
          !Put(static_cast<wchar_t>(0xDC00 + (point & 0x3FF)), wide, capacity, at)) {
        return false;
      }
    } else if (!Put(static_cast<wchar_t>(point), wide, capacity, at)) {
      return false;
    }
  }
  return true;
}

bool AppendAnsi(const char* text, std::size_t length, wchar_t* wide, std::size_t capacity,
                std::size_t* at) {
  // MultiByteToWideChar fails on a length of 0, so empty text has to succeed before it, even when
  // `wide` is full.
  if (length == 0) return true;
  if (*at >= capacity || length > 0x7FFFFFFF) return false;
  const int room = static_cast<int>(capacity - *at < 0x7FFFFFFF ? capacity - *at : 0x7FFFFFFF);
  // Without MB_ERR_INVALID_CHARS, as the narrow file calls convert: a name
  // lands on the same file as it always did.
  const int made = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide + *at, room);
  if (made <= 0) return false;
  *at += static_cast<std::size_t>(made);
  return true;
}

std::size_t EncodeUtf8(const wchar_t* wide, std::size_t length, char* text) {
  // wchar_t is a UTF-16 unit here.
  return EncodeUtf8(reinterpret_cast<const char16_t*>(wide), length, text);
}
