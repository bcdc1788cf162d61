// Fails chosen system calls of a program under test, and counts and traces
// them. Loaded with LD_PRELOAD, it stands before the C library's functions
// and reaches the real ones with dlsym(RTLD_NEXT, ...).
//
//   PZK_FAULT=kind:N:error[:always]  the Nth call of that kind (from 1)
//                                    fails; with ":always" every later one
//                                    too. An empty value fails nothing.
//   PZK_FAULT_COUNTS=path            at exit, "kind count" per kind
//   PZK_FAULT_TRACE=path             one line appended per call
//
// Kinds: read write open close rename fsync copy allocate chown stat
// remove. Kind "fsync" takes fdatasync and sync_file_range too; "stat" the
// stat calls that take a path (not fstat), "remove" unlink and unlinkat.
// Errors: EIO ENOSPC EINTR EACCES EDQUOT, or "short": a read, write or
// copy of max(1, count/2) bytes, really made (EIO for the other kinds), or
// "skip": a flush that reports success without being made, so that a
// benchmark can show what flushing costs (EIO for the other kinds), or
// "stall": a call of any kind that is made, and succeeds, only after a
// second and a half, as on a slow disk, so that a program's progress line
// is met however fast the machine.
// A failed call is not made, except close, which closes the descriptor
// and then reports the error, as NFS does.
//
// Kind "open" also takes the mkstemp family, whose own open is hidden in
// the C library.
//
// Reads and writes on descriptors 0, 1 and 2 are neither counted, traced
// nor failed: the console text stays as it is. The C library's stdio calls
// its internal aliases, not these symbols, so it is not seen either.

// The checked variants of the C library would replace the calls below.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

// What a program built with _FORTIFY_SOURCE calls instead of open and read.
extern "C" {
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int folder, const char* path, int flags);
int __openat64_2(int folder, const char* path, int flags);
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t bufferSize);
ssize_t __pread_chk(int fd, void* buffer, size_t count, off_t offset, size_t bufferSize);
ssize_t __pread64_chk(int fd, void* buffer, size_t count, off64_t offset, size_t bufferSize);
}

// The next definition of `name` after this library: the C library's, or a
// sanitizer's interceptor before it. Looked up once per use.
#define REAL(name)                                                                   \
  ([]() {                                                                            \
    static decltype(&name) real = reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name)); \
    return real;                                                                     \
  }())

namespace {

enum Kind { kRead, kWrite, kOpen, kClose, kRename, kFsync, kCopy, kAllocate, kChown, kStat, kRemove, kKinds };
const char* const kKindNames[kKinds] = {"read", "write",    "open",  "close", "rename", "fsync",
                                        "copy", "allocate", "chown", "stat",  "remove"};

struct ErrorName {
  const char* name;
  int number;  // 0 for "short", kSkipped for "skip", kStalled for "stall"
};
constexpr int kSkipped = -1;
constexpr int kStalled = -2;
const ErrorName kErrors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EINTR", EINTR},
                             {"EACCES", EACCES}, {"EDQUOT", EDQUOT}, {"short", 0},
                             {"skip", kSkipped}, {"stall", kStalled}};

enum Action { kPass, kFail, kShort };

struct Fault {
  int kind = kKinds;  // kKinds: nothing fails
  long nth = 0;
  int error = 0;  // 0: short
  bool always = false;
};

bool configured = false;
Fault fault;
long counts[kKinds];
int traceFd = -1;
char countsPath[4096];

// A setting that cannot be honoured stops the program: a test must not
// pass because its fault silently never happened.
void Refuse(const char* what, const char* value) {
  char line[512];
  const int length =
      snprintf(line, sizeof line, "pzk_fault_shim: cannot use %s=%s\n", what, value);
  if (length > 0) {
    const ssize_t ignored = REAL(write)(2, line, static_cast<size_t>(length) < sizeof line
                                                     ? static_cast<size_t>(length)
                                                     : sizeof line - 1);
    (void)ignored;
  }
  _exit(125);
}

void ParseFault(const char* value) {
  if (value == nullptr || *value == '\0') return;
  char text[256];
  if (snprintf(text, sizeof text, "%s", value) >= static_cast<int>(sizeof text)) {
    Refuse("PZK_FAULT", value);
  }
  char* fields[5] = {};
  int count = 0;
  for (char* rest = text; rest != nullptr && count < 5; ++count) {
    fields[count] = rest;
    rest = strchr(rest, ':');
    if (rest != nullptr) *rest++ = '\0';
  }
  if (count < 3 || count > 4 || (count == 4 && strcmp(fields[3], "always") != 0)) {
    Refuse("PZK_FAULT", value);
  }
  Fault parsed;
  for (int kind = 0; kind < kKinds; ++kind) {
    if (strcmp(fields[0], kKindNames[kind]) == 0) parsed.kind = kind;
  }
  char* end = nullptr;
  parsed.nth = strtol(fields[1], &end, 10);
  const ErrorName* error = nullptr;
  for (const ErrorName& candidate : kErrors) {
    if (strcmp(fields[2], candidate.name) == 0) error = &candidate;
  }
  if (parsed.kind == kKinds || *fields[1] == '\0' || *end != '\0' || parsed.nth < 1 ||
      error == nullptr) {
    Refuse("PZK_FAULT", value);
  }
  parsed.error = error->number;
  parsed.always = count == 4;
  fault = parsed;
}

// Read at the first intercepted call, or at exit when there was none.
void Configure() {
  if (configured) return;
  configured = true;
  ParseFault(getenv("PZK_FAULT"));
  const char* counted = getenv("PZK_FAULT_COUNTS");
  if (counted != nullptr && *counted != '\0') {
    if (snprintf(countsPath, sizeof countsPath, "%s", counted) >=
        static_cast<int>(sizeof countsPath)) {
      Refuse("PZK_FAULT_COUNTS", counted);
    }
  }
  const char* traced = getenv("PZK_FAULT_TRACE");
  if (traced != nullptr && *traced != '\0') {
    traceFd = REAL(open)(traced, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (traceFd < 0) Refuse("PZK_FAULT_TRACE", traced);
  }
}

const char* ErrorText(int number) {
  for (const ErrorName& error : kErrors) {
    if (error.number == number) return error.name;
  }
  return "?";
}

bool Shortable(Kind kind) { return kind == kRead || kind == kWrite || kind == kCopy; }

int FailureErrno() { return fault.error > 0 ? fault.error : EIO; }

// Counts a call, traces it with its arguments, and tells what to do.
Action Begin(Kind kind, const char* function, const char* arguments) {
  Configure();
  const long n = ++counts[kind];
  Action action = kPass;
  const bool chosen = fault.kind == kind && (n == fault.nth || (fault.always && n > fault.nth));
  if (chosen && fault.error == kStalled) {
    const struct timespec pause = {1, 500 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  } else if (chosen) {
    action = fault.error == 0 && Shortable(kind) ? kShort : kFail;
  }
  if (traceFd >= 0) {
    char line[8192];
    int length = snprintf(line, sizeof line, "%s %s %s%s%s\n", kKindNames[kind], function,
                          arguments, action == kFail ? " FAILED " : action == kShort ? " SHORT" : "",
                          action == kFail ? ErrorText(FailureErrno()) : "");
    if (length >= static_cast<int>(sizeof line)) {
      length = sizeof line;
      line[length - 1] = '\n';
    }
    if (length > 0) {
      const ssize_t ignored = REAL(write)(traceFd, line, static_cast<size_t>(length));
      (void)ignored;
    }
  }
  return action;
}

Action BeginFd(Kind kind, const char* function, int fd) {
  char arguments[32];
  snprintf(arguments, sizeof arguments, "%d", fd);
  return Begin(kind, function, arguments);
}

Action BeginFds(Kind kind, const char* function, int from, int to) {
  char arguments[32];
  snprintf(arguments, sizeof arguments, "%d %d", from, to);
  return Begin(kind, function, arguments);
}

Action BeginPaths(Kind kind, const char* function, const char* from, const char* to) {
  char arguments[8192];
  snprintf(arguments, sizeof arguments, "%s %s", from, to);
  return Begin(kind, function, arguments);
}

bool IsConsole(int fd) { return fd >= 0 && fd <= 2; }

size_t Shortened(Action action, size_t count) {
  return action == kShort && count > 1 ? count / 2 : count;
}

int Failed() {
  errno = FailureErrno();
  return -1;
}

bool TakesMode(int flags) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

__attribute__((destructor)) void WriteCounts() {
  Configure();
  if (countsPath[0] == '\0') return;
  const int fd = REAL(open)(countsPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  for (int kind = 0; kind < kKinds; ++kind) {
    char line[64];
    const int length = snprintf(line, sizeof line, "%s %ld\n", kKindNames[kind], counts[kind]);
    const ssize_t ignored = REAL(write)(fd, line, static_cast<size_t>(length));
    (void)ignored;
  }
  REAL(close)(fd);
}

}  // namespace

// The mode argument is there only when the flags create a file.
#define MODE_ARGUMENT(flags, mode)  \
  mode_t mode = 0;                  \
  if (TakesMode(flags)) {           \
    va_list more;                   \
    va_start(more, flags);          \
    mode = va_arg(more, mode_t);    \
    va_end(more);                   \
  }

extern "C" {

// --- read ---------------------------------------------------------------

ssize_t read(int fd, void* buffer, size_t count) {
  if (IsConsole(fd)) return REAL(read)(fd, buffer, count);
  const Action action = BeginFd(kRead, "read", fd);
  if (action == kFail) return Failed();
  return REAL(read)(fd, buffer, Shortened(action, count));
}

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t bufferSize) {
  if (IsConsole(fd)) return REAL(__read_chk)(fd, buffer, count, bufferSize);
  const Action action = BeginFd(kRead, "__read_chk", fd);
  if (action == kFail) return Failed();
  return REAL(__read_chk)(fd, buffer, Shortened(action, count), bufferSize);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (IsConsole(fd)) return REAL(pread)(fd, buffer, count, offset);
  const Action action = BeginFd(kRead, "pread", fd);
  if (action == kFail) return Failed();
  return REAL(pread)(fd, buffer, Shortened(action, count), offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  if (IsConsole(fd)) return REAL(pread64)(fd, buffer, count, offset);
  const Action action = BeginFd(kRead, "pread64", fd);
  if (action == kFail) return Failed();
  return REAL(pread64)(fd, buffer, Shortened(action, count), offset);
}

ssize_t __pread_chk(int fd, void* buffer, size_t count, off_t offset, size_t bufferSize) {
  if (IsConsole(fd)) return REAL(__pread_chk)(fd, buffer, count, offset, bufferSize);
  const Action action = BeginFd(kRead, "__pread_chk", fd);
  if (action == kFail) return Failed();
  return REAL(__pread_chk)(fd, buffer, Shortened(action, count), offset, bufferSize);
}

ssize_t __pread64_chk(int fd, void* buffer, size_t count, off64_t offset, size_t bufferSize) {
  if (IsConsole(fd)) return REAL(__pread64_chk)(fd, buffer, count, offset, bufferSize);
  const Action action = BeginFd(kRead, "__pread64_chk", fd);
  if (action == kFail) return Failed();
  return REAL(__pread64_chk)(fd, buffer, Shortened(action, count), offset, bufferSize);
}

// --- write --------------------------------------------------------------

ssize_t write(int fd, const void* buffer, size_t count) {
  if (IsConsole(fd)) return REAL(write)(fd, buffer, count);
  const Action action = BeginFd(kWrite, "write", fd);
  if (action == kFail) return Failed();
  return REAL(write)(fd, buffer, Shortened(action, count));
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (IsConsole(fd)) return REAL(pwrite)(fd, buffer, count, offset);
  const Action action = BeginFd(kWrite, "pwrite", fd);
  if (action == kFail) return Failed();
  return REAL(pwrite)(fd, buffer, Shortened(action, count), offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
  if (IsConsole(fd)) return REAL(pwrite64)(fd, buffer, count, offset);
  const Action action = BeginFd(kWrite, "pwrite64", fd);
  if (action == kFail) return Failed();
  return REAL(pwrite64)(fd, buffer, Shortened(action, count), offset);
}

// --- open ---------------------------------------------------------------

int open(const char* path, int flags, ...) {
  MODE_ARGUMENT(flags, mode)
  if (Begin(kOpen, "open", path) != kPass) return Failed();
  return REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  MODE_ARGUMENT(flags, mode)
  if (Begin(kOpen, "open64", path) != kPass) return Failed();
  return REAL(open64)(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  MODE_ARGUMENT(flags, mode)
  if (Begin(kOpen, "openat", path) != kPass) return Failed();
  return REAL(openat)(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  MODE_ARGUMENT(flags, mode)
  if (Begin(kOpen, "openat64", path) != kPass) return Failed();
  return REAL(openat64)(folder, path, flags, mode);
}

int __open_2(const char* path, int flags) {
  if (Begin(kOpen, "__open_2", path) != kPass) return Failed();
  return REAL(__open_2)(path, flags);
}

int __open64_2(const char* path, int flags) {
  if (Begin(kOpen, "__open64_2", path) != kPass) return Failed();
  return REAL(__open64_2)(path, flags);
}

int __openat_2(int folder, const char* path, int flags) {
  if (Begin(kOpen, "__openat_2", path) != kPass) return Failed();
  return REAL(__openat_2)(folder, path, flags);
}

int __openat64_2(int folder, const char* path, int flags) {
  if (Begin(kOpen, "__openat64_2", path) != kPass) return Failed();
  return REAL(__openat64_2)(folder, path, flags);
}

int creat(const char* path, mode_t mode) {
  if (Begin(kOpen, "creat", path) != kPass) return Failed();
  return REAL(creat)(path, mode);
}

int creat64(const char* path, mode_t mode) {
  if (Begin(kOpen, "creat64", path) != kPass) return Failed();
  return REAL(creat64)(path, mode);
}

// The C library opens a temporary file through its internal open, which
// nothing here sees: these calls count as opens themselves. The trace
// shows the name's pattern, as given.
int mkstemp(char* pattern) {
  if (Begin(kOpen, "mkstemp", pattern) != kPass) return Failed();
  return REAL(mkstemp)(pattern);
}

int mkstemp64(char* pattern) {
  if (Begin(kOpen, "mkstemp64", pattern) != kPass) return Failed();
  return REAL(mkstemp64)(pattern);
}

int mkostemp(char* pattern, int flags) {
  if (Begin(kOpen, "mkostemp", pattern) != kPass) return Failed();
  return REAL(mkostemp)(pattern, flags);
}

int mkostemp64(char* pattern, int flags) {
  if (Begin(kOpen, "mkostemp64", pattern) != kPass) return Failed();
  return REAL(mkostemp64)(pattern, flags);
}

int mkstemps(char* pattern, int suffixLength) {
  if (Begin(kOpen, "mkstemps", pattern) != kPass) return Failed();
  return REAL(mkstemps)(pattern, suffixLength);
}

int mkstemps64(char* pattern, int suffixLength) {
  if (Begin(kOpen, "mkstemps64", pattern) != kPass) return Failed();
  return REAL(mkstemps64)(pattern, suffixLength);
}

int mkostemps(char* pattern, int suffixLength, int flags) {
  if (Begin(kOpen, "mkostemps", pattern) != kPass) return Failed();
  return REAL(mkostemps)(pattern, suffixLength, flags);
}

int mkostemps64(char* pattern, int suffixLength, int flags) {
  if (Begin(kOpen, "mkostemps64", pattern) != kPass) return Failed();
  return REAL(mkostemps64)(pattern, suffixLength, flags);
}

// --- close --------------------------------------------------------------

int close(int fd) {
  const Action action = BeginFd(kClose, "close", fd);
  const int result = REAL(close)(fd);
  return action == kPass ? result : Failed();
}

// --- rename -------------------------------------------------------------

int rename(const char* from, const char* to) __THROW {
  if (BeginPaths(kRename, "rename", from, to) != kPass) return Failed();
  return REAL(rename)(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) __THROW {
  if (BeginPaths(kRename, "renameat", from, to) != kPass) return Failed();
  return REAL(renameat)(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
              unsigned int flags) __THROW {
  if (BeginPaths(kRename, "renameat2", from, to) != kPass) return Failed();
  return REAL(renameat2)(fromFolder, from, toFolder, to, flags);
}

// --- fsync --------------------------------------------------------------

// A skipped flush succeeds without reaching the disk.
int Unflushed() { return fault.error == kSkipped ? 0 : Failed(); }

int fsync(int fd) {
  if (BeginFd(kFsync, "fsync", fd) != kPass) return Unflushed();
  return REAL(fsync)(fd);
}

int fdatasync(int fd) {
  if (BeginFd(kFsync, "fdatasync", fd) != kPass) return Unflushed();
  return REAL(fdatasync)(fd);
}

// A request to start writing back is a flush of its own kind that does not
// wait.
int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
  if (BeginFd(kFsync, "sync_file_range", fd) != kPass) return Unflushed();
  return REAL(sync_file_range)(fd, offset, count, flags);
}

// --- copy ---------------------------------------------------------------

ssize_t copy_file_range(int from, off64_t* fromOffset, int to, off64_t* toOffset, size_t count,
                        unsigned int flags) {
  const Action action = BeginFds(kCopy, "copy_file_range", from, to);
  if (action == kFail) return Failed();
  return REAL(copy_file_range)(from, fromOffset, to, toOffset, Shortened(action, count), flags);
}

// --- allocate -----------------------------------------------------------

int fallocate(int fd, int mode, off_t offset, off_t length) {
  if (BeginFd(kAllocate, "fallocate", fd) != kPass) return Failed();
  return REAL(fallocate)(fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length) {
  if (BeginFd(kAllocate, "fallocate64", fd) != kPass) return Failed();
  return REAL(fallocate64)(fd, mode, offset, length);
}

// posix_fallocate returns its error instead of setting errno.
int posix_fallocate(int fd, off_t offset, off_t length) {
  if (BeginFd(kAllocate, "posix_fallocate", fd) != kPass) return FailureErrno();
  return REAL(posix_fallocate)(fd, offset, length);
}

int posix_fallocate64(int fd, off64_t offset, off64_t length) {
  if (BeginFd(kAllocate, "posix_fallocate64", fd) != kPass) return FailureErrno();
  return REAL(posix_fallocate64)(fd, offset, length);
}

// --- chown --------------------------------------------------------------

int fchown(int fd, uid_t owner, gid_t group) __THROW {
  if (BeginFd(kChown, "fchown", fd) != kPass) return Failed();
  return REAL(fchown)(fd, owner, group);
}

// --- stat ---------------------------------------------------------------

int stat(const char* path, struct stat* info) __THROW {
  if (BeginPaths(kStat, "stat", path, "") != kPass) return Failed();
  return REAL(stat)(path, info);
}

int stat64(const char* path, struct stat64* info) __THROW {
  if (BeginPaths(kStat, "stat64", path, "") != kPass) return Failed();
  return REAL(stat64)(path, info);
}

int lstat(const char* path, struct stat* info) __THROW {
  if (BeginPaths(kStat, "lstat", path, "") != kPass) return Failed();
  return REAL(lstat)(path, info);
}

int lstat64(const char* path, struct stat64* info) __THROW {
  if (BeginPaths(kStat, "lstat64", path, "") != kPass) return Failed();
  return REAL(lstat64)(path, info);
}

int fstatat(int folder, const char* path, struct stat* info, int flags) __THROW {
  if (BeginPaths(kStat, "fstatat", path, "") != kPass) return Failed();
  return REAL(fstatat)(folder, path, info, flags);
}

int fstatat64(int folder, const char* path, struct stat64* info, int flags) __THROW {
  if (BeginPaths(kStat, "fstatat64", path, "") != kPass) return Failed();
  return REAL(fstatat64)(folder, path, info, flags);
}

// --- remove -------------------------------------------------------------

int unlink(const char* path) __THROW {
  if (BeginPaths(kRemove, "unlink", path, "") != kPass) return Failed();
  return REAL(unlink)(path);
}

int unlinkat(int folder, const char* path, int flags) __THROW {
  if (BeginPaths(kRemove, "unlinkat", path, "") != kPass) return Failed();
  return REAL(unlinkat)(folder, path, flags);
}

}  // extern "C"
