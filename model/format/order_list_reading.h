// First stage of packing: the order list's archive path, header pairs and
// entry lines, read and checked before anything is packed.
#ifndef PZK_COMPACTOR_ORDER_LIST_READING_H
#define PZK_COMPACTOR_ORDER_LIST_READING_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "model/format/archive_layout.h"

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

// Reads the order list's first line, the archive's extension, into
// `extension` (`capacity` bytes), skipping a UTF-8 byte-order mark. Returns
// nullptr, or the failure text when the line is incomplete, too long, not a
// plain extension (one leading '.', then no '.', separator, space or control
// byte), or the marker of an extraction that did not finish. An empty line
// gives an empty extension.
const char* ReadExtensionLine(std::FILE* list, char* extension, std::size_t capacity);

// Reads the header pairs and every entry line into `plan`. Returns nullptr,
// or the failure text when the list cannot be packed. A read error shows as
// an early end; the caller tells it by the stream's error flag.
const char* ReadOrderList(std::FILE* list, PackingPlan* plan);

// Length of the name that the archive stores for a file name: up to, not
// including, its last '.'.
std::size_t MeasureStoredName(const char* fileName, std::size_t length);

#endif
