#include "compact_file.h"

#include <cstdio>
#include <cstring>

#include "archive_assembly.h"
#include "archive_output.h"
#include "byte_buffer.h"
#include "file_reading.h"
#include "order_list_format.h"
#include "order_list_reading.h"
#include "path_buffer.h"

namespace {

constexpr char kFolderTooLong[] = "    Error: The folder path is too long";
constexpr char kListNotOpened[] = "    Error: Could not open \"00_OrderList.txt\"";
constexpr char kNotCreated[] = "    Error: Could not create .pzk file";
constexpr char kNotWritten[] = "    Error: Could not write .pzk file";
constexpr char kLeftUnchanged[] = "    Packing stopped, the archive was left unchanged";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A dropped folder's path may end in a separator; the archive belongs
// beside the folder all the same.
std::size_t FindFolderEnd(char* path) {
  std::size_t end = std::strlen(path);
  while (end > 1 && IsSeparator(path[end - 1]) && path[end - 2] != ':') path[--end] = '\0';
  return end;
}

}  // namespace

void CompactFile(char* path) {
  const std::size_t folderEnd = FindFolderEnd(path);
  path[folderEnd] = '/';
  if (!PlaceText(path, folderEnd + 1, kOrderListName, sizeof kOrderListName - 1)) {
    path[folderEnd] = '\0';
    std::puts(kFolderTooLong);
    return;
  }
  std::FILE* list = OpenForReading(path);
  if (list == nullptr) {
    std::puts(kListNotOpened);
    return;
  }

  ArchiveOutput output;
  bool ready = ReadArchivePath(list, path, folderEnd);
  if (ready && !OpenArchiveOutput(path, &output)) {
    std::puts(kNotCreated);
    ready = false;
  }
  if (!ready) {
    std::fclose(list);
    return;
  }

  // The archive path is needed again at the end; the buffer is reused for
  // every entry file's path meanwhile.
  char target[kPathBufferSize];
  std::memcpy(target, path, std::strlen(path) + 1);
  PackingPlan plan;
  const bool listRead = ReadOrderList(list, &plan);
  std::fclose(list);
  if (!listRead) {
    AbandonArchiveOutput(&output);
    return;
  }

  path[folderEnd] = '/';
  char* archive = nullptr;
  int32_t length = 0;
  bool packed = AssembleArchive(plan, path, folderEnd, archive, length);
  if (packed) {
    packed = CommitArchiveOutput(&output, target, archive, length);
    if (!packed) std::puts(kNotWritten);
  } else {
    AbandonArchiveOutput(&output);
  }
  FreeBuffer(archive, length);
  if (!packed) std::puts(kLeftUnchanged);
}
