#include "model/archive/nested_edit.h"

#include <vector>

#include "model/archive/archive_path.h"
#include "model/buffers/byte_buffer.h"
#include "model/system/platform.h"

AssemblyProblem AssembleIntoScratch(const PackingPlan& plan, const EntrySources& sources, std::FILE** scratch,
                                    int64_t* size) {
  *size = 0;
  *scratch = CreateScratchFile();
  if (*scratch == nullptr) return AssemblyProblem::kFileNotOpened;
  char* buffer = nullptr;
  int32_t bufferLength = 0;
  AssemblyProblem problem = AssembleArchive(plan, sources, *scratch, buffer, bufferLength);
  FreeBuffer(buffer, bufferLength);
  if (problem == AssemblyProblem::kNone) {
    *size = MeasureStream(*scratch);
    if (*size < 0) problem = AssemblyProblem::kNotWritten;
  }
  if (problem != AssemblyProblem::kNone) {
    std::fclose(*scratch);
    *scratch = nullptr;
  }
  return problem;
}

bool SplitNestedName(const ExtractedFolder& folder, const std::string& name, std::string* first,
                     std::string* rest) {
  std::size_t start = 0;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (name[at] != '/' && !(folder.rules.windows && name[at] == '\\')) continue;
    const std::string step = name.substr(start, at - start);
    start = at + 1;
    // "./" steps and leading separators name no folder.
    if (step.empty() || step == ".") continue;
    if (at + 1 >= name.size() || FindEntriesOfName(folder, name.substr(0, at)).empty()) return false;
    *first = name.substr(0, at);
    *rest = name.substr(at + 1);
    return true;
  }
  return false;
}

NestedStepProblem OpenNestedStep(ArchiveReader* outer, const ExtractedFolder& folder, const std::string& file,
                                 ArchiveReader* inner, std::FILE** held, ReadProblem* read) {
  *held = nullptr;
  *read = ReadProblem::kNone;
  const std::vector<int32_t> entries = FindEntriesOfName(folder, file);
  const ExtractedEntry& keeper =
      folder.entries[static_cast<std::size_t>(folder.entries[static_cast<std::size_t>(entries[0])].keeper)];
  if (!keeper.nested) return NestedStepProblem::kNotNested;
  const std::size_t length = keeper.name.size();
  if (FindArchiveFolderEnd(keeper.name.data(), length) == length) return NestedStepProblem::kNoExtension;
  *held = CreateScratchFile();
  if (*held == nullptr || CopyEntryData(outer, keeper.record, *held) != CopyResult::kCopied ||
      std::fflush(*held) != 0) {
    *read = ReadProblem::kReadError;
    return NestedStepProblem::kNotReadable;
  }
  std::rewind(*held);
  *read = ReadHeldArchive(*held, inner);
  return *read == ReadProblem::kNone ? NestedStepProblem::kNone : NestedStepProblem::kNotReadable;
}
