// First stage of packing: the order list's archive path, header pairs and
// entry lines, read and checked before anything is packed.
#ifndef PZK_COMPACTOR_ORDER_LIST_READING_H
#define PZK_COMPACTOR_ORDER_LIST_READING_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "archive_layout.h"

struct ListedEntry {
  uint32_t type;
  uint32_t creationType;   // 0 marks a named entry
  std::size_t nameStart;   // index of the file name in PackingPlan::fileNames
  std::size_t nameLength;
};

// Everything the order list says about the archive to build.
struct PackingPlan {
  char header[kHeaderSize];
  std::vector<ListedEntry> entries;
  std::vector<char> fileNames;
  int64_t nameBlockSize;   // stored names with their NULs
};

// Reads the extension line into `path` at `folderEnd`, so that the path
// names the archive to write. Prints the reason and returns false when the
// line is incomplete, too long for the path or leads to a parent folder.
bool ReadArchivePath(std::FILE* list, char* path, std::size_t folderEnd);

// Reads the header pairs and every entry line into `plan`. Prints the
// reason and returns false when the list cannot be packed.
bool ReadOrderList(std::FILE* list, PackingPlan* plan);

// Length of the name that the archive stores for a file name: up to, not
// including, its last '.'.
std::size_t MeasureStoredName(const char* fileName, std::size_t length);

#endif
