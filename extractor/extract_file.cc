#include "extract_file.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "archive_layout.h"
#include "byte_buffer.h"
#include "hex_text.h"
#include "listed_name.h"
#include "order_list_format.h"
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
constexpr char kNamePastEnd[] =
    "      Error: The entry's name runs past the end of the file, Halting process...";
constexpr char kNameTooLong[] = "      Error: The entry's name is too long, Halting process...";
constexpr char kDataPastEnd[] =
    "      Error: The entry's data run past the end of the file, Halting process...";
constexpr char kPathTooLong[] = "      Error: The entry's path is too long, Halting process...";

// Longest stored name that still fits the entry name array with its
// extension and NUL.
constexpr std::size_t kLongestStoredName = kPathBufferSize - kEntryExtensionLength - 1;

bool StartsWithMagic(std::FILE* file) {
  for (int32_t i = 0; i < kMagicSize; ++i) {
    if (std::fgetc(file) != static_cast<unsigned char>(kArchiveMagic[i])) return false;
  }
  return true;
}

// Loads the whole file of `size` bytes into the buffer and closes it.
// Prints the reason and returns false when it cannot.
bool LoadArchive(std::FILE* file, int64_t size, char*& archive, int32_t& length) {
  const char* failure = nullptr;
  if (size < 0) {
    failure = kCouldNotRead;
  } else if (size > INT32_MAX) {
    failure = kTooLarge;
  } else if (AllocChar(archive, length, static_cast<int32_t>(size)) != 0) {
    failure = kNoMemory;
  } else if (std::fseek(file, 0, SEEK_SET) != 0 ||
             !ReadAllBytes(file, archive, static_cast<std::size_t>(length))) {
    failure = kCouldNotRead;
  }
  std::fclose(file);
  if (failure == nullptr) return true;
  std::puts(failure);
  FreeBuffer(archive, length);
  return false;
}

bool IsNestedArchive(const char* archive, int32_t length, uint32_t dataOffset) {
  return static_cast<int64_t>(dataOffset) + kMagicSize <= length &&
         std::memcmp(archive + dataOffset, kArchiveMagic, kMagicSize) == 0;
}

void WriteText(std::FILE* list, const char* text, std::size_t length) {
  std::fwrite(text, 1, length, list);
}

void WriteLineEnd(std::FILE* list) { WriteText(list, kLineEnd, sizeof kLineEnd - 1); }

// The order list's lines before the first entry line.
struct ListHead {
  char text[kPathBufferSize + 256];
  std::size_t length;
};

void AppendText(ListHead* head, const char* text, std::size_t length) {
  std::memcpy(head->text + head->length, text, length);
  head->length += length;
}

void AppendValue(ListHead* head, uint32_t value) {
  FormatHex(value, head->text + head->length);
  head->length += kHexDigitCount;
}

void MakeOrderListHead(const char* extension, std::size_t extensionLength, const char* archive,
                       ListHead* head) {
  head->length = 0;
  AppendText(head, extension, extensionLength);
  AppendText(head, kLineEnd, sizeof kLineEnd - 1);
  AppendText(head, kOffsetCommentLine, sizeof kOffsetCommentLine - 1);
  AppendText(head, kLineEnd, sizeof kLineEnd - 1);
  for (int32_t offset : kHeaderValueOffsets) {
    AppendValue(head, static_cast<uint32_t>(offset));
    AppendText(head, &kFieldSeparator, 1);
    AppendValue(head, LoadWord(archive + offset));
    AppendText(head, &kFieldSeparator, 1);
    AppendText(head, kLineEnd, sizeof kLineEnd - 1);
  }
  AppendText(head, kEntryCommentLine, sizeof kEntryCommentLine - 1);
  AppendText(head, kLineEnd, sizeof kLineEnd - 1);
}

// The marker and its line end, which stand over the list's first bytes
// until every entry is written: a list left by an extraction that stopped
// at any moment is one that the compactor refuses.
constexpr std::size_t kMarkedLength = sizeof kFailureMarker - 1 + sizeof kLineEnd - 1;

void WriteMarkedHead(std::FILE* list, const ListHead& head) {
  WriteText(list, kFailureMarker, sizeof kFailureMarker - 1);
  WriteLineEnd(list);
  WriteText(list, head.text + kMarkedLength, head.length - kMarkedLength);
}

// Puts the list's real first bytes over the marker; false when the list
// could not be written.
bool FinishList(std::FILE* list, const ListHead& head) {
  if (std::fflush(list) != 0 || std::ferror(list) != 0) return false;
  if (std::fseek(list, 0, SEEK_SET) != 0) return false;
  WriteText(list, head.text, kMarkedLength);
  return std::fflush(list) == 0 && std::ferror(list) == 0;
}

// Writes an entry's file name to the list, quoted when the list could not
// carry it as it is.
void WriteListedName(std::FILE* list, const char* name, std::size_t length) {
  if (!NameNeedsQuotes(name, length)) {
    WriteText(list, name, length);
    return;
  }
  char quoted[QuotedNameCapacity(kPathBufferSize)];
  WriteText(list, quoted, QuoteName(name, length, quoted));
}

// Writes one entry's data to its file. Returns the failure text, or nullptr.
const char* WriteEntryFile(const char* path, std::size_t cut, const char* data, int32_t size) {
  std::FILE* file = CreateInFolder(path, cut);
  if (file == nullptr) return kEntryNotCreated;
  // Straight from the archive buffer; a stream buffer would only add a copy.
  std::size_t count = size > 0 ? static_cast<std::size_t>(size) : 0;
  bool written = WriteAllBytes(file, data, count) && std::ferror(file) == 0;
  if (std::fclose(file) != 0) written = false;
  if (written) return nullptr;
  // A cut-off file must not pass for the entry.
  std::remove(path);
  return kEntryNotWritten;
}

// Extracts the entries in table order; stops at the first entry that fails
// and returns false then.
bool ExtractEntries(const char* archive, int32_t length, char* path, std::size_t cut,
                    std::FILE* list) {
  const int32_t entryCount = AsSigned(LoadWord(archive + kEntryCountOffset));
  const int32_t archiveSize = AsSigned(LoadWord(archive + kArchiveSizeOffset));
  const uint32_t tableEnd = ComputeTableEnd(static_cast<uint32_t>(entryCount));
  char entryName[kPathBufferSize];
  bool stop = false;
  for (int32_t index = 0; index < entryCount && !stop; ++index) {
    const char* record = archive + kHeaderSize + static_cast<int64_t>(index) * kEntryRecordSize;
    const uint32_t type = LoadWord(record + kRecordTypeOffset);
    const uint32_t dataOffset = LoadWord(record + kRecordDataOffsetOffset);
    const int32_t dataSize = AsSigned(LoadWord(record + kRecordDataSizeOffset));
    const uint32_t nameWord = LoadWord(record + kRecordNameWordOffset);

    WriteValue(AsSigned(type), list);
    std::fputc(kFieldSeparator, list);
    const int32_t namePosition = AsSigned(nameWord + tableEnd);
    const char* extension =
        IsNestedArchive(archive, length, dataOffset) ? kArchiveFileExtension : kDataFileExtension;

    const char* failure = nullptr;
    std::size_t nameLength = 0;
    if (namePosition >= 0 && namePosition <= archiveSize) {
      WriteText(list, kNamedCreationType, sizeof kNamedCreationType - 1);
      const void* nul = namePosition < length
                            ? std::memchr(archive + namePosition, '\0',
                                          static_cast<std::size_t>(length - namePosition))
                            : nullptr;
      if (nul == nullptr) {
        failure = kNamePastEnd;
      } else {
        nameLength = static_cast<std::size_t>(static_cast<const char*>(nul) - (archive + namePosition));
        if (nameLength > kLongestStoredName) {
          failure = kNameTooLong;
        } else {
          std::memcpy(entryName, archive + namePosition, nameLength);
        }
      }
    } else {
      WriteValue(AsSigned(nameWord), list);
      std::memcpy(entryName, kFallbackNamePrefix, sizeof kFallbackNamePrefix - 1);
      nameLength = sizeof kFallbackNamePrefix - 1;
      FormatHex(static_cast<uint32_t>(index), entryName + nameLength);
      nameLength += kHexDigitCount;
    }
    std::fputc(kFieldSeparator, list);

    if (failure == nullptr) {
      std::memcpy(entryName + nameLength, extension, kEntryExtensionLength);
      nameLength += kEntryExtensionLength;
      entryName[nameLength] = '\0';
      WriteListedName(list, entryName, nameLength);
      std::fputc(kFieldSeparator, list);
      std::printf("    > %s\n", entryName);
      if (dataSize > 0 && static_cast<int64_t>(dataOffset) + dataSize > length) {
        failure = kDataPastEnd;
      } else if (!PlaceText(path, cut + 1, entryName, nameLength)) {
        failure = kPathTooLong;
      } else if (!NameStaysInFolder(entryName, nameLength)) {
        failure = kEntryNotCreated;
      } else {
        // An empty entry's offset is bounded by nothing: form no pointer from it.
        const char* data = dataSize > 0 ? archive + dataOffset : archive;
        failure = WriteEntryFile(path, cut, data, dataSize);
      }
    }
    if (failure != nullptr) {
      // The list keeps the marker, and the failed entry's line no end.
      std::puts(failure);
      stop = true;
    } else {
      WriteLineEnd(list);
    }
  }
  return !stop;
}

// Bytes that the entries' files would take: the sum of every data range
// that lies within the archive.
int64_t MeasureEntryData(const char* archive, int32_t length) {
  const int32_t entryCount = AsSigned(LoadWord(archive + kEntryCountOffset));
  int64_t total = 0;
  for (int32_t index = 0; index < entryCount; ++index) {
    const char* record = archive + kHeaderSize + static_cast<int64_t>(index) * kEntryRecordSize;
    const uint32_t dataOffset = LoadWord(record + kRecordDataOffsetOffset);
    const int32_t dataSize = AsSigned(LoadWord(record + kRecordDataSizeOffset));
    if (dataSize > 0 && static_cast<int64_t>(dataOffset) + dataSize <= length) total += dataSize;
  }
  return total;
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

}  // namespace

void ExtractFile(char* path) {
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) {
    std::puts(kCouldNotOpen);
    return;
  }
  if (!StartsWithMagic(file)) {
    std::fclose(file);
    std::puts(kNotAnArchive);
    return;
  }
  char* archive = nullptr;
  int32_t length = 0;
  if (!LoadArchive(file, MeasureStream(file), archive, length)) return;
  if (length < kHeaderSize) {
    std::puts(kShortHeader);
    FreeBuffer(archive, length);
    return;
  }
  const int32_t entryCount = AsSigned(LoadWord(archive + kEntryCountOffset));
  if (entryCount > 0 && kHeaderSize + static_cast<int64_t>(entryCount) * kEntryRecordSize > length) {
    std::puts(kShortTable);
    FreeBuffer(archive, length);
    return;
  }

  // The text from the cut on is the extension that the compactor appends
  // again; a '.' in a folder's name is no extension.
  const std::size_t pathLength = std::strlen(path);
  const std::size_t cut = FindCut(path, pathLength);
  char extension[kPathBufferSize];
  const std::size_t extensionLength = pathLength - cut;
  std::memcpy(extension, path + cut, extensionLength);
  if (cut + 1 + (sizeof kOrderListName - 1) > kLongestPath) {
    std::puts(kFolderTooLong);
    FreeBuffer(archive, length);
    return;
  }
  path[cut] = '\0';
  // Records may share data, so a small archive can ask for far more bytes
  // than it holds: nothing is begun that the disk cannot take.
  const int64_t needed = MeasureEntryData(archive, length);
  const int64_t free = MeasureFreeSpace(path);
  if (free >= 0 && needed > free) {
    std::printf(kNoRoom, static_cast<long long>(needed), static_cast<long long>(free));
    FreeBuffer(archive, length);
    return;
  }
  MakeFolder(path);
  path[cut] = '/';
  PlaceText(path, cut + 1, kOrderListName, sizeof kOrderListName - 1);

  std::FILE* list = CreateInFolder(path, cut);
  if (list == nullptr) {
    std::puts(kListNotCreated);
    FreeBuffer(archive, length);
    return;
  }
  ListHead head;
  MakeOrderListHead(extension, extensionLength, archive, &head);
  WriteMarkedHead(list, head);
  std::printf("    Extracting:\n\n");
  const bool extracted = ExtractEntries(archive, length, path, cut, list);
  FreeBuffer(archive, length);
  bool listWritten = extracted ? FinishList(list, head) : std::fflush(list) == 0 && std::ferror(list) == 0;
  if (std::fclose(list) != 0) listWritten = false;
  if (!listWritten) std::puts(kListNotWritten);
}
