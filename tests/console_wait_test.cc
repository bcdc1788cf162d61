// The wait for Enter at the end of a run: only where a user sees the
// prompt and can answer, that is with standard input and standard output
// both on the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/run_tool.h"
#include "tests/support/test_files.h"

namespace {

enum class Stream { kTerminal, kFile };

struct Started {
  pid_t pid;
  int terminal;  // the terminal's master side
};

// Starts `program` without arguments in `folder`, with standard input and
// output each on a pseudo-terminal or on a file there.
Started Start(const std::string& program, const std::string& folder, Stream input, Stream output) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {-1, -1};
  const std::string file = folder + "/stream.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    const int plain = open(file.c_str(), O_RDWR | O_CREAT, 0600);
    dup2(input == Stream::kTerminal ? slave : plain, STDIN_FILENO);
    dup2(output == Stream::kTerminal ? slave : plain, STDOUT_FILENO);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  return {pid, master};
}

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
    for (Stream input : {Stream::kTerminal, Stream::kFile}) {
      for (Stream output : {Stream::kTerminal, Stream::kFile}) {
        SCOPED_TRACE(program + (input == Stream::kTerminal ? ", input on the terminal" : ", input from a file") +
                     (output == Stream::kTerminal ? ", output on the terminal" : ", output to a file"));
        ScopedTempDir dir;
        const Started run = Start(program, dir.path, input, output);
        ASSERT_GT(run.pid, 0);
        if (input == Stream::kTerminal && output == Stream::kTerminal) {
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
