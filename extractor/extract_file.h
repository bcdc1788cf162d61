// Unpacking of one archive into a folder beside it.
#ifndef PZK_EXTRACTOR_EXTRACT_FILE_H
#define PZK_EXTRACTOR_EXTRACT_FILE_H

// Unpacks the archive whose path `path` holds into the folder named like it
// without its extension: one file per entry and the order list. Reports on
// standard output. `path` is a 1024-byte buffer that is edited in place.
// Returns true when it failed: an error line was printed.
bool ExtractFile(char* path);

#endif
