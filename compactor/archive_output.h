// Replacing an archive safely: the new archive goes to a temporary file
// beside the target and takes the target's name only once it is complete.
#ifndef PZK_COMPACTOR_ARCHIVE_OUTPUT_H
#define PZK_COMPACTOR_ARCHIVE_OUTPUT_H

#include <cstdint>
#include <cstdio>

#include "path_buffer.h"

struct ArchiveOutput {
  std::FILE* stream;
  char temporaryPath[kPathBufferSize + 16];
};

// Checks that `target` can be replaced and creates the temporary file.
// False when the target is a folder, cannot be written or has no room
// beside it.
bool OpenArchiveOutput(const char* target, ArchiveOutput* output);

// Writes `bytes`, closes the temporary file and moves it over `target`.
// Every step is checked; on failure the temporary file is removed and the
// target keeps its old content.
bool CommitArchiveOutput(ArchiveOutput* output, const char* target, const char* bytes,
                         int32_t length);

// Closes and removes the temporary file; the target is left as it was.
void AbandonArchiveOutput(ArchiveOutput* output);

#endif
