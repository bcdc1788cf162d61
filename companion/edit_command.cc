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
#include "model/archive/archive_path.h"
#include "model/archive/archive_plan.h"
#include "model/archive/archive_reading.h"
#include "model/archive/nested_edit.h"
#include "model/archive/nested_path.h"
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
    "A NAME that starts with a nested archive's file (inner.pzk/x.bin, as deep\n"
    "as the archives go) changes x.bin inside it, as extracting inner.pzk too,\n"
    "changing its folder and packing both folders would.\n"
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
    "A NAME that starts with a nested archive's file (inner.pzk/new.bin) adds\n"
    "the entry inside that archive.\n"
    "Exit status: 0 when the archive was written, 2 when nothing was written\n"
    "(an entry has that file already, the new entry would not come back as a\n"
    "file of its own, extraction would stop, a file fails).\n";

const char kRemoveUsage[] =
    "Usage: pzk remove ARCHIVE NAME, pzk remove --hex HEX ARCHIVE\n"
    "Removes every entry whose file is NAME's file, giving the archive that\n"
    "extracting ARCHIVE, deleting every line of the order list whose file is\n"
    "NAME's file (x.bin and ./x.bin are one file) and packing would give.\n"
    "NAME is written as 'pzk list' prints it (quoted when it holds a space), or\n"
    "given as its bytes with --hex. A NAME that starts with a nested archive's\n"
    "file (inner.pzk/x.bin) removes the entries inside that archive.\n"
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

// True when extraction writes every entry of `folder`; false, with the
// reason told, when it stops at one of them, or when the folder would
// refuse a file that it makes. `where` names the nested archive
// ("NAME: inner.pzk: "), or is empty for the archive at `path`.
bool ExtractsWholeFolder(const ArchiveReader& reader, const ExtractedFolder& folder, const char* path,
                         const std::string& where) {
  EntryProblems problems;
  for (const ExtractedEntry& entry : folder.entries) {
    DescribeEntryProblems(reader, entry, &problems);
    if (problems.stop != nullptr) {
      PrintError(path, "pzk: %s: %sextraction would stop at entry %d: %s; nothing was written\n", path,
                 where.c_str(), entry.record.index, problems.stop);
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
    default: return DescribeEditProblem(problem);
  }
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
    PrintError(path, "pzk: %s: could not write the archive; it was left unchanged\n", path);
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

namespace {

// What changes in one archive on the way to the changed file: the
// archive at the path, or one nested in the level above, whose file there
// the level above puts.
struct LevelEdit {
  NestedLevel* level;
  ArchiveEdit edit;
  EditedArchive edited;
};

// Finds the archives that `edit`'s name passes through below `top` (read,
// its folder too), checks that extraction writes each of them whole, and
// gives every level above the deepest the put of its nested file and the
// deepest the change itself. False, with the reason told, where the
// folder way would stop on the way.
bool DescendToChange(const char* path, const ArchiveEdit& edit, NestedLevel* top, NestedPath* resolved,
                     std::vector<LevelEdit>* edits) {
  const std::string given = ShowName(edit.name.data(), edit.name.size());
  const NestedProblem problem = ResolveNestedPath(*top, edit.name, resolved);
  const std::vector<std::string>& steps = resolved->steps;
  // A step that no entry has ends the path: the rest is a name of that
  // level (a new entry's, or one that the edit refuses as the folder
  // would), and a name of the top level is taken as it was given.
  const bool named = problem == NestedProblem::kNone || problem == NestedProblem::kNoEntry;
  if (!named) {
    PrintError(path, "pzk: %s: %s: %s; nothing was written\n", path, given.c_str(),
               DescribeNestedProblem(problem, steps, resolved->failedStep, resolved->read).c_str());
    return false;
  }
  const std::size_t depth = resolved->levels.size();
  for (std::size_t index = 0; index <= depth; ++index) {
    NestedLevel* level = index == 0 ? top : &resolved->levels[index - 1];
    const std::vector<std::string> reached(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(index));
    const std::string nested = JoinNestedPath(reached);
    const std::string where = index == 0 ? "" : given + ": " + ShowName(nested.data(), nested.size()) + ": ";
    if (!ExtractsWholeFolder(level->reader, level->folder, path, where)) return false;
    // The extractor makes a nested archive's folder from its file's name
    // without the extension: a name without one makes none.
    if (index > 0) {
      const NestedLevel& above = index == 1 ? *top : resolved->levels[index - 2];
      const std::string& file = above.folder.entries[static_cast<std::size_t>(level->holder)].name;
      if (FindArchiveFolderEnd(file.data(), file.size()) == file.size()) {
        PrintError(path, "pzk: %s: %sthe name has no extension, so extraction makes no folder of it; nothing was "
                   "written\n", path, where.c_str());
        return false;
      }
    }
    ArchiveEdit levelEdit = edit;
    if (index < depth) {
      levelEdit = ArchiveEdit{EditKind::kPut, steps[index], 0, false};
    } else if (depth > 0) {
      levelEdit.name = JoinNestedPath(std::vector<std::string>(steps.begin() + static_cast<std::ptrdiff_t>(depth),
                                                               steps.end()));
    }
    edits->push_back(LevelEdit{level, levelEdit, EditedArchive{}});
  }
  return true;
}

// Packs every nested level, the deepest first, each into a scratch file
// that is the new file of the level above; the deepest takes `*newFile`.
// Leaves the top level's new file and its size in `*newFile` and
// `*newSize`, and the scratch file that is open in `*scratch`. False, with
// the reason told, when a level cannot be packed.
bool PackNestedLevels(const char* path, const std::string& given, const std::vector<std::string>& steps,
                      std::vector<LevelEdit>* edits, std::FILE** newFile, int64_t* newSize, std::FILE** scratch) {
  for (std::size_t index = edits->size(); index-- > 1;) {
    LevelEdit& level = (*edits)[index];
    EditSources context{&level.level->reader, &level.edited, *newFile, *newSize};
    const EntrySources sources{nullptr, OpenSource, &context};
    std::FILE* packed = nullptr;
    int64_t size = 0;
    const AssemblyProblem problem = AssembleIntoScratch(level.edited.plan, sources, &packed, &size);
    if (*scratch != nullptr) std::fclose(*scratch);
    *scratch = packed;
    if (problem != AssemblyProblem::kNone) {
      const std::string nested =
          JoinNestedPath(std::vector<std::string>(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(index)));
      PrintError(path, "pzk: %s: %s: %s: %s; it was left unchanged\n", path, given.c_str(),
                 ShowName(nested.data(), nested.size()).c_str(), DescribeAssemblyProblem(problem));
      return false;
    }
    *newFile = packed;
    *newSize = size;
  }
  return true;
}

}  // namespace

// Plans and writes `edit` of the archive at `path`, with the new bytes
// from `filePath` (nullptr for none). A name that leads into nested
// archives changes the deepest one, and each level above takes the
// repacked archive below it as the new bytes of its nested file.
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
  NestedLevel top{};
  top.holder = kNoEntry;
  const ReadProblem read = held == OutputProblem::kInUse  ? ReadProblem::kInUse
                           : held == OutputProblem::kNone ? ReadHeldArchive(output.lock, &top.reader)
                                                          : ReadProblem::kNotOpened;
  if (read != ReadProblem::kNone) {
    AbandonArchiveOutput(&output);
    PrintError(path, read == ReadProblem::kInUse ? "pzk: %s: %s; nothing was written\n" : "pzk: %s: %s\n", path,
               DescribeArchiveProblem(read));
    return kExitFailed;
  }
  ReadExtractedFolder(&top.reader, &top.folder);
  int status = kExitFailed;
  std::FILE* newFile = nullptr;
  std::FILE* scratch = nullptr;
  int64_t newSize = 0;
  NestedPath resolved;
  std::vector<LevelEdit> edits;
  const std::string given = ShowName(edit.name.data(), edit.name.size());
  if (DescendToChange(path, edit, &top, &resolved, &edits)) {
    // The new bytes tell the extension that the extraction gives an added entry.
    if (filePath != nullptr) newFile = OpenForReading(filePath);
    LevelEdit& deepest = edits.back();
    deepest.edit.nested = newFile != nullptr && BeginsWithMagic(newFile);
    // Every level is planned before a byte is packed: a refusal at any
    // level writes nothing.
    EditProblem problem = EditProblem::kNone;
    for (LevelEdit& level : edits) {
      problem = PlanEditedArchive(level.level->reader.header, level.level->folder, level.edit, &level.edited);
      if (problem != EditProblem::kNone) break;
    }
    if (problem != EditProblem::kNone) {
      PrintError(path, "pzk: %s: %s%s; nothing was written\n", path, edits.size() > 1 ? (given + ": ").c_str() : "",
                 DescribeRefusedEdit(problem, deepest.edited).c_str());
    } else if (filePath != nullptr && newFile == nullptr) {
      PrintError(filePath, "pzk: %s: could not open the file; nothing was written\n", filePath);
    } else if (newFile != nullptr && (newSize = MeasureStream(newFile)) < 0) {
      PrintError(filePath, "pzk: %s: could not read the file; nothing was written\n", filePath);
    } else {
      std::FILE* topFile = newFile;
      if (PackNestedLevels(path, given, resolved.steps, &edits, &topFile, &newSize, &scratch)) {
        // The nested levels are read through the top archive's file: they
        // let go of it before the top's reader closes.
        CloseNestedPath(&resolved);
        status = WriteEdited(&top.reader, &output, path, edits[0].edited, topFile, newSize);
      }
    }
  }
  if (newFile != nullptr) std::fclose(newFile);
  if (scratch != nullptr) std::fclose(scratch);
  CloseNestedPath(&resolved);
  CloseArchive(&top.reader);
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
