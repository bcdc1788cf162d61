/*
 * Copies one entry's data into a newly made file of a held folder, turns the outcome into a
 * problem code, and deletes the file again when the copy or the close fails.
 */
#include "model/archive/entry_file_writing.h"

#include <cstdio>

EntryFileProblem WriteEntryFileInFolder(ArchiveReader* reader, const EntryRecord& keeper, const HeldFolder& folder,
                                        const char* name) {
  std::FILE* file = CreateInFolder(folder, name);
  if (file == nullptr) return EntryFileProblem::kNotCreated;
  CopyResult result = CopyEntryData(reader, keeper, file);
  // A failed close counts only after a good copy, so an earlier read failure keeps its own result.
  if (std::fclose(file) != 0 && result == CopyResult::kCopied) result = CopyResult::kTargetFailed;
  switch (result) {
    case CopyResult::kCopied: return EntryFileProblem::kNone;
    case CopyResult::kSourceFailed:
    case CopyResult::kTargetFailed: break;
  }
  // A cut-off file must not pass for the entry.
  (void)RemoveInFolder(folder, name);
  return result == CopyResult::kSourceFailed ? EntryFileProblem::kNotRead : EntryFileProblem::kNotWritten;
}
