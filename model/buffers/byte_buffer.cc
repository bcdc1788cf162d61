/*
 * Resizes, probes and frees blocks through one replaceable allocator, while release goes through
 * std::free, so a swapped-in allocator must return blocks that std::free accepts.
 */
#include "model/buffers/byte_buffer.h"

#include <cstdlib>
#include <cstring>

namespace {
BlockAllocator g_allocator = nullptr;
}

void SetBlockAllocator(BlockAllocator allocator) { g_allocator = allocator; }

bool AllocChar(char*& block, int32_t& length, int32_t newLength) {
  if (newLength < 0) return false;
  // The extra byte is added as size_t, so INT32_MAX does not overflow, and length 0 still asks for
  // one byte.
  std::size_t size = static_cast<std::size_t>(newLength) + 1;
  void* fresh = g_allocator ? g_allocator(size) : std::malloc(size);
  if (fresh == nullptr) return false;
  int32_t kept = length < newLength ? length : newLength;
  if (block != nullptr && kept > 0) {
    std::memcpy(fresh, block, static_cast<std::size_t>(kept));
  }
  std::free(block);
  block = static_cast<char*>(fresh);
  length = newLength;
  return true;
}

bool HeapHasRoom(std::size_t size) {
  void* block = g_allocator ? g_allocator(size) : std::malloc(size);
  std::free(block);
  return block != nullptr;
}

void FreeBuffer(char*& block, int32_t& length) {
  std::free(block);
  block = nullptr;
  length = 0;
}
