// Second stage of packing: the archive written out from its layout.
#ifndef PZK_COMPACTOR_ARCHIVE_ASSEMBLY_H
#define PZK_COMPACTOR_ARCHIVE_ASSEMBLY_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "order_list_reading.h"

// How far the assembly got.
enum class Assembly {
  kComplete,    // every byte of the archive is written to the output
  kStopped,     // a listed file or the layout stopped it; the reason is printed
  kNotWritten,  // every file was read, but a write to the output failed
};

// Packs the files that `plan` lists, found in the folder that `path` holds
// up to `folderEnd`, to `output`, which starts empty: header, entry table,
// stored names, then every file's data at the next multiple of the
// alignment unit with fill in every gap. Every file is measured first, so
// that the head is known before any data. The empty byte buffer (`buffer`,
// `bufferLength`) is sized to carry the copies; the caller releases it.
// Prints one line per entry. Unless the result is
// kComplete, the output holds no archive and must not be used.
Assembly AssembleArchive(const PackingPlan& plan, char* path, std::size_t folderEnd, std::FILE* output,
                         char*& buffer, int32_t& bufferLength);

#endif
