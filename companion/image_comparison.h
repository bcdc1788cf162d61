// Comparing an archive with the image of what packing would write: every
// header word, every record field, the names, every fill and the length,
// each difference reported on its own line. The entries' data are
// compared by the caller, which knows where the packed bytes come from.
#ifndef PZK_COMPANION_IMAGE_COMPARISON_H
#define PZK_COMPANION_IMAGE_COMPARISON_H

#include <cstdint>
#include <cstdio>

#include "companion/finding_report.h"
#include "model/archive/archive_reading.h"
#include "model/archive/packed_image.h"

// Reports each difference between the archive and the image but the
// entries' data, and returns how many there were. The report's progress
// line, if it has one, follows the records and the fills.
int64_t CompareWithImage(const ArchiveReader& reader, const PackedImage& image, FindingReport* report);

// How the `size` bytes at `offsetA` of `a` compare with those at `offsetB`
// of `b`. A file that ends first holds other bytes.
enum class ByteComparison { kSame, kDiffer, kFirstUnreadable, kSecondUnreadable };
ByteComparison CompareBytes(std::FILE* a, int64_t offsetA, std::FILE* b, int64_t offsetB, int64_t size);

// True when CompareBytes finds the same bytes.
bool HoldSameBytes(std::FILE* a, int64_t offsetA, std::FILE* b, int64_t offsetB, int64_t size);

#endif
