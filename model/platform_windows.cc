/*
 * Carries out the console and file operations with Win32 calls and the C runtime. A new archive
 * normally goes through CreateTemporaryFile, FlushToDisk and ReplaceFile, after which
 * ReleaseTemporaryFile forgets the temporary name. Where the archive must be rewritten in place,
 * CreateScratchFile holds the new bytes, while OpenForRewriting, ReserveSpace and SetLength serve
 * the target. The temporary path and its flag are shared with the interrupt handler's thread and
 * describe one file at a time, so a second temporary file must wait until the first is released.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// <windows.h> maps ReplaceFile to the system's own ReplaceFileA; the name
// here is the tools' own procedure.
#undef ReplaceFile
#include "path_buffer.h"
#include "platform.h"

namespace {

// Refuses a path that does not fit instead of cutting it, since a shortened path could name
// another file. A length equal to the capacity is refused too: the NUL needs its place.
bool CopyPath(const char* text, char* to, std::size_t capacity) {
  const std::size_t length = std::strlen(text);
  if (length >= capacity) return false;
  std::memcpy(to, text, length + 1);
  return true;
}

// Keeps `stream` only when it is open on a regular file.
std::FILE* KeepRegular(std::FILE* stream) {
  // Takes over the stream: one that fails the test is closed here, and the caller gets null. A
  // null from a failed open passes straight through, so the open call can be wrapped directly.
  struct _stat64 info;
  if (stream != nullptr &&
      (_fstat64(_fileno(stream), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)) {
    std::fclose(stream);
    stream = nullptr;
  }
  return stream;
}

// --- The temporary file and interrupts ----------------------------------

char g_temporaryPath[kPathBufferSize + 32];
// Nonzero while g_temporaryPath names a file to remove. The path is filled in before the flag is
// raised, so the handler's thread does not read a half-copied name.
volatile LONG g_temporaryActive = 0;

// Ctrl+C, Ctrl+Break and closing the console window end the program on
// another thread; the temporary file goes first. It is open with delete
// sharing, so it can be removed while the main thread still writes to it.
BOOL WINAPI RemoveTemporaryOnInterrupt(DWORD) {
  // Exchanging 0 for 0 changes nothing; it is an atomic read of the flag.
  if (InterlockedCompareExchange(&g_temporaryActive, 0, 0) != 0) DeleteFileA(g_temporaryPath);
  return FALSE;  // the default handling then ends the process
}

// The handle still belongs to the stream and must not be closed separately.
HANDLE HandleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

// --- Console -------------------------------------------------------------

void PrepareProcess() {}

bool InputIsInteractive() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  // The NUL device is also of the character type, so GetConsoleMode has to settle whether this is
  // a console.
  return input != INVALID_HANDLE_VALUE && GetFileType(input) == FILE_TYPE_CHAR &&
         GetConsoleMode(input, &mode) != 0;
}

void DiscardPendingInput() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  // GetConsoleMode fails for a file or a pipe, so redirected input keeps its bytes.
  if (input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) FlushConsoleInputBuffer(input);
}

// --- Files that are read -------------------------------------------------

std::FILE* OpenForReading(const char* path) {
  return KeepRegular(std::fopen(path, "rb"));
}

std::FILE* OpenInFolder(const char* path, std::size_t) { return OpenForReading(path); }

int64_t MeasureInFolder(const char* path, std::size_t) {
  struct _stat64 info;
  if (_stat64(path, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return static_cast<int64_t>(info.st_size);
}

int64_t ReadAt(std::FILE* stream, int64_t offset, char* bytes, std::size_t size) {
  // Moves the stream's position on every call. A read that meets the end of the file returns the
  // smaller count, not -1, so callers must compare it with what they asked for.
  if (_fseeki64(stream, offset, SEEK_SET) != 0) return -1;
  const std::size_t got = std::fread(bytes, 1, size, stream);
  return std::ferror(stream) != 0 ? -1 : static_cast<int64_t>(got);
}

CopyResult CopyBytes(std::FILE* source, int64_t offset, std::FILE* target, int64_t size, char* buffer,
                     std::size_t bufferSize) {
  int64_t done = 0;
  while (done < size) {
    // 10000 bytes through a buffer of 4096 go as 4096, 4096 and 1808.
    const std::size_t want =
        size - done < static_cast<int64_t>(bufferSize) ? static_cast<std::size_t>(size - done) : bufferSize;
    const int64_t got = ReadAt(source, offset + done, buffer, want);
    // Zero means that the source ended before `size` bytes; without this case the loop would never
    // finish.
    if (got <= 0) return CopyResult::kSourceFailed;
    if (std::fwrite(buffer, 1, static_cast<std::size_t>(got), target) != static_cast<std::size_t>(got)) {
      return CopyResult::kTargetFailed;
    }
    done += got;
  }
  // A full disk may show only when the buffered bytes are written out, so the flush decides the
  // result too.
  return std::fflush(target) == 0 ? CopyResult::kCopied : CopyResult::kTargetFailed;
}

int64_t MeasureStream(std::FILE* stream) {
  struct _stat64 info;
  if (_fstat64(_fileno(stream), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool IsFolder(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// --- Files that are written ----------------------------------------------

void MakeFolder(const char* path) { (void)CreateDirectoryA(path, nullptr); }

std::FILE* CreateInFolder(const char* path, std::size_t) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // A link is replaced by the file; anything but a plain file stays.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // Removes the link itself, not the file it points to; opening it for writing would change
      // that file instead. DeleteFileA fails on a link to a folder, which therefore stays.
      if (!DeleteFileA(path)) return nullptr;
    } else if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
      return nullptr;
    }
  }
  return std::fopen(path, "wb");
}

bool FlushToDisk(std::FILE* stream) {
  // The runtime's buffer must reach the system first, because FlushFileBuffers knows nothing of
  // it. ferror also catches a write that failed earlier.
  if (std::fflush(stream) != 0 || std::ferror(stream) != 0) return false;
  return FlushFileBuffers(HandleOf(stream)) != 0;
}

// --- Replacing an archive ------------------------------------------------

bool ResolveTarget(const char* path, char* resolved, std::size_t capacity) {
  return CopyPath(path, resolved, capacity);
}

TargetState InspectTarget(const char* path) {
  TargetState state{false, false, false};
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return state;
  state.exists = true;
  state.isRegular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  // An access of 0 asks only for the file's information, and backup semantics let a folder be
  // opened as well.
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(file, &information)) {
      // Counts hard links. OpenUnderLock then rewrites in place, because a rename would give only
      // this name the new archive and leave the others on the old one.
      state.hasOtherNames = information.nNumberOfLinks > 1;
    }
    CloseHandle(file);
  }
  return state;
}

std::FILE* CreateTemporaryFile(const char* basePath, char* createdPath, std::size_t capacity) {
  static bool handlerInstalled = false;
  // Installed with the first temporary file and tried again on the next call if that failed.
  if (!handlerInstalled) handlerInstalled = SetConsoleCtrlHandler(RemoveTemporaryOnInterrupt, TRUE) != 0;
  std::size_t baseLength = std::strlen(basePath);
  const std::size_t kSuffixLength = 15;  // ".packing." and six hex digits
  // The 1 is for the NUL: a base path of 100 characters needs 116 bytes, both in the caller's
  // buffer and in the handler's copy.
  if (baseLength + kSuffixLength + 1 > capacity || baseLength + kSuffixLength + 1 > sizeof g_temporaryPath) {
    return nullptr;
  }
  // The replacement keeps the attributes of the file it replaces (a read-only
  // one is never replaced); a new file gets the usual ones.
  const DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD existing = GetFileAttributesA(basePath);
  unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The low bits of such a generator repeat in short cycles, so the name takes bits 8 to 31.
    seed = seed * 1103515245u + 12345u;
    std::snprintf(createdPath, capacity, "%s.packing.%06X", basePath, (seed >> 8) & 0xFFFFFFu);
    // CREATE_NEW fails when the name is taken, so no existing file is overwritten.
    HANDLE file = CreateFileA(createdPath, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      // Only a taken name is worth another attempt with the next number; other errors end the
      // search.
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return nullptr;
    }
    std::memcpy(g_temporaryPath, createdPath, std::strlen(createdPath) + 1);
    InterlockedExchange(&g_temporaryActive, 1);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    std::FILE* stream = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
    if (stream == nullptr) {
      // Once made, the descriptor owns the handle, so just one of the two is closed.
      if (descriptor >= 0) {
        _close(descriptor);
      } else {
        CloseHandle(file);
      }
      ReleaseTemporaryFile(true);
      return nullptr;
    }
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & kKeptAttributes) != 0) {
      (void)SetFileAttributesA(createdPath, existing & kKeptAttributes);
    }
    return stream;
  }
  return nullptr;
}

void ReleaseTemporaryFile(bool remove) {
  // The exchange tests and clears the flag in one step, so a repeated call does nothing.
  // CommitArchiveOutput passes false after its rename, when the temporary name has already become
  // the target.
  if (InterlockedExchange(&g_temporaryActive, 0) != 0 && remove) DeleteFileA(g_temporaryPath);
}

bool ReplaceFile(const char* source, const char* target) {
  // Write-through makes the call wait until the move is on the disk. Without
  // MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of becoming a copy.
  return MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::FILE* CreateScratchFile() {
  char folder[MAX_PATH + 1];
  char path[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  // GetTempPathA returns the size it needs when the buffer is too small, hence the upper check.
  // With 0 as its number, GetTempFileNameA creates an empty file to claim the name, which the next
  // call opens again.
  if (length == 0 || length > MAX_PATH || GetTempFileNameA(folder, "pzk", 0, path) == 0) return nullptr;
  // The system deletes the file when its handle closes, so closing the stream is the whole
  // cleanup.
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // No handle exists to delete the claimed file on close, so it is removed by name.
    DeleteFileA(path);
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, "w+b");
  if (stream == nullptr) _close(descriptor);
  return stream;
}

std::FILE* OpenForRewriting(const char* path) {
  // This mode neither creates nor empties the file, so OpenUnderLock can open an archive just to
  // learn whether it is writable.
  return KeepRegular(std::fopen(path, "r+b"));
}

bool ReserveSpace(std::FILE* stream, int64_t length) {
  const int64_t current = _filelengthi64(_fileno(stream));
  if (current < 0) return false;
  // Growing the file to its new length takes the room; shrinking waits
  // until every byte is written.
  return length <= current || _chsize_s(_fileno(stream), length) == 0;
}

bool SetLength(std::FILE* stream, int64_t length) {
  // Flushed first, since bytes still buffered could otherwise be written after the cut and
  // lengthen the file again.
  return std::fflush(stream) == 0 && _chsize_s(_fileno(stream), length) == 0;
}

// --- Names ---------------------------------------------------------------

bool NameIsReserved(const char* name, std::size_t length) {
  return NameIsWindowsDevice(name, length);
}

bool ResolveFolder(const char* path, char* resolved, std::size_t capacity) {
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  // A result as large as the buffer is the size required, not a path that was stored.
  if (length == 0 || length >= sizeof full) return false;
  // "C:\Games\data\." comes back as "C:\Games\data"; a trailing separator
  // (a drive's root) has no name of its own.
  return CopyPath(full, resolved, capacity);
}

int64_t MeasureFreeSpace(const char* path) {
  ULARGE_INTEGER available;
  char folder[MAX_PATH * 4];
  if (!CopyPath(path, folder, sizeof folder)) return -1;
  // The path may name a file or a folder not made yet: ask its folder.
  if (!IsFolder(folder)) {
    char* cut = std::strrchr(folder, '\\');
    char* slash = std::strrchr(folder, '/');
    // The later separator wins when a path mixes both kinds.
    if (slash > cut) cut = slash;
    if (cut == nullptr) {
      CopyPath(".", folder, sizeof folder);
    } else {
      // Keeps the separator: "C:\new.dat" becomes "C:\", the root, whereas "C:" would mean the
      // drive's current folder.
      cut[1] = '\0';
    }
  }
  if (!GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr)) return -1;
  // The space available to this user, which a quota can make smaller than the disk's free space.
  return static_cast<int64_t>(available.QuadPart);
}
