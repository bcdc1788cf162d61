// The walk below a held folder that any POSIX system can take: openat
// step by step, no link followed by the system.
#include "model/system/open_beneath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// As the system's own resolution allows.
constexpr int kMostLinks = 40;
constexpr int kDeepest = 256;

// The steps still to take, as text: a link's text is put before the rest.
struct PendingSteps {
  char text[PATH_MAX * 2];
  std::size_t start;  // the next step begins here
  std::size_t end;
};

// Puts `bytes` before the steps still to take. False when it does not fit.
bool PutBefore(PendingSteps* steps, const char* bytes, std::size_t length) {
  const std::size_t rest = steps->end - steps->start;
  if (length + 1 + rest + 1 > sizeof steps->text) return false;
  std::memmove(steps->text + length + 1, steps->text + steps->start, rest);
  std::memcpy(steps->text, bytes, length);
  steps->text[length] = '/';
  steps->start = 0;
  steps->end = length + 1 + rest;
  steps->text[steps->end] = '\0';
  return true;
}

// Takes the next non-empty step into `step`; false when none is left.
bool TakeStep(PendingSteps* steps, char* step, bool* last) {
  while (steps->start < steps->end && steps->text[steps->start] == '/') ++steps->start;
  if (steps->start == steps->end) return false;
  std::size_t stop = steps->start;
  while (stop < steps->end && steps->text[stop] != '/') ++stop;
  std::memcpy(step, steps->text + steps->start, stop - steps->start);
  step[stop - steps->start] = '\0';
  steps->start = stop;
  std::size_t after = stop;
  while (after < steps->end && steps->text[after] == '/') ++after;
  *last = after == steps->end;
  return true;
}

// Reads the link `step` in `at` and puts its text before the rest. False
// when it is no link (`*error` kept), or when it leads to an absolute path,
// there were too many or its text does not fit (`*error` set).
bool FollowLink(int at, const char* step, PendingSteps* steps, int* links, int* error) {
  char target[PATH_MAX];
  const ssize_t length = readlinkat(at, step, target, sizeof target);
  if (length <= 0) return false;
  if (target[0] == '/') {
    *error = EXDEV;
    return false;
  }
  if (++*links > kMostLinks) {
    *error = ELOOP;
    return false;
  }
  if (length >= static_cast<ssize_t>(sizeof target) ||
      !PutBefore(steps, target, static_cast<std::size_t>(length))) {
    *error = ENAMETOOLONG;
    return false;
  }
  return true;
}

// Where a walk below the held folder is: the folders entered, the
// innermost last, and how it ended.
struct Walk {
  int folder;
  int entered[kDeepest];
  int depth;
  int links;   // links followed so far
  int result;  // the descriptor that the last step opened, or -1
  int error;   // why there is none
};

int CurrentFolder(const Walk& walk) { return walk.depth == 0 ? walk.folder : walk.entered[walk.depth - 1]; }

// Whether a step leaves the walk to go on.
enum class StepEnd { kGoOn, kOver };

// A ".." step: the folder entered last is left, and at the last step the
// one it leads back to opened. The held folder has no step above it.
StepEnd ClimbOut(Walk* walk, bool last, int flags) {
  if (walk->depth == 0) {
    walk->error = EXDEV;
    return StepEnd::kOver;
  }
  close(walk->entered[--walk->depth]);
  if (!last) return StepEnd::kGoOn;
  walk->result = openat(CurrentFolder(*walk), ".", flags | O_CLOEXEC);
  walk->error = errno;
  return StepEnd::kOver;
}

// Opens `step` in the current folder without following a link: at the last
// step the file, before it a folder that is entered. A link met there has
// its text put before the steps still to take.
StepEnd TakeOneStep(Walk* walk, const char* step, bool last, int flags, PendingSteps* steps) {
  const int at = CurrentFolder(*walk);
  const int stepFlags = last ? flags | O_NOFOLLOW | O_CLOEXEC : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  const int opened = openat(at, step, stepFlags);
  if (opened >= 0 && last) {
    walk->result = opened;
    return StepEnd::kOver;
  }
  if (opened >= 0) {
    if (walk->depth == kDeepest) {
      close(opened);
      walk->error = ENAMETOOLONG;
      return StepEnd::kOver;
    }
    walk->entered[walk->depth++] = opened;
    return StepEnd::kGoOn;
  }
  walk->error = errno;
  const bool followed =
      (walk->error == ELOOP || walk->error == ENOTDIR) && FollowLink(at, step, steps, &walk->links, &walk->error);
  return followed ? StepEnd::kGoOn : StepEnd::kOver;
}

}  // namespace

int WalkBeneath(int folder, const char* name, int flags) {
  const std::size_t length = std::strlen(name);
  static PendingSteps steps;
  if (name[0] == '/' || length + 1 > sizeof steps.text) {
    errno = EXDEV;
    return -1;
  }
  // A name that ends in '/' names a folder.
  if (length > 0 && name[length - 1] == '/') flags |= O_DIRECTORY;
  std::memcpy(steps.text, name, length + 1);
  steps.start = 0;
  steps.end = length;
  Walk walk;
  walk.folder = folder;
  walk.depth = 0;
  walk.links = 0;
  walk.result = -1;
  walk.error = ENOENT;
  char step[PATH_MAX];
  bool last = false;
  StepEnd end = StepEnd::kGoOn;
  while (end == StepEnd::kGoOn && TakeStep(&steps, step, &last)) {
    if (std::strcmp(step, ".") == 0 && !last) continue;
    end = std::strcmp(step, "..") == 0 ? ClimbOut(&walk, last, flags) : TakeOneStep(&walk, step, last, flags, &steps);
  }
  while (walk.depth > 0) close(walk.entered[--walk.depth]);
  if (walk.result < 0) errno = walk.error;
  return walk.result;
}
