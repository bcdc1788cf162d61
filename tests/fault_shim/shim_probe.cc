// Makes the calls that the fault shim's test fails: FILE opened, written in
// three chunks of four bytes, flushed, closed and renamed to NEW_NAME. Each
// call's result goes to standard output through write() itself, which the
// shim must let through untouched.
//   fault_shim_probe FILE NEW_NAME
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

void Report(const char* call, long result) {
  const int error = errno;
  char line[128];
  const int length = result < 0
                         ? snprintf(line, sizeof line, "%s -1 %s\n", call, strerrorname_np(error))
                         : snprintf(line, sizeof line, "%s %ld\n", call, result);
  if (length > 0 && write(1, line, static_cast<size_t>(length)) < 0) return;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0640);
  // The descriptor's number depends on the shim's own trace file: 0 stands
  // for any success.
  Report("open", fd < 0 ? -1 : 0);
  const char* const chunks[] = {"aaaa", "bbbb", "cccc"};
  for (const char* chunk : chunks) Report("write", write(fd, chunk, 4));
  Report("fsync", fsync(fd));
  Report("close", close(fd));
  // Gone after close, whatever close reported.
  Report("closed", fcntl(fd, F_GETFD));
  Report("rename", rename(argv[1], argv[2]));
  return 0;
}
