/*
 * Turns the extractor's verdicts on an entry into the messages a user reads, gathering them in the
 * order in which extraction would meet them, so that the first text is the stop.
 */
#include "companion/entry_problems.h"

#include "companion/problem_texts.h"

namespace {

void AddProblem(EntryProblems* problems, const char* problem) {
  // A nullptr adds nothing, so the describing calls below can pass their result on without a test
  // of their own.
  if (problem != nullptr) problems->texts[problems->count++] = problem;
}

}  // namespace

const char* DescribeFileRefusal(FileRefusal refusal) {
  switch (refusal) {
    case FileRefusal::kNone: return nullptr;
    case FileRefusal::kLeavesFolder: return DescribeEntryStop(EntryStop::kNameLeavesFolder);
    case FileRefusal::kReserved: return DescribeEntryStop(EntryStop::kNameReserved);
    case FileRefusal::kInSubfolder: return "the name leads into a subfolder, which extraction does not make";
    case FileRefusal::kStepTooLong: return "the file name is longer than 255 bytes";
    case FileRefusal::kRefusedCharacter: return "the name holds a byte that a Windows folder cannot hold";
  }
  // Every listed refusal returns inside the switch; this covers a value that matches none of them.
  return nullptr;
}

void DescribeEntryProblems(const ArchiveReader& reader, const ExtractedEntry& entry, EntryProblems* problems) {
  // The extraction stops at the first; a user who mends it meets the others.
  problems->count = 0;
  if (!entry.known) AddProblem(problems, DescribeEntryStop(entry.stop));
  if (!DataLieInFile(reader, entry.record)) AddProblem(problems, DescribeEntryStop(EntryStop::kDataPastEnd));
  // An entry whose name is not known has no name to judge by the folder's rules. This test and the
  // first one exclude each other, so one call stores at most two texts.
  if (entry.known) AddProblem(problems, DescribeFileRefusal(entry.refusal));
}

bool StopsExtraction(const EntryProblems& problems) { return problems.count > 0; }

const char* DescribeStop(const EntryProblems& problems) {
  return StopsExtraction(problems) ? problems.texts[0] : nullptr;
}
