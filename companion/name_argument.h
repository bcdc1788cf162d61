// The name of an entry as a command line gives it: as 'pzk list' prints
// it (plain, or quoted with %-escapes), or as its exact bytes (--hex).
#ifndef PZK_COMPANION_NAME_ARGUMENT_H
#define PZK_COMPANION_NAME_ARGUMENT_H

#include <string>

// Reads two hex digits of either case for each byte.
bool ReadHexBytes(const char* text, std::string* bytes);

// Why a name argument gives no name.
enum class NameArgumentProblem {
  kNone,
  kQuoteNotEnded,  // a quoted form that does not read as one
  kNotInCodePage,  // a character that the system's code page cannot spell
};

// The bytes of the name that `argument` gives as 'pzk list' prints it,
// spelled as the stored names are (on Windows in the ANSI code page, as the
// extractor's file calls read them). A name that the code page cannot
// spell is one that no entry can have.
NameArgumentProblem ReadNameArgument(const char* argument, std::string* name);

#endif
