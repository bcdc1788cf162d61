// Replacing an archive safely. As a rule the new archive goes to a
// temporary file beside the target, reaches the disk, and takes the
// target's name in one step only once it is complete. Where a rename would
// break the archive's identity (another hard link shares it) or cannot be
// made (its folder takes no new file), the archive is rewritten in place,
// but only once the new one is ready and the room for it is reserved.
#ifndef PZK_COMPACTOR_ARCHIVE_OUTPUT_H
#define PZK_COMPACTOR_ARCHIVE_OUTPUT_H

#include <cstdint>
#include <cstdio>

#include "path_buffer.h"

struct ArchiveOutput {
  std::FILE* stream;
  bool inPlace;                    // the target itself is open for writing
  char target[kPathBufferSize];    // the file that is replaced: links followed
  char temporaryPath[kPathBufferSize + 32];
};

// Checks that `target` can be replaced and opens the output. False when the
// target leads nowhere, is no regular file, cannot be written, or has no
// room beside it and cannot be rewritten.
bool OpenArchiveOutput(const char* target, ArchiveOutput* output);

// What became of the target.
enum class CommitResult {
  kReplaced,   // the new archive is in place
  kUnchanged,  // nothing of the target was touched
  kDamaged,    // a write in place failed half-way
};

// Writes `bytes` and puts them in place. Every step is checked; on failure
// the temporary file is removed.
CommitResult CommitArchiveOutput(ArchiveOutput* output, const char* bytes, int32_t length);

// Closes the output and removes the temporary file; the target is left as
// it was.
void AbandonArchiveOutput(ArchiveOutput* output);

#endif
