#include "model/format/list_problem_text.h"

namespace {

const char* Fixed(ListProblem problem) {
  switch (problem) {
    case ListProblem::kHeaderIncomplete: return "\"00_OrderList.txt\" ends before its header is complete";
    case ListProblem::kExtensionTooLong: return "The extension line of \"00_OrderList.txt\" is too long";
    case ListProblem::kExtensionNotPlain:
      return "The extension line of \"00_OrderList.txt\" is not a plain extension such as .pzk";
    case ListProblem::kFailedExtraction:
      return "\"00_OrderList.txt\" is left from an extraction that did not finish";
    case ListProblem::kOffsetOutside:
      return "A header line in \"00_OrderList.txt\" names an offset beyond the header";
    default: return nullptr;
  }
}

// What is wrong with the line; `shown` is the text at fault.
std::string Fault(ListProblem problem, const std::string& shown) {
  switch (problem) {
    case ListProblem::kNotANumber: return shown + " is not a number (digits 0-9 and A-F)";
    case ListProblem::kNumberTooLarge: return shown + " is larger than FFFFFFFF";
    case ListProblem::kTextAfterHeader: return shown + " follows the fourth header pair on its line";
    case ListProblem::kNoCreationType: return "the entry line has no creation type and no file name";
    case ListProblem::kNoFileName: return "the entry line has no file name";
    case ListProblem::kQuoteNotEnded: return "the quoted file name " + shown + " does not end on its line";
    case ListProblem::kBadEscape: return shown + " in the quoted file name is no %-escape (% and two hex digits)";
    case ListProblem::kTextAfterQuote: return shown + " follows the closing quote of the file name";
    default: return shown + " follows the file name (a comment starts with \";\" after a space)";
  }
}

}  // namespace

std::string DescribeListProblem(const ListReading& reading) {
  if (const char* fixed = Fixed(reading.problem)) return fixed;
  std::string shown(reading.shown, reading.shownLength);
  if (reading.shownCut) shown += "...";
  return "Line " + std::to_string(reading.line) + " of \"00_OrderList.txt\" does not read as written: " +
         Fault(reading.problem, shown);
}
