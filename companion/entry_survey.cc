#include "entry_survey.h"

#include <cstring>

#include "companion_platform.h"
#include "folder_names.h"
#include "name_rules.h"
#include "order_list_format.h"

namespace {

const char* DescribeEntryProblem(ReadProblem problem) {
  switch (problem) {
    case ReadProblem::kNone: return nullptr;
    case ReadProblem::kNamePastEnd: return "the name runs past the end of the file";
    case ReadProblem::kNameTooLong: return "the name is too long for a file name";
    case ReadProblem::kDataPastEnd: return "the data run past the end of the file";
    default: return "the archive could not be read";
  }
}

// What a folder of this system would refuse for the file name, in the
// order in which the extraction meets it; nullptr when it takes the name.
const char* FindRefusal(const char* name, std::size_t length) {
  if (NameLeavesFolder(name, length)) return "the name leads out of the folder";
  if (!NameStaysInFolder(name, length)) return "the name is one that the system reserves";
  if (!StaysInTopFolder(name, length)) return "the name leads into a subfolder, which extraction does not make";
  if (length - FindLastStep(name, length) > kLongestStepName) return "the file name is longer than 255 bytes";
  if (FoldersFollowWindowsRules() && HasWindowsRefusedByte(name, length)) {
    return "the name holds a byte that a Windows folder cannot hold";
  }
  return nullptr;
}

}  // namespace

void SurveyEntry(ArchiveReader* reader, int32_t index, EntrySurvey* survey) {
  survey->record = RecordAt(*reader, index);
  survey->nameKnown = false;
  survey->nameLength = 0;
  survey->stop = nullptr;
  const EntryRecord& entry = survey->record;
  const ReadProblem tested = TestNested(reader, entry, &survey->nested);
  int32_t position = 0;
  survey->named = IsNamedEntry(*reader, entry, &position);
  if (survey->named) {
    survey->stop = DescribeEntryProblem(ReadStoredName(reader, position, survey->name, &survey->nameLength));
  } else {
    MakeFallbackName(entry.index, survey->name, &survey->nameLength);
  }
  if (survey->stop == nullptr) survey->stop = DescribeEntryProblem(tested);
  if (survey->stop != nullptr) return;
  std::memcpy(survey->name + survey->nameLength, survey->nested ? kArchiveFileExtension : kDataFileExtension,
              kEntryExtensionLength);
  survey->nameLength += kEntryExtensionLength;
  survey->name[survey->nameLength] = '\0';
  survey->nameKnown = true;
  if (!DataLieInFile(*reader, entry)) {
    survey->stop = DescribeEntryProblem(ReadProblem::kDataPastEnd);
    return;
  }
  survey->stop = FindRefusal(survey->name, survey->nameLength);
}

int64_t MeasureEntryFile(const EntryRecord& record) { return record.dataSize > 0 ? record.dataSize : 0; }

const char* DescribeArchiveProblem(ReadProblem problem) {
  switch (problem) {
    case ReadProblem::kNotOpened: return "could not open the file";
    case ReadProblem::kNotAnArchive: return "the file is not a .pzk archive";
    case ReadProblem::kTooLarge: return "the file is larger than 2147483647 bytes";
    case ReadProblem::kNoMemory: return "not enough memory to read the file";
    case ReadProblem::kShortHeader: return "the file is shorter than the archive header";
    case ReadProblem::kShortTable: return "the entry table runs past the end of the file";
    default: return "could not read the file";
  }
}

bool IsAccessProblem(ReadProblem problem) {
  return problem == ReadProblem::kNotOpened || problem == ReadProblem::kReadError ||
         problem == ReadProblem::kNoMemory;
}
