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

// The copy buffer: the stage of the output, and the buffer of a copy that
// cannot go inside the system.
constexpr int32_t kCopyBufferSize = 1 << 20;

// The output. Small files and the fill collect in the copy buffer and
// leave in few writes; the head and large files go straight to the file,
// after what is staged. A write error shows when the archive is committed,
// so that the console goes on to list every entry as before.
struct ArchiveWriter {
  std::FILE* stream;
  char* stage;
  std::size_t capacity;
  std::size_t used;
  bool failed;
};

void Drain(ArchiveWriter* out) {
  if (!out->failed && out->used > 0 && !WriteAllBytes(out->stream, out->stage, out->used)) out->failed = true;
  out->used = 0;
}

// Room for `size` more bytes at the end of the stage, drained first when it
// has too little; nullptr when the stage can never hold them.
char* Reserve(ArchiveWriter* out, std::size_t size) {
  if (size > out->capacity) return nullptr;
  if (out->capacity - out->used < size) Drain(out);
  return out->stage + out->used;
}

void Write(ArchiveWriter* out, const char* bytes, std::size_t size) {
  if (char* room = Reserve(out, size)) {
    std::memcpy(room, bytes, size);
    out->used += size;
    return;
  }
  Drain(out);
  if (!out->failed && !WriteAllBytes(out->stream, bytes, size)) out->failed = true;
}

// Copies the listed file's `size` bytes to the output. Returns the failure
// text, or nullptr. A file that can be measured but not opened (no read
// permission) is reported like a missing one; a file that is shorter or
// longer than it was measured, or cannot be read, cannot be packed.
const char* CopyListedFile(const char* path, std::size_t folderEnd, int64_t size, ArchiveWriter* out) {
  std::FILE* file = OpenInFolder(path, folderEnd);
  if (file == nullptr) return kCouldNotOpen;
  const char* failure = nullptr;
  if (size <= kBufferedCopyLimit) {
    // Straight into the stage, so that many small files and their fill
    // leave in few writes, with one read that would take a byte more, had
    // the file grown.
    char* room = Reserve(out, static_cast<std::size_t>(size) + 1);
    if (ReadAt(file, 0, room, static_cast<std::size_t>(size) + 1) != size) {
      failure = kCouldNotRead;
    } else {
      out->used += static_cast<std::size_t>(size);
    }
  } else {
    Drain(out);
    if (!out->failed) {
      const CopyResult result = CopyBytes(file, 0, out->stream, size, out->stage, out->capacity);
      char extra;
      if (result == CopyResult::kSourceFailed ||
          (result == CopyResult::kCopied && ReadAt(file, size, &extra, 1) != 0)) {
        failure = kCouldNotRead;
      } else if (result == CopyResult::kTargetFailed) {
        out->failed = true;
      }
    }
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
  ArchiveWriter out{output, buffer, static_cast<std::size_t>(bufferLength), 0, false};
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
