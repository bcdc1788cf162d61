// pzk put, add and remove: one entry changed without a folder, into the
// very archive that extracting, changing the folder and packing would give.
#ifndef PZK_COMPANION_EDIT_COMMAND_H
#define PZK_COMPANION_EDIT_COMMAND_H

int RunPutCommand(int count, char** words);
int RunAddCommand(int count, char** words);
int RunRemoveCommand(int count, char** words);

#endif
