// pzk put, add and remove: one entry changed without a folder, into the
// very archive that extracting, changing the folder and packing would give.
#ifndef PZK_COMPANION_EDIT_COMMAND_H
#define PZK_COMPANION_EDIT_COMMAND_H

#include "model/archive/archive_edit.h"

// Plans `edit` of the archive at `path`, with the new bytes from the file
// at `filePath` (nullptr for none), and writes it over the archive; says
// why on standard error when it does not. Returns the exit status.
int EditArchive(const char* path, const ArchiveEdit& edit, const char* filePath);

int RunPutCommand(int count, char** words);
int RunAddCommand(int count, char** words);
int RunRemoveCommand(int count, char** words);

#endif
