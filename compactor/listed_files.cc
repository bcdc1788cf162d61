#include "compactor/listed_files.h"

#include <cstdio>

#include "model/format/archive_plan.h"
#include "model/format/extracted_folder.h"
#include "model/format/path_buffer.h"

namespace {

void Begin(void*) { std::printf("    Packing files...\n\n"); }

// Each file is opened, and sized by the open file, as its turn comes.
EntryData Open(void* context, std::size_t index) {
  ListedFiles* files = static_cast<ListedFiles*>(context);
  const ListedEntry& entry = files->plan->entries[index];
  const char* name = ListedFileName(*files->plan, entry);
  PlaceText(files->path, files->folderEnd + 1, name, entry.nameLength);
  std::printf("    > %s\n", files->path);
  int64_t size = 0;
  std::FILE* file = PacksListedFile(name, entry.nameLength)
                        ? OpenInFolder(*files->folder, files->path, files->folderEnd, &size)
                        : nullptr;
  return EntryData{file, 0, size, true};
}

}  // namespace

EntrySources ListedFileSources(ListedFiles* files) { return EntrySources{Begin, Open, files}; }
