// Writing an entry's file into a held folder, as the extractor writes it:
// the data of the entry that the file keeps, a link at its name replaced
// and never written through, and a file cut short removed again.
#ifndef PZK_MODEL_ARCHIVE_ENTRY_FILE_WRITING_H
#define PZK_MODEL_ARCHIVE_ENTRY_FILE_WRITING_H

#include "model/archive/archive_reading.h"
#include "model/system/platform.h"

// How writing an entry's file ended.
enum class EntryFileProblem {
  kNone,
  kNotCreated,  // the folder would not give the file
  kNotWritten,  // a write, or the close, failed
  kNotRead,     // the archive could not be read
};

// Copies the data of `keeper` (which lie in the archive) into the file
// `name` of the held `folder`.
EntryFileProblem WriteEntryFileInFolder(ArchiveReader* reader, const EntryRecord& keeper, const HeldFolder& folder,
                                        const char* name);

#endif
