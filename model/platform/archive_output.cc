#include "model/platform/archive_output.h"

#include <cstring>

#include "model/platform/archive_lock.h"
#include "model/platform/platform.h"

namespace {

// The decisions of both functions below that write nothing.
OutputProblem InspectResolved(const char* target, char* resolved, std::size_t capacity, TargetState* state) {
  if (std::strlen(target) > kLongestPath) return OutputProblem::kPathTooLong;
  if (!ResolveTarget(target, resolved, capacity)) return OutputProblem::kNotCreated;
  *state = InspectTarget(resolved);
  // Taken for "no archive", an unreadable state could rename over a linked
  // archive and split it.
  if (!state->known) return OutputProblem::kNotInspected;
  if (state->exists && !state->isRegular) return OutputProblem::kNotCreated;
  return OutputProblem::kNone;
}

}  // namespace

OutputProblem InspectArchiveOutput(const char* target) {
  char resolved[kPathBufferSize];
  TargetState state{};
  return InspectResolved(target, resolved, sizeof resolved, &state);
}

namespace {

OutputProblem OpenUnderLock(ArchiveOutput* output, const TargetState& state) {
  if (state.exists) {
    // An existing archive must be writable, as it would be for a plain
    // rewrite: a read-only one is never replaced.
    std::FILE* existing = OpenForRewriting(output->target);
    if (existing == nullptr) return OutputProblem::kNotWritable;
    if (!state.hasOtherNames) {
      std::fclose(existing);
      output->stream = CreateTemporaryFile(output->target, output->temporaryPath,
                                           sizeof output->temporaryPath);
      if (output->stream != nullptr) return OutputProblem::kNone;
      // The folder takes no new file, but the archive itself can be written.
      existing = OpenForRewriting(output->target);
      if (existing == nullptr) return OutputProblem::kNotWritable;
    }
    output->inPlace = existing;
    output->stream = CreateScratchFile();
    if (output->stream != nullptr) return OutputProblem::kNone;
    std::fclose(existing);
    output->inPlace = nullptr;
    return OutputProblem::kNoScratch;
  }
  output->stream = CreateTemporaryFile(output->target, output->temporaryPath,
                                       sizeof output->temporaryPath);
  return output->stream != nullptr ? OutputProblem::kNone : OutputProblem::kNotCreated;
}

void ReleaseLock(ArchiveOutput* output) {
  if (output->lock != nullptr) std::fclose(output->lock);
  output->lock = nullptr;
}

}  // namespace

OutputProblem OpenArchiveOutput(const char* target, ArchiveOutput* output, std::FILE* held) {
  output->stream = nullptr;
  output->inPlace = nullptr;
  output->lock = nullptr;
  TargetState state{};
  const OutputProblem inspected = InspectResolved(target, output->target, sizeof output->target, &state);
  if (inspected != OutputProblem::kNone) return inspected;
  if (held != nullptr) {
    output->lock = held;
  } else if (state.exists) {
    // Held from here until the new archive is in place, so that no other
    // writer's change is lost under it and no rewrite in place meets another.
    const LockOutcome locked = OpenLocked(output->target, LockKind::kExclusive, &output->lock);
    if (locked == LockOutcome::kBusy) return OutputProblem::kInUse;
    if (locked != LockOutcome::kLocked) return OutputProblem::kNotWritable;
    // What stands there now, with the archive held.
    state = InspectTarget(output->target);
    if (!state.known) {
      ReleaseLock(output);
      return OutputProblem::kNotInspected;
    }
  }
  const OutputProblem opened = OpenUnderLock(output, state);
  if (opened != OutputProblem::kNone) {
    // A lock that the caller holds stays the caller's.
    if (held != nullptr) output->lock = nullptr;
    ReleaseLock(output);
  }
  return opened;
}

namespace {

// Copies the scratch file's `length` bytes over the target's first ones.
// `*overwritten` tells whether any byte of the target was written.
bool CopyOver(std::FILE* scratch, std::FILE* target, int64_t length, char* buffer, std::size_t bufferSize,
              bool* overwritten) {
  for (int64_t done = 0; done < length;) {
    const std::size_t want =
        length - done < static_cast<int64_t>(bufferSize) ? static_cast<std::size_t>(length - done) : bufferSize;
    if (ReadAt(scratch, done, buffer, want) != static_cast<int64_t>(want)) return false;
    std::size_t written = 0;
    const bool complete = WriteAllBytesAt(target, done, buffer, want, &written);
    if (written > 0) *overwritten = true;
    if (!complete) return false;
    done += static_cast<int64_t>(want);
  }
  return true;
}

CommitResult RewriteInPlace(std::FILE* scratch, std::FILE* target, char* buffer, std::size_t bufferSize) {
  const int64_t length = MeasureStream(scratch);
  const int64_t before = MeasureStream(target);
  bool overwritten = false;
  bool complete = false;
  // An interrupt between the first byte and the flush would leave neither
  // the old archive nor the new one.
  HoldInterrupts();
  if (std::fflush(scratch) == 0 && length >= 0 && before >= 0) {
    // Until the room is there, nothing of the old archive has been touched.
    complete = ReserveSpace(target, length) &&
               CopyOver(scratch, target, length, buffer, bufferSize, &overwritten) &&
               SetLength(target, length) && FlushToDisk(target);
    // The room taken may have made the file longer: the old archive ends
    // where it ended.
    if (!complete && !overwritten && MeasureStream(target) != before && !SetLength(target, before)) {
      overwritten = true;
    }
  }
  // Once flushed, the bytes are on the disk whatever the close says.
  std::fclose(target);
  std::fclose(scratch);
  ReleaseInterrupts();
  if (complete) return CommitResult::kReplaced;
  return overwritten ? CommitResult::kDamaged : CommitResult::kUnchanged;
}

}  // namespace

CommitResult CommitArchiveOutput(ArchiveOutput* output, char* buffer, std::size_t bufferSize) {
  std::FILE* stream = output->stream;
  std::FILE* inPlace = output->inPlace;
  output->stream = nullptr;
  output->inPlace = nullptr;
  if (inPlace != nullptr) {
    const CommitResult result = RewriteInPlace(stream, inPlace, buffer, bufferSize);
    ReleaseLock(output);
    return result;
  }
  // The bytes reach the disk before the new name does, so that a crash
  // after the rename cannot leave an empty or partial archive.
  bool complete = FlushToDisk(stream);
  complete = std::fclose(stream) == 0 && complete;
  if (complete && ReplaceLockedFile(output->temporaryPath, output->target, &output->lock)) {
    ReleaseTemporaryFile(false);
    return CommitResult::kReplaced;
  }
  ReleaseLock(output);
  ReleaseTemporaryFile(true);
  return CommitResult::kUnchanged;
}

void AbandonArchiveOutput(ArchiveOutput* output) {
  ReleaseLock(output);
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
