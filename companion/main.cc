/*
 * Readies the process before anything reads arguments, then exits with whatever status
 * RunCompanion returns.
 */
#include "companion/command_line.h"
#include "model/system/console_platform.h"
#include "model/system/platform.h"

int main(int argc, char** argv) {
  PrepareProcess();
  int count = 0;
  char** arguments = ReadArguments(argc, argv, &count);
  return RunCompanion(count, arguments);
}
