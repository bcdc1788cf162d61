#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "companion/companion_platform.h"
#include "model/system/wide_path_windows.h"

void SetOutputToBytes() { (void)_setmode(_fileno(stdout), _O_BINARY); }

// Windows has no such signal: the write to a closed pipe fails.
void LetClosedOutputFail() {}

bool ErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool OutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

unsigned ReadSystemCodePage() { return GetACP(); }

bool ListFolderNames(const char* path, std::vector<std::string>* names) {
  // The user's path in the long form, past 260 characters too; the
  // pattern asks for every name in it.
  static WidePath pattern;
  if (!ToWidePath(path, &pattern)) return false;
  std::size_t at = std::wcslen(pattern.text);
  if (at + 3 > kWideCapacity) return false;
  if (at == 0 || pattern.text[at - 1] != L'\\') pattern.text[at++] = L'\\';
  pattern.text[at++] = L'*';
  pattern.text[at] = L'\0';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.text, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  names->clear();
  do {
    if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) continue;
    char name[MAX_PATH * 2];
    const int length = WideCharToMultiByte(CP_ACP, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr);
    if (length > 0) names->push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}
