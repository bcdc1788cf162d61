#include "companion/edit_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "companion/command_words.h"
#include "companion/entry_problems.h"
#include "companion/exit_status.h"
#include "companion/finding_report.h"
#include "companion/name_argument.h"
#include "companion/problem_texts.h"
#include "companion/standard_error.h"
#include "model/archive/archive_assembly.h"
#include "model/archive/archive_edit.h"
#include "model/format/archive_layout.h"
#include "model/archive/archive_plan.h"
#include "model/archive/archive_reading.h"
#include "model/format/hex_text.h"
#include "model/buffers/path_buffer.h"
#include "model/front_end/archive_output.h"
#include "model/buffers/byte_buffer.h"
#include "model/system/platform.h"

namespace {

const char kPutUsage[] =
    "Usage: pzk put ARCHIVE NAME FILE, pzk put --hex HEX ARCHIVE FILE\n"
    "Writes FILE's bytes into every entry whose file is NAME's file,\n"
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
    "The archive stores NAME up to its last '.', and extraction adds .bin (or\n"
    ".pzk when FILE begins as an archive does): add refuses a NAME that would\n"
    "not come back as a file of its own, such as title.txt where title.bin is\n"
    "an entry's file, or one that leads into a subfolder.\n"
    "Exit status: 0 when the archive was written, 2 when nothing was written\n"
    "(an entry has that file already, the new entry would not come back as a\n"
    "file of its own, extraction would stop, a file fails).\n";

const char kRemoveUsage[] =
    "Usage: pzk remove ARCHIVE NAME, pzk remove --hex HEX ARCHIVE\n"
    "Removes every entry whose file is NAME's file, giving the archive that\n"
    "extracting ARCHIVE, deleting every line of the order list whose file is\n"
    "NAME's file (x.bin and ./x.bin are one file) and packing would give.\n"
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
  return EntryData{sources->reader->file, FileOffsetOf(*sources->reader, record.dataOffset), MeasureEntryFile(record),
                   false};
}

// The folder that extraction makes; false, with the reason told, when
// extraction stops at one of its entries, or when the folder would refuse
// a file that it makes.
bool ReadWholeFolder(ArchiveReader* reader, const char* path, ExtractedFolder* folder) {
  if (!ReadExtractedFolder(reader, folder)) {
    PrintError(path, "pzk: %s: %s\n", path, DescribeArchiveProblem(ReadProblem::kNoMemory));
    return false;
  }
  EntryProblems problems;
  for (const ExtractedEntry& entry : folder->entries) {
    DescribeEntryProblems(*reader, entry, &problems);
    if (StopsExtraction(problems)) {
      PrintError(path, "pzk: %s: extraction would stop at entry %d: %s; nothing was written\n", path,
                 entry.record.index, DescribeStop(problems));
      return false;
    }
  }
  return true;
}

// Why the edit cannot be made, as one line's words.
std::string DescribeRefusedEdit(EditProblem problem, const EditedArchive& edited) {
  const std::string comingBack = ShowName(edited.comingBack.data(), edited.comingBack.size());
  switch (problem) {
    case EditProblem::kComesBackAsTaken:
      return "the archive stores the new entry's name without its extension, so extraction would write it as " +
             comingBack + ", the file of entry " + std::to_string(edited.taken);
    case EditProblem::kComesBackRefused:
      return "the archive stores the new entry's name without its extension, and extraction could not write it as " +
             comingBack + ": " + DescribeFileRefusal(edited.refusal);
    case EditProblem::kNameNotAFile:
      if (edited.refusal != FileRefusal::kNone) {
        return std::string(DescribeEditProblem(problem)) + ": " + DescribeFileRefusal(edited.refusal);
      }
      return DescribeEditProblem(problem);
    case EditProblem::kNone:
    case EditProblem::kNoSuchName:
    case EditProblem::kNameTaken: return DescribeEditProblem(problem);
  }
  return DescribeEditProblem(problem);
}

// True when the file at `path` begins with the archive magic, as the
// extraction tests an entry's data.
bool BeginsWithMagic(std::FILE* file) {
  char magic[kMagicSize];
  const bool begins = std::fread(magic, 1, sizeof magic, file) == sizeof magic &&
                      std::memcmp(magic, kArchiveMagic, sizeof magic) == 0;
  std::rewind(file);
  return begins;
}

// Writes the edited archive over the one at `path`, which `reader` reads
// from the held `output`'s locked file, and closes the reader once it is
// read. Returns the exit status.
int WriteEdited(ArchiveReader* reader, ArchiveOutput* output, const char* path, const EditedArchive& edited,
                std::FILE* newFile, int64_t newSize) {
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
  if (OpenHeldArchiveOutput(output) != OutputProblem::kNone) {
    PrintError(path, "pzk: %s: %s; it was left unchanged\n", path,
               DescribeAssemblyProblem(AssemblyProblem::kNotWritten));
    return kExitFailed;
  }
  const EntrySources sources{nullptr, OpenSource, &context};
  char* buffer = nullptr;
  int32_t bufferLength = 0;
  const AssemblyProblem problem = AssembleArchive(edited.plan, sources, output->stream, buffer, bufferLength);
  // Every byte of the old archive is read by now; its file is the output's.
  CloseArchive(reader);
  CommitResult result = CommitResult::kUnchanged;
  if (problem == AssemblyProblem::kNone) {
    result = CommitArchiveOutput(output, buffer, static_cast<std::size_t>(bufferLength));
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
  // The archive's folder is held and the archive locked before it is read,
  // until the new one is in place: no other writer's change is lost, and a
  // swap of the folder meanwhile sends nothing elsewhere.
  ArchiveOutput output;
  const OutputProblem held = HoldArchiveOutput(path, &output);
  if (held == OutputProblem::kPathTooLong) {
    PrintError(path, "pzk: %s: the path is longer than %u bytes, the most at which an archive is written; it was left "
               "unchanged\n", path, static_cast<unsigned>(kLongestPath));
    return kExitFailed;
  }
  ArchiveReader reader;
  const ReadProblem read = held == OutputProblem::kInUse  ? ReadProblem::kInUse
                           : held == OutputProblem::kNone ? ReadHeldArchive(output.lock, &reader)
                                                          : ReadProblem::kNotOpened;
  if (read != ReadProblem::kNone) {
    AbandonArchiveOutput(&output);
    PrintError(path, read == ReadProblem::kInUse ? "pzk: %s: %s; nothing was written\n" : "pzk: %s: %s\n", path,
               DescribeArchiveProblem(read));
    return kExitFailed;
  }
  ExtractedFolder folder;
  EditedArchive edited;
  int status = kExitFailed;
  std::FILE* newFile = nullptr;
  int64_t newSize = 0;
  if (ReadWholeFolder(&reader, path, &folder)) {
    // The new bytes tell the extension that the extraction gives an added entry.
    if (filePath != nullptr) newFile = OpenForReading(filePath);
    ArchiveEdit planned = edit;
    planned.nested = newFile != nullptr && BeginsWithMagic(newFile);
    const EditProblem problem = PlanEditedArchive(reader.header, folder, planned, &edited);
    if (problem != EditProblem::kNone) {
      PrintError(path, "pzk: %s: %s; nothing was written\n", path, DescribeRefusedEdit(problem, edited).c_str());
    } else if (filePath != nullptr && newFile == nullptr) {
      PrintError(filePath, "pzk: %s: could not open the file; nothing was written\n", filePath);
    } else if (newFile != nullptr && (newSize = MeasureStream(newFile)) < 0) {
      PrintError(filePath, "pzk: %s: could not read the file; nothing was written\n", filePath);
    } else {
      status = WriteEdited(&reader, &output, path, edited, newFile, newSize);
    }
  }
  if (newFile != nullptr) std::fclose(newFile);
  CloseArchive(&reader);
  AbandonArchiveOutput(&output);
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
  return EditArchive(rest[0], {EditKind::kPut, name, 0, false}, rest[1]);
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
  return EditArchive(rest[0], {EditKind::kAdd, name, type, false}, rest[1]);
}

int RunRemoveCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "remove", kRemoveUsage, {}, &parsed, {"--hex"})) return parsed.status;
  std::vector<const char*> rest;
  std::string name;
  int status = 0;
  if (!ReadEditOperands(parsed, "remove", 2, &rest, &name, &status)) return status;
  return EditArchive(rest[0], {EditKind::kRemove, name, 0, false}, nullptr);
}
