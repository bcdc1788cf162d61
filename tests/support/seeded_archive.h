// Seeded archives with what edits meet: names that several entries share,
// names with spaces (quoted in the list), unnamed and nested entries, and
// both layouts. Each test that holds an edit against the folder way draws
// its archives here.
#ifndef PZK_TESTS_SUPPORT_SEEDED_ARCHIVE_H
#define PZK_TESTS_SUPPORT_SEEDED_ARCHIVE_H

#include <cstdint>
#include <random>

#include "tests/support/archive_builder.h"

struct SeededShape {
  uint32_t fewestEntries;
  uint32_t mostEntries;
  uint32_t dataBelow;  // a plain entry's data are shorter than this
};

BuiltArchive MakeSeededArchive(std::mt19937& random, const SeededShape& shape);

#endif
