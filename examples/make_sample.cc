// Writes the example archive that the project ships: named entries (one
// with a '.' inside its name), a nested archive of the other alignment
// unit, and an unnamed entry.
#include <cstdio>
#include <string>

#include "tests/support/archive_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUTPUT.pzk\n");
    return 2;
  }
  BuiltArchive inner{{0, 0, 0, 0},  // alignment word 0: 2048-byte unit, zero fill
                     {{0x01, "readme", 0, "An archive inside an archive.\n"},
                      {0x02, "", 0x80000002u, std::string(300, '\x5A')}}};
  BuiltArchive sample{{1, 1, 0, 0},  // alignment word 1: 128-byte unit, "PAD128" fill
                      {{0x10, "title", 0, "Hello from the example archive.\n"},
                       {0x11, "level.01", 0, "a name with a dot inside\n"},
                       {0x12, "inner", 0, LayOutArchive(inner)},
                       {0x13, "", 0x80000000u, std::string("\x00\x01\x02\x03", 4)},
                       {0x14, "empty", 0, ""}}};
  const std::string bytes = LayOutArchive(sample);
  if (!WriteArchiveFile(argv[1], bytes)) {
    std::fprintf(stderr, "make_sample: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
