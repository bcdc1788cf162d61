#include "companion/progress_line.h"

#include <chrono>
#include <cstdio>

#include "companion/companion_platform.h"

namespace {

constexpr int64_t kQuietMs = 1000;   // nothing is shown before
constexpr int64_t kRedrawMs = 200;   // between two drawings
constexpr int64_t kItemsPerLook = 256;

int64_t ReadClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void StartProgress(ProgressLine* progress, const char* what, const char* subject) {
  *progress = ProgressLine{ErrorIsTerminal(), false, what, subject, 0, 0, 0};
  if (progress->enabled) progress->startMs = progress->lastMs = ReadClockMs();
}

void ShowProgress(ProgressLine* progress, int64_t done, int64_t total) {
  if (!progress->enabled || done % kItemsPerLook != 0) return;
  const int64_t now = ReadClockMs();
  if (now - progress->startMs < kQuietMs || now - progress->lastMs < kRedrawMs) return;
  progress->lastMs = now;
  progress->shown = true;
  const int width = std::fprintf(stderr, "\rpzk: %s %s: %lld of %lld entries", progress->what,
                                 progress->subject, static_cast<long long>(done), static_cast<long long>(total));
  if (width > progress->width) progress->width = width;
  std::fflush(stderr);
}

void EndProgress(ProgressLine* progress) {
  if (!progress->shown) return;
  // Spaces over the line, which every terminal and console understands.
  std::fprintf(stderr, "\r%*s\r", progress->width, "");
  std::fflush(stderr);
  progress->shown = false;
}

void MoveProgressOn(ProgressLine* progress, const char* what, const char* subject) {
  EndProgress(progress);
  progress->what = what;
  progress->subject = subject;
}
