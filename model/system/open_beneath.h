// Opening a file below a folder held by its descriptor, so that no rename
// or swap of any folder on the way, while it runs, can lead the open
// outside. A link is followed while it stays below the folder; an absolute
// link, or ".." steps that climb above the folder, are refused.
//
// OpenBeneath is each system's own (open_beneath_linux.cc: openat2 where
// the kernel has it); WalkBeneath is POSIX's, for every system
// (open_beneath_walk_posix.cc).
#ifndef PZK_MODEL_SYSTEM_OPEN_BENEATH_H
#define PZK_MODEL_SYSTEM_OPEN_BENEATH_H

// Opens `name`, relative to the folder open as `folder`, with `flags`
// (open(2)'s, without O_CREAT). The system's own resolution where it has
// one (openat2 with RESOLVE_BENEATH), else WalkBeneath. A descriptor, or -1
// with errno set.
int OpenBeneath(int folder, const char* name, int flags);

// The same, step by step: each folder on the way is opened from the one
// before it without following a link, and a link met is read and its text
// taken in its place.
int WalkBeneath(int folder, const char* name, int flags);

#endif
