/*
 * Turns each NAME of the command line into a file of FOLDER, in two passes over the open archive.
 * The first pass resolves every NAME with ChooseFile, which notes the file, its size and the chain
 * of entries leading to its data, then closes the nested levels. RunExtractCommand drops repeats,
 * refuses clashes and compares the total size with the free space. If the status is still clean,
 * the second pass makes and holds the folder, and WriteChosenFile resolves each NAME anew to write
 * its data. The top level stays open through both passes.
 */
#include "companion/extract_command.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "companion/command_words.h"
#include "companion/entry_problems.h"
#include "companion/exit_status.h"
#include "companion/name_argument.h"
#include "companion/problem_texts.h"
#include "companion/standard_error.h"
#include "model/archive/archive_reading.h"
#include "model/archive/entry_file_writing.h"
#include "model/archive/extracted_folder.h"
#include "model/archive/nested_path.h"
#include "model/buffers/path_buffer.h"
#include "model/format/name_rules.h"
#include "model/system/platform.h"

namespace {

const char kUsage[] =
    "Usage: pzk extract ARCHIVE NAME... -C FOLDER\n"
    "Writes the files of the entries that the extractor names NAME (such as\n"
    "title.bin) into FOLDER, as extracting the archive would write them: the\n"
    "same file names, the bytes that extraction leaves in each file, never\n"
    "through a link that stands at a file's name, nothing outside FOLDER; no\n"
    "order list, and no other file. NAME is written as 'pzk list' prints it (as\n"
    "'pzk cat' takes it), and may reach into nested archives: inner.pzk/x.bin\n"
    "writes FOLDER/x.bin, the file x.bin of the archive that inner.pzk holds.\n"
    "FOLDER is made when it is missing (one level, as the extractor makes its\n"
    "folder); a file of the same name in it is overwritten, as extracting\n"
    "again overwrites the files of its folder.\n"
    "Every NAME is looked up before anything is written: a NAME that no entry\n"
    "has, one at which extraction would stop, or two NAMEs of different entries\n"
    "that would write one file, are each told on one line, and nothing is\n"
    "written. A write that fails stops the command; the files written before\n"
    "it stay.\n"
    "  -C FOLDER  the folder to write the files in\n"
    "Exit status: 0 when every file was written, 1 when extraction would stop at\n"
    "an entry that a NAME means (its name or data run past the end of the\n"
    "archive, or the folder cannot hold its name), 2 when a NAME means no entry,\n"
    "the archive or a nested archive on the way cannot be read as an archive at\n"
    "all, or FOLDER or a file in it cannot be made or written.\n";

// One file to write, as its NAME was found.
struct ChosenFile {
  const char* given;            // the NAME as typed
  // With inner.pzk as entry 4 and x.bin kept by entry 7 of the inner archive, inner.pzk/x.bin
  // gives {4, 7}. A NAME in the top archive gives the keeper alone.
  std::vector<int32_t> chain;   // the entries on the way, then the keeper: the same for one file
  // Two NAMEs clash when this text is equal; `name` is the one passed on to create the file.
  std::string file;             // the file of the folder that it is
  std::string name;             // the name that extraction gives the file
  int64_t size;
};

// Looks `given` up below `top`: a file to write, or the line that says why
// there is none (and its status).
int ChooseFile(NestedLevel* top, const char* path, const char* given, std::size_t folderLength, ChosenFile* chosen) {
  std::string name;
  // Both refusals of the typed text return before a path is resolved, so they have no nested
  // levels to close.
  const NameArgumentProblem unread = ReadNameArgument(given, &name);
  if (unread == NameArgumentProblem::kQuoteNotEnded) {
    PrintError(path, "pzk: %s: %s: a NAME that starts with '\"' is read as quoted, and this one does not end there\n",
               path, given);
    return kExitFailed;
  }
  if (unread == NameArgumentProblem::kNotInCodePage) {
    PrintError(path, "pzk: %s: %s: %s\n", path, given, DescribeUnspelledName().c_str());
    return kExitFailed;
  }
  NestedPath resolved;
  const NestedProblem problem = ResolveNestedPath(*top, name, &resolved);
  std::string failure;
  // Starts as a failure, so a branch that sets no status of its own, such as the one for a path
  // that is too long, ends with kExitFailed.
  int status = kExitFailed;
  if (problem != NestedProblem::kNone) {
    failure = DescribeNestedProblem(problem, resolved.steps, resolved.failedStep, resolved.read);
    status = StatusOfNestedProblem(problem);
  } else {
    const NestedLevel& level = InnermostLevel(top, &resolved);
    // The file takes the name of the first of its entries, and the data
    // of the one that it keeps, as extraction writes it.
    const ExtractedEntry& first = level.folder.entries[static_cast<std::size_t>(resolved.entries.front())];
    const int32_t keeper = FindKeeperOfEntries(level.folder, resolved.entries);
    const EntryRecord record = RecordAt(level.reader, keeper);
    // The data range is tested before the folder's rules, the same order as in
    // DescribeEntryProblems, so the line printed here tells the problem that comes first there.
    if (!DataLieInFile(level.reader, record)) {
      failure = "the entry's data run past the end of the file";
      status = kExitFound;
    } else if (first.refusal != FileRefusal::kNone) {
      failure = DescribeFileRefusal(first.refusal);
      status = kExitFound;
    } else if (!FitsPathBuffer(folderLength + 1, first.name.size())) {
      // The 1 added to the folder's length is for the separator: a folder path of 10 bytes and the
      // name title.bin are tested as 11 and 9.
      failure = "the path of its file in the folder is too long";
    } else {
      // The chain is filled only once every test has passed. The keeper goes in last, and
      // WriteChosenFile relies on that when it takes the back of the chain.
      for (const NestedLevel& inner : resolved.levels) chosen->chain.push_back(inner.holder);
      chosen->chain.push_back(keeper);
      chosen->given = given;
      chosen->file = first.file;
      chosen->name = first.name;
      chosen->size = MeasureEntryFile(record);
      status = kExitClean;
    }
  }
  // Reached with or without a resolved path. `level` and `first` refer into what is closed here,
  // so everything needed later has been copied into `chosen` or `failure` by now.
  CloseNestedPath(&resolved);
  if (status != kExitClean) PrintError(path, "pzk: %s: %s: %s\n", path, given, failure.c_str());
  return status;
}

// Writes the file that `chosen` found, into the held folder.
EntryFileProblem WriteChosenFile(NestedLevel* top, const ChosenFile& chosen, const HeldFolder& folder) {
  // ChooseFile closed its nested levels, so the NAME is read and resolved a second time. The
  // reading result can be ignored because the same text was read without a problem in the first
  // pass.
  std::string name;
  (void)ReadNameArgument(chosen.given, &name);
  NestedPath resolved;
  // Stands when the second resolving fails, so that the caller reports an archive that could not
  // be read and not a file that could not be written.
  EntryFileProblem problem = EntryFileProblem::kNotRead;
  if (ResolveNestedPath(*top, name, &resolved) == NestedProblem::kNone) {
    NestedLevel& level = InnermostLevel(top, &resolved);
    const EntryRecord record = RecordAt(level.reader, chosen.chain.back());
    problem = WriteEntryFileInFolder(&level.reader, record, folder, chosen.name.c_str());
  }
  CloseNestedPath(&resolved);
  return problem;
}

// The free bytes where FOLDER is, or where it will be made.
int64_t MeasureRoomFor(const char* folderPath) {
  // A negative result means that no figure was obtained, as for a folder that does not exist yet;
  // the parent is then measured instead.
  const int64_t free = MeasureFreeSpace(folderPath);
  if (free >= 0) return free;
  std::string parent(folderPath);
  const std::size_t slash = parent.find_last_of(SeparatesSteps('\\', kThisSystemsNameRules) ? "/\\" : "/");
  // The separator is kept so that a folder directly under the root still has the root as its
  // parent: "/new" gives "/", "out/new" gives "out/", and a bare "new" gives the current folder.
  parent = slash == std::string::npos ? "." : parent.substr(0, slash + 1);
  return MeasureFreeSpace(parent.c_str());
}

}  // namespace

int RunExtractCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "extract", kUsage, {}, &parsed, {"-C"})) return parsed.status;
  const char* folderPath = OptionValue(parsed, "-C");
  if (parsed.operands.size() < 2) {
    return ReportUsageError("extract", "an archive and at least one entry's file name are needed");
  }
  if (folderPath == nullptr || folderPath[0] == '\0') {
    return ReportUsageError("extract", "-C FOLDER is needed: the folder to write the files in");
  }
  const std::size_t folderEnd = std::strlen(folderPath);
  // The longest folder path accepted is kLongestPath - 2 bytes. Testing it here also bounds the
  // length before the path is copied into the fixed buffer further down.
  if (folderEnd + 2 > kLongestPath) {
    PrintError(folderPath, "pzk: %s: the folder path is too long\n", folderPath);
    return kExitFailed;
  }
  const char* archivePath = parsed.operands[0];
  NestedLevel top;
  const ReadProblem opened = OpenTopLevel(archivePath, &top);
  if (opened != ReadProblem::kNone) {
    PrintError(archivePath, "pzk: %s: %s\n", archivePath, DescribeArchiveProblem(opened));
    return kExitFailed;
  }
  // Every NAME first: nothing is written unless each one has its file.
  int status = kExitClean;
  std::vector<ChosenFile> chosen;
  int64_t needed = 0;
  for (std::size_t i = 1; i < parsed.operands.size(); ++i) {
    ChosenFile file{};
    const int found = ChooseFile(&top, archivePath, parsed.operands[i], folderEnd, &file);
    // The loop goes on after a NAME that fails, so one run tells the problems of all of them, and
    // the worst status is kept: a 1 followed by a 2 ends as 2.
    status = WorseStatus(status, found);
    if (found != kExitClean) continue;
    bool again = false;
    for (const ChosenFile& earlier : chosen) {
      if (earlier.file != file.file) continue;
      again = true;
      // Equal chains mean that the same data were asked for twice, which is no error: the file is
      // written once. Chains {4, 7} and {5, 7} lead to the same file name in two different nested
      // archives, and writing both would leave only the later one.
      if (earlier.chain != file.chain) {
        PrintError(archivePath, "pzk: %s: %s: the same file in the folder as %s, whose data are others\n",
                   archivePath, file.given, earlier.given);
        status = WorseStatus(status, kExitFailed);
      }
      // One match is enough, since a repeated file is never added and `chosen` therefore holds
      // each file once.
      break;
    }
    if (again) continue;
    // Counted after the test for repeats, so a file named twice needs its room once.
    needed += file.size;
    chosen.push_back(file);
  }
  if (status == kExitClean) {
    const int64_t available = MeasureRoomFor(folderPath);
    // A negative figure means that the free space is unknown; the command then goes on and lets a
    // failing write tell.
    if (available >= 0 && needed > available) {
      PrintError(folderPath, "pzk: %s: the files need %lld bytes, but the disk has only %lld bytes free\n",
                 folderPath, static_cast<long long>(needed), static_cast<long long>(available));
      status = kExitFailed;
    }
  }
  // This return must stay ahead of MakeFolder, or a refused command would leave a new folder
  // behind.
  if (status != kExitClean) {
    CloseArchive(&top.reader);
    return status;
  }
  char path[kPathBufferSize];
  std::memcpy(path, folderPath, folderEnd + 1);
  // The result is not looked at, because the folder may well exist already. Whether it can be held
  // decides in the next step.
  MakeFolder(path);
  HeldFolder folder{kNoFolder};
  if (!HoldFolder(path, folderEnd, &folder)) {
    CloseArchive(&top.reader);
    PrintError(folderPath, "pzk: %s: could not create the folder\n", folderPath);
    return kExitFailed;
  }
  // Files are written in the order of their NAMEs, all through the one held folder and not by a
  // path looked up afresh for each.
  for (const ChosenFile& file : chosen) {
    const EntryFileProblem problem = WriteChosenFile(&top, file, folder);
    if (problem == EntryFileProblem::kNone) continue;
    if (problem == EntryFileProblem::kNotRead) {
      PrintError(archivePath, "pzk: %s: %s: could not read the archive\n", archivePath, file.given);
    } else {
      const std::string written = std::string(folderPath) + "/" + file.name;
      PrintError(written.c_str(), "pzk: %s: %s\n", written.c_str(),
                 problem == EntryFileProblem::kNotCreated ? "could not create the file" : "could not write the file");
    }
    status = kExitFailed;
    // Leaves the loop instead of returning, so that the folder is released and the archive closed
    // below on failure as well as on success.
    break;
  }
  ReleaseFolder(&folder);
  CloseArchive(&top.reader);
  return status;
}
