/*
 * Draws one archive from the caller's engine: the header, the entry count, then the entries in
 * turn. Every draw advances the engine, so adding or moving one changes the archives a seed gives.
 */
#include "tests/support/seeded_archive.h"

#include "tests/support/run_tool.h"

BuiltArchive MakeSeededArchive(std::mt19937& random, const SeededShape& shape) {
  // n must be at least 1, since n - 1 would wrap at 0.
  auto below = [&random](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); };
  BuiltArchive archive{{1, below(2) == 0 ? 0u : 1u, static_cast<uint32_t>(random()), 0}, {}};
  // A Windows folder holds no '"': the extraction would stop there.
  const char* const names[] = {"title", "a b", "level.01", "x", TestsWindowsPrograms() ? "q" : "\"q", "snd", "m"};
  // Both bounds are included: 2 and 5 give 2 + below(4), so 2 to 5.
  const uint32_t count = shape.fewestEntries + below(shape.mostEntries - shape.fewestEntries + 1);
  for (uint32_t made = 0; made < count; ++made) {
    BuiltEntry entry{below(256), names[below(7)], 0, ""};
    if (below(6) == 0) entry.creationType = 0x80000000u + below(1000);
    if (below(7) == 0) {
      entry.data = LayOutArchive({{1, 1, 0, 0}, {{1, "in", 0, "inner"}}});
    } else {
      entry.data.assign(below(shape.dataBelow), static_cast<char>('a' + below(26)));
    }
    archive.entries.push_back(entry);
  }
  return archive;
}
