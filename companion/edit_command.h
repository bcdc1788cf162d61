// pzk put, add and remove: entries changed without a folder, all in one
// pass, into the very archive that extracting, changing the folder and
// packing would give.
#ifndef PZK_COMPANION_EDIT_COMMAND_H
#define PZK_COMPANION_EDIT_COMMAND_H

#include <cstdint>
#include <string>
#include <vector>

#include "model/archive/archive_edit.h"

// What one command asks for: the changes and, per change, the file that
// holds its new data ("" for a remove); or, with `from`, a folder whose
// files are the changes: each one that is an entry's file is put, each
// other one is added as a named entry of `addType` when `addOthers` is set
// and refused when it is not.
struct EditRequest {
  ArchiveEdit edit;
  std::vector<std::string> files;
  const char* from;
  bool addOthers;
  uint32_t addType;
  bool dryRun;       // tell what would change, write nothing
  bool namesShown;   // a refusal names the change it is about (more than one NAME, or a folder)
};

// A request for the changes alone, each with its file.
EditRequest MakeEditRequest(const std::vector<EntryChange>& changes, const std::vector<std::string>& files);

// Plans `request` of the archive at `path` and writes it over the archive
// (or, for a dry run, tells what would change); says why on standard
// error when it does not. Returns the exit status.
int EditArchive(const char* path, const EditRequest& request);

int RunPutCommand(int count, char** words);
int RunAddCommand(int count, char** words);
int RunRemoveCommand(int count, char** words);

#endif
