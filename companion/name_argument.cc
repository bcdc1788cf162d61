/*
 * Turns typed text into the exact bytes of an entry's name. ReadNameArgument respells the argument
 * in the system's code page, then takes it plain or, after an opening quote, unquotes it;
 * ReadHexBytes pairs up hex digits instead.
 */
#include "companion/name_argument.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "model/format/hex_text.h"
#include "model/format/listed_name.h"
#include "model/format/name_rules.h"
#include "model/system/name_text.h"

bool ReadHexBytes(const char* text, std::string* bytes) {
  const std::size_t length = std::strlen(text);
  if (length % 2 != 0) return false;
  bytes->clear();
  for (std::size_t i = 0; i < length; i += 2) {
    // toupper is undefined for negative values other than EOF, so the bytes go through unsigned
    // char.
    const int high = std::toupper(static_cast<unsigned char>(text[i]));
    const int low = std::toupper(static_cast<unsigned char>(text[i + 1]));
    if (!IsHexDigit(high) || !IsHexDigit(low)) return false;
    // The digits "4a" give 4 << 4 | 10, the byte 0x4A.
    bytes->push_back(static_cast<char>(HexDigitValue(high) << 4 | HexDigitValue(low)));
  }
  return true;
}

NameArgumentProblem ReadNameArgument(const char* argument, std::string* name) {
  std::string spelled;
  name->clear();
  if (!SpellNameText(kSystemCodePage, argument, std::strlen(argument), &spelled)) {
    return NameArgumentProblem::kNotInCodePage;
  }
  if (spelled.empty() || spelled[0] != kNameQuote) {
    *name = spelled;
    return NameArgumentProblem::kNone;
  }
  // On Windows the argument's closing quote has become a separator, which
  // no name holds (console_platform.h, ReadArguments).
  if (SeparatesSteps('\\', kThisSystemsNameRules) && spelled.size() > 1 && spelled.back() == '\\') {
    spelled.back() = kNameQuote;
  }
  std::vector<char> unquoted;
  std::size_t end = 0;
  // The quoted form must use up the whole argument: text after the closing quote counts as a quote
  // not ended.
  if (UnquoteName(spelled.data(), spelled.size(), &unquoted, &end) != UnquoteProblem::kNone ||
      end != spelled.size()) {
    return NameArgumentProblem::kQuoteNotEnded;
  }
  name->assign(unquoted.begin(), unquoted.end());
  return NameArgumentProblem::kNone;
}

