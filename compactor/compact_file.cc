#include "compactor/compact_file.h"

#include <cstdio>
#include <cstring>

#include "compactor/listed_files.h"
#include "model/archive/archive_assembly.h"
#include "model/archive/archive_path.h"
#include "model/archive/archive_plan.h"
#include "model/format/list_problem_text.h"
#include "model/format/order_list_format.h"
#include "model/format/order_list_reading.h"
#include "model/buffers/path_buffer.h"
#include "model/system/archive_lock.h"
#include "model/front_end/archive_output.h"
#include "model/buffers/byte_buffer.h"
#include "model/system/platform.h"

namespace {

constexpr char kFolderTooLong[] = "    Error: The folder path is too long";
// Each of these three takes the order list's name.
constexpr char kListNotOpened[] = "    Error: Could not open \"%s\"\n";
constexpr char kListNotRead[] = "    Error: Could not read \"%s\"\n";
constexpr char kListInUse[] = "    Error: The folder is being extracted, \"%s\" is in use\n";
constexpr char kArchivePathTooLong[] = "    Error: The archive path is too long";
constexpr char kNotCreated[] = "    Error: Could not create .pzk file";
constexpr char kNotInspected[] = "    Error: Could not check the existing .pzk file";
constexpr char kArchiveInUse[] = "    Error: The .pzk file is in use by another program";
constexpr char kFolderMoved[] = "    Error: The folder was moved while it was packed";
constexpr char kNoScratch[] = "    Error: Could not create a scratch file for the rewrite in place";
constexpr char kListedPathTooLong[] = "    Error: The path of a listed file is too long";
constexpr char kNoMemory[] = "    Error: Not enough memory to pack the archive";
constexpr char kFileNotOpened[] = "      Error: Could not open file";
constexpr char kFileNotRead[] = "      Error: Could not read the whole file";
constexpr char kTooLarge[] = "    Error: The archive would be larger than 2147483647 bytes";
constexpr char kNotWritten[] = "    Error: Could not write .pzk file";
constexpr char kDamaged[] =
    "    Error: Could not write .pzk file in place, the archive is damaged";
constexpr char kLeftUnchanged[] = "    Packing stopped, the archive was left unchanged";

// Why a folder stops before its files are packed.
enum class EarlyStop {
  kNone,
  kListRefused,  // the order list does not read; its reading tells why
  kListNotRead,
  kArchivePathTooLong,
  kNotCreated,
  kNotWritable,
  kNotInspected,
  kNoScratch,
  kArchiveInUse,
  kFolderMoved,
  kListedPathTooLong,
  kTooLarge,  // the listed files' sizes pass the format's limit
  kNoMemory,  // no room to hold the order list
};

struct EarlyFailure {
  EarlyStop stop;
  ListReading reading;  // for kListRefused
};

// The order list reading's outcome, or the read error that an early end of
// the list was in truth.
EarlyFailure ListFailure(std::FILE* list, const ListReading& reading) {
  if (std::ferror(list) != 0) return {EarlyStop::kListNotRead, reading};
  if (reading.problem == ListProblem::kNoMemory) return {EarlyStop::kNoMemory, reading};
  return {reading.problem == ListProblem::kNone ? EarlyStop::kNone : EarlyStop::kListRefused, reading};
}

EarlyStop PrescanStop(PlanProblem problem) {
  switch (problem) {
    case PlanProblem::kListedPathTooLong: return EarlyStop::kListedPathTooLong;
    case PlanProblem::kTooLarge: return EarlyStop::kTooLarge;
    // A file that cannot be read now stops the packing at its entry.
    case PlanProblem::kNone:
    case PlanProblem::kFileNotReadable: return EarlyStop::kNone;
  }
  return EarlyStop::kNone;
}

EarlyStop OutputStop(OutputProblem problem) {
  switch (problem) {
    case OutputProblem::kNone: return EarlyStop::kNone;
    case OutputProblem::kNotWritable: return EarlyStop::kNotWritable;
    case OutputProblem::kNotInspected: return EarlyStop::kNotInspected;
    case OutputProblem::kNoScratch: return EarlyStop::kNoScratch;
    case OutputProblem::kInUse: return EarlyStop::kArchiveInUse;
    case OutputProblem::kPathTooLong: return EarlyStop::kArchivePathTooLong;
    case OutputProblem::kNotCreated: return EarlyStop::kNotCreated;
  }
  return EarlyStop::kNotCreated;
}

// True when the user is told too that the archive was not touched: when
// one stands there and is kept though the folder could be packed, and when
// listed files cannot be packed, as for every stop among them. A list that
// cannot be packed, or an archive that cannot be created where there is
// none, is its one line.
bool KeepsAnArchive(EarlyStop stop) {
  return stop == EarlyStop::kListNotRead || stop == EarlyStop::kNotWritable || stop == EarlyStop::kNotInspected ||
         stop == EarlyStop::kNoScratch || stop == EarlyStop::kArchiveInUse || stop == EarlyStop::kFolderMoved ||
         stop == EarlyStop::kListedPathTooLong || stop == EarlyStop::kTooLarge || stop == EarlyStop::kNoMemory;
}

// Prints the failure of a folder that stops before its files are packed.
void ReportEarlyFailure(const EarlyFailure& failure) {
  switch (failure.stop) {
    case EarlyStop::kListRefused: std::printf("    Error: %s\n", DescribeListProblem(failure.reading).c_str()); break;
    case EarlyStop::kListNotRead: std::printf(kListNotRead, kOrderListName); break;
    case EarlyStop::kArchivePathTooLong: std::puts(kArchivePathTooLong); break;
    case EarlyStop::kNotInspected: std::puts(kNotInspected); break;
    case EarlyStop::kNoScratch: std::puts(kNoScratch); break;
    case EarlyStop::kArchiveInUse: std::puts(kArchiveInUse); break;
    case EarlyStop::kFolderMoved: std::puts(kFolderMoved); break;
    case EarlyStop::kListedPathTooLong: std::puts(kListedPathTooLong); break;
    case EarlyStop::kTooLarge: std::puts(kTooLarge); break;
    case EarlyStop::kNoMemory: std::puts(kNoMemory); break;
    case EarlyStop::kNone:  // not reported: the caller goes on
    case EarlyStop::kNotCreated:
    case EarlyStop::kNotWritable: std::puts(kNotCreated); break;
  }
  if (KeepsAnArchive(failure.stop)) std::puts(kLeftUnchanged);
}

const char* AssemblyLine(AssemblyProblem problem) {
  switch (problem) {
    case AssemblyProblem::kNoMemory: return kNoMemory;
    case AssemblyProblem::kFileNotOpened: return kFileNotOpened;
    case AssemblyProblem::kFileNotRead: return kFileNotRead;
    case AssemblyProblem::kTooLarge: return kTooLarge;
    case AssemblyProblem::kNone:  // a commit that failed after a whole archive
    case AssemblyProblem::kNotWritten: return kNotWritten;
  }
  return kNotWritten;
}

// Holds the folder of the archive `target` and opens its output there. That
// folder must hold the packed one under its name, unless the archive is a
// link that leads elsewhere: a swap of a folder above the packed one since
// it was held is met by holding again, and one that goes on is told.
EarlyStop OpenOutputBeside(const HeldFolder& folder, const char* target, const char* extension,
                           ArchiveOutput* output) {
  // The archive is named after the folder's own name (for "." or ".." too).
  const char* slash = std::strrchr(target, '/');
  const char* leaf = slash != nullptr ? slash + 1 : target;
  const std::size_t nameLength = std::strlen(leaf) - std::strlen(extension);
  char name[kPathBufferSize];
  std::memcpy(name, leaf, nameLength);
  name[nameLength] = '\0';
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const OutputProblem held = HoldArchiveOutput(target, output);
    if (held != OutputProblem::kNone) return OutputStop(held);
    if (output->followed || HoldsFolderAt(output->folder, name, folder)) {
      const EarlyStop stop = OutputStop(OpenHeldArchiveOutput(output));
      if (stop != EarlyStop::kNone) AbandonArchiveOutput(output);
      return stop;
    }
    AbandonArchiveOutput(output);
  }
  return EarlyStop::kFolderMoved;
}

// Packs the held folder whose path `path` holds, `folderEnd` bytes, from
// its order list, open and locked as `list`, which it closes. The lock is
// held until the archive is in place: no extraction can rewrite the files
// meanwhile. Returns true when it failed.
bool PackHeldFolder(const HeldFolder& folder, const char* path, std::size_t folderEnd, std::FILE* list) {
  char extension[kPathBufferSize];
  char target[kPathBufferSize];
  EarlyFailure failure = ListFailure(list, {ReadExtensionLine(list, extension, sizeof extension), 1, {}, 0, false});
  if (failure.stop == EarlyStop::kNone && !MakeArchivePath(path, folderEnd, extension, target)) {
    failure.stop = EarlyStop::kArchivePathTooLong;
  }
  PackingPlan plan;
  if (failure.stop == EarlyStop::kNone) failure = ListFailure(list, ReadOrderList(list, &plan));
  ListedFiles files;
  StartListedFiles(&plan, &folder, path, folderEnd, &files);
  if (failure.stop == EarlyStop::kNone) failure.stop = PrescanStop(PrescanListedFiles(&files));
  // Only a folder that can be packed, as far as the list and the sizes of
  // its files tell, gets a file made for its archive.
  ArchiveOutput output;
  if (failure.stop == EarlyStop::kNone) failure.stop = OpenOutputBeside(folder, target, extension, &output);
  if (failure.stop != EarlyStop::kNone) {
    ReportEarlyFailure(failure);
    std::fclose(list);
    return true;
  }

  char* buffer = nullptr;
  int32_t bufferLength = 0;
  CommitResult result = CommitResult::kUnchanged;
  AssemblyProblem problem = AssembleArchive(plan, ListedFileSources(&files), output.stream, buffer, bufferLength);
  if (problem == AssemblyProblem::kNone) {
    result = CommitArchiveOutput(&output, buffer, static_cast<std::size_t>(bufferLength));
    // A commit that leaves the old archive could not write the new one.
    if (result == CommitResult::kUnchanged) problem = AssemblyProblem::kNotWritten;
  } else {
    AbandonArchiveOutput(&output);
  }
  FreeBuffer(buffer, bufferLength);
  std::fclose(list);
  if (problem != AssemblyProblem::kNone) std::puts(AssemblyLine(problem));
  if (result == CommitResult::kDamaged) std::puts(kDamaged);
  if (result == CommitResult::kUnchanged) std::puts(kLeftUnchanged);
  return result != CommitResult::kReplaced;
}

}  // namespace

bool CompactFile(char* path) {
  const std::size_t folderEnd = FindFolderEnd(path);
  if (!FitsPathBuffer(folderEnd + 1, sizeof kOrderListName - 1)) {
    std::puts(kFolderTooLong);
    return true;
  }
  // Every file of the folder is reached from here on through the folder
  // opened now: nothing that is renamed or swapped meanwhile can change it.
  HeldFolder folder;
  std::FILE* list = HoldFolder(path, folderEnd, &folder) ? OpenInFolder(folder, kOrderListName, nullptr) : nullptr;
  bool failed = true;
  if (list == nullptr) {
    std::printf(kListNotOpened, kOrderListName);
  } else if (!ShareLock(list)) {
    std::printf(kListInUse, kOrderListName);
    std::fclose(list);
  } else {
    failed = PackHeldFolder(folder, path, folderEnd, list);
  }
  ReleaseFolder(&folder);
  return failed;
}
