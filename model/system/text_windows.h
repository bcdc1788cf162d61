// Text at the system's edge on Windows. The system's calls take UTF-16;
// inside, the tools carry the paths that the user gives as UTF-8, and the
// names that archives and order lists store as bytes of the ANSI code page.
#ifndef PZK_MODEL_SYSTEM_TEXT_WINDOWS_H
#define PZK_MODEL_SYSTEM_TEXT_WINDOWS_H

#include <cstddef>

// Appends the UTF-16 form of `length` bytes of UTF-8 `text` to `wide` at
// `*at`, which moves past it; `capacity` units in all. A lone surrogate,
// which Windows allows in names, is taken in its three-byte form, so that
// every name survives the trip through UTF-8. A byte that starts no
// sequence gives U+FFFD when `replaceInvalid` is set, and false otherwise;
// false also when the text does not fit.
bool AppendUtf8(const char* text, std::size_t length, wchar_t* wide, std::size_t capacity,
                std::size_t* at, bool replaceInvalid);

// As AppendUtf8, for text in the ANSI code page: as the system's own
// narrow calls read it.
bool AppendAnsi(const char* text, std::size_t length, wchar_t* wide, std::size_t capacity,
                std::size_t* at);

// Writes the UTF-8 form of `length` UTF-16 units to `text` when it is not
// nullptr; returns its length in bytes either way.
std::size_t EncodeUtf8(const wchar_t* wide, std::size_t length, char* text);

#endif
