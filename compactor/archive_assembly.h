// Second stage of packing: the archive laid out in one byte buffer.
#ifndef PZK_COMPACTOR_ARCHIVE_ASSEMBLY_H
#define PZK_COMPACTOR_ARCHIVE_ASSEMBLY_H

#include <cstddef>
#include <cstdint>

#include "order_list_reading.h"

// Packs the files that `plan` lists, found in the folder that `path` holds
// up to `folderEnd`, into the buffer (`archive`, `length`), which starts
// empty: header, entry table, stored names, then every file's data at the
// next multiple of the alignment unit with fill in every gap. Prints one
// line per entry. On failure prints the reason and returns false; the
// buffer may then hold a partial archive, which must not be written.
bool AssembleArchive(const PackingPlan& plan, char* path, std::size_t folderEnd, char*& archive,
                     int32_t& length);

#endif
