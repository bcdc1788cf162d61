// One entry as the extractor meets it: the file name it would give the
// entry, and the problem, if any, at which the extraction would stop
// there. Every name and data test is the archive reader's own; what the
// folder would refuse follows name_rules.h.
#ifndef PZK_COMPANION_ENTRY_SURVEY_H
#define PZK_COMPANION_ENTRY_SURVEY_H

#include <cstddef>

#include "model/format/archive_reading.h"
#include "model/format/path_buffer.h"

// Problems of one entry at most: its name's bytes, its data range, its
// name's folder rules.
constexpr std::size_t kMostEntryProblems = 3;

struct EntrySurvey {
  EntryRecord record;
  bool named;                  // the name test finds a stored name
  bool nested;                 // the data begin with the magic
  bool nameKnown;              // `name` holds the entry's file name
  char name[kPathBufferSize];
  std::size_t nameLength;
  const char* stop;            // why the extraction would stop here, or nullptr
  // Every problem of the entry, in the order in which the extraction meets
  // them; the first is `stop`.
  const char* problems[kMostEntryProblems];
  std::size_t problemCount;
};

// Surveys entry `index` of the open archive.
void SurveyEntry(ArchiveReader* reader, int32_t index, EntrySurvey* survey);

// The data size that the entry's file would have: no bytes for a size
// below zero.
int64_t MeasureEntryFile(const EntryRecord& record);

#endif
