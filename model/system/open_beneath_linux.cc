#ifndef _GNU_SOURCE
#define _GNU_SOURCE 1
#endif
#include "model/system/open_beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// How often a resolution that a concurrent rename disturbed is tried again
// before the open is given up as failed.
constexpr int kRetries = 64;

bool g_noOpenat2 = false;

}  // namespace

int OpenBeneath(int folder, const char* name, int flags) {
#ifdef SYS_openat2
  if (!g_noOpenat2) {
    open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = static_cast<unsigned long long>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0; attempt < kRetries; ++attempt) {
      const long descriptor = syscall(SYS_openat2, folder, name, &how, sizeof how);
      if (descriptor >= 0) return static_cast<int>(descriptor);
      if (errno == EAGAIN || errno == EINTR) continue;
      if (errno != ENOSYS && errno != EPERM) return -1;
      // Not in this kernel, or refused by a sandbox's filter.
      g_noOpenat2 = true;
      break;
    }
    if (!g_noOpenat2) return -1;
  }
#endif
  return WalkBeneath(folder, name, flags);
}
