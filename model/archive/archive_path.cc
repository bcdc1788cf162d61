#include "model/archive/archive_path.h"

#include <cstring>

#include "model/format/name_rules.h"
#include "model/buffers/path_buffer.h"
#include "model/system/platform.h"

namespace {

// True when the folder path's last step is "." or "..", which name the
// folder by where it is, not by its own name.
bool EndsInRelativeStep(const char* path, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  const std::size_t length = end - start;
  return (length == 1 && path[start] == '.') || (length == 2 && path[start] == '.' && path[start + 1] == '.');
}

}  // namespace

std::size_t FindFolderEnd(char* path) {
  std::size_t end = std::strlen(path);
  while (end > 1 && IsSeparator(path[end - 1]) && path[end - 2] != ':') path[--end] = '\0';
  return end;
}

bool MakeArchivePath(const char* path, std::size_t folderEnd, const char* extension, char* target) {
  std::size_t length = folderEnd;
  if (EndsInRelativeStep(path, folderEnd)) {
    if (!ResolveFolder(path, target, kPathBufferSize)) return false;
    length = std::strlen(target);
    // A root has no name that an archive could be named after.
    if (length == 0 || IsSeparator(target[length - 1])) return false;
  } else {
    std::memcpy(target, path, folderEnd);
  }
  return PlaceText(target, length, extension, std::strlen(extension));
}

std::size_t FindArchiveFolderEnd(const char* path, std::size_t pathLength) {
  std::size_t stepStart = 0;
  for (std::size_t i = 0; i < pathLength; ++i) {
    if (IsSeparator(path[i])) stepStart = i + 1;
  }
  std::size_t folderEnd = pathLength;
  bool named = false;  // a byte other than '.' comes before
  for (std::size_t i = stepStart; i < pathLength; ++i) {
    if (path[i] == '.' && named) folderEnd = i;
    named = named || path[i] != '.';
  }
  return folderEnd;
}
