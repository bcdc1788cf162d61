// Where an archive and its folder lie beside each other: the folder that
// extraction makes for an archive, and the archive that packing a folder
// replaces (the folder's path, by its own name, and the extension that its
// order list records).
#ifndef PZK_MODEL_ARCHIVE_ARCHIVE_PATH_H
#define PZK_MODEL_ARCHIVE_ARCHIVE_PATH_H

#include <cstddef>

// Where the folder path ends in an archive's path: at the last '.' of the
// path's last step that follows a byte other than '.'; at the end when
// there is none. A '.' in a folder's name is no extension, and a folder
// named by dots alone would be the archive's own folder or one above it
// ("..." and "..pzk" have no extension).
std::size_t FindArchiveFolderEnd(const char* path, std::size_t pathLength);

// Drops the separators that end the folder path in `path` (a dropped
// folder's path may end in one) and returns the folder path's length.
std::size_t FindFolderEnd(char* path);

// Writes the archive's path to `target` (kPathBufferSize bytes): the folder
// path[0, folderEnd), resolved to its own name when its last step is "."
// or "..", then `extension`. False when it cannot be made or does not fit.
bool MakeArchivePath(const char* path, std::size_t folderEnd, const char* extension, char* target);

#endif
