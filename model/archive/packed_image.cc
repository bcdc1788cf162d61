/*
 * Fills the layout, then the head, and returns before the head is touched when packing would stop.
 */
#include "model/archive/packed_image.h"

#include "model/format/archive_layout.h"

PlanProblem LayOutImage(PackedImage* image) {
  PlanLayout(image->plan, image->sizes, &image->layout);
  // The number of offsets laid out is also the index of the first file without one.
  if (image->layout.dataOffsets.size() < image->sizes.size() &&
      image->sizes[image->layout.dataOffsets.size()] == kNotReadable) {
    return PlanProblem::kFileNotReadable;
  }
  if (image->layout.total > kLargestArchiveSize) return PlanProblem::kTooLarge;
  image->head.assign(static_cast<std::size_t>(MeasureHead(image->layout)), '\0');
  LayOutHead(image->plan, image->sizes, image->layout, image->head.data());
  return PlanProblem::kNone;
}
