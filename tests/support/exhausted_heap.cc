/*
 * Returns null, or malloc's block for sizes below 262144 bytes.
 */
#include "tests/support/exhausted_heap.h"

#include <cstdlib>

void* RefuseEveryBlock(std::size_t) { return nullptr; }

void* RefuseLargeBlocks(std::size_t size) { return size >= 256 * 1024 ? nullptr : std::malloc(size); }
