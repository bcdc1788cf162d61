/*
 * Plans an edited archive in memory: the entries whose file name matches the edit are flagged,
 * then the surviving entries are listed in table order, with an added one last. The plan's entries
 * and `sources` are parallel lists, so each listing step pushes to both. An add must first pass
 * FindComingBackProblem, which judges the name that the stored entry will have after another
 * extraction. Refusals return before the plan and `sources` are reset, so these may be used only
 * after kNone.
 */
#include "model/archive/archive_edit.h"

#include <algorithm>
#include <cstring>

#include "model/format/archive_layout.h"
#include "model/format/order_list_format.h"
#include "model/format/order_list_lines.h"
#include "model/archive/packed_image.h"

EditProblem FindComingBackProblem(const ExtractedFolder& folder, const std::string& name, bool nested,
                                  EditedArchive* edited) {
  std::string file;
  std::string listFile;
  edited->refusal = FindFileRefusal(name.data(), name.size(), folder.rules);
  if (edited->refusal == FileRefusal::kStepTooLong || edited->refusal == FileRefusal::kRefusedCharacter) {
    edited->refusal = FileRefusal::kNone;  // told for the name that comes back
  }
  // The order list's name goes through the same lookup as the new name, so two spellings that the
  // folder's rules map to one file count as equal.
  if (!FindFileOfName(name.data(), name.size(), folder.rules, &file) ||
      (FindFileOfName(kOrderListName, sizeof kOrderListName - 1, folder.rules, &listFile) && file == listFile)) {
    return EditProblem::kNameNotAFile;
  }
  // The archive stores the name up to its last '.', and the extraction
  // gives that its own extension.
  edited->comingBack = MakeComingBackName(name, nested);
  edited->refusal = FindFileRefusal(edited->comingBack.data(), edited->comingBack.size(), folder.rules);
  if (edited->refusal != FileRefusal::kNone) return EditProblem::kComesBackRefused;
  const std::vector<int32_t> taken = FindEntriesOfName(folder, edited->comingBack);
  if (!taken.empty()) {
    edited->taken = taken.back();
    return EditProblem::kComesBackAsTaken;
  }
  return EditProblem::kNone;
}

EditProblem PlanEditedArchive(const char* header, const ExtractedFolder& folder, const ArchiveEdit& edit,
                              EditedArchive* edited) {
  const std::vector<ExtractedEntry>& entries = folder.entries;
  std::vector<bool> isEdited(entries.size(), false);
  if (edit.kind != EditKind::kNone) {
    for (const int32_t index : FindEntriesOfName(folder, edit.name)) isEdited[static_cast<std::size_t>(index)] = true;
  }
  // One name can match several entries, and a single match is enough to make it known.
  const bool known = std::find(isEdited.begin(), isEdited.end(), true) != isEdited.end();
  if ((edit.kind == EditKind::kPut || edit.kind == EditKind::kRemove) && !known) return EditProblem::kNoSuchName;
  if (edit.kind == EditKind::kAdd) {
    if (known) return EditProblem::kNameTaken;
    const EditProblem problem = FindComingBackProblem(folder, edit.name, edit.nested, edited);
    if (problem != EditProblem::kNone) return problem;
  }
  // The header values that the order list carries; the rest is the
  // magic, or made by the layout.
  PackingPlan& plan = edited->plan;
  StartPackingPlan(&plan);
  for (int32_t offset : kHeaderValueOffsets) std::memcpy(plan.header + offset, header + offset, kWordSize);
  edited->sources.clear();
  edited->touched = 0;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const ExtractedEntry& entry = entries[index];
    // Counted before the skip below, so removed entries count too: removing A from A, B, A gives 2
    // touched and leaves one planned entry, B.
    if (isEdited[index]) ++edited->touched;
    if (isEdited[index] && edit.kind == EditKind::kRemove) continue;
    // An unnamed entry's name word reads back as a named entry when it is 0.
    AddListedEntry(&plan, entry.record.type, ListedCreationType(entry.named, entry.record.nameWord),
                   entry.name.data(), entry.name.size());
    // A put gives the new data to every entry sharing the file; the others read from their keeper.
    edited->sources.push_back(isEdited[index] ? kFromNewFile : entry.keeper);
  }
  if (edit.kind == EditKind::kAdd) {
    // Creation type 0 makes LayOutHead store the name.
    AddListedEntry(&plan, edit.type, 0, edit.name.data(), edit.name.size());
    edited->sources.push_back(kFromNewFile);
    edited->touched = 1;
  }
  return EditProblem::kNone;
}
