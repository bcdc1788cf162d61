#include "model/format/order_list_reading.h"

#include <cstring>

#include "model/format/listed_name.h"
#include "model/format/order_list_format.h"
#include "model/format/path_buffer.h"
#include "model/format/read_value.h"

namespace {

constexpr char kListIncomplete[] =
    "    Error: \"00_OrderList.txt\" ends before its header is complete";
constexpr char kExtensionTooLong[] =
    "    Error: The extension line of \"00_OrderList.txt\" is too long";
constexpr char kExtensionNotPlain[] =
    "    Error: The extension line of \"00_OrderList.txt\" is not a plain extension such as .pzk";
constexpr char kFailedExtraction[] =
    "    Error: \"00_OrderList.txt\" is left from an extraction that did not finish";
constexpr char kListEndsInComment[] = "    Error: \"00_OrderList.txt\" ends inside a comment";
constexpr char kOffsetOutside[] =
    "    Error: A header line in \"00_OrderList.txt\" names an offset beyond the header";
constexpr char kEntryIncomplete[] =
    "    Error: An entry line in \"00_OrderList.txt\" lacks its type, creation type or file name";
constexpr char kBadQuotes[] =
    "    Error: An entry line in \"00_OrderList.txt\" has a quoted file name that does not end "
    "or a bad %-escape";

// Windows Notepad's "UTF-8 with BOM" puts these bytes before the text.
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

enum class LineKind { kEntry, kBlank, kEnd, kIncomplete, kBadQuotes };

bool IsBlank(int byte) { return byte == ' ' || byte == '\t' || byte == '\r'; }

// Reads a quoted file name after its opening quote, up to and including
// the closing one. False when the line or the file ends first, or an
// escape is not '%' and two hex digits.
bool ReadQuotedName(std::FILE* list, std::vector<char>* names) {
  for (;;) {
    const int byte = std::getc(list);
    if (byte == EOF || byte == '\n' || byte == '\r') return false;
    if (byte == kNameQuote) return true;
    if (byte != kNameEscape) {
      names->push_back(static_cast<char>(byte));
      continue;
    }
    char escape[3] = {kNameEscape, 0, 0};
    for (int i = 1; i < 3; ++i) {
      const int digit = std::getc(list);
      if (digit == EOF) return false;
      escape[i] = static_cast<char>(digit);
    }
    char decoded;
    if (!DecodeEscape(escape, &decoded)) return false;
    names->push_back(decoded);
  }
}

// Reads one line from the entry lines on. Empty lines, lines of white space
// and comment lines hold no entry and come back as kBlank.
LineKind ReadEntryLine(std::FILE* list, ListedEntry* entry, std::vector<char>* names) {
  int byte = std::getc(list);
  while (IsBlank(byte)) byte = std::getc(list);
  if (byte == EOF) return LineKind::kEnd;
  if (byte == '\n') return LineKind::kBlank;
  if (byte == kCommentStart) {
    while (byte != EOF && byte != '\n') byte = std::getc(list);
    return LineKind::kBlank;
  }
  std::ungetc(byte, list);

  // Both numbers and the start of the file name lie on this line.
  ValueEnding ending;
  entry->type = ReadValue(list, &ending);
  if (!ending.found || ending.passedLineEnd || ending.endByte == '\n' || ending.endByte == EOF) {
    return LineKind::kIncomplete;
  }
  entry->creationType = ReadValue(list, &ending);
  if (!ending.found || ending.passedLineEnd || ending.endByte == '\n' || ending.endByte == EOF) {
    return LineKind::kIncomplete;
  }

  entry->nameStart = names->size();
  byte = std::getc(list);
  if (byte == kNameQuote) {
    if (!ReadQuotedName(list, names)) return LineKind::kBadQuotes;
    byte = std::getc(list);
  } else {
    // The file name runs to the next space; a line end without the space
    // also ends it, and the CR before that LF is no part of it.
    while (byte != EOF && byte != '\n' && byte != kFieldSeparator) {
      names->push_back(static_cast<char>(byte));
      byte = std::getc(list);
    }
    if (byte == '\n' && names->size() > entry->nameStart && names->back() == '\r') {
      names->pop_back();
    }
  }
  entry->nameLength = names->size() - entry->nameStart;
  // What follows the file name's space is a remark, up to the line end.
  while (byte != EOF && byte != '\n') byte = std::getc(list);
  return entry->nameLength == 0 ? LineKind::kIncomplete : LineKind::kEntry;
}

}  // namespace

std::size_t MeasureStoredName(const char* fileName, std::size_t length) {
  for (std::size_t i = length; i > 0; --i) {
    if (fileName[i - 1] == '.') return i - 1;
  }
  return length;
}

const char* ReadExtensionLine(std::FILE* list, char* extension, std::size_t capacity) {
  char line[kPathBufferSize];
  std::size_t length = 0;
  for (;;) {
    const int byte = std::getc(list);
    if (byte == EOF) return kListIncomplete;
    if (byte == '\n') break;
    if (length == sizeof line) return kExtensionTooLong;
    line[length++] = static_cast<char>(byte);
  }
  if (length > 0 && line[length - 1] == '\r') --length;
  std::size_t start = 0;
  if (length >= sizeof kByteOrderMark && std::memcmp(line, kByteOrderMark, sizeof kByteOrderMark) == 0) {
    start = sizeof kByteOrderMark;
  }
  const std::size_t markerLength = sizeof kFailureMarker - 1;
  if (length - start >= markerLength && std::memcmp(line + start, kFailureMarker, markerLength) == 0) {
    return kFailedExtraction;
  }
  // The extension is appended to the folder's path: anything but one '.'
  // and a name's own characters could put the archive somewhere else.
  const char* text = line + start;
  const std::size_t textLength = length - start;
  if (textLength > 0) {
    if (textLength < 2 || text[0] != '.') return kExtensionNotPlain;
    for (std::size_t i = 1; i < textLength; ++i) {
      const unsigned char byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x20 || byte == 0x7F || byte == ' ' || byte == '.' || byte == '/' || byte == '\\' ||
          byte == ':') {
        return kExtensionNotPlain;
      }
    }
  }
  if (textLength >= capacity) return kExtensionTooLong;
  std::memcpy(extension, text, textLength);
  extension[textLength] = '\0';
  return nullptr;
}

const char* ReadOrderList(std::FILE* list, PackingPlan* plan) {
  // Bytes that no pair sets stay zero.
  std::memset(plan->header, 0, sizeof plan->header);
  std::memcpy(plan->header, kArchiveMagic, kMagicSize);
  for (int32_t pair = 0; pair < kHeaderValueCount; ++pair) {
    ValueEnding ending;
    const uint32_t offset = ReadValue(list, &ending);
    if (!ending.found) return kListIncomplete;
    const uint32_t value = ReadValue(list, &ending);
    if (!ending.found) return kListIncomplete;
    if (offset > static_cast<uint32_t>(kLastHeaderWordOffset)) return kOffsetOutside;
    StoreWord(plan->header + offset, value);
  }

  ValueEnding ending;
  const int first = SkipToNumber(list, &ending);
  if (ending.endedInComment) return kListEndsInComment;
  plan->entries.clear();
  plan->fileNames.clear();
  plan->nameBlockSize = 0;
  if (first == EOF) return nullptr;
  std::ungetc(first, list);

  for (;;) {
    ListedEntry entry;
    const LineKind kind = ReadEntryLine(list, &entry, &plan->fileNames);
    if (kind == LineKind::kEnd) return nullptr;
    if (kind == LineKind::kBlank) continue;
    if (kind == LineKind::kIncomplete) return kEntryIncomplete;
    if (kind == LineKind::kBadQuotes) return kBadQuotes;
    if (entry.creationType == 0) {
      const char* name = &plan->fileNames[entry.nameStart];
      plan->nameBlockSize += static_cast<int64_t>(MeasureStoredName(name, entry.nameLength)) + 1;
    }
    plan->entries.push_back(entry);
  }
}
