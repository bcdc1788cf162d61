#include "companion/finding_report.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "model/format/listed_name.h"

namespace {

void PrintLine(const char* subject, const char* format, va_list arguments) {
  std::printf("%s: ", subject);
  std::vprintf(format, arguments);
  std::putchar('\n');
}

}  // namespace

FindingReport StartFindingReport(const char* subject, int64_t limit) {
  return FindingReport{subject, 0, limit};
}

void ReportFinding(FindingReport* report, const char* format, ...) {
  if (report->count++ >= report->limit) return;
  va_list arguments;
  va_start(arguments, format);
  PrintLine(report->subject, format, arguments);
  va_end(arguments);
}

void ReportNote(const FindingReport& report, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PrintLine(report.subject, format, arguments);
  va_end(arguments);
}

void FinishFindingReport(const FindingReport& report) {
  if (report.count > report.limit) {
    std::printf("%s: %lld more findings not shown\n", report.subject,
                static_cast<long long>(report.count - report.limit));
  }
}

std::string ShowName(const char* name, std::size_t length) {
  if (!NameNeedsQuotes(name, length)) return std::string(name, length);
  std::vector<char> quoted(QuotedNameCapacity(length));
  return std::string(quoted.data(), QuoteName(name, length, quoted.data()));
}
