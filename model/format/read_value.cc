/*
 * Pulls hex numbers from a stream byte by byte: ReadValue continues from the digit SkipToNumber
 * consumed, and both record the ending in one ValueEnding.
 */
#include "model/format/read_value.h"

#include "model/format/hex_text.h"
#include "model/format/order_list_format.h"

int SkipToNumber(std::FILE* list, ValueEnding* ending) {
  ValueEnding local;
  ValueEnding& e = ending ? *ending : local;
  e = ValueEnding{false, EOF, false, false};
  for (;;) {
    int byte = std::getc(list);
    if (byte == EOF) return EOF;
    if (IsHexDigit(byte)) {
      e.found = true;
      return byte;
    }
    if (byte == '\n') e.passedLineEnd = true;
    if (byte == kCommentStart) {
      do {
        byte = std::getc(list);
      } while (byte != EOF && byte != '\n');
      if (byte == EOF) {
        e.endedInComment = true;
        return EOF;
      }
      // The inner loop consumed this LF, so the test above never sees it.
      e.passedLineEnd = true;
    }
  }
}

uint32_t ReadValue(std::FILE* list, ValueEnding* ending) {
  ValueEnding local;
  ValueEnding& e = ending ? *ending : local;
  int byte = SkipToNumber(list, &e);
  uint32_t value = 0;
  while (IsHexDigit(byte)) {
    // Unsigned wraparound drops the high digits: 123456789 gives 0x23456789.
    value = value * 16 + HexDigitValue(byte);
    byte = std::getc(list);
  }
  // A ';' or LF consumed here is not seen by the next call; endByte keeps it for the caller.
  e.endByte = byte;
  return value;
}
