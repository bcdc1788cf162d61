// Byte layout of a .pzk archive: field offsets and sizes (alignment and
// fill are in alignment.h).
// Every position in an archive is named here once; readers and writers
// use these names instead of bare numbers.
#ifndef PZK_MODEL_FORMAT_ARCHIVE_LAYOUT_H
#define PZK_MODEL_FORMAT_ARCHIVE_LAYOUT_H

#include <cstddef>
#include <cstdint>

constexpr char kArchiveMagic[4] = {' ', 'D', 'O', 'R'};
constexpr int32_t kMagicSize = 4;

constexpr int32_t kHeaderSize = 28;
constexpr int32_t kHeaderValueCount = 4;
constexpr int32_t kHeaderValueOffsets[kHeaderValueCount] = {4, 8, 12, 20};
constexpr int32_t kAlignmentWordOffset = 8;
constexpr int32_t kEntryCountOffset = 16;
constexpr int32_t kArchiveSizeOffset = 24;
constexpr int32_t kWordSize = 4;
// The highest offset at which a header value still fits inside the header.
constexpr int32_t kLastHeaderWordOffset = kHeaderSize - kWordSize;

// Sizes and offsets in an archive are signed 32-bit numbers: no archive
// may be longer than this.
constexpr int64_t kLargestArchiveSize = INT32_MAX;

constexpr int32_t kEntryRecordSize = 16;
constexpr int32_t kRecordTypeOffset = 0;
constexpr int32_t kRecordDataOffsetOffset = 4;
constexpr int32_t kRecordDataSizeOffset = 8;
constexpr int32_t kRecordNameWordOffset = 12;

// Reads the little-endian 32-bit word that starts at `bytes`.
inline uint32_t LoadWord(const char* bytes) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Stores `value` as a little-endian 32-bit word at `bytes`, low byte first.
inline void StoreWord(char* bytes, uint32_t value) {
  for (int32_t i = 0; i < kWordSize; ++i) {
    bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
  }
}

// Reinterprets a stored word as the two's-complement number the format means.
inline int32_t AsSigned(uint32_t word) {
  return static_cast<int32_t>(word);
}

// First byte after the entry table: the base of every name word. Wraps
// modulo 2^32 as the format defines it.
inline uint32_t ComputeTableEnd(uint32_t entryCount) {
  return static_cast<uint32_t>(kHeaderSize) +
         static_cast<uint32_t>(kEntryRecordSize) * entryCount;
}

#endif
