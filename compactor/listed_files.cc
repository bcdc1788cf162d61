/*
 * Measures the files an order list names, then opens them one at a time for the archive assembly.
 * Both passes build paths in the one buffer of the shared ListedFiles, so a placed name lasts only
 * until the next. StartListedFiles must run first, and the prescan before any entry opens, since
 * only it checks that the paths fit.
 */
#include "compactor/listed_files.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "model/archive/archive_plan.h"
#include "model/archive/extracted_folder.h"
#include "model/buffers/path_buffer.h"

namespace {

// The listed file of `entry`, its name placed after the folder's path,
// where it fits: every listed path was measured against the buffer first.
const char* PlaceListedName(ListedFiles* files, const ListedEntry& entry) {
  (void)PlaceText(files->path, files->nameStart, ListedFileName(*files->plan, entry), entry.nameLength);
  return files->path + files->nameStart;
}

void Begin(void*) { std::printf("    Packing files...\n\n"); }

// Each file is opened, and sized by the open file, as its turn comes.
EntryData Open(void* context, std::size_t index) {
  ListedFiles* files = static_cast<ListedFiles*>(context);
  const ListedEntry& entry = files->plan->entries[index];
  const char* name = PlaceListedName(files, entry);
  std::printf("    > %s\n", files->path);
  int64_t size = 0;
  // A refused name gives a null stream with size 0.
  std::FILE* file = PacksListedFile(name, entry.nameLength) ? OpenInFolder(*files->folder, name, &size) : nullptr;
  return EntryData{file, 0, size, true};
}

}  // namespace

void StartListedFiles(const PackingPlan* plan, const HeldFolder* folder, const char* path, std::size_t folderEnd,
                      ListedFiles* files) {
  files->plan = plan;
  files->folder = folder;
  std::memcpy(files->path, path, folderEnd);
  // With folderEnd 3, the slash lands at 3 and names start at 4, over the NUL.
  files->path[folderEnd] = '/';
  files->path[folderEnd + 1] = '\0';
  files->nameStart = folderEnd + 1;
}

// The result borrows `files`, which must outlive it.
EntrySources ListedFileSources(ListedFiles* files) { return EntrySources{Begin, Open, files}; }

PlanProblem PrescanListedFiles(ListedFiles* files) {
  const PackingPlan& plan = *files->plan;
  if (!ListedPathsFit(plan, files->nameStart)) return PlanProblem::kListedPathTooLong;
  std::vector<int64_t> sizes;
  sizes.reserve(plan.entries.size());
  for (const ListedEntry& entry : plan.entries) {
    const char* name = PlaceListedName(files, entry);
    const int64_t size = PacksListedFile(name, entry.nameLength) ? SizeInFolder(*files->folder, name) : -1;
    sizes.push_back(size < 0 ? kNotReadable : size);
    // The first unreadable file ends the measuring, so `sizes` can be shorter than the plan, with
    // kNotReadable last.
    if (size < 0) break;
  }
  return CheckArchiveSize(plan, sizes);
}
