#include "companion/cat_command.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "companion/command_words.h"
#include "companion/companion_platform.h"
#include "companion/entry_problems.h"
#include "companion/exit_status.h"
#include "companion/name_argument.h"
#include "companion/problem_texts.h"
#include "companion/standard_error.h"
#include "model/archive/archive_reading.h"
#include "model/archive/nested_path.h"
#include "model/format/hex_text.h"
#include "model/format/listed_name.h"
#include "model/format/name_rules.h"
#include "model/buffers/path_buffer.h"
#include "model/front_end/archive_output.h"
#include "model/system/name_text.h"
#include "model/system/platform.h"

namespace {

const char kUsage[] =
    "Usage: pzk cat [-o FILE] ARCHIVE NAME\n"
    "       pzk cat [-o FILE] --hex HEX ARCHIVE\n"
    "Writes the bytes of the entry whose file the extractor names NAME (such as\n"
    "title.bin or Unknown00000001.bin) to standard output, as they are. NAME is\n"
    "written as 'pzk list' prints it: as it is, or between double quotes with\n"
    "%22 %25 %0D %0A for \" % CR LF; on Windows in the text that the system shows\n"
    "for the file, which is read in the ANSI code page. NAME means a file of the\n"
    "folder: when several entries are that file (x.bin and ./x.bin, or on Windows\n"
    "names that differ in case), the bytes are those that extraction leaves in it.\n"
    "NAME may reach into nested archives: inner.pzk/x.bin is the file x.bin of\n"
    "the archive that the file inner.pzk holds (as extracting it would give),\n"
    "through at most 32 archives; each step is found as NAME is.\n"
    "  --hex HEX  the name's exact bytes, two hex digits each, as \"name_bytes\" of\n"
    "             'pzk list --json' has them\n"
    "  -o FILE    writes the bytes to FILE instead, as packing replaces an\n"
    "             archive: by a new file beside it that takes its name once\n"
    "             complete (a FILE with other hard links is rewritten in place);\n"
    "             a FILE that may not be written is left as it is. Standard\n"
    "             output that is a terminal gets them only with '-o -'.\n"
    "Exit status: 0 when the bytes were written, 1 when the entry's data (or a\n"
    "nested archive's) run past the end of the archive, 2 when there is no such\n"
    "entry, the file or a nested archive on the way cannot be read as an archive\n"
    "at all, standard output is a terminal and no -o is given, or the output\n"
    "fails.\n";

// What went wrong with the output file.
enum class FileOutcome { kWritten, kNotRegular, kNotWritten, kDamaged, kSourceFailed };

// The text of `path` before its last '/', and the name after it.
std::string FolderText(const char* path, const char** name) {
  const char* slash = std::strrchr(path, '/');
  *name = slash != nullptr ? slash + 1 : path;
  return slash != nullptr ? std::string(path, static_cast<std::size_t>(slash - path)) : std::string();
}

// Holds the folder of `path` for the output. When the archive was named in
// that very folder, it must be the archive that was read: a swap of the
// folder in between is met by holding again, and one that goes on fails.
bool HoldOutputBesideArchive(const ArchiveReader& reader, const char* archivePath, const char* path,
                             ArchiveOutput* output) {
  const char* archiveName = nullptr;
  const char* name = nullptr;
  const bool together = FolderText(archivePath, &archiveName) == FolderText(path, &name);
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (HoldArchiveOutput(path, output) != OutputProblem::kNone) return false;
    if (!together || output->followed || NamesFileAt(output->folder, archiveName, reader.file)) {
      if (OpenHeldArchiveOutput(output) == OutputProblem::kNone) return true;
      AbandonArchiveOutput(output);
      return false;
    }
    AbandonArchiveOutput(output);
  }
  return false;
}

// Writes the entry's data over the file at `path` (a link there followed)
// as an archive is replaced: what stood there stays as it was when any step
// fails, a file that may not be written is never replaced, and one with
// other hard links is rewritten in place, once the bytes are complete.
FileOutcome WriteEntryToFile(ArchiveReader* reader, const char* archivePath, const EntryRecord& record,
                             const char* path) {
  char target[kPathBufferSize];
  if (!ResolveTarget(path, target, sizeof target)) return FileOutcome::kNotWritten;
  const TargetState state = InspectTarget(target);
  // A rename over a device or a folder would replace it.
  if (state.known && state.exists && !state.isRegular) return FileOutcome::kNotRegular;
  ArchiveOutput output;
  if (!HoldOutputBesideArchive(*reader, archivePath, path, &output)) return FileOutcome::kNotWritten;
  const CopyResult copied = CopyEntryData(reader, record, output.stream);
  if (copied != CopyResult::kCopied) {
    AbandonArchiveOutput(&output);
    return copied == CopyResult::kSourceFailed ? FileOutcome::kSourceFailed : FileOutcome::kNotWritten;
  }
  // The reader's buffer is free once the bytes are copied.
  switch (CommitArchiveOutput(&output, reader->buffer, static_cast<std::size_t>(reader->bufferLength))) {
    case CommitResult::kReplaced: return FileOutcome::kWritten;
    case CommitResult::kDamaged: return FileOutcome::kDamaged;
    case CommitResult::kUnchanged: return FileOutcome::kNotWritten;
  }
  return FileOutcome::kNotWritten;
}

// Writes the entry's data to standard output. The bytes go past stdio,
// whose error flag then does not tell: a failed write is returned.
CopyResult WriteEntryOutput(ArchiveReader* reader, const EntryRecord& record) {
  SetOutputToBytes();
  return CopyEntryData(reader, record, stdout);
}

// What `pzk cat` is asked for: the entry of the archive `path` whose file
// is `name` (as the user gave it: `given`), its bytes sent to `output`
// (nullptr or "-" for standard output).
struct CatRequest {
  const char* path;
  const char* given;
  std::string name;
  const char* output;
};

// Reads the request from the command's words. False, with the exit status
// in `*status` and the reason told, when they ask for nothing that can be
// done: a usage error, a name that the code page cannot spell, or bytes
// sent to a terminal.
bool ReadCatRequest(int count, char** words, CatRequest* request, int* status) {
  CommandWords parsed;
  *status = kExitFailed;
  if (!ReadCommandWords(count, words, "cat", kUsage, {}, &parsed, {"--hex", "-o"})) {
    *status = parsed.status;
    return false;
  }
  const char* hex = OptionValue(parsed, "--hex");
  request->output = OptionValue(parsed, "-o");
  if (parsed.operands.size() != (hex != nullptr ? 1u : 2u)) {
    *status = ReportUsageError("cat", hex != nullptr ? "--hex and one archive are needed"
                                                     : "an archive and one entry's file name are needed");
    return false;
  }
  request->path = parsed.operands[0];
  request->given = hex != nullptr ? hex : parsed.operands[1];
  if (hex != nullptr && !ReadHexBytes(hex, &request->name)) {
    *status = ReportUsageError("cat", "--hex takes the name's bytes, two hex digits each");
    return false;
  }
  const NameArgumentProblem unread =
      hex == nullptr ? ReadNameArgument(request->given, &request->name) : NameArgumentProblem::kNone;
  if (unread == NameArgumentProblem::kQuoteNotEnded) {
    *status =
        ReportUsageError("cat", "a NAME that starts with '\"' is read as quoted, and this one does not end there");
    return false;
  }
  if (unread == NameArgumentProblem::kNotInCodePage) {
    PrintError(request->path, "pzk: %s: %s: %s\n", request->path, request->given, DescribeUnspelledName().c_str());
    return false;
  }
  // An entry's bytes would be taken by the terminal for its own controls.
  if (request->output == nullptr && OutputIsTerminal()) {
    PrintError(nullptr, "pzk cat: standard output is a terminal; give -o FILE, or -o - to write the bytes there\n");
    return false;
  }
  return true;
}

// How the copy of the entry's bytes ended: `failure` tells why none were
// given (nullptr when they were), with the exit status `status`;
// `written` is the outcome of a file that -o names, `shown` that of bytes
// sent to standard output.
struct CatOutcome {
  std::string failure;
  FileOutcome written;
  CopyResult shown;
  int status;
};

// Copies the bytes of the requested entry below the open archive `top`,
// through the nested archives that its name passes.
CatOutcome CopyRequestedEntry(NestedLevel* top, const CatRequest& request) {
  NestedPath resolved;
  const NestedProblem problem = ResolveNestedPath(*top, request.name, &resolved);
  NestedLevel& level = InnermostLevel(top, &resolved);
  const bool toFile = request.output != nullptr && std::strcmp(request.output, "-") != 0;
  CatOutcome outcome{"", FileOutcome::kWritten, CopyResult::kCopied, kExitFailed};
  if (problem != NestedProblem::kNone) {
    outcome.failure = DescribeNestedProblem(problem, resolved.steps, resolved.failedStep, resolved.read);
    outcome.status = StatusOfNestedProblem(problem);
  } else {
    const EntryRecord record = RecordAt(level.reader, FindKeeperOfEntries(level.folder, resolved.entries));
    if (!DataLieInFile(level.reader, record)) {
      // A problem of the archive, as list and check report it.
      outcome.failure = "the entry's data run past the end of the file";
      outcome.status = kExitFound;
    } else if (!toFile) {
      outcome.shown = WriteEntryOutput(&level.reader, record);
      if (outcome.shown == CopyResult::kSourceFailed) outcome.failure = "could not read the archive";
    } else {
      outcome.written = WriteEntryToFile(&level.reader, request.path, record, request.output);
      if (outcome.written == FileOutcome::kSourceFailed) outcome.failure = "could not read the archive";
    }
  }
  CloseNestedPath(&resolved);
  return outcome;
}

// Tells how the copy ended; returns the exit status.
int ReportCatOutcome(const CatRequest& request, const CatOutcome& outcome) {
  const char* output = request.output;
  if (outcome.written == FileOutcome::kNotRegular) {
    PrintError(output, "pzk: %s: not a regular file, which -o would replace\n", output);
    return kExitFailed;
  }
  if (outcome.written == FileOutcome::kDamaged) {
    PrintError(output, "pzk: %s: could not write the file in place, the file is damaged\n", output);
    return kExitFailed;
  }
  if (outcome.written == FileOutcome::kNotWritten) {
    PrintError(output, "pzk: %s: could not write the file\n", output);
    return kExitFailed;
  }
  // Told with every other failed write to standard output.
  if (outcome.shown == CopyResult::kTargetFailed) return kOutputNotWritten;
  if (outcome.failure.empty()) return kExitClean;
  PrintError(request.path, "pzk: %s: %s: %s\n", request.path, request.given, outcome.failure.c_str());
  return outcome.status;
}

}  // namespace

int RunCatCommand(int count, char** words) {
  CatRequest request;
  int status = kExitClean;
  if (!ReadCatRequest(count, words, &request, &status)) return status;
  // No room for the archive's entries is told as for a top archive.
  NestedLevel top;
  const ReadProblem opened = OpenTopLevel(request.path, &top);
  if (opened != ReadProblem::kNone) {
    PrintError(request.path, "pzk: %s: %s\n", request.path, DescribeArchiveProblem(opened));
    return kExitFailed;
  }
  const CatOutcome outcome = CopyRequestedEntry(&top, request);
  CloseArchive(&top.reader);
  return ReportCatOutcome(request, outcome);
}
