/*
 * Draws a one-line entry count on a terminal by returning to the line's start and writing over it.
 * StartProgress comes first and sets every field; ShowProgress then decides by item count and
 * clock whether to draw, and EndProgress draws the final count. `shown` tells whether text stands
 * there now, `drawn` whether any did during the work, so a line that was cleared still gets its
 * ending.
 */
#include "companion/progress_line.h"

#include <chrono>
#include <cstdio>

#include "companion/companion_platform.h"
#include "companion/standard_error.h"

namespace {

constexpr int64_t kQuietMs = 1000;   // nothing is shown before
constexpr int64_t kRedrawMs = 200;   // between two drawings
// The clock is read only when `done` is a multiple of this, so small items cost little.
constexpr int64_t kItemsPerLook = 256;

int64_t ReadClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Keeps the pointers `what` and `subject`, not copies: the texts must outlive their use by the
// line.
void StartProgress(ProgressLine* progress, const char* what, const char* subject) {
  *progress = ProgressLine{ErrorIsTerminal(), false, false, what, subject, 0, 0, 0, 0};
  if (progress->enabled) progress->startMs = progress->lastMs = ReadClockMs();
}

void TurnProgress(ProgressLine* progress, const char* what) {
  if (progress != nullptr) progress->what = what;
}

namespace {

void DrawProgress(ProgressLine* progress, int64_t done, int64_t total) {
  progress->shown = progress->drawn = true;
  char counts[64];
  std::snprintf(counts, sizeof counts, "%lld of %lld entries", static_cast<long long>(done),
                static_cast<long long>(total));
  const int width = PrintError(progress->subject, "\rpzk: %s %s: %s", progress->what, progress->subject, counts);
  // Spaces over what a longer line before left.
  if (width < progress->width) {
    PrintError(nullptr, "%*s", progress->width - width, "");
  } else {
    // Keeps the widest line: after 40 and then 37 characters, 3 spaces are added and the width
    // stays 40, which ClearProgress blanks.
    progress->width = width;
  }
}

}  // namespace

void ShowProgress(ProgressLine* progress, int64_t done, int64_t total) {
  if (progress == nullptr || !progress->enabled) return;
  // Stored before the returns below, since EndProgress needs the total even if this call draws
  // nothing.
  progress->total = total;
  if (done % kItemsPerLook != 0) return;
  const int64_t now = ReadClockMs();
  if (now - progress->startMs < kQuietMs || now - progress->lastMs < kRedrawMs) return;
  progress->lastMs = now;
  DrawProgress(progress, done, total);
}

void ClearProgress(ProgressLine* progress) {
  if (progress == nullptr || !progress->shown) return;
  // Spaces over the line, which every terminal and console understands.
  PrintError(nullptr, "\r%*s\r", progress->width, "");
  progress->shown = false;
}

void EndProgress(ProgressLine* progress) {
  if (progress == nullptr || !progress->drawn) return;
  // Every drawing so far came before an item, so none showed the last one
  // done.
  DrawProgress(progress, progress->total, progress->total);
  PrintError(nullptr, "\n");
  progress->shown = progress->drawn = false;
}

void MoveProgressOn(ProgressLine* progress, const char* what, const char* subject) {
  ClearProgress(progress);
  progress->what = what;
  progress->subject = subject;
}
