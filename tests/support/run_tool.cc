#include "tests/support/run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

extern char** environ;

namespace {

std::string FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// A Windows program's standard output is in text mode, as a console user
// there expects: every line end reaches the file as CR LF. Turning each
// CR LF back into LF undoes exactly that, so the expected texts stay the
// same; a bare LF is marked so that the comparison shows it.
std::string FromWindowsLineEnds(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      plain += '\n';
      ++i;
    } else if (text[i] == '\n') {
      plain += "[LF without CR]\n";
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// Whether one of the "NAME=value" entries sets `name`.
bool SetsVariable(const std::vector<std::string>& entries, const std::string& name) {
  for (const std::string& entry : entries) {
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        entry.compare(0, name.size(), name) == 0) {
      return true;
    }
  }
  return false;
}

// An inherited list, such as LD_PRELOAD, with `item` added after `separator`.
std::string Extended(const char* name, const std::string& item, const char* separator) {
  const std::string inherited = FromEnvironment(name, "");
  return std::string(name) + "=" + (inherited.empty() ? item : inherited + separator + item);
}

// The test's own environment with `environment`'s "NAME=value" entries
// added, each replacing an inherited one of its name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& environment) {
  std::vector<std::string> variables = environment;
  for (char** inherited = environ; *inherited != nullptr; ++inherited) {
    const std::string entry = *inherited;
    const std::string name = entry.substr(0, entry.find('='));
    if (!SetsVariable(environment, name)) variables.push_back(entry);
  }
  return variables;
}

// The words that start `program` with `arguments`, under the runner.
std::vector<std::string> CommandFor(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> command;
  const std::string runner = FromEnvironment("PZK_TOOL_RUNNER", "");
  // The runner may carry its own options ("valgrind --error-exitcode=99 -q"):
  // its words are separated by spaces.
  std::istringstream runnerWords(runner);
  for (std::string word; runnerWords >> word;) command.push_back(word);
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

}  // namespace

std::string ExtractorProgram() { return FromEnvironment("PZK_EXTRACTOR", PZK_BUILT_EXTRACTOR); }
std::string CompactorProgram() { return FromEnvironment("PZK_COMPACTOR", PZK_BUILT_COMPACTOR); }
std::string CompanionProgram() { return FromEnvironment("PZK_COMPANION", PZK_BUILT_COMPANION); }

bool IsWindowsProgram(const std::string& program) {
  static const std::string kSuffix = ".exe";
  return program.size() >= kSuffix.size() &&
         program.compare(program.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

bool TestsWindowsPrograms() {
  return IsWindowsProgram(ExtractorProgram()) || IsWindowsProgram(CompactorProgram()) ||
         IsWindowsProgram(CompanionProgram());
}

bool PrintsAnErrorLine(const std::string& console) {
  for (const char* start : {"    Error: ", "      Error: "}) {
    const std::string line = start;
    if (console.compare(0, line.size(), line) == 0 || console.find("\n" + line) != std::string::npos) return true;
  }
  return false;
}

ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& workingFolder) {
  return RunToolWithEnvironment(program, arguments, workingFolder, {});
}

namespace {

// Runs the program with standard input at its end and standard output in
// a file, or on `failing` when given; standard error too when `takeErrors`
// is set, else the test's own. `outputAsBytes` keeps a Windows program's
// output as it wrote it.
ToolRun SpawnOnce(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder, const std::vector<std::string>& environment,
                  bool takeErrors, const FailingOutput* failing, bool outputAsBytes) {
  ScopedTempDir scratch;
  const std::string outputPath = scratch.path + "/stdout";
  const std::string errorsPath = scratch.path + "/stderr";
  std::vector<std::string> command = CommandFor(program, arguments);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  std::vector<std::string> variables = EnvironmentWith(environment);
  std::vector<char*> envp;
  for (std::string& entry : variables) envp.push_back(&entry[0]);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int unread[2] = {-1, -1};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (failing == nullptr) {
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  } else if (*failing == FailingOutput::kFullDevice) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  } else if (pipe(unread) == 0) {
    close(unread[0]);
    posix_spawn_file_actions_adddup2(&actions, unread[1], 1);
    posix_spawn_file_actions_addclose(&actions, unread[1]);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF));
  }
  if (takeErrors) {
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  pid_t child = 0;
  ToolRun run{"", -1, ""};
  const bool started = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0;
  // The child holds the pipe's writing end now; nobody holds its reading end.
  if (unread[1] >= 0) close(unread[1]);
  if (started) {
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  run.output = ReadFileBytes(outputPath);
  if (takeErrors) run.errors = ReadFileBytes(errorsPath);
  if (IsWindowsProgram(program)) {
    if (!outputAsBytes) run.output = FromWindowsLineEnds(run.output);
    run.errors = FromWindowsLineEnds(run.errors);
  }
  return run;
}

bool RunsUnderWine(const std::string& program) {
  return IsWindowsProgram(program) && FromEnvironment("PZK_TOOL_RUNNER", "").find("wine") != std::string::npos;
}

// Each program writes before it ends with a failing status: a banner, a
// finding or an error line. A run under Wine that ends with a failing
// status and wrote nothing at all never reached the program: now and then,
// on a loaded machine, Wine's loader ends a process in its start-up, before
// the program's first instruction. Such a run is made again, up to twice,
// and the test's output says so; a program that really fails keeps failing.
constexpr int kWineStartAttempts = 3;

ToolRun SpawnTool(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder, const std::vector<std::string>& environment,
                  bool takeErrors, const FailingOutput* failing = nullptr, bool outputAsBytes = false) {
  if (!RunsUnderWine(program) || failing != nullptr) {
    return SpawnOnce(program, arguments, workingFolder, environment, takeErrors, failing, outputAsBytes);
  }
  ToolRun run{"", -1, ""};
  for (int attempt = 1; attempt <= kWineStartAttempts; ++attempt) {
    // Standard error is taken to tell a run that wrote nothing at all.
    run = SpawnOnce(program, arguments, workingFolder, environment, true, nullptr, outputAsBytes);
    const bool reachedProgram = run.exitCode == 0 || !run.output.empty() || !run.errors.empty();
    if (reachedProgram || attempt == kWineStartAttempts) break;
    std::fprintf(stderr, "Wine ended %s with exit status %d before it wrote anything (in %s): running it again\n",
                 program.c_str(), run.exitCode, workingFolder.c_str());
  }
  if (!takeErrors) {
    std::fputs(run.errors.c_str(), stderr);
    run.errors.clear();
  }
  return run;
}

}  // namespace

ToolRun RunToolWithEnvironment(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& workingFolder,
                               const std::vector<std::string>& environment) {
  ToolRun run = SpawnTool(program, arguments, workingFolder, environment, false);
  // A script learns from the status what the console says: 1 after any
  // error line, else 0. Anything else is a crash, or an error that a
  // runner such as valgrind found.
  EXPECT_EQ(run.exitCode, PrintsAnErrorLine(run.output) ? 1 : 0)
      << program << " ended with a status that its console does not tell:\n" << run.output;
  return run;
}

ToolRun RunToolForStatus(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder) {
  return SpawnTool(program, arguments, workingFolder, {}, true);
}

ToolRun RunToolForStatusWithEnvironment(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string& workingFolder,
                                        const std::vector<std::string>& environment) {
  return SpawnTool(program, arguments, workingFolder, environment, true);
}

ToolRun RunToolForStatusAsBytes(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& workingFolder) {
  return SpawnTool(program, arguments, workingFolder, {}, true, nullptr, true);
}

ToolRun RunToolForStatusWithFailingOutput(const std::string& program, const std::vector<std::string>& arguments,
                                          const std::string& workingFolder, FailingOutput sink) {
  return SpawnTool(program, arguments, workingFolder, {}, true, &sink);
}

std::string FaultShimPath() {
#ifdef PZK_FAULT_SHIM
  // Under a runner (valgrind, Wine) the shim would fail the runner's own
  // calls, not the tool's.
  return FromEnvironment("PZK_TOOL_RUNNER", "").empty() ? PZK_FAULT_SHIM : "";
#else
  return "";
#endif
}

// A program built with AddressSanitizer refuses a library preloaded before
// its runtime unless told not to check. The shim's own settings are always
// given, so that none leaks in from the caller's environment.
std::vector<std::string> FaultShimEnvironment(const std::string& fault, const std::string& countsPath,
                                              const std::string& tracePath) {
  return {Extended("LD_PRELOAD", FaultShimPath(), ":"), Extended("ASAN_OPTIONS", "verify_asan_link_order=0", ":"),
          "PZK_FAULT=" + fault, "PZK_FAULT_COUNTS=" + countsPath, "PZK_FAULT_TRACE=" + tracePath};
}

ToolRun RunToolWithFault(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingFolder, const std::string& fault,
                         const std::string& countsPath, const std::string& tracePath,
                         const std::vector<std::string>& environment) {
  std::vector<std::string> variables = FaultShimEnvironment(fault, countsPath, tracePath);
  variables.insert(variables.end(), environment.begin(), environment.end());
  return RunToolWithEnvironment(program, arguments, workingFolder, variables);
}

ToolRun RunToolForStatusTraced(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& workingFolder, const std::string& tracePath) {
  return SpawnTool(program, arguments, workingFolder, FaultShimEnvironment("", "", tracePath), true);
}

bool TraceShowsWriting(const std::string& tracePath) {
  std::istringstream lines(ReadFileBytes(tracePath));
  for (std::string line; std::getline(lines, line);) {
    for (const char* kind : {"write ", "copy ", "allocate "}) {
      if (line.compare(0, std::strlen(kind), kind) == 0) return true;
    }
    if (line.compare(0, 5, "open ") == 0 && line.find(".packing.") != std::string::npos) return true;
  }
  return false;
}

std::map<std::string, long> ReadFaultCounts(const std::string& path) {
  std::map<std::string, long> counts;
  std::istringstream lines(ReadFileBytes(path));
  std::string kind;
  long count = 0;
  while (lines >> kind >> count) counts[kind] = count;
  return counts;
}

pid_t StartToolQuietly(const std::string& program, const std::string& argument,
                   const std::string& workingFolder) {
  return StartToolQuietly(program, std::vector<std::string>{argument}, workingFolder);
}

pid_t StartToolQuietly(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingFolder) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigemptyset(&none);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signalNumber);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
  pid_t child = -1;
  if (posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ) != 0) child = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

PipedProgram StartPiped(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& workingFolder) {
  PipedProgram started{-1, -1, -1};
  // Closed on exec: a tool started meanwhile must not keep the program's
  // input open, or the program would never see its end.
  int input[2];
  int output[2];
  if (pipe2(input, O_CLOEXEC) != 0) return started;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return started;
  }
  std::vector<std::string> command = CommandFor(program, arguments);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  if (posix_spawnp(&started.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) started.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(output[1]);
  started.input = input[1];
  started.output = output[0];
  if (started.pid < 0) FinishPiped(&started);
  return started;
}

std::string ReadPipedLine(const PipedProgram& program) {
  std::string line;
  char byte = 0;
  while (read(program.output, &byte, 1) == 1 && byte != '\n') {
    if (byte != '\r') line += byte;
  }
  return line;
}

int FinishPiped(PipedProgram* program) {
  int status = 0;
  if (program->input >= 0) close(program->input);
  if (program->output >= 0) close(program->output);
  const bool ended = program->pid > 0 && waitpid(program->pid, &status, 0) == program->pid;
  *program = PipedProgram{-1, -1, -1};
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// The text of what a terminal was sent: without CRs, and without the
// escape sequences that move the cursor or hide it (Wine's console sends
// them around its lines).
std::string WithoutTerminalControls(const std::string& sent) {
  std::string text;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == '\x1b' && i + 1 < sent.size() && sent[i + 1] == '[') {
      i += 2;
      while (i < sent.size() && !(sent[i] >= '@' && sent[i] <= '~')) ++i;
    } else if (sent[i] != '\r') {
      text += sent[i];
    }
  }
  return text;
}

}  // namespace

bool StartOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& workingFolder, const TerminalStreams& streams,
                     const std::vector<std::string>& environment, TerminalProgram* started) {
  started->pid = -1;
  started->terminal = -1;
  started->windows = IsWindowsProgram(program);
  int slave = -1;
  winsize size{50, 400, 0, 0};
  if (openpty(&started->terminal, &slave, nullptr, nullptr, &size) != 0) return false;
  const std::string outputPath = started->files.path + "/stdout";
  const std::string errorsPath = started->files.path + "/stderr";
  std::vector<std::string> command = CommandFor(program, arguments);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  std::vector<std::string> variables = EnvironmentWith(environment);
  std::vector<char*> envp;
  for (std::string& entry : variables) envp.push_back(&entry[0]);
  envp.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    const int input = streams.input == TerminalStream::kTerminal ? slave : open("/dev/null", O_RDONLY);
    const int output = streams.output == TerminalStream::kTerminal
                           ? slave
                           : open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = streams.errors == TerminalStream::kTerminal
                           ? slave
                           : open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(input, 0);
    dup2(output, 1);
    dup2(errors, 2);
    close(started->terminal);
    if (chdir(workingFolder.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(slave);
  if (child < 0) {
    close(started->terminal);
    started->terminal = -1;
    return false;
  }
  started->pid = child;
  return true;
}

TerminalRun FinishOnTerminal(TerminalProgram* started) {
  TerminalRun run{"", "", "", "", -1};
  if (started->pid < 0) return run;
  // Read until the terminal has no writer left, or, once the program has
  // ended, until nothing more comes for a while: a helper that it started
  // may still hold the terminal.
  bool ended = false;
  int status = 0;
  for (int quiet = 0; !ended || quiet < 10;) {
    pollfd ready{started->terminal, POLLIN, 0};
    const int polled = poll(&ready, 1, 200);
    if (polled > 0) {
      char bytes[4096];
      const ssize_t got = read(started->terminal, bytes, sizeof bytes);
      if (got == 0 || (got < 0 && errno != EINTR)) {
        if (!ended) waitpid(started->pid, &status, 0);
        ended = true;
        break;
      }
      if (got > 0) run.sent.append(bytes, static_cast<std::size_t>(got));
      quiet = 0;
    } else if (ended) {
      ++quiet;
    }
    if (!ended && waitpid(started->pid, &status, WNOHANG) == started->pid) ended = true;
  }
  close(started->terminal);
  started->terminal = -1;
  started->pid = -1;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.shown = WithoutTerminalControls(run.sent);
  run.output = ReadFileBytes(started->files.path + "/stdout");
  run.errors = ReadFileBytes(started->files.path + "/stderr");
  if (started->windows) {
    run.output = FromWindowsLineEnds(run.output);
    run.errors = FromWindowsLineEnds(run.errors);
  }
  return run;
}

TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingFolder, const TerminalStreams& streams,
                          const std::vector<std::string>& environment) {
  TerminalProgram started;
  if (!StartOnTerminal(program, arguments, workingFolder, streams, environment, &started)) {
    return TerminalRun{"", "", "", "", -1};
  }
  return FinishOnTerminal(&started);
}
