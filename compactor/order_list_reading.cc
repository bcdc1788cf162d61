/*
 * Parses an order list from its open stream, printing one message at the first failure. The calls
 * share the stream's position: ReadArchivePath consumes the extension line, then ReadOrderList
 * takes the header pairs and goes line by line through the entries. File names are gathered in one
 * byte vector, which entries refer to by index and length. After a failure the plan may be partly
 * filled, so it counts only when true came back.
 */
#include "order_list_reading.h"

#include <cstring>

#include "order_list_format.h"
#include "path_buffer.h"
#include "read_value.h"

namespace {

constexpr char kListIncomplete[] =
    "    Error: \"00_OrderList.txt\" ends before its header is complete";
constexpr char kArchivePathTooLong[] = "    Error: The archive path is too long";
constexpr char kArchivePathLeadsOut[] =
    "    Error: The extension line of \"00_OrderList.txt\" leads to a parent folder";
constexpr char kListEndsInComment[] = "    Error: \"00_OrderList.txt\" ends inside a comment";
constexpr char kOffsetOutside[] =
    "    Error: A header line in \"00_OrderList.txt\" names an offset beyond the header";
constexpr char kEntryIncomplete[] =
    "    Error: An entry line in \"00_OrderList.txt\" lacks its type, creation type or file name";

enum class LineKind { kEntry, kBlank, kEnd, kIncomplete };

// '\n' is left out, so that skipping blanks never runs into the next line.
bool IsBlank(int byte) { return byte == ' ' || byte == '\t' || byte == '\r'; }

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
  // This byte belongs to the type number, so ReadValue must see it again.
  std::ungetc(byte, list);

  // Both numbers and the start of the file name lie on this line.
  ValueEnding ending;
  entry->type = ReadValue(list, &ending);
  // A number that ends at the line end or at EOF leaves no room for the fields after it, so the
  // line is incomplete.
  if (!ending.found || ending.passedLineEnd || ending.endByte == '\n' || ending.endByte == EOF) {
    return LineKind::kIncomplete;
  }
  entry->creationType = ReadValue(list, &ending);
  if (!ending.found || ending.passedLineEnd || ending.endByte == '\n' || ending.endByte == EOF) {
    return LineKind::kIncomplete;
  }

  // The file name runs to the next space; a line end without the space also
  // ends it, and the CR before that LF is no part of it.
  entry->nameStart = names->size();
  byte = std::getc(list);
  while (byte != EOF && byte != '\n' && byte != kFieldSeparator) {
    names->push_back(static_cast<char>(byte));
    byte = std::getc(list);
  }
  // The size test keeps an empty name from taking a byte off the name stored before it.
  // "title.bin" before CR LF ends up 9 bytes long.
  if (byte == '\n' && names->size() > entry->nameStart && names->back() == '\r') {
    names->pop_back();
  }
  entry->nameLength = names->size() - entry->nameStart;
  // What follows the file name's space is a remark, up to the line end.
  while (byte != EOF && byte != '\n') byte = std::getc(list);
  return entry->nameLength == 0 ? LineKind::kIncomplete : LineKind::kEntry;
}

}  // namespace

std::size_t MeasureStoredName(const char* fileName, std::size_t length) {
  // Scans from the end, so the last dot decides: "a.b.c" gives 3, ".bin" gives 0 and "README"
  // gives 6.
  for (std::size_t i = length; i > 0; --i) {
    if (fileName[i - 1] == '.') return i - 1;
  }
  return length;
}

bool ReadArchivePath(std::FILE* list, char* path, std::size_t folderEnd) {
  std::size_t at = folderEnd;
  const char* failure = nullptr;
  for (;;) {
    int byte = std::getc(list);
    if (byte == EOF) {
      failure = kListIncomplete;
      break;
    }
    if (byte == '\r' || byte == '\n' || byte == kFieldSeparator || byte == '\0') break;
    // The folder counts towards kLongestPath, and the buffer needs one byte more for the NUL,
    // which is written on failure too.
    if (at >= kLongestPath) {
      failure = kArchivePathTooLong;
      break;
    }
    path[at++] = static_cast<char>(byte);
  }
  path[at] = '\0';
  if (failure == nullptr && NameLeavesFolder(path + folderEnd, at - folderEnd)) {
    failure = kArchivePathLeadsOut;
  }
  if (failure != nullptr) std::puts(failure);
  return failure == nullptr;
}

bool ReadOrderList(std::FILE* list, PackingPlan* plan) {
  // Bytes that no pair sets stay zero.
  std::memset(plan->header, 0, sizeof plan->header);
  std::memcpy(plan->header, kArchiveMagic, kMagicSize);
  for (int32_t pair = 0; pair < kHeaderValueCount; ++pair) {
    ValueEnding ending;
    const uint32_t offset = ReadValue(list, &ending);
    if (!ending.found) {
      std::puts(kListIncomplete);
      return false;
    }
    const uint32_t value = ReadValue(list, &ending);
    if (!ending.found) {
      std::puts(kListIncomplete);
      return false;
    }
    // The offset is unsigned, so this one test bounds it before it is added to the header's
    // address.
    if (offset > static_cast<uint32_t>(kLastHeaderWordOffset)) {
      std::puts(kOffsetOutside);
      return false;
    }
    StoreWord(plan->header + offset, value);
  }

  ValueEnding ending;
  const int first = SkipToNumber(list, &ending);
  if (ending.endedInComment) {
    std::puts(kListEndsInComment);
    return false;
  }
  plan->entries.clear();
  plan->fileNames.clear();
  plan->nameBlockSize = 0;
  // A list without entries is valid: the plan then holds the header alone.
  if (first == EOF) return true;
  std::ungetc(first, list);

  for (;;) {
    ListedEntry entry;
    const LineKind kind = ReadEntryLine(list, &entry, &plan->fileNames);
    if (kind == LineKind::kEnd) return true;
    if (kind == LineKind::kBlank) continue;
    if (kind == LineKind::kIncomplete) {
      std::puts(kEntryIncomplete);
      return false;
    }
    if (entry.creationType == 0) {
      // kEntry means a name of at least one byte, so the index is in range. "title.bin" adds 5 + 1
      // = 6 bytes; entries of another creation type add none.
      const char* name = &plan->fileNames[entry.nameStart];
      plan->nameBlockSize += static_cast<int64_t>(MeasureStoredName(name, entry.nameLength)) + 1;
    }
    plan->entries.push_back(entry);
  }
}
