/*
 * Splits names into steps and judges their bytes by explicit length, so they need no ending zero.
 * FindLastStep and StaysInTopFolder split where SeparatesSteps says, and MakeFileKey keeps what
 * follows the index from FindLastStep.
 */
#include "name_rules.h"

#include "companion_platform.h"

bool SeparatesSteps(char c) { return c == '/' || (c == '\\' && FoldersFollowWindowsRules()); }

std::size_t FindLastStep(const char* name, std::size_t length) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // "a/b/" gives 4, an empty last step.
    if (SeparatesSteps(name[i])) start = i + 1;
  }
  return start;
}

bool StaysInTopFolder(const char* name, std::size_t length) {
  std::size_t stepStart = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (!SeparatesSteps(name[i])) continue;
    const std::size_t stepLength = i - stepStart;
    // "./a" passes, since its first step is a single '.'; "../a" fails by length and "b/a" by its
    // byte.
    if (stepLength > 1 || (stepLength == 1 && name[stepStart] != '.')) return false;
    stepStart = i + 1;
  }
  return true;
}

bool HasWindowsRefusedByte(const char* name, std::size_t length) {
  static const char kRefused[] = "\"*:<>?\\|";
  for (std::size_t i = 0; i < length; ++i) {
    // Unsigned, or bytes from 0x80 up could turn negative and pass for control bytes.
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
