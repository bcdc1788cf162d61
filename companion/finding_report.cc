/*
 * Formats findings and notes as single lines on standard output, after the report's subject.
 * ReportFinding and ReportNote both pass their arguments to PrintLine; only the former touches the
 * count, from which FinishFindingReport works out how many lines were held back.
 */
#include "companion/finding_report.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "companion/progress_line.h"
#include "model/format/listed_name.h"

namespace {

void PrintLine(const FindingReport& report, const char* format, va_list arguments) {
  // The progress line shares the terminal; the finding takes its place.
  if (report.progress != nullptr) ClearProgress(report.progress);
  std::printf("%s: ", report.subject);
  std::vprintf(format, arguments);
  std::putchar('\n');
}

}  // namespace

FindingReport StartFindingReport(const char* subject, int64_t limit) {
  // The report keeps the pointer, not a copy, so `subject` must outlive it.
  return FindingReport{subject, 0, limit, nullptr};
}

void ReportFinding(FindingReport* report, const char* format, ...) {
  // The count rises even when nothing is printed. With a limit of 2, a third finding returns here
  // with the count at 3, and FinishFindingReport tells of 1 more.
  if (report->count++ >= report->limit) return;
  va_list arguments;
  va_start(arguments, format);
  PrintLine(*report, format, arguments);
  va_end(arguments);
}

void ReportNote(const FindingReport& report, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintLine(report, format, arguments);
  va_end(arguments);
}

void FinishFindingReport(const FindingReport& report) {
  if (report.count > report.limit) {
    if (report.progress != nullptr) ClearProgress(report.progress);
    std::printf("%s: %lld more findings not shown\n", report.subject,
                static_cast<long long>(report.count - report.limit));
  }
}

std::string ShowName(const char* name, std::size_t length) {
  if (!NameNeedsQuotes(name, length)) return std::string(name, length);
  std::vector<char> quoted(QuotedNameCapacity(length));
  // QuoteName returns the length it wrote, so the unused rest of the buffer stays out.
  return std::string(quoted.data(), QuoteName(name, length, quoted.data()));
}

std::string EntrySubject(std::size_t index, const std::string& name) {
  return "entry " + std::to_string(index) + " (" + ShowName(name.data(), name.size()) + ")";
}
