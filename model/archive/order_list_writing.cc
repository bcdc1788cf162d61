#include "model/archive/order_list_writing.h"

#include <cstring>

#include "model/format/archive_layout.h"
#include "model/format/hex_text.h"
#include "model/format/listed_name.h"
#include "model/format/order_list_format.h"
#include "model/system/platform.h"

namespace {

// The marker and its line end, which stand over the list's first bytes.
constexpr std::size_t kMarkedLength = sizeof kFailureMarker - 1 + sizeof kLineEnd - 1;

void WriteText(std::FILE* list, const char* text, std::size_t length) {
  std::fwrite(text, 1, length, list);
}

void AppendText(ListHead* head, const char* text, std::size_t length) {
  std::memcpy(head->text + head->length, text, length);
  head->length += length;
}

void AppendLineEnd(ListHead* head) { AppendText(head, kLineEnd, sizeof kLineEnd - 1); }

void AppendValue(ListHead* head, uint32_t value) {
  FormatHex(value, head->text + head->length);
  head->length += kHexDigitCount;
  AppendText(head, &kFieldSeparator, 1);
}

}  // namespace

void MakeListHead(const char* extension, std::size_t extensionLength, const char* header,
                  ListHead* head) {
  head->length = 0;
  AppendText(head, extension, extensionLength);
  AppendLineEnd(head);
  AppendText(head, kOffsetCommentLine, sizeof kOffsetCommentLine - 1);
  AppendLineEnd(head);
  for (int32_t offset : kHeaderValueOffsets) {
    AppendValue(head, static_cast<uint32_t>(offset));
    AppendValue(head, LoadWord(header + offset));
    AppendLineEnd(head);
  }
  AppendText(head, kEntryCommentLine, sizeof kEntryCommentLine - 1);
  AppendLineEnd(head);
}

void WriteMarkedHead(std::FILE* list, const ListHead& head) {
  WriteText(list, kFailureMarker, sizeof kFailureMarker - 1);
  WriteLineEnd(list);
  WriteText(list, head.text + kMarkedLength, head.length - kMarkedLength);
}

void WriteEntryType(std::FILE* list, uint32_t type) {
  WriteValue(AsSigned(type), list);
  std::fputc(kFieldSeparator, list);
}

void WriteNamedCreationType(std::FILE* list) {
  WriteText(list, kNamedCreationType, sizeof kNamedCreationType - 1);
  std::fputc(kFieldSeparator, list);
}

void WriteCreationType(std::FILE* list, uint32_t nameWord) { WriteEntryType(list, nameWord); }

void WriteFileName(std::FILE* list, const char* name, std::size_t length) {
  if (NameNeedsQuotes(name, length)) {
    char quoted[QuotedNameCapacity(kPathBufferSize)];
    WriteText(list, quoted, QuoteName(name, length, quoted));
  } else {
    WriteText(list, name, length);
  }
  std::fputc(kFieldSeparator, list);
}

void WriteLineEnd(std::FILE* list) { WriteText(list, kLineEnd, sizeof kLineEnd - 1); }

bool FlushList(std::FILE* list) { return std::fflush(list) == 0 && std::ferror(list) == 0; }

bool FinishList(std::FILE* list, const ListHead& head) {
  if (!FlushList(list) || std::fseek(list, 0, SEEK_SET) != 0) return false;
  WriteText(list, head.text, kMarkedLength);
  return FlushList(list);
}

bool MarkListUnfinished(const HeldFolder& folder, const char* path, std::size_t folderEnd) {
  std::FILE* list = OpenInFolderForRewriting(folder, path, folderEnd);
  if (list == nullptr) return false;
  char marked[kMarkedLength];
  std::memcpy(marked, kFailureMarker, sizeof kFailureMarker - 1);
  std::memcpy(marked + sizeof kFailureMarker - 1, kLineEnd, sizeof kLineEnd - 1);
  const bool written = WriteAllBytes(list, marked, sizeof marked);
  // A close that fails may have lost the marker, as the list's own did.
  return std::fclose(list) == 0 && written;
}
