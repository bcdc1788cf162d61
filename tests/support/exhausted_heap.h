// A heap with no room left, for the byte buffer's allocator.
#ifndef PZK_TESTS_EXHAUSTED_HEAP_H
#define PZK_TESTS_EXHAUSTED_HEAP_H

#include <cstddef>

// An allocator that refuses every block (give it to SetBlockAllocator).
void* RefuseEveryBlock(std::size_t size);

// One that refuses blocks of a quarter of a MiB or more, such as the copy
// buffers, and gives the small ones.
void* RefuseLargeBlocks(std::size_t size);

#endif
