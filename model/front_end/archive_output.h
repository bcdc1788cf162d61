// Replacing an archive safely. As a rule the new archive goes to a
// temporary file beside the target, reaches the disk, and takes the
// target's name in one step only once it is complete. Where a rename would
// break the archive's identity (another hard link shares it) or cannot be
// made (its folder takes no new file), the new archive is made in a
// scratch file first and copied over the old one in place, once the room
// for it is reserved. The old archive is held by its writer's exclusive
// lock (model/system/archive_lock.h) until the new one is in place, and
// its folder is held from the start: the archive and the temporary file
// are reached by their names below it, so that a swap of that folder or of
// one above it changes nothing and leaves nothing behind.
#ifndef PZK_MODEL_FRONT_END_ARCHIVE_OUTPUT_H
#define PZK_MODEL_FRONT_END_ARCHIVE_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/buffers/path_buffer.h"
#include "model/system/platform.h"

struct ArchiveOutput {
  std::FILE* stream;               // where the new archive is written
  std::FILE* inPlace;              // the target, open for rewriting; or nullptr
  std::FILE* lock;                 // the target's exclusive lock; nullptr while there is none
  HeldFolder folder;               // the folder that holds the target
  std::size_t nameStart;           // target + nameStart is its name in the folder
  bool followed;                   // the target was reached through a link
  char target[kPathBufferSize];    // the file that is replaced: links followed
  char temporaryName[kPathBufferSize + 32];  // the new archive's name in the folder
};

// Why no output could be opened.
enum class OutputProblem {
  kNone,
  kNotCreated,    // there is no archive, and nothing can be created: the
                  // target leads nowhere, is no regular file, or the
                  // temporary file cannot be made beside it
  kNotWritable,   // the existing archive cannot be opened for writing
                  // (read-only, held by another program without sharing,
                  // on a read-only file system), or has no room beside it
                  // and cannot be rewritten: it is left as it was
  kNotInspected,  // the system could not tell what stands at the target
  kNoScratch,     // a rewrite in place found no scratch file
  kInUse,         // another program holds a lock on the existing archive
  kPathTooLong,   // the target's path is longer than a path buffer holds
};

// What OpenArchiveOutput decides before it writes anything: kNotCreated
// for a target that leads nowhere or is no regular file (a folder, as the
// folder's own path is for an empty extension), kNotInspected, or kNone.
// pzk diff tells by it whether packing would stop there.
OutputProblem InspectArchiveOutput(const char* target);

// Holds the folder of `target` and locks an existing archive there
// exclusively, without making any file: `output->lock` is then the
// archive to read (nullptr when there is none), which stays the output's.
// Everything is let go on any problem.
OutputProblem HoldArchiveOutput(const char* target, ArchiveOutput* output);

// Checks that the held target can be replaced and opens the output; on a
// problem the target stays held, for AbandonArchiveOutput to let go.
OutputProblem OpenHeldArchiveOutput(ArchiveOutput* output);

// Both at once; on a problem nothing is held.
OutputProblem OpenArchiveOutput(const char* target, ArchiveOutput* output);

// What became of the target.
enum class CommitResult {
  kReplaced,   // the new archive is in place
  kUnchanged,  // nothing of the target was touched
  kDamaged,    // a write in place failed half-way
};

// Puts the archive that was written to `output->stream` in place, and lets
// go of the target. Every
// step is checked; on failure the temporary file is removed. `buffer`
// (`bufferSize` bytes) carries the copy of a rewrite in place, during which
// interrupts wait; it is kDamaged only when bytes of the old archive were
// overwritten and the new one could not be completed.
CommitResult CommitArchiveOutput(ArchiveOutput* output, char* buffer, std::size_t bufferSize);

// Closes the output and removes the temporary file; the target is left as
// it was, its lock and folder let go. For a held output that was never
// opened too.
void AbandonArchiveOutput(ArchiveOutput* output);

#endif
