#include "model/format/archive_edit.h"

#include <cstring>
#include <unordered_map>

#include "model/format/archive_layout.h"
#include "model/format/name_rules.h"
#include "model/format/order_list_format.h"
#include "model/format/packed_image.h"

EditProblem PlanEditedArchive(const char* header, const std::vector<ExtractedEntry>& entries, const ArchiveEdit& edit,
                              EditedArchive* edited) {
  const std::string key = MakeFileKey(edit.name.data(), edit.name.size());
  // The file that each entry's name ends in, which holds the data of the
  // last entry of that file.
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  std::unordered_map<std::string, int32_t> last;
  for (const ExtractedEntry& entry : entries) {
    keys.push_back(MakeFileKey(entry.name.data(), entry.name.size()));
    last[keys.back()] = entry.record.index;
  }
  const bool known = edit.kind != EditKind::kNone && last.count(key) != 0;
  if ((edit.kind == EditKind::kPut || edit.kind == EditKind::kRemove) && !known) return EditProblem::kNoSuchName;
  if (edit.kind == EditKind::kAdd) {
    if (known) return EditProblem::kNameTaken;
    if (edit.name.empty() || !NamesAFileInTheFolder(edit.name.data(), edit.name.size()) ||
        key == MakeFileKey(kOrderListName, sizeof kOrderListName - 1)) {
      return EditProblem::kNameNotAFile;
    }
  }
  // The header values that the order list carries; the rest is the
  // magic, or made by the layout.
  PackingPlan& plan = edited->plan;
  std::memset(plan.header, 0, sizeof plan.header);
  std::memcpy(plan.header, kArchiveMagic, kMagicSize);
  for (int32_t offset : kHeaderValueOffsets) std::memcpy(plan.header + offset, header + offset, kWordSize);
  plan.entries.clear();
  plan.fileNames.clear();
  plan.nameBlockSize = 0;
  edited->sources.clear();
  edited->touched = 0;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const ExtractedEntry& entry = entries[index];
    const std::string& entryKey = keys[index];
    const bool isEdited = edit.kind != EditKind::kNone && entryKey == key;
    if (isEdited) ++edited->touched;
    if (isEdited && edit.kind == EditKind::kRemove) continue;
    // A named entry's line says 0; an unnamed one's its name word, which
    // reads back as a named entry when it is 0.
    AddListedEntry(&plan, entry.record.type, entry.named ? 0 : entry.record.nameWord, entry.name.data(),
                   entry.name.size());
    edited->sources.push_back(isEdited ? kFromNewFile : last[entryKey]);
  }
  if (edit.kind == EditKind::kAdd) {
    AddListedEntry(&plan, edit.type, 0, edit.name.data(), edit.name.size());
    edited->sources.push_back(kFromNewFile);
    edited->touched = 1;
  }
  return EditProblem::kNone;
}
