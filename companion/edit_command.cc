#include "companion/edit_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "companion/command_words.h"
#include "companion/entry_survey.h"
#include "companion/exit_status.h"
#include "companion/name_argument.h"
#include "companion/problem_texts.h"
#include "companion/standard_error.h"
#include "model/format/archive_assembly.h"
#include "model/format/archive_edit.h"
#include "model/format/archive_plan.h"
#include "model/format/archive_reading.h"
#include "model/format/hex_text.h"
#include "model/format/path_buffer.h"
#include "model/platform/archive_output.h"
#include "model/platform/byte_buffer.h"
#include "model/platform/platform.h"

namespace {

const char kPutUsage[] =
    "Usage: pzk put ARCHIVE NAME FILE, pzk put --hex HEX ARCHIVE FILE\n"
    "Writes FILE's bytes into every entry whose file the extractor names NAME,\n"
    "giving the very archive that extracting ARCHIVE, copying FILE over NAME in\n"
    "the folder and packing it would give. The archive is replaced as packing\n"
    "replaces it: the old one or the new one, never a mix.\n"
    "Exit status: 0 when the archive was written, 2 when nothing was written\n"
    "(no entry has that name, extraction would stop, a file fails).\n";

const char kAddUsage[] =
    "Usage: pzk add ARCHIVE NAME FILE --type HEX, pzk add --hex HEX ARCHIVE FILE --type HEX\n"
    "Adds FILE as a named entry of type HEX at the end, giving the archive that\n"
    "extracting ARCHIVE, putting FILE in the folder as NAME, adding the line\n"
    "'HEX 0 NAME' to the end of the order list and packing would give. HEX is\n"
    "written as the order list writes a number: capital hex digits 0-9 and A-F,\n"
    "up to FFFFFFFF (1F, 00000020).\n"
    "Exit status: 0 when the archive was written, 2 when nothing was written\n"
    "(an entry has that name already, extraction would stop, a file fails).\n";

const char kRemoveUsage[] =
    "Usage: pzk remove ARCHIVE NAME, pzk remove --hex HEX ARCHIVE\n"
    "Removes every entry whose file the extractor names NAME, giving the archive\n"
    "that extracting ARCHIVE, deleting their lines from the order list and\n"
    "packing would give.\n"
    "NAME is written as 'pzk list' prints it (quoted when it holds a space), or\n"
    "given as its bytes with --hex.\n"
    "Exit status: 0 when the archive was written, 2 when nothing was written.\n";

// What the sources of the new archive read from.
struct EditSources {
  const ArchiveReader* reader;
  const EditedArchive* edited;
  std::FILE* newFile;
  int64_t newSize;
};

EntryData OpenSource(void* context, std::size_t index) {
  const EditSources* sources = static_cast<const EditSources*>(context);
  const int32_t source = sources->edited->sources[index];
  if (source == kFromNewFile) return EntryData{sources->newFile, 0, sources->newSize, false};
  const EntryRecord record = RecordAt(*sources->reader, source);
  return EntryData{sources->reader->file, record.dataOffset, MeasureEntryFile(record), false};
}

// Every entry as extraction names it; false, with the reason told, when
// extraction stops at one of them, or when the folder would refuse a
// file that it makes.
bool ExtractedEntries(ArchiveReader* reader, const char* path, std::vector<ExtractedEntry>* entries) {
  EntrySurvey survey;
  for (int32_t index = 0; index < reader->entryCount; ++index) {
    SurveyEntry(reader, index, &survey);
    if (survey.stop != nullptr) {
      PrintError(path, "pzk: %s: extraction would stop at entry %d: %s; nothing was written\n", path, index,
                 survey.stop);
      return false;
    }
    entries->push_back({survey.record, survey.named, std::string(survey.name, survey.nameLength)});
  }
  return true;
}

// Writes the edited archive over the one at `path`, which `reader` holds
// and which is closed once it is read. Returns the exit status.
int WriteEdited(ArchiveReader* reader, const char* path, const EditedArchive& edited, std::FILE* newFile,
                int64_t newSize) {
  EditSources context{reader, &edited, newFile, newSize};
  // Every source's size is known: an archive too large for the format is
  // refused before a file is made or a byte copied.
  std::vector<int64_t> sizes;
  sizes.reserve(edited.plan.entries.size());
  for (std::size_t index = 0; index < edited.plan.entries.size(); ++index) {
    sizes.push_back(OpenSource(&context, index).size);
  }
  if (CheckArchiveSize(edited.plan, sizes) == PlanProblem::kTooLarge) {
    PrintError(path, "pzk: %s: %s; it was left unchanged\n", path, DescribeAssemblyProblem(AssemblyProblem::kTooLarge));
    return kExitFailed;
  }
  ArchiveOutput output;
  const OutputProblem opened = OpenArchiveOutput(path, &output);
  if (opened == OutputProblem::kPathTooLong) {
    PrintError(path, "pzk: %s: the path is longer than %u bytes, the most at which an archive is written; it was left "
               "unchanged\n", path, static_cast<unsigned>(kLongestPath));
    return kExitFailed;
  }
  if (opened != OutputProblem::kNone) {
    PrintError(path, "pzk: %s: could not write the archive; it was left unchanged\n", path);
    return kExitFailed;
  }
  const EntrySources sources{nullptr, OpenSource, &context};
  char* buffer = nullptr;
  int32_t bufferLength = 0;
  const AssemblyProblem problem = AssembleArchive(edited.plan, sources, output.stream, buffer, bufferLength);
  // Every byte of the old archive is read by now; on Windows a file held
  // open cannot be renamed over.
  CloseArchive(reader);
  CommitResult result = CommitResult::kUnchanged;
  if (problem == AssemblyProblem::kNone) {
    result = CommitArchiveOutput(&output, buffer, static_cast<std::size_t>(bufferLength));
  } else {
    AbandonArchiveOutput(&output);
  }
  FreeBuffer(buffer, bufferLength);
  if (result == CommitResult::kReplaced) return kExitClean;
  if (result == CommitResult::kDamaged) {
    PrintError(path, "pzk: %s: could not write the archive in place, the archive is damaged\n", path);
  } else {
    PrintError(path, "pzk: %s: %s; it was left unchanged\n", path,
               DescribeAssemblyProblem(problem == AssemblyProblem::kNone ? AssemblyProblem::kNotWritten : problem));
  }
  return kExitFailed;
}

// The type of `add`, read as the order list reads the type of its line.
bool ReadType(const char* text, uint32_t* type) {
  return ReadHexNumber(text, std::strlen(text), type) == HexReading::kNumber;
}

}  // namespace

// Plans and writes `edit` of the archive at `path`, with the new bytes
// from `filePath` (nullptr for none).
int EditArchive(const char* path, const ArchiveEdit& edit, const char* filePath) {
  ArchiveReader reader;
  const ReadProblem read = OpenArchive(path, &reader);
  if (read != ReadProblem::kNone) {
    PrintError(path, "pzk: %s: %s\n", path, DescribeArchiveProblem(read));
    return kExitFailed;
  }
  std::vector<ExtractedEntry> entries;
  EditedArchive edited;
  int status = kExitFailed;
  std::FILE* newFile = nullptr;
  int64_t newSize = 0;
  if (ExtractedEntries(&reader, path, &entries)) {
    const EditProblem problem = PlanEditedArchive(reader.header, entries, edit, &edited);
    if (problem != EditProblem::kNone) {
      PrintError(path, "pzk: %s: %s; nothing was written\n", path, DescribeEditProblem(problem));
    } else if (filePath != nullptr && (newFile = OpenForReading(filePath)) == nullptr) {
      PrintError(filePath, "pzk: %s: could not open the file; nothing was written\n", filePath);
    } else if (newFile != nullptr && (newSize = MeasureStream(newFile)) < 0) {
      PrintError(filePath, "pzk: %s: could not read the file; nothing was written\n", filePath);
    } else {
      status = WriteEdited(&reader, path, edited, newFile, newSize);
    }
  }
  if (newFile != nullptr) std::fclose(newFile);
  CloseArchive(&reader);
  return status;
}

namespace {

// The operands of an edit, its name taken out: from the operand after the
// archive, as 'pzk list' prints it, or from --hex. False, with the exit
// status in *status, on a usage error.
bool ReadEditOperands(const CommandWords& parsed, const char* command, std::size_t withName,
                      std::vector<const char*>* rest, std::string* name, int* status) {
  const char* hex = OptionValue(parsed, "--hex");
  const std::size_t wanted = hex != nullptr ? withName - 1 : withName;
  if (parsed.operands.size() != wanted) {
    *status = ReportUsageError(command, "see the usage for the operands");
    return false;
  }
  *rest = parsed.operands;
  if (hex != nullptr) {
    if (ReadHexBytes(hex, name)) return true;
    *status = ReportUsageError(command, "--hex takes the name's bytes, two hex digits each");
    return false;
  }
  const NameArgumentProblem unread = ReadNameArgument(parsed.operands[1], name);
  if (unread == NameArgumentProblem::kQuoteNotEnded) {
    *status = ReportUsageError(command, "a NAME that starts with '\"' is read as quoted, and this one does not end there");
    return false;
  }
  if (unread == NameArgumentProblem::kNotInCodePage) {
    PrintError(parsed.operands[0], "pzk: %s: %s: %s; nothing was written\n", parsed.operands[0], parsed.operands[1],
               DescribeUnspelledName().c_str());
    *status = kExitFailed;
    return false;
  }
  rest->erase(rest->begin() + 1);
  return true;
}

}  // namespace

int RunPutCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "put", kPutUsage, {}, &parsed, {"--hex"})) return parsed.status;
  std::vector<const char*> rest;
  std::string name;
  int status = 0;
  if (!ReadEditOperands(parsed, "put", 3, &rest, &name, &status)) return status;
  return EditArchive(rest[0], {EditKind::kPut, name, 0}, rest[1]);
}

int RunAddCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "add", kAddUsage, {}, &parsed, {"--type", "--hex"})) return parsed.status;
  std::vector<const char*> rest;
  std::string name;
  int status = 0;
  if (!ReadEditOperands(parsed, "add", 3, &rest, &name, &status)) return status;
  const char* typeText = OptionValue(parsed, "--type");
  uint32_t type = 0;
  if (typeText == nullptr) return ReportUsageError("add", "--type HEX is needed: copy it from an entry of that kind");
  if (!ReadType(typeText, &type)) {
    return ReportUsageError("add",
                            "--type takes a number as the order list writes it: capital hex digits, up to FFFFFFFF");
  }
  return EditArchive(rest[0], {EditKind::kAdd, name, type}, rest[1]);
}

int RunRemoveCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "remove", kRemoveUsage, {}, &parsed, {"--hex"})) return parsed.status;
  std::vector<const char*> rest;
  std::string name;
  int status = 0;
  if (!ReadEditOperands(parsed, "remove", 2, &rest, &name, &status)) return status;
  return EditArchive(rest[0], {EditKind::kRemove, name, 0}, nullptr);
}
