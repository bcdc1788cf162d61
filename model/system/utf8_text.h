// UTF-8, the text of the tools' arguments on every system and of what
// scripts read: its sequences read one at a time, checked, and made from
// UTF-16.
#ifndef PZK_MODEL_SYSTEM_UTF8_TEXT_H
#define PZK_MODEL_SYSTEM_UTF8_TEXT_H

#include <cstddef>

constexpr long kNoCodePoint = -1;

// The code point of the sequence at text[0, length) (`length` at least 1)
// and its length in `*used`; kNoCodePoint, with one byte used, when it is
// not a whole, shortest sequence of a code point below U+110000. A half of
// a UTF-16 pair is taken in its three-byte form: Windows names may hold one
// alone.
long DecodeUtf8Point(const char* text, std::size_t length, std::size_t* used);

// True when the bytes are UTF-8 text: whole, shortest sequences, and no
// half of a UTF-16 pair.
bool IsUtf8Text(const char* text, std::size_t length);

// Writes the UTF-8 form of `length` UTF-16 units to `text` when it is not
// nullptr; returns its length in bytes either way. A half of a pair alone
// gets its three-byte form.
std::size_t EncodeUtf8(const char16_t* units, std::size_t length, char* text);

#endif
