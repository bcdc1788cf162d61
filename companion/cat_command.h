// `pzk cat`: one entry's bytes on standard output.
#ifndef PZK_COMPANION_CAT_COMMAND_H
#define PZK_COMPANION_CAT_COMMAND_H

// The subcommand: `words` are the arguments after "cat". Returns the exit
// status.
int RunCatCommand(int count, char** words);

#endif
