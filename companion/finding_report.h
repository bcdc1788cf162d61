// The lines in which check and diff tell what they found: each begins with
// the archive or folder it is about. After a limit, further findings are
// only counted, and one line says how many were left out.
#ifndef PZK_COMPANION_FINDING_REPORT_H
#define PZK_COMPANION_FINDING_REPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

struct ProgressLine;

struct FindingReport {
  const char* subject;  // printed before every line
  int64_t count;        // findings so far, printed or not
  int64_t limit;        // findings printed at most
  ProgressLine* progress;  // the work's progress line, cleared before each line; or nullptr
};

// A report about `subject` that prints up to `limit` findings, without a
// progress line.
FindingReport StartFindingReport(const char* subject, int64_t limit);

// Counts one finding and prints it as "SUBJECT: TEXT" on standard output
// while the limit allows.
void ReportFinding(FindingReport* report, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Prints a line that counts as no finding ("SUBJECT: TEXT").
void ReportNote(const FindingReport& report, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Says how many findings were left out, if any.
void FinishFindingReport(const FindingReport& report);

// A file name as the order list writes it: quoted when it holds a space,
// CR or LF or starts with '"'.
std::string ShowName(const char* name, std::size_t length);

#endif
