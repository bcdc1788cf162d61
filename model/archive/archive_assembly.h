// Writing an archive from its plan: header, entry table, stored names,
// then every entry's data at the next multiple of the alignment unit with
// fill in every gap, each entry's data taken from where its source says.
// Packing a folder takes them from the listed files; changing one entry of
// an archive takes most of them from the archive itself.
#ifndef PZK_MODEL_ARCHIVE_ARCHIVE_ASSEMBLY_H
#define PZK_MODEL_ARCHIVE_ARCHIVE_ASSEMBLY_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/format/order_list_reading.h"

// Why the archive could not be written.
enum class AssemblyProblem {
  kNone,
  kNoMemory,       // no room for the head or the copy buffer
  kFileNotOpened,  // an entry's source cannot be opened
  kFileNotRead,    // an entry's source cannot be read to its end
  kTooLarge,       // the archive would be longer than a signed 32-bit length
  kNotWritten,     // every source was read, but a write to the output failed
};

// Where one entry's data are read: `size` bytes at `offset` of `file`
// (nullptr when the source cannot be opened).
struct EntryData {
  std::FILE* file;
  int64_t offset;
  int64_t size;
  bool closeAfter;  // the assembly closes the file once its bytes are copied
};

// The entries' data, asked for one at a time in the plan's order: `begin`
// once, when the assembly is ready to write (may be nullptr), then `open`
// for each entry. After a source that the assembly does not close (one
// file that holds the data of many entries), the next is asked for before
// that one is copied: entries whose data follow one another in that file
// as the new archive lays them out, each moved by whole alignment units,
// with the same fill between them, are copied as one range, inside the
// system where it can.
struct EntrySources {
  void (*begin)(void* context);
  EntryData (*open)(void* context, std::size_t index);
  void* context;
};

// Writes the archive that `plan` and the sources give to `output`, which
// starts empty. Each source is read once; the head, complete only then, is
// written last into the room left for it. The empty byte buffer (`buffer`,
// `bufferLength`) is sized to carry the copies; the caller releases it.
// Returns kNone when the whole archive is written, else why not; the output
// then holds no archive.
AssemblyProblem AssembleArchive(const PackingPlan& plan, const EntrySources& sources, std::FILE* output,
                                char*& buffer, int32_t& bufferLength);

// The same into a new scratch file, for an archive that is the data of an
// entry of another one (a nested archive changed inside its outer one):
// `*scratch` gets it, open for reading, and `*size` its length. It has no
// name, so nothing stays of it however the program ends. On any problem no
// file is left open (*scratch is nullptr); kFileNotOpened too when no
// scratch file can be made.
AssemblyProblem AssembleIntoScratch(const PackingPlan& plan, const EntrySources& sources, std::FILE** scratch,
                                    int64_t* size);

#endif
