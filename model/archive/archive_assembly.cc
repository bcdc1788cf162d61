#include "model/archive/archive_assembly.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/format/alignment.h"
#include "model/format/archive_layout.h"
#include "model/archive/archive_plan.h"
#include "model/format/pad_data.h"
#include "model/buffers/byte_buffer.h"
#include "model/system/platform.h"

namespace {

// The copy buffer: the stage of the output. A quarter of a MiB stays in
// the processor's nearest caches between the read and the write; a larger
// one was measured slower and far less steady.
constexpr int32_t kOutputStageSize = 256 * 1024;

// How much is written between two requests to start putting it on the
// disk: the flush before the rename then waits for the last few only
// (measured: about a third less time for 500 MiB in 2,000 files).
constexpr int64_t kWriteBackStep = 4 << 20;

// Files larger than this are copied inside the system instead of through
// the stage: on a single file of a GiB the stage was measured slower and
// far less steady than the kernel's own copy (0.64 against 0.40 s).
constexpr int64_t kInSystemCopyFloor = 16 << 20;

// The room taken ahead of the writes, twice as much each time up to this
// step: cheaper for the file system than growing the file write by write
// (measured a fifth less time on large archives). The file is cut to the
// archive's length at the end.
constexpr int64_t kLargestReservation = 64 << 20;

// The output. The head, the fill and the files of up to 16 MiB collect in
// the copy buffer and leave in writes of its whole size: measured faster
// than a copy of each file inside the system, and than `cat`. Each write
// returns whether it reached the file; the assembly goes on opening every
// source after a failed one, so that the console goes on to list every
// entry as before, and tells the failure at the end.
struct ArchiveWriter {
  std::FILE* stream;
  char* stage;
  std::size_t capacity;
  std::size_t used;
  int64_t written;      // bytes that have left the stage
  int64_t writtenBack;  // of which the disk was asked to take so many
  int64_t reserved;     // room taken for the file so far
};

// Takes more room ahead when the next `size` bytes would not fit.
void MakeRoom(ArchiveWriter* out, std::size_t size) {
  const int64_t needed = out->written + static_cast<int64_t>(size);
  if (needed <= out->reserved) return;
  const int64_t ahead = std::max(out->reserved, static_cast<int64_t>(out->capacity));
  out->reserved = needed + std::min(ahead, kLargestReservation);
  // Room that cannot be taken ahead is only slower: where the disk lacks
  // it, the writes themselves fail and tell.
  (void)ReserveSpace(out->stream, out->reserved);
}

void Written(ArchiveWriter* out, std::size_t size) {
  out->written += static_cast<int64_t>(size);
  if (out->written - out->writtenBack < kWriteBackStep) return;
  StartWriteBack(out->stream, out->writtenBack, out->written - out->writtenBack);
  out->writtenBack = out->written;
}

// Writes what the stage holds and empties it. False when the write failed.
bool Drain(ArchiveWriter* out) {
  bool drained = true;
  if (out->used > 0) {
    MakeRoom(out, out->used);
    drained = WriteAllBytes(out->stream, out->stage, out->used);
    if (drained) Written(out, out->used);
  }
  out->used = 0;
  return drained;
}

// Writes `size` bytes, through the stage when they fit it. False when a
// write failed.
bool Write(ArchiveWriter* out, const char* bytes, std::size_t size) {
  if (size <= out->capacity) {
    if (out->capacity - out->used < size && !Drain(out)) return false;
    std::memcpy(out->stage + out->used, bytes, size);
    out->used += size;
    return true;
  }
  if (!Drain(out)) return false;
  MakeRoom(out, size);
  if (!WriteAllBytes(out->stream, bytes, size)) return false;
  Written(out, size);
  return true;
}

// Copies the source's bytes to the output, and closes its file when it
// should. With `writing` false (a write before failed) nothing is written:
// a small source is still read to its end, as the copy would read it.
// kSourceFailed when the source ends early or cannot be read, else
// kTargetFailed when a write failed or `writing` is false.
CopyResult CopySource(const EntryData& source, ArchiveWriter* out, bool writing) {
  std::FILE* file = source.file;
  const int64_t size = source.size;
  CopyResult result = writing ? CopyResult::kCopied : CopyResult::kTargetFailed;
  if (size > kInSystemCopyFloor) {
    // A large file goes inside the system, one write-back step at a time,
    // so that the disk takes each step while the next is copied.
    if (result == CopyResult::kCopied && !Drain(out)) result = CopyResult::kTargetFailed;
    for (int64_t done = 0; done < size && result == CopyResult::kCopied; done += kWriteBackStep) {
      const int64_t step = std::min(size - done, kWriteBackStep);
      MakeRoom(out, static_cast<std::size_t>(step));
      result = CopyBytes(file, source.offset + done, out->stream, step, out->stage, out->capacity);
      if (result == CopyResult::kCopied) Written(out, static_cast<std::size_t>(step));
    }
  } else {
    for (int64_t done = 0; done < size;) {
      if (out->used == out->capacity) {
        if (result != CopyResult::kCopied) {
          out->used = 0;  // the stage's bytes are dropped
        } else if (!Drain(out)) {
          result = CopyResult::kTargetFailed;
        }
      }
      const int64_t room = static_cast<int64_t>(out->capacity - out->used);
      const std::size_t want = static_cast<std::size_t>(std::min(size - done, room));
      if (ReadAt(file, source.offset + done, out->stage + out->used, want) != static_cast<int64_t>(want)) {
        result = CopyResult::kSourceFailed;
        break;
      }
      out->used += want;
      done += static_cast<int64_t>(want);
    }
  }
  if (source.closeAfter) std::fclose(file);
  return result;
}

}  // namespace

AssemblyProblem AssembleArchive(const PackingPlan& plan, const EntrySources& sources, std::FILE* output,
                                char*& buffer, int32_t& bufferLength) {
  // The head's size follows from the plan alone; its entry records and the
  // archive's size are known once every file is in.
  Layout layout;
  PlanLayout(plan, {}, &layout);
  const int64_t dataStart = MeasureHead(layout);
  char* head = nullptr;
  int32_t headLength = 0;
  if (dataStart > INT32_MAX || !AllocChar(head, headLength, static_cast<int32_t>(dataStart)) ||
      !AllocChar(buffer, bufferLength, kOutputStageSize)) {
    FreeBuffer(head, headLength);
    return AssemblyProblem::kNoMemory;
  }
  // Every gap after an entry starts its fill afresh and is shorter than
  // one unit: one unit of fill serves them all.
  char fill[kLargestAlignmentUnit];
  PadData(fill, 0, layout.alignment.unit, layout.alignment.fill);

  if (sources.begin != nullptr) sources.begin(sources.context);
  ArchiveWriter out{output, buffer, static_cast<std::size_t>(bufferLength), 0, 0, 0, 0};
  // The head's room first, written over at the end. Each source is read
  // once: opened, sized as it is opened, copied.
  std::memset(head, 0, static_cast<std::size_t>(headLength));
  bool written = Write(&out, head, static_cast<std::size_t>(headLength));
  std::vector<int64_t> sizes;
  sizes.reserve(plan.entries.size());
  AssemblyProblem failure = AssemblyProblem::kNone;
  for (std::size_t index = 0; failure == AssemblyProblem::kNone && index < plan.entries.size(); ++index) {
    const EntryData source = sources.open(sources.context, index);
    if (source.file == nullptr) {
      failure = AssemblyProblem::kFileNotOpened;
      break;
    }
    const int64_t size = source.size;
    PlaceEntry(&layout, size);
    if (layout.total > kLargestArchiveSize) {
      if (source.closeAfter) std::fclose(source.file);
      failure = AssemblyProblem::kTooLarge;
      break;
    }
    sizes.push_back(size);
    const CopyResult copied = CopySource(source, &out, written);
    if (copied == CopyResult::kSourceFailed) failure = AssemblyProblem::kFileNotRead;
    const int64_t dataEnd = layout.dataOffsets[index] + size;
    written = copied == CopyResult::kCopied && Write(&out, fill, static_cast<std::size_t>(layout.total - dataEnd));
  }
  if (failure == AssemblyProblem::kNone) {
    written = written && Drain(&out);
    LayOutHead(plan, sizes, layout, head);
    // The stream is finished here: its error flag tells of a failed
    // write that stdio buffered.
    if (!written || !WriteAllBytesAt(output, 0, head, static_cast<std::size_t>(headLength)) ||
        !SetLength(output, layout.total) || std::fflush(output) != 0 || std::ferror(output) != 0) {
      failure = AssemblyProblem::kNotWritten;
    }
  }
  FreeBuffer(head, headLength);
  return failure;
}
