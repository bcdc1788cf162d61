#include "compact_file.h"

#include <cstdio>
#include <cstring>

#include "archive_assembly.h"
#include "archive_output.h"
#include "byte_buffer.h"
#include "order_list_format.h"
#include "order_list_reading.h"
#include "path_buffer.h"
#include "platform.h"

namespace {

constexpr char kFolderTooLong[] = "    Error: The folder path is too long";
constexpr char kListNotOpened[] = "    Error: Could not open \"00_OrderList.txt\"";
constexpr char kListNotRead[] = "    Error: Could not read \"00_OrderList.txt\"";
constexpr char kArchivePathTooLong[] = "    Error: The archive path is too long";
constexpr char kNotCreated[] = "    Error: Could not create .pzk file";
constexpr char kDamaged[] =
    "    Error: Could not write .pzk file in place, the archive is damaged";
constexpr char kLeftUnchanged[] = "    Packing stopped, the archive was left unchanged";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A dropped folder's path may end in a separator; the archive belongs
// beside the folder all the same.
std::size_t FindFolderEnd(char* path) {
  std::size_t end = std::strlen(path);
  while (end > 1 && IsSeparator(path[end - 1]) && path[end - 2] != ':') path[--end] = '\0';
  return end;
}

// True when the folder path's last step is "." or "..", which name the
// folder by where it is, not by its own name.
bool EndsInRelativeStep(const char* path, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  const std::size_t length = end - start;
  return (length == 1 && path[start] == '.') ||
         (length == 2 && path[start] == '.' && path[start + 1] == '.');
}

// The archive's path: the folder, by its own name, and the extension.
bool MakeArchivePath(const char* folder, std::size_t folderEnd, const char* extension,
                     char* target) {
  std::size_t length = folderEnd;
  if (EndsInRelativeStep(folder, folderEnd)) {
    if (!ResolveFolder(folder, target, kPathBufferSize)) return false;
    length = std::strlen(target);
    // A root has no name that an archive could be named after.
    if (length == 0 || IsSeparator(target[length - 1])) return false;
  } else {
    std::memcpy(target, folder, folderEnd);
  }
  return PlaceText(target, length, extension, std::strlen(extension));
}

// The read error that an early end of the list was in truth, else
// `failure`.
const char* ReadFailure(std::FILE* list, const char* failure) {
  return std::ferror(list) != 0 ? kListNotRead : failure;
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
  path[folderEnd] = '\0';
  char extension[kPathBufferSize];
  char target[kPathBufferSize];
  ArchiveOutput output;
  const char* failure = ReadFailure(list, ReadExtensionLine(list, extension, sizeof extension));
  if (failure == nullptr && !MakeArchivePath(path, folderEnd, extension, target)) {
    failure = kArchivePathTooLong;
  } else if (failure == nullptr && !OpenArchiveOutput(target, &output)) {
    failure = kNotCreated;
  }
  if (failure != nullptr) {
    std::puts(failure);
    std::fclose(list);
    return;
  }
  PackingPlan plan;
  failure = ReadFailure(list, ReadOrderList(list, &plan));
  std::fclose(list);
  if (failure != nullptr) {
    std::puts(failure);
    AbandonArchiveOutput(&output);
    return;
  }

  path[folderEnd] = '/';
  char* buffer = nullptr;
  int32_t bufferLength = 0;
  CommitResult result = CommitResult::kUnchanged;
  failure = AssembleArchive(plan, path, folderEnd, output.stream, buffer, bufferLength);
  if (failure == nullptr) {
    result = CommitArchiveOutput(&output, buffer, static_cast<std::size_t>(bufferLength));
    if (result == CommitResult::kDamaged) failure = kDamaged;
    if (result == CommitResult::kUnchanged) failure = kArchiveNotWritten;
  } else {
    AbandonArchiveOutput(&output);
  }
  FreeBuffer(buffer, bufferLength);
  if (failure != nullptr) std::puts(failure);
  if (result == CommitResult::kUnchanged) std::puts(kLeftUnchanged);
}
