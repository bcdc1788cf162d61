// `pzk check`: every problem that an archive holds for extraction, and
// whether extracting and packing it unchanged gives back the same bytes.
#ifndef PZK_COMPANION_CHECK_COMMAND_H
#define PZK_COMPANION_CHECK_COMMAND_H

#include <cstdint>
#include <string>
#include <vector>

#include "companion/command_words.h"
#include "model/archive/nested_path.h"

// What an unchanged extract-and-pack would do to the archive.
enum class RoundTrip {
  kSame,        // the same bytes come back
  kChanges,     // another archive comes back
  kImpossible,  // the extraction or the packing would stop
};

struct CheckVerdict {
  bool opened;        // false when the file could not be read as an archive at all
  int64_t problems;   // problems for extraction, the round trip not counted
  RoundTrip roundTrip;
};

// True when the archive is clean: no problem, and the same bytes come back.
inline bool IsClean(const CheckVerdict& verdict) {
  return verdict.opened && verdict.problems == 0 && verdict.roundTrip == RoundTrip::kSame;
}

// The verdict on one nested archive, and the path of files to it.
struct NestedCheck {
  std::vector<std::string> steps;
  NestedProblem problem;  // why it was not checked, or kNone
  CheckVerdict verdict;   // not `opened` when it was not checked
};

// Checks the archive at `path` and prints every finding on standard
// output, then one verdict line; or, for a file that cannot be read as an
// archive at all, says why on standard error. What Windows would make of the names is
// read as a Windows system of `codePage` (model/system/name_text.h)
// reads them. With `nested`, every nested archive below it is checked so
// too, after it, and its verdict added there.
CheckVerdict CheckArchive(const char* path, unsigned codePage, std::vector<NestedCheck>* nested = nullptr);

// The subcommand: `words` are the arguments after "check". Returns the
// exit status.
int RunCheckCommand(int count, char** words);

#endif
