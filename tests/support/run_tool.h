// Runs a built tool as a user would: arguments, a working folder, and
// standard input at its end, or its streams on a pseudo-terminal.
#ifndef PZK_TESTS_RUN_TOOL_H
#define PZK_TESTS_RUN_TOOL_H

#include <map>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

struct ToolRun {
  std::string output;  // everything the tool wrote to standard output
  int exitCode;        // -1 when it did not exit normally
  std::string errors;  // what it wrote to standard error, where that is taken
};

// The program to test: the environment variable PZK_EXTRACTOR or
// PZK_COMPACTOR when set, else the one built beside the tests. When
// PZK_TOOL_RUNNER is set (for instance to "wine" or to
// "valgrind --error-exitcode=99 -q"), the program runs under it; its words are
// separated by spaces.
std::string ExtractorProgram();
std::string CompactorProgram();
// pzk: the environment variable PZK_COMPANION when set, else the one built
// beside the tests.
std::string CompanionProgram();

// A program whose name ends in ".exe" is a Windows build (run under Wine).
// Its standard output is in text mode: RunTool turns its CR LF line ends
// back into LF, so that the expected texts are the same for both systems.
bool IsWindowsProgram(const std::string& program);
// True when any program under test is a Windows build. A test of
// something that only a POSIX system has skips itself then.
bool TestsWindowsPrograms();

// True when a line of `console` is an error line of the tools, indented by
// four or six spaces.
bool PrintsAnErrorLine(const std::string& console);

// Runs `program` and expects the exit status that its console tells: 1
// when it printed an error line, else 0.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder);

// As RunTool, with `environment`'s "NAME=value" entries added to the
// program's environment, each replacing an inherited one of its name.
ToolRun RunToolWithEnvironment(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& workingFolder,
                               const std::vector<std::string>& environment);

// As RunTool, for a program whose exit status tells the result: expects
// nothing of it, and takes standard error too.
ToolRun RunToolForStatus(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder);

// As RunToolForStatus, with `environment` added as RunToolWithEnvironment
// adds it.
ToolRun RunToolForStatusWithEnvironment(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& workingFolder,
                                        const std::vector<std::string>& environment);

// As RunToolForStatus, with standard output's bytes as the program wrote
// them: binary output, which a Windows program writes without CR LF too.
ToolRun RunToolForStatusAsBytes(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& workingFolder);

// Where standard output goes in a run that tests the tool's own writes:
// the full device (every write fails for want of room), or a pipe whose
// reading end is closed before the start, with the broken-pipe signal at
// its default, as a shell leaves it.
enum class FailingOutput { kFullDevice, kClosedPipe };

// As RunToolForStatus, with standard output on `sink`; run.output stays
// empty.
ToolRun RunToolForStatusWithFailingOutput(const std::string& program, const std::vector<std::string>& arguments,
                                          const std::string& workingFolder, FailingOutput sink);

// The shared library that fails, counts and traces a program's system
// calls when preloaded (tests/fault_shim/fault_shim.cc tells how); empty
// where there is none, and when the tools run under PZK_TOOL_RUNNER.
std::string FaultShimPath();

// As RunTool, with the fault shim preloaded: `fault` is its PZK_FAULT
// ("kind:N:error[:always]", empty for none), `countsPath` the file that
// gets the number of calls of each kind, `tracePath` the file that gets one
// line per call; empty paths ask for neither. `environment` adds
// "NAME=value" entries as RunToolWithEnvironment does.
ToolRun RunToolWithFault(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder, const std::string& fault,
                         const std::string& countsPath = "", const std::string& tracePath = "",
                         const std::vector<std::string>& environment = {});

// The "NAME=value" entries that preload the fault shim with `fault` and
// its counts and trace files, as RunToolWithFault gives them.
std::vector<std::string> FaultShimEnvironment(const std::string& fault, const std::string& countsPath = "",
                                              const std::string& tracePath = "");

// As RunToolForStatus, with the fault shim preloaded to trace every call
// into `tracePath`, failing none.
ToolRun RunToolForStatusTraced(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& workingFolder, const std::string& tracePath);

// True when the shim's trace at `tracePath` shows the program writing a
// file: a write, a copy or room reserved, or a packing's temporary file
// made.
bool TraceShowsWriting(const std::string& tracePath);

// A counts file of the fault shim: kind -> calls. Empty when unreadable.
std::map<std::string, long> ReadFaultCounts(const std::string& path);

// Starts `program` with `argument` in `workingFolder`, standard input and
// output on /dev/null and the interrupts at their defaults, whatever the
// test's own runner ignores or holds back (nohup), for a test that signals
// it. Returns its process id, or -1.
pid_t StartToolQuietly(const std::string& program, const std::string& argument,
                       const std::string& workingFolder);
pid_t StartToolQuietly(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingFolder);

// A program started beside the tools, as they are (under PZK_TOOL_RUNNER),
// with its standard input and output on pipes: `input` writes to it,
// `output` reads what it prints. Its standard error is the test's.
struct PipedProgram {
  pid_t pid;  // -1 when it could not be started
  int input;
  int output;
};
PipedProgram StartPiped(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& workingFolder);

// The next line that the program prints, without its line end; what it
// printed up to its end when no line end comes.
std::string ReadPipedLine(const PipedProgram& program);

// Closes both pipes, so that the program's input ends, and waits for it to end.
// Its exit code, or -1 when it did not end normally.
int FinishPiped(PipedProgram* program);

// Where a standard stream of a program on a pseudo-terminal goes: the
// terminal, or elsewhere (standard input at its end, standard output and
// error each in a file of its own).
enum class TerminalStream { kTerminal, kElsewhere };

struct TerminalStreams {
  TerminalStream input;
  TerminalStream output;
  TerminalStream errors;
};

// A program started as the tools are (under PZK_TOOL_RUNNER) on a
// pseudo-terminal of 400 columns (a Windows program then has a console
// window, which Wine shows on the terminal).
struct TerminalProgram {
  pid_t pid;           // -1 when it could not be started
  int terminal;        // the terminal's side that a user reads and types on
  bool windows;        // a Windows build, whose files get CR LF line ends
  ScopedTempDir files; // standard output and error, where they are not on the terminal
};

// Starts `program` with `streams`, `environment` added as
// RunToolWithEnvironment adds it. False when it could not be started.
bool StartOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder, const TerminalStreams& streams,
                     const std::vector<std::string>& environment, TerminalProgram* started);

struct TerminalRun {
  std::string sent;    // the bytes that the terminal got, as they came
  std::string shown;   // what the terminal showed, its CRs and escape sequences left out
  std::string output;  // standard output, when it went to a file
  std::string errors;  // standard error, when it went to a file
  int exitCode;        // -1 when it did not exit normally
};

// Reads the terminal until the program has ended and no writer is left on
// the terminal, or nothing more has come for a while after the end (a
// helper that the program started may still hold it), then closes it.
TerminalRun FinishOnTerminal(TerminalProgram* started);

// StartOnTerminal, then FinishOnTerminal.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingFolder, const TerminalStreams& streams,
                          const std::vector<std::string>& environment = {});

#endif
