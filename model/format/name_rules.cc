/*
 * Judges names step by step in two readings: the raw bytes, and the UTF-16 text that ReadNameText
 * makes of them by a code page. Two templates do the walking: AnyStepIs searches all steps for a
 * bad one, OnlyTopStepsBefore checks those that lead to the last. NameStaysInFolder and
 * StaysInTopFolder choose the reading by the folder's rules: case-blind rules call for the text,
 * and a name that gives none is refused. No state is kept between calls.
 */
#include "model/format/name_rules.h"

#include <cstring>

#include "model/system/name_text.h"

namespace {

// The rules below read bytes and UTF-16 units alike: both give the ASCII
// characters that the rules name their own values.
template <typename Unit>
bool IsSeparatorUnit(Unit c) {
  return c == '/' || c == '\\';
}

template <typename Unit>
bool StepIsParent(const Unit* step, std::size_t length) {
  return length == 2 && step[0] == '.' && step[1] == '.';
}

template <typename Unit>
bool AnyStepIs(const Unit* name, std::size_t length, bool (*test)(const Unit*, std::size_t)) {
  std::size_t stepStart = 0;
  // Runs one past the last unit so that the final step is tested too; the length check comes
  // first, so name[length] is not read. "a/../b" gives the steps "a", ".." and "b".
  for (std::size_t i = 0; i <= length; ++i) {
    if (i == length || IsSeparatorUnit(name[i])) {
      if (test(name + stepStart, i - stepStart)) return true;
      stepStart = i + 1;
    }
  }
  return false;
}

template <typename Unit>
bool OnlyTopStepsBefore(const Unit* name, std::size_t length, bool (*separates)(Unit)) {
  std::size_t stepStart = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (!separates(name[i])) continue;
    const std::size_t stepLength = i - stepStart;
    // An empty step or "." passes, so "/a" and "./a" stay in the folder while "b/a" and "../a" do
    // not. The last step is not looked at.
    if (stepLength > 1 || (stepLength == 1 && name[stepStart] != '.')) return false;
    stepStart = i + 1;
  }
  return true;
}

bool StepIsWindowsDevice(const char16_t* step, std::size_t length) {
  // The device name is the step up to its first '.', trailing spaces
  // dropped; its letters compare without case, ASCII ones only.
  std::size_t end = 0;
  while (end < length && step[end] != u'.') ++end;
  while (end > 0 && step[end - 1] == u' ') --end;
  // CON is the shortest device name and CONOUT$, with 7 characters, the longest, so `upper` has
  // room for the NUL as well.
  if (end < 3 || end > 7) return false;
  char upper[8];
  for (std::size_t i = 0; i < end; ++i) {
    const char16_t unit = step[i];
    if (unit >= u'a' && unit <= u'z') {
      upper[i] = static_cast<char>(unit - u'a' + 'A');
    } else if (unit < 0x80) {
      upper[i] = static_cast<char>(unit);
    } else if (i == 3 && (unit == u'\u00B9' || unit == u'\u00B2' || unit == u'\u00B3')) {
      // Superscript 1, 2 and 3 number a COM or LPT port as the digits do.
      upper[i] = '1';
    } else {
      return false;
    }
  }
  upper[end] = '\0';
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (std::strcmp(upper, device) == 0) return true;
  }
  // COM1 to COM9 and LPT1 to LPT9 count; COM0 and COM10 do not.
  return end == 4 && (std::strncmp(upper, "COM", 3) == 0 || std::strncmp(upper, "LPT", 3) == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

bool SeparatesTextSteps(char16_t c) { return IsSeparatorUnit(c); }

// Here '\' is an ordinary byte of a step, so "a\b" is a single step and stays in the top folder.
bool SeparatesByteSteps(char c) { return c == '/'; }

bool IsCaseBlind(const FolderNameRules& rules) { return rules.matching == NameMatching::kCaseBlind; }

std::string MakeTextKey(const std::u16string& text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsSeparatorUnit(text[i])) start = i + 1;
  }
  std::u16string step = text.substr(start);
  UpperCaseNameText(&step);
  // The 'T' keeps these keys apart from the 'B' keys that MakeWindowsFileKey makes of bytes. Each
  // unit adds two bytes, the low one first: 'A' adds 0x41 and 0x00, so a key may hold NULs.
  std::string key(1, 'T');
  for (const char16_t unit : step) {
    key += static_cast<char>(unit & 0xFF);
    key += static_cast<char>(unit >> 8);
  }
  return key;
}

}  // namespace

bool IsSeparator(char c) { return IsSeparatorUnit(c); }

bool SeparatesSteps(char c, const FolderNameRules& rules) { return c == '/' || (c == '\\' && IsCaseBlind(rules)); }

bool NameLeavesFolder(const char* name, std::size_t length) {
  return AnyStepIs<char>(name, length, StepIsParent);
}

bool TextLeavesFolder(const std::u16string& text) {
  return AnyStepIs<char16_t>(text.data(), text.size(), StepIsParent);
}

bool TextIsWindowsDevice(const std::u16string& text) {
  return AnyStepIs<char16_t>(text.data(), text.size(), StepIsWindowsDevice);
}

bool TextHasWindowsRefusedCharacter(const std::u16string& text) {
  // '/' is not in the table, so a name with steps between '/' can pass, while one with '\' is
  // refused.
  static const char16_t kRefused[] = u"\"*:<>?\\|";
  for (const char16_t unit : text) {
    if (unit < 0x20) return true;
    for (const char16_t* refused = kRefused; *refused != u'\0'; ++refused) {
      if (unit == *refused) return true;
    }
  }
  return false;
}

WindowsNameFit FitWindowsName(const char* name, std::size_t length, unsigned codePage) {
  std::u16string text;
  if (!ReadNameText(codePage, name, length, &text)) return WindowsNameFit::kNoText;
  // The device test goes first, so "NUL\a", which fails both tests, is reported as a device.
  if (TextIsWindowsDevice(text)) return WindowsNameFit::kDevice;
  if (TextHasWindowsRefusedCharacter(text)) return WindowsNameFit::kRefusedCharacter;
  return WindowsNameFit::kFits;
}

bool NameStaysInFolder(const char* name, std::size_t length, const FolderNameRules& rules) {
  // The bytes are tested before the rules are looked at, so a ".." step is refused for either kind
  // of folder.
  if (NameLeavesFolder(name, length)) return false;
  if (!IsCaseBlind(rules)) return true;
  // A name that the system cannot read names no file of the folder.
  std::u16string text;
  return ReadNameText(rules.codePage, name, length, &text) && !TextLeavesFolder(text) && !TextIsWindowsDevice(text);
}

bool NamesAFileInTheFolder(const char* name, std::size_t length, const FolderNameRules& rules) {
  return NameStaysInFolder(name, length, rules) && std::memchr(name, '\0', length) == nullptr;
}

std::size_t FindLastStep(const char* name, std::size_t length, const FolderNameRules& rules) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (SeparatesSteps(name[i], rules)) start = i + 1;
  }
  // Equals `length` when the name ends in a separator: the last step is then empty.
  return start;
}

bool StaysInTopFolder(const char* name, std::size_t length, const FolderNameRules& rules) {
  if (!IsCaseBlind(rules)) return BytesStayInTopFolder(name, length);
  std::u16string text;
  return ReadNameText(rules.codePage, name, length, &text) && TextStaysInTopFolder(text);
}

bool BytesStayInTopFolder(const char* name, std::size_t length) {
  return OnlyTopStepsBefore<char>(name, length, SeparatesByteSteps);
}

bool TextStaysInTopFolder(const std::u16string& text) {
  return OnlyTopStepsBefore<char16_t>(text.data(), text.size(), SeparatesTextSteps);
}

bool MakeWindowsFileKey(const char* name, std::size_t length, unsigned codePage, std::string* key) {
  std::u16string text;
  // Without text there is no last step to take and no case to fold, so the whole name becomes the
  // key and only the same bytes match it.
  if (!ReadNameText(codePage, name, length, &text)) {
    *key = "B" + std::string(name, length);
    return false;
  }
  *key = MakeTextKey(text);
  return true;
}
