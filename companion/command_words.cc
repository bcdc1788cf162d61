#include "companion/command_words.h"

#include <cstdio>
#include <cstring>

#include "companion/exit_status.h"
#include "companion/standard_error.h"

namespace {

// The option of `valued` that `word` gives, alone or with "=value".
const char* FindValued(std::initializer_list<const char*> valued, const char* word) {
  for (const char* option : valued) {
    const std::size_t length = std::strlen(option);
    if (std::strncmp(word, option, length) == 0 && (word[length] == '\0' || word[length] == '=')) return option;
  }
  return nullptr;
}

// The number of a code page that ReadNameText knows, in decimal.
bool ReadCodePage(const char* text, unsigned* codePage) {
  unsigned number = 0;
  for (const char* digit = text; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9' || number > 100000) return false;
    number = number * 10 + static_cast<unsigned>(*digit - '0');
  }
  if (!KnowsCodePage(number)) return false;
  *codePage = number;
  return true;
}

// Records `option` with its value; an option given twice is a usage error,
// since no reading of the second one can be sure to be the user's.
bool TakeOption(const char* command, const char* option, const char* value, CommandWords* parsed) {
  if (HasOption(*parsed, option)) {
    PrintError(option, "pzk %s: option '%s' is given twice\n", command, option);
    parsed->status = ReportUsageError(command, nullptr);
    return false;
  }
  parsed->options.push_back(option);
  parsed->values.push_back(value);
  return true;
}

// Takes the valued `option` that words[*i] gives, with its value after
// '=' or as the next word, which *i then passes. False, the usage error
// told, when no value follows.
bool TakeValuedOption(int count, char** words, int* i, const char* option, const char* command,
                      CommandWords* parsed) {
  const char* word = words[*i];
  const char* value = word[std::strlen(option)] == '=' ? word + std::strlen(option) + 1 : nullptr;
  if (value == nullptr && *i + 1 < count) value = words[++*i];
  if (value == nullptr) {
    PrintError(option, "pzk %s: option '%s' needs a value\n", command, option);
    parsed->status = ReportUsageError(command, nullptr);
    return false;
  }
  return TakeOption(command, option, value, parsed);
}

// Takes the option `word`, which has no value. False, the usage error
// told, when it is none of `allowed`.
bool TakeAllowedOption(const char* word, std::initializer_list<const char*> allowed, const char* command,
                       CommandWords* parsed) {
  bool known = false;
  for (const char* option : allowed) known = known || std::strcmp(word, option) == 0;
  if (!known) {
    PrintError(word, "pzk %s: unknown option '%s'\n", command, word);
    parsed->status = ReportUsageError(command, nullptr);
    return false;
  }
  return TakeOption(command, word, nullptr, parsed);
}

}  // namespace

bool ReadCommandWords(int count, char** words, const char* command, const char* usage,
                      std::initializer_list<const char*> allowed, CommandWords* parsed,
                      std::initializer_list<const char*> valued) {
  parsed->options.clear();
  parsed->values.clear();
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
    } else if (const char* option = FindValued(valued, word)) {
      if (!TakeValuedOption(count, words, &i, option, command, parsed)) return false;
    } else if (!TakeAllowedOption(word, allowed, command, parsed)) {
      return false;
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

const char* OptionValue(const CommandWords& parsed, const char* option) {
  const char* value = nullptr;
  for (std::size_t i = 0; i < parsed.options.size(); ++i) {
    if (std::strcmp(parsed.options[i], option) == 0) value = parsed.values[i];
  }
  return value;
}

bool ReadCodePageOption(CommandWords* parsed, const char* command, unsigned* codePage) {
  *codePage = kDefaultCodePage;
  const char* given = OptionValue(*parsed, "--codepage");
  if (given == nullptr || ReadCodePage(given, codePage)) return true;
  parsed->status = ReportUsageError(command, "--codepage takes 932, 936, 949, 950 or 1250 to 1258");
  return false;
}

int ReportUsageError(const char* command, const char* text) {
  if (text != nullptr) std::fprintf(stderr, "pzk %s: %s\n", command, text);
  std::fprintf(stderr, "Try 'pzk %s --help'.\n", command);
  return kExitFailed;
}
