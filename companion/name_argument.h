// The name of an entry as a command line gives it: as 'pzk list' prints
// it (plain, or quoted with %-escapes), or as its exact bytes (--hex).
#ifndef PZK_COMPANION_NAME_ARGUMENT_H
#define PZK_COMPANION_NAME_ARGUMENT_H

#include <string>

// Reads two hex digits of either case for each byte.
bool ReadHexBytes(const char* text, std::string* bytes);

// The bytes of the name that `argument` gives as 'pzk list' prints it,
// spelled as the stored names are (on Windows in the ANSI code page, as the
// extractor's file calls read them). False for a quoted form that does not
// read as one; a name that the code page cannot spell gets no bytes, and
// so matches no entry.
bool ReadNameArgument(const char* argument, std::string* name);

#endif
