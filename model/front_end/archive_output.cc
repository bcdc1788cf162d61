#include "model/front_end/archive_output.h"

#include <cstring>

#include "model/system/archive_lock.h"
#include "model/system/platform.h"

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

void ReleaseTarget(ArchiveOutput* output) {
  if (output->lock != nullptr) std::fclose(output->lock);
  output->lock = nullptr;
  ReleaseFolder(&output->folder);
}

// The target's name in its held folder.
const char* TargetName(const ArchiveOutput& output) { return output.target + output.nameStart; }

std::FILE* CreateTemporary(ArchiveOutput* output) {
  return CreateTemporaryInFolder(output->folder, TargetName(*output), output->temporaryName,
                                 sizeof output->temporaryName);
}

std::FILE* OpenForRewritingHeld(const ArchiveOutput& output) {
  return OpenTargetForRewriting(output.folder, TargetName(output));
}

}  // namespace

OutputProblem HoldArchiveOutput(const char* target, ArchiveOutput* output) {
  output->stream = nullptr;
  output->inPlace = nullptr;
  output->lock = nullptr;
  output->folder.handle = kNoFolder;
  if (std::strlen(target) > kLongestPath) return OutputProblem::kPathTooLong;
  if (!HoldTargetFolder(target, output->target, sizeof output->target, &output->nameStart, &output->folder,
                        &output->followed)) {
    return OutputProblem::kNotCreated;
  }
  TargetState state = InspectInFolder(output->folder, TargetName(*output));
  OutputProblem problem = OutputProblem::kNone;
  if (!state.known) {
    // Taken for "no archive", an unreadable state could rename over a
    // linked archive and split it.
    problem = OutputProblem::kNotInspected;
  } else if (state.exists && !state.isRegular) {
    problem = OutputProblem::kNotCreated;
  } else if (state.exists) {
    // Held from here until the new archive is in place, so that no other
    // writer's change is lost under it and no rewrite in place meets another.
    const LockOutcome locked =
        OpenLockedInFolder(output->folder, TargetName(*output), LockKind::kExclusive, &output->lock);
    if (locked == LockOutcome::kBusy) problem = OutputProblem::kInUse;
    if (locked == LockOutcome::kNotOpened) problem = OutputProblem::kNotWritable;
  }
  if (problem != OutputProblem::kNone) ReleaseTarget(output);
  return problem;
}

OutputProblem OpenHeldArchiveOutput(ArchiveOutput* output) {
  // What stands there now, with the archive held.
  const TargetState state = InspectInFolder(output->folder, TargetName(*output));
  if (!state.known) return OutputProblem::kNotInspected;
  if (state.exists && !state.isRegular) return OutputProblem::kNotCreated;
  if (state.exists) {
    // An existing archive must be writable, as it would be for a plain
    // rewrite: a read-only one is never replaced.
    std::FILE* existing = OpenForRewritingHeld(*output);
    if (existing == nullptr) return OutputProblem::kNotWritable;
    if (!state.hasOtherNames) {
      // Opened only to learn that it may be written: nothing went through it.
      (void)std::fclose(existing);
      output->stream = CreateTemporary(output);
      if (output->stream != nullptr) return OutputProblem::kNone;
      // The folder takes no new file, but the archive itself can be written.
      existing = OpenForRewritingHeld(*output);
      if (existing == nullptr) return OutputProblem::kNotWritable;
    }
    output->inPlace = existing;
    output->stream = CreateScratchFile();
    if (output->stream != nullptr) return OutputProblem::kNone;
    (void)std::fclose(existing);  // nothing was written through it
    output->inPlace = nullptr;
    return OutputProblem::kNoScratch;
  }
  output->stream = CreateTemporary(output);
  return output->stream != nullptr ? OutputProblem::kNone : OutputProblem::kNotCreated;
}

OutputProblem OpenArchiveOutput(const char* target, ArchiveOutput* output) {
  OutputProblem problem = HoldArchiveOutput(target, output);
  if (problem == OutputProblem::kNone) problem = OpenHeldArchiveOutput(output);
  if (problem != OutputProblem::kNone) ReleaseTarget(output);
  return problem;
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
    ReleaseTarget(output);
    return result;
  }
  // The bytes reach the disk before the new name does, so that a crash
  // after the rename cannot leave an empty or partial archive.
  bool complete = FlushToDisk(stream);
  complete = std::fclose(stream) == 0 && complete;
  const bool replaced = complete && ReplaceLockedInFolder(output->folder, output->temporaryName,
                                                          TargetName(*output), &output->lock);
  ReleaseTemporaryFile(!replaced);
  ReleaseTarget(output);
  return replaced ? CommitResult::kReplaced : CommitResult::kUnchanged;
}

void AbandonArchiveOutput(ArchiveOutput* output) {
  if (output->stream == nullptr) {
    ReleaseTarget(output);
    return;
  }
  // The bytes written are not wanted, and the archive was not touched:
  // neither close can lose anything.
  (void)std::fclose(output->stream);
  output->stream = nullptr;
  if (output->inPlace != nullptr) {
    (void)std::fclose(output->inPlace);
    output->inPlace = nullptr;
  } else {
    ReleaseTemporaryFile(true);
  }
  ReleaseTarget(output);
}
