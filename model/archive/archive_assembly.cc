#include "model/archive/archive_assembly.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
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

// Empties a full stage for the next read: written to the file while the
// writes succeed, else dropped (after a failed write the source is still
// read through, and its bytes go nowhere).
void FreeFullStage(ArchiveWriter* out, CopyResult* result) {
  if (out->used != out->capacity) return;
  if (*result != CopyResult::kCopied) {
    out->used = 0;
  } else if (!Drain(out)) {
    *result = CopyResult::kTargetFailed;
  }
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
      FreeFullStage(out, &result);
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

// Places the opened source's data at the layout's end and keeps its size.
// kFileNotOpened when it has no file, kTooLarge when the archive would
// grow past the format's limit (its file then closed as it asks).
AssemblyProblem PlaceSource(const EntryData& source, Layout* layout, std::vector<int64_t>* sizes) {
  if (source.file == nullptr) return AssemblyProblem::kFileNotOpened;
  PlaceEntry(layout, source.size);
  if (layout->total > kLargestArchiveSize) {
    if (source.closeAfter) std::fclose(source.file);
    return AssemblyProblem::kTooLarge;
  }
  sizes->push_back(source.size);
  return AssemblyProblem::kNone;
}

// Entries whose data lie in one file, each where the new archive places it
// moved by one whole number of alignment units: the new archive's bytes
// from the first entry's data to the end of the last one's are the file's
// [start, end) with every gap between them given the fill. They go
// through the stage in reads of its size, not one per entry, so that a
// change near the end of an archive costs about one copy of it. (The
// system's own copy of such a range measured slower on ext4: 0.45 s
// against 0.34 s for 500 MiB, flush included.)
struct SourceRun {
  std::FILE* file;
  bool hasBytes;  // an entry of the run has data: the fields below tell
  int64_t start;
  int64_t end;
  int64_t shift;   // the file's offset less the new archive's
  int64_t newEnd;  // where the run's bytes end in the new archive
  std::vector<std::pair<int64_t, int64_t>> gaps;  // [from, to) of the file that take the fill
};

// Adds the placed source, the last entry of the layout, to the run.
void ExtendRun(const EntryData& source, const Layout& layout, SourceRun* run) {
  const int64_t placed = layout.dataOffsets.back();
  if (!run->hasBytes) run->newEnd = placed;
  if (source.size == 0) return;
  if (!run->hasBytes) {
    run->hasBytes = true;
    run->start = source.offset;
    run->shift = source.offset - placed;
  } else if (source.offset > run->end) {
    run->gaps.emplace_back(run->end, source.offset);
  }
  run->end = source.offset + source.size;
  run->newEnd = placed + source.size;
}

void StartRun(const EntryData& source, const Layout& layout, SourceRun* run) {
  run->file = source.file;
  run->hasBytes = false;
  run->start = run->end = run->shift = run->newEnd = 0;
  run->gaps.clear();
  ExtendRun(source, layout, run);
}

// True when the opened, not yet placed `source` continues the run: data
// of no bytes always do, other data where the run's fill in the file ends.
bool JoinsRun(const EntryData& source, const Layout& layout, const SourceRun& run) {
  if (source.file != run.file || source.closeAfter) return false;
  if (source.size == 0 || !run.hasBytes) return true;
  const int32_t unit = layout.alignment.unit;
  return run.shift % unit == 0 && source.offset == AlignPosition(run.end, unit);
}

// Copies the run's bytes to the output, its gaps given `fill` (each gap's
// fill starts afresh) in the stage. With `writing` false (a write before
// failed) nothing is written, and the run is still read, as CopySource
// reads a source. kSourceFailed when the file ends early or cannot be
// read, else kTargetFailed when a write failed or `writing` is false.
CopyResult CopyRun(const SourceRun& run, const char* fill, ArchiveWriter* out, bool writing) {
  CopyResult result = writing ? CopyResult::kCopied : CopyResult::kTargetFailed;
  std::size_t gap = 0;
  for (int64_t at = run.start; at < run.end;) {
    FreeFullStage(out, &result);
    const int64_t room = static_cast<int64_t>(out->capacity - out->used);
    const int64_t want = std::min(run.end - at, room);
    char* staged = out->stage + out->used;
    if (ReadAt(run.file, at, staged, static_cast<std::size_t>(want)) != want) return CopyResult::kSourceFailed;
    for (; gap < run.gaps.size() && run.gaps[gap].first < at + want; ++gap) {
      const int64_t from = std::max(run.gaps[gap].first, at);
      const int64_t to = std::min(run.gaps[gap].second, at + want);
      std::memcpy(staged + (from - at), fill + (from - run.gaps[gap].first), static_cast<std::size_t>(to - from));
      if (run.gaps[gap].second > at + want) break;  // the rest in the next read
    }
    out->used += static_cast<std::size_t>(want);
    at += want;
  }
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
  const std::size_t count = plan.entries.size();
  EntryData next{nullptr, 0, 0, false};
  SourceRun run;  // its gaps' room kept from run to run
  bool nextOpen = false;  // `next` is the source of entry `index`, opened ahead
  for (std::size_t index = 0; failure == AssemblyProblem::kNone && index < count;) {
    const EntryData source = nextOpen ? next : sources.open(sources.context, index);
    nextOpen = false;
    failure = PlaceSource(source, &layout, &sizes);
    if (failure != AssemblyProblem::kNone) break;
    if (source.closeAfter) {
      const CopyResult copied = CopySource(source, &out, written);
      if (copied == CopyResult::kSourceFailed) failure = AssemblyProblem::kFileNotRead;
      const int64_t dataEnd = layout.dataOffsets[index] + source.size;
      written = copied == CopyResult::kCopied && Write(&out, fill, static_cast<std::size_t>(layout.total - dataEnd));
      ++index;
      continue;
    }
    // The entries after it whose data follow in the same file as the new
    // archive lays them out join it, and go as one range.
    StartRun(source, layout, &run);
    for (++index; index < count; ++index) {
      next = sources.open(sources.context, index);
      nextOpen = true;
      if (!JoinsRun(next, layout, run)) break;
      nextOpen = false;
      failure = PlaceSource(next, &layout, &sizes);
      if (failure != AssemblyProblem::kNone) break;
      ExtendRun(next, layout, &run);
    }
    if (failure != AssemblyProblem::kNone) break;
    const CopyResult copied = CopyRun(run, fill, &out, written);
    if (copied == CopyResult::kSourceFailed) failure = AssemblyProblem::kFileNotRead;
    written = copied == CopyResult::kCopied && Write(&out, fill, static_cast<std::size_t>(layout.total - run.newEnd));
  }
  if (nextOpen && next.file != nullptr && next.closeAfter) std::fclose(next.file);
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

AssemblyProblem AssembleIntoScratch(const PackingPlan& plan, const EntrySources& sources, std::FILE** scratch,
                                    int64_t* size) {
  *size = 0;
  *scratch = CreateScratchFile();
  if (*scratch == nullptr) return AssemblyProblem::kFileNotOpened;
  char* buffer = nullptr;
  int32_t bufferLength = 0;
  AssemblyProblem problem = AssembleArchive(plan, sources, *scratch, buffer, bufferLength);
  FreeBuffer(buffer, bufferLength);
  if (problem == AssemblyProblem::kNone) {
    *size = MeasureStream(*scratch);
    if (*size < 0) problem = AssemblyProblem::kNotWritten;
  }
  if (problem != AssemblyProblem::kNone) {
    std::fclose(*scratch);
    *scratch = nullptr;
  }
  return problem;
}
