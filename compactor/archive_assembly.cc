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

const char* FileNameOf(const PackingPlan& plan, const ListedEntry& entry) {
  return plan.fileNames.data() + entry.nameStart;
}

// A ".." step or a device name would reach outside the folder, and a NUL
// would cut the path short, so that another file than the listed one would
// be packed.
bool NamesAFileInTheFolder(const char* name, std::size_t length) {
  return NameStaysInFolder(name, length) && std::memchr(name, '\0', length) == nullptr;
}

// Length of the listed file at `path`, or kNotReadable when it is no
// regular file inside the folder.
int64_t MeasureListedFile(const char* path, std::size_t folderEnd) {
  std::FILE* file = OpenInFolder(path, folderEnd);
  if (file == nullptr) return kNotReadable;
  const int64_t size = MeasureStream(file);
  std::fclose(file);
  return size < 0 ? kNotReadable : size;
}

// Sizes every listed file before anything is copied, so that the archive
// is allocated once at its final length. A file that cannot be packed gets
// kNotReadable; packing stops there.
bool MeasureFiles(const PackingPlan& plan, char* path, std::size_t folderEnd,
                  std::vector<int64_t>* sizes) {
  sizes->clear();
  sizes->reserve(plan.entries.size());
  for (const ListedEntry& entry : plan.entries) {
    const char* name = FileNameOf(plan, entry);
    if (!PlaceText(path, folderEnd + 1, name, entry.nameLength)) {
      std::puts(kPathTooLong);
      return false;
    }
    sizes->push_back(NamesAFileInTheFolder(name, entry.nameLength) ? MeasureListedFile(path, folderEnd)
                                                                      : kNotReadable);
  }
  return true;
}

// Final length of the archive: up to the data of the first file that cannot
// be packed, or to the aligned end of the last file's data.
int64_t MeasureArchive(int64_t nameBlockEnd, const std::vector<int64_t>& sizes, int32_t unit) {
  int64_t position = AlignPosition(nameBlockEnd, unit);
  for (int64_t size : sizes) {
    if (size == kNotReadable || position > INT32_MAX) break;
    position = AlignPosition(position + size, unit);
  }
  return position;
}

// Returns the failure text, or nullptr. A file that can be measured but not
// opened (no read permission) is reported like a missing one; a read error
// is told from the end of the file.
const char* CopyFile(const char* path, std::size_t folderEnd, char* destination, int64_t size) {
  std::FILE* file = OpenInFolder(path, folderEnd);
  if (file == nullptr) return kCouldNotOpen;
  // The bytes go straight into the archive buffer; then the file must end.
  const std::size_t count = static_cast<std::size_t>(size);
  bool complete = ReadAllBytes(file, destination, count) && std::fgetc(file) == EOF &&
                  std::ferror(file) == 0;
  std::fclose(file);
  return complete ? nullptr : kCouldNotRead;
}

}  // namespace

bool AssembleArchive(const PackingPlan& plan, char* path, std::size_t folderEnd, char*& archive,
                     int32_t& length) {
  std::vector<int64_t> sizes;
  if (!MeasureFiles(plan, path, folderEnd, &sizes)) return false;

  const int64_t entryCount = static_cast<int64_t>(plan.entries.size());
  const int64_t tableEnd = kHeaderSize + entryCount * kEntryRecordSize;
  const int64_t nameBlockEnd = tableEnd + plan.nameBlockSize;
  const uint32_t alignmentWord = LoadWord(plan.header + kAlignmentWordOffset);
  const int32_t unit = ChooseAlignmentUnit(alignmentWord);
  const int64_t total = MeasureArchive(nameBlockEnd, sizes, unit);
  if (total > INT32_MAX) {
    std::puts(kTooLarge);
    return false;
  }
  if (AllocChar(archive, length, static_cast<int32_t>(total)) != 0) {
    std::puts(kNoMemory);
    return false;
  }
  std::memcpy(archive, plan.header, kHeaderSize);
  StoreWord(archive + kEntryCountOffset, static_cast<uint32_t>(entryCount));

  std::printf("    Packing files...\n\n");
  int32_t dataEnd = static_cast<int32_t>(nameBlockEnd);
  int32_t nameCursor = static_cast<int32_t>(tableEnd);
  char* record = archive + kHeaderSize;
  for (std::size_t index = 0; index < plan.entries.size(); ++index, record += kEntryRecordSize) {
    const ListedEntry& entry = plan.entries[index];
    const int32_t gapStart = dataEnd;
    dataEnd = static_cast<int32_t>(AlignPosition(dataEnd, unit));
    PadData(gapStart, dataEnd, archive, alignmentWord);
    StoreWord(record + kRecordTypeOffset, entry.type);
    StoreWord(record + kRecordDataOffsetOffset, static_cast<uint32_t>(dataEnd));

    const char* name = FileNameOf(plan, entry);
    PlaceText(path, folderEnd + 1, name, entry.nameLength);
    uint32_t nameWord = entry.creationType;
    if (entry.creationType == 0) {
      const std::size_t storedLength = MeasureStoredName(name, entry.nameLength);
      std::memcpy(archive + nameCursor, name, storedLength);
      archive[nameCursor + static_cast<int32_t>(storedLength)] = '\0';
      nameWord = static_cast<uint32_t>(nameCursor - tableEnd);
      nameCursor += static_cast<int32_t>(storedLength) + 1;
    }
    std::printf("    > %s\n", path);

    const int64_t size = sizes[index];
    if (size == kNotReadable) {
      std::puts(kCouldNotOpen);
      return false;
    }
    if (const char* failure = CopyFile(path, folderEnd, archive + dataEnd, size)) {
      std::puts(failure);
      return false;
    }
    dataEnd += static_cast<int32_t>(size);
    StoreWord(record + kRecordDataSizeOffset, static_cast<uint32_t>(size));
    StoreWord(record + kRecordNameWordOffset, nameWord);
  }
  PadData(dataEnd, length, archive, alignmentWord);
  StoreWord(archive + kArchiveSizeOffset, static_cast<uint32_t>(length));
  return true;
}
