// fopencookie and the other GNU and POSIX calls below.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1
#endif
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/system/archive_lock.h"
#include "model/system/open_beneath.h"
#include "model/system/platform.h"

namespace {

// --- Streams over descriptors ------------------------------------------------
//
// Every read, write, seek and close of a file that the tools open goes
// through the calls below, so that a read error is told from the end of the
// file, an interrupted or short transfer is carried on, and a fault shim
// preloaded by the tests sees each call (stdio's own calls stay inside the
// C library).

struct Channel {
  int descriptor;
  std::FILE* stream;
  bool inUse;
};

// Streams open at once, at most. A tool holds a few files at a time; a
// stream past these fails as a file that cannot be opened does.
constexpr int kChannelCount = 8;
Channel g_channels[kChannelCount];

ssize_t ChannelRead(void* cookie, char* buffer, size_t size) {
  const int descriptor = static_cast<Channel*>(cookie)->descriptor;
  for (;;) {
    const ssize_t got = read(descriptor, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// stdio takes any short count for an error, so a write that the system
// takes only in part is carried on here.
ssize_t ChannelWrite(void* cookie, const char* buffer, size_t size) {
  const int descriptor = static_cast<Channel*>(cookie)->descriptor;
  size_t done = 0;
  while (done < size) {
    const ssize_t put = write(descriptor, buffer + done, size - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
    } else if (put == 0 || errno != EINTR) {
      return -1;
    }
  }
  return static_cast<ssize_t>(done);
}

int ChannelSeek(void* cookie, off64_t* position, int whence) {
  const off_t at = lseek(static_cast<Channel*>(cookie)->descriptor, *position, whence);
  if (at < 0) return -1;
  *position = at;
  return 0;
}

int ChannelClose(void* cookie) {
  Channel* channel = static_cast<Channel*>(cookie);
  // On Linux the descriptor is released even when close reports an error;
  // the error itself (a delayed write that failed) must reach the caller.
  const int result = close(channel->descriptor);
  channel->inUse = false;
  channel->stream = nullptr;
  channel->descriptor = -1;
  return result == 0 ? 0 : -1;
}

std::FILE* StreamOf(int descriptor, const char* mode) {
  if (descriptor < 0) return nullptr;
  for (Channel& channel : g_channels) {
    if (channel.inUse) continue;
    channel.inUse = true;
    channel.descriptor = descriptor;
    const cookie_io_functions_t functions{ChannelRead, ChannelWrite, ChannelSeek, ChannelClose};
    channel.stream = fopencookie(&channel, mode, functions);
    if (channel.stream == nullptr) {
      channel.inUse = false;
      close(descriptor);
    }
    return channel.stream;
  }
  close(descriptor);
  return nullptr;
}

int DescriptorOf(std::FILE* stream) {
  for (const Channel& channel : g_channels) {
    if (channel.inUse && channel.stream == stream) return channel.descriptor;
  }
  return fileno(stream);
}

// Keeps `descriptor` only when it is a regular file: a FIFO or a device was
// opened without waiting, and is refused before anything reads from it.
int KeepRegular(int descriptor, int64_t* size = nullptr) {
  if (descriptor < 0) return -1;
  struct stat info;
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return -1;
  }
  if (size != nullptr) *size = static_cast<int64_t>(info.st_size);
  // O_NONBLOCK, kept on, changes nothing for a regular file.
  return descriptor;
}

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// True when `text` fits `capacity` bytes with its NUL; then it is copied.
bool CopyPath(const char* text, char* to, std::size_t capacity) {
  const std::size_t length = std::strlen(text);
  if (length >= capacity) return false;
  std::memcpy(to, text, length + 1);
  return true;
}

// The absolute path of `path`, every link and "." or ".." step resolved.
bool RealPathOf(const char* path, char* resolved, std::size_t capacity) {
  char real[PATH_MAX];
  return realpath(path, real) != nullptr && CopyPath(real, resolved, capacity);
}

// The folder that holds `path`.
bool ParentFolderOf(const char* path, char* folder, std::size_t capacity) {
  if (!CopyPath(path, folder, capacity)) return false;
  char* slash = std::strrchr(folder, '/');
  if (slash == nullptr) return CopyPath(".", folder, capacity);
  slash[slash == folder ? 1 : 0] = '\0';
  return true;
}

// The folder part path[0, folderEnd) as its own string.
bool FolderOf(const char* path, std::size_t folderEnd, char* folder, std::size_t capacity) {
  if (folderEnd >= capacity) return false;
  std::memcpy(folder, path, folderEnd);
  folder[folderEnd] = '\0';
  return true;
}

// --- The temporary file and interrupts ----------------------------------

// The temporary file: its name in the held folder that it was made in.
char g_temporaryName[PATH_MAX];
volatile sig_atomic_t g_temporaryActive = 0;
volatile sig_atomic_t g_temporaryFolder = -1;

// Removes the temporary file through its folder.
void RemoveTemporary() { (void)unlinkat(g_temporaryFolder, g_temporaryName, 0); }
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveTemporaryAndEnd(int signalNumber) {
  if (g_temporaryActive) RemoveTemporary();
  // The handler was reset on entry; the signal raised again ends the
  // program as it would have without the handler.
  (void)raise(signalNumber);
}

void InstallInterruptHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signalNumber : kInterrupts) {
    struct sigaction previous;
    if (sigaction(signalNumber, nullptr, &previous) != 0) continue;
    // A signal that the caller ignores (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemoveTemporaryAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    (void)sigaction(signalNumber, &action, nullptr);
  }
}

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kInterrupts) sigaddset(&set, signalNumber);
  return set;
}

// Interrupts held back while the temporary file's name and state change.
struct InterruptsHeld {
  sigset_t previous;
  InterruptsHeld() {
    const sigset_t held = InterruptSet();
    sigprocmask(SIG_BLOCK, &held, &previous);
  }
  ~InterruptsHeld() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

sigset_t g_beforeHold;

}  // namespace

// --- Console -------------------------------------------------------------

bool ConsoleCanAnswer() { return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0; }

void DiscardPendingInput() {
  if (isatty(STDIN_FILENO)) (void)tcflush(STDIN_FILENO, TCIFLUSH);
}

// --- The process ---------------------------------------------------------

void PrepareProcess() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is the one that was closed.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != descriptor) close(opened);
  }
  (void)signal(SIGXFSZ, SIG_IGN);
}

void HoldInterrupts() {
  const sigset_t held = InterruptSet();
  sigprocmask(SIG_BLOCK, &held, &g_beforeHold);
}

void ReleaseInterrupts() { sigprocmask(SIG_SETMASK, &g_beforeHold, nullptr); }

// --- Folders that a tool works in ----------------------------------------

bool HoldFolder(const char* path, std::size_t folderEnd, HeldFolder* folder) {
  char text[PATH_MAX];
  folder->handle = kNoFolder;
  if (folderEnd == 0 || !FolderOf(path, folderEnd, text, sizeof text)) return false;
  const int descriptor = open(text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  folder->handle = descriptor;
  return true;
}

void ReleaseFolder(HeldFolder* folder) {
  if (folder->handle != kNoFolder) close(static_cast<int>(folder->handle));
  folder->handle = kNoFolder;
}

// --- Files that are read -------------------------------------------------

std::FILE* OpenForReading(const char* path) {
  return StreamOf(KeepRegular(open(path, kReadFlags)), "rb");
}

namespace {

// The descriptor of the regular file `name` below the held folder, or -1.
// A name that starts with '/' joins the folder's path as "folder//name",
// which is a file in the folder; below its descriptor, the separators go.
int OpenBelow(const HeldFolder& folder, const char* name, int64_t* size) {
  const int at = static_cast<int>(folder.handle);
  while (*name == '/') ++name;
  if (std::strchr(name, '/') == nullptr) {
    // The usual case: a plain name, not a link, is inside the folder.
    const int descriptor = openat(at, name, kReadFlags | O_NOFOLLOW);
    if (descriptor >= 0 || errno != ELOOP) return KeepRegular(descriptor, size);
  }
  return KeepRegular(OpenBeneath(at, name, kReadFlags), size);
}

}  // namespace

std::FILE* OpenInFolder(const HeldFolder& folder, const char* name, int64_t* size) {
  return StreamOf(OpenBelow(folder, name, size), "rb");
}

int64_t MeasureInFolder(const HeldFolder& folder, const char* name) {
  int64_t size = -1;
  const int descriptor = OpenBelow(folder, name, &size);
  if (descriptor < 0) return -1;
  close(descriptor);
  return size;
}

int64_t SizeInFolder(const HeldFolder& folder, const char* name) {
  const char* plain = name;
  while (*plain == '/') ++plain;
  if (std::strchr(plain, '/') == nullptr) {
    // One call instead of an open, a stat and a close: for 200,000 small
    // files measured at a third of their cost (0.3 s against 0.9 s).
    struct stat info;
    if (fstatat(static_cast<int>(folder.handle), plain, &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (!S_ISLNK(info.st_mode)) return S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : -1;
  }
  return MeasureInFolder(folder, name);
}

int64_t ReadAt(std::FILE* stream, int64_t offset, char* bytes, std::size_t size) {
  const int descriptor = DescriptorOf(stream);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(descriptor, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      return -1;
    }
  }
  return static_cast<int64_t>(done);
}

namespace {

// The kernel copies whole pages of the page cache fast, but a source that
// starts inside a page (an entry's data in an archive) measured slower
// than reads and writes through the buffer.
constexpr int64_t kPageSize = 4096;

// Moves bytes inside the kernel. Returns the count moved before the copy
// stopped: -1 when the system cannot copy between these files (the caller
// then uses the buffer), else *result tells why it stopped early.
int64_t CopyInKernel(int from, int64_t offset, int to, int64_t size, CopyResult* result) {
  int64_t done = 0;
  while (done < size) {
    off64_t at = static_cast<off64_t>(offset + done);
    const ssize_t moved = copy_file_range(from, &at, to, nullptr, static_cast<size_t>(size - done), 0);
    if (moved > 0) {
      done += moved;
      continue;
    }
    if (moved == 0) {
      *result = CopyResult::kSourceFailed;
      return done;
    }
    if (errno == EINTR) continue;
    if (done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                      errno == EPERM || errno == ETXTBSY)) {
      return -1;
    }
    *result = (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) ? CopyResult::kTargetFailed
                                                                       : CopyResult::kSourceFailed;
    return done;
  }
  *result = CopyResult::kCopied;
  return done;
}

}  // namespace

CopyResult CopyBytes(std::FILE* source, int64_t offset, std::FILE* target, int64_t size, char* buffer,
                     std::size_t bufferSize) {
  if (std::fflush(target) != 0 || std::ferror(target) != 0) return CopyResult::kTargetFailed;
  const int from = DescriptorOf(source);
  const int to = DescriptorOf(target);
  int64_t done = 0;
  if (size > kBufferedCopyLimit && offset % kPageSize == 0) {
    CopyResult result = CopyResult::kCopied;
    const int64_t moved = CopyInKernel(from, offset, to, size, &result);
    if (moved >= 0) return result;
  }
  Channel channel{to, target, true};
  while (done < size) {
    const std::size_t want =
        size - done < static_cast<int64_t>(bufferSize) ? static_cast<std::size_t>(size - done) : bufferSize;
    const int64_t got = ReadAt(source, offset + done, buffer, want);
    if (got <= 0) return CopyResult::kSourceFailed;
    if (ChannelWrite(&channel, buffer, static_cast<size_t>(got)) != got) return CopyResult::kTargetFailed;
    done += got;
  }
  return CopyResult::kCopied;
}

int64_t MeasureStream(std::FILE* stream) {
  struct stat info;
  if (fstat(DescriptorOf(stream), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

// --- Files that are written ----------------------------------------------

bool MakeFolder(const char* path) { return mkdir(path, 0777) == 0 || errno == EEXIST; }

namespace {

// Creates `name` in the folder open as `at`, or truncates it when `extra`
// holds O_TRUNC. The open itself refuses to follow a link there, and a link
// found is replaced by the new file; anything but a regular file (a folder,
// a FIFO) is refused after the open, which never waits.
int CreateAt(int at, const char* name, int extra = O_TRUNC) {
  const int kCreateFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | extra;
  int descriptor = openat(at, name, kCreateFlags, 0666);
  if (descriptor < 0 && errno == ELOOP && unlinkat(at, name, 0) == 0) {
    descriptor = openat(at, name, kCreateFlags | O_EXCL, 0666);
  }
  return KeepRegular(descriptor);
}

}  // namespace

namespace {

// The folder that holds the last step of `name` below the held folder,
// reached without following a link (-1 when there is none); the last step
// goes to `*leaf`. The held folder's own descriptor stands for itself and
// is not to be closed.
int OpenStepsBefore(const HeldFolder& folder, const char* name, const char** leaf) {
  int at = static_cast<int>(folder.handle);
  const char* step = name;
  for (const char* slash; at >= 0 && (slash = std::strchr(step, '/')) != nullptr; step = slash + 1) {
    char part[PATH_MAX];
    const std::size_t length = static_cast<std::size_t>(slash - step);
    if (length >= sizeof part) {
      if (at != folder.handle) close(at);
      return -1;
    }
    std::memcpy(part, step, length);
    part[length] = '\0';
    const int next = openat(at, length == 0 ? "." : part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at != folder.handle) close(at);
    at = next;
  }
  *leaf = step;
  return at;
}

void CloseStepsBefore(const HeldFolder& folder, int at) {
  if (at >= 0 && at != folder.handle) close(at);
}

}  // namespace

std::FILE* CreateInFolder(const HeldFolder& folder, const char* name) {
  const char* leaf = nullptr;
  const int at = OpenStepsBefore(folder, name, &leaf);
  if (at < 0) return nullptr;
  const int descriptor = CreateAt(at, leaf);
  CloseStepsBefore(folder, at);
  return StreamOf(descriptor, "wb");
}

namespace {

// Takes a lock on the open file without waiting: false only when another
// program holds one that it meets. Write locks of fcntl need a descriptor
// open for writing; one that is not takes a read lock there, which still
// meets every writer's.
bool LockDescriptor(int descriptor, bool exclusive, bool writable) {
#ifdef F_OFD_SETLK
  struct flock whole = {};
  whole.l_type = exclusive && writable ? F_WRLCK : F_RDLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(descriptor, F_OFD_SETLK, &whole) != 0 && (errno == EAGAIN || errno == EACCES)) return false;
#else
  (void)writable;
#endif
  return flock(descriptor, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// A writer that renames a new archive into place does it while it holds
// the old one; this many new archives in a row can only be a program that
// keeps no lock.
constexpr int kLockAttempts = 8;

// Opens `name` below the folder `at` (AT_FDCWD for a path of its own) and
// locks it; a link at the name is followed only when `follow` is set. The
// lock is kept once the name still leads to the file locked.
LockOutcome OpenLockedAt(int at, const char* name, bool follow, LockKind kind, std::FILE** stream) {
  *stream = nullptr;
  const int noFollow = follow ? 0 : O_NOFOLLOW;
  const int statFlags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
  const bool exclusive = kind == LockKind::kExclusive;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    int descriptor = exclusive ? openat(at, name, O_RDWR | noFollow | O_NONBLOCK | O_CLOEXEC) : -1;
    const bool writable = descriptor >= 0;
    descriptor = KeepRegular(writable ? descriptor : openat(at, name, kReadFlags | noFollow));
    if (descriptor < 0) return LockOutcome::kNotOpened;
    if (!LockDescriptor(descriptor, exclusive, writable)) {
      close(descriptor);
      return LockOutcome::kBusy;
    }
    struct stat held;
    struct stat named;
    if (fstat(descriptor, &held) == 0 && fstatat(at, name, &named, statFlags) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      *stream = StreamOf(descriptor, "rb");
      return *stream != nullptr ? LockOutcome::kLocked : LockOutcome::kNotOpened;
    }
    close(descriptor);
  }
  return LockOutcome::kBusy;
}

}  // namespace

LockOutcome OpenLocked(const char* path, LockKind kind, std::FILE** stream) {
  return OpenLockedAt(AT_FDCWD, path, true, kind, stream);
}

LockOutcome OpenLockedInFolder(const HeldFolder& folder, const char* name, LockKind kind, std::FILE** stream) {
  return OpenLockedAt(static_cast<int>(folder.handle), name, false, kind, stream);
}

bool ReplaceLockedInFolder(const HeldFolder& folder, const char* source, const char* target, std::FILE** lock) {
  const bool replaced = ReplaceInFolder(folder, source, target);
  if (*lock != nullptr) std::fclose(*lock);
  *lock = nullptr;
  return replaced;
}

LockOutcome CreateLockedInFolder(const HeldFolder& folder, const char* name, std::FILE** stream) {
  *stream = nullptr;
  const char* leaf = nullptr;
  const int at = OpenStepsBefore(folder, name, &leaf);
  if (at < 0) return LockOutcome::kNotOpened;
  int descriptor = CreateAt(at, leaf, 0);
  CloseStepsBefore(folder, at);
  if (descriptor < 0) return LockOutcome::kNotOpened;
  if (!LockDescriptor(descriptor, true, true)) {
    close(descriptor);
    return LockOutcome::kBusy;
  }
  if (ftruncate(descriptor, 0) != 0) {
    close(descriptor);
    return LockOutcome::kNotOpened;
  }
  *stream = StreamOf(descriptor, "wb");
  return *stream != nullptr ? LockOutcome::kLocked : LockOutcome::kNotOpened;
}

bool ShareLock(std::FILE* stream) { return LockDescriptor(DescriptorOf(stream), false, false); }

std::FILE* OpenInFolderForRewriting(const HeldFolder& folder, const char* name) {
  const char* leaf = nullptr;
  const int at = OpenStepsBefore(folder, name, &leaf);
  if (at < 0) return nullptr;
  const int descriptor = openat(at, leaf, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  CloseStepsBefore(folder, at);
  return StreamOf(KeepRegular(descriptor), "wb");
}

bool RemoveInFolder(const HeldFolder& folder, const char* name) {
  const char* leaf = nullptr;
  const int at = OpenStepsBefore(folder, name, &leaf);
  if (at < 0) return false;
  const bool removed = unlinkat(at, leaf, 0) == 0;
  CloseStepsBefore(folder, at);
  return removed;
}

bool WriteAllBytes(std::FILE* stream, const char* bytes, std::size_t size) {
  if (std::fflush(stream) != 0 || std::ferror(stream) != 0) return false;
  Channel channel{DescriptorOf(stream), stream, true};
  return size == 0 || ChannelWrite(&channel, bytes, size) == static_cast<ssize_t>(size);
}

bool WriteAllBytesAt(std::FILE* stream, int64_t offset, const char* bytes, std::size_t size,
                     std::size_t* written) {
  std::size_t done = 0;
  bool complete = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  const int descriptor = DescriptorOf(stream);
  while (complete && done < size) {
    const ssize_t put = pwrite(descriptor, bytes + done, size - done, static_cast<off_t>(offset) + done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put == 0 || errno != EINTR) {
      complete = false;
    }
  }
  if (written != nullptr) *written = done;
  return complete;
}

bool FlushToDisk(std::FILE* stream) {
  if (std::fflush(stream) != 0 || std::ferror(stream) != 0) return false;
  return fsync(DescriptorOf(stream)) == 0;
}

// --- Replacing an archive ------------------------------------------------

bool ResolveTarget(const char* path, char* resolved, std::size_t capacity) {
  struct stat info;
  if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) return CopyPath(path, resolved, capacity);
  return RealPathOf(path, resolved, capacity);
}

TargetState InspectTarget(const char* path) {
  struct stat info;
  TargetState state{true, false, false, false};
  if (stat(path, &info) != 0) {
    // Only a name that is not there means no archive; any other failure
    // leaves the state unknown.
    state.known = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP || errno == EACCES;
    return state;
  }
  state.exists = true;
  state.isRegular = S_ISREG(info.st_mode);
  state.hasOtherNames = info.st_nlink > 1;
  return state;
}

namespace {

// A replacement keeps the owner, group and permissions of the file it
// replaces, `existing` (as far as this process may give them); a new file
// (no `existing`) gets the usual ones.
void GiveReplacedFilesMode(int descriptor, const struct stat* existing) {
  if (existing != nullptr) {
    if (existing->st_uid != geteuid() || existing->st_gid != getegid()) {
      (void)fchown(descriptor, existing->st_uid, existing->st_gid);
    }
    (void)fchmod(descriptor, existing->st_mode & 07777);
    return;
  }
  const mode_t mask = umask(0);
  umask(mask);
  (void)fchmod(descriptor, 0666 & ~mask);
}

}  // namespace

void ReleaseTemporaryFile(bool remove) {
  InterruptsHeld held;
  if (remove && g_temporaryActive) RemoveTemporary();
  g_temporaryActive = 0;
}

bool HoldTargetFolder(const char* path, char* resolved, std::size_t capacity, std::size_t* nameStart,
                      HeldFolder* folder, bool* followed) {
  folder->handle = kNoFolder;
  char target[PATH_MAX];
  if (!ResolveTarget(path, target, sizeof target)) return false;
  *followed = std::strcmp(target, path) != 0;
  const char* slash = std::strrchr(target, '/');
  // A name without a folder is one in the working folder, and one in the
  // root is "//name": the folder part is never empty.
  const char* lead = slash == nullptr ? "./" : slash == target ? "/" : "";
  const std::size_t leadLength = std::strlen(lead);
  const std::size_t length = std::strlen(target);
  if (leadLength + length >= capacity) return false;
  std::memcpy(resolved, lead, leadLength);
  std::memcpy(resolved + leadLength, target, length + 1);
  const std::size_t folderEnd = static_cast<std::size_t>(std::strrchr(resolved, '/') - resolved);
  *nameStart = folderEnd + 1;
  return HoldFolder(resolved, folderEnd, folder);
}

std::FILE* OpenTargetForRewriting(const HeldFolder& folder, const char* name) {
  const int descriptor =
      openat(static_cast<int>(folder.handle), name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  return StreamOf(KeepRegular(descriptor), "wb");
}

bool HoldsFolderAt(const HeldFolder& parent, const char* name, const HeldFolder& folder) {
  struct stat there;
  struct stat held;
  return fstatat(static_cast<int>(parent.handle), name, &there, 0) == 0 &&
         fstat(static_cast<int>(folder.handle), &held) == 0 && there.st_dev == held.st_dev &&
         there.st_ino == held.st_ino;
}

bool NamesFileAt(const HeldFolder& folder, const char* name, std::FILE* stream) {
  struct stat there;
  struct stat open;
  return fstatat(static_cast<int>(folder.handle), name, &there, 0) == 0 && fstat(DescriptorOf(stream), &open) == 0 &&
         there.st_dev == open.st_dev && there.st_ino == open.st_ino;
}

TargetState InspectInFolder(const HeldFolder& folder, const char* name) {
  struct stat info;
  TargetState state{true, false, false, false};
  if (fstatat(static_cast<int>(folder.handle), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    state.known = errno == ENOENT || errno == ENAMETOOLONG || errno == EACCES;
    return state;
  }
  state.exists = true;
  state.isRegular = S_ISREG(info.st_mode);
  state.hasOtherNames = info.st_nlink > 1;
  return state;
}

std::FILE* CreateTemporaryInFolder(const HeldFolder& folder, const char* baseName, char* createdName,
                                   std::size_t capacity) {
  static const char kSuffix[] = ".packing.XXXXXX";
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t baseLength = std::strlen(baseName);
  if (baseLength + sizeof kSuffix > capacity || baseLength + sizeof kSuffix > sizeof g_temporaryName) {
    return nullptr;
  }
  std::memcpy(createdName, baseName, baseLength);
  std::memcpy(createdName + baseLength, kSuffix, sizeof kSuffix);
  const int at = static_cast<int>(folder.handle);
  InstallInterruptHandlers();
  int descriptor = -1;
  unsigned long long seed = static_cast<unsigned long long>(getpid()) * 2654435761ull;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    seed = seed * 6364136223846793005ull + static_cast<unsigned long long>(now.tv_nsec) + 1442695040888963407ull;
    for (std::size_t i = 0; i < 6; ++i) {
      createdName[baseLength + sizeof kSuffix - 7 + i] = kLetters[(seed >> (8 * i + 3)) % (sizeof kLetters - 1)];
    }
    InterruptsHeld held;
    descriptor = openat(at, createdName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0 && errno != EEXIST) return nullptr;
    if (descriptor >= 0) {
      std::memcpy(g_temporaryName, createdName, baseLength + sizeof kSuffix);
      g_temporaryFolder = at;
      g_temporaryActive = 1;
    }
  }
  if (descriptor < 0) return nullptr;
  // Made private.
  struct stat existing;
  const bool replaces = fstatat(at, baseName, &existing, AT_SYMLINK_NOFOLLOW) == 0;
  GiveReplacedFilesMode(descriptor, replaces ? &existing : nullptr);
  std::FILE* stream = StreamOf(descriptor, "wb");
  if (stream == nullptr) ReleaseTemporaryFile(true);
  return stream;
}

bool ReplaceInFolder(const HeldFolder& folder, const char* source, const char* target) {
  const int at = static_cast<int>(folder.handle);
  if (renameat(at, source, at, target) != 0) return false;
  // The rename reaches the disk with the folder's next flush; ask for it
  // now. Some file systems cannot flush a folder, which changes nothing
  // about the file that is now in place.
  (void)fsync(at);
  return true;
}

std::FILE* CreateScratchFile() {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || *folder == '\0') folder = "/tmp";
  char path[PATH_MAX];
  if (std::snprintf(path, sizeof path, "%s/pzk-scratch.XXXXXX", folder) >= static_cast<int>(sizeof path)) {
    return nullptr;
  }
#ifdef O_TMPFILE
  // A file that never has a name cannot be left behind.
  const int unnamed = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) return StreamOf(unnamed, "r+b");
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return nullptr;
#endif
  const int descriptor = mkostemp(path, O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  // A name that stays would keep a whole copy of the archive there.
  if (unlink(path) != 0) {
    close(descriptor);
    return nullptr;
  }
  return StreamOf(descriptor, "r+b");
}

bool ReserveSpace(std::FILE* stream, int64_t length) {
  if (length <= 0) return true;
  return posix_fallocate(DescriptorOf(stream), 0, static_cast<off_t>(length)) == 0;
}

bool SetLength(std::FILE* stream, int64_t length) {
  return std::fflush(stream) == 0 && ftruncate(DescriptorOf(stream), static_cast<off_t>(length)) == 0;
}

void StartWriteBack(std::FILE* stream, int64_t offset, int64_t length) {
#ifdef SYNC_FILE_RANGE_WRITE
  (void)sync_file_range(DescriptorOf(stream), static_cast<off_t>(offset), static_cast<off_t>(length),
                        SYNC_FILE_RANGE_WRITE);
#else
  (void)stream;
  (void)offset;
  (void)length;
#endif
}

// --- Names ---------------------------------------------------------------

bool ResolveFolder(const char* path, char* resolved, std::size_t capacity) {
  return RealPathOf(path, resolved, capacity);
}

int64_t MeasureFreeSpace(const char* path) {
  struct statvfs info;
  if (statvfs(path, &info) != 0) {
    // A folder not made yet: ask the one it will be made in.
    char folder[PATH_MAX];
    if (!ParentFolderOf(path, folder, sizeof folder) || statvfs(folder, &info) != 0) return -1;
  }
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}
