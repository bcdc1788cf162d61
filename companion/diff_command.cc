#include "companion/diff_command.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "companion/command_words.h"
#include "companion/companion_platform.h"
#include "companion/entry_problems.h"
#include "companion/exit_status.h"
#include "companion/finding_report.h"
#include "companion/image_comparison.h"
#include "companion/problem_texts.h"
#include "companion/progress_line.h"
#include "companion/standard_error.h"
#include "model/format/archive_layout.h"
#include "model/archive/archive_path.h"
#include "model/archive/archive_reading.h"
#include "model/archive/extracted_folder.h"
#include "model/format/list_problem_text.h"
#include "model/format/name_rules.h"
#include "model/format/order_list_format.h"
#include "model/format/order_list_lines.h"
#include "model/format/order_list_reading.h"
#include "model/archive/packed_image.h"
#include "model/buffers/path_buffer.h"
#include "model/front_end/archive_output.h"
#include "model/system/console_platform.h"
#include "model/system/platform.h"

namespace {

constexpr int64_t kShownFindings = 100;

// The usage, with the order list's name between these two parts.
const char kUsageStart[] =
    "Usage: pzk diff FOLDER\n"
    "Compares a folder that the extractor made with the archive that packing it\n"
    "would replace (the folder's path followed by the extension line of its\n";
const char kUsageRest[] =
    ", as the compactor names it): entries whose file changed in\n"
    "size or bytes, listed files that are missing, files that are there but not\n"
    "listed, and header values, types and creation types changed in the order\n"
    "list. When the names and data agree but the archive is in another layout,\n"
    "the fields and fills that packing would change are shown instead.\n"
    "Entries are matched by file name, and among entries of one name by their\n"
    "order: one that is no longer listed, a new one and one that moved are each\n"
    "one finding. \"entry N\" is the entry's place in the order list, and in the\n"
    "archive for an entry that is no longer listed.\n"
    "Exit status: 0 when packing would write the same bytes, 1 when it would\n"
    "change the archive (or could not pack), 2 when the folder or its order list\n"
    "cannot be read, or the archive is there but cannot be read as an archive at\n"
    "all.\n";

// What the folder holds, read by the compactor's own rules.
struct PackedFolder {
  char path[kPathBufferSize];  // the folder
  std::size_t folderEnd;       // its length
  char archive[kPathBufferSize];
  PackedImage image;
  HeldFolder folder;  // every listed file is read through it
  bool unreadable;    // a listed file failed a read: packing would stop there
  ListReading listReading;  // why the order list cannot be packed
  PlanProblem planProblem;  // why the listed files cannot be measured
};

// Why a folder cannot be compared.
enum class FolderProblem {
  kNone,
  kPathTooLong,
  kListNotOpened,
  kListNotRead,
  kListRefused,         // `listReading` tells why
  kArchivePathTooLong,  // or it cannot be resolved
  kNotMeasured,         // `planProblem` tells why
};

// Sizes every listed file, showing how far it got.
PlanProblem MeasureFiles(PackedFolder* packed, ProgressLine* progress) {
  const std::vector<ListedEntry>& entries = packed->image.plan.entries;
  std::vector<int64_t>& sizes = packed->image.sizes;
  sizes.assign(entries.size(), kNotReadable);
  PlanProblem problem = PlanProblem::kNone;
  for (std::size_t index = 0; index < entries.size() && problem == PlanProblem::kNone; ++index) {
    ShowProgress(progress, static_cast<int64_t>(index), static_cast<int64_t>(entries.size()));
    problem = MeasureListedFile(packed->image.plan, entries[index], packed->folder, packed->folderEnd, &sizes[index]);
  }
  return problem;
}

// Reads the folder's order list and measures its files.
FolderProblem ReadFolder(const char* folder, PackedFolder* packed, ProgressLine* progress) {
  packed->folder.handle = kNoFolder;
  packed->unreadable = false;
  packed->planProblem = PlanProblem::kNone;
  if (!PlaceText(packed->path, 0, folder, std::strlen(folder))) return FolderProblem::kPathTooLong;
  packed->folderEnd = FindFolderEnd(packed->path);
  if (!FitsPathBuffer(packed->folderEnd + 1, sizeof kOrderListName - 1)) return FolderProblem::kPathTooLong;
  std::FILE* list = HoldFolder(packed->path, packed->folderEnd, &packed->folder)
                         ? OpenInFolder(packed->folder, kOrderListName, nullptr)
                         : nullptr;
  if (list == nullptr) return FolderProblem::kListNotOpened;
  char extension[kPathBufferSize];
  ListReading& reading = packed->listReading;
  reading = {ReadExtensionLine(list, extension, sizeof extension), 1, {}, 0, false};
  if (reading.problem == ListProblem::kNone) reading = ReadOrderList(list, &packed->image.plan);
  // The list is only read: its error flag, looked at once it is read to
  // its end, tells whether an early end was a failed read.
  const bool readFailed = std::ferror(list) != 0;
  std::fclose(list);
  if (readFailed) return FolderProblem::kListNotRead;
  if (reading.problem != ListProblem::kNone) return FolderProblem::kListRefused;
  if (!MakeArchivePath(packed->path, packed->folderEnd, extension, packed->archive)) {
    return FolderProblem::kArchivePathTooLong;
  }
  packed->planProblem = MeasureFiles(packed, progress);
  return packed->planProblem == PlanProblem::kNone ? FolderProblem::kNone : FolderProblem::kNotMeasured;
}

// Why the folder read as `packed` cannot be compared, for kNone none.
std::string DescribeFolderProblem(FolderProblem problem, const PackedFolder& packed) {
  switch (problem) {
    case FolderProblem::kNone: return std::string();
    case FolderProblem::kPathTooLong: return "the folder path is too long";
    case FolderProblem::kListNotOpened: return std::string("could not open \"") + kOrderListName + '"';
    case FolderProblem::kListNotRead: return std::string("could not read \"") + kOrderListName + '"';
    case FolderProblem::kListRefused: return DescribeListProblem(packed.listReading);
    case FolderProblem::kArchivePathTooLong: return "the archive path is too long or cannot be resolved";
    case FolderProblem::kNotMeasured: return DescribePlanProblem(packed.planProblem);
  }
  return std::string();
}

std::string ListedName(const PackingPlan& plan, std::size_t index) {
  const ListedEntry& entry = plan.entries[index];
  return std::string(ListedFileName(plan, entry), entry.nameLength);
}

// What entries are matched by: the file of the folder, or for a name that
// is none the name's bytes, which no file's form holds (that has no NUL).
std::string MatchedFile(const std::string& name, const FolderNameRules& rules) {
  std::string file;
  if (FindFileOfName(name.data(), name.size(), rules, &file)) return file;
  return std::string(1, '\0') + name;
}

// Files of the folder that the order list does not name.
void ReportUnlistedFiles(const PackedFolder& packed, const FindingReport& report) {
  std::vector<std::string> present;
  if (!ListFolderNames(packed.path, &present)) return;
  const FolderNameRules rules = kThisSystemsNameRules;
  std::set<std::string> listed;
  for (std::size_t index = 0; index < packed.image.plan.entries.size(); ++index) {
    listed.insert(MatchedFile(ListedName(packed.image.plan, index), rules));
  }
  listed.insert(MatchedFile(kOrderListName, rules));
  for (const std::string& name : present) {
    if (listed.count(MatchedFile(name, rules)) == 0) {
      ReportNote(report, "file %s: not listed, packing leaves it out", ShowName(name.data(), name.size()).c_str());
    }
  }
}

// True when the listed file begins with the magic, as the extraction
// tests an entry's data to give it ".pzk".
bool ListedFileIsNested(PackedFolder* packed, const std::string& name) {
  if (!FitsPathBuffer(packed->folderEnd + 1, name.size())) return false;
  std::FILE* file = OpenInFolder(packed->folder, name.c_str(), nullptr);
  if (file == nullptr) return false;
  char magic[kMagicSize];
  const bool nested =
      std::fread(magic, 1, sizeof magic, file) == sizeof magic && std::memcmp(magic, kArchiveMagic, sizeof magic) == 0;
  std::fclose(file);
  return nested;
}

// Named lines that the next extraction would not give back as files of
// their own, as a line added by hand may be: the archive stores the name
// up to its last '.', and the extraction gives that its own extension.
void ReportComingBack(PackedFolder* packed, FindingReport* report) {
  const PackingPlan& plan = packed->image.plan;
  const FolderNameRules rules = kThisSystemsNameRules;
  std::vector<std::string> files(plan.entries.size());
  std::unordered_map<std::string, std::size_t> listedFiles;  // the last listed entry of each file
  for (std::size_t index = 0; index < plan.entries.size(); ++index) {
    const std::string name = ListedName(plan, index);
    if (FindFileOfName(name.data(), name.size(), rules, &files[index])) listedFiles[files[index]] = index;
  }
  const std::size_t extensionLength = sizeof kDataFileExtension - 1;
  for (std::size_t index = 0; index < plan.entries.size(); ++index) {
    if (plan.entries[index].creationType != 0) continue;
    const std::string name = ListedName(plan, index);
    // A ".bin" name is taken for data, as the extractor wrote it: only
    // other names have their file's first bytes read.
    const bool binName = name.size() >= extensionLength &&
                         name.compare(name.size() - extensionLength, extensionLength, kDataFileExtension) == 0;
    const std::string back = MakeComingBackName(name, !binName && ListedFileIsNested(packed, name));
    const std::string subject = EntrySubject(index, name);
    const FileRefusal refusal = FindFileRefusal(back.data(), back.size(), rules);
    if (refusal != FileRefusal::kNone) {
      ReportFinding(report, "%s: the next extraction could not write it as %s: %s", subject.c_str(),
                    ShowName(back.data(), back.size()).c_str(), DescribeFileRefusal(refusal));
      continue;
    }
    std::string file;
    (void)FindFileOfName(back.data(), back.size(), rules, &file);
    const auto taken = listedFiles.find(file);
    if (file == files[index] || taken == listedFiles.end()) continue;
    ReportFinding(report, "%s: the next extraction would write it as %s, the file of entry %lld", subject.c_str(),
                  ShowName(back.data(), back.size()).c_str(), static_cast<long long>(taken->second));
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

// ReadExtractedFolder, showing how far it got. False when the heap has no
// room for the entries.
bool ReadArchiveEntries(ArchiveReader* reader, ProgressLine* progress, ExtractedFolder* folder) {
  if (!HoldEntries(folder, reader->entryCount)) return false;
  const int32_t count = static_cast<int32_t>(folder->entries.size());
  for (int32_t index = 0; index < count; ++index) {
    ShowProgress(progress, index, count);
    NameEntry(reader, RecordAt(*reader, index), &folder->entries[static_cast<std::size_t>(index)]);
  }
  LinkEntryFiles(folder, kThisSystemsNameRules);
  return true;
}

constexpr std::size_t kUnmatched = SIZE_MAX;

// Which archive entry each listed entry stands for: the k-th listed entry
// of a file is the archive's k-th entry of that file, as the folder model
// tells files apart. An archive entry without a file name keeps the listed entry of its
// own index, when no name took that one.
struct Matching {
  std::vector<std::size_t> archiveOf;  // per listed entry
  std::vector<std::size_t> listedOf;   // per archive entry
  std::vector<bool> moved;             // per listed entry
};

// Marks as moved every matched entry outside one longest run of matched
// entries whose order the archive and the list share.
void FindMovedEntries(Matching* matching) {
  // Patience sorting over the listed indexes in archive order: `tails[k]`
  // ends the best run of length k + 1 found so far, `before` links a run.
  const std::vector<std::size_t>& listedOf = matching->listedOf;
  std::vector<std::size_t> tails;
  std::vector<std::size_t> before(listedOf.size(), kUnmatched);
  for (std::size_t archive = 0; archive < listedOf.size(); ++archive) {
    if (listedOf[archive] == kUnmatched) continue;
    const auto at = std::lower_bound(tails.begin(), tails.end(), listedOf[archive],
                                     [&](std::size_t tail, std::size_t listed) { return listedOf[tail] < listed; });
    if (at != tails.begin()) before[archive] = *(at - 1);
    if (at == tails.end()) {
      tails.push_back(archive);
    } else {
      *at = archive;
    }
  }
  matching->moved.assign(matching->archiveOf.size(), false);
  for (std::size_t listed = 0; listed < matching->archiveOf.size(); ++listed) {
    matching->moved[listed] = matching->archiveOf[listed] != kUnmatched;
  }
  for (std::size_t archive = tails.empty() ? kUnmatched : tails.back(); archive != kUnmatched;
       archive = before[archive]) {
    matching->moved[matching->listedOf[archive]] = false;
  }
}

void MatchEntries(const PackingPlan& plan, const ExtractedFolder& folder, Matching* matching) {
  const std::vector<ExtractedEntry>& entries = folder.entries;
  matching->archiveOf.assign(plan.entries.size(), kUnmatched);
  matching->listedOf.assign(entries.size(), kUnmatched);
  struct Named {
    std::vector<std::size_t> archive;  // the archive's entries of the name, in order
    std::size_t taken;
  };
  std::unordered_map<std::string, Named> byName;
  for (std::size_t archive = 0; archive < entries.size(); ++archive) {
    if (entries[archive].known) byName[MatchedFile(entries[archive].name, folder.rules)].archive.push_back(archive);
  }
  for (std::size_t listed = 0; listed < plan.entries.size(); ++listed) {
    const auto found = byName.find(MatchedFile(ListedName(plan, listed), folder.rules));
    if (found == byName.end() || found->second.taken == found->second.archive.size()) continue;
    const std::size_t archive = found->second.archive[found->second.taken++];
    matching->archiveOf[listed] = archive;
    matching->listedOf[archive] = listed;
  }
  for (std::size_t archive = 0; archive < entries.size() && archive < plan.entries.size(); ++archive) {
    if (!entries[archive].known && matching->archiveOf[archive] == kUnmatched) {
      matching->archiveOf[archive] = archive;
      matching->listedOf[archive] = archive;
    }
  }
  FindMovedEntries(matching);
}

// Listed entry `listed` and the archive's entry that it stands for: the
// name, type, creation type, size and bytes. Returns false when its file
// does not hold the bytes that the archive holds at the entry's data offset.
bool CompareEntry(ArchiveReader* reader, PackedFolder* packed, std::size_t listed, const ExtractedEntry& archived,
                  FindingReport* report) {
  const PackingPlan& plan = packed->image.plan;
  const ListedEntry& entry = plan.entries[listed];
  const std::string name = ListedName(plan, listed);
  const std::string subject = EntrySubject(listed, name);
  const EntryRecord& record = archived.record;
  if (!archived.known) {
    ReportFinding(report, "%s: the archive's entry has no file name: %s", subject.c_str(),
                  DescribeEntryStop(archived.stop));
  }
  if (record.type != entry.type) {
    ReportFinding(report, "%s: type %08" PRIX32 " would become %08" PRIX32, subject.c_str(), record.type,
                  entry.type);
  }
  // Names of one file match; the archive stores a named entry's name.
  if (archived.known && archived.named && entry.creationType == 0 && archived.name != name) {
    ReportFinding(report, "%s: name %s would become %s", subject.c_str(),
                  ShowName(archived.name.data(), archived.name.size()).c_str(), ShowName(name.data(), name.size()).c_str());
  }
  const uint32_t creationType = ListedCreationType(archived.named, record.nameWord);
  if (creationType != entry.creationType) {
    ReportFinding(report, "%s: creation type %" PRIX32 " would become %" PRIX32, subject.c_str(), creationType,
                  entry.creationType);
  }
  const int64_t size = packed->image.sizes[listed];
  if (size == kNotReadable) return false;
  if (size != MeasureEntryFile(record)) {
    ReportFinding(report, "%s: size %lld would become %lld", subject.c_str(),
                  static_cast<long long>(MeasureEntryFile(record)), static_cast<long long>(size));
    return false;
  }
  std::FILE* file = OpenInFolder(packed->folder, name.c_str(), nullptr);
  ByteComparison compared = ByteComparison::kDiffer;
  if (file == nullptr) {
    compared = ByteComparison::kFirstUnreadable;
  } else if (DataLieInFile(*reader, record)) {
    compared = CompareBytes(file, 0, reader->file, FileOffsetOf(*reader, record.dataOffset), size);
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

// Compares what packing would write with the archive, whose entries are
// `folder`; true when it would write the same bytes.
bool CompareWithArchive(ArchiveReader* reader, const ExtractedFolder& folder, PackedFolder* packed, bool laidOut,
                        ProgressLine* progress, FindingReport* report) {
  const PackingPlan& plan = packed->image.plan;
  const std::vector<ExtractedEntry>& entries = folder.entries;
  Matching matching;
  MatchEntries(plan, folder, &matching);
  CompareHeaders(*reader, *packed, report);
  MoveProgressOn(progress, "comparing", report->subject);
  bool entriesSame = true;
  const std::size_t listedCount = plan.entries.size();
  for (std::size_t listed = 0; listed < listedCount; ++listed) {
    ShowProgress(progress, static_cast<int64_t>(listed), static_cast<int64_t>(listedCount));
    const std::size_t archive = matching.archiveOf[listed];
    if (archive == kUnmatched) {
      ReportFinding(report, "%s: a new entry", EntrySubject(listed, ListedName(plan, listed)).c_str());
      entriesSame = false;
      continue;
    }
    if (matching.moved[listed]) {
      ReportFinding(report, "%s: moved from the archive's entry %lld",
                    EntrySubject(listed, ListedName(plan, listed)).c_str(), static_cast<long long>(archive));
      entriesSame = false;
    }
    if (!CompareEntry(reader, packed, listed, entries[archive], report)) entriesSame = false;
  }
  for (std::size_t archive = 0; archive < entries.size(); ++archive) {
    if (matching.listedOf[archive] != kUnmatched) continue;
    entriesSame = false;
    if (entries[archive].known) {
      ReportFinding(report, "%s: no longer listed", EntrySubject(archive, entries[archive].name).c_str());
    } else {
      ReportFinding(report, "%s: the archive's entry has no file name: %s", EntrySubject(archive, "?").c_str(),
                    DescribeEntryStop(entries[archive].stop));
    }
  }
  if (!laidOut) return false;
  // Names and data that agree may still lie in another layout.
  FindingReport counted = StartFindingReport(report->subject, 0);
  const bool layoutSame = CompareWithImage(*reader, packed->image, &counted) == 0;
  if (!layoutSame && report->count == 0) CompareWithImage(*reader, packed->image, report);
  return layoutSame && entriesSame;
}

}  // namespace

int DiffFolder(const char* folder) {
  TurnReportTo(folder);
  PackedFolder packed;
  ProgressLine progress;
  StartProgress(&progress, "measuring", folder);
  const FolderProblem failure = ReadFolder(folder, &packed, &progress);
  if (failure != FolderProblem::kNone) {
    ClearProgress(&progress);
    ReleaseFolder(&packed.folder);
    PrintError(folder, "pzk: %s: %s\n", folder, DescribeFolderProblem(failure, packed).c_str());
    return kExitFailed;
  }
  FindingReport report = StartFindingReport(folder, kShownFindings);
  report.progress = &progress;
  ReportUnlistedFiles(packed, report);
  ReportComingBack(&packed, &report);
  for (std::size_t index = 0; index < packed.image.sizes.size(); ++index) {
    if (packed.image.sizes[index] == kNotReadable) {
      ReportFinding(&report, "%s: the file is missing or cannot be read, so packing would stop",
                    EntrySubject(index, ListedName(packed.image.plan, index)).c_str());
    }
  }
  const PlanProblem layoutProblem = LayOutImage(&packed.image);
  const bool laidOut = layoutProblem == PlanProblem::kNone;
  if (!laidOut && report.count == 0) {
    ReportFinding(&report, "packing would stop: %s", DescribePlanProblem(layoutProblem));
  }
  // The compactor's own decision on the archive's path, which it makes
  // before it writes anything: there packing would stop.
  const OutputProblem target = InspectArchiveOutput(packed.archive);
  if (target != OutputProblem::kNone) {
    ReportFinding(&report, "%s: packing would stop: %s", packed.archive, DescribeOutputProblem(target));
  }
  const bool packable = laidOut && target == OutputProblem::kNone;
  ArchiveReader reader;
  const ReadProblem opened = target == OutputProblem::kNone ? OpenArchive(packed.archive, &reader) : ReadProblem::kNone;
  bool same = false;
  bool archiveUnreadable = false;  // there, but no archive that can be read
  if (target != OutputProblem::kNone) {
  } else if (opened == ReadProblem::kNotOpened) {
    ReportFinding(&report, "%s: no archive to compare with; packing would write a new one", packed.archive);
  } else if (opened != ReadProblem::kNone) {
    ReportFinding(&report, "%s: %s; packing would replace it", packed.archive, DescribeArchiveProblem(opened));
    archiveUnreadable = true;
  } else {
    ExtractedFolder archived;
    MoveProgressOn(&progress, "reading", packed.archive);
    if (ReadArchiveEntries(&reader, &progress, &archived)) {
      same = CompareWithArchive(&reader, archived, &packed, laidOut, &progress, &report);
    } else {
      ReportFinding(&report, "%s: %s; packing would replace it", packed.archive,
                    DescribeArchiveProblem(ReadProblem::kNoMemory));
      archiveUnreadable = true;
    }
    CloseArchive(&reader);
  }
  EndProgress(&progress);
  ReleaseFolder(&packed.folder);
  FinishFindingReport(report);
  if (!packable || packed.unreadable) {
    std::printf("%s: packing would stop, %s stays as it is\n", folder, packed.archive);
    return packed.unreadable || archiveUnreadable ? kExitFailed : kExitFound;
  }
  std::printf("%s: packing would %s %s\n", folder, same ? "write the same bytes to" : "change", packed.archive);
  return archiveUnreadable ? kExitFailed : same ? kExitClean : kExitFound;
}

int RunDiffCommand(int count, char** words) {
  CommandWords parsed;
  const std::string usage = kUsageStart + std::string(kOrderListName) + kUsageRest;
  if (!ReadCommandWords(count, words, "diff", usage.c_str(), {}, &parsed)) return parsed.status;
  if (parsed.operands.size() != 1) return ReportUsageError("diff", "one folder is needed");
  StartConsoleReport();
  return DiffFolder(parsed.operands[0]);
}
