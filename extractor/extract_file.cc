#include "extract_file.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "archive_layout.h"
#include "byte_buffer.h"
#include "hex_text.h"
#include "order_list_format.h"
#include "order_list_writing.h"
#include "path_buffer.h"
#include "platform.h"

namespace {

constexpr char kCouldNotOpen[] = "    Error: Could not open file";
constexpr char kNotAnArchive[] = "    Error: The file is not a valid .pzk ( DOR) file";
constexpr char kCouldNotRead[] = "    Error: Could not read the whole file";
constexpr char kTooLarge[] = "    Error: The file is too large for a .pzk ( DOR) file";
constexpr char kNoMemory[] = "    Error: Not enough memory to load the file";
constexpr char kShortHeader[] = "    Error: The file is shorter than the .pzk ( DOR) header";
constexpr char kShortTable[] = "    Error: The entry table runs past the end of the file";
constexpr char kFolderTooLong[] = "    Error: The folder path is too long";
constexpr char kListNotCreated[] = "    Error: Could not create \"00_OrderList.txt\"";
constexpr char kListNotWritten[] = "    Error: Could not write \"00_OrderList.txt\"";
constexpr char kNoRoom[] =
    "    Error: The entries need %lld bytes, but the disk has only %lld bytes free\n";

constexpr char kEntryNotCreated[] = "      Error: Could not create the file, Halting process...";
constexpr char kEntryNotWritten[] = "      Error: Could not write the file, Halting process...";
constexpr char kEntryNotRead[] = "      Error: Could not read the archive, Halting process...";
constexpr char kNamePastEnd[] =
    "      Error: The entry's name runs past the end of the file, Halting process...";
constexpr char kNameTooLong[] = "      Error: The entry's name is too long, Halting process...";
constexpr char kDataPastEnd[] =
    "      Error: The entry's data run past the end of the file, Halting process...";
constexpr char kPathTooLong[] = "      Error: The entry's path is too long, Halting process...";

// Longest stored name that still fits the entry name array with its
// extension and NUL.
constexpr std::size_t kLongestStoredName = kPathBufferSize - kEntryExtensionLength - 1;

// One buffer for every copy that does not go inside the system, and one
// window onto the archive from which names and small entries are taken:
// for archives laid out in order, one read serves many entries.
constexpr int32_t kCopyBufferSize = 1 << 20;
constexpr int32_t kWindowSize = 64 * 1024;

// Entries up to the window's size are written from it in one write;
// larger ones are copied by the system, and their nested-archive test
// reads its four bytes alone, so that their data never pass through here.
constexpr int32_t kWindowedEntryLimit = kWindowSize;

// Bytes of the archive held from an earlier read.
struct Window {
  char* bytes;
  int32_t length;
  int64_t start;  // offset of the first byte held
  int64_t end;    // offset after the last one
};

// The archive being extracted: the open file, and what of it is held in
// memory. Names and data are read from the file as each entry needs them.
struct Archive {
  std::FILE* file;
  int64_t length;
  char header[kHeaderSize];
  int32_t entryCount;
  char* table;
  int32_t tableLength;
  char* buffer;
  int32_t bufferLength;
  Window names;  // names lie together in the name block, as a rule
  Window data;   // and small entries' data one after the other
};

void ReleaseArchive(Archive* archive) {
  std::fclose(archive->file);
  FreeBuffer(archive->table, archive->tableLength);
  FreeBuffer(archive->buffer, archive->bufferLength);
  FreeBuffer(archive->names.bytes, archive->names.length);
  FreeBuffer(archive->data.bytes, archive->data.length);
}

// The `size` bytes at `offset` (which lie within the file, and are no
// more than the window holds), from `window`; it is read afresh at
// `offset` when they are not in it. nullptr on a read error.
const char* ReadThroughWindow(std::FILE* file, Window* window, int64_t offset, std::size_t size) {
  if (offset < window->start || offset + static_cast<int64_t>(size) > window->end) {
    const int64_t got = ReadAt(file, offset, window->bytes, static_cast<std::size_t>(window->length));
    window->start = offset;
    window->end = got < 0 ? offset : offset + got;
    if (got < static_cast<int64_t>(size)) return nullptr;
  }
  return window->bytes + (offset - window->start);
}

bool StartsWithMagic(std::FILE* file) {
  for (int32_t i = 0; i < kMagicSize; ++i) {
    if (std::fgetc(file) != static_cast<unsigned char>(kArchiveMagic[i])) return false;
  }
  return true;
}

// Reads the header and the entry table, within the file's length. Returns
// the failure text, or nullptr.
const char* LoadTable(Archive* archive) {
  archive->length = MeasureStream(archive->file);
  if (archive->length < 0) return kCouldNotRead;
  if (archive->length > INT32_MAX) return kTooLarge;
  if (AllocChar(archive->buffer, archive->bufferLength, kCopyBufferSize) != 0 ||
      AllocChar(archive->names.bytes, archive->names.length, kWindowSize) != 0 ||
      AllocChar(archive->data.bytes, archive->data.length, kWindowSize) != 0) {
    return kNoMemory;
  }
  if (archive->length < kHeaderSize) return kShortHeader;
  if (ReadAt(archive->file, 0, archive->header, kHeaderSize) != kHeaderSize) return kCouldNotRead;
  archive->entryCount = AsSigned(LoadWord(archive->header + kEntryCountOffset));
  const int64_t tableLength =
      archive->entryCount > 0 ? static_cast<int64_t>(archive->entryCount) * kEntryRecordSize : 0;
  if (kHeaderSize + tableLength > archive->length) return kShortTable;
  if (AllocChar(archive->table, archive->tableLength, static_cast<int32_t>(tableLength)) != 0) {
    return kNoMemory;
  }
  if (ReadAt(archive->file, kHeaderSize, archive->table, static_cast<std::size_t>(tableLength)) !=
      tableLength) {
    return kCouldNotRead;
  }
  return nullptr;
}

// One entry record, as read from the table.
struct Entry {
  int32_t index;
  uint32_t type;
  uint32_t dataOffset;
  int32_t dataSize;
  uint32_t nameWord;
};

Entry EntryAt(const Archive& archive, int32_t index) {
  const char* record = archive.table + static_cast<int64_t>(index) * kEntryRecordSize;
  return Entry{index, LoadWord(record + kRecordTypeOffset), LoadWord(record + kRecordDataOffsetOffset),
               AsSigned(LoadWord(record + kRecordDataSizeOffset)), LoadWord(record + kRecordNameWordOffset)};
}

bool DataLieInFile(const Archive& archive, const Entry& entry) {
  return entry.dataSize <= 0 || static_cast<int64_t>(entry.dataOffset) + entry.dataSize <= archive.length;
}

// Bytes that the entries' files would take: the sum of every data range
// that lies within the archive.
int64_t MeasureEntryData(const Archive& archive) {
  int64_t total = 0;
  for (int32_t index = 0; index < archive.entryCount; ++index) {
    const Entry entry = EntryAt(archive, index);
    if (entry.dataSize > 0 && DataLieInFile(archive, entry)) total += entry.dataSize;
  }
  return total;
}

// Sets `nested` when the four bytes at the entry's data offset are the
// magic. Returns false on a read error.
bool TestNested(Archive* archive, const Entry& entry, bool* nested) {
  *nested = false;
  if (static_cast<int64_t>(entry.dataOffset) + kMagicSize > archive->length) return true;
  char alone[kMagicSize];
  const char* bytes = alone;
  if (entry.dataSize > kWindowedEntryLimit) {
    if (ReadAt(archive->file, entry.dataOffset, alone, kMagicSize) != kMagicSize) return false;
  } else {
    bytes = ReadThroughWindow(archive->file, &archive->data, entry.dataOffset, kMagicSize);
    if (bytes == nullptr) return false;
  }
  *nested = std::memcmp(bytes, kArchiveMagic, kMagicSize) == 0;
  return true;
}

// Reads the stored name at `position` into `name`. Returns the failure
// text, or nullptr.
const char* ReadStoredName(Archive* archive, int32_t position, char* name, std::size_t* length) {
  // The name and its NUL, when it is short enough to be used at all.
  const int64_t room = archive->length - position;
  const std::size_t want = room < static_cast<int64_t>(kLongestStoredName + 1)
                               ? static_cast<std::size_t>(room > 0 ? room : 0)
                               : kLongestStoredName + 1;
  const char* bytes = want == 0 ? name : ReadThroughWindow(archive->file, &archive->names, position, want);
  if (bytes == nullptr) return kEntryNotRead;
  if (const void* nul = std::memchr(bytes, '\0', want)) {
    *length = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
    std::memcpy(name, bytes, *length);
    return nullptr;
  }
  if (want < kLongestStoredName + 1) return kNamePastEnd;
  // Too long to use; whether it ends before the file does tells which.
  for (int64_t at = position + static_cast<int64_t>(want); at < archive->length;) {
    const int64_t chunk =
        ReadAt(archive->file, at, archive->buffer, static_cast<std::size_t>(archive->bufferLength));
    if (chunk <= 0) return chunk < 0 ? kEntryNotRead : kNamePastEnd;
    if (std::memchr(archive->buffer, '\0', static_cast<std::size_t>(chunk)) != nullptr) return kNameTooLong;
    at += chunk;
  }
  return kNamePastEnd;
}

// Finds the entry's file name (without extension) and writes its creation
// type to the list. Returns the failure text, or nullptr.
const char* NameEntry(Archive* archive, const Entry& entry, std::FILE* list, char* name,
                      std::size_t* length) {
  const int32_t archiveSize = AsSigned(LoadWord(archive->header + kArchiveSizeOffset));
  const uint32_t tableEnd = ComputeTableEnd(static_cast<uint32_t>(archive->entryCount));
  const int32_t namePosition = AsSigned(entry.nameWord + tableEnd);
  if (namePosition >= 0 && namePosition <= archiveSize) {
    WriteNamedCreationType(list);
    return ReadStoredName(archive, namePosition, name, length);
  }
  WriteCreationType(list, entry.nameWord);
  std::memcpy(name, kFallbackNamePrefix, sizeof kFallbackNamePrefix - 1);
  FormatHex(static_cast<uint32_t>(entry.index), name + sizeof kFallbackNamePrefix - 1);
  *length = sizeof kFallbackNamePrefix - 1 + kHexDigitCount;
  return nullptr;
}

// Copies the entry's data into its file at `path`. Returns the failure
// text, or nullptr.
const char* WriteEntryFile(Archive* archive, const Entry& entry, const char* path, std::size_t cut) {
  std::FILE* file = CreateInFolder(path, cut);
  if (file == nullptr) return kEntryNotCreated;
  CopyResult result = CopyResult::kCopied;
  if (entry.dataSize > kWindowedEntryLimit) {
    result = CopyBytes(archive->file, entry.dataOffset, file, entry.dataSize, archive->buffer,
                       static_cast<std::size_t>(archive->bufferLength));
  } else if (entry.dataSize > 0) {
    const std::size_t size = static_cast<std::size_t>(entry.dataSize);
    const char* data = ReadThroughWindow(archive->file, &archive->data, entry.dataOffset, size);
    if (data == nullptr) {
      result = CopyResult::kSourceFailed;
    } else if (std::fwrite(data, 1, size, file) != size || std::fflush(file) != 0) {
      result = CopyResult::kTargetFailed;
    }
  }
  if (std::fclose(file) != 0 && result == CopyResult::kCopied) result = CopyResult::kTargetFailed;
  if (result == CopyResult::kCopied) return nullptr;
  // A cut-off file must not pass for the entry.
  std::remove(path);
  return result == CopyResult::kSourceFailed ? kEntryNotRead : kEntryNotWritten;
}

// Extracts one entry: its line in the list, its console line, its file.
// Returns the failure text, or nullptr.
const char* ExtractEntry(Archive* archive, const Entry& entry, char* path, std::size_t cut,
                         std::FILE* list) {
  WriteEntryType(list, entry.type);
  bool nested = false;
  const bool tested = TestNested(archive, entry, &nested);
  char name[kPathBufferSize];
  std::size_t length = 0;
  const char* failure = NameEntry(archive, entry, list, name, &length);
  if (failure == nullptr && !tested) failure = kEntryNotRead;
  if (failure != nullptr) return failure;
  std::memcpy(name + length, nested ? kArchiveFileExtension : kDataFileExtension, kEntryExtensionLength);
  length += kEntryExtensionLength;
  name[length] = '\0';
  WriteFileName(list, name, length);
  std::printf("    > %s\n", name);
  if (!DataLieInFile(*archive, entry)) return kDataPastEnd;
  if (!PlaceText(path, cut + 1, name, length)) return kPathTooLong;
  if (!NameStaysInFolder(name, length)) return kEntryNotCreated;
  return WriteEntryFile(archive, entry, path, cut);
}

// Extracts the entries in table order; stops at the first entry that
// fails, whose line then keeps no line end. Returns its failure text, or
// nullptr when all were extracted.
const char* ExtractEntries(Archive* archive, char* path, std::size_t cut, std::FILE* list) {
  for (int32_t index = 0; index < archive->entryCount; ++index) {
    if (const char* failure = ExtractEntry(archive, EntryAt(*archive, index), path, cut, list)) {
      return failure;
    }
    WriteLineEnd(list);
  }
  return nullptr;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Where the folder path ends: at the last '.' of the path's last step, not
// counting a '.' that starts the step; at the end when there is none.
std::size_t FindCut(const char* path, std::size_t pathLength) {
  std::size_t stepStart = 0;
  for (std::size_t i = 0; i < pathLength; ++i) {
    if (IsSeparator(path[i])) stepStart = i + 1;
  }
  std::size_t cut = pathLength;
  for (std::size_t i = stepStart; i < pathLength; ++i) {
    if (path[i] == '.' && i > stepStart) cut = i;
  }
  return cut;
}

// Makes the folder and the order list for `archive`, whose path `path`
// holds, and fills `head`. Returns the failure text, or nullptr. `noRoom`
// receives the bytes needed and free when the disk is too small.
const char* StartFolder(const Archive& archive, char* path, std::size_t* cut, ListHead* head,
                        std::FILE** list, int64_t noRoom[2]) {
  // The text from the cut on is the extension that the compactor appends
  // again; a '.' in a folder's name is no extension.
  const std::size_t pathLength = std::strlen(path);
  *cut = FindCut(path, pathLength);
  if (*cut + 1 + (sizeof kOrderListName - 1) > kLongestPath) return kFolderTooLong;
  MakeListHead(path + *cut, pathLength - *cut, archive.header, head);
  path[*cut] = '\0';
  // Records may share data, so a small archive can ask for far more bytes
  // than it holds: nothing is begun that the disk cannot take.
  noRoom[0] = MeasureEntryData(archive);
  noRoom[1] = MeasureFreeSpace(path);
  if (noRoom[1] >= 0 && noRoom[0] > noRoom[1]) return kNoRoom;
  MakeFolder(path);
  path[*cut] = '/';
  PlaceText(path, *cut + 1, kOrderListName, sizeof kOrderListName - 1);
  *list = CreateInFolder(path, *cut);
  return *list == nullptr ? kListNotCreated : nullptr;
}

}  // namespace

void ExtractFile(char* path) {
  Archive archive{OpenForReading(path), 0, {}, 0, nullptr, 0, nullptr, 0, {nullptr, 0, 0, 0}, {nullptr, 0, 0, 0}};
  if (archive.file == nullptr) {
    std::puts(kCouldNotOpen);
    return;
  }
  if (!StartsWithMagic(archive.file)) {
    ReleaseArchive(&archive);
    std::puts(kNotAnArchive);
    return;
  }
  if (const char* failure = LoadTable(&archive)) {
    ReleaseArchive(&archive);
    std::puts(failure);
    return;
  }
  std::size_t cut = 0;
  ListHead head;
  std::FILE* list = nullptr;
  int64_t noRoom[2];
  if (const char* failure = StartFolder(archive, path, &cut, &head, &list, noRoom)) {
    ReleaseArchive(&archive);
    if (failure == kNoRoom) {
      std::printf(kNoRoom, static_cast<long long>(noRoom[0]), static_cast<long long>(noRoom[1]));
    } else {
      std::puts(failure);
    }
    return;
  }
  WriteMarkedHead(list, head);
  std::printf("    Extracting:\n\n");
  const char* failure = ExtractEntries(&archive, path, cut, list);
  ReleaseArchive(&archive);
  if (failure != nullptr) std::puts(failure);
  bool listWritten = failure == nullptr ? FinishList(list, head) : std::fflush(list) == 0 && std::ferror(list) == 0;
  if (std::fclose(list) != 0) listWritten = false;
  if (!listWritten) std::puts(kListNotWritten);
}
