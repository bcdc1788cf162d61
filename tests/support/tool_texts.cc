/*
 * Holds the tools' fixed texts and builds longer ones from them, so that a test can compare a
 * whole output with one string. For the console, EchoLine opens a block, PackedBlock adds the
 * heading and the file lines, and ExpectedConsole sets the blocks between banner and prompt. For
 * order lists, PlainList and ExampleList put the extension line and a fixed head before the entry
 * lines, and MarkFailed overwrites the start of such a list. Console lines end in LF, order list
 * lines in CR LF.
 */
#include "tests/support/tool_texts.h"

#include <cstdio>

const char kExtractorBanner[] = ".pzk ( DOR) Extractor - by Quillabet\n";
const char kCompactorBanner[] = ".pzk ( DOR) Compactor - by Quillabet\n";

const char kFolderTooLong[] = "    Error: The folder path is too long\n";

const char kExtracting[] = "    Extracting:\n\n";

const char kArchiveNotOpened[] = "    Error: Could not open file\n";
const char kNotAnArchive[] = "    Error: The file is not a valid .pzk ( DOR) file\n";
const char kShortHeader[] = "    Error: The file is shorter than the .pzk ( DOR) header\n";
const char kShortTable[] = "    Error: The entry table runs past the end of the file\n";
const char kListNotCreated[] = "    Error: Could not create \"00_OrderList.txt\"\n";
const char kListNotWritten[] = "    Error: Could not write \"00_OrderList.txt\"\n";

const char kEntryNotCreated[] = "      Error: Could not create the file, Halting process...\n";
const char kEntryNotWritten[] = "      Error: Could not write the file, Halting process...\n";
const char kNamePastEnd[] = "      Error: The entry's name runs past the end of the file, Halting process...\n";
const char kNameTooLong[] = "      Error: The entry's name is too long, Halting process...\n";
const char kDataPastEnd[] = "      Error: The entry's data run past the end of the file, Halting process...\n";
const char kEntryPathTooLong[] = "      Error: The entry's path is too long, Halting process...\n";

const char kPackingFiles[] = "    Packing files...\n\n";

// Follows the line that names the cause, as when another program has the archive in use.
const char kLeftUnchanged[] = "    Packing stopped, the archive was left unchanged\n";
const char kListNotOpened[] = "    Error: Could not open \"00_OrderList.txt\"\n";
const char kArchiveNotCreated[] = "    Error: Could not create .pzk file\n";
// Differs from kArchiveNotOpened only in its indent, six spaces for a listed file against four for
// the archive.
const char kListedFileNotOpened[] = "      Error: Could not open file\n";
const char kArchiveNotWritten[] = "    Error: Could not write .pzk file\n";
const char kArchiveDamaged[] = "    Error: Could not write .pzk file in place, the archive is damaged\n";

const char kListIncomplete[] = "    Error: \"00_OrderList.txt\" ends before its header is complete\n";
const char kListUnfinished[] = "    Error: \"00_OrderList.txt\" is left from an extraction that did not finish\n";
const char kExtensionNotPlain[] =
    "    Error: The extension line of \"00_OrderList.txt\" is not a plain extension such as .pzk\n";
const char kOffsetBeyondHeader[] =
    "    Error: A header line in \"00_OrderList.txt\" names an offset beyond the header\n";

const char kPlainListHead[] =
    "; Offset - Value\r\n"
    "00000004 00000000 \r\n"
    "00000008 00000001 \r\n"
    "0000000C 00000000 \r\n"
    "00000014 00000000 \r\n"
    "; List (Type - Creation type (0 = From archieve | Non-0 = Created) - Filename)\r\n";

// Differs from kPlainListHead only in the value at offset 00000004. Tests compare it with the
// extractor's file byte for byte, so the spelling and the space before each CR LF matter.
const char kExampleListHead[] =
    "; Offset - Value\r\n"
    "00000004 00000001 \r\n"
    "00000008 00000001 \r\n"
    "0000000C 00000000 \r\n"
    "00000014 00000000 \r\n"
    "; List (Type - Creation type (0 = From archieve | Non-0 = Created) - Filename)\r\n";

// Blocks are joined with nothing between them, so each must bring its own line ends.
std::string ExpectedConsole(const std::string& banner, const std::vector<std::string>& blocks) {
  std::string text = banner;
  for (const std::string& block : blocks) text += block;
  return text + "\nPress enter key to exit...\n";
}

std::string SameFileWarning(int earlier) {
  return "      Warning: same file as entry " + std::to_string(earlier) + ", whose data this replaces\n";
}

std::string EchoLine(const std::string& argument) { return "\n -> " + argument + "\n"; }

// "d", "d" and {"a.bin"} give the echo of d, the heading with its empty line, then "    >
// d/a.bin". The separator is '/' even when `folder` is spelled with backslashes.
std::string PackedBlock(const std::string& argument, const std::string& folder,
                        const std::vector<std::string>& names) {
  std::string block = EchoLine(argument) + kPackingFiles;
  for (const std::string& name : names) block += "    > " + folder + "/" + name + "\n";
  return block;
}

std::string PackedBlock(const std::string& folder, const std::vector<std::string>& names) {
  return PackedBlock(folder, folder, names);
}

std::string PlainList(const std::string& entryLines) {
  return std::string(".pzk\r\n") + kPlainListHead + entryLines;
}

std::string ExampleList(const std::vector<std::string>& fileNames) {
  std::string list = std::string(".pzk\r\n") + kExampleListHead;
  for (std::size_t i = 0; i < fileNames.size(); ++i) {
    // 24 bytes hold the 16 hex digits of a 64-bit index and the closing null.
    char type[24];
    // The type is the position in uppercase hex, so the order of `fileNames` matters: the eleventh
    // name gets 0000000A.
    std::snprintf(type, sizeof type, "%08zX", i);
    list += std::string(type) + " 0 " + fileNames[i] + " \r\n";
  }
  return list;
}

std::string MarkFailed(std::string list) {
  static const char kMarkerLine[] = "ERROR, Extraction failed...\r\n";
  // sizeof counts the closing null, hence the - 1. In an ExampleList the 29 bytes cover the
  // extension line (6), the first comment line (18) and five digits of the next, which leaves "004
  // 00000001 ". A list shorter than the marker is replaced whole and grows to 29 bytes.
  return list.replace(0, sizeof kMarkerLine - 1, kMarkerLine);
}
