/*
 * Builds list lines in buffers that the caller provides. The helpers write at an offset and return
 * the one after their bytes, so calls chain and the last result is the length. They check no room
 * and add no NUL: the buffer must be large enough beforehand, and the text is used by its length.
 */
#include "model/format/order_list_lines.h"

#include <cstring>

#include "model/format/archive_layout.h"
#include "model/format/hex_text.h"

namespace {

std::size_t Append(char* text, std::size_t at, const char* bytes, std::size_t length) {
  std::memcpy(text + at, bytes, length);
  return at + length;
}

// A number of the list and the space after it.
std::size_t AppendValue(char* text, std::size_t at, uint32_t value) {
  FormatHex(value, text + at);
  // The space goes right behind the digits, so FormatHex must fill exactly kHexDigitCount of them.
  text[at + kHexDigitCount] = kFieldSeparator;
  return at + kHexDigitCount + 1;
}

std::size_t AppendLineEnd(char* text, std::size_t at) { return Append(text, at, kLineEnd, sizeof kLineEnd - 1); }

}  // namespace

void MakeListHead(const char* extension, std::size_t extensionLength, const char* header, ListHead* head) {
  char* text = head->text;
  std::size_t at = Append(text, 0, extension, extensionLength);
  at = AppendLineEnd(text, at);
  at = Append(text, at, kOffsetCommentLine, sizeof kOffsetCommentLine - 1);
  at = AppendLineEnd(text, at);
  // A line takes 9 + 9 + 2 = 20 bytes.
  for (int32_t offset : kHeaderValueOffsets) {
    at = AppendValue(text, at, static_cast<uint32_t>(offset));
    at = AppendValue(text, at, LoadWord(header + offset));
    at = AppendLineEnd(text, at);
  }
  at = Append(text, at, kEntryCommentLine, sizeof kEntryCommentLine - 1);
  head->length = AppendLineEnd(text, at);
}

std::size_t MakeEntryLine(const EntryLineFields& line, LineExtent extent, char* text) {
  std::size_t at = AppendValue(text, 0, line.type);
  if (line.named) {
    at = Append(text, at, kNamedCreationType, sizeof kNamedCreationType - 1);
    text[at++] = kFieldSeparator;
  } else {
    at = AppendValue(text, at, line.nameWord);
  }
  // Returns before the file name is touched, since the entry may have none yet.
  if (extent == LineExtent::kUpToCreationType) return at;
  if (NameNeedsQuotes(line.fileName, line.fileNameLength)) {
    at += QuoteName(line.fileName, line.fileNameLength, text + at);
  } else {
    at = Append(text, at, line.fileName, line.fileNameLength);
  }
  text[at++] = kFieldSeparator;
  // A whole line for a named entry "a.bin" is 9 + 2 + 5 + 1 + 2 = 19 bytes long.
  return extent == LineExtent::kWhole ? AppendLineEnd(text, at) : at;
}
