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
#include <cwchar>

// <windows.h> maps ReplaceFile to the system's own ReplaceFileA; the name
// here is the tools' own procedure.
#undef ReplaceFile
#include "model/buffers/path_buffer.h"
#include "model/system/archive_lock.h"
#include "model/system/platform.h"
#include "model/system/text_windows.h"
#include "model/system/wide_path_windows.h"

namespace {

// A folder here is held against renames and every step goes by the whole
// path: the held-folder steps below are these by path.
std::FILE* CreateTemporaryFile(const char* basePath, char* createdPath, std::size_t capacity);
bool ReplaceFile(const char* source, const char* target);
std::FILE* OpenForRewriting(const char* path);

}  // namespace

namespace {

DWORD AttributesOf(const char* path) {
  WidePath wide;
  return ToWidePath(path, &wide) ? GetFileAttributesW(wide.text) : INVALID_FILE_ATTRIBUTES;
}

std::FILE* OpenWide(const char* path, std::size_t userEnd, const wchar_t* mode) {
  WidePath wide;
  return ToWidePath(path, userEnd, &wide) ? _wfopen(wide.text, mode) : nullptr;
}

// The path of the file `name` of the held `folder`: the folder's path
// joined with the name. False when it does not fit a path buffer.
bool JoinInFolder(const HeldFolder& folder, const char* name, char* joined) {
  const std::size_t lead = std::strlen(folder.path);
  std::memcpy(joined, folder.path, lead);
  return PlaceText(joined, lead, name, std::strlen(name));
}

// The system's path of the file `name` of the held `folder`: the folder's
// path is the user's, the name one that an archive or an order list gives.
bool ToWideInFolder(const HeldFolder& folder, const char* name, WidePath* wide) {
  char joined[kPathBufferSize];
  return JoinInFolder(folder, name, joined) && ToWidePath(joined, std::strlen(folder.path), wide);
}

std::FILE* OpenWideInFolder(const HeldFolder& folder, const char* name, const wchar_t* mode) {
  WidePath wide;
  return ToWideInFolder(folder, name, &wide) ? _wfopen(wide.text, mode) : nullptr;
}

// Keeps the held folder's path with a separator, for the names joined to it.
bool KeepFolderPath(const char* path, std::size_t folderEnd, HeldFolder* folder) {
  if (folderEnd + 1 >= sizeof folder->path) return false;
  std::memcpy(folder->path, path, folderEnd);
  folder->path[folderEnd] = '/';
  folder->path[folderEnd + 1] = '\0';
  return true;
}

bool CopyPath(const char* text, char* to, std::size_t capacity) {
  const std::size_t length = std::strlen(text);
  if (length >= capacity) return false;
  std::memcpy(to, text, length + 1);
  return true;
}

// Keeps `stream` only when it is open on a regular file.
std::FILE* KeepRegular(std::FILE* stream) {
  struct _stat64 info;
  if (stream != nullptr &&
      (_fstat64(_fileno(stream), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)) {
    std::fclose(stream);
    stream = nullptr;
  }
  return stream;
}

// --- The temporary file and interrupts ----------------------------------

// Kept in the system's form: the interrupt handler converts nothing.
wchar_t g_temporaryPath[kWideCapacity];
volatile LONG g_temporaryActive = 0;

// Set while an archive is rewritten in place.
volatile LONG g_interruptsHeld = 0;

// Ctrl+C, Ctrl+Break and closing the console window end the program on
// another thread; a rewrite in place is finished first, and the temporary
// file goes. It is open with delete sharing, so it can be removed while the
// main thread still writes to it.
BOOL WINAPI RemoveTemporaryOnInterrupt(DWORD) {
  while (InterlockedCompareExchange(&g_interruptsHeld, 0, 0) != 0) Sleep(10);
  if (InterlockedCompareExchange(&g_temporaryActive, 0, 0) != 0) DeleteFileW(g_temporaryPath);
  return FALSE;  // the default handling then ends the process
}

void InstallInterruptHandler() {
  static bool installed = false;
  if (!installed) installed = SetConsoleCtrlHandler(RemoveTemporaryOnInterrupt, TRUE) != 0;
}

HANDLE HandleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

std::FILE* StreamOf(HANDLE file, int flags, const char* mode) {
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags);
  if (descriptor < 0) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, mode);
  if (stream == nullptr) _close(descriptor);
  return stream;
}

}  // namespace

// --- Console -------------------------------------------------------------

namespace {

bool IsConsole(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
         GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

bool ConsoleCanAnswer() { return IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE); }

void DiscardPendingInput() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode)) FlushConsoleInputBuffer(input);
}

// --- The process ---------------------------------------------------------

void PrepareProcess() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (_get_osfhandle(descriptor) >= 0) continue;
    // The lowest free number would be the closed one.
    const int opened = _open("NUL", _O_RDWR | _O_BINARY);
    if (opened >= 0 && opened != descriptor) {
      (void)_dup2(opened, descriptor);
      _close(opened);
    }
  }
}

void HoldInterrupts() {
  InstallInterruptHandler();
  InterlockedExchange(&g_interruptsHeld, 1);
}

void ReleaseInterrupts() { InterlockedExchange(&g_interruptsHeld, 0); }

// --- Folders that a tool works in ----------------------------------------

bool HoldFolder(const char* path, std::size_t folderEnd, HeldFolder* folder) {
  folder->handle = kNoFolder;
  char text[kPathBufferSize];
  if (folderEnd == 0 || folderEnd >= sizeof text) return false;
  std::memcpy(text, path, folderEnd);
  text[folderEnd] = '\0';
  WidePath wide;
  if (!ToWidePath(text, &wide)) return false;
  // Read access takes part in the sharing checks; without delete sharing
  // nobody can rename or remove the folder while it is held.
  HANDLE handle = CreateFileW(wide.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || !KeepFolderPath(path, folderEnd, folder)) {
    CloseHandle(handle);
    return false;
  }
  folder->handle = reinterpret_cast<intptr_t>(handle);
  return true;
}

void ReleaseFolder(HeldFolder* folder) {
  if (folder->handle != kNoFolder) CloseHandle(reinterpret_cast<HANDLE>(folder->handle));
  folder->handle = kNoFolder;
}

// --- Files that are read -------------------------------------------------

std::FILE* OpenForReading(const char* path) { return KeepRegular(OpenWide(path, kWholePath, L"rb")); }

std::FILE* OpenInFolder(const HeldFolder& folder, const char* name, int64_t* size) {
  std::FILE* file = KeepRegular(OpenWideInFolder(folder, name, L"rb"));
  if (file != nullptr && size != nullptr && (*size = _filelengthi64(_fileno(file))) < 0) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

int64_t MeasureInFolder(const HeldFolder& folder, const char* name) {
  WidePath wide;
  if (!ToWideInFolder(folder, name, &wide)) return -1;
  // Opened as the read will open it, links followed.
  HANDLE file = CreateFileW(wide.text, FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION information;
  int64_t length = -1;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0) {
    length = static_cast<int64_t>((static_cast<uint64_t>(information.nFileSizeHigh) << 32) |
                                  information.nFileSizeLow);
  }
  CloseHandle(file);
  return length;
}

// Opening for the attributes alone is as cheap as Windows tells a length.
int64_t SizeInFolder(const HeldFolder& folder, const char* name) { return MeasureInFolder(folder, name); }

int64_t ReadAt(std::FILE* stream, int64_t offset, char* bytes, std::size_t size) {
  if (_fseeki64(stream, offset, SEEK_SET) != 0) return -1;
  const std::size_t got = std::fread(bytes, 1, size, stream);
  return std::ferror(stream) != 0 ? -1 : static_cast<int64_t>(got);
}

CopyResult CopyBytes(std::FILE* source, int64_t offset, std::FILE* target, int64_t size, char* buffer,
                     std::size_t bufferSize) {
  int64_t done = 0;
  while (done < size) {
    const std::size_t want =
        size - done < static_cast<int64_t>(bufferSize) ? static_cast<std::size_t>(size - done) : bufferSize;
    const int64_t got = ReadAt(source, offset + done, buffer, want);
    if (got <= 0) return CopyResult::kSourceFailed;
    if (std::fwrite(buffer, 1, static_cast<std::size_t>(got), target) != static_cast<std::size_t>(got)) {
      return CopyResult::kTargetFailed;
    }
    done += got;
  }
  return std::fflush(target) == 0 ? CopyResult::kCopied : CopyResult::kTargetFailed;
}

int64_t MeasureStream(std::FILE* stream) {
  struct _stat64 info;
  if (_fstat64(_fileno(stream), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

// --- Files that are written ----------------------------------------------

bool MakeFolder(const char* path) {
  WidePath wide;
  if (!ToWidePath(path, &wide)) return false;
  return CreateDirectoryW(wide.text, nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

namespace {

// A link is replaced by the file; anything but a plain file stays.
bool ReadyForCreation(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return DeleteFileW(path) != 0;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace

std::FILE* CreateInFolder(const HeldFolder& folder, const char* name) {
  WidePath wide;
  if (!ToWideInFolder(folder, name, &wide) || !ReadyForCreation(wide.text)) return nullptr;
  return _wfopen(wide.text, L"wb");
}

// The locks of model/system/archive_lock.h.
namespace {

// Windows locks are mandatory for the bytes they cover; one byte far past
// any file's end keeps out only another tool, which asks for the same.
bool LockFarByte(HANDLE file, DWORD flags) {
  OVERLAPPED at = {};
  at.OffsetHigh = 0x7FFFFFFF;
  return LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

}  // namespace

LockOutcome CreateLockedInFolder(const HeldFolder& folder, const char* name, std::FILE** stream) {
  *stream = nullptr;
  WidePath wide;
  if (!ToWideInFolder(folder, name, &wide) || !ReadyForCreation(wide.text)) return LockOutcome::kNotOpened;
  // Opened without cutting it, so that a list another tool holds stays whole.
  HANDLE file = CreateFileW(wide.text, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LockOutcome::kNotOpened;
  if (!LockFarByte(file, LOCKFILE_EXCLUSIVE_LOCK)) {
    const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(file);
    return busy ? LockOutcome::kBusy : LockOutcome::kNotOpened;
  }
  if (!SetEndOfFile(file)) {
    CloseHandle(file);
    return LockOutcome::kNotOpened;
  }
  *stream = StreamOf(file, _O_BINARY | _O_WRONLY, "wb");
  return *stream != nullptr ? LockOutcome::kLocked : LockOutcome::kNotOpened;
}

bool ShareLock(std::FILE* stream) {
  return LockFarByte(HandleOf(stream), 0) || GetLastError() != ERROR_LOCK_VIOLATION;
}

namespace {

// The volume and the number of the file that `file` has open.
bool IdentityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  return GetFileInformationByHandle(file, info) != 0;
}

// A writer that renames a new archive into place does it while it holds
// the old one; this many new archives in a row can only be a program that
// keeps no lock.
constexpr int kLockAttempts = 8;

}  // namespace

LockOutcome OpenLocked(const char* path, LockKind kind, std::FILE** stream) {
  *stream = nullptr;
  WidePath wide;
  if (!ToWidePath(path, &wide)) return LockOutcome::kNotOpened;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    // Opened for writing where it may be, as POSIX systems lock for a
    // writer only a file open for writing: Wine's locks reach them so.
    std::FILE* file = kind == LockKind::kExclusive ? _wfopen(wide.text, L"r+b") : nullptr;
    file = KeepRegular(file != nullptr ? file : _wfopen(wide.text, L"rb"));
    if (file == nullptr) return LockOutcome::kNotOpened;
    if (!LockFarByte(HandleOf(file), kind == LockKind::kExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) &&
        GetLastError() == ERROR_LOCK_VIOLATION) {
      std::fclose(file);
      return LockOutcome::kBusy;
    }
    HANDLE named = CreateFileW(wide.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION held;
    BY_HANDLE_FILE_INFORMATION now;
    const bool same = named != INVALID_HANDLE_VALUE && IdentityOf(HandleOf(file), &held) &&
                      IdentityOf(named, &now) && held.dwVolumeSerialNumber == now.dwVolumeSerialNumber &&
                      held.nFileIndexHigh == now.nFileIndexHigh && held.nFileIndexLow == now.nFileIndexLow;
    if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
    if (same) {
      *stream = file;
      return LockOutcome::kLocked;
    }
    std::fclose(file);
  }
  return LockOutcome::kBusy;
}

// The held folder cannot be renamed or removed, nor can any above it: the
// paths keep leading where they led.
LockOutcome OpenLockedInFolder(const HeldFolder& folder, const char* name, LockKind kind, std::FILE** stream) {
  char path[kPathBufferSize];
  if (!JoinInFolder(folder, name, path)) return LockOutcome::kNotOpened;
  return OpenLocked(path, kind, stream);
}

bool ReplaceLockedInFolder(const HeldFolder& folder, const char* source, const char* target, std::FILE** lock) {
  // The open file would refuse the rename.
  if (*lock != nullptr) std::fclose(*lock);
  *lock = nullptr;
  return ReplaceInFolder(folder, source, target);
}

std::FILE* OpenInFolderForRewriting(const HeldFolder& folder, const char* name) {
  return KeepRegular(OpenWideInFolder(folder, name, L"r+b"));
}

bool RemoveInFolder(const HeldFolder& folder, const char* name) {
  WidePath wide;
  return ToWideInFolder(folder, name, &wide) && DeleteFileW(wide.text) != 0;
}

namespace {

// Writes at the handle's position; `*done` counts what reached the file.
bool WriteToHandle(HANDLE file, const char* bytes, std::size_t size, std::size_t* done) {
  *done = 0;
  while (*done < size) {
    const std::size_t left = size - *done;
    const DWORD chunk = left < (1u << 30) ? static_cast<DWORD>(left) : 1u << 30;
    DWORD written = 0;
    if (!WriteFile(file, bytes + *done, chunk, &written, nullptr) || written == 0) return false;
    *done += written;
  }
  return true;
}

}  // namespace

bool WriteAllBytes(std::FILE* stream, const char* bytes, std::size_t size) {
  if (std::fflush(stream) != 0 || std::ferror(stream) != 0) return false;
  // The stream's descriptor writes at its handle's position, so the stream
  // goes on after these bytes.
  std::size_t done = 0;
  return WriteToHandle(HandleOf(stream), bytes, size, &done);
}

bool WriteAllBytesAt(std::FILE* stream, int64_t offset, const char* bytes, std::size_t size,
                     std::size_t* written) {
  std::size_t done = 0;
  bool complete = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  const int64_t position = complete ? _ftelli64(stream) : -1;
  complete = position >= 0 && _fseeki64(stream, offset, SEEK_SET) == 0 &&
             WriteToHandle(HandleOf(stream), bytes, size, &done);
  complete = position >= 0 && _fseeki64(stream, position, SEEK_SET) == 0 && complete;
  if (written != nullptr) *written = done;
  return complete;
}

bool FlushToDisk(std::FILE* stream) {
  if (std::fflush(stream) != 0 || std::ferror(stream) != 0) return false;
  return FlushFileBuffers(HandleOf(stream)) != 0;
}

// --- Replacing an archive ------------------------------------------------

bool ResolveTarget(const char* path, char* resolved, std::size_t capacity) {
  return CopyPath(path, resolved, capacity);
}

TargetState InspectTarget(const char* path) {
  TargetState state{true, false, false, false};
  WidePath wide;
  if (!ToWidePath(path, &wide)) return state;
  const DWORD attributes = GetFileAttributesW(wide.text);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Only a name that is not there means no archive.
    const DWORD error = GetLastError();
    state.known = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
    return state;
  }
  state.exists = true;
  state.isRegular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  HANDLE file = CreateFileW(wide.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(file, &information)) {
      state.hasOtherNames = information.nNumberOfLinks > 1;
    }
    CloseHandle(file);
  }
  return state;
}

namespace {

std::FILE* CreateTemporaryFile(const char* basePath, char* createdPath, std::size_t capacity) {
  InstallInterruptHandler();
  std::size_t baseLength = std::strlen(basePath);
  const std::size_t kSuffixLength = 15;  // ".packing." and six hex digits
  if (baseLength + kSuffixLength + 1 > capacity) return nullptr;
  // The replacement keeps the attributes of the file it replaces (a read-only
  // one is never replaced); a new file gets the usual ones.
  const DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD existing = AttributesOf(basePath);
  WidePath created;
  unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1103515245u + 12345u;
    std::snprintf(createdPath, capacity, "%s.packing.%06X", basePath, (seed >> 8) & 0xFFFFFFu);
    if (!ToWidePath(createdPath, &created)) return nullptr;
    HANDLE file = CreateFileW(created.text, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return nullptr;
    }
    std::wcscpy(g_temporaryPath, created.text);
    InterlockedExchange(&g_temporaryActive, 1);
    std::FILE* stream = StreamOf(file, _O_WRONLY | _O_BINARY, "wb");
    if (stream == nullptr) {
      ReleaseTemporaryFile(true);
      return nullptr;
    }
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & kKeptAttributes) != 0) {
      (void)SetFileAttributesW(created.text, existing & kKeptAttributes);
    }
    return stream;
  }
  return nullptr;
}

}  // namespace

void ReleaseTemporaryFile(bool remove) {
  if (InterlockedExchange(&g_temporaryActive, 0) != 0 && remove) DeleteFileW(g_temporaryPath);
}

namespace {

bool ReplaceFile(const char* source, const char* target) {
  WidePath wideSource;
  WidePath wideTarget;
  if (!ToWidePath(source, &wideSource) || !ToWidePath(target, &wideTarget)) return false;
  // An antivirus or an indexer may hold the old archive for a moment, and
  // the rename fails while it does: it is tried again for about two
  // seconds before it counts as failed.
  const int kAttempts = 40;
  const DWORD kPause = 50;  // milliseconds
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(wideSource.text, wideTarget.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
      return true;
    }
    const DWORD error = GetLastError();
    if (attempt == kAttempts || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) return false;
    Sleep(kPause);
  }
}

}  // namespace

bool HoldTargetFolder(const char* path, char* resolved, std::size_t capacity, std::size_t* nameStart,
                      HeldFolder* folder, bool* followed) {
  folder->handle = kNoFolder;
  folder->path[0] = '\0';
  *followed = false;
  if (!CopyPath(path, resolved, capacity)) return false;
  // Held so that neither it nor a folder above it can be renamed or
  // removed meanwhile; every step still goes by the user's whole path,
  // the folder's part of it joined with the name.
  std::size_t slash = 0;
  bool separated = false;
  for (std::size_t at = 0; resolved[at] != '\0'; ++at) {
    if (resolved[at] == '/' || resolved[at] == '\\') {
      slash = at;
      separated = true;
    }
  }
  *nameStart = separated ? slash + 1 : 0;
  std::memcpy(folder->path, resolved, *nameStart);
  folder->path[*nameStart] = '\0';
  if (slash == 0 || resolved[slash - 1] == ':') return true;
  if (!HoldFolder(resolved, slash, folder)) return false;
  // The user's own separator, as the whole path had it.
  folder->path[slash] = resolved[slash];
  return true;
}

// The target's path: the user's from end to end.
std::FILE* OpenTargetForRewriting(const HeldFolder& folder, const char* name) {
  char path[kPathBufferSize];
  return JoinInFolder(folder, name, path) ? OpenForRewriting(path) : nullptr;
}

TargetState InspectInFolder(const HeldFolder& folder, const char* name) {
  char path[kPathBufferSize];
  if (!JoinInFolder(folder, name, path)) return TargetState{false, false, false, false};
  return InspectTarget(path);
}

bool HoldsFolderAt(const HeldFolder&, const char*, const HeldFolder&) { return true; }

bool NamesFileAt(const HeldFolder&, const char*, std::FILE*) { return true; }

std::FILE* CreateTemporaryInFolder(const HeldFolder& folder, const char* baseName, char* createdName,
                                   std::size_t capacity) {
  char basePath[kPathBufferSize];
  char createdPath[kPathBufferSize + 32];
  if (!JoinInFolder(folder, baseName, basePath)) return nullptr;
  std::FILE* stream = CreateTemporaryFile(basePath, createdPath, sizeof createdPath);
  if (stream == nullptr) return nullptr;
  const std::size_t lead = std::strlen(folder.path);
  if (!CopyPath(createdPath + lead, createdName, capacity)) {
    std::fclose(stream);
    ReleaseTemporaryFile(true);
    return nullptr;
  }
  return stream;
}

bool ReplaceInFolder(const HeldFolder& folder, const char* source, const char* target) {
  char sourcePath[kPathBufferSize + 32];
  char targetPath[kPathBufferSize];
  const std::size_t lead = std::strlen(folder.path);
  if (lead + std::strlen(source) >= sizeof sourcePath || !JoinInFolder(folder, target, targetPath)) return false;
  std::memcpy(sourcePath, folder.path, lead);
  std::memcpy(sourcePath + lead, source, std::strlen(source) + 1);
  return ReplaceFile(sourcePath, targetPath);
}

std::FILE* CreateScratchFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"pzk", 0, path) == 0) return nullptr;
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileW(path);
    return nullptr;
  }
  return StreamOf(file, _O_RDWR | _O_BINARY, "w+b");
}

namespace {

std::FILE* OpenForRewriting(const char* path) { return KeepRegular(OpenWide(path, kWholePath, L"r+b")); }

}  // namespace

bool ReserveSpace(std::FILE* stream, int64_t length) {
  const int64_t current = _filelengthi64(_fileno(stream));
  if (current < 0) return false;
  // Growing the file to its new length takes the room; shrinking waits
  // until every byte is written. The writes go on where they stood.
  if (length <= current) return true;
  const int64_t position = _telli64(_fileno(stream));
  return position >= 0 && _chsize_s(_fileno(stream), length) == 0 &&
         _lseeki64(_fileno(stream), position, SEEK_SET) == position;
}

bool SetLength(std::FILE* stream, int64_t length) {
  return std::fflush(stream) == 0 && _chsize_s(_fileno(stream), length) == 0;
}

// The system has no such hint; the flush at the end does it all.
void StartWriteBack(std::FILE*, int64_t, int64_t) {}

// --- Names ---------------------------------------------------------------

bool ResolveFolder(const char* path, char* resolved, std::size_t capacity) {
  WidePath full;
  // "C:\Games\data\." comes back as "C:\Games\data"; a trailing separator
  // (a drive's root) has no name of its own. The result is a path that the
  // user could have given, so it is not in the long form.
  const std::size_t length = ToFullPath(path, &full);
  if (length == 0) return false;
  const std::size_t size = EncodeUtf8(full.text, length, nullptr);
  if (size >= capacity) return false;
  EncodeUtf8(full.text, length, resolved);
  resolved[size] = '\0';
  return true;
}

int64_t MeasureFreeSpace(const char* path) {
  WidePath folder;
  if (!ToWidePath(path, &folder)) return -1;
  // The path may name a file or a folder not made yet: ask its folder. A
  // full path has a '\' after its root at least.
  const DWORD attributes = GetFileAttributesW(folder.text);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    wchar_t* cut = std::wcsrchr(folder.text, L'\\');
    if (cut == nullptr) return -1;
    cut[1] = L'\0';
  }
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(folder.text, &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}
