#include "path_buffer.h"

#include <cstring>

bool PlaceText(char* path, std::size_t at, const char* text, std::size_t length) {
  if (at > kLongestPath || length > kLongestPath - at) return false;
  std::memcpy(path + at, text, length);
  path[at + length] = '\0';
  return true;
}

bool NameLeavesFolder(const char* name, std::size_t length) {
  std::size_t stepStart = 0;
  for (std::size_t i = 0; i <= length; ++i) {
    if (i == length || name[i] == '/' || name[i] == '\\') {
      if (i - stepStart == 2 && name[stepStart] == '.' && name[stepStart + 1] == '.') {
        return true;
      }
      stepStart = i + 1;
    }
  }
  return false;
}
