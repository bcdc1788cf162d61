#include "compactor/compact_file.h"

#include <cstdio>
#include <cstring>

#include "compactor/archive_assembly.h"
#include "compactor/archive_output.h"
#include "model/format/archive_path.h"
#include "model/format/list_problem_text.h"
#include "model/format/order_list_format.h"
#include "model/format/order_list_reading.h"
#include "model/format/path_buffer.h"
#include "model/platform/byte_buffer.h"
#include "model/platform/platform.h"

namespace {

constexpr char kFolderTooLong[] = "    Error: The folder path is too long";
constexpr char kListNotOpened[] = "    Error: Could not open \"00_OrderList.txt\"";
constexpr char kListNotRead[] = "    Error: Could not read \"00_OrderList.txt\"";
constexpr char kListInUse[] = "    Error: The folder is being extracted, \"00_OrderList.txt\" is in use";
constexpr char kArchivePathTooLong[] = "    Error: The archive path is too long";
constexpr char kNotCreated[] = "    Error: Could not create .pzk file";
constexpr char kNotInspected[] = "    Error: Could not check the existing .pzk file";
constexpr char kNoScratch[] = "    Error: Could not create a scratch file for the rewrite in place";
constexpr char kDamaged[] =
    "    Error: Could not write .pzk file in place, the archive is damaged";
constexpr char kLeftUnchanged[] = "    Packing stopped, the archive was left unchanged";

// Prints why the list cannot be packed, or the read error that an early
// end of it was in truth; true when there was either.
bool ReportListFailure(std::FILE* list, const ListReading& reading) {
  if (std::ferror(list) != 0) {
    std::puts(kListNotRead);
    std::puts(kLeftUnchanged);
    return true;
  }
  if (reading.problem == ListProblem::kNone) return false;
  std::printf("    Error: %s\n", DescribeListProblem(reading).c_str());
  return true;
}

const char* OutputFailure(OutputProblem problem) {
  switch (problem) {
    case OutputProblem::kNone: return nullptr;
    case OutputProblem::kNotInspected: return kNotInspected;
    case OutputProblem::kNoScratch: return kNoScratch;
    default: return kNotCreated;
  }
}

// Prints the failure of a folder that stops before its files are packed.
// A list that cannot be packed, or an archive that cannot be created where
// there is none, is its one line; after any other problem of the output
// the user is told too that the archive was not touched.
void ReportEarlyFailure(const char* failure, OutputProblem problem) {
  std::puts(failure);
  if (problem != OutputProblem::kNone && problem != OutputProblem::kNotCreated) std::puts(kLeftUnchanged);
}

// Packs the held folder whose path `path` holds up to `folderEnd`, from
// its order list, open and locked as `list`, which it closes. The lock is
// held until the archive is in place: no extraction can rewrite the files
// meanwhile.
void PackHeldFolder(const HeldFolder& folder, char* path, std::size_t folderEnd, std::FILE* list) {
  char extension[kPathBufferSize];
  char target[kPathBufferSize];
  ArchiveOutput output;
  if (ReportListFailure(list, {ReadExtensionLine(list, extension, sizeof extension), 1, {}, 0, false})) {
    std::fclose(list);
    return;
  }
  const char* failure = nullptr;
  OutputProblem problem = OutputProblem::kNone;
  if (!MakeArchivePath(path, folderEnd, extension, target)) {
    failure = kArchivePathTooLong;
  } else {
    problem = OpenArchiveOutput(target, &output);
    failure = OutputFailure(problem);
  }
  if (failure != nullptr) {
    ReportEarlyFailure(failure, problem);
    std::fclose(list);
    return;
  }
  PackingPlan plan;
  if (ReportListFailure(list, ReadOrderList(list, &plan))) {
    AbandonArchiveOutput(&output);
    std::fclose(list);
    return;
  }

  path[folderEnd] = '/';
  char* buffer = nullptr;
  int32_t bufferLength = 0;
  CommitResult result = CommitResult::kUnchanged;
  failure = AssembleArchive(plan, folder, path, folderEnd, output.stream, buffer, bufferLength);
  if (failure == nullptr) {
    result = CommitArchiveOutput(&output, buffer, static_cast<std::size_t>(bufferLength));
    if (result == CommitResult::kDamaged) failure = kDamaged;
    if (result == CommitResult::kUnchanged) failure = kArchiveNotWritten;
  } else {
    AbandonArchiveOutput(&output);
  }
  FreeBuffer(buffer, bufferLength);
  std::fclose(list);
  if (failure != nullptr) std::puts(failure);
  if (result == CommitResult::kUnchanged) std::puts(kLeftUnchanged);
}

}  // namespace

void CompactFile(char* path) {
  const std::size_t folderEnd = FindFolderEnd(path);
  path[folderEnd] = '/';
  if (!PlaceText(path, folderEnd + 1, kOrderListName, sizeof kOrderListName - 1)) {
    path[folderEnd] = '\0';
    std::puts(kFolderTooLong);
    return;
  }
  // Every file of the folder is reached from here on through the folder
  // opened now: nothing that is renamed or swapped meanwhile can change it.
  HeldFolder folder;
  std::FILE* list = HoldFolder(path, folderEnd, &folder) ? OpenInFolder(folder, path, folderEnd, nullptr) : nullptr;
  path[folderEnd] = '\0';
  if (list == nullptr) {
    std::puts(kListNotOpened);
  } else if (!ShareLock(list)) {
    std::puts(kListInUse);
    std::fclose(list);
  } else {
    PackHeldFolder(folder, path, folderEnd, list);
  }
  ReleaseFolder(&folder);
}
