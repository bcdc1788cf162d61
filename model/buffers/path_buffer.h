// The 1024-byte path buffer that each tool edits in place.
#ifndef PZK_MODEL_BUFFERS_PATH_BUFFER_H
#define PZK_MODEL_BUFFERS_PATH_BUFFER_H

#include <cstddef>

constexpr std::size_t kPathBufferSize = 1024;
constexpr std::size_t kLongestPath = kPathBufferSize - 1;

// True when `length` bytes and a NUL fit the path buffer from index `at`.
bool FitsPathBuffer(std::size_t at, std::size_t length);

// Copies `length` bytes of `text` and a NUL into `path` at index `at`.
// Returns false and writes nothing when the result would not fit the buffer.
bool PlaceText(char* path, std::size_t at, const char* text, std::size_t length);

#endif
