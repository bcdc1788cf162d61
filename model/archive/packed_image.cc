#include "model/archive/packed_image.h"

#include "model/format/archive_layout.h"

void AddListedEntry(PackingPlan* plan, uint32_t type, uint32_t creationType, const char* name,
                    std::size_t length) {
  ListedEntry entry{type, creationType, plan->fileNames.size(), length};
  plan->fileNames.insert(plan->fileNames.end(), name, name + length);
  if (creationType == 0) plan->nameBlockSize += static_cast<int64_t>(MeasureStoredName(name, length)) + 1;
  plan->entries.push_back(entry);
}

PlanProblem LayOutImage(PackedImage* image) {
  PlanLayout(image->plan, image->sizes, &image->layout);
  if (image->layout.dataOffsets.size() < image->sizes.size() &&
      image->sizes[image->layout.dataOffsets.size()] == kNotReadable) {
    return PlanProblem::kFileNotReadable;
  }
  if (image->layout.total > kLargestArchiveSize) return PlanProblem::kTooLarge;
  image->head.assign(static_cast<std::size_t>(MeasureHead(image->layout)), '\0');
  LayOutHead(image->plan, image->sizes, image->layout, image->head.data());
  return PlanProblem::kNone;
}
