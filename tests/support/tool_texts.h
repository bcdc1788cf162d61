// What the tools print and write, spelled out once for the tests: the
// console lines that tests expect in more than one place, and the order
// lists of the tests' archives. Each console line ends in its "\n", as the
// tool prints it.
#ifndef PZK_TESTS_TOOL_TEXTS_H
#define PZK_TESTS_TOOL_TEXTS_H

#include <string>
#include <vector>

// --- Both tools ------------------------------------------------------------

extern const char kExtractorBanner[];
extern const char kCompactorBanner[];

// Console text of a run: the banner, one block per argument, the prompt.
std::string ExpectedConsole(const std::string& banner, const std::vector<std::string>& blocks);

// The echo line that opens each argument's part of the console text.
std::string EchoLine(const std::string& argument);

// The same words from either tool.
extern const char kFolderTooLong[];

// --- The extractor ---------------------------------------------------------

// "    Extracting:" and the empty line before the first entry's line.
extern const char kExtracting[];

// The extractor's line after the "    > " line of an entry whose file
// entry `earlier` of the same run wrote already.
std::string SameFileWarning(int earlier);

// Failures of the whole archive.
extern const char kArchiveNotOpened[];
extern const char kNotAnArchive[];
extern const char kShortHeader[];
extern const char kShortTable[];
extern const char kListNotCreated[];
extern const char kListNotWritten[];

// Failures at an entry, which halt the extraction.
extern const char kEntryNotCreated[];
extern const char kEntryNotWritten[];
extern const char kNamePastEnd[];
extern const char kNameTooLong[];
extern const char kDataPastEnd[];
extern const char kEntryPathTooLong[];

// --- The compactor ---------------------------------------------------------

// "    Packing files..." and the empty line before the first file's line.
extern const char kPackingFiles[];

// The block of a folder that is packed: the echo of `argument`, then one
// line per listed file, found in `folder` (as the argument names it).
std::string PackedBlock(const std::string& argument, const std::string& folder,
                        const std::vector<std::string>& names);
// The same for a folder given as it is shown.
std::string PackedBlock(const std::string& folder, const std::vector<std::string>& names);

extern const char kLeftUnchanged[];
extern const char kListNotOpened[];
extern const char kArchiveNotCreated[];
extern const char kListedFileNotOpened[];
extern const char kArchiveNotWritten[];
extern const char kArchiveDamaged[];

// Order lists that cannot be packed.
extern const char kListIncomplete[];
extern const char kListUnfinished[];
extern const char kExtensionNotPlain[];
extern const char kOffsetBeyondHeader[];

// --- Order lists -----------------------------------------------------------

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

// The list as the extractor leaves it after a failed entry: the marker and
// CR LF over its first 29 bytes, everything after them kept.
std::string MarkFailed(std::string list);

#endif
