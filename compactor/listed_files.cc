#include "compactor/listed_files.h"

#include <cstdio>
#include <vector>

#include "model/archive/archive_plan.h"
#include "model/archive/extracted_folder.h"
#include "model/buffers/path_buffer.h"

namespace {

void Begin(void*) { std::printf("    Packing files...\n\n"); }

// Each file is opened, and sized by the open file, as its turn comes.
EntryData Open(void* context, std::size_t index) {
  ListedFiles* files = static_cast<ListedFiles*>(context);
  const ListedEntry& entry = files->plan->entries[index];
  const char* name = ListedFileName(*files->plan, entry);
  // Fits: every listed path was measured against the buffer before.
  (void)PlaceText(files->path, files->folderEnd + 1, name, entry.nameLength);
  std::printf("    > %s\n", files->path);
  int64_t size = 0;
  std::FILE* file = PacksListedFile(name, entry.nameLength)
                        ? OpenInFolder(*files->folder, files->path, files->folderEnd, &size)
                        : nullptr;
  return EntryData{file, 0, size, true};
}

}  // namespace

EntrySources ListedFileSources(ListedFiles* files) { return EntrySources{Begin, Open, files}; }

PlanProblem PrescanListedFiles(const ListedFiles& files) {
  const PackingPlan& plan = *files.plan;
  if (!ListedPathsFit(plan, files.path, files.folderEnd)) return PlanProblem::kListedPathTooLong;
  std::vector<int64_t> sizes;
  sizes.reserve(plan.entries.size());
  for (const ListedEntry& entry : plan.entries) {
    const char* name = ListedFileName(plan, entry);
    (void)PlaceText(files.path, files.folderEnd + 1, name, entry.nameLength);  // fits, as just checked
    const int64_t size = PacksListedFile(name, entry.nameLength)
                             ? SizeInFolder(*files.folder, files.path, files.folderEnd)
                             : -1;
    sizes.push_back(size < 0 ? kNotReadable : size);
    if (size < 0) break;
  }
  return CheckArchiveSize(plan, sizes);
}
