#include "companion/check_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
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
#include "model/archive/archive_edit.h"
#include "model/format/archive_layout.h"
#include "model/archive/archive_reading.h"
#include "model/archive/nested_path.h"
#include "model/format/name_rules.h"
#include "model/archive/packed_image.h"
#include "model/buffers/path_buffer.h"
#include "model/system/console_platform.h"
#include "model/system/name_text.h"

namespace {

constexpr int64_t kShownFindings = 100;

const char kUsage[] =
    "Usage: pzk check [-r] [--codepage N] ARCHIVE...\n"
    "Reports every problem that each archive holds for extraction, and whether\n"
    "extracting it and packing the folder unchanged gives back the same bytes.\n"
    "What Windows would make of the names is read as a Windows system whose\n"
    "code page is N reads them: 932, 936, 949, 950 or 1250 to 1258 (by default\n"
    "1252, and on Windows the system's own).\n"
    "  -r  checks every nested archive too, as the file that extracting its entry\n"
    "      gives would be checked, each after the archive that holds it: its\n"
    "      findings and verdict begin with \"ARCHIVE: PATH:\" (inner.pzk/deep.pzk),\n"
    "      and one that cannot be read as an archive is a line \"ARCHIVE: PATH: why\".\n"
    "Exit status: 0 when every archive is clean, 1 when a problem or a\n"
    "difference was found (with -r, in any nested archive, or one cannot be\n"
    "read), 2 when a file cannot be read as an archive at all.\n";

// An entry whose name is not known shows as "?".
std::string SubjectOf(const ExtractedEntry& entry) {
  return EntrySubject(static_cast<std::size_t>(entry.record.index), entry.name.empty() ? "?" : entry.name);
}

// Problems of the names that the folder would meet: two entries for one
// file, and names that a Windows folder cannot hold, read as a Windows
// system of `codePage` reads them. Where that is this system's own reading,
// the survey has stopped at the names that it cannot hold.
void ReportNameProblems(const ExtractedFolder& folder, unsigned codePage, FindingReport* report) {
  std::unordered_map<std::string, int32_t> exact, folded;
  const int64_t count = static_cast<int64_t>(folder.entries.size());
  TurnProgress(report->progress, "checking the names in");
  for (const ExtractedEntry& entry : folder.entries) {
    ShowProgress(report->progress, entry.record.index, count);
    if (!IsWritten(entry)) continue;
    const char* name = entry.name.data();
    const std::size_t length = entry.name.size();
    // The same folder on a Windows system of that code page; a name that
    // is no text there keeps its bytes, and is told below.
    std::string foldedKey;
    if (!FindFileOfName(name, length, WindowsNameRules(codePage), &foldedKey)) foldedKey = "B" + entry.name;
    const auto same = exact.find(entry.file);
    const auto similar = folded.find(foldedKey);
    if (same != exact.end()) {
      ReportFinding(report, "%s: same file name as entry %d, whose file it would replace", SubjectOf(entry).c_str(),
                    same->second);
    } else if (similar != folded.end()) {
      ReportFinding(report, "%s: same file name as entry %d on Windows, where names compare without case",
                    SubjectOf(entry).c_str(), similar->second);
    }
    exact[entry.file] = entry.record.index;
    folded[foldedKey] = entry.record.index;
    switch (FitWindowsName(name, length, codePage)) {
      case WindowsNameFit::kFits: break;
      case WindowsNameFit::kNoText:
        ReportFinding(report, "%s: the name is no text in code page %u, so Windows would not give its file this name",
                      SubjectOf(entry).c_str(), codePage);
        break;
      case WindowsNameFit::kDevice:
        ReportFinding(report, "%s: a Windows folder cannot hold this name, which Windows takes for a device",
                      SubjectOf(entry).c_str());
        break;
      case WindowsNameFit::kRefusedCharacter:
        ReportFinding(report,
                      "%s: a Windows folder cannot hold this name (it holds \" * : < > ? \\ | or a control byte)",
                      SubjectOf(entry).c_str());
        break;
    }
  }
}

// Entries whose data share bytes: each against the entry before it, in
// the order of their offsets, whose data reach furthest.
void ReportOverlaps(const ArchiveReader& reader, const std::vector<ExtractedEntry>& entries, FindingReport* report) {
  struct Range {
    int64_t start;
    int64_t end;
    int32_t index;
  };
  std::vector<Range> ranges;
  // Two passes over the entries, counted as one.
  const int64_t count = static_cast<int64_t>(entries.size());
  TurnProgress(report->progress, "checking the data ranges in");
  for (const ExtractedEntry& entry : entries) {
    ShowProgress(report->progress, entry.record.index / 2, count);
    if (entry.record.dataSize > 0 && DataLieInFile(reader, entry.record)) {
      const int64_t start = entry.record.dataOffset;
      ranges.push_back({start, start + entry.record.dataSize, entry.record.index});
    }
  }
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
    return a.start != b.start ? a.start < b.start : a.index < b.index;
  });
  Range furthest{0, -1, -1};
  int64_t done = static_cast<int64_t>(entries.size() - ranges.size());
  for (const Range& range : ranges) {
    ShowProgress(report->progress, (count + done++) / 2, count);
    if (range.start < furthest.end) {
      ReportFinding(report, "entries %d and %d: data overlap at 0x%llX..0x%llX", furthest.index, range.index,
                    static_cast<unsigned long long>(range.start),
                    static_cast<unsigned long long>(std::min(range.end, furthest.end)));
    }
    if (range.end > furthest.end) furthest = range;
  }
}

// Compares the archive with what packing its unchanged extraction would
// write. Every entry has its file; entries of one file name all get the
// data of the last of them, which the extraction leaves.
RoundTrip CompareRoundTrip(const ArchiveReader& reader, const ExtractedFolder& folder, FindingReport* report) {
  const std::vector<ExtractedEntry>& entries = folder.entries;
  const int64_t count = static_cast<int64_t>(entries.size());
  TurnProgress(report->progress, "planning the round trip of");
  // The unchanged folder way: the plan, and the entry whose data each
  // entry's file holds.
  EditedArchive planned;
  PlanEditedArchive(reader.header, folder, ArchiveEdit{}, &planned);
  PackedImage image;
  image.plan = std::move(planned.plan);
  // Unchanged, every entry takes an old entry's data.
  std::vector<int32_t> owners;
  for (const EntrySource& source : planned.sources) owners.push_back(source.index);
  for (int32_t owner : owners) image.sizes.push_back(MeasureEntryFile(entries[owner].record));
  const PlanProblem problem = LayOutImage(&image);
  if (problem != PlanProblem::kNone) {
    ReportFinding(report, "packing would stop: %s", DescribePlanProblem(problem));
    return RoundTrip::kImpossible;
  }
  CompareWithImage(reader, image, report);
  TurnProgress(report->progress, "comparing the data of");
  for (std::size_t index = 0; index < entries.size(); ++index) {
    ShowProgress(report->progress, static_cast<int64_t>(index), count);
    const EntryRecord& owner = entries[owners[index]].record;
    if (owner.index == entries[index].record.index) continue;
    // Bytes past the archive's end differ, and a nested archive's file
    // holds other bytes there.
    const int64_t planned = image.layout.dataOffsets[index];
    if (planned + image.sizes[index] > reader.length ||
        !HoldSameBytes(reader.file, FileOffsetOf(reader, planned), reader.file, FileOffsetOf(reader, owner.dataOffset),
                       image.sizes[index])) {
      ReportFinding(report, "%s: its data would become those of entry %d, whose file replaces its own",
                    SubjectOf(entries[index]).c_str(), owner.index);
    }
  }
  return report->count == 0 ? RoundTrip::kSame : RoundTrip::kChanges;
}

void PrintVerdict(const char* path, const CheckVerdict& verdict) {
  if (verdict.problems == 0 && verdict.roundTrip == RoundTrip::kSame) {
    std::printf("%s: clean\n", path);
    return;
  }
  static const char* const kRoundTrips[] = {"extracting and packing gives back the same bytes",
                                            "extracting and packing changes the archive",
                                            "extracting and packing cannot be done"};
  const char* problems = verdict.problems == 1 ? "problem" : "problems";
  if (verdict.problems == 0) {
    std::printf("%s: no problems, %s\n", path, kRoundTrips[static_cast<int>(verdict.roundTrip)]);
  } else {
    std::printf("%s: %lld %s, %s\n", path, static_cast<long long>(verdict.problems), problems,
                kRoundTrips[static_cast<int>(verdict.roundTrip)]);
  }
}

// Checks the open archive, whose folder is read, and prints its findings
// as about `subject`; the verdict is left for the caller to print.
CheckVerdict CheckLevel(const ArchiveReader& reader, const ExtractedFolder& folder, const char* subject,
                        unsigned codePage, ProgressLine* progress) {
  CheckVerdict verdict{true, 0, RoundTrip::kImpossible};
  FindingReport problems = StartFindingReport(subject, kShownFindings);
  problems.progress = progress;
  const std::vector<ExtractedEntry>& entries = folder.entries;
  int32_t firstStop = -1;
  EntryProblems found;
  for (const ExtractedEntry& entry : entries) {
    ShowProgress(progress, entry.record.index, static_cast<int64_t>(entries.size()));
    DescribeEntryProblems(reader, entry, &found);
    for (std::size_t problem = 0; problem < found.count; ++problem) {
      ReportFinding(&problems, "%s: %s", SubjectOf(entry).c_str(), found.texts[problem]);
    }
    if (StopsExtraction(found) && firstStop < 0) firstStop = entry.record.index;
  }
  ReportNameProblems(folder, codePage, &problems);
  ReportOverlaps(reader, entries, &problems);
  FinishFindingReport(problems);
  verdict.problems = problems.count;

  const std::string roundTripSubject = std::string(subject) + ": round trip";
  FindingReport roundTrip = StartFindingReport(roundTripSubject.c_str(), kShownFindings);
  roundTrip.progress = progress;
  if (firstStop >= 0) {
    ReportFinding(&roundTrip, "the extraction would stop at %s", SubjectOf(entries[firstStop]).c_str());
    verdict.roundTrip = RoundTrip::kImpossible;
  } else {
    verdict.roundTrip = CompareRoundTrip(reader, folder, &roundTrip);
  }
  FinishFindingReport(roundTrip);
  return verdict;
}

// A walk of -r through the archives below one top archive.
struct NestedCheckWalk {
  const char* path;  // the top archive's, as given
  unsigned codePage;
  NestedBudget budget;
  std::vector<NestedCheck>* checks;
};

// Checks each archive that a file of `level` holds, and those below it,
// after the archive that holds it: `holders` are the files on the way.
void CheckNestedLevels(const NestedLevel& level, std::vector<std::string>* holders, NestedCheckWalk* walk) {
  for (const ExtractedEntry& entry : level.folder.entries) {
    if (!IsNestedFileKeeper(level.folder, entry)) continue;
    NestedLevel inner{};
    ReadProblem read = ReadProblem::kNone;
    const NestedProblem opened =
        OpenNestedLevel(level.reader, entry, holders->size() + 1, &walk->budget, &inner, &read);
    // Data past the end are a finding of the archive that holds them.
    if (opened == NestedProblem::kDataPastEnd) continue;
    holders->push_back(entry.name);
    const std::string joined = JoinNestedPath(*holders);
    NestedCheck check{*holders, opened, {opened == NestedProblem::kNone, 0, RoundTrip::kImpossible}};
    if (opened != NestedProblem::kNone) {
      std::printf("%s: %s\n", walk->path,
                  DescribeNestedProblem(opened, *holders, holders->size() - 1, read).c_str());
      walk->checks->push_back(check);
    } else {
      const std::string subject = std::string(walk->path) + ": " + ShowName(joined.data(), joined.size());
      ProgressLine progress;
      StartProgress(&progress, "checking", subject.c_str());
      check.verdict = CheckLevel(inner.reader, inner.folder, subject.c_str(), walk->codePage, &progress);
      EndProgress(&progress);
      PrintVerdict(subject.c_str(), check.verdict);
      walk->checks->push_back(check);
      CheckNestedLevels(inner, holders, walk);
      CloseNestedLevel(&inner);
    }
    holders->pop_back();
  }
}

}  // namespace

CheckVerdict CheckArchive(const char* path, unsigned codePage, std::vector<NestedCheck>* nested) {
  CheckVerdict verdict{true, 0, RoundTrip::kImpossible};
  TurnReportTo(path);
  NestedLevel top{};
  const ReadProblem opened = OpenArchive(path, &top.reader);
  if (opened != ReadProblem::kNone) {
    PrintError(path, "pzk: %s: %s\n", path, DescribeArchiveProblem(opened));
    verdict.opened = false;
    return verdict;
  }
  top.holder = kNoEntry;
  ProgressLine progress;
  StartProgress(&progress, "checking", path);
  if (!ReadExtractedFolder(&top.reader, &top.folder)) {
    ClearProgress(&progress);
    CloseArchive(&top.reader);
    PrintError(path, "pzk: %s: %s\n", path, DescribeArchiveProblem(ReadProblem::kNoMemory));
    verdict.opened = false;
    return verdict;
  }
  verdict = CheckLevel(top.reader, top.folder, path, codePage, &progress);
  EndProgress(&progress);
  PrintVerdict(path, verdict);
  if (nested != nullptr) {
    NestedCheckWalk walk{path, codePage, StartNestedBudget(top.reader), nested};
    std::vector<std::string> holders;
    CheckNestedLevels(top, &holders, &walk);
  }
  CloseArchive(&top.reader);
  return verdict;
}

int RunCheckCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "check", kUsage, {"-r"}, &parsed, {"--codepage"})) return parsed.status;
  unsigned codePage = kDefaultCodePage;
  if (!ReadCodePageOption(&parsed, "check", &codePage)) return parsed.status;
  if (parsed.operands.empty()) return ReportUsageError("check", "no archive given");
  StartConsoleReport();
  int status = kExitClean;
  const bool recursive = HasOption(parsed, "-r");
  for (const char* path : parsed.operands) {
    std::vector<NestedCheck> nested;
    const CheckVerdict verdict = CheckArchive(path, codePage, recursive ? &nested : nullptr);
    status = WorseStatus(status, !verdict.opened ? kExitFailed : IsClean(verdict) ? kExitClean : kExitFound);
    // A nested archive that cannot be read is a problem of the archive that holds it.
    for (const NestedCheck& check : nested) {
      if (!check.verdict.opened || !IsClean(check.verdict)) status = WorseStatus(status, kExitFound);
    }
  }
  return status;
}
