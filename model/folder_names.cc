/*
 * Accepts a name only when neither of the two rules rejects it.
 */
#include "folder_names.h"

#include "path_buffer.h"
#include "platform.h"

bool NameStaysInFolder(const char* name, std::size_t length) {
  return !NameLeavesFolder(name, length) && !NameIsReserved(name, length);
}
