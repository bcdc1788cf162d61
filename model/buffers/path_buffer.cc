#include "model/buffers/path_buffer.h"

#include <cstring>

bool PlaceText(char* path, std::size_t at, const char* text, std::size_t length) {
  if (at > kLongestPath || length > kLongestPath - at) return false;
  std::memcpy(path + at, text, length);
  path[at + length] = '\0';
  return true;
}
