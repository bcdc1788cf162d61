// Holds a file open as another program may, for the tests of the Windows
// programs, which start it under Wine:
//
//   hold_file PATH exclusive   nothing shared: nobody else can open the file
//   hold_file PATH no-delete   reading and writing shared, deleting not: the
//                              file cannot be renamed over or removed, as
//                              an antivirus or an indexer holds a file
//
// Prints "held" once the file is open, and keeps it open until a line, or
// the end, comes on standard input. Ends with 1 when the file cannot be
// opened, 2 on other arguments.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 3) return 2;
  DWORD sharing = 0;
  if (std::wcscmp(arguments[2], L"no-delete") == 0) {
    sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
  } else if (std::wcscmp(arguments[2], L"exclusive") != 0) {
    return 2;
  }
  HANDLE file = CreateFileW(arguments[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::puts("held");
  std::fflush(stdout);
  char line[16];
  (void)std::fgets(line, sizeof line, stdin);
  CloseHandle(file);
  return 0;
}
