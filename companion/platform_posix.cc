/*
 * Answers the companion's platform questions with POSIX calls, where byte output needs no setup
 * and the code page is told as 0.
 */
#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "companion/companion_platform.h"

void SetOutputToBytes() {}

// Ignoring SIGPIPE makes a write to a closed pipe fail instead of ending the process.
void LetClosedOutputFail() { (void)std::signal(SIGPIPE, SIG_IGN); }

bool ErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

unsigned ReadSystemCodePage() { return 0; }

bool ListFolderNames(const char* path, std::vector<std::string>* names) {
  DIR* folder = opendir(path);
  if (folder == nullptr) return false;
  names->clear();
  while (const dirent* item = readdir(folder)) {
    if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
      names->push_back(item->d_name);
    }
  }
  closedir(folder);
  return true;
}
