/*
 * Refuses a folder before fopen is tried, leaving no stream to close.
 */
#include "file_reading.h"

#include "platform.h"

std::FILE* OpenForReading(const char* path) {
  return IsFolder(path) ? nullptr : std::fopen(path, "rb");
}
