#include "extractor/extract_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "model/format/archive_layout.h"
#include "model/format/archive_path.h"
#include "model/format/archive_reading.h"
#include "model/format/entry_naming.h"
#include "model/format/name_rules.h"
#include "model/format/order_list_format.h"
#include "model/format/order_list_writing.h"
#include "model/format/path_buffer.h"
#include "model/platform/platform.h"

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
constexpr char kListInUse[] = "    Error: The folder is being packed, \"00_OrderList.txt\" is in use";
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

// The text for a problem of the whole archive.
const char* ArchiveFailure(ReadProblem problem) {
  switch (problem) {
    case ReadProblem::kNotOpened: return kCouldNotOpen;
    case ReadProblem::kNotAnArchive: return kNotAnArchive;
    case ReadProblem::kTooLarge: return kTooLarge;
    case ReadProblem::kNoMemory: return kNoMemory;
    case ReadProblem::kShortHeader: return kShortHeader;
    case ReadProblem::kShortTable: return kShortTable;
    default: return kCouldNotRead;
  }
}

// The text for a stop at one entry, before its file is created.
const char* EntryFailure(EntryStop stop) {
  switch (stop) {
    case EntryStop::kNone: return nullptr;
    case EntryStop::kNamePastEnd: return kNamePastEnd;
    case EntryStop::kNameTooLong: return kNameTooLong;
    case EntryStop::kDataPastEnd: return kDataPastEnd;
    case EntryStop::kNameLeavesFolder:
    case EntryStop::kNameReserved: return kEntryNotCreated;
    default: return kEntryNotRead;
  }
}

// Copies the entry's data into its file at `path`. Returns the failure
// text, or nullptr.
const char* WriteEntryFile(ArchiveReader* reader, const EntryRecord& entry, const HeldFolder& folder,
                           const char* path, std::size_t folderEnd) {
  std::FILE* file = CreateInFolder(folder, path, folderEnd);
  if (file == nullptr) return kEntryNotCreated;
  CopyResult result = CopyEntryData(reader, entry, file);
  if (std::fclose(file) != 0 && result == CopyResult::kCopied) result = CopyResult::kTargetFailed;
  if (result == CopyResult::kCopied) return nullptr;
  // A cut-off file must not pass for the entry.
  (void)RemoveInFolder(folder, path, folderEnd);
  return result == CopyResult::kSourceFailed ? kEntryNotRead : kEntryNotWritten;
}

// Extracts one entry: its line in the list, its console line, its file.
// Returns the failure text, or nullptr.
const char* ExtractEntry(ArchiveReader* reader, const EntryRecord& entry, const HeldFolder& folder, char* path,
                         std::size_t folderEnd, std::FILE* list) {
  WriteEntryType(list, entry.type);
  EntryName name;
  NameEntry(reader, entry, &name);
  if (name.named) {
    WriteNamedCreationType(list);
  } else {
    WriteCreationType(list, entry.nameWord);
  }
  if (!name.known) return EntryFailure(name.stop);
  WriteFileName(list, name.text, name.length);
  std::printf("    > %s\n", name.text);
  if (name.stop == EntryStop::kDataPastEnd) return kDataPastEnd;
  if (!PlaceText(path, folderEnd + 1, name.text, name.length)) return kPathTooLong;
  if (name.stop != EntryStop::kNone) return EntryFailure(name.stop);
  return WriteEntryFile(reader, entry, folder, path, folderEnd);
}

// Extracts the entries in table order; stops at the first entry that
// fails, whose line then keeps no line end. Returns its failure text, or
// nullptr when all were extracted.
const char* ExtractEntries(ArchiveReader* reader, const HeldFolder& folder, char* path, std::size_t folderEnd,
                           std::FILE* list) {
  for (int32_t index = 0; index < reader->entryCount; ++index) {
    const EntryRecord entry = RecordAt(*reader, index);
    if (const char* failure = ExtractEntry(reader, entry, folder, path, folderEnd, list)) return failure;
    WriteLineEnd(list);
  }
  return nullptr;
}

// Makes and holds the folder and creates the order list for the archive
// whose path `path` holds, and fills `head`. Returns the failure text, or
// nullptr. `noRoom` receives the bytes needed and free when the disk is too
// small.
const char* StartFolder(const ArchiveReader& reader, char* path, std::size_t* folderEnd, HeldFolder* folder,
                        ListHead* head, std::FILE** list, int64_t noRoom[2]) {
  // The text from the folder end on is the extension that the compactor
  // appends again; a '.' in a folder's name is no extension.
  const std::size_t pathLength = std::strlen(path);
  *folderEnd = FindArchiveFolderEnd(path, pathLength);
  if (*folderEnd + 1 + (sizeof kOrderListName - 1) > kLongestPath) return kFolderTooLong;
  MakeListHead(path + *folderEnd, pathLength - *folderEnd, reader.header, head);
  path[*folderEnd] = '\0';
  // Records may share data, so a small archive can ask for far more bytes
  // than it holds: nothing is begun that the disk cannot take.
  noRoom[0] = MeasureEntryData(reader);
  noRoom[1] = MeasureFreeSpace(path);
  if (noRoom[1] >= 0 && noRoom[0] > noRoom[1]) return kNoRoom;
  MakeFolder(path);
  // Every file is made through the folder opened now, so that a rename or
  // a swap of its path meanwhile sends none of them elsewhere.
  const bool held = HoldFolder(path, *folderEnd, folder);
  path[*folderEnd] = '/';
  PlaceText(path, *folderEnd + 1, kOrderListName, sizeof kOrderListName - 1);
  // Locked before it is cut, so that a packing of this folder that has
  // begun finishes from the old files, and one that begins later waits.
  bool busy = false;
  *list = held ? CreateLockedInFolder(*folder, path, *folderEnd, &busy) : nullptr;
  if (busy) return kListInUse;
  return *list == nullptr ? kListNotCreated : nullptr;
}

}  // namespace

void ExtractFile(char* path) {
  ArchiveReader reader;
  const ReadProblem problem = OpenArchive(path, &reader);
  if (problem != ReadProblem::kNone) {
    std::puts(ArchiveFailure(problem));
    return;
  }
  std::size_t folderEnd = 0;
  HeldFolder folder{kNoFolder};
  ListHead head;
  std::FILE* list = nullptr;
  int64_t noRoom[2];
  if (const char* failure = StartFolder(reader, path, &folderEnd, &folder, &head, &list, noRoom)) {
    ReleaseFolder(&folder);
    CloseArchive(&reader);
    if (failure == kNoRoom) {
      std::printf(kNoRoom, static_cast<long long>(noRoom[0]), static_cast<long long>(noRoom[1]));
    } else {
      std::puts(failure);
    }
    return;
  }
  WriteMarkedHead(list, head);
  std::printf("    Extracting:\n\n");
  const char* failure = ExtractEntries(&reader, folder, path, folderEnd, list);
  CloseArchive(&reader);
  if (failure != nullptr) std::puts(failure);
  bool listWritten = failure == nullptr ? FinishList(list, head)
                                         : std::fflush(list) == 0 && std::ferror(list) == 0;
  if (std::fclose(list) != 0) {
    // A close that fails may have lost writes before it: a finished list
    // must not pass for a complete one.
    if (failure == nullptr && listWritten) {
      PlaceText(path, folderEnd + 1, kOrderListName, sizeof kOrderListName - 1);
      MarkListUnfinished(folder, path, folderEnd);
    }
    listWritten = false;
  }
  ReleaseFolder(&folder);
  if (!listWritten) std::puts(kListNotWritten);
}
