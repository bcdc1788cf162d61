// Arbitrary bytes as an archive for `pzk check`. Whatever the input, the
// check must end and read nothing outside the file; a file it cannot read
// as an archive at all is one that extraction gives up; and its verdict must
// agree with what a real extraction (ExtractFile) and packing
// (CompactFile) of the archive do: "the same bytes" exactly when the
// packed archive equals the input, "cannot be done" exactly when one of
// them stops. The check goes into nested archives too (check -r), and each
// archive of a file of the folder, checked where it lies in the input, must
// get the verdict that checking the extracted file gives.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compactor/compact_file.h"
#include "companion/check_command.h"
#include "extractor/extract_file.h"
#include "fuzz/scratch_tree.h"
#include "model/format/order_list_format.h"
#include "model/buffers/path_buffer.h"

namespace {

// base/console.txt, base/scratch/{a.pzk, a/}
struct Scene {
  std::string scratch;
  std::string archive;
  std::string folder;
};

const Scene& GetScene() {
  static const Scene scene = [] {
    Scene made;
    made.scratch = StartScratchTree("pzk-fuzz-check", {"scratch"}) + "/scratch";
    made.archive = made.scratch + "/a.pzk";
    made.folder = made.scratch + "/a";
    return made;
  }();
  return scene;
}

// Each archive of a file of the extracted folder, as -r checked it inside
// the input, against a check of that file; those that the walk left for its
// bounds are not compared.
void CompareNestedChecks(const std::vector<NestedCheck>& nested, const std::string& folder) {
  for (const NestedCheck& check : nested) {
    if (check.steps.size() != 1) continue;
    if (check.problem != NestedProblem::kNone && check.problem != NestedProblem::kUnreadable) continue;
    const std::string file = folder + "/" + check.steps[0];
    ClearConsole();
    const CheckVerdict alone = CheckArchive(file.c_str(), kDefaultCodePage);
    TakeConsole();
    if (alone.opened != check.verdict.opened || alone.problems != check.verdict.problems ||
        alone.roundTrip != check.verdict.roundTrip) {
      Fail("a nested archive checked in place gets another verdict than its extracted file", check.steps[0]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Scene& scene = GetScene();
  const std::string input = PlaceInput(scene.archive, scene.folder, data, size);
  std::vector<NestedCheck> nested;
  const CheckVerdict verdict = CheckArchive(scene.archive.c_str(), kDefaultCodePage, &nested);
  TakeConsole();
  if (ReadFileBytes(scene.archive) != input) Fail("the check changed the archive");

  ClearConsole();
  RunWorker(ExtractFile, scene.archive);
  bool packed = ExtractionFinished(scene.folder);
  // A file that cannot be read as an archive at all is one that extraction
  // gives up at once.
  if (!verdict.opened) {
    if (PathExists(scene.folder)) Fail("the check could not read an archive that extraction unpacked");
    return 0;
  }
  if (packed) CompareNestedChecks(nested, scene.folder);
  if (packed) {
    ClearConsole();
    RunWorker(CompactFile, scene.folder);
    packed = PackingFinished(TakeConsole());
  }
  const bool impossible = verdict.roundTrip == RoundTrip::kImpossible;
  if (impossible != !packed) {
    Fail(impossible ? "the check says the round trip cannot be done, but it was"
                    : "the check says the round trip can be done, but it stopped");
  }
  if (packed && (verdict.roundTrip == RoundTrip::kSame) != (ReadFileBytes(scene.archive) == input)) {
    Fail(verdict.roundTrip == RoundTrip::kSame ? "the check says the same bytes come back, but they do not"
                                               : "the check says the archive changes, but it comes back");
  }
  return 0;
}
