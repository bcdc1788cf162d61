/*
 * Builds the texts that tests expect from the extractor: order lists, whose lines end in CR LF,
 * and console pieces, whose lines end in LF.
 */
#include "tests/support/extractor_texts.h"

#include <cstdio>

const char kPlainListHead[] =
    "; Offset - Value\r\n"
    "00000004 00000000 \r\n"
    "00000008 00000001 \r\n"
    "0000000C 00000000 \r\n"
    "00000014 00000000 \r\n"
    "; List (Type - Creation type (0 = From archieve | Non-0 = Created) - Filename)\r\n";

const char kExampleListHead[] =
    "; Offset - Value\r\n"
    "00000004 00000001 \r\n"
    "00000008 00000001 \r\n"
    "0000000C 00000000 \r\n"
    "00000014 00000000 \r\n"
    "; List (Type - Creation type (0 = From archieve | Non-0 = Created) - Filename)\r\n";

const char kExtracting[] = "    Extracting:\n\n";

std::string PlainList(const std::string& entryLines) {
  return std::string(".pzk\r\n") + kPlainListHead + entryLines;
}

std::string ExampleList(const std::vector<std::string>& fileNames) {
  std::string list = std::string(".pzk\r\n") + kExampleListHead;
  for (std::size_t i = 0; i < fileNames.size(); ++i) {
    char type[24];
    // The type is the entry's index, so the second file gets 00000001; 24 bytes also hold the 16
    // digits of a 64-bit index.
    std::snprintf(type, sizeof type, "%08zX", i);
    list += std::string(type) + " 0 " + fileNames[i] + " \r\n";
  }
  return list;
}

std::string EchoLine(const std::string& argument) { return "\n -> " + argument + "\n"; }

std::string MarkFailed(std::string list) {
  static const char kMarkerLine[] = "ERROR, Extraction failed...\r\n";
  // Overwrites the first 29 bytes instead of inserting, so a full list keeps its length but loses
  // two lines and the first five digits of 00000004.
  return list.replace(0, sizeof kMarkerLine - 1, kMarkerLine);
}
