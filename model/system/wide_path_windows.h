// Paths at the system's edge on Windows: the UTF-8 paths that the user
// gives, with the ANSI names that archives and order lists add to them, as
// the UTF-16 long-form paths that the system's calls take. For every
// program that meets the system's files.
#ifndef PZK_MODEL_WIDE_PATH_WINDOWS_H
#define PZK_MODEL_WIDE_PATH_WINDOWS_H

#include <cstddef>

// Room for any path that the system takes, in its long form.
constexpr std::size_t kWideCapacity = 32768;

struct WidePath {
  wchar_t text[kWideCapacity];
};

// Where a path that is the user's from end to end has its name part.
constexpr std::size_t kWholePath = static_cast<std::size_t>(-1);

// The path as the system gets it: absolute, and in the long form ("\\?\"
// before a drive's path, "\\?\UNC\" for the "\\" of a share) to which no
// 260-character limit applies. path[0, userEnd) is the user's, in UTF-8;
// what follows (a separator and a name) is in the ANSI code page. A path
// that the user gave in the long form is taken as it is.
bool ToWidePath(const char* path, std::size_t userEnd, WidePath* wide);

// A path that is the user's from end to end, but for the ASCII texts that
// the tools append to it (kOrderListName, ".packing.") and the
// extension that an order list's first line gives, which is UTF-8 too: the
// extractor writes it there from the archive's own path.
bool ToWidePath(const char* path, WidePath* wide);

// The absolute form of the user's `path`, not in the long form: a path
// that the user could have given. Its length, or 0.
std::size_t ToFullPath(const char* path, WidePath* full);

#endif
