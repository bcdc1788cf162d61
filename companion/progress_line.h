// A progress line on standard error for work that takes more than a
// second, redrawn in place, and left showing the final count when the work
// is done; nothing at all when standard error is no terminal. The
// procedures that take a line do nothing for nullptr, the work that has
// none.
#ifndef PZK_COMPANION_PROGRESS_LINE_H
#define PZK_COMPANION_PROGRESS_LINE_H

#include <cstdint>

struct ProgressLine {
  bool enabled;
  bool shown;  // on the terminal now
  bool drawn;  // drawn at all during the work
  const char* what;     // "checking", "listing", "measuring"
  const char* subject;  // the archive or folder
  int64_t startMs;
  int64_t lastMs;
  int width;  // characters of the line last drawn
  int64_t total;  // items of the part last shown
};

void StartProgress(ProgressLine* progress, const char* what, const char* subject);

// The work turns to another part of it, which the line calls `what` from
// now on; the quiet second still counts from the start.
void TurnProgress(ProgressLine* progress, const char* what);

// `done` of `total` items are done; redraws the line now and then.
void ShowProgress(ProgressLine* progress, int64_t done, int64_t total);

// Clears the line, if one is shown, for other text to take its place; the
// next ShowProgress draws it again.
void ClearProgress(ProgressLine* progress);

// The work is done: a line that was drawn is drawn once more with the
// count of its last part complete, and ended, so that it stays.
void EndProgress(ProgressLine* progress);

// The next part of the same work, as `what` on `subject`: clears the line.
// The quiet second still counts from the start of the work, so that parts
// of under a second each that add up to more are shown.
void MoveProgressOn(ProgressLine* progress, const char* what, const char* subject);

#endif
