#include "companion/command_words.h"

#include <cstdio>
#include <cstring>

#include "companion/exit_status.h"

bool ReadCommandWords(int count, char** words, const char* command, const char* usage,
                      std::initializer_list<const char*> allowed, CommandWords* parsed) {
  parsed->options.clear();
  parsed->operands.clear();
  parsed->status = kExitClean;
  bool optionsEnded = false;
  for (int i = 0; i < count; ++i) {
    const char* word = words[i];
    if (optionsEnded || word[0] != '-' || word[1] == '\0') {
      parsed->operands.push_back(word);
    } else if (std::strcmp(word, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
      std::fputs(usage, stdout);
      return false;
    } else {
      bool known = false;
      for (const char* option : allowed) known = known || std::strcmp(word, option) == 0;
      if (!known) {
        std::fprintf(stderr, "pzk %s: unknown option '%s'\n", command, word);
        parsed->status = ReportUsageError(command, nullptr);
        return false;
      }
      parsed->options.push_back(word);
    }
  }
  return true;
}

bool HasOption(const CommandWords& parsed, const char* option) {
  for (const char* given : parsed.options) {
    if (std::strcmp(given, option) == 0) return true;
  }
  return false;
}

int ReportUsageError(const char* command, const char* text) {
  if (text != nullptr) std::fprintf(stderr, "pzk %s: %s\n", command, text);
  std::fprintf(stderr, "Try 'pzk %s --help'.\n", command);
  return kExitFailed;
}
