#include "model/system/console_platform.h"

#include <csignal>
#include <cstdio>

// Arguments are bytes, and the terminal takes the report's bytes as they are.
char** ReadArguments(int argc, char** argv, int* count) {
  *count = argc;
  return argv;
}

// A closed standard output (a pipe whose reader went away) must not end
// the program: the files are the job, the console text only its report.
void StartConsoleReport() { (void)std::signal(SIGPIPE, SIG_IGN); }

void TurnReportTo(const char*) {}

void FinishConsoleReport() {}

void WriteErrorText(const char* text, const char*) { std::fputs(text, stderr); }
