// Growable blocks of bytes, each a block and its length: the archive
// reader's table, windows and copy buffer, and an assembly's head and the
// stage that its writes collect in.
#ifndef PZK_MODEL_BUFFERS_BYTE_BUFFER_H
#define PZK_MODEL_BUFFERS_BYTE_BUFFER_H

#include <cstddef>
#include <cstdint>

// Gives the buffer (`block`, `length`) the length `newLength`: a fresh block
// of newLength + 1 bytes receives the bytes both lengths share, and the old
// block is released with std::free. Returns true on success; returns false,
// leaving block and length untouched, when no block could be had or
// newLength is negative. Added bytes are not cleared.
bool AllocChar(char*& block, int32_t& length, int32_t newLength);

// True when the heap has a block of `size` bytes to give now: asked of the
// allocator behind AllocChar, and given back at once.
bool HeapHasRoom(std::size_t size);

// Releases the buffer's block and makes it the empty buffer again.
void FreeBuffer(char*& block, int32_t& length);

// The allocator behind AllocChar; tests and fuzzers swap it to simulate an
// exhausted heap. Passing nullptr restores std::malloc.
using BlockAllocator = void* (*)(std::size_t size);
void SetBlockAllocator(BlockAllocator allocator);

#endif
