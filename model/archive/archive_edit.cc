#include "model/archive/archive_edit.h"

#include <cstring>
#include <unordered_map>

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

namespace {

// Checks `change`, the change at `index` of its edit, against the folder
// and the changes before it: `files` maps the file of each earlier change
// to it, `comingBackFiles` the file that each earlier add comes back as.
EditProblem CheckChange(const ExtractedFolder& folder, const EntryChange& change, int32_t index,
                        std::unordered_map<std::string, int32_t>* files,
                        std::unordered_map<std::string, int32_t>* comingBackFiles, EditedArchive* edited) {
  std::string file;
  if (FindFileOfName(change.name.data(), change.name.size(), folder.rules, &file)) {
    const auto before = files->emplace(file, index);
    if (!before.second) {
      edited->earlier = before.first->second;
      return EditProblem::kSameFile;
    }
  }
  std::vector<int32_t>& entries = edited->entriesOfChange[static_cast<std::size_t>(index)];
  entries = FindEntriesOfName(folder, change.name);
  switch (change.kind) {
    case ChangeKind::kPut:
    case ChangeKind::kRemove: return entries.empty() ? EditProblem::kNoSuchName : EditProblem::kNone;
    case ChangeKind::kAdd: break;
  }
  if (!entries.empty()) return EditProblem::kNameTaken;
  const EditProblem problem = FindComingBackProblem(folder, change.name, change.nested, edited);
  if (problem != EditProblem::kNone) return problem;
  // Two adds that come back as one file would be one file at the next
  // extraction, as an add over an entry's file would.
  std::string comingBackFile;
  if (FindFileOfName(edited->comingBack.data(), edited->comingBack.size(), folder.rules, &comingBackFile)) {
    const auto before = comingBackFiles->emplace(comingBackFile, index);
    if (!before.second) {
      edited->earlier = before.first->second;
      return EditProblem::kComesBackAsAdded;
    }
  }
  return EditProblem::kNone;
}

// An empty plan with the archive's header values that the order list
// carries; the rest is the magic, or made by the layout.
void StartPlan(const char* header, PackingPlan* plan) {
  StartPackingPlan(plan);
  for (int32_t offset : kHeaderValueOffsets) std::memcpy(plan->header + offset, header + offset, kWordSize);
}

}  // namespace

EditProblem PlanEditedArchive(const char* header, const ExtractedFolder& folder, const ArchiveEdit& edit,
                              EditedArchive* edited) {
  const std::vector<ExtractedEntry>& entries = folder.entries;
  const std::vector<EntryChange>& changes = edit.changes;
  edited->entriesOfChange.assign(changes.size(), {});
  edited->refused = -1;
  edited->earlier = -1;
  // The change of each old entry, or -1 for none.
  std::vector<int32_t> changeOf(entries.size(), -1);
  std::unordered_map<std::string, int32_t> files;
  std::unordered_map<std::string, int32_t> comingBackFiles;
  for (std::size_t index = 0; index < changes.size(); ++index) {
    const int32_t at = static_cast<int32_t>(index);
    const EditProblem problem = CheckChange(folder, changes[index], at, &files, &comingBackFiles, edited);
    if (problem != EditProblem::kNone) {
      edited->refused = at;
      return problem;
    }
    if (changes[index].kind == ChangeKind::kAdd) continue;
    for (const int32_t entry : edited->entriesOfChange[index]) changeOf[static_cast<std::size_t>(entry)] = at;
  }
  PackingPlan& plan = edited->plan;
  StartPlan(header, &plan);
  edited->sources.clear();
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const ExtractedEntry& entry = entries[index];
    const int32_t change = changeOf[index];
    if (change >= 0 && changes[static_cast<std::size_t>(change)].kind == ChangeKind::kRemove) continue;
    // An unnamed entry's name word reads back as a named entry when it is 0.
    AddListedEntry(&plan, entry.record.type, ListedCreationType(entry.named, entry.record.nameWord),
                   entry.name.data(), entry.name.size());
    edited->sources.push_back(change >= 0 ? EntrySource{true, change} : EntrySource{false, entry.keeper});
  }
  for (std::size_t index = 0; index < changes.size(); ++index) {
    const EntryChange& change = changes[index];
    if (change.kind != ChangeKind::kAdd) continue;
    edited->entriesOfChange[index] = {static_cast<int32_t>(plan.entries.size())};
    AddListedEntry(&plan, change.type, 0, change.name.data(), change.name.size());
    edited->sources.push_back(EntrySource{true, static_cast<int32_t>(index)});
  }
  return EditProblem::kNone;
}
