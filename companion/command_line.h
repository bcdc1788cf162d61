// The command line of pzk: a subcommand and its arguments, or --help and
// --version.
#ifndef PZK_COMPANION_COMMAND_LINE_H
#define PZK_COMPANION_COMMAND_LINE_H

// Runs the command that `count` arguments (the program's name first)
// give, and returns the exit status. Standard output is closed at the
// end: a write to it that failed makes the status kExitFailed.
int RunCompanion(int count, char** arguments);

#endif
