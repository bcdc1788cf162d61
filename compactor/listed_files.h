// The listed files of a held folder as the sources of the archive's data:
// each opened in the folder as its turn comes, and its path shown on the
// console, so that the console tells how far packing got.
#ifndef PZK_COMPACTOR_LISTED_FILES_H
#define PZK_COMPACTOR_LISTED_FILES_H

#include <cstddef>

#include "model/archive/archive_assembly.h"
#include "model/archive/archive_plan.h"
#include "model/buffers/path_buffer.h"
#include "model/format/order_list_reading.h"
#include "model/system/platform.h"

struct ListedFiles {
  const PackingPlan* plan;
  const HeldFolder* folder;
  // The folder's path and a separator, for the console line; each listed
  // name is placed after it, and every listed path fits.
  char path[kPathBufferSize];
  std::size_t nameStart;
};

// Readies `files` for the listed files of `plan` in the held `folder`, whose
// path `path` is `folderEnd` bytes long.
void StartListedFiles(const PackingPlan* plan, const HeldFolder* folder, const char* path, std::size_t folderEnd,
                      ListedFiles* files);

// The sources that read `files`; they live as long as `files` does.
EntrySources ListedFileSources(ListedFiles* files);

// Sizes the listed files before anything is written, up to the first one
// that cannot be packed (packing tells that one when it reaches it):
// kListedPathTooLong when the path of a listed file does not fit, kTooLarge
// when the archive would be larger than the format allows, else kNone.
PlanProblem PrescanListedFiles(ListedFiles* files);

#endif
