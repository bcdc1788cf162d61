#include "companion/cat_command.h"

#include <cstdio>
#include <cstring>

#include "companion/command_words.h"
#include "companion/companion_platform.h"
#include "companion/entry_survey.h"
#include "companion/exit_status.h"
#include "companion/problem_texts.h"
#include "companion/standard_error.h"
#include "companion/standard_output.h"
#include "model/format/archive_reading.h"

namespace {

const char kUsage[] =
    "Usage: pzk cat ARCHIVE NAME\n"
    "Writes the bytes of the entry whose file the extractor names NAME (such as\n"
    "title.bin or Unknown00000001.bin) to standard output, as they are. When\n"
    "several entries get that name, the last one is taken: its file is the one\n"
    "that extraction leaves.\n"
    "Exit status: 0 when the bytes were written, 1 when the entry's data run past\n"
    "the end of the archive, 2 when there is no such entry, the file cannot be\n"
    "read as an archive at all, or the output fails.\n";

// The index of the last entry that the extractor names `name`, or -1.
int32_t FindEntry(ArchiveReader* reader, const char* name) {
  const std::size_t length = std::strlen(name);
  int32_t found = -1;
  EntrySurvey survey;
  for (int32_t index = 0; index < reader->entryCount; ++index) {
    SurveyEntry(reader, index, &survey);
    if (survey.nameKnown && survey.nameLength == length && std::memcmp(survey.name, name, length) == 0) {
      found = index;
    }
  }
  return found;
}

}  // namespace

int RunCatCommand(int count, char** words) {
  CommandWords parsed;
  if (!ReadCommandWords(count, words, "cat", kUsage, {}, &parsed)) return parsed.status;
  if (parsed.operands.size() != 2) return ReportUsageError("cat", "an archive and one entry's file name are needed");
  const char* path = parsed.operands[0];
  const char* name = parsed.operands[1];
  ArchiveReader reader;
  const ReadProblem opened = OpenArchive(path, &reader);
  if (opened != ReadProblem::kNone) {
    PrintError(path, "pzk: %s: %s\n", path, DescribeArchiveProblem(opened));
    return kExitFailed;
  }
  const int32_t index = FindEntry(&reader, name);
  const char* failure = nullptr;
  int status = kExitFailed;
  if (index < 0) {
    failure = "no entry has that file name";
  } else if (!DataLieInFile(reader, RecordAt(reader, index))) {
    // A problem of the archive, as list and check report it.
    failure = "the entry's data run past the end of the file";
    status = kExitFound;
  } else {
    SetOutputToBytes();
    const CopyResult copied = CopyEntryData(&reader, RecordAt(reader, index), stdout);
    if (copied == CopyResult::kSourceFailed) failure = "could not read the archive";
    // The bytes go past stdio, whose error flag then does not tell; the
    // failure is told, and the status set, with every other failed write.
    if (copied == CopyResult::kTargetFailed) NoteOutputFailed();
  }
  CloseArchive(&reader);
  if (failure == nullptr) return kExitClean;
  PrintError(path, "pzk: %s: %s: %s\n", path, name, failure);
  return status;
}
