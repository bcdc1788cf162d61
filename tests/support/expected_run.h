// What a run of pzk should give, and the check of a run against it: the
// end-to-end tests of pzk compare all three exactly.
#ifndef PZK_TESTS_EXPECTED_RUN_H
#define PZK_TESTS_EXPECTED_RUN_H

#include <string>
#include <vector>

struct Expected {
  std::string output;
  int exitCode;
  std::string errors;
};

// Runs pzk (CompanionProgram) with `arguments` in `folder` and expects its
// standard output, exit status and standard error to be `expected`'s.
// `outputAsBytes` for binary output, which a Windows build writes as it is.
void ExpectRun(const std::vector<std::string>& arguments, const std::string& folder, const Expected& expected,
               bool outputAsBytes = false);

#endif
