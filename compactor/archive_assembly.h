// Second stage of packing: the archive written out from its layout.
#ifndef PZK_COMPACTOR_ARCHIVE_ASSEMBLY_H
#define PZK_COMPACTOR_ARCHIVE_ASSEMBLY_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/format/order_list_reading.h"
#include "model/platform/platform.h"

// Why the archive could not be written.
enum class AssemblyProblem {
  kNone,
  kListedPathTooLong,  // a listed file's path does not fit the path buffer
  kNoMemory,           // no room for the head or the copy buffer
  kFileNotOpened,      // a listed file cannot be opened, or is no file of the folder
  kFileNotRead,        // a listed file cannot be read to its end
  kTooLarge,           // the archive would be longer than a signed 32-bit length
  kNotWritten,         // every file was read, but a write to the output failed
};

// Packs the files that `plan` lists, found in the held `folder`, whose path
// `path` holds up to `folderEnd`, to `output`, which starts empty: header, entry table,
// stored names, then every file's data at the next multiple of the
// alignment unit with fill in every gap. Each file is read once: opened,
// sized by the open file and copied; the head, complete only then, is
// written last into the room left for it. The empty byte buffer (`buffer`,
// `bufferLength`) is sized to carry the copies; the caller releases it.
// Prints its progress, one line per entry. Returns kNone when the whole
// archive is written, else why not; the output then holds no archive.
AssemblyProblem AssembleArchive(const PackingPlan& plan, const HeldFolder& folder, char* path,
                                std::size_t folderEnd, std::FILE* output, char*& buffer, int32_t& bufferLength);

#endif
