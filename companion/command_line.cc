#include "companion/command_line.h"

#include <cstdio>
#include <cstring>

#include "companion/cat_command.h"
#include "companion/check_command.h"
#include "companion/companion_platform.h"
#include "companion/diff_command.h"
#include "companion/edit_command.h"
#include "companion/extract_command.h"
#include "companion/exit_status.h"
#include "companion/list_command.h"
#include "companion/standard_error.h"
#include "companion/standard_output.h"
#include "model/system/console_platform.h"

namespace {

const char kUsage[] =
    "Usage: pzk COMMAND [ARGUMENT...]\n"
    "Reads .pzk archives and extracted folders for scripts, by the rules of\n"
    "extractor and compactor; put, add and remove change entries of an archive.\n"
    "A NAME may reach into nested archives: inner.pzk/x.bin (list, check, cat,\n"
    "extract).\n"
    "\n"
    "Commands:\n"
    "  list [-r] [--json] [--codepage N] ARCHIVE...\n"
    "                            one line per entry: index, type, offset, size,\n"
    "                            nested or not, file name; -r: nested archives' too\n"
    "  check [-r] [--codepage N] ARCHIVE...\n"
    "                            every problem for extraction, and whether an\n"
    "                            unchanged extract-and-pack gives the same bytes;\n"
    "                            names read as a Windows of code page N reads them;\n"
    "                            -r: every nested archive too\n"
    "  diff FOLDER               what packing the folder would change in its archive\n"
    "  cat [-o FILE] ARCHIVE NAME, cat [-o FILE] --hex HEX ARCHIVE\n"
    "                            one entry's bytes on standard output or in FILE\n"
    "  extract ARCHIVE NAME... -C FOLDER\n"
    "                            those entries' files into FOLDER, as the extractor\n"
    "                            writes them\n"
    "  put ARCHIVE NAME FILE [NAME FILE]...\n"
    "                            each FILE's bytes for the entries NAME, as\n"
    "                            extracting, copying FILE over NAME and packing\n"
    "                            would give, in one pass\n"
    "  put ARCHIVE --from FOLDER [--add --type HEX]\n"
    "                            every file of FOLDER over its entries (a mod in\n"
    "                            one step); --dry-run tells what would change\n"
    "  add ARCHIVE NAME FILE --type HEX\n"
    "                            FILE as a new named entry NAME at the end\n"
    "  remove ARCHIVE NAME [NAME]...\n"
    "                            the entries of each NAME gone\n"
    "\n"
    "Options:\n"
    "  --help     this text; 'pzk COMMAND --help' tells about one command\n"
    "  --version  the program's version\n"
    "\n"
    "Exit status: 0 all well, 1 differences or problems found, 2 could not do it\n"
    "(a missing file or one that cannot be read as an archive at all, bad usage,\n"
    "standard output that could not be written).\n";

struct Command {
  const char* name;
  int (*run)(int count, char** words);
};

const Command kCommands[] = {
    {"list", RunListCommand},
    {"check", RunCheckCommand},
    {"diff", RunDiffCommand},
    {"cat", RunCatCommand},
    {"extract", RunExtractCommand},
    {"put", RunPutCommand},
    {"add", RunAddCommand},
    {"remove", RunRemoveCommand},
};

// The command line's own work, without the end of standard output.
int RunCommand(int count, char** arguments) {
  if (count < 2) {
    std::fputs(kUsage, stderr);
    return kExitFailed;
  }
  const char* first = arguments[1];
  const bool help = std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0;
  const bool version = std::strcmp(first, "--version") == 0;
  // What follows would be ignored, and a script that means something by
  // it would never learn that it was.
  if (help && count > 2) {
    PrintError(nullptr, "pzk: %s takes no arguments; 'pzk COMMAND --help' tells about one command\n", first);
    return kExitFailed;
  }
  if (version && count > 2) {
    PrintError(nullptr, "pzk: %s takes no arguments\nTry 'pzk --help'.\n", first);
    return kExitFailed;
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return kExitClean;
  }
  if (version) {
    std::printf("pzk (pzk tools) %s\n", PZK_VERSION);
    return kExitClean;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(first, command.name) == 0) return command.run(count - 2, arguments + 2);
  }
  PrintError(first, "pzk: unknown command '%s'\nTry 'pzk --help'.\n", first);
  return kExitFailed;
}

}  // namespace

int RunCompanion(int count, char** arguments) {
  LetClosedOutputFail();
  const int status = RunCommand(count, arguments);
  FinishConsoleReport();
  // Every command ends here, so no failed write to standard output, nor
  // its flush and close, can pass for a result.
  const bool finished = FinishOutput();
  if (finished && status != kOutputNotWritten) return status;
  std::fputs("pzk: could not write standard output\n", stderr);
  return kExitFailed;
}
