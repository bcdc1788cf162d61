#include "tests/support/exhausted_heap.h"

void* RefuseEveryBlock(std::size_t) { return nullptr; }
