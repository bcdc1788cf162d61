#include "archive_assembly.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive_layout.h"
#include "byte_buffer.h"
#include "pad_data.h"
#include "path_buffer.h"
#include "platform.h"

namespace {

constexpr char kPathTooLong[] = "    Error: The path of a listed file is too long";
constexpr char kTooLarge[] = "    Error: The archive would be larger than 2147483647 bytes";
constexpr char kNoMemory[] = "    Error: Not enough memory to pack the archive";
constexpr char kCouldNotOpen[] = "      Error: Could not open file";
constexpr char kCouldNotRead[] = "      Error: Could not read the whole file";

constexpr int64_t kNotReadable = -1;

// Files up to this size are read into the copy buffer in one call, so that
// many small files and their fill leave in few writes; larger ones are
// copied by the system.
constexpr int64_t kStagedFileLimit = 64 * 1024;

// The copy buffer: the stage of the output, and the buffer of a copy that
// cannot go inside the system.
constexpr int32_t kCopyBufferSize = 1 << 20;

const char* FileNameOf(const PackingPlan& plan, const ListedEntry& entry) {
  return plan.fileNames.data() + entry.nameStart;
}

// A ".." step or a device name would reach outside the folder, and a NUL
// would cut the path short, so that another file than the listed one would
// be packed.
bool NamesAFileInTheFolder(const char* name, std::size_t length) {
  return NameStaysInFolder(name, length) && std::memchr(name, '\0', length) == nullptr;
}

// Sizes every listed file before anything is written, so that the header,
// the entry table and the names can go first. A file that cannot be packed
// gets kNotReadable; packing stops there.
const char* MeasureFiles(const PackingPlan& plan, char* path, std::size_t folderEnd,
                         std::vector<int64_t>* sizes) {
  sizes->clear();
  sizes->reserve(plan.entries.size());
  for (const ListedEntry& entry : plan.entries) {
    const char* name = FileNameOf(plan, entry);
    if (!PlaceText(path, folderEnd + 1, name, entry.nameLength)) return kPathTooLong;
    const int64_t size =
        NamesAFileInTheFolder(name, entry.nameLength) ? MeasureInFolder(path, folderEnd) : -1;
    sizes->push_back(size < 0 ? kNotReadable : size);
  }
  return nullptr;
}

// The layout that the sizes give: each entry's data offset, and the
// archive's length, up to the data of the first file that cannot be packed.
struct Layout {
  int64_t tableEnd;
  int64_t nameBlockEnd;
  int32_t unit;
  uint32_t alignmentWord;
  std::vector<int64_t> dataOffsets;
  int64_t total;
};

void PlanLayout(const PackingPlan& plan, const std::vector<int64_t>& sizes, Layout* layout) {
  const int64_t entryCount = static_cast<int64_t>(plan.entries.size());
  layout->tableEnd = kHeaderSize + entryCount * kEntryRecordSize;
  layout->nameBlockEnd = layout->tableEnd + plan.nameBlockSize;
  layout->alignmentWord = LoadWord(plan.header + kAlignmentWordOffset);
  layout->unit = ChooseAlignmentUnit(layout->alignmentWord);
  layout->dataOffsets.clear();
  int64_t position = AlignPosition(layout->nameBlockEnd, layout->unit);
  for (int64_t size : sizes) {
    if (size == kNotReadable || position > INT32_MAX) break;
    layout->dataOffsets.push_back(position);
    position = AlignPosition(position + size, layout->unit);
  }
  layout->total = position;
}

// Header, entry table, names and the fill up to the first entry's data, as
// the plan and the sizes give them. Records of entries whose file cannot
// be packed stay zero; the archive is not written then.
void LayOutHead(const PackingPlan& plan, const std::vector<int64_t>& sizes, const Layout& layout,
                char* head) {
  const int64_t dataStart = AlignPosition(layout.nameBlockEnd, layout.unit);
  std::memset(head, 0, static_cast<std::size_t>(layout.tableEnd));
  std::memcpy(head, plan.header, kHeaderSize);
  StoreWord(head + kEntryCountOffset, static_cast<uint32_t>(plan.entries.size()));
  StoreWord(head + kArchiveSizeOffset, static_cast<uint32_t>(layout.total));
  int64_t nameCursor = layout.tableEnd;
  char* record = head + kHeaderSize;
  for (std::size_t index = 0; index < plan.entries.size(); ++index, record += kEntryRecordSize) {
    const ListedEntry& entry = plan.entries[index];
    uint32_t nameWord = entry.creationType;
    if (entry.creationType == 0) {
      const char* name = FileNameOf(plan, entry);
      const std::size_t storedLength = MeasureStoredName(name, entry.nameLength);
      std::memcpy(head + nameCursor, name, storedLength);
      head[nameCursor + static_cast<int64_t>(storedLength)] = '\0';
      nameWord = static_cast<uint32_t>(nameCursor - layout.tableEnd);
      nameCursor += static_cast<int64_t>(storedLength) + 1;
    }
    if (index >= layout.dataOffsets.size()) continue;
    StoreWord(record + kRecordTypeOffset, entry.type);
    StoreWord(record + kRecordDataOffsetOffset, static_cast<uint32_t>(layout.dataOffsets[index]));
    StoreWord(record + kRecordDataSizeOffset, static_cast<uint32_t>(sizes[index]));
    StoreWord(record + kRecordNameWordOffset, nameWord);
  }
  char* filled = head;
  PadData(static_cast<int32_t>(nameCursor), static_cast<int32_t>(dataStart), filled, layout.alignmentWord);
}

// The output. Small files and the fill collect in the copy buffer and
// leave in few writes; the head and large files go straight to the file,
// after what is staged. A write error shows when the archive is committed,
// so that the console goes on to list every entry as before.
struct ArchiveWriter {
  std::FILE* stream;
  char* stage;
  std::size_t capacity;
  std::size_t used;
  bool failed;
};

void Drain(ArchiveWriter* out) {
  if (!out->failed && out->used > 0 && !WriteAllBytes(out->stream, out->stage, out->used)) out->failed = true;
  out->used = 0;
}

// Room for `size` more bytes at the end of the stage, drained first when it
// has too little; nullptr when the stage can never hold them.
char* Reserve(ArchiveWriter* out, std::size_t size) {
  if (size > out->capacity) return nullptr;
  if (out->capacity - out->used < size) Drain(out);
  return out->stage + out->used;
}

void Write(ArchiveWriter* out, const char* bytes, std::size_t size) {
  if (char* room = Reserve(out, size)) {
    std::memcpy(room, bytes, size);
    out->used += size;
    return;
  }
  Drain(out);
  if (!out->failed && !WriteAllBytes(out->stream, bytes, size)) out->failed = true;
}

// Copies the listed file's `size` bytes to the output. Returns the failure
// text, or nullptr. A file that can be measured but not opened (no read
// permission) is reported like a missing one; a file that is shorter or
// longer than it was measured, or cannot be read, cannot be packed.
const char* CopyListedFile(const char* path, std::size_t folderEnd, int64_t size, ArchiveWriter* out) {
  std::FILE* file = OpenInFolder(path, folderEnd);
  if (file == nullptr) return kCouldNotOpen;
  const char* failure = nullptr;
  if (size <= kStagedFileLimit) {
    // Straight into the stage, with one read that would take a byte more,
    // had the file grown.
    char* room = Reserve(out, static_cast<std::size_t>(size) + 1);
    if (ReadAt(file, 0, room, static_cast<std::size_t>(size) + 1) != size) {
      failure = kCouldNotRead;
    } else {
      out->used += static_cast<std::size_t>(size);
    }
  } else {
    Drain(out);
    if (!out->failed) {
      const CopyResult result = CopyBytes(file, 0, out->stream, size, out->stage, out->capacity);
      char extra;
      if (result == CopyResult::kSourceFailed ||
          (result == CopyResult::kCopied && ReadAt(file, size, &extra, 1) != 0)) {
        failure = kCouldNotRead;
      } else if (result == CopyResult::kTargetFailed) {
        out->failed = true;
      }
    }
  }
  std::fclose(file);
  return failure;
}

}  // namespace

const char kArchiveNotWritten[] = "    Error: Could not write .pzk file";

const char* AssembleArchive(const PackingPlan& plan, char* path, std::size_t folderEnd, std::FILE* output,
                            char*& buffer, int32_t& bufferLength) {
  std::vector<int64_t> sizes;
  if (const char* failure = MeasureFiles(plan, path, folderEnd, &sizes)) return failure;
  Layout layout;
  PlanLayout(plan, sizes, &layout);
  if (layout.total > INT32_MAX) return kTooLarge;
  const int64_t dataStart = AlignPosition(layout.nameBlockEnd, layout.unit);
  char* head = nullptr;
  int32_t headLength = 0;
  if (dataStart > INT32_MAX || AllocChar(head, headLength, static_cast<int32_t>(dataStart)) != 0 ||
      AllocChar(buffer, bufferLength, kCopyBufferSize) != 0) {
    FreeBuffer(head, headLength);
    return kNoMemory;
  }
  LayOutHead(plan, sizes, layout, head);
  // Every gap after an entry starts its fill afresh and is shorter than
  // one unit: one unit of fill serves them all.
  char fill[kLargeAlignmentUnit];
  char* filled = fill;
  PadData(0, layout.unit, filled, layout.alignmentWord);

  std::printf("    Packing files...\n\n");
  ArchiveWriter out{output, buffer, static_cast<std::size_t>(bufferLength), 0, false};
  Write(&out, head, static_cast<std::size_t>(headLength));
  FreeBuffer(head, headLength);
  for (std::size_t index = 0; index < plan.entries.size(); ++index) {
    const ListedEntry& entry = plan.entries[index];
    PlaceText(path, folderEnd + 1, FileNameOf(plan, entry), entry.nameLength);
    std::printf("    > %s\n", path);
    if (sizes[index] == kNotReadable) return kCouldNotOpen;
    if (const char* failure = CopyListedFile(path, folderEnd, sizes[index], &out)) return failure;
    const int64_t dataEnd = layout.dataOffsets[index] + sizes[index];
    Write(&out, fill, static_cast<std::size_t>(AlignPosition(dataEnd, layout.unit) - dataEnd));
  }
  Drain(&out);
  if (std::fflush(output) != 0 || std::ferror(output) != 0) out.failed = true;
  return out.failed ? kArchiveNotWritten : nullptr;
}
