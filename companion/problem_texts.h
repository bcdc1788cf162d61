// pzk's words for the problems that the format library reports as values:
// of a whole archive, of one entry, of a packing plan, of an edit and of
// writing an archive. Lower case and
// without indent, to follow "pzk: PATH: " or a finding's subject.
#ifndef PZK_COMPANION_PROBLEM_TEXTS_H
#define PZK_COMPANION_PROBLEM_TEXTS_H

#include <cstddef>
#include <string>
#include <vector>

#include "model/archive/archive_assembly.h"
#include "model/archive/archive_edit.h"
#include "model/archive/archive_plan.h"
#include "model/archive/archive_reading.h"
#include "model/archive/extracted_folder.h"
#include "model/archive/nested_path.h"
#include "model/front_end/archive_output.h"

// The text for a problem of a whole archive, which OpenArchive reports.
const char* DescribeArchiveProblem(ReadProblem problem);

// The text for a stop of the extraction at an entry; nullptr for kNone.
const char* DescribeEntryStop(EntryStop stop);

// The text for why the listed files cannot be measured or packed; nullptr
// for kNone.
const char* DescribePlanProblem(PlanProblem problem);

// The text for why an edit of an archive cannot be made.
const char* DescribeEditProblem(EditProblem problem);

// The text for why an archive could not be written.
const char* DescribeAssemblyProblem(AssemblyProblem problem);

// The text for why no archive can be written at a path, as packing finds
// before it writes; nullptr for kNone.
const char* DescribeOutputProblem(OutputProblem problem);

// The exit status of a name that leads nowhere: a problem of the archive
// for data that run past its end, as for an entry's own data; no such
// entry, or no archive to read it from, for the others.
int StatusOfNestedProblem(NestedProblem problem);

// The text for why the path `steps` leads into no archive at
// `failedStep`, or (kNoEntry at the last step) names no entry; it names
// the path up to that step, as 'pzk list -r' writes it. `read` tells why
// an archive was kUnreadable; "" for kNone.
std::string DescribeNestedProblem(NestedProblem problem, const std::vector<std::string>& steps,
                                  std::size_t failedStep, ReadProblem read);

// The text for a name typed with a character that the system's code page,
// in which an archive's names are, cannot spell.
std::string DescribeUnspelledName();

#endif
