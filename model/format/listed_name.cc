/*
 * Turns a file name into a form that can stand as one field of a list line, and back. A writer
 * asks NameNeedsQuotes first and calls QuoteName only when it says so. Reading goes through
 * UnquoteName, which hands each '%' to DecodeEscape.
 */
#include "model/format/listed_name.h"

#include "model/format/hex_text.h"

namespace {

bool IsEscaped(char byte) {
  return byte == kNameQuote || byte == kNameEscape || byte == '\r' || byte == '\n';
}

int EscapeDigitValue(char digit) {
  if (IsHexDigit(digit)) return static_cast<int>(HexDigitValue(digit));
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

}  // namespace

bool NameNeedsQuotes(const char* name, std::size_t length) {
  if (length > 0 && name[0] == kNameQuote) return true;
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] == ' ' || name[i] == '\r' || name[i] == '\n') return true;
  }
  return false;
}

std::size_t QuoteName(const char* name, std::size_t length, char* quoted) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::size_t at = 0;
  quoted[at++] = kNameQuote;
  for (std::size_t i = 0; i < length; ++i) {
    // Unsigned, so both digit lookups get an index from 0 to 15: '%' is 0x25 and becomes "%25".
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    if (IsEscaped(name[i])) {
      quoted[at++] = kNameEscape;
      quoted[at++] = kDigits[byte >> 4];
      quoted[at++] = kDigits[byte & 0xF];
    } else {
      quoted[at++] = name[i];
    }
  }
  quoted[at++] = kNameQuote;
  return at;
}

bool DecodeEscape(const char* escape, char* byte) {
  const int high = EscapeDigitValue(escape[1]);
  // A bad first digit passes on as -1, so one test covers both. "%2f" gives 2 * 16 + 15 = 47, a
  // '/'.
  const int low = high < 0 ? -1 : EscapeDigitValue(escape[2]);
  if (low < 0) return false;
  *byte = static_cast<char>(high * 16 + low);
  return true;
}

// Bytes decoded before a problem stay in `name`; the caller has to cut them off, as ReadEntryLine
// does.
UnquoteProblem UnquoteName(const char* text, std::size_t length, std::vector<char>* name, std::size_t* end) {
  for (std::size_t i = 1; i < length; ++i) {
    if (text[i] == kNameQuote) {
      *end = i + 1;
      return UnquoteProblem::kNone;
    }
    if (text[i] != kNameEscape) {
      name->push_back(text[i]);
      continue;
    }
    char decoded;
    // The count includes the '%', so a whole escape must remain before DecodeEscape reads it.
    if (length - i < 3 || !DecodeEscape(text + i, &decoded)) {
      *end = i;
      return UnquoteProblem::kBadEscape;
    }
    name->push_back(decoded);
    i += 2;
  }
  *end = 0;
  return UnquoteProblem::kNotEnded;
}
