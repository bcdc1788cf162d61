// Strings in the JSON that `pzk list --json` writes, which is UTF-8. Text
// is written as it is, but for the quote, the backslash and the control
// characters, which are escaped; bytes that are no UTF-8 text are written
// one by one, each as \u00XX of its value.
#ifndef PZK_COMPANION_JSON_TEXT_H
#define PZK_COMPANION_JSON_TEXT_H

#include <cstddef>
#include <cstdio>

// Writes `length` bytes of `text` to `stream` as a JSON string, quotes
// included.
void WriteJsonString(std::FILE* stream, const char* text, std::size_t length);

// Writes `length` bytes to `stream` as a JSON string of hex digits, two
// capitals for each byte.
void WriteJsonHex(std::FILE* stream, const char* bytes, std::size_t length);

#endif
