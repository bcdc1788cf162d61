// Changing a file inside a nested archive without a folder. The folder way
// extracts the outer archive, extracts the nested archive's file in that
// folder, changes the nested folder, packs it over the nested file and
// packs the outer folder: each level is an edit of its own (archive_edit.h),
// and the level above puts the repacked archive into every entry of the
// nested file. Each nested level is read in place, inside the outer
// archive's file, and its new bytes go to a scratch file without a name,
// which is the data source of the level above: nothing is written beside
// the archive but the archive itself.
#ifndef PZK_MODEL_ARCHIVE_NESTED_EDIT_H
#define PZK_MODEL_ARCHIVE_NESTED_EDIT_H

#include <cstdint>
#include <cstdio>

#include <string>

#include "model/archive/archive_assembly.h"
#include "model/archive/archive_reading.h"
#include "model/archive/extracted_folder.h"
#include "model/format/order_list_reading.h"

// Why the folder way cannot open a nested archive's file to change it.
enum class NestedStepProblem {
  kNone,
  kNotNested,     // the file's data are no archive
  kNoExtension,   // the file's name has no extension, so extraction makes no folder of it
  kNotReadable,   // the nested archive cannot be read: see the ReadProblem
};

// Splits `name` into the nested archive's file that its first step names
// in `folder` and the name below it. False when the first step is no
// entry's file there, or nothing follows it: the name is then one of this
// level.
bool SplitNestedName(const ExtractedFolder& folder, const std::string& name, std::string* first,
                     std::string* rest);

// Reads the nested archive that extraction leaves in the file `file` of
// `folder` (the data of its last entry) into `inner`, which `*held` keeps
// open until the caller closes it; `*read` tells why it cannot be read.
NestedStepProblem OpenNestedStep(ArchiveReader* outer, const ExtractedFolder& folder, const std::string& file,
                                 ArchiveReader* inner, std::FILE** held, ReadProblem* read);

// Writes the archive that `plan` and `sources` give into a new scratch
// file: `*scratch` gets it, open for reading, and `*size` its length. On
// any problem no file is left open (*scratch is nullptr); kFileNotOpened
// too when no scratch file can be made.
AssemblyProblem AssembleIntoScratch(const PackingPlan& plan, const EntrySources& sources, std::FILE** scratch,
                                    int64_t* size);

#endif
