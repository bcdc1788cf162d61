/*
 * Runs pzk once and compares output, exit code and error text with EXPECT checks, so a mismatch in
 * one still lets the others be reported.
 */
#include "tests/support/expected_run.h"

#include <gtest/gtest.h>

#include "tests/support/run_tool.h"

void ExpectRun(const std::vector<std::string>& arguments, const std::string& folder, const Expected& expected,
               bool outputAsBytes) {
  const ToolRun run = outputAsBytes ? RunToolForStatusAsBytes(CompanionProgram(), arguments, folder)
                                    : RunToolForStatus(CompanionProgram(), arguments, folder);
  EXPECT_EQ(run.output, expected.output);
  EXPECT_EQ(run.exitCode, expected.exitCode);
  EXPECT_EQ(run.errors, expected.errors);
}
