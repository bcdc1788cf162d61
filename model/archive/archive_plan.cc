/*
 * Computes where every part of an archive lies before anything is written: header, entry table,
 * name block, fill, then each entry's data at an aligned offset. Sizes from MeasureListedFile go
 * to PlanLayout, and LayOutHead turns the resulting Layout and the same sizes into bytes.
 * Positions are kept in 64 bits so that a too large total can be compared with the limit before it
 * is narrowed to a 32-bit word.
 */
#include "model/archive/archive_plan.h"

#include <cstring>

#include "model/format/archive_layout.h"
#include "model/archive/extracted_folder.h"
#include "model/format/pad_data.h"
#include "model/buffers/path_buffer.h"
#include "model/system/platform.h"

bool ListedPathsFit(const PackingPlan& plan, std::size_t nameStart) {
  for (const ListedEntry& entry : plan.entries) {
    if (!FitsPathBuffer(nameStart, entry.nameLength)) return false;
  }
  return true;
}

// The result has no NUL of its own, so callers must take the length from `entry.nameLength`.
const char* ListedFileName(const PackingPlan& plan, const ListedEntry& entry) {
  return plan.fileNames.data() + entry.nameStart;
}

PlanProblem MeasureListedFile(const PackingPlan& plan, const ListedEntry& entry, const HeldFolder& folder,
                              std::size_t folderEnd, int64_t* size) {
  const char* listed = ListedFileName(plan, entry);
  // The extra 1 leaves room for the separator between folder and name.
  if (!FitsPathBuffer(folderEnd + 1, entry.nameLength)) return PlanProblem::kListedPathTooLong;
  // The plan keeps its names back to back; the system takes one that ends.
  char name[kPathBufferSize];
  (void)PlaceText(name, 0, listed, entry.nameLength);  // fits: it fits after the folder
  // A file that is not to be packed and one that fails to measure both end as kNotReadable, while
  // the function still returns kNone.
  const int64_t measured = PacksListedFile(listed, entry.nameLength) ? MeasureInFolder(folder, name) : -1;
  *size = measured < 0 ? kNotReadable : measured;
  return PlanProblem::kNone;
}

void PlanLayout(const PackingPlan& plan, const std::vector<int64_t>& sizes, Layout* layout) {
  const int64_t entryCount = static_cast<int64_t>(plan.entries.size());
  layout->tableEnd = kHeaderSize + entryCount * kEntryRecordSize;
  layout->nameBlockEnd = layout->tableEnd + plan.nameBlockSize;
  layout->alignment = ArchiveAlignment(plan.header);
  layout->dataOffsets.clear();
  layout->total = AlignPosition(layout->nameBlockEnd, layout->alignment.unit);
  for (int64_t size : sizes) {
    // Stopping here leaves `dataOffsets` shorter than the entry list: sizes 10, kNotReadable, 20
    // give one offset.
    if (size == kNotReadable || layout->total > kLargestArchiveSize) break;
    PlaceEntry(layout, size);
  }
}

PlanProblem CheckArchiveSize(const PackingPlan& plan, const std::vector<int64_t>& sizes) {
  Layout layout;
  PlanLayout(plan, sizes, &layout);
  return layout.total > kLargestArchiveSize ? PlanProblem::kTooLarge : PlanProblem::kNone;
}

void PlaceEntry(Layout* layout, int64_t size) {
  // The offset is taken before the end moves: with unit 16 and the end at 64, 20 bytes are placed
  // at 64 and the end becomes 96.
  layout->dataOffsets.push_back(layout->total);
  layout->total = AlignPosition(layout->total + size, layout->alignment.unit);
}

int64_t MeasureHead(const Layout& layout) { return AlignPosition(layout.nameBlockEnd, layout.alignment.unit); }

void LayOutHead(const PackingPlan& plan, const std::vector<int64_t>& sizes, const Layout& layout,
                char* head) {
  const int64_t dataStart = MeasureHead(layout);
  std::memset(head, 0, static_cast<std::size_t>(layout.tableEnd));
  std::memcpy(head, plan.header, kHeaderSize);
  // Count and size must follow the header copy, which would overwrite them.
  StoreWord(head + kEntryCountOffset, static_cast<uint32_t>(plan.entries.size()));
  StoreWord(head + kArchiveSizeOffset, static_cast<uint32_t>(layout.total));
  int64_t nameCursor = layout.tableEnd;
  char* record = head + kHeaderSize;
  for (std::size_t index = 0; index < plan.entries.size(); ++index, record += kEntryRecordSize) {
    const ListedEntry& entry = plan.entries[index];
    uint32_t nameWord = entry.creationType;
    if (entry.creationType == 0) {
      const char* name = ListedFileName(plan, entry);
      const std::size_t storedLength = MeasureStoredName(name, entry.nameLength);
      std::memcpy(head + nameCursor, name, storedLength);
      head[nameCursor + static_cast<int64_t>(storedLength)] = '\0';
      // The name word counts from the table's end: stored names "a" and "bc" get 0 and 2, as each
      // takes its length plus a NUL.
      nameWord = static_cast<uint32_t>(nameCursor - layout.tableEnd);
      nameCursor += static_cast<int64_t>(storedLength) + 1;
    }
    // Tested after the name is stored, so an entry without a data offset keeps its name in the
    // block while its record stays zero.
    if (index >= layout.dataOffsets.size()) continue;
    StoreWord(record + kRecordTypeOffset, entry.type);
    StoreWord(record + kRecordDataOffsetOffset, static_cast<uint32_t>(layout.dataOffsets[index]));
    StoreWord(record + kRecordDataSizeOffset, static_cast<uint32_t>(sizes[index]));
    StoreWord(record + kRecordNameWordOffset, nameWord);
  }
  PadData(head, nameCursor, dataStart, layout.alignment.fill);
}
