#include "console_platform.h"

// Arguments are bytes, and the terminal takes the report's bytes as they are.
char** ReadArguments(int argc, char** argv, int* count) {
  *count = argc;
  return argv;
}

void StartReport() {}

void TurnReportTo(const char*) {}

void FinishReport() {}
