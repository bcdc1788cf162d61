// Writes an archive for the benchmark, laid out by the tests' archive
// builder (independent of the compactor):
//   make_bench_archive OUTPUT.pzk COUNT SIZE
//     COUNT named entries of SIZE bytes each;
//   make_bench_archive --shared-name OUTPUT.pzk COUNT SIZE
//     a file of SIZE bytes whose COUNT records all name one stored name,
//     which starts right after the entry table and runs without its NUL to
//     the end. Every record asks whether the name ends before the file
//     does, which a reader that scans afresh for each record pays with
//     COUNT times SIZE bytes.
// The bytes are pseudo-random, so that no layer of the system can take a
// shortcut over repeated bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "tests/support/archive_builder.h"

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

std::string MakeEntries(long count, long size) {
  // Alignment word 1: 128-byte unit, so entries of whole KiB need no fill.
  BuiltArchive archive{{1, 1, 0, 0}, {}};
  archive.entries.reserve(static_cast<std::size_t>(count));
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (long index = 0; index < count; ++index) {
    char name[24];
    std::snprintf(name, sizeof name, "e%06ld", index);
    BuiltEntry entry{static_cast<uint32_t>(index), name, 0, std::string(static_cast<std::size_t>(size), '\0')};
    FillRandom(entry.data, state);
    archive.entries.push_back(std::move(entry));
  }
  return LayOutArchive(archive);
}

std::string MakeSharedName(long count, long size) {
  const uint32_t tableEnd = static_cast<uint32_t>(28 + 16 * count);
  std::string bytes = MakeHeader(static_cast<uint32_t>(count), static_cast<uint32_t>(size));
  // Name word 0: the name block's start, where the empty data lie too.
  for (long index = 0; index < count; ++index) AppendRecord(bytes, static_cast<uint32_t>(index), tableEnd, 0, 0);
  std::string name(static_cast<std::size_t>(size) - bytes.size(), '\0');
  uint64_t state = 0x9E3779B97F4A7C15u;
  FillRandom(name, state);
  for (char& byte : name) {
    if (byte == '\0') byte = '0';
  }
  return bytes + name;
}

}  // namespace

int main(int argc, char** argv) {
  const bool shared = argc == 5 && std::strcmp(argv[1], "--shared-name") == 0;
  if (argc != 4 && !shared) {
    std::fprintf(stderr, "usage: make_bench_archive [--shared-name] OUTPUT.pzk ENTRY_COUNT SIZE\n");
    return 2;
  }
  char** words = shared ? argv + 1 : argv;
  const long count = std::strtol(words[2], nullptr, 10);
  const long size = std::strtol(words[3], nullptr, 10);
  const double total = shared ? static_cast<double>(size) : count * static_cast<double>(size);
  if (count < 0 || count > 1000000 || size < 0 || total > 2.0e9 || (shared && size < 28 + 16 * count)) {
    std::fprintf(stderr, "make_bench_archive: the archive must hold its table and stay below 2 GB\n");
    return 2;
  }
  const std::string bytes = shared ? MakeSharedName(count, size) : MakeEntries(count, size);
  if (!WriteArchiveFile(words[1], bytes)) {
    std::fprintf(stderr, "make_bench_archive: could not write %s\n", words[1]);
    return 1;
  }
  return 0;
}
