// The lines of an order list as the extractor writes them: the head (the
// extension line, the comment lines and one line per header value) and
// one line per entry. Only text is made here; order_list_writing puts it
// in a file, order_list_reading reads it back.
#ifndef PZK_MODEL_FORMAT_ORDER_LIST_LINES_H
#define PZK_MODEL_FORMAT_ORDER_LIST_LINES_H

#include <cstddef>
#include <cstdint>

#include "model/buffers/path_buffer.h"
#include "model/format/listed_name.h"
#include "model/format/order_list_format.h"

// The list's lines before the first entry line.
struct ListHead {
  char text[kPathBufferSize + 256];
  std::size_t length;
};

// The extension line, the comment lines and the header lines for the four
// header values of `header` (the archive's first bytes).
void MakeListHead(const char* extension, std::size_t extensionLength, const char* header, ListHead* head);

// The creation type that an entry's line gives it: 0 for a named entry,
// else its name word.
inline uint32_t ListedCreationType(bool named, uint32_t nameWord) { return named ? 0 : nameWord; }

// What an entry line tells of an entry of the archive.
struct EntryLineFields {
  uint32_t type;
  bool named;         // the creation type is written as the single "0"
  uint32_t nameWord;  // the creation type of an unnamed entry
  const char* fileName;
  std::size_t fileNameLength;
};

// How much of its line an entry gets: an extraction that stops at an
// entry leaves the line cut where it stopped, without its line end.
enum class LineExtent {
  kWhole,
  kUpToFileName,      // stopped at the entry's file
  kUpToCreationType,  // stopped before the entry had a file name
};

// Room for the line of an entry whose file name is `fileNameLength` bytes.
constexpr std::size_t EntryLineCapacity(std::size_t fileNameLength) {
  return 2 * (kHexDigitCount + 1) + QuotedNameCapacity(fileNameLength) + 1 + sizeof kLineEnd - 1;
}

// Writes the entry's line, or as much of it as `extent` says, to `text`
// (at least EntryLineCapacity bytes) and returns its length: the type, the
// creation type and the file name, each followed by a space, then the line
// end. The file name is quoted when the list could not carry it as it is.
std::size_t MakeEntryLine(const EntryLineFields& line, LineExtent extent, char* text);

#endif
