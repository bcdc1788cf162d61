// File names in the order list. A name is written as it is, unless it holds
// a byte that would end it or its line (a space, CR, LF) or starts with a
// double quotation mark: then it is written between double quotation marks,
// with '"', '%', CR and LF as %22, %25, %0D and %0A, so that packing finds
// exactly the file that was extracted.
#ifndef PZK_MODEL_FORMAT_LISTED_NAME_H
#define PZK_MODEL_FORMAT_LISTED_NAME_H

#include <cstddef>
#include <vector>

constexpr char kNameQuote = '"';
constexpr char kNameEscape = '%';

// True when the name must be written in its quoted form.
bool NameNeedsQuotes(const char* name, std::size_t length);

// Room that the quoted form of a name of `length` bytes may take.
constexpr std::size_t QuotedNameCapacity(std::size_t length) { return 3 * length + 2; }

// Writes the quoted form of the name to `quoted` (at least
// QuotedNameCapacity(length) bytes) and returns its length.
std::size_t QuoteName(const char* name, std::size_t length, char* quoted);

// Decodes the escape "%XY" at `escape` (three bytes, the '%' first) into
// `byte`. False when it is no escape: two hex digits must follow the '%'.
bool DecodeEscape(const char* escape, char* byte);

// Why a quoted form does not read as a name.
enum class UnquoteProblem {
  kNone,
  kNotEnded,   // no closing quote follows
  kBadEscape,  // a '%' without two hex digits
};

// Reads the quoted form at text[0, length), from its opening quote up to
// and with the closing one, and appends the name's bytes to `name`. `*end`
// gets the offset past the closing quote; at a problem, that of the byte
// at fault: the opening quote when none closes it, else the escape's '%'.
UnquoteProblem UnquoteName(const char* text, std::size_t length, std::vector<char>* name, std::size_t* end);

#endif
