// Writes an archive for the benchmark: COUNT named entries of SIZE bytes
// each, laid out by the tests' archive builder (independent of the
// compactor). The data are pseudo-random, so that no layer of the system
// can take a shortcut over repeated bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "archive_builder.h"

namespace {

// One xorshift stream for the whole archive: every entry differs.
void FillRandom(std::string& data, uint64_t& state) {
  for (std::size_t i = 0; i < data.size(); i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    for (std::size_t k = 0; k < 8 && i + k < data.size(); ++k) {
      data[i + k] = static_cast<char>((state >> (8 * k)) & 0xFFu);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_bench_archive OUTPUT.pzk ENTRY_COUNT ENTRY_SIZE\n");
    return 2;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  const long size = std::strtol(argv[3], nullptr, 10);
  if (count < 0 || count > 1000000 || size < 0 || count * static_cast<double>(size) > 2.0e9) {
    std::fprintf(stderr, "make_bench_archive: the archive must stay below 2 GB\n");
    return 2;
  }
  // Alignment word 1: 128-byte unit, so entries of whole KiB need no fill.
  BuiltArchive archive{{1, 1, 0, 0}, {}};
  archive.entries.reserve(static_cast<std::size_t>(count));
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (long index = 0; index < count; ++index) {
    char name[16];
    std::snprintf(name, sizeof name, "e%06ld", index);
    BuiltEntry entry{static_cast<uint32_t>(index), name, 0, std::string(static_cast<std::size_t>(size), '\0')};
    FillRandom(entry.data, state);
    archive.entries.push_back(std::move(entry));
  }
  const std::string bytes = LayOutArchive(archive);
  archive.entries.clear();
  if (!WriteArchiveFile(argv[1], bytes)) {
    std::fprintf(stderr, "make_bench_archive: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
