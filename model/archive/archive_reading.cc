#include "model/archive/archive_reading.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "model/format/hex_text.h"
#include "model/format/order_list_format.h"
#include "model/buffers/byte_buffer.h"

namespace {

// One buffer for every copy that does not go inside the system, and one
// window onto the archive each for names and for small entries (larger
// ones are copied by the system and never pass through a window): for
// archives laid out in order, one read serves many entries.
constexpr int32_t kEntryCopyBufferSize = 1 << 20;
constexpr int32_t kWindowSize = static_cast<int32_t>(kBufferedCopyLimit);

// The `size` bytes at `offset` (which lie within the file, and are no
// more than the window holds), from `window`; it is read afresh at
// `offset` when they are not in it. nullptr on a read error.
const char* ReadThroughWindow(const ArchiveReader& reader, ReadWindow* window, int64_t offset, std::size_t size) {
  if (offset < window->start || offset + static_cast<int64_t>(size) > window->end) {
    const int64_t got = ReadArchiveBytes(reader, offset, window->bytes, static_cast<std::size_t>(window->length));
    window->start = offset;
    window->end = got < 0 ? offset : offset + got;
    if (got < static_cast<int64_t>(size)) return nullptr;
  }
  return window->bytes + (offset - window->start);
}

// kNameTooLong when a NUL lies at or after `from` in the file, else
// kNamePastEnd. A scan starts past the last NUL found and stops where the
// file is known to hold none up to its end, and moves those marks: no byte
// is scanned twice, however many records share a name or its tail. It goes
// through the names window, which holds the name's first bytes already.
ReadProblem FindLaterNul(ArchiveReader* reader, int64_t from) {
  if (from <= reader->nulSeenAt) return ReadProblem::kNameTooLong;
  ReadWindow* window = &reader->names;
  for (int64_t at = from; at < reader->nulFreeFrom;) {
    // What the window holds from here on, else as much as it takes.
    const int64_t held = at >= window->start && at < window->end ? window->end - at : window->length;
    const std::size_t size = static_cast<std::size_t>(std::min(held, reader->nulFreeFrom - at));
    const char* bytes = ReadThroughWindow(*reader, window, at, size);
    if (bytes == nullptr) return ReadProblem::kReadError;
    if (const void* nul = std::memchr(bytes, '\0', size)) {
      reader->nulSeenAt = at + (static_cast<const char*>(nul) - bytes);
      return ReadProblem::kNameTooLong;
    }
    at += static_cast<int64_t>(size);
  }
  reader->nulFreeFrom = std::min(reader->nulFreeFrom, from);
  return ReadProblem::kNamePastEnd;
}

bool StartsWithMagic(const ArchiveReader& reader) {
  char magic[kMagicSize];
  return ReadArchiveBytes(reader, 0, magic, kMagicSize) == kMagicSize &&
         std::memcmp(magic, kArchiveMagic, kMagicSize) == 0;
}

// Reads the header and the entry table of an archive of `length` bytes
// (-1 when that is the length of its file), within that length.
ReadProblem LoadTable(ArchiveReader* reader, int64_t length) {
  reader->length = length >= 0 ? length : MeasureStream(reader->file);
  if (reader->length < 0) return ReadProblem::kReadError;
  if (!StartsWithMagic(*reader)) return ReadProblem::kNotAnArchive;
  if (reader->length > INT32_MAX) return ReadProblem::kTooLarge;
  reader->nulFreeFrom = reader->length;
  if (!AllocChar(reader->buffer, reader->bufferLength, kEntryCopyBufferSize) ||
      !AllocChar(reader->names.bytes, reader->names.length, kWindowSize) ||
      !AllocChar(reader->data.bytes, reader->data.length, kWindowSize)) {
    return ReadProblem::kNoMemory;
  }
  if (reader->length < kHeaderSize) return ReadProblem::kShortHeader;
  if (ReadArchiveBytes(*reader, 0, reader->header, kHeaderSize) != kHeaderSize) return ReadProblem::kReadError;
  reader->entryCount = AsSigned(LoadWord(reader->header + kEntryCountOffset));
  const int64_t tableLength =
      reader->entryCount > 0 ? static_cast<int64_t>(reader->entryCount) * kEntryRecordSize : 0;
  if (kHeaderSize + tableLength > reader->length) return ReadProblem::kShortTable;
  if (!AllocChar(reader->table, reader->tableLength, static_cast<int32_t>(tableLength))) {
    return ReadProblem::kNoMemory;
  }
  if (ReadArchiveBytes(*reader, kHeaderSize, reader->table, static_cast<std::size_t>(tableLength)) != tableLength) {
    return ReadProblem::kReadError;
  }
  return ReadProblem::kNone;
}

}  // namespace

ReadProblem OpenArchive(const char* path, ArchiveReader* reader, LockKind lock) {
  *reader = ArchiveReader{nullptr, 0, 0, {}, 0, nullptr, 0, nullptr, 0, {}, {}, -1, 0, false};
  const LockOutcome locked = OpenLocked(path, lock, &reader->file);
  if (locked == LockOutcome::kBusy) return ReadProblem::kInUse;
  if (locked != LockOutcome::kLocked) return ReadProblem::kNotOpened;
  const ReadProblem problem = LoadTable(reader, -1);
  if (problem != ReadProblem::kNone) CloseArchive(reader);
  return problem;
}

ReadProblem ReadHeldArchive(std::FILE* file, ArchiveReader* reader) {
  *reader = ArchiveReader{file, 0, 0, {}, 0, nullptr, 0, nullptr, 0, {}, {}, -1, 0, true};
  if (file == nullptr) return ReadProblem::kNotOpened;
  const ReadProblem problem = LoadTable(reader, -1);
  if (problem != ReadProblem::kNone) CloseArchive(reader);
  return problem;
}

ReadProblem OpenNestedArchive(const ArchiveReader& outer, const EntryRecord& entry, ArchiveReader* reader) {
  *reader = ArchiveReader{outer.file, FileOffsetOf(outer, entry.dataOffset), 0, {}, 0, nullptr, 0, nullptr, 0,
                          {}, {}, -1, 0, true};
  const ReadProblem problem = LoadTable(reader, entry.dataSize > 0 ? entry.dataSize : 0);
  if (problem != ReadProblem::kNone) CloseArchive(reader);
  return problem;
}

int64_t ReadArchiveBytes(const ArchiveReader& reader, int64_t offset, char* bytes, std::size_t size) {
  if (offset >= reader.length) return 0;
  const std::size_t within =
      static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(size), reader.length - offset));
  return ReadAt(reader.file, reader.base + offset, bytes, within);
}

void CloseArchive(ArchiveReader* reader) {
  if (reader->file != nullptr && !reader->borrowed) std::fclose(reader->file);
  reader->file = nullptr;
  FreeBuffer(reader->table, reader->tableLength);
  FreeBuffer(reader->buffer, reader->bufferLength);
  FreeBuffer(reader->names.bytes, reader->names.length);
  FreeBuffer(reader->data.bytes, reader->data.length);
}

EntryRecord RecordAt(const ArchiveReader& reader, int32_t index) {
  const char* record = reader.table + static_cast<int64_t>(index) * kEntryRecordSize;
  return EntryRecord{index, LoadWord(record + kRecordTypeOffset), LoadWord(record + kRecordDataOffsetOffset),
                     AsSigned(LoadWord(record + kRecordDataSizeOffset)),
                     LoadWord(record + kRecordNameWordOffset)};
}

bool DataLieInFile(const ArchiveReader& reader, const EntryRecord& entry) {
  return entry.dataSize <= 0 || static_cast<int64_t>(entry.dataOffset) + entry.dataSize <= reader.length;
}

int64_t MeasureEntryData(const ArchiveReader& reader) {
  int64_t total = 0;
  for (int32_t index = 0; index < reader.entryCount; ++index) {
    const EntryRecord entry = RecordAt(reader, index);
    if (entry.dataSize > 0 && DataLieInFile(reader, entry)) total += entry.dataSize;
  }
  return total;
}

bool IsNamedEntry(const ArchiveReader& reader, const EntryRecord& entry, int32_t* position) {
  const int32_t archiveSize = AsSigned(LoadWord(reader.header + kArchiveSizeOffset));
  const uint32_t tableEnd = ComputeTableEnd(static_cast<uint32_t>(reader.entryCount));
  *position = AsSigned(entry.nameWord + tableEnd);
  return *position >= 0 && *position <= archiveSize;
}

ReadProblem ReadStoredName(ArchiveReader* reader, int32_t position, char* name, std::size_t* length) {
  // The name and its NUL, when it is short enough to be used at all.
  const int64_t room = reader->length - position;
  const std::size_t want = room < static_cast<int64_t>(kLongestStoredName + 1)
                               ? static_cast<std::size_t>(room > 0 ? room : 0)
                               : kLongestStoredName + 1;
  const char* bytes = want == 0 ? name : ReadThroughWindow(*reader, &reader->names, position, want);
  if (bytes == nullptr) return ReadProblem::kReadError;
  if (const void* nul = std::memchr(bytes, '\0', want)) {
    *length = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
    std::memcpy(name, bytes, *length);
    return ReadProblem::kNone;
  }
  if (want < kLongestStoredName + 1) return ReadProblem::kNamePastEnd;
  // Too long to use; whether it ends before the file does tells which.
  return FindLaterNul(reader, position + static_cast<int64_t>(want));
}

void MakeFallbackName(int32_t index, char* name, std::size_t* length) {
  std::memcpy(name, kFallbackNamePrefix, sizeof kFallbackNamePrefix - 1);
  FormatHex(static_cast<uint32_t>(index), name + sizeof kFallbackNamePrefix - 1);
  *length = sizeof kFallbackNamePrefix - 1 + kHexDigitCount;
}

ReadProblem TestNested(ArchiveReader* reader, const EntryRecord& entry, bool* nested) {
  *nested = false;
  if (static_cast<int64_t>(entry.dataOffset) + kMagicSize > reader->length) return ReadProblem::kNone;
  char alone[kMagicSize];
  const char* bytes = alone;
  // A large entry's four bytes are read alone, so that its data never
  // pass through a window.
  if (entry.dataSize > kWindowSize) {
    if (ReadArchiveBytes(*reader, entry.dataOffset, alone, kMagicSize) != kMagicSize) return ReadProblem::kReadError;
  } else {
    bytes = ReadThroughWindow(*reader, &reader->data, entry.dataOffset, kMagicSize);
    if (bytes == nullptr) return ReadProblem::kReadError;
  }
  *nested = std::memcmp(bytes, kArchiveMagic, kMagicSize) == 0;
  return ReadProblem::kNone;
}

CopyResult CopyEntryData(ArchiveReader* reader, const EntryRecord& entry, std::FILE* target) {
  if (entry.dataSize <= 0) return CopyResult::kCopied;
  if (entry.dataSize > kWindowSize) {
    return CopyBytes(reader->file, FileOffsetOf(*reader, entry.dataOffset), target, entry.dataSize, reader->buffer,
                     static_cast<std::size_t>(reader->bufferLength));
  }
  const std::size_t size = static_cast<std::size_t>(entry.dataSize);
  const char* data = ReadThroughWindow(*reader, &reader->data, entry.dataOffset, size);
  if (data == nullptr) return CopyResult::kSourceFailed;
  return WriteAllBytes(target, data, size) ? CopyResult::kCopied : CopyResult::kTargetFailed;
}
