/*
 * Maps problem values of the format library to the words that pzk prints, and nested-path problems
 * to an exit status as well. The const char* texts are literals, so callers may keep them and free
 * nothing. The switches list their enumerators without a default, so that a compiler's enum
 * warnings can point out one added later; the return after each switch covers values outside the
 * enumeration. DescribeNestedProblem borrows the words of DescribeArchiveProblem for a nested
 * archive that is unreadable.
 */
#include "companion/problem_texts.h"

#include "companion/exit_status.h"
#include "companion/companion_platform.h"
#include "companion/finding_report.h"

namespace {

// Shared by DescribePlanProblem and DescribeAssemblyProblem, so that both word the limit alike.
const char kTooLarge[] = "the archive would be larger than 2147483647 bytes";

}  // namespace

// Never returns nullptr, even for kNone, so DescribeNestedProblem can append the result to a
// string unchecked.
const char* DescribeArchiveProblem(ReadProblem problem) {
  switch (problem) {
    case ReadProblem::kNotOpened: return "could not open the file";
    case ReadProblem::kInUse: return "the archive is in use by another program";
    case ReadProblem::kNotAnArchive: return "the file is not a .pzk archive";
    case ReadProblem::kTooLarge: return "the file is larger than 2147483647 bytes";
    case ReadProblem::kNoMemory: return "not enough memory to read the file";
    case ReadProblem::kShortHeader: return "the file is shorter than the archive header";
    case ReadProblem::kShortTable: return "the entry table runs past the end of the file";
    // The others are met at an entry, after the archive is open.
    case ReadProblem::kNone:
    case ReadProblem::kReadError:
    case ReadProblem::kNamePastEnd:
    case ReadProblem::kNameTooLong:
    case ReadProblem::kDataPastEnd: return "could not read the file";
  }
  return "could not read the file";
}

// A caller must rule out kNone before it prints or appends the result, as nullptr is no text.
const char* DescribeEntryStop(EntryStop stop) {
  switch (stop) {
    case EntryStop::kNone: return nullptr;
    case EntryStop::kNamePastEnd: return "the name runs past the end of the file";
    case EntryStop::kNameTooLong: return "the name is too long for a file name";
    case EntryStop::kDataPastEnd: return "the data run past the end of the file";
    case EntryStop::kNameLeavesFolder: return "the name leads out of the folder";
    case EntryStop::kNameReserved: return "the name is one that the system reserves";
    case EntryStop::kNotRead: return "the archive could not be read";
  }
  return nullptr;
}

const char* DescribePlanProblem(PlanProblem problem) {
  switch (problem) {
    case PlanProblem::kNone: return nullptr;
    // Capitalised, as pzk has printed it from the start.
    case PlanProblem::kListedPathTooLong: return "The path of a listed file is too long";
    case PlanProblem::kFileNotReadable: return "a listed file is missing or cannot be read";
    case PlanProblem::kTooLarge: return kTooLarge;
  }
  return nullptr;
}

// kNone has no answer of its own here: it gets the same words as a refused name, so the text means
// something only for an edit that failed.
const char* DescribeEditProblem(EditProblem problem) {
  switch (problem) {
    case EditProblem::kNoSuchName: return "no entry has that file name";
    case EditProblem::kNameTaken: return "an entry has that file name already";
    // The others are told with more words by the edit command.
    case EditProblem::kNone:
    case EditProblem::kNameNotAFile:
    case EditProblem::kComesBackAsTaken:
    case EditProblem::kComesBackRefused:
    case EditProblem::kSameFile:
    case EditProblem::kComesBackAsAdded: return "the name is no file of an extracted folder";
  }
  return "the name is no file of an extracted folder";
}

// Gives text for every value, so the result can go to a printf-style call without a test for
// nullptr.
const char* DescribeAssemblyProblem(AssemblyProblem problem) {
  switch (problem) {
    case AssemblyProblem::kNoMemory: return "not enough memory to write the archive";
    case AssemblyProblem::kTooLarge: return kTooLarge;
    case AssemblyProblem::kFileNotOpened:
    case AssemblyProblem::kFileNotRead: return "a file could not be read to its end";
    case AssemblyProblem::kNone:  // a commit that failed after a whole archive
    case AssemblyProblem::kNotWritten: return "could not write the archive";
  }
  return "could not write the archive";
}

const char* DescribeOutputProblem(OutputProblem problem) {
  switch (problem) {
    case OutputProblem::kNone: return nullptr;
    case OutputProblem::kNotInspected: return "the system could not tell what stands at the archive's path";
    case OutputProblem::kPathTooLong: return "the archive's path is too long";
    // A folder, such as the folder itself when the extension line is empty.
    case OutputProblem::kNotCreated:
    case OutputProblem::kNotWritable:
    case OutputProblem::kNoScratch:
    case OutputProblem::kInUse: return "no archive can be created there, what stands at that path is no regular file";
  }
  return nullptr;
}

// Returns a string by value, since the code page's number is read at run time; where
// ReadSystemCodePage gives 0, the text says "(0)".
std::string DescribeUnspelledName() {
  return "the system's code page (" + std::to_string(ReadSystemCodePage()) +
         ") cannot spell the name, and an archive's names are in that code page";
}

std::string DescribeNestedProblem(NestedProblem problem, const std::vector<std::string>& steps,
                                  std::size_t failedStep, ReadProblem read) {
  // The path up to and including the failed step: for steps a, b, c and failedStep 1 it holds a
  // and b. It is built before the problem is looked at, so failedStep must be below steps.size()
  // even for kNone.
  const std::vector<std::string> reached(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(failedStep + 1));
  const std::string joined = JoinNestedPath(reached);
  const std::string step = ShowName(joined.data(), joined.size());
  switch (problem) {
    case NestedProblem::kNone: return "";
    case NestedProblem::kNoEntry:
      // At the last step the missing entry is the one asked for, so no path is added; an earlier
      // step is named, to tell where the path broke off.
      return failedStep + 1 == steps.size() ? "no entry has that file name" : "no entry has the file name " + step;
    case NestedProblem::kNotAnArchive: return step + " holds no archive";
    case NestedProblem::kDataPastEnd: return step + ": the data run past the end of the file";
    // The one case that uses `read`; for the other problems its value does not matter.
    case NestedProblem::kUnreadable: return step + ": " + DescribeArchiveProblem(read);
    case NestedProblem::kTooDeep:
      return step + ": more than " + std::to_string(kDeepestNesting) + " archives inside one another";
    case NestedProblem::kTooManyEntries:
      return step + ": the nested archives hold more entries than the file has room for";
  }
  return "";
}

int StatusOfNestedProblem(NestedProblem problem) {
  switch (problem) {
    case NestedProblem::kNone: return kExitClean;
    case NestedProblem::kDataPastEnd: return kExitFound;
    case NestedProblem::kNoEntry:
    case NestedProblem::kNotAnArchive:
    case NestedProblem::kUnreadable:
    case NestedProblem::kTooDeep:
    case NestedProblem::kTooManyEntries: return kExitFailed;
  }
  // A value outside the enumeration counts as failed, never as clean.
  return kExitFailed;
}
