// Writing the order list of an extracted folder. Until every entry is
// written, the list's first bytes are the failure marker and its line end:
// a list left by an extraction that stopped at any moment is one that the
// compactor refuses. The real first bytes go in last. The lines themselves
// are made in model/format/order_list_lines.
#ifndef PZK_MODEL_ARCHIVE_ORDER_LIST_WRITING_H
#define PZK_MODEL_ARCHIVE_ORDER_LIST_WRITING_H

#include <cstddef>
#include <cstdio>

#include "model/format/order_list_lines.h"
#include "model/system/platform.h"

// Writes the head with the marker over its first bytes.
void WriteMarkedHead(std::FILE* list, const ListHead& head);

// Writes the entry's line, or as much of it as `extent` says.
void WriteEntryLine(std::FILE* list, const EntryLineFields& line, LineExtent extent);

// Writes what the list's stream buffers. False when that or any write to
// the list before failed: the stream remembers a failed write, and this is
// where the list's writers ask.
bool FlushList(std::FILE* list);

// Puts the head's real first bytes over the marker. False when any part of
// the list could not be written.
bool FinishList(std::FILE* list, const ListHead& head);

// Puts the marker back over the first bytes of the finished list in the
// held `folder`, whose close failed: what it holds cannot be trusted.
// False when the marker may not have reached the file.
bool MarkListUnfinished(const HeldFolder& folder);

#endif
