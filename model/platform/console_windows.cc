// Arguments and the console window on Windows.
//
// In a console window the report is shown through WriteConsoleW. Its bytes
// are in two encodings: the user's paths, which the front end echoes and the
// compactor repeats in its file lines, are UTF-8; the names from archives
// and order lists are in the ANSI code page. The console itself would take
// them all in its own (OEM) code page. So while the report runs, standard
// output is a pipe, and a thread shows each line that comes through it.
// Redirected to a file or a pipe, the report keeps its bytes as they are.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "model/format/name_rules.h"
#include "model/platform/console_platform.h"
#include "model/platform/text_windows.h"

namespace {

// A NUL never stands in the report's text (names end at their NUL). NUL,
// an argument's path and NUL tell the thread, in order with the text, whose
// lines follow.
constexpr char kTurnMark = '\0';

struct Report {
  HANDLE console;   // the console window's output
  HANDLE pipe;      // the pipe's reading end
  HANDLE thread;    // the thread that shows what comes through it
  int savedOutput;  // a copy of descriptor 1 as it was
};
Report g_report = {nullptr, nullptr, nullptr, -1};

constexpr std::size_t kLineCapacity = 4096;

// What the thread holds between reads.
struct Shown {
  char line[kLineCapacity];
  std::size_t lineLength;
  char path[kLineCapacity];  // the current argument, without trailing separators
  std::size_t pathLength;
  bool inPath;               // between the marks
  bool pathTooLong;
  wchar_t wide[2 * kLineCapacity];
};

// Where `path` first stands in `line`, or `length` when nowhere.
std::size_t Find(const char* line, std::size_t length, const char* path, std::size_t pathLength) {
  if (pathLength == 0) return length;
  for (std::size_t at = 0; at + pathLength <= length; ++at) {
    if (std::memcmp(line + at, path, pathLength) == 0) return at;
  }
  return length;
}

// Shows the line held: the argument's path, where the line repeats it, from
// UTF-8; the rest (names, and the tools' own ASCII texts) from the ANSI code
// page.
void ShowLine(Shown* shown) {
  const char* line = shown->line;
  const std::size_t length = shown->lineLength;
  shown->lineLength = 0;
  if (length == 0) return;
  const std::size_t start = Find(line, length, shown->path, shown->pathLength);
  const std::size_t end = start < length ? start + shown->pathLength : length;
  const std::size_t capacity = sizeof shown->wide / sizeof shown->wide[0];
  std::size_t at = 0;
  AppendAnsi(line, start, shown->wide, capacity, &at);
  AppendUtf8(line + start, end - start, shown->wide, capacity, &at, true);
  AppendAnsi(line + end, length - end, shown->wide, capacity, &at);
  DWORD written = 0;
  WriteConsoleW(g_report.console, shown->wide, static_cast<DWORD>(at), &written, nullptr);
}

void TakeByte(Shown* shown, char byte) {
  if (shown->inPath) {
    if (byte != kTurnMark) {
      if (shown->pathLength == sizeof shown->path) shown->pathTooLong = true;
      if (!shown->pathTooLong) shown->path[shown->pathLength++] = byte;
      return;
    }
    shown->inPath = false;
    // The compactor repeats a folder's path without them.
    while (shown->pathLength > 1 && IsSeparator(shown->path[shown->pathLength - 1])) --shown->pathLength;
    if (shown->pathTooLong) shown->pathLength = 0;
    return;
  }
  if (byte == kTurnMark) {
    ShowLine(shown);
    shown->inPath = true;
    shown->pathTooLong = false;
    shown->pathLength = 0;
    return;
  }
  shown->line[shown->lineLength++] = byte;
  if (byte == '\n' || shown->lineLength == sizeof shown->line) ShowLine(shown);
}

DWORD WINAPI ShowReport(void*) {
  static Shown shown;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(g_report.pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    for (DWORD i = 0; i < got; ++i) TakeByte(&shown, chunk[i]);
  }
  ShowLine(&shown);
  return 0;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
         GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

char** ReadArguments(int argc, char** argv, int* count) {
  *count = argc;
  int wideCount = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
  if (wide == nullptr) return argv;
  // A quoted path that ends in a separator ("C:\My Mods\data\", as the
  // shells complete one) ends in a quote here: the runtime's rule reads \"
  // as a quote. No name can hold one, so it stands for that separator.
  for (int i = 1; i < wideCount; ++i) {
    const std::size_t length = std::wcslen(wide[i]);
    if (length > 0 && wide[i][length - 1] == L'"') wide[i][length - 1] = L'\\';
  }
  // One block: the pointers, then the texts.
  std::size_t size = (static_cast<std::size_t>(wideCount) + 1) * sizeof(char*);
  for (int i = 0; i < wideCount; ++i) size += EncodeUtf8(wide[i], std::wcslen(wide[i]), nullptr) + 1;
  char** arguments = static_cast<char**>(std::malloc(size));
  if (arguments != nullptr) {
    char* text = reinterpret_cast<char*>(arguments + wideCount + 1);
    for (int i = 0; i < wideCount; ++i) {
      arguments[i] = text;
      text += EncodeUtf8(wide[i], std::wcslen(wide[i]), text);
      *text++ = '\0';
    }
    arguments[wideCount] = nullptr;
    *count = wideCount;
  }
  LocalFree(wide);
  return arguments != nullptr ? arguments : argv;
}

void StartConsoleReport() {
  if (!IsConsole(GetStdHandle(STD_OUTPUT_HANDLE))) return;
  // The copy keeps the console's handle when descriptor 1 is taken over.
  const int saved = _dup(1);
  const HANDLE console = saved >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(saved)) : INVALID_HANDLE_VALUE;
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  if (!IsConsole(console) || !CreatePipe(&reading, &writing, nullptr, 0)) {
    if (saved >= 0) _close(saved);
    return;
  }
  g_report = Report{console, reading, nullptr, saved};
  g_report.thread = CreateThread(nullptr, 0, ShowReport, nullptr, 0, nullptr);
  // In text mode, as the console's descriptor was: the line ends stay CR LF.
  const int descriptor =
      g_report.thread != nullptr ? _open_osfhandle(reinterpret_cast<intptr_t>(writing), _O_WRONLY | _O_TEXT) : -1;
  if (descriptor >= 0 && _dup2(descriptor, 1) == 0) {
    _close(descriptor);
    // One write per printf, so that each line shows when it is printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return;
  }
  // Closing the writing end ends the thread at once.
  if (descriptor >= 0) {
    _close(descriptor);
  } else {
    CloseHandle(writing);
  }
  if (g_report.thread != nullptr) {
    WaitForSingleObject(g_report.thread, INFINITE);
    CloseHandle(g_report.thread);
  }
  CloseHandle(reading);
  _close(saved);
  g_report = Report{nullptr, nullptr, nullptr, -1};
}

void TurnReportTo(const char* path) {
  if (g_report.thread == nullptr) return;
  std::fputc(kTurnMark, stdout);
  std::fputs(path, stdout);
  std::fputc(kTurnMark, stdout);
}

void FinishConsoleReport() {
  if (g_report.thread == nullptr) return;
  std::fflush(stdout);
  // Descriptor 1 held the pipe's only writing end: putting the console back
  // closes it, and the thread shows the rest and ends.
  if (_dup2(g_report.savedOutput, 1) != 0) _close(1);
  WaitForSingleObject(g_report.thread, INFINITE);
  CloseHandle(g_report.thread);
  CloseHandle(g_report.pipe);
  _close(g_report.savedOutput);
  g_report = Report{nullptr, nullptr, nullptr, -1};
}
