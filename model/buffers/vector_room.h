// Room in a std::vector, asked of the heap before the vector takes it: a
// vector that cannot grow throws, and the tools answer a heap without room
// with a value instead. For vectors whose length the input sets.
#ifndef PZK_MODEL_BUFFERS_VECTOR_ROOM_H
#define PZK_MODEL_BUFFERS_VECTOR_ROOM_H

#include <cstddef>
#include <vector>

#include "model/buffers/byte_buffer.h"

// Makes room in `items` for `more` items after those it holds, growing it
// to twice its capacity when that is more. False, with `items` as it was,
// when the heap has no such room.
template <typename T>
bool MakeRoomFor(std::vector<T>* items, std::size_t more) {
  const std::size_t size = items->size();
  if (items->capacity() - size >= more) return true;
  const std::size_t most = items->max_size();
  if (more > most - size) return false;
  std::size_t wanted = size + more;
  if (items->capacity() <= most / 2 && 2 * items->capacity() > wanted) wanted = 2 * items->capacity();
  if (!HeapHasRoom(wanted * sizeof(T))) return false;
  items->reserve(wanted);
  return true;
}

#endif
