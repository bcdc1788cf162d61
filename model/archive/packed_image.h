// The archive that packing would write, computed by the compactor's own
// layout rules (archive_plan.h) without writing it: the plan, each file's
// size, the layout and the head bytes.
#ifndef PZK_MODEL_ARCHIVE_PACKED_IMAGE_H
#define PZK_MODEL_ARCHIVE_PACKED_IMAGE_H

#include <cstdint>
#include <vector>

#include "model/archive/archive_plan.h"
#include "model/format/order_list_reading.h"

struct PackedImage {
  PackingPlan plan;
  std::vector<int64_t> sizes;  // of every listed file, kNotReadable for none
  Layout layout;
  std::vector<char> head;      // header, table, names and fill up to the first data
};

// Lays out the image from its plan and sizes. Returns why packing would
// stop (kFileNotReadable, kTooLarge), else kNone.
PlanProblem LayOutImage(PackedImage* image);

#endif
