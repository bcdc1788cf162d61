#include "companion/edit_command.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "companion/command_words.h"
#include "companion/companion_platform.h"
#include "companion/entry_problems.h"
#include "companion/exit_status.h"
#include "companion/finding_report.h"
#include "companion/name_argument.h"
#include "companion/problem_texts.h"
#include "companion/standard_error.h"
#include "model/archive/archive_assembly.h"
#include "model/archive/archive_edit.h"
#include "model/archive/archive_plan.h"
#include "model/archive/archive_reading.h"
#include "model/buffers/byte_buffer.h"
#include "model/buffers/path_buffer.h"
#include "model/format/archive_layout.h"
#include "model/format/hex_text.h"
#include "model/front_end/archive_output.h"
#include "model/system/platform.h"

namespace {

const char kPutUsage[] =
    "Usage: pzk put [--dry-run] ARCHIVE NAME FILE [NAME FILE]...\n"
    "       pzk put [--dry-run] ARCHIVE --from FOLDER [--add --type HEX]\n"
    "       pzk put [--dry-run] --hex HEX ARCHIVE FILE\n"
    "Writes each FILE's bytes into every entry whose file is its NAME's file,\n"
    "giving the very archive that extracting ARCHIVE, copying each FILE over its\n"
    "NAME in the folder and packing it would give, in one pass.\n"
    "With --from, every file of FOLDER is put into the entries whose file it is,\n"
    "as copying FOLDER's files over the extracted folder would: a mod in one step.\n"
    "A file of FOLDER that is no entry's file is refused, or with --add --type HEX\n"
    "added as 'pzk add' adds it, in name order after the last entry. A subfolder\n"
    "is passed over, as packing a copy of the folder would pass over it, unless\n"
    "an entry's file has its name: a folder cannot be copied over a file.\n"
    "No two NAMEs, nor two files of FOLDER, may be one file (x.bin and ./x.bin;\n"
    "on Windows X.BIN and x.bin).\n"
    "--dry-run prints one line per entry that would change and writes nothing;\n"
    "\"entry N\" is the entry's place in ARCHIVE, for an added one in the new\n"
    "archive.\n"
    "The archive is replaced as packing replaces it: the old one or the new one,\n"
    "never a mix.\n"
    "Example, a mod applied in one step:\n"
    "  pzk put --dry-run data.pzk --from my_mod   # what it would change\n"
    "  pzk put data.pzk --from my_mod\n"
    "Exit status: 0 when the archive was written (or would be, with --dry-run),\n"
    "2 when nothing was written (no entry has a name, extraction would stop, a\n"
    "file fails, FOLDER holds no file).\n";

const char kAddUsage[] =
    "Usage: pzk add [--dry-run] ARCHIVE NAME FILE --type HEX\n"
    "       pzk add [--dry-run] --hex HEX ARCHIVE FILE --type HEX\n"
    "Adds FILE as a named entry of type HEX at the end, giving the archive that\n"
    "extracting ARCHIVE, putting FILE in the folder as NAME, adding the line\n"
    "'HEX 0 NAME' to the end of the order list and packing would give. HEX is\n"
    "written as the order list writes a number: capital hex digits 0-9 and A-F,\n"
    "up to FFFFFFFF (1F, 00000020).\n"
    "The archive stores NAME up to its last '.', and extraction adds .bin (or\n"
    ".pzk when FILE begins as an archive does): add refuses a NAME that would\n"
    "not come back as a file of its own, such as title.txt where title.bin is\n"
    "an entry's file, or one that leads into a subfolder.\n"
    "To add many files at once: pzk put ARCHIVE --from FOLDER --add --type HEX.\n"
    "Exit status: 0 when the archive was written, 2 when nothing was written\n"
    "(an entry has that file already, the new entry would not come back as a\n"
    "file of its own, extraction would stop, a file fails).\n";

const char kRemoveUsage[] =
    "Usage: pzk remove [--dry-run] ARCHIVE NAME [NAME]...\n"
    "       pzk remove [--dry-run] --hex HEX ARCHIVE\n"
    "Removes every entry whose file is a NAME's file, giving the archive that\n"
    "extracting ARCHIVE, deleting every line of the order list whose file is\n"
    "a NAME's file (x.bin and ./x.bin are one file) and packing would give.\n"
    "NAME is written as 'pzk list' prints it (quoted when it holds a space), or\n"
    "given as its bytes with --hex. No two NAMEs may be one file.\n"
    "Exit status: 0 when the archive was written, 2 when nothing was written.\n";

// What a change's file holds, as it was found before anything is written.
struct ChangeFile {
  bool opened;
  int64_t size;  // -1 when the file cannot be read
  bool nested;   // it begins as an archive does
};

// What the sources of the new archive read from: the old archive, and
// each change's file, opened when its first entry comes and closed once
// copied, so that a thousand changes never hold a thousand files.
struct EditSources {
  const ArchiveReader* reader;
  const EditedArchive* edited;
  const std::vector<std::string>* files;
  const std::vector<ChangeFile>* found;
};

int64_t MeasureSource(const EditSources& sources, std::size_t index) {
  const EntrySource source = sources.edited->sources[index];
  if (source.fromChange) return (*sources.found)[static_cast<std::size_t>(source.index)].size;
  return MeasureEntryFile(RecordAt(*sources.reader, source.index));
}

EntryData OpenSource(void* context, std::size_t index) {
  const EditSources* sources = static_cast<const EditSources*>(context);
  const EntrySource source = sources->edited->sources[index];
  if (!source.fromChange) {
    const EntryRecord record = RecordAt(*sources->reader, source.index);
    return EntryData{sources->reader->file, FileOffsetOf(*sources->reader, record.dataOffset), MeasureEntryFile(record),
                     false};
  }
  std::FILE* file = OpenForReading((*sources->files)[static_cast<std::size_t>(source.index)].c_str());
  const int64_t size = file != nullptr ? MeasureStream(file) : -1;
  if (file != nullptr && size < 0) {
    std::fclose(file);
    file = nullptr;
  }
  return EntryData{file, 0, size, true};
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

std::string ShowChangeName(const EntryChange& change) { return ShowName(change.name.data(), change.name.size()); }

// Why the edit cannot be made, as one line's words.
std::string DescribeRefusedEdit(EditProblem problem, const EditRequest& request, const ExtractedFolder& folder,
                                const EditedArchive& edited) {
  const std::vector<EntryChange>& changes = request.edit.changes;
  const std::string comingBack = ShowName(edited.comingBack.data(), edited.comingBack.size());
  const std::string earlier =
      edited.earlier >= 0 ? ShowChangeName(changes[static_cast<std::size_t>(edited.earlier)]) : std::string();
  const char* const stored = "the archive stores the new entry's name without its extension, ";
  switch (problem) {
    case EditProblem::kComesBackAsTaken:
      return stored + ("so extraction would write it as " + comingBack + ", the file of entry ") +
             std::to_string(edited.taken);
    case EditProblem::kComesBackAsAdded:
      return stored + ("so extraction would write it as " + comingBack + ", as it would the added ") + earlier;
    case EditProblem::kComesBackRefused:
      return stored + ("and extraction could not write it as " + comingBack + ": ") +
             DescribeFileRefusal(edited.refusal);
    case EditProblem::kNameNotAFile:
      if (edited.refusal != FileRefusal::kNone) {
        return std::string(DescribeEditProblem(problem)) + ": " + DescribeFileRefusal(edited.refusal);
      }
      return DescribeEditProblem(problem);
    case EditProblem::kSameFile: return "the same file as " + earlier + ", given before";
    case EditProblem::kNoSuchName: {
      // A file of a folder that no entry has is added only when asked, and
      // only one that an add would take is said to be.
      const EntryChange& change = changes[static_cast<std::size_t>(edited.refused)];
      EditedArchive tried;
      if (request.from != nullptr && FindComingBackProblem(folder, change.name, change.nested, &tried) ==
                                         EditProblem::kNone) {
        return std::string(DescribeEditProblem(problem)) + " (--add --type HEX adds it)";
      }
      return DescribeEditProblem(problem);
    }
    case EditProblem::kNameTaken:
    case EditProblem::kNone: return DescribeEditProblem(problem);
  }
  return DescribeEditProblem(problem);
}

// True when the file begins with the archive magic, as the extraction
// tests an entry's data.
bool BeginsWithMagic(std::FILE* file) {
  char magic[kMagicSize];
  return ReadAt(file, 0, magic, sizeof magic) == static_cast<int64_t>(sizeof magic) &&
         std::memcmp(magic, kArchiveMagic, sizeof magic) == 0;
}

// Looks at each change's file before anything is written: whether it
// opens, its size and whether it begins as an archive does.
std::vector<ChangeFile> FindChangeFiles(const std::vector<std::string>& files) {
  std::vector<ChangeFile> found(files.size(), ChangeFile{false, -1, false});
  for (std::size_t index = 0; index < files.size(); ++index) {
    if (files[index].empty()) continue;
    std::FILE* file = OpenForReading(files[index].c_str());
    if (file == nullptr) continue;
    found[index] = ChangeFile{true, MeasureStream(file), BeginsWithMagic(file)};
    std::fclose(file);
  }
  return found;
}

// The changes that the files of `request.from` give, in name order: a put
// for each entry's file, an add (when asked) for each other file. False,
// with the reason told, when the folder cannot be read, a name in it is
// not a file that can be put, or it holds no file.
bool ReadFolderChanges(const char* path, const ExtractedFolder& folder, EditRequest* request) {
  const char* from = request->from;
  std::vector<std::string> names;
  if (!ListFolderNames(from, &names)) {
    PrintError(from, "pzk: %s: could not read the folder; nothing was written\n", from);
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string file = std::string(from) + "/" + name;
    std::FILE* opened = OpenForReading(file.c_str());
    if (opened != nullptr) {
      std::fclose(opened);
      const bool known = !FindEntriesOfName(folder, name).empty();
      const ChangeKind kind = known || !request->addOthers ? ChangeKind::kPut : ChangeKind::kAdd;
      request->edit.changes.push_back(EntryChange{kind, name, request->addType, false});
      request->files.push_back(file);
      continue;
    }
    HeldFolder held{kNoFolder};
    if (!HoldFolder(file.c_str(), file.size(), &held)) {
      PrintError(file.c_str(), "pzk: %s: could not open the file; nothing was written\n", file.c_str());
      return false;
    }
    ReleaseFolder(&held);
    // Packing a copy of the folder would pass over a subfolder; a copy
    // over an entry's file cannot be made.
    const std::vector<int32_t> entries = FindEntriesOfName(folder, name);
    if (!entries.empty()) {
      PrintError(file.c_str(), "pzk: %s: a folder cannot replace the file of entry %d; nothing was written\n",
                 file.c_str(), entries.back());
      return false;
    }
  }
  if (request->edit.changes.empty()) {
    PrintError(from, "pzk: %s: the folder holds no file to put into %s; nothing was written\n", from, path);
    return false;
  }
  return true;
}

// The words that name a change's entry in a dry run's line.
std::string DescribeEntry(int32_t index, const char* name, std::size_t length) {
  return "entry " + std::to_string(index) + " (" + ShowName(name, length) + ")";
}

// Tells what the edit would change, one line per entry in the order of
// the new archive's list (each old entry where it was, the added ones
// after them), and a last line that counts them.
void PrintDryRun(const char* path, const EditRequest& request, const ExtractedFolder& folder,
                 const EditedArchive& edited, const std::vector<ChangeFile>& found) {
  const std::vector<EntryChange>& changes = request.edit.changes;
  std::vector<int32_t> changeOf(folder.entries.size(), -1);
  for (std::size_t index = 0; index < changes.size(); ++index) {
    if (changes[index].kind == ChangeKind::kAdd) continue;
    for (const int32_t entry : edited.entriesOfChange[index]) {
      changeOf[static_cast<std::size_t>(entry)] = static_cast<int32_t>(index);
    }
  }
  int64_t changed = 0;
  for (std::size_t entry = 0; entry < folder.entries.size(); ++entry) {
    if (changeOf[entry] < 0) continue;
    ++changed;
    const std::size_t index = static_cast<std::size_t>(changeOf[entry]);
    const ExtractedEntry& old = folder.entries[entry];
    const std::string subject = DescribeEntry(static_cast<int32_t>(entry), old.name.data(), old.name.size());
    if (changes[index].kind == ChangeKind::kRemove) {
      std::printf("%s: removed\n", subject.c_str());
    } else {
      std::printf("%s: data from %s, %lld bytes\n", subject.c_str(), request.files[index].c_str(),
                  static_cast<long long>(found[index].size));
    }
  }
  for (std::size_t index = 0; index < changes.size(); ++index) {
    const EntryChange& change = changes[index];
    if (change.kind != ChangeKind::kAdd) continue;
    ++changed;
    std::printf("%s: added as type %08" PRIX32 ", data from %s, %lld bytes\n",
                DescribeEntry(edited.entriesOfChange[index][0], change.name.data(), change.name.size()).c_str(),
                change.type, request.files[index].c_str(), static_cast<long long>(found[index].size));
  }
  std::printf("%s: %lld %s would change; nothing was written\n", path, static_cast<long long>(changed),
              changed == 1 ? "entry" : "entries");
}

// Writes the edited archive over the one at `path`, which `reader` reads
// from the held `output`'s locked file, and closes the reader once it is
// read. Returns the exit status.
int WriteEdited(ArchiveReader* reader, ArchiveOutput* output, const char* path, const EditedArchive& edited,
                const std::vector<std::string>& files, const std::vector<ChangeFile>& found) {
  EditSources context{reader, &edited, &files, &found};
  // Every source's size is known: an archive too large for the format is
  // refused before a file is made or a byte copied.
  std::vector<int64_t> sizes;
  sizes.reserve(edited.plan.entries.size());
  for (std::size_t index = 0; index < edited.plan.entries.size(); ++index) {
    sizes.push_back(MeasureSource(context, index));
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

// Opens the archive at `path` for the edit: held and locked as a writer
// holds it, or for a dry run read as a reader reads it. False, with the
// reason told, when it cannot be.
bool OpenEditedArchive(const char* path, bool dryRun, ArchiveOutput* output, ArchiveReader* reader) {
  output->stream = nullptr;
  output->inPlace = nullptr;
  output->lock = nullptr;
  output->folder.handle = kNoFolder;
  ReadProblem read = ReadProblem::kNone;
  if (dryRun) {
    read = OpenArchive(path, reader);
  } else {
    // The archive's folder is held and the archive locked before it is
    // read, until the new one is in place: no other writer's change is
    // lost, and a swap of the folder meanwhile sends nothing elsewhere.
    const OutputProblem held = HoldArchiveOutput(path, output);
    if (held == OutputProblem::kPathTooLong) {
      PrintError(path,
                 "pzk: %s: the path is longer than %u bytes, the most at which an archive is written; it was left "
                 "unchanged\n",
                 path, static_cast<unsigned>(kLongestPath));
      return false;
    }
    read = held == OutputProblem::kInUse  ? ReadProblem::kInUse
           : held == OutputProblem::kNone ? ReadHeldArchive(output->lock, reader)
                                          : ReadProblem::kNotOpened;
  }
  if (read == ReadProblem::kNone) return true;
  AbandonArchiveOutput(output);
  PrintError(path, read == ReadProblem::kInUse ? "pzk: %s: %s; nothing was written\n" : "pzk: %s: %s\n", path,
             DescribeArchiveProblem(read));
  return false;
}

// Plans the request on the read archive and writes it, or tells why not.
int EditReadArchive(const char* path, EditRequest* request, ArchiveReader* reader, ArchiveOutput* output) {
  ExtractedFolder folder;
  if (!ReadWholeFolder(reader, path, &folder)) return kExitFailed;
  if (request->from != nullptr && !ReadFolderChanges(path, folder, request)) return kExitFailed;
  // The new bytes tell the extension that the extraction gives an added entry.
  const std::vector<ChangeFile> found = FindChangeFiles(request->files);
  std::vector<EntryChange>& changes = request->edit.changes;
  for (std::size_t index = 0; index < changes.size(); ++index) changes[index].nested = found[index].nested;
  EditedArchive edited;
  const EditProblem problem = PlanEditedArchive(reader->header, folder, request->edit, &edited);
  if (problem != EditProblem::kNone) {
    const std::string why = DescribeRefusedEdit(problem, *request, folder, edited);
    if (request->namesShown) {
      const std::string name = ShowChangeName(changes[static_cast<std::size_t>(edited.refused)]);
      PrintError(path, "pzk: %s: %s: %s; nothing was written\n", path, name.c_str(), why.c_str());
    } else {
      PrintError(path, "pzk: %s: %s; nothing was written\n", path, why.c_str());
    }
    return kExitFailed;
  }
  for (std::size_t index = 0; index < changes.size(); ++index) {
    const char* file = request->files[index].c_str();
    if (changes[index].kind == ChangeKind::kRemove) continue;
    if (!found[index].opened) {
      PrintError(file, "pzk: %s: could not open the file; nothing was written\n", file);
      return kExitFailed;
    }
    if (found[index].size < 0) {
      PrintError(file, "pzk: %s: could not read the file; nothing was written\n", file);
      return kExitFailed;
    }
  }
  if (request->dryRun) {
    PrintDryRun(path, *request, folder, edited, found);
    return kExitClean;
  }
  return WriteEdited(reader, output, path, edited, request->files, found);
}

}  // namespace

EditRequest MakeEditRequest(const std::vector<EntryChange>& changes, const std::vector<std::string>& files) {
  EditRequest request{ArchiveEdit{changes}, files, nullptr, false, 0, false, changes.size() > 1};
  return request;
}

int EditArchive(const char* path, const EditRequest& request) {
  ArchiveOutput output;
  ArchiveReader reader;
  if (!OpenEditedArchive(path, request.dryRun, &output, &reader)) return kExitFailed;
  EditRequest planned = request;
  const int status = EditReadArchive(path, &planned, &reader, &output);
  CloseArchive(&reader);
  AbandonArchiveOutput(&output);
  return status;
}

namespace {

// The bytes of the NAME `word`, as 'pzk list' prints it. False, with the
// exit status in *status, when it gives none.
bool ReadName(const char* command, const char* archive, const char* word, std::string* name, int* status) {
  const NameArgumentProblem unread = ReadNameArgument(word, name);
  switch (unread) {
    case NameArgumentProblem::kNone: return true;
    case NameArgumentProblem::kQuoteNotEnded:
      *status =
          ReportUsageError(command, "a NAME that starts with '\"' is read as quoted, and this one does not end there");
      return false;
    case NameArgumentProblem::kNotInCodePage:
      PrintError(archive, "pzk: %s: %s: %s; nothing was written\n", archive, word, DescribeUnspelledName().c_str());
      *status = kExitFailed;
      return false;
  }
  return false;
}

// The changes of `kind` that the operands give after the archive: a NAME,
// and a FILE after each when `withFile`, or one NAME from --hex. False,
// with the exit status in *status, on a usage error.
bool ReadChanges(const CommandWords& parsed, const char* command, ChangeKind kind, bool withFile,
                 EditRequest* request, int* status) {
  const std::vector<const char*>& operands = parsed.operands;
  const std::size_t perChange = withFile ? 2 : 1;
  const char* hex = OptionValue(parsed, "--hex");
  const bool fits = hex != nullptr ? operands.size() == perChange
                                   : operands.size() > perChange && (operands.size() - 1) % perChange == 0;
  if (!fits) {
    *status = ReportUsageError(command, "see the usage for the operands");
    return false;
  }
  std::vector<EntryChange> changes;
  std::vector<std::string> files;
  if (hex != nullptr) {
    std::string name;
    if (!ReadHexBytes(hex, &name)) {
      *status = ReportUsageError(command, "--hex takes the name's bytes, two hex digits each");
      return false;
    }
    changes.push_back(EntryChange{kind, name, 0, false});
    files.push_back(withFile ? operands[1] : "");
  } else {
    for (std::size_t at = 1; at < operands.size(); at += perChange) {
      std::string name;
      if (!ReadName(command, operands[0], operands[at], &name, status)) return false;
      changes.push_back(EntryChange{kind, name, 0, false});
      files.push_back(withFile ? operands[at + 1] : "");
    }
  }
  *request = MakeEditRequest(changes, files);
  request->dryRun = HasOption(parsed, "--dry-run");
  return true;
}

// The type of `add`, read as the order list reads the type of its line.
// False, with the usage error told and its status in *status, when it is
// missing or not such a number.
bool ReadType(const CommandWords& parsed, const char* command, uint32_t* type, int* status) {
  const char* text = OptionValue(parsed, "--type");
  if (text == nullptr) {
    *status = ReportUsageError(command, "--type HEX is needed: copy it from an entry of that kind");
    return false;
  }
  if (ReadHexNumber(text, std::strlen(text), type) != HexReading::kNumber) {
    *status = ReportUsageError(command,
                               "--type takes a number as the order list writes it: capital hex digits, up to FFFFFFFF");
    return false;
  }
  return true;
}

}  // namespace

int RunPutCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "put", kPutUsage, {"--dry-run", "--add"}, &parsed, {"--hex", "--from", "--type"})) {
    return parsed.status;
  }
  int status = 0;
  const char* from = OptionValue(parsed, "--from");
  if (from == nullptr) {
    if (HasOption(parsed, "--add") || OptionValue(parsed, "--type") != nullptr) {
      return ReportUsageError("put", "--add and --type go with --from; 'pzk add' adds one file");
    }
    EditRequest request;
    if (!ReadChanges(parsed, "put", ChangeKind::kPut, true, &request, &status)) return status;
    return EditArchive(parsed.operands[0], request);
  }
  if (parsed.operands.size() != 1 || OptionValue(parsed, "--hex") != nullptr) {
    return ReportUsageError("put", "--from FOLDER takes the archive alone, and no --hex");
  }
  EditRequest request = MakeEditRequest({}, {});
  request.from = from;
  request.namesShown = true;
  request.dryRun = HasOption(parsed, "--dry-run");
  request.addOthers = HasOption(parsed, "--add");
  if (request.addOthers && !ReadType(parsed, "put", &request.addType, &status)) return status;
  if (!request.addOthers && OptionValue(parsed, "--type") != nullptr) {
    return ReportUsageError("put", "--type goes with --add");
  }
  return EditArchive(parsed.operands[0], request);
}

int RunAddCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "add", kAddUsage, {"--dry-run"}, &parsed, {"--type", "--hex"})) {
    return parsed.status;
  }
  // One NAME FILE pair: many files are added by put --from.
  const std::size_t wanted = OptionValue(parsed, "--hex") != nullptr ? 2 : 3;
  if (parsed.operands.size() != wanted) return ReportUsageError("add", "see the usage for the operands");
  EditRequest request;
  int status = 0;
  if (!ReadChanges(parsed, "add", ChangeKind::kAdd, true, &request, &status)) return status;
  if (!ReadType(parsed, "add", &request.edit.changes[0].type, &status)) return status;
  return EditArchive(parsed.operands[0], request);
}

int RunRemoveCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "remove", kRemoveUsage, {"--dry-run"}, &parsed, {"--hex"})) {
    return parsed.status;
  }
  EditRequest request;
  int status = 0;
  if (!ReadChanges(parsed, "remove", ChangeKind::kRemove, false, &request, &status)) return status;
  return EditArchive(parsed.operands[0], request);
}
