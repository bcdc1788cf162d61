#include "extractor/extract_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "model/format/archive_layout.h"
#include "model/archive/archive_path.h"
#include "model/archive/archive_reading.h"
#include "model/archive/entry_file_writing.h"
#include "model/archive/extracted_folder.h"
#include "model/format/name_rules.h"
#include "model/format/order_list_format.h"
#include "model/archive/order_list_writing.h"
#include "model/format/order_list_lines.h"
#include "model/buffers/path_buffer.h"
#include "model/system/archive_lock.h"
#include "model/system/platform.h"

namespace {

constexpr char kCouldNotOpen[] = "    Error: Could not open file";
constexpr char kArchiveInUse[] = "    Error: The file is in use by another program";
constexpr char kNotAnArchive[] = "    Error: The file is not a valid .pzk ( DOR) file";
constexpr char kCouldNotRead[] = "    Error: Could not read the whole file";
constexpr char kTooLarge[] = "    Error: The file is too large for a .pzk ( DOR) file";
constexpr char kNoMemory[] = "    Error: Not enough memory to load the file";
constexpr char kShortHeader[] = "    Error: The file is shorter than the .pzk ( DOR) header";
constexpr char kShortTable[] = "    Error: The entry table runs past the end of the file";
constexpr char kFolderTooLong[] = "    Error: The folder path is too long";
// Each of these three takes the order list's name.
constexpr char kListNotCreated[] = "    Error: Could not create \"%s\"\n";
constexpr char kListNotWritten[] = "    Error: Could not write \"%s\"\n";
constexpr char kListInUse[] = "    Error: The folder is being packed, \"%s\" is in use\n";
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

// Why the folder for an archive is not begun.
enum class FolderProblem { kNone, kFolderTooLong, kNoRoom, kListInUse, kListNotCreated };

struct FolderFailure {
  FolderProblem problem;
  int64_t needed;     // for kNoRoom: the bytes that the entries need
  int64_t available;  // and those that the disk has free
};

// Why the extraction stops at an entry.
enum class EntryProblem {
  kNone,
  kNotCreated,
  kNotWritten,
  kNotRead,
  kNamePastEnd,
  kNameTooLong,
  kDataPastEnd,
  kPathTooLong,
  kNoMemory,  // no room for the entries: none is extracted
};

// The extraction's problem for a stop that the entry's name or data give.
EntryProblem ProblemOf(EntryStop stop) {
  switch (stop) {
    case EntryStop::kNone: return EntryProblem::kNone;
    case EntryStop::kNamePastEnd: return EntryProblem::kNamePastEnd;
    case EntryStop::kNameTooLong: return EntryProblem::kNameTooLong;
    case EntryStop::kDataPastEnd: return EntryProblem::kDataPastEnd;
    case EntryStop::kNameLeavesFolder:
    case EntryStop::kNameReserved: return EntryProblem::kNotCreated;
    case EntryStop::kNotRead: return EntryProblem::kNotRead;
  }
  return EntryProblem::kNotRead;
}

constexpr char kSameFile[] = "      Warning: same file as entry %d, whose data this replaces\n";

// The extraction's problem for a file that could not be written.
EntryProblem ProblemOf(EntryFileProblem problem) {
  switch (problem) {
    case EntryFileProblem::kNone: return EntryProblem::kNone;
    case EntryFileProblem::kNotCreated: return EntryProblem::kNotCreated;
    case EntryFileProblem::kNotWritten: return EntryProblem::kNotWritten;
    case EntryFileProblem::kNotRead: return EntryProblem::kNotRead;
  }
  return EntryProblem::kNotWritten;
}

// Extracts one entry's file and tells it on the console. A file of several
// entries is written once, by the first of them under its name, with the
// data of the one that the folder keeps; the later ones are told. The
// folder's path is `folderEnd` bytes long.
EntryProblem ExtractEntryFile(ArchiveReader* reader, const ExtractedFolder& extracted, const ExtractedEntry& entry,
                              const HeldFolder& folder, std::size_t folderEnd) {
  if (!entry.known) return ProblemOf(entry.stop);
  std::printf("    > %s\n", entry.name.c_str());
  if (entry.stop == EntryStop::kDataPastEnd) return EntryProblem::kDataPastEnd;
  if (!FitsPathBuffer(folderEnd + 1, entry.name.size())) return EntryProblem::kPathTooLong;
  if (entry.stop != EntryStop::kNone) return ProblemOf(entry.stop);
  if (entry.sharesFileWith != kNoEntry) {
    std::printf(kSameFile, entry.sharesFileWith);
    // Written already with the data that stay, unless a file that the
    // model took for unwritable was written on the way.
    if (extracted.entries[static_cast<std::size_t>(entry.sharesFileWith)].keeper == entry.keeper) {
      return EntryProblem::kNone;
    }
  }
  const ExtractedEntry& keeper = extracted.entries[static_cast<std::size_t>(entry.keeper)];
  return ProblemOf(WriteEntryFileInFolder(reader, keeper.record, folder, entry.name.c_str()));
}

// Extracts the entries in table order; stops at the first entry that
// fails, whose line is cut where it stopped, and returns its problem.
EntryProblem ExtractEntries(ArchiveReader* reader, const ExtractedFolder& extracted, const HeldFolder& folder,
                            std::size_t folderEnd, std::FILE* list) {
  for (const ExtractedEntry& entry : extracted.entries) {
    const EntryProblem problem = ExtractEntryFile(reader, extracted, entry, folder, folderEnd);
    const LineExtent extent = problem == EntryProblem::kNone ? LineExtent::kWhole
                              : entry.known                  ? LineExtent::kUpToFileName
                                                             : LineExtent::kUpToCreationType;
    WriteEntryLine(list, {entry.record.type, entry.named, entry.record.nameWord, entry.name.data(), entry.name.size()},
                   extent);
    if (problem != EntryProblem::kNone) return problem;
  }
  return EntryProblem::kNone;
}

// Makes and holds the folder and creates the order list for the archive
// whose path `path` holds, and fills `head`; `path` becomes the folder's.
FolderFailure StartFolder(const ArchiveReader& reader, char* path, std::size_t* folderEnd, HeldFolder* folder,
                          ListHead* head, std::FILE** list) {
  // The text from the folder end on is the extension that the compactor
  // appends again; a '.' in a folder's name is no extension.
  const std::size_t pathLength = std::strlen(path);
  *folderEnd = FindArchiveFolderEnd(path, pathLength);
  if (*folderEnd + 1 + (sizeof kOrderListName - 1) > kLongestPath) return {FolderProblem::kFolderTooLong, 0, 0};
  MakeListHead(path + *folderEnd, pathLength - *folderEnd, reader.header, head);
  path[*folderEnd] = '\0';
  // Records may share data, so a small archive can ask for far more bytes
  // than it holds: nothing is begun that the disk cannot take.
  const int64_t needed = MeasureEntryData(reader);
  const int64_t available = MeasureFreeSpace(path);
  if (available >= 0 && needed > available) return {FolderProblem::kNoRoom, needed, available};
  // Every file is made through the folder opened now, so that a rename or
  // a swap of its path meanwhile sends none of them elsewhere. A folder
  // that cannot be made or held is told as the list that cannot be created
  // in it.
  const bool held = MakeFolder(path) && HoldFolder(path, *folderEnd, folder);
  // Locked before it is cut, so that a packing of this folder that has
  // begun finishes from the old files, and one that begins later waits.
  *list = nullptr;
  switch (held ? CreateLockedInFolder(*folder, kOrderListName, list) : LockOutcome::kNotOpened) {
    case LockOutcome::kLocked: return {FolderProblem::kNone, 0, 0};
    case LockOutcome::kBusy: return {FolderProblem::kListInUse, 0, 0};
    case LockOutcome::kNotOpened: return {FolderProblem::kListNotCreated, 0, 0};
  }
  return {FolderProblem::kListNotCreated, 0, 0};
}

// The line for a problem of the whole archive.
const char* ArchiveLine(ReadProblem problem) {
  switch (problem) {
    case ReadProblem::kNotOpened: return kCouldNotOpen;
    case ReadProblem::kInUse: return kArchiveInUse;
    case ReadProblem::kNotAnArchive: return kNotAnArchive;
    case ReadProblem::kTooLarge: return kTooLarge;
    case ReadProblem::kNoMemory: return kNoMemory;
    case ReadProblem::kShortHeader: return kShortHeader;
    case ReadProblem::kShortTable: return kShortTable;
    // The others are met at an entry, after the archive is open.
    case ReadProblem::kNone:
    case ReadProblem::kReadError:
    case ReadProblem::kNamePastEnd:
    case ReadProblem::kNameTooLong:
    case ReadProblem::kDataPastEnd: return kCouldNotRead;
  }
  return kCouldNotRead;
}

void ReportFolderFailure(const FolderFailure& failure) {
  switch (failure.problem) {
    case FolderProblem::kFolderTooLong: std::puts(kFolderTooLong); break;
    case FolderProblem::kNoRoom:
      std::printf(kNoRoom, static_cast<long long>(failure.needed), static_cast<long long>(failure.available));
      break;
    case FolderProblem::kListInUse: std::printf(kListInUse, kOrderListName); break;
    case FolderProblem::kNone:  // not reported: the extraction goes on
    case FolderProblem::kListNotCreated: std::printf(kListNotCreated, kOrderListName); break;
  }
}

const char* EntryLine(EntryProblem problem) {
  switch (problem) {
    case EntryProblem::kNotCreated: return kEntryNotCreated;
    case EntryProblem::kNotWritten: return kEntryNotWritten;
    case EntryProblem::kNamePastEnd: return kNamePastEnd;
    case EntryProblem::kNameTooLong: return kNameTooLong;
    case EntryProblem::kDataPastEnd: return kDataPastEnd;
    case EntryProblem::kPathTooLong: return kPathTooLong;
    case EntryProblem::kNoMemory: return kNoMemory;
    case EntryProblem::kNone:  // not reported: every entry was extracted
    case EntryProblem::kNotRead: return kEntryNotRead;
  }
  return kEntryNotRead;
}

}  // namespace

bool ExtractFile(char* path) {
  ArchiveReader reader;
  const ReadProblem problem = OpenArchive(path, &reader);
  if (problem != ReadProblem::kNone) {
    std::puts(ArchiveLine(problem));
    return true;
  }
  std::size_t folderEnd = 0;
  HeldFolder folder;
  ListHead head;
  std::FILE* list = nullptr;
  const FolderFailure started = StartFolder(reader, path, &folderEnd, &folder, &head, &list);
  if (started.problem != FolderProblem::kNone) {
    ReleaseFolder(&folder);
    CloseArchive(&reader);
    ReportFolderFailure(started);
    return true;
  }
  WriteMarkedHead(list, head);
  std::printf("    Extracting:\n\n");
  ExtractedFolder entries;
  const EntryProblem failure = ReadExtractedFolder(&reader, &entries)
                                   ? ExtractEntries(&reader, entries, folder, folderEnd, list)
                                   : EntryProblem::kNoMemory;
  CloseArchive(&reader);
  const bool extracted = failure == EntryProblem::kNone;
  if (!extracted) std::puts(EntryLine(failure));
  bool listWritten = extracted ? FinishList(list, head) : FlushList(list);
  if (std::fclose(list) != 0) {
    // A close that fails may have lost writes before it: a finished list
    // must not pass for a complete one. One that cannot be marked so is
    // removed; should that fail too, nothing more can be done from here.
    if (extracted && listWritten && !MarkListUnfinished(folder)) (void)RemoveInFolder(folder, kOrderListName);
    listWritten = false;
  }
  ReleaseFolder(&folder);
  if (!listWritten) std::printf(kListNotWritten, kOrderListName);
  return !extracted || !listWritten;
}
