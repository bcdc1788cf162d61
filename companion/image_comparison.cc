/*
 * Sets the bytes of an open archive against the image of a planned packing and turns the
 * differences into findings. CompareWithImage goes from front to back: header words, records,
 * names, the fill behind the names, the gaps after the data, and last the length. Its helpers
 * share one FindingReport, whose running count also yields the result. CompareBytes stands apart:
 * it compares stretches of two open files chunk by chunk and leaves the reporting to its caller.
 */
#include "companion/image_comparison.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "companion/progress_line.h"
#include "model/format/alignment.h"
#include "model/format/archive_layout.h"
#include "model/format/pad_data.h"
#include "model/system/platform.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Returns nullptr for an offset without a name, which makes CompareHeader print the offset
// instead.
const char* NameHeaderWord(int32_t offset) {
  switch (offset) {
    case 0: return "magic";
    case kEntryCountOffset: return "entry count";
    case kArchiveSizeOffset: return "the header's size word";
    default: return nullptr;
  }
}

void CompareHeader(const char* actual, const char* planned, FindingReport* report) {
  for (int32_t offset = 0; offset < kHeaderSize; offset += kWordSize) {
    const uint32_t was = LoadWord(actual + offset);
    const uint32_t becomes = LoadWord(planned + offset);
    if (was == becomes) continue;
    // These two words are shown as signed decimals, so 0xFFFFFFFF appears as -1; the other words
    // are shown in hex.
    if (offset == kEntryCountOffset || offset == kArchiveSizeOffset) {
      ReportFinding(report, "%s %d would become %d", NameHeaderWord(offset), AsSigned(was), AsSigned(becomes));
    } else if (const char* name = NameHeaderWord(offset)) {
      ReportFinding(report, "%s 0x%08X would become 0x%08X", name, was, becomes);
    } else {
      ReportFinding(report, "header value at 0x%02X: 0x%08X would become 0x%08X", static_cast<unsigned>(offset),
                    was, becomes);
    }
  }
}

void CompareRecord(int32_t index, const char* actual, const char* planned, FindingReport* report) {
  static const struct {
    int32_t offset;
    const char* name;
  } kFields[] = {{kRecordTypeOffset, "type"},
                 {kRecordDataOffsetOffset, "data offset"},
                 {kRecordDataSizeOffset, "data size"},
                 {kRecordNameWordOffset, "name word"}};
  // Fields are reported one by one, so a single record can add up to four findings.
  for (const auto& field : kFields) {
    const uint32_t was = LoadWord(actual + field.offset);
    const uint32_t becomes = LoadWord(planned + field.offset);
    if (was == becomes) continue;
    if (field.offset == kRecordDataSizeOffset) {
      ReportFinding(report, "entry %d: data size %d would become %d", index, AsSigned(was), AsSigned(becomes));
    } else {
      ReportFinding(report, "entry %d: %s 0x%X would become 0x%X", index, field.name, was, becomes);
    }
  }
}

// Reports the stretch [start, end) when the archive's bytes there (those
// of `actual` that it holds, `actualLength` in all) differ from `planned`.
void CompareStretch(const char* what, const char* verb, int64_t start, int64_t end, const char* actual, int64_t actualLength,
                    const char* planned, FindingReport* report) {
  if (start >= end) return;
  // The length test must come before memcmp, which would otherwise read past the bytes held. With
  // an actualLength of 100, the stretch 96..112 is reported as different without being compared.
  const bool same = end <= actualLength &&
                    std::memcmp(actual + start, planned + start, static_cast<std::size_t>(end - start)) == 0;
  if (!same) {
    ReportFinding(report, "%s at 0x%llX..0x%llX %s", what, static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(end), verb);
  }
}

// The fill after each entry's data, up to the next entry's data or the end.
void CompareGaps(const ArchiveReader& reader, const PackedImage& image, FindingReport* report) {
  const Layout& layout = image.layout;
  char fill[kLargestAlignmentUnit];
  // One block of fill serves all the gaps, each compared from the block's start. With a unit of
  // 16, data ending at 0x1234 leave the gap 0x1234..0x1240, 12 bytes.
  PadData(fill, 0, layout.alignment.unit, layout.alignment.fill);
  char actual[kLargestAlignmentUnit];
  const int64_t count = static_cast<int64_t>(layout.dataOffsets.size());
  TurnProgress(report->progress, "comparing the fill of");
  for (std::size_t index = 0; index < layout.dataOffsets.size(); ++index) {
    ShowProgress(report->progress, static_cast<int64_t>(index), count);
    const int64_t start = layout.dataOffsets[index] + image.sizes[index];
    const int64_t end = AlignPosition(start, layout.alignment.unit);
    if (start >= end) continue;
    const std::size_t size = static_cast<std::size_t>(end - start);
    // A gap that is unreadable or cut short by the end of the archive counts as different. Without
    // the size test, memcmp could look at bytes left in `actual` by an earlier gap.
    if (ReadArchiveBytes(reader, start, actual, size) != static_cast<int64_t>(size) ||
        std::memcmp(actual, fill, size) != 0) {
      ReportFinding(report, "fill at 0x%llX..0x%llX differs", static_cast<unsigned long long>(start),
                    static_cast<unsigned long long>(end));
    }
  }
}

}  // namespace

int64_t CompareWithImage(const ArchiveReader& reader, const PackedImage& image, FindingReport* report) {
  // The report may already hold findings, so only the growth from here on is returned, including
  // findings past the print limit.
  const int64_t before = report->count;
  const Layout& layout = image.layout;
  const int64_t headLength = static_cast<int64_t>(image.head.size());
  std::vector<char> actual(static_cast<std::size_t>(std::min(headLength, reader.length)));
  const int64_t got = ReadArchiveBytes(reader, 0, actual.data(), actual.size());
  // A failed read counts as holding no bytes, so every stretch below that is compared and not
  // empty is reported. The header and the records come from the reader and do not depend on this
  // buffer.
  const int64_t actualLength = got < 0 ? 0 : got;
  const char* planned = image.head.data();
  CompareHeader(reader.header, planned, report);

  const int64_t archiveCount = reader.entryCount > 0 ? reader.entryCount : 0;
  const int64_t plannedCount = static_cast<int64_t>(image.plan.entries.size());
  TurnProgress(report->progress, "comparing the records of");
  // Only records that both sides have are compared: with 5 against 7, those at 0 to 4.
  for (int32_t index = 0; index < std::min(archiveCount, plannedCount); ++index) {
    ShowProgress(report->progress, index, archiveCount);
    // `at` counts from the start of the head, as `planned` does. The reader's table begins behind
    // the header, so kHeaderSize is taken off again for it.
    const int64_t at = kHeaderSize + static_cast<int64_t>(index) * kEntryRecordSize;
    CompareRecord(index, reader.table + (at - kHeaderSize), planned + at, report);
  }
  // With another count the names lie elsewhere; their bytes tell nothing.
  if (archiveCount == plannedCount) {
    CompareStretch("names", "differ", layout.tableEnd, layout.nameBlockEnd, actual.data(), actualLength, planned, report);
  }
  CompareStretch("fill", "differs", layout.nameBlockEnd, headLength, actual.data(), actualLength, planned, report);
  CompareGaps(reader, image, report);
  // Bytes behind the last gap are looked at by none of the comparisons above; only the length
  // gives them away.
  if (reader.length != layout.total) {
    ReportFinding(report, "the file's length %lld would become %lld", static_cast<long long>(reader.length),
                  static_cast<long long>(layout.total));
  }
  return report->count - before;
}

ByteComparison CompareBytes(std::FILE* a, int64_t offsetA, std::FILE* b, int64_t offsetB, int64_t size) {
  // The buffers are static, so all calls share them and two threads must not compare at the same
  // time.
  static char bytesA[kChunk];
  static char bytesB[kChunk];
  // A size of 150000 is read as 65536, 65536 and 18928 bytes. A size of zero or less reads nothing
  // and gives kSame.
  for (int64_t done = 0; done < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(size - done, kChunk));
    const int64_t gotA = ReadAt(a, offsetA + done, bytesA, want);
    // `a` is read first, so when both files fail at the same chunk the first is blamed. A
    // difference in an earlier chunk has already ended the loop.
    if (gotA < 0) return ByteComparison::kFirstUnreadable;
    const int64_t gotB = ReadAt(b, offsetB + done, bytesB, want);
    if (gotB < 0) return ByteComparison::kSecondUnreadable;
    if (gotA != static_cast<int64_t>(want) || gotB != static_cast<int64_t>(want) ||
        std::memcmp(bytesA, bytesB, want) != 0) {
      return ByteComparison::kDiffer;
    }
    done += static_cast<int64_t>(want);
  }
  return ByteComparison::kSame;
}

bool HoldSameBytes(std::FILE* a, int64_t offsetA, std::FILE* b, int64_t offsetB, int64_t size) {
  // An unreadable file gives false as well, so false alone does not prove that the bytes differ.
  return CompareBytes(a, offsetA, b, offsetB, size) == ByteComparison::kSame;
}
