// The words of a subcommand's command line: options and operands, in the
// usual way. "--" ends the options; "--help" or "-h" prints the
// subcommand's usage; any other option that it does not take, and an
// option given twice, is a usage error.
#ifndef PZK_COMPANION_COMMAND_WORDS_H
#define PZK_COMPANION_COMMAND_WORDS_H

#include <initializer_list>
#include <vector>

#include "model/format/name_rules.h"
#include "model/system/name_text.h"

struct CommandWords {
  std::vector<const char*> options;   // the options given, each one that `allowed` names
  std::vector<const char*> values;    // the value given with each of them, or nullptr
  std::vector<const char*> operands;
  int status;                         // the exit status, when reading ended the command
};

// Sorts `count` words after the subcommand `command`. The options of
// `valued` take a value, in the next word or after '=' ("--codepage 932",
// "--codepage=932"). False when the command ends here (help was printed,
// or a usage error), with the exit status in parsed->status.
bool ReadCommandWords(int count, char** words, const char* command, const char* usage,
                      std::initializer_list<const char*> allowed, CommandWords* parsed,
                      std::initializer_list<const char*> valued = {});

// True when `option` was given.
bool HasOption(const CommandWords& parsed, const char* option);

// The value of `option`, or nullptr when it was not given.
const char* OptionValue(const CommandWords& parsed, const char* option);

// The code page by which the names are read unless the user names one:
// the system's own on Windows, elsewhere the Western one.
constexpr unsigned kDefaultCodePage =
    kThisSystemsNameRules.matching == NameMatching::kCaseBlind ? kThisSystemsNameRules.codePage : 1252;

// Sets `*codePage` to the one that "--codepage N" gives, or to
// kDefaultCodePage without it. False, the usage error told and its status
// in parsed->status, when N is no code page that ReadNameText knows.
bool ReadCodePageOption(CommandWords* parsed, const char* command, unsigned* codePage);

// Prints "pzk COMMAND: TEXT" (when `text` is given) and a hint on standard
// error; returns the exit status of a usage error.
int ReportUsageError(const char* command, const char* text);

#endif
