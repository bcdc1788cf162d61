#include "archive_assembly.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive_layout.h"
#include "archive_plan.h"
#include "byte_buffer.h"
#include "pad_data.h"
#include "path_buffer.h"
#include "platform.h"

namespace {

constexpr char kTooLarge[] = "    Error: The archive would be larger than 2147483647 bytes";
constexpr char kNoMemory[] = "    Error: Not enough memory to pack the archive";
constexpr char kCouldNotOpen[] = "      Error: Could not open file";
constexpr char kCouldNotRead[] = "      Error: Could not read the whole file";

// The copy buffer: the stage of the output. A quarter of a MiB stays in
// the processor's nearest caches between the read and the write; a larger
// one was measured slower and far less steady.
constexpr int32_t kCopyBufferSize = 256 * 1024;

// How much is written between two requests to start putting it on the
// disk: the flush before the rename then waits for the last few only
// (measured: about a fifth less time for 500 MiB in 2,000 files).
constexpr int64_t kWriteBackStep = 4 << 20;

// The output. Every byte, the listed files' as well, collects in the copy
// buffer and leaves in writes of its whole size, which the file system
// takes faster than a copy of each file at its own, unaligned place
// (measured faster than copying inside the system, and than `cat`). A
// write error shows when the archive is committed, so that the console
// goes on to list every entry as before.
struct ArchiveWriter {
  std::FILE* stream;
  char* stage;
  std::size_t capacity;
  std::size_t used;
  int64_t written;      // bytes that have left the stage
  int64_t writtenBack;  // of which the disk was asked to take so many
  bool failed;
};

void Written(ArchiveWriter* out, std::size_t size) {
  out->written += static_cast<int64_t>(size);
  if (out->written - out->writtenBack < kWriteBackStep) return;
  StartWriteBack(out->stream, out->writtenBack, out->written - out->writtenBack);
  out->writtenBack = out->written;
}

void Drain(ArchiveWriter* out) {
  if (!out->failed && out->used > 0) {
    if (WriteAllBytes(out->stream, out->stage, out->used)) {
      Written(out, out->used);
    } else {
      out->failed = true;
    }
  }
  out->used = 0;
}

void Write(ArchiveWriter* out, const char* bytes, std::size_t size) {
  if (size <= out->capacity) {
    if (out->capacity - out->used < size) Drain(out);
    std::memcpy(out->stage + out->used, bytes, size);
    out->used += size;
    return;
  }
  Drain(out);
  if (out->failed) return;
  if (WriteAllBytes(out->stream, bytes, size)) {
    Written(out, size);
  } else {
    out->failed = true;
  }
}

// Reads the listed file's `size` bytes into the stage. Returns the failure
// text, or nullptr. A file that can be measured but not opened (no read
// permission) is reported like a missing one; a file that is shorter or
// longer than it was measured, or cannot be read, cannot be packed.
const char* CopyListedFile(const char* path, std::size_t folderEnd, int64_t size, ArchiveWriter* out) {
  std::FILE* file = OpenInFolder(path, folderEnd);
  if (file == nullptr) return kCouldNotOpen;
  const char* failure = nullptr;
  for (int64_t done = 0;;) {
    if (out->used == out->capacity) Drain(out);
    const std::size_t room = out->capacity - out->used;
    const int64_t left = size - done;
    // The last read asks for a byte more, which a file that has grown
    // since it was measured would give.
    const bool last = left < static_cast<int64_t>(room);
    const std::size_t want = last ? static_cast<std::size_t>(left) + 1 : room;
    const int64_t got = ReadAt(file, done, out->stage + out->used, want);
    if (got != (last ? left : static_cast<int64_t>(want))) {
      failure = kCouldNotRead;
      break;
    }
    out->used += static_cast<std::size_t>(got);
    done += got;
    if (last) break;
  }
  std::fclose(file);
  return failure;
}

}  // namespace

const char kArchiveNotWritten[] = "    Error: Could not write .pzk file";

const char* AssembleArchive(const PackingPlan& plan, char* path, std::size_t folderEnd, std::FILE* output,
                            char*& buffer, int32_t& bufferLength) {
  std::vector<int64_t> sizes;
  if (const char* failure = MeasureFiles(plan, path, folderEnd, &sizes)) return failure;
  Layout layout;
  PlanLayout(plan, sizes, &layout);
  if (layout.total > INT32_MAX) return kTooLarge;
  const int64_t dataStart = MeasureHead(layout);
  char* head = nullptr;
  int32_t headLength = 0;
  if (dataStart > INT32_MAX || AllocChar(head, headLength, static_cast<int32_t>(dataStart)) != 0 ||
      AllocChar(buffer, bufferLength, kCopyBufferSize) != 0) {
    FreeBuffer(head, headLength);
    return kNoMemory;
  }
  LayOutHead(plan, sizes, layout, head);
  // Every gap after an entry starts its fill afresh and is shorter than
  // one unit: one unit of fill serves them all.
  char fill[kLargeAlignmentUnit];
  char* filled = fill;
  PadData(0, layout.unit, filled, layout.alignmentWord);

  std::printf("    Packing files...\n\n");
  ArchiveWriter out{output, buffer, static_cast<std::size_t>(bufferLength), 0, 0, 0, false};
  // The archive's whole room taken at once is cheaper for the file system
  // than growing it copy by copy (measured 10 to 15 percent on large
  // archives). Where it cannot be taken, the writes tell.
  (void)ReserveSpace(output, layout.total);
  Write(&out, head, static_cast<std::size_t>(headLength));
  FreeBuffer(head, headLength);
  for (std::size_t index = 0; index < plan.entries.size(); ++index) {
    const ListedEntry& entry = plan.entries[index];
    PlaceText(path, folderEnd + 1, ListedFileName(plan, entry), entry.nameLength);
    std::printf("    > %s\n", path);
    if (sizes[index] == kNotReadable) return kCouldNotOpen;
    if (const char* failure = CopyListedFile(path, folderEnd, sizes[index], &out)) return failure;
    const int64_t dataEnd = layout.dataOffsets[index] + sizes[index];
    Write(&out, fill, static_cast<std::size_t>(AlignPosition(dataEnd, layout.unit) - dataEnd));
  }
  Drain(&out);
  if (std::fflush(output) != 0 || std::ferror(output) != 0) out.failed = true;
  return out.failed ? kArchiveNotWritten : nullptr;
}
