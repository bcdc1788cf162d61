#include "model/format/order_list_reading.h"

#include <cstring>

#include "model/format/hex_text.h"
#include "model/format/listed_name.h"
#include "model/format/order_list_format.h"
#include "model/buffers/path_buffer.h"
#include "model/buffers/vector_room.h"

namespace {

// Windows Notepad's "UTF-8 with BOM" puts these bytes before the text.
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// One line of the list, without its LF and the CR before it.
struct Line {
  std::vector<char> bytes;
  int64_t number;
};

enum class LineRead { kLine, kEnd, kNoMemory };

// kEnd at the end of the file, when no byte is left for a line.
LineRead ReadLine(std::FILE* list, Line* line) {
  line->bytes.clear();
  int byte = std::getc(list);
  if (byte == EOF) return LineRead::kEnd;
  ++line->number;
  while (byte != EOF && byte != '\n') {
    // A line is as long as the file makes it.
    if (!MakeRoomFor(&line->bytes, 1)) return LineRead::kNoMemory;
    line->bytes.push_back(static_cast<char>(byte));
    byte = std::getc(list);
  }
  if (!line->bytes.empty() && line->bytes.back() == '\r') line->bytes.pop_back();
  return LineRead::kLine;
}

// True when the first line's bytes are those of UTF-16: its byte-order
// mark, or a NUL beside an ASCII character, as every such character is.
bool SavedAsUtf16(const char* line, std::size_t length) {
  if (length < 2) return false;
  const unsigned char first = static_cast<unsigned char>(line[0]);
  const unsigned char second = static_cast<unsigned char>(line[1]);
  if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) return true;
  return (first == 0) != (second == 0);
}

// True when a CR inside the first line is followed by other text than
// another CR: lines that end with CR alone run together into one.
bool HasLoneCarriageReturn(const char* line, std::size_t length) {
  for (std::size_t i = 0; i + 1 < length; ++i) {
    if (line[i] == '\r' && line[i + 1] != '\r') return true;
  }
  return false;
}

// A cursor over one line's bytes.
struct Cursor {
  const char* text;
  std::size_t length;
  std::size_t at;
};

void SkipSpaces(Cursor* cursor) {
  while (cursor->at < cursor->length && cursor->text[cursor->at] == kFieldSeparator) ++cursor->at;
}

bool AtEnd(const Cursor& cursor) { return cursor.at == cursor.length; }

// True at a comment: a ';' that starts the line or follows a space.
bool AtComment(const Cursor& cursor) {
  return !AtEnd(cursor) && cursor.text[cursor.at] == kCommentStart &&
         (cursor.at == 0 || cursor.text[cursor.at - 1] == kFieldSeparator);
}

// True when nothing but spaces and a comment is left.
bool RestIsBlank(Cursor* cursor) {
  SkipSpaces(cursor);
  return AtEnd(*cursor) || AtComment(*cursor);
}

// The text from the cursor up to the next space (or the line's end).
std::size_t TokenEnd(const Cursor& cursor) {
  std::size_t end = cursor.at;
  while (end < cursor.length && cursor.text[end] != kFieldSeparator) ++end;
  return end;
}

ListReading Outcome(ListProblem problem, const Line& line, const char* text = nullptr, std::size_t length = 0) {
  ListReading reading{problem, line.number, {}, 0, length > kShownTextLimit};
  reading.shownLength = length > kShownTextLimit ? kShownTextLimit : length;
  if (reading.shownLength > 0) std::memcpy(reading.shown, text, reading.shownLength);
  return reading;
}

// Reads the number that starts at the cursor and ends at a space or the
// line's end.
ListProblem ReadNumber(Cursor* cursor, uint32_t* value, std::size_t* start) {
  *start = cursor->at;
  const std::size_t end = TokenEnd(*cursor);
  const HexReading reading = ReadHexNumber(cursor->text + cursor->at, end - cursor->at, value);
  if (reading == HexReading::kNotANumber) return ListProblem::kNotANumber;
  if (reading == HexReading::kTooLarge) return ListProblem::kNumberTooLarge;
  cursor->at = end;
  return ListProblem::kNone;
}

// Reads a quoted file name from its opening quote: up to and with the
// closing one, the escapes decoded.
ListProblem ReadQuotedName(Cursor* cursor, std::vector<char>* names, std::size_t* fault) {
  std::size_t end = 0;
  const UnquoteProblem problem = UnquoteName(cursor->text + cursor->at, cursor->length - cursor->at, names, &end);
  if (problem == UnquoteProblem::kNone) {
    cursor->at += end;
    return ListProblem::kNone;
  }
  *fault = cursor->at + end;
  return problem == UnquoteProblem::kBadEscape ? ListProblem::kBadEscape : ListProblem::kQuoteNotEnded;
}

// Adds `entry`, whose file name ends plan->fileNames, and counts its
// stored name with its NUL in the name block when it is named.
void ListEntry(PackingPlan* plan, const ListedEntry& entry) {
  if (entry.creationType == 0) {
    const char* name = plan->fileNames.data() + entry.nameStart;
    plan->nameBlockSize += static_cast<int64_t>(MeasureStoredName(name, entry.nameLength)) + 1;
  }
  plan->entries.push_back(entry);
}

// Reads one entry line, which holds more than spaces and a comment.
ListReading ReadEntryLine(const Line& line, PackingPlan* plan) {
  Cursor cursor{line.bytes.data(), line.bytes.size(), 0};
  ListedEntry entry{0, 0, plan->fileNames.size(), 0};
  std::size_t start = 0;
  SkipSpaces(&cursor);
  ListProblem problem = ReadNumber(&cursor, &entry.type, &start);
  if (problem == ListProblem::kNone) {
    SkipSpaces(&cursor);
    if (RestIsBlank(&cursor)) return Outcome(ListProblem::kNoCreationType, line);
    problem = ReadNumber(&cursor, &entry.creationType, &start);
  }
  if (problem != ListProblem::kNone) return Outcome(problem, line, cursor.text + start, TokenEnd(cursor) - start);
  // The file name may start with ';': a name's bytes are its own.
  SkipSpaces(&cursor);
  if (AtEnd(cursor)) return Outcome(ListProblem::kNoFileName, line);
  if (cursor.text[cursor.at] == kNameQuote) {
    std::size_t fault = 0;
    problem = ReadQuotedName(&cursor, &plan->fileNames, &fault);
    if (problem != ListProblem::kNone) {
      plan->fileNames.resize(entry.nameStart);
      const std::size_t rest = cursor.length - fault;
      const std::size_t shown = problem == ListProblem::kBadEscape && rest > 3 ? 3 : rest;
      return Outcome(problem, line, cursor.text + fault, shown);
    }
    if (!AtEnd(cursor) && cursor.text[cursor.at] != kFieldSeparator) {
      plan->fileNames.resize(entry.nameStart);
      return Outcome(ListProblem::kTextAfterQuote, line, cursor.text + cursor.at, TokenEnd(cursor) - cursor.at);
    }
  } else {
    const std::size_t start = cursor.at;
    const std::size_t end = TokenEnd(cursor);
    plan->fileNames.insert(plan->fileNames.end(), cursor.text + cursor.at, cursor.text + end);
    cursor.at = end;
    if (!RestIsBlank(&cursor)) {
      // Shown up to a comment, as a name with spaces that wants its quotes.
      std::size_t last = cursor.at;
      while (!RestIsBlank(&cursor)) last = cursor.at = TokenEnd(cursor);
      plan->fileNames.resize(entry.nameStart);
      return Outcome(ListProblem::kWordsAfterName, line, cursor.text + start, last - start);
    }
  }
  entry.nameLength = plan->fileNames.size() - entry.nameStart;
  if (!RestIsBlank(&cursor)) {
    plan->fileNames.resize(entry.nameStart);
    return Outcome(ListProblem::kTextAfterName, line, cursor.text + cursor.at, TokenEnd(cursor) - cursor.at);
  }
  ListEntry(plan, entry);
  return Outcome(ListProblem::kNone, line);
}

// Reads the numbers of one line before the entry lines into the header,
// pair by pair; `count` counts the numbers read so far.
ListReading ReadHeaderLine(const Line& line, PackingPlan* plan, int32_t* count, uint32_t* offset) {
  Cursor cursor{line.bytes.data(), line.bytes.size(), 0};
  while (!RestIsBlank(&cursor)) {
    std::size_t start = 0;
    if (*count == 2 * kHeaderValueCount) {
      return Outcome(ListProblem::kTextAfterHeader, line, cursor.text + cursor.at, TokenEnd(cursor) - cursor.at);
    }
    uint32_t value = 0;
    const ListProblem problem = ReadNumber(&cursor, &value, &start);
    if (problem != ListProblem::kNone) return Outcome(problem, line, cursor.text + start, TokenEnd(cursor) - start);
    if (*count % 2 == 0) {
      *offset = value;
    } else if (*offset > static_cast<uint32_t>(kLastHeaderWordOffset)) {
      return Outcome(ListProblem::kOffsetOutside, line);
    } else {
      StoreWord(plan->header + *offset, value);
    }
    ++*count;
  }
  return Outcome(ListProblem::kNone, line);
}

}  // namespace

void StartPackingPlan(PackingPlan* plan) {
  std::memset(plan->header, 0, sizeof plan->header);
  std::memcpy(plan->header, kArchiveMagic, kMagicSize);
  plan->entries.clear();
  plan->fileNames.clear();
  plan->nameBlockSize = 0;
}

void AddListedEntry(PackingPlan* plan, uint32_t type, uint32_t creationType, const char* name,
                    std::size_t length) {
  const ListedEntry entry{type, creationType, plan->fileNames.size(), length};
  plan->fileNames.insert(plan->fileNames.end(), name, name + length);
  ListEntry(plan, entry);
}

std::size_t MeasureStoredName(const char* fileName, std::size_t length) {
  for (std::size_t i = length; i > 0; --i) {
    if (fileName[i - 1] == '.') return i - 1;
  }
  return length;
}

namespace {

// Reads the list's first line into `line`, up to its '\n' or `capacity`
// bytes, whichever comes first; `*length` gets the bytes read. Returns
// the byte that ended it: '\n', EOF, or the first that did not fit.
int ReadFirstLine(std::FILE* list, char* line, std::size_t capacity, std::size_t* length) {
  *length = 0;
  int byte = std::getc(list);
  while (byte != EOF && byte != '\n' && *length < capacity) {
    line[(*length)++] = static_cast<char>(byte);
    byte = std::getc(list);
  }
  return byte;
}

// Where the line's text begins: after a UTF-8 byte order mark, if it has one.
std::size_t SkipByteOrderMark(const char* line, std::size_t length) {
  const bool marked =
      length >= sizeof kByteOrderMark && std::memcmp(line, kByteOrderMark, sizeof kByteOrderMark) == 0;
  return marked ? sizeof kByteOrderMark : 0;
}

// True for no extension, or one '.' and a name's own characters. The
// extension is appended to the folder's path: anything else could put the
// archive somewhere else.
bool IsPlainExtension(const char* text, std::size_t length) {
  if (length == 0) return true;
  if (length < 2 || text[0] != '.') return false;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == ' ' || c == '.' || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace

ListProblem ReadExtensionLine(std::FILE* list, char* extension, std::size_t capacity) {
  char line[kPathBufferSize];
  std::size_t length = 0;
  const int stop = ReadFirstLine(list, line, sizeof line, &length);
  // An editor's other encodings and line ends are named as such, before
  // the line is taken for what it holds.
  if (SavedAsUtf16(line, length)) return ListProblem::kSavedAsUtf16;
  if (HasLoneCarriageReturn(line, length)) return ListProblem::kCarriageReturnLines;
  if (stop == EOF) return ListProblem::kHeaderIncomplete;
  if (stop != '\n') return ListProblem::kExtensionTooLong;
  if (length > 0 && line[length - 1] == '\r') --length;
  const std::size_t start = SkipByteOrderMark(line, length);
  const std::size_t markerLength = sizeof kFailureMarker - 1;
  if (length - start >= markerLength && std::memcmp(line + start, kFailureMarker, markerLength) == 0) {
    return ListProblem::kFailedExtraction;
  }
  const char* text = line + start;
  const std::size_t textLength = length - start;
  if (!IsPlainExtension(text, textLength)) return ListProblem::kExtensionNotPlain;
  if (textLength >= capacity) return ListProblem::kExtensionTooLong;
  std::memcpy(extension, text, textLength);
  extension[textLength] = '\0';
  return ListProblem::kNone;
}

ListReading ReadOrderList(std::FILE* list, PackingPlan* plan) {
  // Bytes that no pair sets stay zero.
  StartPackingPlan(plan);
  Line line{{}, 1};
  int32_t numbers = 0;
  uint32_t offset = 0;
  while (numbers < 2 * kHeaderValueCount) {
    const LineRead read = ReadLine(list, &line);
    if (read == LineRead::kEnd) return Outcome(ListProblem::kHeaderIncomplete, line);
    if (read == LineRead::kNoMemory) return Outcome(ListProblem::kNoMemory, line);
    const ListReading reading = ReadHeaderLine(line, plan, &numbers, &offset);
    if (reading.problem != ListProblem::kNone) return reading;
  }
  // Blank and comment lines may stand before, among and after the entries.
  for (;;) {
    const LineRead read = ReadLine(list, &line);
    if (read == LineRead::kEnd) break;
    if (read == LineRead::kNoMemory) return Outcome(ListProblem::kNoMemory, line);
    Cursor cursor{line.bytes.data(), line.bytes.size(), 0};
    if (RestIsBlank(&cursor)) continue;
    // The entry and its name fit in room taken now: a name takes no more
    // bytes than its line.
    if (!MakeRoomFor(&plan->entries, 1) || !MakeRoomFor(&plan->fileNames, line.bytes.size())) {
      return Outcome(ListProblem::kNoMemory, line);
    }
    const ListReading reading = ReadEntryLine(line, plan);
    if (reading.problem != ListProblem::kNone) return reading;
  }
  return Outcome(ListProblem::kNone, line);
}
