// What pzk tells of one entry as the extractor meets it: the problem, if
// any, at which the extraction would stop there, and every other problem
// that a user who mends that one meets. The entry is the folder model's
// (model/archive/extracted_folder.h); this only gives its problems words.
#ifndef PZK_COMPANION_ENTRY_PROBLEMS_H
#define PZK_COMPANION_ENTRY_PROBLEMS_H

#include <cstddef>

#include "model/archive/archive_reading.h"
#include "model/archive/extracted_folder.h"

// Problems of one entry at most: its name's bytes, its data range, its
// name's folder rules.
constexpr std::size_t kMostEntryProblems = 3;

struct EntryProblems {
  // Every problem of the entry, in the order in which the extraction meets
  // them; the extraction stops at the first.
  const char* texts[kMostEntryProblems];
  std::size_t count;
};

// True when the extraction would stop at the entry whose problems these are.
bool StopsExtraction(const EntryProblems& problems);

// Why the extraction would stop there, or nullptr when it would not.
const char* DescribeStop(const EntryProblems& problems);

// The problems of `entry` of the open archive.
void DescribeEntryProblems(const ArchiveReader& reader, const ExtractedEntry& entry, EntryProblems* problems);

// Why a folder would not hold a file: nullptr for kNone.
const char* DescribeFileRefusal(FileRefusal refusal);

#endif
