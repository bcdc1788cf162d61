// The file that extraction gives an entry: its stored or fallback name and
// ".pzk" or ".bin", or the reason why extraction stops at the entry. The
// extractor writes by it, and every pzk command tells by it.
#ifndef PZK_MODEL_FORMAT_ENTRY_NAMING_H
#define PZK_MODEL_FORMAT_ENTRY_NAMING_H

#include <cstddef>

#include "model/format/archive_reading.h"
#include "model/format/path_buffer.h"

// Why extraction stops at an entry.
enum class EntryStop {
  kNone,
  kNamePastEnd,      // the stored name runs to the end without its NUL
  kNameTooLong,      // the stored name is too long for a file name
  kNotRead,          // the system failed a read of the archive
  kDataPastEnd,      // the data run past the end of the file
  kNameLeavesFolder, // the file name has a ".." step
  kNameReserved,     // the system takes the file name for a device
};

struct EntryName {
  bool named;                  // the name test finds a stored name
  bool nested;                 // the data begin with the magic
  bool known;                  // `text` holds the file name
  char text[kPathBufferSize];  // NUL-terminated when known
  std::size_t length;
  EntryStop stop;
};

// Why extraction stops at the known file name `name` by its folder rules:
// kNameLeavesFolder, kNameReserved, or kNone.
EntryStop FindNameStop(const char* name, std::size_t length);

// Names `entry` of the open archive. The stops come in the order in which
// extraction meets them: the name and the nested test, then (with the
// name known) the data range, then the name's folder rules.
void NameEntry(ArchiveReader* reader, const EntryRecord& entry, EntryName* name);

#endif
