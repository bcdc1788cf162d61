// `pzk diff`: what packing a folder would change in the archive that it
// replaces.
#ifndef PZK_COMPANION_DIFF_COMMAND_H
#define PZK_COMPANION_DIFF_COMMAND_H

// Compares the folder at `folder` with its archive and prints what
// differs; returns the exit status.
int DiffFolder(const char* folder);

// The subcommand: `words` are the arguments after "diff". Returns the exit
// status.
int RunDiffCommand(int count, char** words);

#endif
