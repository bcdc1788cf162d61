// Whether an entry's file name stays in its folder, on the system the tool
// runs on: the format's own rule (no parent step) and the system's (no
// reserved name). Apart from the path buffer, so that the path buffer and
// the platform files need not know each other both ways.
#ifndef PZK_MODEL_FOLDER_NAMES_H
#define PZK_MODEL_FOLDER_NAMES_H

#include <cstddef>

// True when a file of this name, joined to a folder path, is a file inside
// that folder: no parent step, and no name that the system reserves.
bool NameStaysInFolder(const char* name, std::size_t length);

#endif
