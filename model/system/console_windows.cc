// Arguments and the console window on Windows.
//
// In a console window the report is shown through WriteConsoleW. Its bytes
// are in two encodings: the user's paths, which the front end echoes and the
// compactor repeats in its file lines, are UTF-8; the names from archives
// and order lists are in the ANSI code page. The console itself would take
// them all in its own (OEM) code page. So while the report runs, standard
// output is a pipe, and a thread shows each line that comes through it.
// Redirected to a file or a pipe, the report keeps its bytes as they are.
// Text for standard error in a console window is shown the same way.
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
#include <string>

#include "model/system/console_platform.h"
#include "model/system/text_windows.h"

namespace {

// Both separate the steps of a Windows path.
bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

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

// The path that the report last turned to.
std::string g_turnedPath;

constexpr std::size_t kLineCapacity = 4096;

// What the thread holds between reads.
struct Shown {
  char line[kLineCapacity];
  std::size_t lineLength;
  char path[kLineCapacity];  // the current argument, without trailing separators
  std::size_t pathLength;
  bool inPath;               // between the marks
  bool pathTooLong;
  wchar_t wide[kLineCapacity];
};

// Where `path` next stands in `text`, from `from` on; `length` when nowhere.
std::size_t Find(const char* text, std::size_t from, std::size_t length, const char* path, std::size_t pathLength) {
  if (pathLength == 0) return length;
  for (std::size_t at = from; at + pathLength <= length; ++at) {
    if (std::memcmp(text + at, path, pathLength) == 0) return at;
  }
  return length;
}

// Shows `text` in the console window: the argument's path, wherever the
// text repeats it, from UTF-8; the rest (names, and the tools' own ASCII
// texts) from the ANSI code page. `wide` has room for `length` units.
void ShowText(HANDLE console, const char* text, std::size_t length, const char* path, std::size_t pathLength,
              wchar_t* wide) {
  std::size_t at = 0;
  for (std::size_t from = 0; from < length;) {
    const std::size_t start = Find(text, from, length, path, pathLength);
    const std::size_t end = start < length ? start + pathLength : length;
    AppendAnsi(text + from, start - from, wide, length, &at);
    AppendUtf8(text + start, end - start, wide, length, &at, true);
    from = end;
  }
  DWORD written = 0;
  WriteConsoleW(console, wide, static_cast<DWORD>(at), &written, nullptr);
}

// Shows the line held.
void ShowLine(Shown* shown) {
  const std::size_t length = shown->lineLength;
  shown->lineLength = 0;
  if (length > 0) ShowText(g_report.console, shown->line, length, shown->path, shown->pathLength, shown->wide);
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
    while (shown->pathLength > 1 && IsPathSeparator(shown->path[shown->pathLength - 1])) --shown->pathLength;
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
  g_turnedPath = path;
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

void WriteErrorText(const char* text, const char* path) {
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  if (!IsConsole(console)) {
    std::fputs(text, stderr);
    return;
  }
  if (g_report.thread != nullptr) {
    // The window shows the report's lines when its thread gets to them:
    // this text goes the same way, so that it shows in its place among them.
    if (path != nullptr) TurnReportTo(path);
    std::fputs(text, stdout);
    // A turn shows at once what the thread holds of a line, such as a
    // progress line, which has no line end.
    const std::string turned = g_turnedPath;
    TurnReportTo(turned.c_str());
    return;
  }
  const std::size_t length = std::strlen(text);
  if (length == 0) return;
  std::wstring wide(length, L'\0');
  ShowText(console, text, length, path != nullptr ? path : "", path != nullptr ? std::strlen(path) : 0, &wide[0]);
}
