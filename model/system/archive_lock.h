// The locks that keep the programs apart on an archive and on the folder
// extracted from it. Every program takes them as written here, and only
// here are they taken.
//
// A file is free, shared by one or more readers, or held by one writer.
//
//   the compactor        the order list shared, then the archive
//                        exclusively before its output is opened; both
//                        held until the new archive is in place.
//   pzk put, add, remove the archive exclusively before its table is read,
//                        held until the new archive is in place.
//   the extractor        the archive shared before its table is read, then
//                        the order list exclusively before it is cut; both
//                        held until the list is complete.
//   pzk list, check,     the archive shared while they read it.
//   diff, cat
//
// A lock is never waited for: a program that meets another's refuses at
// once, with one error line, and changes nothing. So no two programs can
// wait on each other, whatever the order in which they take their locks.
//
// An archive is locked through the file that its path names at the open.
// Once the lock is held the path is looked at again: when it names another
// file by then (a writer has renamed a new archive into place meanwhile),
// that one is opened, locked and read instead, so that no writer works
// from an archive that is no longer there. An archive that is not there
// yet has nothing to lock: the compactor that creates it renames it into
// place as a whole.
//
// What is taken: on Linux an open file description lock over the whole
// file, which programs that lock with fcntl see, beside flock, which the
// others use; on other POSIX systems flock; on Windows LockFileEx on one
// byte far past any end, which keeps no byte from a program that reads or
// writes without asking. A file system that keeps no locks keeps no one
// out. A lock ends when the stream that holds it is closed.
#ifndef PZK_MODEL_SYSTEM_ARCHIVE_LOCK_H
#define PZK_MODEL_SYSTEM_ARCHIVE_LOCK_H

#include <cstddef>
#include <cstdio>

#include "model/system/platform.h"

enum class LockKind { kShared, kExclusive };

enum class LockOutcome {
  kLocked,
  kNotOpened,  // no regular file there that can be opened for reading (or
               // for CreateLockedInFolder, none that can be created)
  kBusy,       // another program holds a lock that this one would meet
};

// Opens the regular file at `path` (a link followed) for reading as bytes
// and takes `kind` on it, checking that the path still names it once the
// lock is held. On kLocked `*stream` holds the file and its lock.
LockOutcome OpenLocked(const char* path, LockKind kind, std::FILE** stream);

// OpenLocked for the target `name` in the held `folder`; a link there is
// not followed.
LockOutcome OpenLockedInFolder(const HeldFolder& folder, const char* name, LockKind kind, std::FILE** stream);

// As ReplaceInFolder, while `*lock` (a stream of OpenLockedInFolder on
// `target`, or nullptr) holds the target: the lock is let go only once the
// new file has its name, except on Windows, where a file held open cannot
// be replaced and it is let go just before. `*lock` is closed and nullptr
// after.
bool ReplaceLockedInFolder(const HeldFolder& folder, const char* source, const char* target, std::FILE** lock);

// The order list of an extracted folder. As CreateInFolder, for the list
// that an extraction writes: it is locked exclusively before it is cut.
// On kLocked `*stream` holds the file and its lock; on kBusy another
// program holds a lock on it, and nothing is changed.
LockOutcome CreateLockedInFolder(const HeldFolder& folder, const char* name, std::FILE** stream);

// Takes a shared lock on the order list open as `stream`, which a packing
// reads. False when another program holds an exclusive one.
bool ShareLock(std::FILE* stream);

#endif
