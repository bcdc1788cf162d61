// Reading an archive from its file: the header and the entry table held in
// memory, names and data read as each entry needs them, every read bounded
// by the file's length. The one reader for every tool that reads archives.
#ifndef PZK_MODEL_ARCHIVE_ARCHIVE_READING_H
#define PZK_MODEL_ARCHIVE_ARCHIVE_READING_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/format/archive_layout.h"
#include "model/format/order_list_format.h"
#include "model/buffers/path_buffer.h"
#include "model/system/archive_lock.h"
#include "model/system/platform.h"

// Bytes of the archive held from an earlier read.
struct ReadWindow {
  char* bytes;
  int32_t length;
  int64_t start;  // offset of the first byte held
  int64_t end;    // offset after the last one
};

struct ArchiveReader {
  std::FILE* file;
  int64_t base;    // offset in `file` of the archive's first byte: 0, or where a nested archive begins
  int64_t length;  // of the archive: the file's, or the nested entry's data size
  char header[kHeaderSize];
  int32_t entryCount;
  char* table;
  int32_t tableLength;
  char* buffer;  // carries copies that do not go inside the system
  int32_t bufferLength;
  ReadWindow names;  // names lie together in the name block, as a rule
  ReadWindow data;   // and small entries' data one after the other
  // What the scans past too-long names have found, so that records that
  // share a name or its tail do not scan its bytes again: a NUL at
  // `nulSeenAt` (-1 before any), and none from `nulFreeFrom` to the end.
  int64_t nulSeenAt;
  int64_t nulFreeFrom;
  bool borrowed;  // `file` is the caller's, and CloseArchive leaves it open
};

// Why an archive cannot be read, or why an entry cannot be.
enum class ReadProblem {
  kNone,
  kNotOpened,      // no regular file that can be opened
  kInUse,          // another program holds a lock that this one would meet
  kNotAnArchive,   // the first four bytes are not the magic
  kReadError,      // the system failed a read
  kTooLarge,       // longer than a signed 32-bit length
  kNoMemory,       // no buffer for the table or the copies
  kShortHeader,    // shorter than the header
  kShortTable,     // the entry table runs past the end of the file
  kNamePastEnd,    // the stored name runs to the end without its NUL
  kNameTooLong,    // the stored name is too long for a file name
  kDataPastEnd,    // the data range runs past the end of the file
};

// Longest stored name that still fits a path buffer's name with its
// extension and NUL.
constexpr std::size_t kLongestStoredName = kPathBufferSize - kEntryExtensionLength - 1;

// Opens the archive at `path`, takes `lock` on it (model/system/archive_lock.h
// tells who takes which), and reads its header and entry table under it;
// the lock is held until CloseArchive. On any problem the reader holds
// nothing (CloseArchive needs not be called).
ReadProblem OpenArchive(const char* path, ArchiveReader* reader, LockKind lock = LockKind::kShared);

// Reads the header and entry table of the archive open as `file`, which a
// writer holds locked (ArchiveOutput's lock) and closes itself.
ReadProblem ReadHeldArchive(std::FILE* file, ArchiveReader* reader);

// Releases everything that OpenArchive took.
void CloseArchive(ArchiveReader* reader);

// One entry record, as read from the table.
struct EntryRecord {
  int32_t index;
  uint32_t type;
  uint32_t dataOffset;
  int32_t dataSize;
  uint32_t nameWord;
};

// Reads up to `size` bytes at `offset` of the archive (not of its file),
// none past its end: the count read, or -1 on a read error.
int64_t ReadArchiveBytes(const ArchiveReader& reader, int64_t offset, char* bytes, std::size_t size);

// The offset in the reader's file of the archive's byte at `offset`, for
// calls that read the file itself.
inline int64_t FileOffsetOf(const ArchiveReader& reader, int64_t offset) { return reader.base + offset; }

EntryRecord RecordAt(const ArchiveReader& reader, int32_t index);

// Reads the archive held in the data of `entry` of the open archive
// `outer` (whose data lie in its file) as an archive of its own: the byte
// range of those data in the outer archive's file, read through that
// file, which stays the outer reader's. Its problems are a file's of that
// length; no byte outside the range is read.
ReadProblem OpenNestedArchive(const ArchiveReader& outer, const EntryRecord& entry, ArchiveReader* reader);

// True when the entry's data range lies within the file (empty data
// always do).
bool DataLieInFile(const ArchiveReader& reader, const EntryRecord& entry);

// Bytes that the entries' files would take: the sum of every data range
// that lies within the archive.
int64_t MeasureEntryData(const ArchiveReader& reader);

// True when the name test makes the entry a named one; its stored name then
// begins at `*position`.
bool IsNamedEntry(const ArchiveReader& reader, const EntryRecord& entry, int32_t* position);

// Reads the stored name at `position` into `name` (at least
// kLongestStoredName + 1 bytes) and its length into `*length`.
ReadProblem ReadStoredName(ArchiveReader* reader, int32_t position, char* name, std::size_t* length);

// Writes the fallback name of an unnamed entry, "Unknown" and the index as
// eight hex digits, into `name` and its length into `*length`.
void MakeFallbackName(int32_t index, char* name, std::size_t* length);

// Sets `*nested` when the four bytes at the entry's data offset are the
// magic (a nested archive).
ReadProblem TestNested(ArchiveReader* reader, const EntryRecord& entry, bool* nested);

// Copies the entry's data (which lie in the file) to `target`, at the end
// of what has been written to it.
CopyResult CopyEntryData(ArchiveReader* reader, const EntryRecord& entry, std::FILE* target);

#endif
