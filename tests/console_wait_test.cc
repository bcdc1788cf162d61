// The wait for Enter at the end of a run: only where a user sees the
// prompt and can answer, that is with standard input and standard output
// both on the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

// True when the program ends by itself before the guard, which only a
// program that waits for input ever reaches.
bool EndsByItself(pid_t pid, int guardSeconds) {
  for (int tick = 0; tick < guardSeconds * 20; ++tick) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    usleep(50 * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

// Reads what the terminal shows up to now.
std::string Shown(int terminal) {
  std::string shown;
  char bytes[4096];
  const int flags = fcntl(terminal, F_GETFL);
  fcntl(terminal, F_SETFL, flags | O_NONBLOCK);
  for (ssize_t got; (got = read(terminal, bytes, sizeof bytes)) > 0;) shown.append(bytes, static_cast<std::size_t>(got));
  fcntl(terminal, F_SETFL, flags);
  return shown;
}

TEST(ConsoleWait, WaitsOnlyWhenInputAndOutputAreTheTerminal) {
  if (TestsWindowsPrograms()) GTEST_SKIP() << "a POSIX pseudo-terminal";
  for (const std::string& program : {ExtractorProgram(), CompactorProgram()}) {
    for (TerminalStream input : {TerminalStream::kTerminal, TerminalStream::kElsewhere}) {
      for (TerminalStream output : {TerminalStream::kTerminal, TerminalStream::kElsewhere}) {
        SCOPED_TRACE(program +
                     (input == TerminalStream::kTerminal ? ", input on the terminal" : ", input at its end") +
                     (output == TerminalStream::kTerminal ? ", output on the terminal" : ", output to a file"));
        ScopedTempDir dir;
        TerminalProgram run;
        ASSERT_TRUE(StartOnTerminal(program, {}, dir.path, {input, output, TerminalStream::kElsewhere}, {}, &run));
        if (input == TerminalStream::kTerminal && output == TerminalStream::kTerminal) {
          // Still there after a while: it waits; Enter ends it.
          usleep(300 * 1000);
          EXPECT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0);
          ASSERT_EQ(write(run.terminal, "\n", 1), 1);
          EXPECT_TRUE(EndsByItself(run.pid, 20));
          EXPECT_NE(Shown(run.terminal).find("Press enter key to exit..."), std::string::npos);
        } else {
          EXPECT_TRUE(EndsByItself(run.pid, 20));
        }
        close(run.terminal);
      }
    }
  }
}

}  // namespace
