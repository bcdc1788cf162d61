#include "archive_output.h"

#include "platform.h"

bool OpenArchiveOutput(const char* target, ArchiveOutput* output) {
  output->stream = nullptr;
  output->inPlace = nullptr;
  if (!ResolveTarget(target, output->target, sizeof output->target)) return false;
  const TargetState state = InspectTarget(output->target);
  if (state.exists) {
    // An existing archive must be writable, as it would be for a plain
    // rewrite: a read-only one is never replaced.
    std::FILE* existing = state.isRegular ? OpenForRewriting(output->target) : nullptr;
    if (existing == nullptr) return false;
    if (!state.hasOtherNames) {
      std::fclose(existing);
      output->stream = CreateTemporaryFile(output->target, output->temporaryPath,
                                           sizeof output->temporaryPath);
      if (output->stream != nullptr) return true;
      // The folder takes no new file, but the archive itself can be written.
      existing = OpenForRewriting(output->target);
      if (existing == nullptr) return false;
    }
    output->inPlace = existing;
    output->stream = CreateScratchFile();
    if (output->stream != nullptr) return true;
    std::fclose(existing);
    output->inPlace = nullptr;
    return false;
  }
  output->stream = CreateTemporaryFile(output->target, output->temporaryPath,
                                       sizeof output->temporaryPath);
  return output->stream != nullptr;
}

namespace {

CommitResult RewriteInPlace(std::FILE* scratch, std::FILE* target, char* buffer, std::size_t bufferSize) {
  const int64_t length = MeasureStream(scratch);
  CommitResult result = CommitResult::kUnchanged;
  // Until the room is there, nothing of the old archive has been touched.
  if (std::fflush(scratch) == 0 && length >= 0 && ReserveSpace(target, length)) {
    bool complete = CopyBytes(scratch, 0, target, length, buffer, bufferSize) == CopyResult::kCopied;
    complete = SetLength(target, length) && complete;
    complete = FlushToDisk(target) && complete;
    complete = std::fclose(target) == 0 && complete;
    target = nullptr;
    result = complete ? CommitResult::kReplaced : CommitResult::kDamaged;
  }
  if (target != nullptr) std::fclose(target);
  std::fclose(scratch);
  return result;
}

}  // namespace

CommitResult CommitArchiveOutput(ArchiveOutput* output, char* buffer, std::size_t bufferSize) {
  std::FILE* stream = output->stream;
  std::FILE* inPlace = output->inPlace;
  output->stream = nullptr;
  output->inPlace = nullptr;
  if (inPlace != nullptr) return RewriteInPlace(stream, inPlace, buffer, bufferSize);
  // The bytes reach the disk before the new name does, so that a crash
  // after the rename cannot leave an empty or partial archive.
  bool complete = FlushToDisk(stream);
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
  if (output->inPlace != nullptr) {
    std::fclose(output->inPlace);
    output->inPlace = nullptr;
  } else {
    ReleaseTemporaryFile(true);
  }
}
