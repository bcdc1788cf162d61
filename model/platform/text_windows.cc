/*
 * Converts between byte text and UTF-16 on Windows. AppendUtf8 and AppendAnsi share the fill
 * position `*at` with their caller, so successive calls build one wide string from parts in
 * different encodings; neither adds a terminator. AppendUtf8 decodes one code point at a time with
 * DecodeOne and stores it through Put, so a false return can leave earlier units in the buffer.
 * EncodeUtf8 goes the other way and can also merely count.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "model/platform/text_windows.h"

namespace {

constexpr long kInvalid = -1;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point of the sequence at text[0, length) and its length in
// `*used`; kInvalid (and one byte used) when it is not a whole, shortest
// sequence of a code point below U+110000.
long DecodeOne(const unsigned char* text, std::size_t length, std::size_t* used) {
  *used = 1;
  const unsigned char lead = text[0];
  if (lead < 0x80) return lead;
  std::size_t size = 0;
  long point = 0;
  // The smallest code point that needs this many bytes. C0 80 decodes to 0, below 0x80, and is
  // refused as an overlong form.
  long least = 0;
  if ((lead & 0xE0) == 0xC0) {
    size = 2, point = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3, point = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4, point = lead & 0x07, least = 0x10000;
  } else {
    // A stray continuation byte, or a lead of 0xF8 and above.
    return kInvalid;
  }
  // Checked before the loop, which would otherwise read past the end of the text.
  if (size > length) return kInvalid;
  for (std::size_t i = 1; i < size; ++i) {
    if (!IsContinuation(text[i])) return kInvalid;
    point = (point << 6) | (text[i] & 0x3F);
  }
  if (point < least || point > 0x10FFFF) return kInvalid;
  *used = size;
  return point;
}

bool Put(wchar_t unit, wchar_t* wide, std::size_t capacity, std::size_t* at) {
  if (*at >= capacity) return false;
  wide[(*at)++] = unit;
  return true;
}

}  // namespace

bool AppendUtf8(const char* text, std::size_t length, wchar_t* wide, std::size_t capacity,
                std::size_t* at, bool replaceInvalid) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; i < length;) {
    std::size_t used = 0;
    long point = DecodeOne(bytes + i, length - i, &used);
    i += used;
    if (point == kInvalid) {
      if (!replaceInvalid) return false;
      point = 0xFFFD;
    }
    if (point >= 0x10000) {
      // U+1F600 leaves 0xF600: its upper bits, 0x3D, make 0xD83D and its lower ten, 0x200, make
      // 0xDE00.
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
  // MultiByteToWideChar treats a length of zero as an error, so empty text succeeds here.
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

// With a null `text` it only counts, so a caller can size its block first and encode in a second
// pass, as ReadArguments does. A surrogate half without its partner becomes three bytes, which
// DecodeOne accepts, so it survives the round trip.
std::size_t EncodeUtf8(const wchar_t* wide, std::size_t length, char* text) {
  std::size_t size = 0;
  auto put = [&](unsigned long byte) {
    if (text != nullptr) text[size] = static_cast<char>(byte);
    ++size;
  };
  for (std::size_t i = 0; i < length; ++i) {
    unsigned long point = static_cast<unsigned short>(wide[i]);
    if (point >= 0xD800 && point < 0xDC00 && i + 1 < length) {
      const unsigned long low = static_cast<unsigned short>(wide[i + 1]);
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
