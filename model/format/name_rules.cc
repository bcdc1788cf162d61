#include "model/format/name_rules.h"

#include <cctype>
#include <cstring>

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

bool AnyStepIs(const char* name, std::size_t length, bool (*test)(const char*, std::size_t)) {
  std::size_t stepStart = 0;
  for (std::size_t i = 0; i <= length; ++i) {
    if (i == length || IsSeparator(name[i])) {
      if (test(name + stepStart, i - stepStart)) return true;
      stepStart = i + 1;
    }
  }
  return false;
}

}  // namespace

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool SeparatesSteps(char c) { return c == '/' || (c == '\\' && kFoldersFollowWindowsRules); }

bool NameLeavesFolder(const char* name, std::size_t length) {
  return AnyStepIs(name, length, StepIsParent);
}

bool NameIsWindowsDevice(const char* name, std::size_t length) {
  return AnyStepIs(name, length, StepIsWindowsDevice);
}

bool NameStaysInFolder(const char* name, std::size_t length) {
  return !NameLeavesFolder(name, length) && !(kFoldersFollowWindowsRules && NameIsWindowsDevice(name, length));
}

bool NamesAFileInTheFolder(const char* name, std::size_t length) {
  return NameStaysInFolder(name, length) && std::memchr(name, '\0', length) == nullptr;
}

std::size_t FindLastStep(const char* name, std::size_t length) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (SeparatesSteps(name[i])) start = i + 1;
  }
  return start;
}

bool StaysInTopFolder(const char* name, std::size_t length) {
  std::size_t stepStart = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (!SeparatesSteps(name[i])) continue;
    const std::size_t stepLength = i - stepStart;
    if (stepLength > 1 || (stepLength == 1 && name[stepStart] != '.')) return false;
    stepStart = i + 1;
  }
  return true;
}

bool HasWindowsRefusedByte(const char* name, std::size_t length) {
  static const char kRefused[] = "\"*:<>?\\|";
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20) return true;
    for (const char* refused = kRefused; *refused != '\0'; ++refused) {
      if (name[i] == *refused) return true;
    }
  }
  return false;
}

std::string MakeFileKey(const char* name, std::size_t length, bool ignoreCase) {
  const std::size_t start = FindLastStep(name, length);
  std::string key(name + start, length - start);
  if (ignoreCase) {
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return key;
}
