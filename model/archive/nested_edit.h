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

#include "model/archive/archive_assembly.h"
#include "model/format/order_list_reading.h"

// Writes the archive that `plan` and `sources` give into a new scratch
// file: `*scratch` gets it, open for reading, and `*size` its length. On
// any problem no file is left open (*scratch is nullptr); kFileNotOpened
// too when no scratch file can be made.
AssemblyProblem AssembleIntoScratch(const PackingPlan& plan, const EntrySources& sources, std::FILE** scratch,
                                    int64_t* size);

#endif
