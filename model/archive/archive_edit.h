// The archive that the folder way gives, planned without the folder:
// extracting an archive, changing one file of its folder (writing new
// bytes over it, adding it with a line at the end of the order list, or
// removing its lines) and packing again. Extraction writes one file per
// file of the folder (extracted_folder.h), so every entry of a file holds
// the data of the last entry of that file, and packing reads the order
// list that extraction wrote.
#ifndef PZK_MODEL_ARCHIVE_ARCHIVE_EDIT_H
#define PZK_MODEL_ARCHIVE_ARCHIVE_EDIT_H

#include <cstdint>
#include <string>
#include <vector>

#include "model/archive/archive_reading.h"
#include "model/archive/extracted_folder.h"
#include "model/format/order_list_reading.h"

enum class EditKind {
  kNone,    // the unchanged round trip
  kPut,     // new bytes for the file `name`
  kAdd,     // the file `name`, listed at the end as a named entry of `type`
  kRemove,  // every line whose file is the file `name` gone
};

struct ArchiveEdit {
  EditKind kind;
  std::string name;
  uint32_t type;  // for kAdd
  bool nested;    // for kAdd: the new bytes begin with the magic
};

// Where an entry of the new archive takes its data: an entry of the old
// one, or the new file.
constexpr int32_t kFromNewFile = -1;

struct EditedArchive {
  PackingPlan plan;
  std::vector<int32_t> sources;  // per entry of the plan: an old entry's index, or kFromNewFile
  int32_t touched;               // entries the edit put, added or removed
  // For kComesBackAsTaken: the file name that the new entry comes back
  // as, and the last entry whose file that is; for kComesBackRefused, the
  // name and why the folder would not hold it.
  std::string comingBack;
  int32_t taken;
  FileRefusal refusal;
};

enum class EditProblem {
  kNone,
  kNoSuchName,         // put, remove: no entry has that file name
  kNameTaken,          // add: an entry has that file name already
  kNameNotAFile,       // add: the name is no file at the top of the folder, or the order list's
  kComesBackAsTaken,   // add: the next extraction writes the new entry over an entry's file
  kComesBackRefused,   // add: the next extraction could not write the new entry's file
};

// Plans the archive that `edit` of the extraction `folder` (every entry of
// the archive whose header `header` is, each written) gives.
EditProblem PlanEditedArchive(const char* header, const ExtractedFolder& folder, const ArchiveEdit& edit,
                              EditedArchive* edited);

// Why the next extraction would not give a named entry listed as `name`
// (nested or not) a file of its own in `folder`: kNone, kNameNotAFile,
// kComesBackAsTaken or kComesBackRefused, with `comingBack`, `taken` and
// `refusal` of `edited` set.
EditProblem FindComingBackProblem(const ExtractedFolder& folder, const std::string& name, bool nested,
                                  EditedArchive* edited);

#endif
