// The archive that the folder way gives, planned without the folder:
// extracting an archive, changing one file of its folder (writing new
// bytes over it, adding it with a line at the end of the order list, or
// removing its lines) and packing again. Extraction writes one file per
// file name, so every entry of a name holds the data of the last entry of
// that name, and packing reads the order list that extraction wrote.
#ifndef PZK_MODEL_FORMAT_ARCHIVE_EDIT_H
#define PZK_MODEL_FORMAT_ARCHIVE_EDIT_H

#include <cstdint>
#include <string>
#include <vector>

#include "model/format/archive_reading.h"
#include "model/format/order_list_reading.h"

// An entry as extraction leaves it: its record, whether the archive
// stores its name, and its file name.
struct ExtractedEntry {
  EntryRecord record;
  bool named;
  std::string name;
};

enum class EditKind {
  kNone,    // the unchanged round trip
  kPut,     // new bytes for the file `name`
  kAdd,     // the file `name`, listed at the end as a named entry of `type`
  kRemove,  // every line of the file `name` gone
};

struct ArchiveEdit {
  EditKind kind;
  std::string name;
  uint32_t type;  // for kAdd
};

// Where an entry of the new archive takes its data: an entry of the old
// one, or the new file.
constexpr int32_t kFromNewFile = -1;

struct EditedArchive {
  PackingPlan plan;
  std::vector<int32_t> sources;  // per entry of the plan: an old entry's index, or kFromNewFile
  int32_t touched;               // entries the edit put, added or removed
};

enum class EditProblem {
  kNone,
  kNoSuchName,    // put, remove: no entry has that file name
  kNameTaken,     // add: an entry has that file name already
  kNameNotAFile,  // add: the name is no file of the folder, or the order list's
};

// Plans the archive that `edit` of the extraction of `entries` (every
// entry of the archive whose header `header` is, in table order) gives.
EditProblem PlanEditedArchive(const char* header, const std::vector<ExtractedEntry>& entries, const ArchiveEdit& edit,
                              EditedArchive* edited);

#endif
