/*
 * Checks bounds before any byte is copied.
 */
#include "model/buffers/path_buffer.h"

#include <cstring>

// Subtracting avoids the wrap of at + length: from index 1000, 23 bytes fit and 24 do not.
bool FitsPathBuffer(std::size_t at, std::size_t length) { return at <= kLongestPath && length <= kLongestPath - at; }

bool PlaceText(char* path, std::size_t at, const char* text, std::size_t length) {
  if (!FitsPathBuffer(at, length)) return false;
  std::memcpy(path + at, text, length);
  path[at + length] = '\0';
  return true;
}
