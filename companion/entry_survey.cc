#include "companion/entry_survey.h"

#include <cstring>

#include "companion/companion_platform.h"
#include "model/format/entry_naming.h"
#include "model/format/name_rules.h"
#include "model/format/order_list_format.h"
#include "model/platform/name_text.h"

namespace {

const char* DescribeStop(EntryStop stop) {
  switch (stop) {
    case EntryStop::kNone: return nullptr;
    case EntryStop::kNamePastEnd: return "the name runs past the end of the file";
    case EntryStop::kNameTooLong: return "the name is too long for a file name";
    case EntryStop::kDataPastEnd: return "the data run past the end of the file";
    case EntryStop::kNameLeavesFolder: return "the name leads out of the folder";
    case EntryStop::kNameReserved: return "the name is one that the system reserves";
    default: return "the archive could not be read";
  }
}

// What a folder of this system would refuse for a file name that the
// extraction itself takes; nullptr when it takes the name.
const char* FindRefusal(const char* name, std::size_t length) {
  if (!StaysInTopFolder(name, length)) return "the name leads into a subfolder, which extraction does not make";
  if (length - FindLastStep(name, length) > kLongestStepName) return "the file name is longer than 255 bytes";
  // Devices have stopped the extraction already.
  if (kFoldersFollowWindowsRules && FitWindowsName(name, length, kSystemCodePage) != WindowsNameFit::kFits) {
    return "the name holds a byte that a Windows folder cannot hold";
  }
  return nullptr;
}

}  // namespace

void SurveyEntry(ArchiveReader* reader, int32_t index, EntrySurvey* survey) {
  survey->record = RecordAt(*reader, index);
  EntryName named;
  NameEntry(reader, survey->record, &named);
  survey->named = named.named;
  survey->nested = named.nested;
  survey->nameKnown = named.known;
  survey->nameLength = named.length;
  std::memcpy(survey->name, named.text, named.known ? named.length + 1 : 0);
  survey->stop = DescribeStop(named.stop);
  if (survey->stop == nullptr) survey->stop = FindRefusal(survey->name, survey->nameLength);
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
