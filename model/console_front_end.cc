#include "console_front_end.h"

#include <cstdio>
#include <cstring>

#include "path_buffer.h"
#include "platform.h"

int RunConsoleFrontEnd(int argc, char** argv, const char* banner, const char* hint,
                       void (*worker)(char* path)) {
  static char path[kPathBufferSize];
  PrepareProcess();
  std::printf("%s\n", banner);
  if (argc <= 1) std::printf("\n%s\n", hint);
  for (int index = 1; index < argc; ++index) {
    std::printf("\n -> %s\n", argv[index]);
    if (!PlaceText(path, 0, argv[index], std::strlen(argv[index]))) {
      std::printf("    Error: The path is longer than %u characters\n",
                  static_cast<unsigned>(kLongestPath));
      continue;
    }
    worker(path);
  }
  std::printf("\nPress enter key to exit...\n");
  std::fflush(stdout);
  // Only a user at a console can press Enter; a script's input belongs to
  // the script (the next line of a `while read` loop, say).
  if (InputIsInteractive()) {
    DiscardPendingInput();
    (void)std::getchar();
  }
  return 0;
}
