// Reading the hex numbers of an order list.
#ifndef PZK_COMPACTOR_READ_VALUE_H
#define PZK_COMPACTOR_READ_VALUE_H

#include <cstdint>
#include <cstdio>

// How the search for a number and the number itself ended.
struct ValueEnding {
  bool found;           // a digit was met before the end of the file
  int endByte;          // the byte that ended the digits (consumed), or EOF
  bool passedLineEnd;   // an LF was skipped before the first digit
  bool endedInComment;  // the file ended inside a ';' comment
};

// Skips bytes up to the next capital hex digit; a ';' drops the rest of its
// line. Returns the digit (consumed) or EOF. `ending` may be nullptr.
int SkipToNumber(std::FILE* list, ValueEnding* ending);

// Reads the next hex number: skips as SkipToNumber does, then takes the run
// of digits; the last eight count. The byte after the run is consumed.
// Returns 0 when the file ends first. `ending` may be nullptr.
uint32_t ReadValue(std::FILE* list, ValueEnding* ending = nullptr);

#endif
