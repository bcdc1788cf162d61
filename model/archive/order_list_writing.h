// Writing the order list of an extracted folder. Until every entry is
// written, the list's first bytes are the failure marker and its line end:
// a list left by an extraction that stopped at any moment is one that the
// compactor refuses. The real first bytes go in last.
#ifndef PZK_MODEL_ARCHIVE_ORDER_LIST_WRITING_H
#define PZK_MODEL_ARCHIVE_ORDER_LIST_WRITING_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/buffers/path_buffer.h"
#include "model/system/platform.h"

// The list's lines before the first entry line.
struct ListHead {
  char text[kPathBufferSize + 256];
  std::size_t length;
};

// The extension line, the comment lines and the header lines for the four
// header values of `header` (the archive's first bytes).
void MakeListHead(const char* extension, std::size_t extensionLength, const char* header,
                  ListHead* head);

// Writes the head with the marker over its first bytes.
void WriteMarkedHead(std::FILE* list, const ListHead& head);

// Writes the start of an entry line: its type and a space.
void WriteEntryType(std::FILE* list, uint32_t type);

// Writes a named entry's creation type and a space.
void WriteNamedCreationType(std::FILE* list);

// Writes an unnamed entry's creation type (its name word) and a space.
void WriteCreationType(std::FILE* list, uint32_t nameWord);

// Writes the entry's file name, quoted when the list could not carry it as
// it is, and a space.
void WriteFileName(std::FILE* list, const char* name, std::size_t length);

// Ends an entry line.
void WriteLineEnd(std::FILE* list);

// Writes what the list's stream buffers. False when that or any write to
// the list before failed: the stream remembers a failed write, and this is
// where the list's writers ask.
bool FlushList(std::FILE* list);

// Puts the head's real first bytes over the marker. False when any part of
// the list could not be written.
bool FinishList(std::FILE* list, const ListHead& head);

// Puts the marker back over the first bytes of the finished list at
// `path`, in the held `folder` that `path` holds up to `folderEnd`, whose
// close failed: what it holds cannot be trusted. False when the marker may
// not have reached the file.
bool MarkListUnfinished(const HeldFolder& folder, const char* path, std::size_t folderEnd);

#endif
