/*
 * Assembles an archive into a nameless scratch file and, on success, hands the open stream and its
 * length to the caller, who then has to close it.
 */
#include "model/archive/nested_edit.h"

#include "model/buffers/byte_buffer.h"
#include "model/system/platform.h"

AssemblyProblem AssembleIntoScratch(const PackingPlan& plan, const EntrySources& sources, std::FILE** scratch,
                                    int64_t* size) {
  *size = 0;
  *scratch = CreateScratchFile();
  if (*scratch == nullptr) return AssemblyProblem::kFileNotOpened;
  char* buffer = nullptr;
  int32_t bufferLength = 0;
  AssemblyProblem problem = AssembleArchive(plan, sources, *scratch, buffer, bufferLength);
  // Freed before the problem is looked at, so that success and failure both release it.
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
