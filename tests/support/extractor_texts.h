// What the extractor prints and writes, spelled out for the end-to-end
// tests of its runs.
#ifndef PZK_TESTS_EXTRACTOR_TEXTS_H
#define PZK_TESTS_EXTRACTOR_TEXTS_H

#include <string>
#include <vector>

// The order list's lines from the first comment line through the second,
// for the header values 0, 1, 0, 0 that MakeHeader and the tests' own
// layouts use.
extern const char kPlainListHead[];

// The same lines for the header values 1, 1, 0, 0 (alignment word 1).
extern const char kExampleListHead[];

// The order list of an archive named *.pzk with those header values: the
// extension line, the head above, then `entryLines`.
std::string PlainList(const std::string& entryLines);

// The order list that the extractor writes for an archive named *.pzk
// with the header values 1, 1, 0, 0 whose entries, of type 0, 1, 2, ...,
// store the names of `fileNames` (each cut at its extension).
std::string ExampleList(const std::vector<std::string>& fileNames);

// "    Extracting:" and the empty line before the first entry's line.
extern const char kExtracting[];

// The echo line that opens each argument's part of the console text.
std::string EchoLine(const std::string& argument);

// The list as the extractor leaves it after a failed entry: the marker and
// CR LF over its first 29 bytes, everything after them kept.
std::string MarkFailed(std::string list);

#endif
