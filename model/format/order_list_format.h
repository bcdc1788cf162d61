// Fixed texts of the order list 00_OrderList.txt and of the file names the
// extractor gives to entries.
#ifndef PZK_MODEL_FORMAT_ORDER_LIST_FORMAT_H
#define PZK_MODEL_FORMAT_ORDER_LIST_FORMAT_H

#include <cstddef>

constexpr char kOrderListName[] = "00_OrderList.txt";
constexpr char kOffsetCommentLine[] = "; Offset - Value";
constexpr char kEntryCommentLine[] =
    "; List (Type - Creation type (0 = From archieve | Non-0 = Created) - "
    "Filename)";
constexpr char kLineEnd[] = "\r\n";
constexpr char kFieldSeparator = ' ';
constexpr char kCommentStart = ';';
constexpr char kNamedCreationType[] = "0";
constexpr char kFailureMarker[] = "ERROR, Extraction failed...";

constexpr char kFallbackNamePrefix[] = "Unknown";
constexpr char kDataFileExtension[] = ".bin";
constexpr char kArchiveFileExtension[] = ".pzk";
constexpr size_t kEntryExtensionLength = 4;

// Number of hex digits in every number that the extractor writes.
constexpr int kHexDigitCount = 8;

#endif
