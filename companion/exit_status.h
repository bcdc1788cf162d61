// The exit statuses of pzk, the same for every subcommand.
#ifndef PZK_COMPANION_EXIT_STATUS_H
#define PZK_COMPANION_EXIT_STATUS_H

constexpr int kExitClean = 0;     // all well
constexpr int kExitFound = 1;     // the check found differences or problems
constexpr int kExitFailed = 2;    // could not do it: missing file, bad usage, output not written

// What a command returns when its own write to standard output, past
// stdio, failed: no exit status of the program. The command line tells
// the failure with every other failed write, and ends with kExitFailed.
constexpr int kOutputNotWritten = 3;

// The worse of two statuses.
inline int WorseStatus(int a, int b) { return a > b ? a : b; }

#endif
