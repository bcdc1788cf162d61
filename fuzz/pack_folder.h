// The folder that the packing fuzzer packs: a fixed set of files, an old
// archive beside it, and the order list that the fuzzer's input replaces.
// The seed corpus names the same files.
#ifndef PZK_FUZZ_PACK_FOLDER_H
#define PZK_FUZZ_PACK_FOLDER_H

#include <string>
#include <vector>

#include "tests/support/test_files.h"

// The entry files, in the order of the archive that the seeds come from.
const std::vector<FolderFile>& PackFolderFiles();

// The archive that packing replaces; it must survive any failure intact.
const std::string& OldArchiveBytes();

#endif
