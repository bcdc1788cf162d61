#include "companion/command_line.h"
#include "model/platform/console_platform.h"
#include "model/platform/platform.h"

int main(int argc, char** argv) {
  PrepareProcess();
  int count = 0;
  char** arguments = ReadArguments(argc, argv, &count);
  return RunCompanion(count, arguments);
}
