// Packing of one extracted folder back into its archive.
#ifndef PZK_COMPACTOR_COMPACT_FILE_H
#define PZK_COMPACTOR_COMPACT_FILE_H

// Rebuilds the archive named by the folder path in `path` and the order
// list's extension line from the folder's order list and files. The old
// archive is replaced only by a complete new one. Reports on standard
// output. `path` is a 1024-byte buffer that is edited in place. Returns
// true when it failed: an error line was printed.
bool CompactFile(char* path);

#endif
