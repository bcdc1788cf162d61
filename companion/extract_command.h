// `pzk extract`: the files of a few entries, as the extractor writes them,
// into a folder, without the rest of the archive and without an order list.
#ifndef PZK_COMPANION_EXTRACT_COMMAND_H
#define PZK_COMPANION_EXTRACT_COMMAND_H

// The subcommand: `words` are the arguments after "extract". Returns the
// exit status.
int RunExtractCommand(int count, char** words);

#endif
