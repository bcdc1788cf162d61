// Carries out folder, file and terminal operations through POSIX calls. CreateUniqueFile makes a
// new file beside the one at its base path, so that ReplaceFile can later put it in place with a
// rename inside one folder. The measuring functions return -1 on failure, and the file's creation
// returns null.
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

void MakeFolder(const char* path) { (void)mkdir(path, 0777); }

bool IsFolder(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int64_t MeasureFile(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

int64_t MeasureStream(std::FILE* stream) {
  struct stat info;
  if (fstat(fileno(stream), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

std::FILE* CreateUniqueFile(const char* basePath, char* createdPath, std::size_t capacity) {
  static const char kSuffix[] = ".XXXXXX";
  std::size_t baseLength = std::strlen(basePath);
  // The array's size counts its NUL: a base path of 10 characters needs a capacity of 18.
  if (baseLength + sizeof kSuffix > capacity) return nullptr;
  std::memcpy(createdPath, basePath, baseLength);
  std::memcpy(createdPath + baseLength, kSuffix, sizeof kSuffix);
  int descriptor = mkstemp(createdPath);
  if (descriptor < 0) return nullptr;
  // mkstemp makes the file private. The replacement keeps the permissions of
  // the file it replaces; a new file gets the usual ones.
  struct stat existing;
  if (stat(basePath, &existing) == 0) {
    (void)fchmod(descriptor, existing.st_mode & 07777);
  } else {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives a
    // new file the mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(descriptor, 0666 & ~mask);
  }
  std::FILE* stream = fdopen(descriptor, "wb");
  if (stream == nullptr) {
    close(descriptor);
    unlink(createdPath);
  }
  return stream;
}

bool NameIsReserved(const char*, std::size_t) { return false; }

bool ReplaceFile(const char* source, const char* target) {
  return std::rename(source, target) == 0;
}

void DiscardPendingInput() {
  if (isatty(STDIN_FILENO)) (void)tcflush(STDIN_FILENO, TCIFLUSH);
}
