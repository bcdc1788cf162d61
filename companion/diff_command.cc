#include "companion/diff_command.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "companion/command_words.h"
#include "companion/companion_platform.h"
#include "companion/entry_survey.h"
#include "companion/exit_status.h"
#include "companion/finding_report.h"
#include "companion/image_comparison.h"
#include "companion/problem_texts.h"
#include "companion/standard_error.h"
#include "model/format/archive_layout.h"
#include "model/format/archive_path.h"
#include "model/format/archive_reading.h"
#include "model/format/list_problem_text.h"
#include "model/format/name_rules.h"
#include "model/format/order_list_format.h"
#include "model/format/order_list_reading.h"
#include "model/format/packed_image.h"
#include "model/format/path_buffer.h"
#include "model/platform/console_platform.h"
#include "model/platform/platform.h"

namespace {

constexpr int64_t kShownFindings = 100;

const char kUsage[] =
    "Usage: pzk diff FOLDER\n"
    "Compares a folder that the extractor made with the archive that packing it\n"
    "would replace (the folder's path followed by the extension line of its\n"
    "00_OrderList.txt, as the compactor names it): entries whose file changed in\n"
    "size or bytes, listed files that are missing, files that are there but not\n"
    "listed, and header values, types and creation types changed in the order\n"
    "list. When the names and data agree but the archive is in another layout,\n"
    "the fields and fills that packing would change are shown instead.\n"
    "Exit status: 0 when packing would write the same bytes, 1 when it would\n"
    "change the archive (or could not pack), 2 when the folder or its order list\n"
    "cannot be read, or the archive is there but cannot be read as an archive at\n"
    "all.\n";

// What the folder holds, read by the compactor's own rules.
struct PackedFolder {
  char path[kPathBufferSize];  // the folder, then '/' and a name at folderEnd
  std::size_t folderEnd;
  char archive[kPathBufferSize];
  PackedImage image;
  HeldFolder folder;  // every listed file is read through it
  bool unreadable;    // a listed file failed a read: packing would stop there
  std::string listFailure;  // why the order list cannot be packed
};

// Reads the folder's order list and measures its files. Returns nullptr, or
// why the folder cannot be compared.
const char* ReadFolder(const char* folder, PackedFolder* packed) {
  packed->folder.handle = kNoFolder;
  packed->unreadable = false;
  if (!PlaceText(packed->path, 0, folder, std::strlen(folder))) return "the folder path is too long";
  packed->folderEnd = FindFolderEnd(packed->path);
  packed->path[packed->folderEnd] = '/';
  if (!PlaceText(packed->path, packed->folderEnd + 1, kOrderListName, sizeof kOrderListName - 1)) {
    return "the folder path is too long";
  }
  std::FILE* list = HoldFolder(packed->path, packed->folderEnd, &packed->folder)
                         ? OpenInFolder(packed->folder, packed->path, packed->folderEnd, nullptr)
                         : nullptr;
  packed->path[packed->folderEnd] = '\0';
  if (list == nullptr) return "could not open \"00_OrderList.txt\"";
  char extension[kPathBufferSize];
  ListReading reading{ReadExtensionLine(list, extension, sizeof extension), 1, {}, 0, false};
  if (reading.problem == ListProblem::kNone) reading = ReadOrderList(list, &packed->image.plan);
  const bool readFailed = std::ferror(list) != 0;
  std::fclose(list);
  if (readFailed) return "could not read \"00_OrderList.txt\"";
  if (reading.problem != ListProblem::kNone) {
    packed->listFailure = DescribeListProblem(reading);
    return packed->listFailure.c_str();
  }
  if (!MakeArchivePath(packed->path, packed->folderEnd, extension, packed->archive)) {
    return "the archive path is too long or cannot be resolved";
  }
  packed->path[packed->folderEnd] = '/';
  const PlanProblem measured =
      MeasureFiles(packed->image.plan, packed->folder, packed->path, packed->folderEnd, &packed->image.sizes);
  packed->path[packed->folderEnd] = '\0';
  return DescribePlanProblem(measured);
}

std::string ListedName(const PackingPlan& plan, std::size_t index) {
  const ListedEntry& entry = plan.entries[index];
  return std::string(ListedFileName(plan, entry), entry.nameLength);
}

std::string Describe(std::size_t index, const std::string& name) {
  return "entry " + std::to_string(index) + " (" + ShowName(name.data(), name.size()) + ")";
}

// Files of the folder that the order list does not name.
void ReportUnlistedFiles(const PackedFolder& packed, const FindingReport& report) {
  std::vector<std::string> present;
  if (!ListFolderNames(packed.path, &present)) return;
  std::set<std::string> listed;
  for (std::size_t index = 0; index < packed.image.plan.entries.size(); ++index) {
    const std::string name = ListedName(packed.image.plan, index);
    listed.insert(MakeFileKey(name.data(), name.size()));
  }
  listed.insert(MakeFileKey(kOrderListName, sizeof kOrderListName - 1));
  for (const std::string& name : present) {
    if (listed.count(MakeFileKey(name.data(), name.size())) == 0) {
      ReportNote(report, "file %s: not listed, packing leaves it out", ShowName(name.data(), name.size()).c_str());
    }
  }
}

// The header values and the count that the order list changed.
void CompareHeaders(const ArchiveReader& reader, const PackedFolder& packed, FindingReport* report) {
  for (int32_t offset = 0; offset < kHeaderSize; offset += kWordSize) {
    if (offset == kEntryCountOffset || offset == kArchiveSizeOffset) continue;
    const uint32_t was = LoadWord(reader.header + offset);
    const uint32_t becomes = LoadWord(packed.image.plan.header + offset);
    if (was == becomes) continue;
    ReportFinding(report, "header value at 0x%02X: 0x%08" PRIX32 " would become 0x%08" PRIX32,
                  static_cast<unsigned>(offset), was, becomes);
  }
  const int32_t count = reader.entryCount > 0 ? reader.entryCount : 0;
  if (static_cast<std::size_t>(count) != packed.image.plan.entries.size()) {
    ReportFinding(report, "entry count %d would become %lld", count,
                  static_cast<long long>(packed.image.plan.entries.size()));
  }
}

// Entry `index`, listed and in the archive: its name, type, creation type,
// size and bytes. Returns false when its file does not hold the bytes
// that the archive holds at the entry's data offset.
bool CompareEntry(ArchiveReader* reader, PackedFolder* packed, std::size_t index, FindingReport* report) {
  const PackingPlan& plan = packed->image.plan;
  const ListedEntry& listed = plan.entries[index];
  const std::string name = ListedName(plan, index);
  const std::string subject = Describe(index, name);
  EntrySurvey survey;
  SurveyEntry(reader, static_cast<int32_t>(index), &survey);
  const EntryRecord& entry = survey.record;
  if (!survey.nameKnown) {
    ReportFinding(report, "%s: the archive's entry has no file name: %s", subject.c_str(), survey.stop);
  } else if (name != std::string(survey.name, survey.nameLength)) {
    ReportFinding(report, "%s: the archive's entry is %s", subject.c_str(),
                  ShowName(survey.name, survey.nameLength).c_str());
  }
  if (entry.type != listed.type) {
    ReportFinding(report, "%s: type %08" PRIX32 " would become %08" PRIX32, subject.c_str(), entry.type,
                  listed.type);
  }
  const uint32_t creationType = survey.named ? 0 : entry.nameWord;
  if (creationType != listed.creationType) {
    ReportFinding(report, "%s: creation type %" PRIX32 " would become %" PRIX32, subject.c_str(), creationType,
                  listed.creationType);
  }
  const int64_t size = packed->image.sizes[index];
  if (size == kNotReadable) return false;
  if (size != MeasureEntryFile(entry)) {
    ReportFinding(report, "%s: size %lld would become %lld", subject.c_str(),
                  static_cast<long long>(MeasureEntryFile(entry)), static_cast<long long>(size));
    return false;
  }
  PlaceText(packed->path, packed->folderEnd + 1, name.data(), name.size());
  packed->path[packed->folderEnd] = '/';
  std::FILE* file = OpenInFolder(packed->folder, packed->path, packed->folderEnd, nullptr);
  packed->path[packed->folderEnd] = '\0';
  ByteComparison compared = ByteComparison::kDiffer;
  if (file == nullptr) {
    compared = ByteComparison::kFirstUnreadable;
  } else if (DataLieInFile(*reader, entry)) {
    compared = CompareBytes(file, 0, reader->file, entry.dataOffset, size);
  }
  if (file != nullptr) std::fclose(file);
  if (compared == ByteComparison::kFirstUnreadable) {
    // The compactor stops at such a file and keeps the archive.
    packed->unreadable = true;
    ReportFinding(report, "%s: the file cannot be read, so packing would stop", subject.c_str());
  } else if (compared == ByteComparison::kSecondUnreadable) {
    ReportFinding(report, "%s: the archive's bytes cannot be read", subject.c_str());
  } else if (compared == ByteComparison::kDiffer) {
    ReportFinding(report, "%s: the file's bytes changed", subject.c_str());
  }
  return compared == ByteComparison::kSame;
}

// Compares what packing would write with the archive; true when it would
// write the same bytes.
bool CompareWithArchive(ArchiveReader* reader, PackedFolder* packed, bool laidOut, FindingReport* report) {
  CompareHeaders(*reader, *packed, report);
  const std::size_t listedCount = packed->image.plan.entries.size();
  const std::size_t archiveCount = reader->entryCount > 0 ? static_cast<std::size_t>(reader->entryCount) : 0;
  bool dataSame = true;
  for (std::size_t index = 0; index < listedCount && index < archiveCount; ++index) {
    if (!CompareEntry(reader, packed, index, report)) dataSame = false;
  }
  for (std::size_t index = archiveCount; index < listedCount; ++index) {
    ReportFinding(report, "%s: a new entry", Describe(index, ListedName(packed->image.plan, index)).c_str());
  }
  EntrySurvey survey;
  for (std::size_t index = listedCount; index < archiveCount; ++index) {
    SurveyEntry(reader, static_cast<int32_t>(index), &survey);
    const std::string name = survey.nameKnown ? std::string(survey.name, survey.nameLength) : "?";
    ReportFinding(report, "%s: no longer listed", Describe(index, name).c_str());
  }
  if (!laidOut) return false;
  // Names and data that agree may still lie in another layout.
  FindingReport counted = StartFindingReport(report->subject, 0);
  const bool layoutSame = CompareWithImage(*reader, packed->image, &counted) == 0;
  if (!layoutSame && report->count == 0) CompareWithImage(*reader, packed->image, report);
  return layoutSame && dataSame && listedCount <= archiveCount;
}

}  // namespace

int DiffFolder(const char* folder) {
  TurnReportTo(folder);
  PackedFolder packed;
  const char* failure = ReadFolder(folder, &packed);
  if (failure != nullptr) {
    ReleaseFolder(&packed.folder);
    PrintError(folder, "pzk: %s: %s\n", folder, failure);
    return kExitFailed;
  }
  FindingReport report = StartFindingReport(folder, kShownFindings);
  ReportUnlistedFiles(packed, report);
  for (std::size_t index = 0; index < packed.image.sizes.size(); ++index) {
    if (packed.image.sizes[index] == kNotReadable) {
      ReportFinding(&report, "%s: the file is missing or cannot be read, so packing would stop",
                    Describe(index, ListedName(packed.image.plan, index)).c_str());
    }
  }
  const PlanProblem layoutProblem = LayOutImage(&packed.image);
  const bool laidOut = layoutProblem == PlanProblem::kNone;
  if (!laidOut && report.count == 0) {
    ReportFinding(&report, "packing would stop: %s", DescribePlanProblem(layoutProblem));
  }
  ArchiveReader reader;
  const ReadProblem opened = OpenArchive(packed.archive, &reader);
  bool same = false;
  bool archiveUnreadable = false;  // there, but no archive that can be read
  if (opened == ReadProblem::kNotOpened) {
    ReportFinding(&report, "%s: no archive to compare with; packing would write a new one", packed.archive);
  } else if (opened != ReadProblem::kNone) {
    ReportFinding(&report, "%s: %s; packing would replace it", packed.archive, DescribeArchiveProblem(opened));
    archiveUnreadable = true;
  } else {
    same = CompareWithArchive(&reader, &packed, laidOut, &report);
    CloseArchive(&reader);
  }
  ReleaseFolder(&packed.folder);
  FinishFindingReport(report);
  if (!laidOut || packed.unreadable) {
    std::printf("%s: packing would stop, %s stays as it is\n", folder, packed.archive);
    return packed.unreadable || archiveUnreadable ? kExitFailed : kExitFound;
  }
  std::printf("%s: packing would %s %s\n", folder, same ? "write the same bytes to" : "change", packed.archive);
  return archiveUnreadable ? kExitFailed : same ? kExitClean : kExitFound;
}

int RunDiffCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "diff", kUsage, {}, &parsed)) return parsed.status;
  if (parsed.operands.size() != 1) return ReportUsageError("diff", "one folder is needed");
  StartConsoleReport();
  return DiffFolder(parsed.operands[0]);
}
