#include "companion/entry_survey.h"

#include <cstring>

#include "companion/companion_platform.h"
#include "companion/problem_texts.h"
#include "model/format/entry_naming.h"
#include "model/format/name_rules.h"
#include "model/format/order_list_format.h"
#include "model/platform/name_text.h"

namespace {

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

void AddProblem(EntrySurvey* survey, const char* problem) {
  if (problem != nullptr) survey->problems[survey->problemCount++] = problem;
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
  // The extraction stops at the first; a user who mends it meets the others.
  survey->problemCount = 0;
  if (!named.known) AddProblem(survey, DescribeEntryStop(named.stop));
  if (!DataLieInFile(*reader, survey->record)) AddProblem(survey, DescribeEntryStop(EntryStop::kDataPastEnd));
  if (named.known) {
    const char* refused = DescribeEntryStop(FindNameStop(survey->name, survey->nameLength));
    AddProblem(survey, refused != nullptr ? refused : FindRefusal(survey->name, survey->nameLength));
  }
  survey->stop = survey->problemCount > 0 ? survey->problems[0] : nullptr;
}

int64_t MeasureEntryFile(const EntryRecord& record) { return record.dataSize > 0 ? record.dataSize : 0; }
