#include "companion/standard_output.h"

#include <cstdio>

bool FinishOutput() {
  const bool flushed = std::fflush(stdout) == 0;
  const bool written = std::ferror(stdout) == 0;
  // A file system may tell a failed write only when the file is closed.
  const bool closed = std::fclose(stdout) == 0;
  return flushed && written && closed;
}
