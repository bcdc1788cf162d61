// Strings in the JSON that `pzk list --json` writes. Names are byte
// strings: every byte of 0x80 or above is written as \u00XX of that byte,
// so that a reader gets the bytes back, whatever their character set.
#ifndef PZK_COMPANION_JSON_TEXT_H
#define PZK_COMPANION_JSON_TEXT_H

#include <cstddef>
#include <cstdio>

// Writes `length` bytes of `text` to `stream` as a JSON string, quotes
// included.
void WriteJsonString(std::FILE* stream, const char* text, std::size_t length);

#endif
