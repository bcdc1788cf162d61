// Opening the files that the tools read.
#ifndef PZK_MODEL_FILE_READING_H
#define PZK_MODEL_FILE_READING_H

#include <cstdio>

// Opens `path` for reading as bytes; nullptr when it cannot be opened or is
// a folder (which some systems open as a stream that reads as empty).
std::FILE* OpenForReading(const char* path);

#endif
