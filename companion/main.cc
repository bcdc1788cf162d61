#include "command_line.h"
#include "console_platform.h"
#include "platform.h"

int main(int argc, char** argv) {
  PrepareProcess();
  int count = 0;
  char** arguments = ReadArguments(argc, argv, &count);
  return RunCompanion(count, arguments);
}
