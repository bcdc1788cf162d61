#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <cwctype>

#include "model/buffers/path_buffer.h"
#include "model/system/text_windows.h"
#include "model/system/wide_path_windows.h"

namespace {

bool StartsWith(const wchar_t* text, const wchar_t* start) {
  return std::wcsncmp(text, start, std::wcslen(start)) == 0;
}

// The UTF-16 text of `path`: path[0, userEnd) is the user's, in UTF-8; what
// follows (a separator and a name from an archive or an order list) is in
// the ANSI code page. Every '/' becomes '\', the only separator of a path
// in the long form.
bool JoinWide(const char* path, std::size_t userEnd, wchar_t* joined, std::size_t capacity) {
  const std::size_t length = std::strlen(path);
  if (userEnd > length) userEnd = length;
  std::size_t at = 0;
  if (!AppendUtf8(path, userEnd, joined, capacity - 1, &at, false) ||
      !AppendAnsi(path + userEnd, length - userEnd, joined, capacity - 1, &at)) {
    return false;
  }
  joined[at] = L'\0';
  for (std::size_t i = 0; i < at; ++i) {
    if (joined[i] == L'/') joined[i] = L'\\';
  }
  return true;
}

// Length of the root of the full path `path`: "C:", or "\\server\share".
std::size_t RootLength(const wchar_t* path) {
  if (path[0] != L'\0' && path[1] == L':') return 2;
  std::size_t at = 2;
  for (int step = 0; step < 2; ++step) {
    while (path[at] != L'\0' && path[at] != L'\\') ++at;
    if (step == 0 && path[at] == L'\\') ++at;
  }
  return at;
}

// The folder that a path without a root of its own starts from: the
// current folder, or, before "C:" without a separator, the current folder
// of that drive. Its length, or 0.
std::size_t StartFolder(const wchar_t* joined, wchar_t* folder, DWORD room) {
  DWORD length = GetCurrentDirectoryW(room, folder);
  if (length == 0 || length >= room) return 0;
  const bool onDrive = joined[0] != L'\0' && joined[1] == L':';
  if (onDrive && std::towupper(joined[0]) != std::towupper(folder[0])) {
    // The system keeps another drive's current folder for it alone.
    const wchar_t drive[] = {joined[0], L':', L'\0'};
    length = GetFullPathNameW(drive, room, folder, nullptr);
    if (length == 0 || length >= room) return 0;
  }
  return length;
}

// Writes to `full` what the steps of `joined` start from: its root ("C:",
// or "\\server\share"), or, for a path without one, the folder that it
// starts from. Returns its length, or 0; `*steps` gets where the steps of
// `joined` begin.
std::size_t WriteStartOfSteps(const wchar_t* joined, wchar_t* full, DWORD room, const wchar_t** steps) {
  *steps = joined;
  if (StartsWith(joined, L"\\\\")) {
    const std::size_t length = RootLength(joined);
    std::wmemcpy(full, joined, length);
    *steps = joined + length;
    return length;
  }
  if (joined[0] != L'\0' && joined[1] == L':' && joined[2] == L'\\') {
    std::wmemcpy(full, joined, 2);
    *steps = joined + 2;
    return 2;
  }
  std::size_t length = StartFolder(joined, full, room);
  if (length == 0) return 0;
  if (joined[0] == L'\\') length = RootLength(full);
  if (joined[0] != L'\0' && joined[1] == L':') *steps = joined + 2;
  return length;
}

// Appends `steps` to the `*end` units of `full`: a "." step is dropped, a
// ".." one takes away the step before it (never the `root`), and every
// other is kept as it is. False when the result does not fit `room`.
bool AppendSteps(const wchar_t* steps, std::size_t root, wchar_t* full, std::size_t* end, DWORD room) {
  while (*steps != L'\0') {
    while (*steps == L'\\') ++steps;
    const wchar_t* stepEnd = steps;
    while (*stepEnd != L'\0' && *stepEnd != L'\\') ++stepEnd;
    const std::size_t stepLength = static_cast<std::size_t>(stepEnd - steps);
    if (stepLength == 2 && steps[0] == L'.' && steps[1] == L'.') {
      while (*end > root && full[*end - 1] != L'\\') --*end;
      if (*end > root) --*end;
    } else if (stepLength > 0 && !(stepLength == 1 && steps[0] == L'.')) {
      if (*end + 1 + stepLength >= room) return false;
      full[(*end)++] = L'\\';
      std::wmemcpy(full + *end, steps, stepLength);
      *end += stepLength;
    }
    steps = stepEnd;
  }
  return true;
}

// Ends `full`, `end` units long, as `joined` ends: a root, and a path
// given with a separator at its end, end in one. The length, or 0 when it
// does not fit `room`.
std::size_t EndAsGiven(const wchar_t* joined, std::size_t root, wchar_t* full, std::size_t end, DWORD room) {
  const std::size_t given = std::wcslen(joined);
  if (end == root || (given > 0 && joined[given - 1] == L'\\' && full[end - 1] != L'\\')) {
    if (end + 1 >= room) return 0;
    full[end++] = L'\\';
  }
  full[end] = L'\0';
  return end;
}

// The absolute form of `joined`, written `offset` units into `wide`: its
// "." and ".." steps resolved, every other step kept as it is. The
// system's own resolution drops the spaces and dots that end a path, and a
// dot that ends any step, so that "data " would be "data" as the last step
// of a path and "data " before a file's name: the folder of "data .pzk"
// would be made under one name and its files sent to the other. A device
// that the system finds behind a name ("NUL") stays the device. The
// length, or 0 when it cannot be made.
std::size_t MakeFull(const wchar_t* joined, WidePath* wide, std::size_t offset) {
  wchar_t* full = wide->text + offset;
  const DWORD room = static_cast<DWORD>(kWideCapacity - offset);
  const DWORD length = GetFullPathNameW(joined, room, full, nullptr);
  if (length == 0 || length >= room) return 0;
  if (StartsWith(full, L"\\\\.\\")) return length;
  const wchar_t* steps = nullptr;
  const std::size_t start = WriteStartOfSteps(joined, full, room, &steps);
  if (start == 0) return 0;
  const std::size_t root = RootLength(full);
  std::size_t end = start;
  while (end > root && full[end - 1] == L'\\') --end;
  if (!AppendSteps(steps, root, full, &end, room)) return 0;
  return EndAsGiven(joined, root, full, end, room);
}

}  // namespace

bool ToWidePath(const char* path, std::size_t userEnd, WidePath* wide) {
  wchar_t joined[kPathBufferSize + 64];
  if (!JoinWide(path, userEnd, joined, sizeof joined / sizeof joined[0])) return false;
  if (StartsWith(joined, L"\\\\?\\")) {
    std::wcscpy(wide->text, joined);
    return true;
  }
  // The full path goes after room for the longest prefix.
  const std::size_t kRoom = 8;
  const std::size_t length = MakeFull(joined, wide, kRoom);
  if (length == 0) return false;
  const wchar_t* full = wide->text + kRoom;
  const wchar_t* prefix = L"";
  std::size_t dropped = 0;
  if (StartsWith(full, L"\\\\")) {
    // "\\.\NUL" and its kind are devices, and stay as they are.
    if (!StartsWith(full, L"\\\\.\\") && !StartsWith(full, L"\\\\?\\")) {
      prefix = L"\\\\?\\UNC\\";
      dropped = 2;
    }
  } else if (length >= 2 && full[1] == L':') {
    prefix = L"\\\\?\\";
  }
  const std::size_t prefixLength = std::wcslen(prefix);
  std::memmove(wide->text + prefixLength, full + dropped, (length - dropped + 1) * sizeof(wchar_t));
  std::memcpy(wide->text, prefix, prefixLength * sizeof(wchar_t));
  return true;
}

bool ToWidePath(const char* path, WidePath* wide) { return ToWidePath(path, kWholePath, wide); }

std::size_t ToFullPath(const char* path, WidePath* full) {
  wchar_t joined[kPathBufferSize + 64];
  if (!JoinWide(path, kWholePath, joined, sizeof joined / sizeof joined[0])) return 0;
  return MakeFull(joined, full, 0);
}
