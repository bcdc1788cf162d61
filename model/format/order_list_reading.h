// Reading an order list for packing: the archive's extension, the header
// pairs and every entry line, checked before anything is packed. The list
// reads as it looks, or it is refused with the line that does not: no byte
// is passed over but spaces, line ends and comments (a ';' at the start of
// a line or after a space, outside a file name).
#ifndef PZK_MODEL_FORMAT_ORDER_LIST_READING_H
#define PZK_MODEL_FORMAT_ORDER_LIST_READING_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "model/format/archive_layout.h"

struct ListedEntry {
  uint32_t type;
  uint32_t creationType;   // 0 marks a named entry
  std::size_t nameStart;   // index of the file name in PackingPlan::fileNames
  std::size_t nameLength;
};

// Everything the order list says about the archive to build.
struct PackingPlan {
  char header[kHeaderSize];
  std::vector<ListedEntry> entries;
  std::vector<char> fileNames;
  int64_t nameBlockSize;   // stored names with their NULs
};

// Why an order list cannot be packed.
enum class ListProblem {
  kNone,
  kHeaderIncomplete,   // the list ends before its fourth header pair
  kExtensionTooLong,
  kExtensionNotPlain,  // not one leading '.' and a name's own characters
  kSavedAsUtf16,       // a byte-order mark or NULs between the characters
  kCarriageReturnLines,  // lines end with CR alone
  kFailedExtraction,   // the marker of an extraction that did not finish
  kOffsetOutside,      // a header pair's offset leaves no word in the header
  kNoMemory,           // the heap has no room for a line or for the entries
  // The line does not read as written; `shown` holds the text at fault
  // where there is one.
  kNotANumber,         // a number holds other bytes than 0-9 and A-F
  kNumberTooLarge,     // a number does not fit 32 bits
  kTextAfterHeader,    // more than the fourth pair on its line
  kNoCreationType,     // an entry line ends after its type
  kNoFileName,         // an entry line ends after its creation type
  kQuoteNotEnded,      // a quoted file name runs to the line's end
  kBadEscape,          // a '%' in a quoted file name without two hex digits
  kTextAfterQuote,     // text right after a quoted file name's closing quote
  kTextAfterName,      // text after a quoted file name that is no comment
  kWordsAfterName,     // more words after an unquoted file name; `shown`
                       // holds the name and them
};

// Room for the text shown with a problem; longer text is cut, and marked so.
constexpr std::size_t kShownTextLimit = 40;

struct ListReading {
  ListProblem problem;
  int64_t line;                  // 1 for the extension line
  char shown[kShownTextLimit];
  std::size_t shownLength;
  bool shownCut;                 // the text went on past `shown`
};

// Reads the order list's first line, the archive's extension, into
// `extension` (`capacity` bytes), skipping a UTF-8 byte-order mark. The
// problem when the list is saved as UTF-16 or ends its lines with CR
// alone, when the line is incomplete, too long, not a plain extension
// (one leading '.', then no '.', separator, space or control byte), or the
// marker of an extraction that did not finish. An empty line gives an
// empty extension.
ListProblem ReadExtensionLine(std::FILE* list, char* extension, std::size_t capacity);

// Reads the header pairs and every entry line into `plan`, from the line
// after the extension line to the end. A read error shows as an early end;
// the caller tells it by the stream's error flag.
ListReading ReadOrderList(std::FILE* list, PackingPlan* plan);

// Empties `plan` for the lines of a new list: a header of the magic and
// zeros, no entries.
void StartPackingPlan(PackingPlan* plan);

// Adds an entry to the plan as its order list line would: its type,
// creation type (0 for a named entry) and file name, the stored name's
// room counted in the name block.
void AddListedEntry(PackingPlan* plan, uint32_t type, uint32_t creationType, const char* name,
                    std::size_t length);

// Length of the name that the archive stores for a file name: up to, not
// including, its last '.'.
std::size_t MeasureStoredName(const char* fileName, std::size_t length);

#endif
