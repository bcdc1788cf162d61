#include "path_buffer.h"

#include <cctype>
#include <cstring>

bool PlaceText(char* path, std::size_t at, const char* text, std::size_t length) {
  if (at > kLongestPath || length > kLongestPath - at) return false;
  std::memcpy(path + at, text, length);
  path[at + length] = '\0';
  return true;
}

namespace {

bool StepIsWindowsDevice(const char* step, std::size_t length) {
  // The device name is the step up to its first '.', trailing spaces dropped.
  std::size_t end = 0;
  while (end < length && step[end] != '.') ++end;
  while (end > 0 && step[end - 1] == ' ') --end;
  char upper[8];
  if (end < 3 || end > 7) return false;
  for (std::size_t i = 0; i < end; ++i) {
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(step[i])));
  }
  upper[end] = '\0';
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (std::strcmp(upper, device) == 0) return true;
  }
  if (end == 4 && (std::strncmp(upper, "COM", 3) == 0 || std::strncmp(upper, "LPT", 3) == 0)) {
    // Digits 1 to 9 and, in the Windows code page, superscript 1, 2 and 3.
    const unsigned char number = static_cast<unsigned char>(upper[3]);
    return (number >= '1' && number <= '9') || number == 0xB9 || number == 0xB2 ||
           number == 0xB3;
  }
  return false;
}

bool StepIsParent(const char* step, std::size_t length) {
  return length == 2 && step[0] == '.' && step[1] == '.';
}

// Both '/' and '\' separate steps, so that the answer is the same on every
// system.
bool AnyStepIs(const char* name, std::size_t length, bool (*test)(const char*, std::size_t)) {
  std::size_t stepStart = 0;
  for (std::size_t i = 0; i <= length; ++i) {
    if (i == length || name[i] == '/' || name[i] == '\\') {
      if (test(name + stepStart, i - stepStart)) return true;
      stepStart = i + 1;
    }
  }
  return false;
}

}  // namespace

bool NameLeavesFolder(const char* name, std::size_t length) {
  return AnyStepIs(name, length, StepIsParent);
}

bool NameIsWindowsDevice(const char* name, std::size_t length) {
  return AnyStepIs(name, length, StepIsWindowsDevice);
}

