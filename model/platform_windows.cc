#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// <windows.h> maps ReplaceFile to the system's own ReplaceFileA; the name
// here is the tools' own procedure.
#undef ReplaceFile
#include "path_buffer.h"
#include "platform.h"

void MakeFolder(const char* path) { (void)CreateDirectoryA(path, nullptr); }

bool IsFolder(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int64_t MeasureFile(const char* path) {
  struct _stat64 info;
  if (_stat64(path, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return static_cast<int64_t>(info.st_size);
}

int64_t MeasureStream(std::FILE* stream) {
  struct _stat64 info;
  if (_fstat64(_fileno(stream), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

std::FILE* CreateUniqueFile(const char* basePath, char* createdPath, std::size_t capacity) {
  std::size_t baseLength = std::strlen(basePath);
  const std::size_t kSuffixLength = 10;  // ".tmp" and six hex digits
  if (baseLength + kSuffixLength + 1 > capacity) return nullptr;
  // The replacement keeps the attributes of the file it replaces (a read-only
  // one is never replaced); a new file gets the usual ones.
  const DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD existing = GetFileAttributesA(basePath);
  unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1103515245u + 12345u;
    std::snprintf(createdPath, capacity, "%s.tmp%06X", basePath, (seed >> 8) & 0xFFFFFFu);
    int descriptor = _open(createdPath, _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor >= 0) {
      std::FILE* stream = _fdopen(descriptor, "wb");
      if (stream == nullptr) {
        _close(descriptor);
        _unlink(createdPath);
        return nullptr;
      }
      if (existing != INVALID_FILE_ATTRIBUTES && (existing & kKeptAttributes) != 0) {
        (void)SetFileAttributesA(createdPath, existing & kKeptAttributes);
      }
      return stream;
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

bool NameIsReserved(const char* name, std::size_t length) {
  return NameIsWindowsDevice(name, length);
}

bool ReplaceFile(const char* source, const char* target) {
  return MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void DiscardPendingInput() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) FlushConsoleInputBuffer(input);
}
