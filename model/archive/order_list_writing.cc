#include "model/archive/order_list_writing.h"

#include <cstring>
#include <vector>

#include "model/buffers/path_buffer.h"
#include "model/format/order_list_format.h"
#include "model/system/platform.h"

namespace {

// The marker and its line end, which stand over the list's first bytes.
constexpr std::size_t kMarkedLength = sizeof kFailureMarker - 1 + sizeof kLineEnd - 1;

void WriteText(std::FILE* list, const char* text, std::size_t length) {
  std::fwrite(text, 1, length, list);
}

}  // namespace

void WriteMarkedHead(std::FILE* list, const ListHead& head) {
  WriteText(list, kFailureMarker, sizeof kFailureMarker - 1);
  WriteText(list, kLineEnd, sizeof kLineEnd - 1);
  WriteText(list, head.text + kMarkedLength, head.length - kMarkedLength);
}

void WriteEntryLine(std::FILE* list, const EntryLineFields& line, LineExtent extent) {
  // A file name of the archive fits a path; a longer one is still written.
  char room[EntryLineCapacity(kPathBufferSize)];
  std::vector<char> larger;
  char* text = room;
  if (line.fileNameLength > kPathBufferSize) {
    larger.resize(EntryLineCapacity(line.fileNameLength));
    text = larger.data();
  }
  WriteText(list, text, MakeEntryLine(line, extent, text));
}

bool FlushList(std::FILE* list) { return std::fflush(list) == 0 && std::ferror(list) == 0; }

bool FinishList(std::FILE* list, const ListHead& head) {
  if (!FlushList(list) || std::fseek(list, 0, SEEK_SET) != 0) return false;
  WriteText(list, head.text, kMarkedLength);
  return FlushList(list);
}

bool MarkListUnfinished(const HeldFolder& folder) {
  std::FILE* list = OpenInFolderForRewriting(folder, kOrderListName);
  if (list == nullptr) return false;
  char marked[kMarkedLength];
  std::memcpy(marked, kFailureMarker, sizeof kFailureMarker - 1);
  std::memcpy(marked + sizeof kFailureMarker - 1, kLineEnd, sizeof kLineEnd - 1);
  const bool written = WriteAllBytes(list, marked, sizeof marked);
  // A close that fails may have lost the marker, as the list's own did.
  return std::fclose(list) == 0 && written;
}
