#include "archive_output.h"

#include <cerrno>

#include "platform.h"

namespace {

// An existing target must be writable, as it would be for a plain rewrite;
// a missing one is fine.
bool CanReplace(const char* target) {
  std::FILE* existing = std::fopen(target, "r+b");
  if (existing != nullptr) {
    std::fclose(existing);
    return true;
  }
  return errno == ENOENT;
}

}  // namespace

bool OpenArchiveOutput(const char* target, ArchiveOutput* output) {
  output->stream = nullptr;
  if (IsFolder(target) || !CanReplace(target)) return false;
  output->stream = CreateUniqueFile(target, output->temporaryPath, sizeof output->temporaryPath);
  return output->stream != nullptr;
}

bool CommitArchiveOutput(ArchiveOutput* output, const char* target, const char* bytes,
                         int32_t length) {
  const std::size_t size = static_cast<std::size_t>(length);
  bool complete = std::fwrite(bytes, 1, size, output->stream) == size;
  if (std::fflush(output->stream) != 0 || std::ferror(output->stream) != 0) complete = false;
  if (std::fclose(output->stream) != 0) complete = false;
  output->stream = nullptr;
  if (complete && ReplaceFile(output->temporaryPath, target)) return true;
  std::remove(output->temporaryPath);
  return false;
}

void AbandonArchiveOutput(ArchiveOutput* output) {
  if (output->stream == nullptr) return;
  std::fclose(output->stream);
  output->stream = nullptr;
  std::remove(output->temporaryPath);
}
