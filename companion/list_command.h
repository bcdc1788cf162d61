// `pzk list`: one line per entry of each archive, or one JSON document.
#ifndef PZK_COMPANION_LIST_COMMAND_H
#define PZK_COMPANION_LIST_COMMAND_H

// The subcommand: `words` are the arguments after "list". Returns the exit
// status.
int RunListCommand(int count, char** words);

#endif
