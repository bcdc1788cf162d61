// Standard error, where pzk tells what it could not do and draws its
// progress line. In a console window the path that a text is about shows as
// the user gave it, and the rest (names from archives) in the ANSI code
// page, as the tools' report shows them; anywhere else the bytes go as they
// are.
#ifndef PZK_COMPANION_STANDARD_ERROR_H
#define PZK_COMPANION_STANDARD_ERROR_H

// Prints the formatted text about `path` (nullptr for none) on standard
// error; returns its length in bytes.
int PrintError(const char* path, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#endif
