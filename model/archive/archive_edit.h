// The archive that the folder way gives, planned without the folder:
// extracting an archive, changing files of its folder (writing new bytes
// over them, adding them with lines at the end of the order list, or
// removing their lines) and packing again. Extraction writes one file per
// file of the folder (extracted_folder.h), so every entry of a file holds
// the data of the last entry of that file, and packing reads the order
// list that extraction wrote.
//
// An edit is a list of changes, each a NAME and, for a put or an add, a
// data source that the caller numbers by the change's place in the list:
// the plan says which entries take which change's data, and the caller
// decides where those bytes come from (a file, or bytes it makes).
#ifndef PZK_MODEL_ARCHIVE_ARCHIVE_EDIT_H
#define PZK_MODEL_ARCHIVE_ARCHIVE_EDIT_H

#include <cstdint>
#include <string>
#include <vector>

#include "model/archive/archive_reading.h"
#include "model/archive/extracted_folder.h"
#include "model/format/order_list_reading.h"

enum class ChangeKind {
  kPut,     // new data for the file `name`
  kAdd,     // the file `name`, listed at the end as a named entry of `type`
  kRemove,  // every line whose file is the file `name` gone
};

struct EntryChange {
  ChangeKind kind;
  std::string name;
  uint32_t type;  // for kAdd
  bool nested;    // for kAdd: the new data begin with the magic
};

// The changes of one command, made at once. Added entries follow the last
// entry in the order of the list. No two changes may be of one file.
struct ArchiveEdit {
  std::vector<EntryChange> changes;
};

// Where an entry of the new archive takes its data: the data of an entry
// of the old one, or the data that the caller has for a change.
struct EntrySource {
  bool fromChange;
  int32_t index;  // the old entry, or the change in ArchiveEdit::changes
};

struct EditedArchive {
  PackingPlan plan;
  std::vector<EntrySource> sources;  // per entry of the plan
  // Per change: the old entries that a put or remove changes, in table
  // order; for an add, the new archive's entry that it adds.
  std::vector<std::vector<int32_t>> entriesOfChange;
  // For a refusal: the change it is about, and for kSameFile the earlier
  // change of that file, for kComesBackAsAdded the earlier add that comes
  // back as that file.
  int32_t refused;
  int32_t earlier;
  // For kComesBackAsTaken and kComesBackAsAdded: the file name that the
  // new entry comes back as, and for kComesBackAsTaken the last entry
  // whose file that is; for kComesBackRefused, the name and why the folder
  // would not hold it.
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
  kSameFile,           // the change's file is that of an earlier change
  kComesBackAsAdded,   // add: the new entry comes back as the file of an earlier add
};

// Plans the archive that `edit` of the extraction `folder` (every entry of
// the archive whose header `header` is, each written) gives. Every change
// is judged against the archive as it is, so an add may not come back as
// the file of an entry that the same edit removes. An edit without
// changes plans the unchanged round trip. On a problem, `refused` tells
// the first change at fault.
EditProblem PlanEditedArchive(const char* header, const ExtractedFolder& folder, const ArchiveEdit& edit,
                              EditedArchive* edited);

// Why the next extraction would not give a named entry listed as `name`
// (nested or not) a file of its own in `folder`: kNone, kNameNotAFile,
// kComesBackAsTaken or kComesBackRefused, with `comingBack`, `taken` and
// `refusal` of `edited` set.
EditProblem FindComingBackProblem(const ExtractedFolder& folder, const std::string& name, bool nested,
                                  EditedArchive* edited);

#endif
