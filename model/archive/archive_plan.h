// What packing would produce, before a byte is written: every listed
// file's size, the layout that the sizes give, and the archive's head
// (header, entry table, names and the fill up to the first entry's data).
// The compactor lays out its archive by it, placing each file as it reads
// it; `pzk` measures every file first to tell whether an archive is already
// in the compactor's own layout.
#ifndef PZK_MODEL_ARCHIVE_ARCHIVE_PLAN_H
#define PZK_MODEL_ARCHIVE_ARCHIVE_PLAN_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/format/alignment.h"
#include "model/format/order_list_reading.h"
#include "model/system/platform.h"

// The size of a listed file that cannot be packed.
constexpr int64_t kNotReadable = -1;

// Why the files that a plan lists cannot be measured, or why packing them
// would stop.
enum class PlanProblem {
  kNone,
  kListedPathTooLong,  // a listed file's path does not fit the path buffer
  kFileNotReadable,    // a listed file is missing or cannot be read
  kTooLarge,           // the archive would be longer than a signed 32-bit length
};

// The file name that the plan lists for `entry`.
const char* ListedFileName(const PackingPlan& plan, const ListedEntry& entry);

// True when the path of every listed file fits the path buffer `path`, which
// holds the folder up to `folderEnd`.
bool ListedPathsFit(const PackingPlan& plan, char* path, std::size_t folderEnd);

// Sizes the file of `entry`, found in the held `folder`, whose path `path`
// holds up to `folderEnd`: kNotReadable when it cannot be packed. Returns
// kListedPathTooLong when its path does not fit, else kNone. One file at a
// time, so that a caller can tell how far it got.
PlanProblem MeasureListedFile(const PackingPlan& plan, const ListedEntry& entry, const HeldFolder& folder,
                              char* path, std::size_t folderEnd, int64_t* size);

// The layout that the sizes give: each entry's data offset, and the
// archive's length, up to the data of the first file that cannot be packed.
struct Layout {
  int64_t tableEnd;
  int64_t nameBlockEnd;
  Alignment alignment;  // the header's, unit and fill
  std::vector<int64_t> dataOffsets;
  int64_t total;
};

void PlanLayout(const PackingPlan& plan, const std::vector<int64_t>& sizes, Layout* layout);

// kTooLarge when the layout of the sizes, up to the first file that cannot
// be packed, makes an archive larger than kLargestArchiveSize, else kNone:
// the refusal that needs no byte copied.
PlanProblem CheckArchiveSize(const PackingPlan& plan, const std::vector<int64_t>& sizes);

// Places the next entry's data, `size` bytes, at the layout's end: records
// its offset and moves the end past the data and their fill.
void PlaceEntry(Layout* layout, int64_t size);

// Where the first entry's data begin: the end of the head.
int64_t MeasureHead(const Layout& layout);

// Header, entry table, names and the fill up to the first entry's data, as
// the plan and the sizes give them, into `head` (MeasureHead bytes).
// Records of entries whose file cannot be packed stay zero.
void LayOutHead(const PackingPlan& plan, const std::vector<int64_t>& sizes, const Layout& layout,
                char* head);

#endif
