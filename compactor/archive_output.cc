#include "archive_output.h"

#include "platform.h"

bool OpenArchiveOutput(const char* target, ArchiveOutput* output) {
  output->stream = nullptr;
  output->inPlace = false;
  if (!ResolveTarget(target, output->target, sizeof output->target)) return false;
  const TargetState state = InspectTarget(output->target);
  if (state.exists) {
    // An existing archive must be writable, as it would be for a plain
    // rewrite: a read-only one is never replaced.
    std::FILE* existing = state.isRegular ? OpenForRewriting(output->target) : nullptr;
    if (existing == nullptr) return false;
    if (state.hasOtherNames) {
      output->stream = existing;
      output->inPlace = true;
      return true;
    }
    std::fclose(existing);
  }
  output->stream = CreateTemporaryFile(output->target, output->temporaryPath,
                                       sizeof output->temporaryPath);
  if (output->stream != nullptr || !state.exists) return output->stream != nullptr;
  // The folder takes no new file, but the archive itself can be written.
  output->stream = OpenForRewriting(output->target);
  output->inPlace = true;
  return output->stream != nullptr;
}

namespace {

CommitResult RewriteInPlace(std::FILE* stream, const char* bytes, std::size_t size) {
  // Until the room is there, nothing of the old archive has been touched.
  if (!ReserveSpace(stream, static_cast<int64_t>(size))) {
    std::fclose(stream);
    return CommitResult::kUnchanged;
  }
  bool complete = WriteAllBytes(stream, bytes, size);
  complete = SetLength(stream, static_cast<int64_t>(size)) && complete;
  complete = FlushToDisk(stream) && complete;
  complete = std::fclose(stream) == 0 && complete;
  return complete ? CommitResult::kReplaced : CommitResult::kDamaged;
}

}  // namespace

CommitResult CommitArchiveOutput(ArchiveOutput* output, const char* bytes, int32_t length) {
  const std::size_t size = static_cast<std::size_t>(length);
  std::FILE* stream = output->stream;
  output->stream = nullptr;
  if (output->inPlace) return RewriteInPlace(stream, bytes, size);
  // The bytes reach the disk before the new name does, so that a crash
  // after the rename cannot leave an empty or partial archive.
  bool complete = WriteAllBytes(stream, bytes, size);
  complete = FlushToDisk(stream) && complete;
  complete = std::fclose(stream) == 0 && complete;
  if (complete && ReplaceFile(output->temporaryPath, output->target)) {
    ReleaseTemporaryFile(false);
    return CommitResult::kReplaced;
  }
  ReleaseTemporaryFile(true);
  return CommitResult::kUnchanged;
}

void AbandonArchiveOutput(ArchiveOutput* output) {
  if (output->stream == nullptr) return;
  std::fclose(output->stream);
  output->stream = nullptr;
  if (!output->inPlace) ReleaseTemporaryFile(true);
}
