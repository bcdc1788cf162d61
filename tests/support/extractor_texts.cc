#include "extractor_texts.h"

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

std::string EchoLine(const std::string& argument) { return "\n -> " + argument + "\n"; }

std::string MarkFailed(std::string list) {
  static const char kMarkerLine[] = "ERROR, Extraction failed...\r\n";
  return list.replace(0, sizeof kMarkerLine - 1, kMarkerLine);
}
