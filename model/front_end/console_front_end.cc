#include "model/front_end/console_front_end.h"

#include <cstdio>
#include <cstring>

#include "model/buffers/path_buffer.h"
#include "model/system/console_platform.h"
#include "model/system/platform.h"

namespace {

constexpr int kEveryArgumentHandled = 0;
constexpr int kSomeArgumentFailed = 1;

}  // namespace

int RunConsoleFrontEnd(int argc, char** argv, const char* banner, const char* hint,
                       bool (*worker)(char* path)) {
  static char path[kPathBufferSize];
  PrepareProcess();
  StartConsoleReport();
  int count = 0;
  char** arguments = ReadArguments(argc, argv, &count);
  std::printf("%s\n", banner);
  if (count <= 1) std::printf("\n%s\n", hint);
  bool anyFailed = false;
  for (int index = 1; index < count; ++index) {
    TurnReportTo(arguments[index]);
    std::printf("\n -> %s\n", arguments[index]);
    if (!PlaceText(path, 0, arguments[index], std::strlen(arguments[index]))) {
      std::printf("    Error: The path is longer than %u bytes\n",
                  static_cast<unsigned>(kLongestPath));
      anyFailed = true;
      continue;
    }
    if (worker(path)) anyFailed = true;
  }
  std::printf("\nPress enter key to exit...\n");
  std::fflush(stdout);
  FinishConsoleReport();
  // Only a user at a console can press Enter; a script's input belongs to
  // the script (the next line of a `while read` loop, say), and a prompt
  // sent into a file or a pipe is one that nobody sees.
  if (ConsoleCanAnswer()) {
    DiscardPendingInput();
    (void)std::getchar();
  }
  return anyFailed ? kSomeArgumentFailed : kEveryArgumentHandled;
}
