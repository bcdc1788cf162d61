#include "model/format/list_problem_text.h"

#include <cstdio>
#include <vector>

#include "model/format/listed_name.h"
#include "model/format/order_list_format.h"

namespace {

// The order list's name as the sentences quote it.
std::string QuotedListName() { return std::string(1, '"') + kOrderListName + '"'; }

// The sentence for a problem that shows no text of the list; empty for
// the others.
std::string Fixed(ListProblem problem) {
  const std::string list = QuotedListName();
  switch (problem) {
    case ListProblem::kHeaderIncomplete: return list + " ends before its header is complete";
    case ListProblem::kExtensionTooLong: return "The extension line of " + list + " is too long";
    case ListProblem::kExtensionNotPlain:
      return "The extension line of " + list + " is not a plain extension such as .pzk";
    case ListProblem::kSavedAsUtf16:
      return list + " is saved as UTF-16 (Unicode); save it again as ANSI or UTF-8 text";
    case ListProblem::kCarriageReturnLines:
      return list + " ends its lines with CR alone; save it again with CR LF or LF line ends";
    case ListProblem::kFailedExtraction:
      return list + " is left from an extraction that did not finish";
    case ListProblem::kOffsetOutside:
      return "A header line in " + list + " names an offset beyond the header";
    case ListProblem::kNoMemory: return "Not enough memory to read " + list;
    // The line's own fault, told with its text by Fault.
    case ListProblem::kNone:
    case ListProblem::kNotANumber:
    case ListProblem::kNumberTooLarge:
    case ListProblem::kTextAfterHeader:
    case ListProblem::kNoCreationType:
    case ListProblem::kNoFileName:
    case ListProblem::kQuoteNotEnded:
    case ListProblem::kBadEscape:
    case ListProblem::kTextAfterQuote:
    case ListProblem::kTextAfterName:
    case ListProblem::kWordsAfterName: return std::string();
  }
  return std::string();
}

// The kinds of invisible byte that Render met, each told once.
struct Invisible {
  bool tab;
  bool carriageReturn;
  bool nul;
  unsigned char control;   // the first control byte met, or 0
  unsigned char nonAscii;  // the first byte above 127, or 0
};

// The bytes as a line of console text: a tab, a CR, a NUL and every other
// byte that shows as nothing or as something else (control bytes, bytes
// above 126) written as an escape, so that the reader sees what stands.
std::string Render(const char* bytes, std::size_t length, Invisible* seen) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\t') {
      text += "\\t";
      seen->tab = true;
    } else if (byte == '\r') {
      text += "\\r";
      seen->carriageReturn = true;
    } else if (byte == 0) {
      text += "\\0";
      seen->nul = true;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
      unsigned char& first = byte > 0x7F ? seen->nonAscii : seen->control;
      if (first == 0) first = byte;
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

// What the escapes in the text stand for, as a clause to follow it; empty
// when there were none.
std::string ExplainInvisible(const Invisible& seen) {
  std::vector<std::string> parts;
  if (seen.tab) parts.push_back("\\t is a tab, and the fields are parted by spaces");
  if (seen.carriageReturn) parts.push_back("\\r is a CR with no LF after it, which ends no line");
  if (seen.nul) parts.push_back("\\0 is a NUL byte");
  char escape[5];
  if (seen.control != 0) {
    std::snprintf(escape, sizeof escape, "\\x%02X", seen.control);
    parts.push_back(escape + std::string(" is a control character"));
  }
  if (seen.nonAscii != 0) {
    std::snprintf(escape, sizeof escape, "\\x%02X", seen.nonAscii);
    parts.push_back(escape + std::string(" is no ASCII character (a byte above 126)"));
  }
  std::string clause;
  for (const std::string& part : parts) clause += (clause.empty() ? "; " : ", ") + part;
  return clause;
}

// What is wrong with the line; `shown` is the text at fault, `quoted` its
// quoted form where that is the mend.
std::string Fault(ListProblem problem, const std::string& shown, const std::string& quoted) {
  switch (problem) {
    case ListProblem::kNotANumber: return shown + " is not a number (digits 0-9 and A-F)";
    case ListProblem::kNumberTooLarge: return shown + " is larger than FFFFFFFF";
    case ListProblem::kTextAfterHeader: return shown + " follows the fourth header pair on its line";
    case ListProblem::kNoCreationType: return "the entry line has no creation type and no file name";
    case ListProblem::kNoFileName: return "the entry line has no file name";
    case ListProblem::kQuoteNotEnded: return "the quoted file name " + shown + " does not end on its line";
    case ListProblem::kBadEscape: return shown + " in the quoted file name is no %-escape (% and two hex digits)";
    case ListProblem::kTextAfterQuote: return shown + " follows the closing quote of the file name";
    case ListProblem::kWordsAfterName:
      return shown + " is more than one file name: a name with a space is written between double quotes" +
             (quoted.empty() ? "" : " (" + quoted + ")") + ", and a comment starts with \";\" after a space";
    // Text after a quoted name; the others are told by Fixed, and come
    // here only as the same fallback.
    case ListProblem::kTextAfterName:
    case ListProblem::kNone:
    case ListProblem::kHeaderIncomplete:
    case ListProblem::kExtensionTooLong:
    case ListProblem::kExtensionNotPlain:
    case ListProblem::kSavedAsUtf16:
    case ListProblem::kCarriageReturnLines:
    case ListProblem::kFailedExtraction:
    case ListProblem::kOffsetOutside:
    case ListProblem::kNoMemory: break;
  }
  return shown + " follows the file name (a comment starts with \";\" after a space)";
}

}  // namespace

std::string DescribeListProblem(const ListReading& reading) {
  std::string fixed = Fixed(reading.problem);
  if (!fixed.empty()) return fixed;
  Invisible seen{false, false, false, 0, 0};
  std::string shown = Render(reading.shown, reading.shownLength, &seen);
  if (reading.shownCut) shown += "...";
  std::string quoted;
  if (reading.problem == ListProblem::kWordsAfterName && !reading.shownCut) {
    std::vector<char> form(QuotedNameCapacity(reading.shownLength));
    quoted = Render(form.data(), QuoteName(reading.shown, reading.shownLength, form.data()), &seen);
  }
  return "Line " + std::to_string(reading.line) + " of " + QuotedListName() + " does not read as written: " +
         Fault(reading.problem, shown, quoted) + ExplainInvisible(seen);
}
